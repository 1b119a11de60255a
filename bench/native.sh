#!/usr/bin/env bash
# Bytes written with and without --native: a document of ten Group 4 fax pages (A4 at 300 dpi),
# one of six JPEG 2000 photographs (three JP2 files, three bare code streams) and one of ten
# CMYK JPEGs that keep their data (Adobe's marker, the inks inverted by the decode array). For each it
# prints the document's size, the bytes folinex-export writes without --native (PBM, PPM), with
# --png, and with --native, and the kinds written with --native.
# Usage: bench/native.sh   (builds the bench preset in build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
data=$build/native-data

cmake --preset bench >/dev/null
cmake --build "$build" -j2 --target folinex-export folinex-bench-gen >/dev/null
export_tool=$build/tools/folinex-export

rm -rf "$data"
mkdir -p "$data"
"$build/bench/folinex-bench-gen" "$data/gen" native >/dev/null

# The bytes_written of the --json summary of one run over $1 with the options after it.
written() {
  local doc=$1 out=$data/out
  shift
  rm -rf "$out"
  "$export_tool" --quiet --json "$@" -o "$out" "$doc" | grep '^{"summary"' |
    sed 's/.*"bytes_written":\([0-9]*\).*/\1/'
}

kinds() {
  local out=$data/out
  rm -rf "$out"
  "$export_tool" --quiet --native -o "$out" "$1" 2>&1 | sed -n 's/^Done: .*(\(.*\))$/\1/p'
}

printf '%-14s %12s %14s %14s %14s  %s\n' document "PDF bytes" "without" "--png" "--native" \
  "written with --native"
for doc in "$data"/gen/native/*.pdf; do
  printf '%-14s %12d %14d %14d %14d  %s\n' "$(basename "$doc")" "$(stat -c %s "$doc")" \
    "$(written "$doc")" "$(written "$doc" --png)" "$(written "$doc" --native)" "$(kinds "$doc")"
done
