#!/usr/bin/env bash
# PNG against PPM, and the parallel cases, side by side in one run (never a timed test):
#   flate-rgb.pdf --png / the PPM export, at -j 1 and at the default -j (and -j 8)
#                                           (target <= 1.4 at -j 1, <= 1.2 at the default -j)
#   5000 small images in one document, cut among -j 1, 4 and 8 workers: -j 8 / -j 4 (target
#     <= 1.0) and -j 8 / -j 1 (target <= 0.25)
#   flate-rgb.pdf PPM export (one worker) / ISA-L inflating its streams and writing as many
#     bytes (target <= 1.2)
#   and whether --png writes the same bytes on every run and for -j 1 and -j 8.
# The commands of one case run in turn, $RUNS rounds, so that they meet the same load; the
# ratios are the medians of each round's ratios, the times the medians of the runs (wall). With
# PIN=LIST (taskset's CPU list) every command is pinned to those processors, which then are all
# the cores the run is given (the default -j follows them).
# Usage: bench/png.sh [--regenerate]   (builds the bench preset in build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench # the bench preset's folder
data=$build/bench-data
out=$build/png-out
RUNS=${RUNS:-9}
pin=()
if [ -n "${PIN:-}" ]; then pin=(taskset -c "$PIN"); fi

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" >/dev/null
export_tool=${EXPORT_TOOL:-$build/tools/folinex-export} # EXPORT_TOOL: another build, for before and after
inflate_tool=$build/bench/folinex-bench-inflate
if [ "${1:-}" = "--regenerate" ] || [ ! -f "$data/flate-rgb.pdf" ]; then
  echo "Generating the benchmark documents in $data"
  "$build/bench/folinex-bench-gen" "$data" >/dev/null
fi
if [ "${1:-}" = "--regenerate" ] || [ ! -f "$data/split/small-images.pdf" ]; then
  "$build/bench/folinex-bench-gen" "$data" split >/dev/null
fi
timing=$(mktemp)
trap 'rm -f "$timing"; rm -rf "$out"' EXIT

# run COMMAND...: one run with a fresh output folder; sets wall (seconds).
run() {
  rm -rf "$out"; mkdir -p "$out"; sync
  { TIMEFORMAT='%3R'; time "${pin[@]}" "$@" >/dev/null 2>&1; } 2>"$timing" || true
  read -r wall <"$timing"
}
median() { printf "%s\n" "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'; }
div() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# pair NAME TARGET -- COMMAND_A... -- COMMAND_B...: A / B, alternating.
pair() {
  local name=$1 target=$2; shift 3
  local a=() b=() wa=() wb=() r=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  for _ in $(seq "$RUNS"); do
    run "${a[@]}"; wa+=("$wall")
    run "${b[@]}"; wb+=("$wall")
    r+=("$(div "${wa[-1]}" "$wall")")
  done
  printf "%-44s %8s %8s   %5s   %s\n" "$name" "$(median "${wa[@]}")" "$(median "${wb[@]}")" \
    "$(median "${r[@]}" | cut -c1-5)" "$target"
}

echo "PNG and parallel benchmark at $(git rev-parse --short HEAD)${EXPORT_TOOL:+ (tool: $EXPORT_TOOL)}: medians of $RUNS alternating runs,"
echo "  $(nproc) processors ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), pinned: ${PIN:-no}"
echo "  $(date -u '+%Y-%m-%d %H:%M UTC'), load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-44s %8s %8s   %5s   %s\n" "case (A against B)" "A s" "B s" "A/B" "target"
for jobs in 1 default 8; do
  j=(); [ "$jobs" = default ] || j=(-j "$jobs")
  pair "flate-rgb.pdf --png / PPM, -j $jobs" "$([ "$jobs" = 1 ] && echo "<= 1.4" || echo "<= 1.2")" \
    -- "$export_tool" --png "${j[@]}" -o "$out" "$data/flate-rgb.pdf" \
    -- "$export_tool" "${j[@]}" -o "$out" "$data/flate-rgb.pdf"
done
pair "flate-rgb.pdf PPM (one worker) / inflate" "<= 1.2" \
  -- "$export_tool" --root "$out/x" "$data/flate-rgb.pdf" \
  -- "$inflate_tool" "$out" "$data"/flate-rgb/*.zlib

# The small images with 1, 4 and 8 workers in turn.
w1=() w4=() w8=() r84=() r81=()
for _ in $(seq "$RUNS"); do
  for jobs in 1 4 8; do
    run "$export_tool" -j "$jobs" -o "$out" "$data/split/small-images.pdf"
    case $jobs in 1) w1+=("$wall") ;; 4) w4+=("$wall") ;; 8) w8+=("$wall") ;; esac
  done
  r84+=("$(div "${w8[-1]}" "${w4[-1]}")"); r81+=("$(div "${w8[-1]}" "${w1[-1]}")")
done
printf "%-44s %8s %8s   %5s   %s\n" "5000 small images, -j 8 / -j 4" "$(median "${w8[@]}")" \
  "$(median "${w4[@]}")" "$(median "${r84[@]}" | cut -c1-5)" "<= 1.0"
printf "%-44s %8s %8s   %5s   %s\n" "5000 small images, -j 8 / -j 1" "$(median "${w8[@]}")" \
  "$(median "${w1[@]}")" "$(median "${r81[@]}" | cut -c1-5)" "<= 0.25"

# The same bytes on every run and for every -j.
same=yes
first=""
for jobs in 1 8 1 8; do
  rm -rf "$out"; mkdir -p "$out"
  "${pin[@]}" "$export_tool" --png -j "$jobs" -o "$out" "$data/flate-rgb.pdf" "$data/split/small-images.pdf" \
    >/dev/null 2>&1 || true
  sums=$(cd "$out" && find . -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum)
  [ -z "$first" ] && first=$sums
  [ "$sums" = "$first" ] || same=NO
done
echo "--png bytes the same for two runs each of -j 1 and -j 8: $same ($(find "$out" -type f | wc -l) files)"
if command -v pngcheck >/dev/null; then
  echo "pngcheck: $(pngcheck -q "$out"/*.png >/dev/null 2>&1 && echo "no errors" || echo ERRORS)"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
