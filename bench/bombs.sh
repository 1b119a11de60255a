#!/usr/bin/env bash
# Time and memory of folinex-export (release build, default options) on small documents whose
# cost lies in what the engine would make of them (see BenchBombGen.cpp): each must finish
# within 2 s and 200 MB, its images written, nothing crashed. A run is killed after 120 s.
# Prints per document: wall time, peak resident memory (of the process and its workers, as
# /usr/bin/time reports it), files written and the exit status.
# Usage: bench/bombs.sh [FOLINEX-EXPORT]   (by default builds the bench preset in build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench # the bench preset's folder
data=$build/bomb-data
out=$build/bomb-out

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" --target folinex-export folinex-bench-bomb-gen >/dev/null
tool=${1:-$build/tools/folinex-export}
"$build/bench/folinex-bench-bomb-gen" "$data"
trap 'rm -rf "$out" "$out.time"' EXIT

echo "Folinex bomb benchmark, $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-22s %8s %8s %10s %7s %6s\n" document bytes "wall s" "peak RSS" files exit
for doc in icc-profile freetext font-program tounicode form-fan-out field-tree object-number; do
  rm -rf "$out"; mkdir -p "$out"; sync
  status=0
  /usr/bin/time -f "%e %M" -o "$out.time" timeout -s KILL 120 \
    "$tool" --quiet --root "$out/x" "$data/$doc.pdf" </dev/null >/dev/null 2>&1 || status=$?
  read -r wall kb < <(tail -n 1 "$out.time")
  files=$(find "$out" -type f | wc -l)
  printf "%-22s %8s %8s %7s MB %7s %6s\n" "$doc.pdf" "$(stat -c %s "$data/$doc.pdf")" "$wall" \
    "$((kb / 1024))" "$files" "$status"
done
