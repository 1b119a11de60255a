#!/usr/bin/env bash
# Damage figures beyond cut-short copies: copies of the benchmark's mixed documents (each also
# written again with object streams and a cross-reference stream) damaged four ways, the same
# bytes on every run:
#   shifted  text before the header, so every offset of the table is off by its length
#   xref     the cross-reference table (or stream) defaced: its digits (or its keyword) overwritten
#   zeroed   one 4 KiB block zeroed at a position picked by a fixed seed
#   flipped  eight bytes flipped (every bit) at positions picked by a fixed seed
# For each kind it prints the image objects a strong repairing reader finds in the copies
# (qpdf's library API after its own repair, thumbnails and masks aside) beside the image objects
# folinex-export writes from them (--unique: one file per image object), how the documents read
# (done / problems / failed), and "silent": copies read as done although Folinex wrote fewer
# images than the reader found. Target: Folinex's images at least the reader's, silent 0.
# Usage: bench/damage.sh   (builds the bench preset in build/bench; needs libqpdf-dev)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
data=$build/damage-data

# The tools, and the whole copies in $data/whole.
source bench/mixed-copies.sh

# damage KIND IN OUT: writes the damaged copy (pseudo-random positions seeded by the file name).
damage() {
  python3 - "$1" "$2" "$3" <<'PY'
import random, re, sys
kind, src, dst = sys.argv[1:]
data = bytearray(open(src, "rb").read())
rng = random.Random(src.rsplit("/", 1)[-1] + kind)
if kind == "shifted":
    data = bytearray(b"Printed by a mail gateway\r\n" * 3) + data
elif kind == "xref":
    at = data.rfind(b"\nxref")
    if at >= 0:  # a table: every digit of its entries overwritten
        end = data.find(b"trailer", at)
        for i in range(at + 5, end if end > 0 else len(data)):
            if 0x30 <= data[i] <= 0x39:
                data[i] = 0x78
    else:  # a cross-reference stream: its type and its data defaced
        at = data.rfind(b"/Type /XRef")
        if at < 0:
            at = data.rfind(b"/Type/XRef")
        data[at:at + 6] = b"/Tape "
        start = data.find(b"stream", at)
        for i in range(start + 8, min(len(data), start + 200)):
            data[i] ^= 0x5A
elif kind == "zeroed":
    block = rng.randrange(max(1, len(data) // 4096))
    data[block * 4096:block * 4096 + 4096] = bytes(len(data[block * 4096:block * 4096 + 4096]))
elif kind == "flipped":
    for _ in range(8):
        i = rng.randrange(len(data))
        data[i] ^= 0xFF
open(dst, "wb").write(bytes(data))
PY
}

printf '%-8s %6s %16s %18s %6s %9s %7s %7s\n' damage copies "reader's images" "Folinex's images" \
  done problems failed silent
for kind in shifted xref zeroed flipped; do
  mkdir -p "$data/$kind" "$data/out-$kind"
  reader=0
  declare -A readerOf=()
  for doc in "$data"/whole/*.pdf; do
    copy="$data/$kind/$(basename "$doc")"
    damage "$kind" "$doc" "$copy"
    n=$("$count_tool" count "$copy")
    readerOf[$(basename "$copy" .pdf)]=$n
    reader=$((reader + n))
  done
  "$export_tool" --quiet --unique --json -j 2 -o "$data/out-$kind" "$data/$kind"/*.pdf \
    >"$data/out-$kind.json" 2>/dev/null || true
  written=$(find "$data/out-$kind" -type f | wc -l)
  read -r done problems failed < <(python3 - "$data/out-$kind.json" <<'PY'
import json, sys
counts = {"done": 0, "problems": 0, "failed": 0}
for line in open(sys.argv[1]):
    record = json.loads(line)
    if "summary" not in record:
        counts[record["status"]] += 1
print(counts["done"], counts["problems"], counts["failed"])
PY
)
  silent=0
  while read -r name files status; do
    if [ "$status" = done ] && [ "$files" -lt "${readerOf[$name]}" ]; then
      silent=$((silent + 1))
    fi
  done < <(python3 - "$data/out-$kind.json" <<'PY'
import json, os, sys
for line in open(sys.argv[1]):
    record = json.loads(line)
    if "summary" in record:
        continue
    files = sum(1 for image in record["images"] if image.get("written") and not image["repeat"])
    print(os.path.basename(record["input"])[:-4], files, record["status"])
PY
)
  copies=$(find "$data/$kind" -name '*.pdf' | wc -l)
  printf '%-8s %6d %16d %18d %6d %9d %7d %7d\n' "$kind" "$copies" "$reader" "$written" \
    "$done" "$problems" "$failed" "$silent"
done
