#!/usr/bin/env bash
# Time and memory of the export on hostile documents (release build, folinex-export):
#   many-images.pdf  one page drawing 100000 small images: wall and CPU time, files written
#   many-pages.pdf   10000 pages without images: wall and CPU time
#   huge-mask.pdf    60000 x 60000 stencil mask over 3 bytes of data: peak resident memory
#   huge-rgb.pdf     60000 x 60000 RGB image over 3 bytes of data: peak resident memory
#   padding-grey.pdf 65535 x 65535 grey image over 1 byte of data: time, peak resident memory
#   long-row.pdf     1000000000 x 1 grey image over 1 byte of data: time, peak resident memory
#   jbig2-contents.pdf page contents of JBIG2 data declaring three 1.25 GB bitmaps
#   zero-contents.pdf  page contents inflating to 4 GiB of zero bytes (run with --timeout 3)
#   padded-ten.pdf     a 9000 x 9000 RGB image over three bytes, drawn ten times
#   inline-million.pdf a million 1 x 1 inline images, through --list and --json
# The four huge images need more padding than the export writes (256 MiB) or rows longer than
# it reads (64 MiB): each must be refused at once, within 100 MB of memory, writing nothing.
# The two content bombs must fail their page within 5 s and 200 MB; the padded image must stop
# at the document's padding bound (512 MiB); the million records must take under 100 MB.
# Each output is removed right after its run.
# Usage: bench/hostile.sh   (builds the bench preset in build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench # the bench preset's folder
data=$build/hostile-data
out=$build/hostile-out

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" >/dev/null
"$build/bench/folinex-bench-hostile-gen" "$data"
trap 'rm -rf "$out"' EXIT

echo "Folinex hostile-input benchmark, $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-26s %8s %8s %10s %7s %12s %6s\n" document "wall s" "CPU s" "peak RSS" files "output" exit
# Each run: the document, then the options (peak RSS counts the worker processes too).
runs=(
  "many-images" "many-pages" "huge-mask" "huge-rgb" "padding-grey" "long-row"
  "jbig2-contents" "zero-contents --timeout 3" "padded-ten"
  "inline-million --list" "inline-million --json"
)
for run in "${runs[@]}"; do
  read -r doc options <<<"$run"
  rm -rf "$out"; mkdir -p "$out"; sync
  status=0
  # shellcheck disable=SC2086 # the options are words
  /usr/bin/time -f "%e %U %S %M" -o "$out.time" \
    "$build/tools/folinex-export" --quiet $options --root "$out/x" "$data/$doc.pdf" \
    >/dev/null 2>&1 || status=$?
  read -r wall user sys kb <"$out.time"
  rm -f "$out.time"
  files=$(find "$out" -type f | wc -l)
  bytes=$(du -sb "$out" | cut -f1)
  printf "%-26s %8s %8s %7s MB %7s %9s MB %6s\n" "$doc.pdf ${options:-}" "$wall" \
    "$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')" "$((kb / 1024))" "$files" \
    "$((bytes / 1000000))" "$status"
done
