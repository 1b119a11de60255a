#!/usr/bin/env bash
# Time and memory of the export on hostile documents (release build, folinex-export):
#   many-images.pdf  one page drawing 100000 small images: wall and CPU time, files written
#   many-pages.pdf   10000 pages without images: wall and CPU time
#   huge-mask.pdf    60000 x 60000 stencil mask over 3 bytes of data: peak resident memory
#   huge-rgb.pdf     60000 x 60000 RGB image over 3 bytes of data: peak resident memory
#   padding-grey.pdf 65535 x 65535 grey image over 1 byte of data: time, peak resident memory
#   long-row.pdf     1000000000 x 1 grey image over 1 byte of data: time, peak resident memory
# The four huge images need more padding than the export writes (256 MiB) or rows longer than
# it reads (64 MiB): each must be refused at once, within 100 MB of memory, writing nothing.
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
printf "%-16s %8s %8s %10s %7s %12s %6s\n" document "wall s" "CPU s" "peak RSS" files "output" exit
for doc in many-images many-pages huge-mask huge-rgb padding-grey long-row; do
  rm -rf "$out"; mkdir -p "$out"; sync
  status=0
  /usr/bin/time -f "%e %U %S %M" -o "$out.time" \
    "$build/tools/folinex-export" --quiet --root "$out/x" "$data/$doc.pdf" >/dev/null 2>&1 || status=$?
  read -r wall user sys kb <"$out.time"
  rm -f "$out.time"
  files=$(find "$out" -type f | wc -l)
  bytes=$(du -sb "$out" | cut -f1)
  printf "%-16s %8s %8s %7s MB %7s %9s MB %6s\n" "$doc.pdf" "$wall" \
    "$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')" "$((kb / 1024))" "$files" \
    "$((bytes / 1000000))" "$status"
done
