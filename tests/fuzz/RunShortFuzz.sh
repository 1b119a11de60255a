#!/usr/bin/env bash
# Runs the export fuzzer for a fixed time over the seed corpus and the kept crash inputs. Any
# crash, leak, time-out or memory overrun makes the fuzzer, and so this script, fail.
# Usage: RunShortFuzz.sh FUZZER SEED_FOLDER REGRESSION_FOLDER WORK_FOLDER SECONDS
set -euo pipefail
fuzzer=$1 seeds=$2 regressions=$3 work=$4 seconds=$5
here=$(cd "$(dirname "$0")" && pwd)
limits=(-rss_limit_mb=2048 -timeout=20)

# The inputs that once crashed must export cleanly, one run each.
shopt -s nullglob
kept=("$regressions"/*)
if [ ${#kept[@]} -gt 0 ]; then
  "$fuzzer" "${limits[@]}" -close_fd_mask=3 "${kept[@]}"
fi

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
"$fuzzer" "${limits[@]}" -max_total_time="$seconds" -close_fd_mask=3 -print_final_stats=1 \
  -dict="$here/pdf.dict" -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds" "$regressions"
