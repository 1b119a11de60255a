#!/usr/bin/env bash
# Builds the release tools, generates the benchmark documents (the same bytes on every run) and
# prints the export's figures beside their baselines:
#   JPEG document: export time / time to copy the same JPEG bytes with cp        (target <= 1.5)
#   Flate RGB document: export time / time for ISA-L to inflate the same streams
#     and write as many bytes                                                    (target <= 1.15)
#     and the same against zlib doing it: 0.7 of the zlib export, which ran at
#     1.08 times zlib                                                            (target <= 0.76)
#   CMYK JPEG document: export time / time for the engine only to decode it       (target <= 1.5)
#   small-image document: the same                                                (target <= 1.8)
#   20000 x 15000 RGB image: peak resident memory of the export                 (target < 100 MB)
#   --png on the Flate RGB document: export time / the PPM export's time         (target <= 1.4)
#     and bytes written / the PPM export's bytes                                  (target <= 0.5)
#   creating 5000 small files as the export does (complete-only) against plain creation
# Export and baseline run alternately, $RUNS times each, so that both meet the same load; the
# ratios are the medians of the pairs' ratios, the times the medians of the runs. CPU is user +
# system time, the steadier figure on a machine shared with other work.
# Usage: bench/run.sh [--regenerate]   (builds the bench preset in build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench # the bench preset's folder
data=$build/bench-data
out=$build/bench-out
RUNS=${RUNS:-7}

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" >/dev/null
export_tool=$build/tools/folinex-export
decode_tool=$build/bench/folinex-bench-decode
inflate_tool=$build/bench/folinex-bench-inflate
create_tool=$build/bench/folinex-bench-create

if [ "${1:-}" = "--regenerate" ] || [ ! -f "$data/huge-rgb.pdf" ] || [ ! -d "$data/flate-rgb" ]; then
  echo "Generating the benchmark documents in $data"
  rm -rf "$data"
  "$build/bench/folinex-bench-gen" "$data"
fi

timing=$(mktemp)
trap 'rm -f "$timing" "$timing.rss"; rm -rf "$out"' EXIT

