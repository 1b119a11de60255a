#!/usr/bin/env bash
# Rescue figures: truncated copies (cut at 50 % and 90 % of their bytes) of the benchmark's mixed
# documents, each also written again with object streams and a cross-reference stream. For each
# cut it prints the image objects that a strong repairing reader finds in the copies (qpdf's
# library API after its own repair, thumbnails and masks of other images aside) beside the image
# objects folinex-export writes from them (--unique: one file per image object), and how many of
# those were rescued. Target: Folinex's count at least the reader's.
# Usage: bench/rescue.sh   (builds the bench preset in build/bench; needs libqpdf-dev)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
data=$build/rescue-data

# The tools, and the whole copies in $data/whole.
source bench/mixed-copies.sh

printf '%-5s %6s %16s %18s %10s\n' cut copies "reader's images" "Folinex's images" rescued
for pct in 50 90; do
  mkdir -p "$data/cut$pct" "$data/out$pct"
  reader=0
  for doc in "$data"/whole/*.pdf; do
    size=$(stat -c %s "$doc")
    head -c $((size * pct / 100)) "$doc" >"$data/cut$pct/$(basename "$doc")"
    reader=$((reader + $("$count_tool" count "$data/cut$pct/$(basename "$doc")")))
  done
  "$export_tool" --quiet --unique --json -j 2 -o "$data/out$pct" "$data/cut$pct"/*.pdf \
    >"$data/out$pct.json" 2>/dev/null || true
  written=$(find "$data/out$pct" -type f | wc -l)
  rescued=$(grep -o '"rescued_images":[0-9]*' "$data/out$pct.json" | cut -d: -f2 |
    awk '{ s += $1 } END { print s + 0 }')
  copies=$(find "$data/cut$pct" -name '*.pdf' | wc -l)
  printf '%-5s %6d %16d %18d %10d\n' "$pct%" "$copies" "$reader" "$written" "$rescued"
done
