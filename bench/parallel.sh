#!/usr/bin/env bash
# Parallel jobs of folinex-export: a folder of 40 mixed documents (RGB and CMYK JPEGs, Flate RGB,
# many small images, 1-bit scans) exported with -j 2 against -j 1, side by side in one run.
# The two run alternately, $RUNS times each, so that both meet the same load; the figures are
# medians, the speed-up the median of the pairs' ratios (target on 2 cores: at least 1.7). The
# files of both must be byte for byte the same.
# Usage: bench/parallel.sh [--regenerate]   (builds the bench preset in build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench # the bench preset's folder
data=$build/bench-data
out=$build/parallel-out
RUNS=${RUNS:-5}

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" >/dev/null
export_tool=$build/tools/folinex-export

if [ "${1:-}" = "--regenerate" ] || [ ! -f "$data/mixed/doc-39.pdf" ]; then
  echo "Generating the mixed documents in $data/mixed"
  rm -rf "$data/mixed"
  "$build/bench/folinex-bench-gen" "$data" mixed >/dev/null
fi

timing=$(mktemp)
trap 'rm -f "$timing"; rm -rf "$out"' EXIT

# run JOBS: one export of the folder into $out/jJOBS; sets wall and cpu (seconds).
run() {
  local user sys
  rm -rf "$out/j$1"; mkdir -p "$out/j$1"; sync
  { TIMEFORMAT='%3R %3U %3S'; time "$export_tool" --quiet -j "$1" -o "$out/j$1" "$data/mixed" \
      >/dev/null 2>&1; } 2>"$timing"
  read -r wall user sys <"$timing"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
}
median() { printf "%s\n" "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'; }

echo "folinex-export -j 2 against -j 1: medians of $RUNS alternating runs, $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
w1=(); c1=(); w2=(); c2=(); ratio=()
for _ in $(seq "$RUNS"); do
  run 1; w1+=("$wall"); c1+=("$cpu")
  run 2; w2+=("$wall"); c2+=("$cpu")
  ratio+=("$(awk -v a="${w1[-1]}" -v b="$wall" 'BEGIN { printf "%.3f", a / b }')")
done
printf "%-28s %7s %7s\n" "40 mixed documents" "wall s" "CPU s"
printf "%-28s %7s %7s\n" "-j 1" "$(median "${w1[@]}")" "$(median "${c1[@]}")"
printf "%-28s %7s %7s\n" "-j 2" "$(median "${w2[@]}")" "$(median "${c2[@]}")"
echo "speed-up of -j 2 (wall): $(median "${ratio[@]}" | cut -c1-4) (target >= 1.7)"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
if diff -r "$out/j1" "$out/j2" >/dev/null; then
  echo "files of -j 1 and -j 2 identical: yes ($(find "$out/j1" -type f | wc -l) files)"
else
  echo "files of -j 1 and -j 2 identical: NO"
fi
