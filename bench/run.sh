#!/usr/bin/env bash
# Builds the release tools, generates the benchmark documents (the same bytes on every run) and
# prints the export's figures beside their baselines:
#   JPEG document: export time / time to copy the same JPEG bytes with cp   (target <= 1.5)
#   Flate and CMYK documents: export time / time to only decode the images (target <= 1.3)
#   20000 x 15000 RGB image: peak resident memory of the export            (target < 100 MB)
# Times are the best of $RUNS runs (wall clock); CPU is user + system time of that run.
# Usage: bench/run.sh [--regenerate]   (build folder: $FOLINEX_BENCH_BUILD, default build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FOLINEX_BENCH_BUILD:-build/bench}
data=$build/bench-data
out=$build/bench-out
RUNS=${RUNS:-5}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFOLINEX_BUILD_BENCH=ON \
  -DFOLINEX_BUILD_TESTS=OFF -DFOLINEX_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --target folinex-export folinex-bench-gen folinex-bench-decode \
  -j"$(nproc)" >/dev/null
export_tool=$build/tools/folinex-export
decode_tool=$build/bench/folinex-bench-decode

if [ "${1:-}" = "--regenerate" ] || [ ! -f "$data/huge-rgb.pdf" ]; then
  echo "Generating the benchmark documents in $data"
  rm -rf "$data"
  "$build/bench/folinex-bench-gen" "$data"
fi

# measure NAME COMMAND...: runs COMMAND $RUNS times (with a fresh output folder before each run)
# and sets best_wall, best_cpu (seconds) and peak_kb (largest resident set seen, KiB).
timing=$(mktemp)
trap 'rm -f "$timing"; rm -rf "$out"' EXIT
measure() {
  best_wall=""; best_cpu=""; peak_kb=0
  for _ in $(seq "$RUNS"); do
    rm -rf "$out"; mkdir -p "$out"; sync
    local start end wall cpu kb
    start=$(date +%s%N)
    /usr/bin/time -f "%U %S %M" -o "$timing" "$@" >/dev/null || true
    end=$(date +%s%N)
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    read -r user sys kb < <(tail -n 1 "$timing")
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    if [ -z "$best_wall" ] || awk -v w="$wall" -v b="$best_wall" 'BEGIN { exit !(w < b) }'; then
      best_wall=$wall; best_cpu=$cpu
    fi
    if [ "$kb" -gt "$peak_kb" ]; then peak_kb=$kb; fi
  done
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf "%-17s %8s %6s   %-22s %8s %6s   %6s  %s\n" "$@"; }

echo "Folinex export benchmark: best of $RUNS runs, $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
row "document" "wall s" "CPU s" "baseline" "wall s" "CPU s" "ratio" "target"

measure "$export_tool" --root "$out/photo" "$data/jpeg-rgb.pdf"
ew=$best_wall; ec=$best_cpu
# The exported files must be the JPEG files themselves.
identical=yes
for f in "$data"/jpeg-rgb/photo-*.jpg; do
  n=${f##*/photo-}
  cmp -s "$f" "$out/photo-$n" || identical=no
done
measure sh -c "cp \"$data\"/jpeg-rgb/*.jpg \"$out\"/"
row "jpeg-rgb.pdf" "$ew" "$ec" "cp of the JPEG files" "$best_wall" "$best_cpu" \
  "$(ratio "$ew" "$best_wall")" "<= 1.5 (files identical: $identical)"

for doc in flate-rgb cmyk-jpeg small-images scans-1bit; do
  measure "$export_tool" --root "$out/x" "$data/$doc.pdf"
  ew=$best_wall; ec=$best_cpu
  measure "$decode_tool" "$data/$doc.pdf"
  case $doc in flate-rgb|cmyk-jpeg) target="<= 1.3" ;; *) target="(no target)" ;; esac
  row "$doc.pdf" "$ew" "$ec" "decode only" "$best_wall" "$best_cpu" \
    "$(ratio "$ew" "$best_wall")" "$target"
done

RUNS=1 measure "$export_tool" --root "$out/huge" "$data/huge-rgb.pdf"
printf "%-17s %8s %6s   peak resident memory %d MB (target < 100 MB), output %d MB\n" \
  "huge-rgb.pdf" "$best_wall" "$best_cpu" $((peak_kb / 1024)) \
  $(($(stat -c %s "$out/huge-000.ppm") / 1024 / 1024))