# run COMMAND...: one run with a fresh output folder; sets wall, cpu (seconds) and kb (peak
# resident set, KiB).
run() {
  local user sys
  rm -rf "$out"; mkdir -p "$out"; sync
  { TIMEFORMAT='%3R %3U %3S'; time /usr/bin/time -f "%M" -o "$timing.rss" "$@" >/dev/null 2>&1; } \
    2>"$timing" || true
  read -r wall user sys <"$timing"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
  kb=$(tail -n 1 "$timing.rss")
}
median() { printf "%s\n" "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'; }
div() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
row() { printf "%-21s %7s %6s   %-21s %7s %6s   %5s %5s  %s\n" "$@"; }

# compare NAME BASELINE_NAME TARGET -- EXPORT_COMMAND... -- BASELINE_COMMAND...
compare() {
  local name=$1 base=$2 target=$3; shift 4
  local export_cmd=() base_cmd=()
  while [ "$1" != "--" ]; do export_cmd+=("$1"); shift; done
  shift
  base_cmd=("$@")
  local ew=() ec=() bw=() bc=() rw=() rc=()
  for _ in $(seq "$RUNS"); do
    run "${export_cmd[@]}"; ew+=("$wall"); ec+=("$cpu")
    run "${base_cmd[@]}"; bw+=("$wall"); bc+=("$cpu")
    rw+=("$(div "${ew[-1]}" "$wall")"); rc+=("$(div "${ec[-1]}" "$cpu")")
  done
  row "$name" "$(median "${ew[@]}")" "$(median "${ec[@]}")" "$base" "$(median "${bw[@]}")" \
    "$(median "${bc[@]}")" "$(median "${rw[@]}" | cut -c1-4)" "$(median "${rc[@]}" | cut -c1-4)" "$target"
}

echo "Folinex export benchmark: medians of $RUNS alternating runs, $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
row "document" "wall s" "CPU s" "baseline" "wall s" "CPU s" "wall" "CPU" "target for the wall ratio"

compare jpeg-rgb.pdf "cp of the JPEG files" "<= 1.5" \
  -- "$export_tool" --root "$out/photo" "$data/jpeg-rgb.pdf" \
  -- sh -c "cp \"$data\"/jpeg-rgb/*.jpg \"$out\"/"
compare flate-rgb.pdf "ISA-L inflate + write" "<= 1.15" \
  -- "$export_tool" --root "$out/x" "$data/flate-rgb.pdf" \
  -- "$inflate_tool" "$out" "$data"/flate-rgb/*.zlib
compare flate-rgb.pdf "zlib inflate + write" "<= 0.76" \
  -- "$export_tool" --root "$out/x" "$data/flate-rgb.pdf" \
  -- "$inflate_tool" --zlib "$out" "$data"/flate-rgb/*.zlib
for doc in flate-rgb cmyk-jpeg small-images scans-1bit; do
  case $doc in cmyk-jpeg) target="<= 1.5" ;; small-images) target="<= 1.8" ;; *) target="(none)" ;; esac
  compare "$doc.pdf" "decode only" "$target" \
    -- "$export_tool" --root "$out/x" "$data/$doc.pdf" -- "$decode_tool" "$data/$doc.pdf"
done

# PNG in place of PPM and PBM (--png, its default level): time beside the PPM/PBM export of the
# same document, and bytes written.
for doc in flate-rgb scans-1bit; do
  case $doc in flate-rgb) target="<= 1.4" ;; *) target="(none)" ;; esac
  compare "$doc.pdf --png" "PPM/PBM export" "$target" \
    -- "$export_tool" --png --root "$out/x" "$data/$doc.pdf" -- "$export_tool" --root "$out/x" "$data/$doc.pdf"
done
for doc in flate-rgb scans-1bit; do
  run "$export_tool" --png --root "$out/x" "$data/$doc.pdf"
  png_bytes=$(du -sb "$out" | cut -f1)
  run "$export_tool" --root "$out/x" "$data/$doc.pdf"
  netpbm_bytes=$(du -sb "$out" | cut -f1)
  printf "%s --png: %d MB written, PPM/PBM %d MB, ratio %s (target for flate-rgb <= 0.5)\n" "$doc.pdf" \
    $((png_bytes / 1000000)) $((netpbm_bytes / 1000000)) "$(div "$png_bytes" "$netpbm_bytes" | cut -c1-4)"
done

# The exported JPEG files must be the JPEG files themselves.
run "$export_tool" --root "$out/photo" "$data/jpeg-rgb.pdf"
identical=yes
for f in "$data"/jpeg-rgb/photo-*.jpg; do
  cmp -s "$f" "$out/photo-${f##*/photo-}" || identical=no
done
echo "jpeg-rgb.pdf: exported files identical to the JPEG files: $identical"

run "$export_tool" --root "$out/huge" "$data/huge-rgb.pdf"
printf "huge-rgb.pdf: %s s wall, %s s CPU, peak resident memory %d MB (target < 100 MB), output %d MB\n" \
  "$wall" "$cpu" $((kb / 1024)) $(($(stat -c %s "$out/huge-000.ppm") / 1024 / 1024))
run "$export_tool" --png --root "$out/huge" "$data/huge-rgb.pdf"
printf "huge-rgb.pdf --png: %s s wall, peak resident memory %d MB (target < 100 MB), output %d MB\n" \
  "$wall" $((kb / 1024)) $(($(stat -c %s "$out/huge-000.png") / 1024 / 1024))

# What creating the small images' files costs: complete-only as the export does, against plain.
rm -rf "$out"; mkdir -p "$out"
"$create_tool" "$out" 5000 $((24 * 24 * 3 + 13)) "$RUNS"
echo "load average after: $(cut -d" " -f1-3 /proc/loadavg)"
