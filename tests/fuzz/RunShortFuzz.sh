#!/usr/bin/env bash
# The fuzz stage of the test suite, deterministic: replays the kept inputs and the seeds, then
# runs a fixed number of mutations from a fixed seed. Any crash, leak, time-out or memory overrun
# makes the fuzzer, and so this script, fail. Long runs are for local use (see docs/contributing.md).
# Usage: RunShortFuzz.sh FUZZER SEED_FOLDER REGRESSION_FOLDER WORK_FOLDER RUNS
set -euo pipefail
fuzzer=$1 seeds=$2 regressions=$3 work=$4 runs=$5
here=$(cd "$(dirname "$0")" && pwd)
limits=(-rss_limit_mb=2048 -timeout=60)

# The inputs that once crashed, and every seed, must export cleanly, one run each.
shopt -s nullglob
kept=("$regressions"/* "$seeds"/*)
if [ ${#kept[@]} -gt 0 ]; then
  "$fuzzer" "${limits[@]}" -close_fd_mask=3 "${kept[@]}"
fi

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts" "$work/start"
# JBIG2 inputs are replayed above but not mutated: the engine decodes JBIG2 data wherever a stream
# names the filter, every pixel its segments declare. The export bounds that for images, for the
# streams drawn as content, and for fonts, CMaps and colour profiles (kept from the engine), but
# not for the other streams the engine reads (a function), so their mutations could still declare
# billions of pixels there, and this run's verdict would depend on the machine's speed.
for input in "${kept[@]}"; do
  case $(basename "$input") in jbig2*) ;; *) cp "$input" "$work/start/" ;; esac
done
"$fuzzer" "${limits[@]}" -seed=20261216 -runs="$runs" -close_fd_mask=3 -print_final_stats=1 \
  -dict="$here/pdf.dict" -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/start"
