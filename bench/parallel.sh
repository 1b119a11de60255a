#!/usr/bin/env bash
# Parallel jobs of folinex-export: a folder of 40 mixed documents (RGB and CMYK JPEGs, Flate RGB,
# many small images, 1-bit scans) exported with -j 2 against -j 1, side by side in one run.
# The two run alternately, $RUNS times each, so that both meet the same load; the figures are
# medians, the speed-up the median of the pairs' ratios (target on 2 cores: at least 1.7). The
# files of both must be byte for byte the same.
# The kernel shares the processors among sessions (autogroups), not processes: on a machine
# busy with other sessions, the two workers of -j 2 share one session's part. So the run is
# measured twice: as the machine gives it, and (as root) in a session of its own whose weight is
# raised above the others (autogroup nice -15), which stands for an otherwise idle machine.
# Then one document at a time, cut among the workers by its pages (-j N with fewer documents
# than workers): a 200-page document of 1-bit scans and the 5000-small-image document, with 1, 2
# and 4 workers (target: -j 2 at least 1.7 times faster than -j 1; files the same).
# Usage: bench/parallel.sh [--regenerate]   (builds the bench preset in build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench # the bench preset's folder
data=$build/bench-data
out=$build/parallel-out
RUNS=${RUNS:-5}
export_tool=$build/tools/folinex-export

# measure TITLE: the alternating runs and their figures.
measure() {
  local timing w1=() c1=() w2=() c2=() ratio=() user sys wall cpu
  timing=$(mktemp)
  for _ in $(seq "$RUNS"); do
    for jobs in 1 2; do
      rm -rf "$out/j$jobs"; mkdir -p "$out/j$jobs"; sync
      { TIMEFORMAT='%3R %3U %3S'; time "$export_tool" --quiet -j "$jobs" -o "$out/j$jobs" \
          "$data/mixed" >/dev/null 2>&1; } 2>"$timing"
      read -r wall user sys <"$timing"
      cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
      if [ "$jobs" = 1 ]; then w1+=("$wall"); c1+=("$cpu"); else w2+=("$wall"); c2+=("$cpu"); fi
    done
    ratio+=("$(awk -v a="${w1[-1]}" -v b="${w2[-1]}" 'BEGIN { printf "%.3f", a / b }')")
  done
  rm -f "$timing"
  printf "%-48s %7s %7s   %7s %7s   %s\n" "$1" "$(median "${w1[@]}")" "$(median "${c1[@]}")" \
    "$(median "${w2[@]}")" "$(median "${c2[@]}")" "$(median "${ratio[@]}" | cut -c1-4)"
}
# measure_split TITLE DOCUMENT: the document alone with -j 1, 2 and 4, alternating; the
# speed-ups are the medians of each round's ratios to -j 1, and the files must be the same.
measure_split() {
  local timing wall user sys cpu same=yes w1=() w2=() w4=() c1=() c2=() c4=() r2=() r4=()
  timing=$(mktemp)
  for _ in $(seq "$RUNS"); do
    for jobs in 1 2 4; do
      rm -rf "$out/s$jobs"; mkdir -p "$out/s$jobs"; sync
      { TIMEFORMAT='%3R %3U %3S'; time "$export_tool" --quiet -j "$jobs" -o "$out/s$jobs" \
          "$2" >/dev/null 2>&1; } 2>"$timing"
      read -r wall user sys <"$timing"
      cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
      case $jobs in
        1) w1+=("$wall"); c1+=("$cpu") ;;
        2) w2+=("$wall"); c2+=("$cpu") ;;
        4) w4+=("$wall"); c4+=("$cpu") ;;
      esac
    done
    r2+=("$(awk -v a="${w1[-1]}" -v b="${w2[-1]}" 'BEGIN { printf "%.3f", a / b }')")
    r4+=("$(awk -v a="${w1[-1]}" -v b="${w4[-1]}" 'BEGIN { printf "%.3f", a / b }')")
    diff -r "$out/s1" "$out/s2" >/dev/null && diff -r "$out/s1" "$out/s4" >/dev/null || same=NO
  done
  rm -f "$timing"
  printf "%-40s %6s %6s  %6s %6s  %6s %6s   %5s %5s   %s\n" "$1" "$(median "${w1[@]}")" \
    "$(median "${c1[@]}")" "$(median "${w2[@]}")" "$(median "${c2[@]}")" "$(median "${w4[@]}")" \
    "$(median "${c4[@]}")" "$(median "${r2[@]}" | cut -c1-4)" "$(median "${r4[@]}" | cut -c1-4)" \
    "$same ($(find "$out/s1" -type f | wc -l) files)"
}
split_header() {
  printf "%-40s %6s %6s  %6s %6s  %6s %6s   %5s %5s   %s\n" "" "-j 1" "" "-j 2" "" "-j 4" "" \
    "speed-up" "" "files of -j 2, -j 4"
  printf "%-40s %6s %6s  %6s %6s  %6s %6s   %5s %5s   %s\n" "one document, cut by its pages" \
    "wall s" "CPU s" "wall s" "CPU s" "wall s" "CPU s" "-j 2" "-j 4" "same as -j 1"
}
split_rows() { # LABEL
  measure_split "200 pages of 1-bit scans, $1" "$data/split/scans-200.pdf"
  measure_split "5000 small images, $1" "$data/split/small-images.pdf"
}
median() { printf "%s\n" "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'; }

if [ "${1:-}" = "--in-own-session" ]; then
  echo -15 >/proc/self/autogroup
  if [ "${2:-}" = split ]; then
    split_rows "own session"
  else
    measure "own session, weight raised (autogroup nice -15)"
  fi
  exit
fi

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" >/dev/null
if [ "${1:-}" = "--regenerate" ] || [ ! -f "$data/mixed/doc-39.pdf" ]; then
  echo "Generating the mixed documents in $data/mixed"
  rm -rf "$data/mixed"
  "$build/bench/folinex-bench-gen" "$data" mixed >/dev/null
fi
if [ "${1:-}" = "--regenerate" ] || [ ! -f "$data/split/small-images.pdf" ]; then
  echo "Generating the documents to cut in $data/split"
  rm -rf "$data/split"
  "$build/bench/folinex-bench-gen" "$data" split >/dev/null
fi
trap 'rm -rf "$out"' EXIT

echo "folinex-export -j 2 against -j 1 on 40 mixed documents: medians of $RUNS alternating runs," \
  "$(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-48s %7s %7s   %7s %7s   %s\n" "" "-j 1" "" "-j 2" "" "speed-up"
printf "%-48s %7s %7s   %7s %7s   %s\n" "scheduling" "wall s" "CPU s" "wall s" "CPU s" "(wall)"
measure "as the machine gives it (shared session)"
if [ "$(id -u)" = 0 ] && [ -w /proc/self/autogroup ]; then
  setsid --wait "$0" --in-own-session </dev/null
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg); target for the speed-up: >= 1.7"
if diff -r "$out/j1" "$out/j2" >/dev/null; then
  echo "files of -j 1 and -j 2 identical: yes ($(find "$out/j1" -type f | wc -l) files)"
else
  echo "files of -j 1 and -j 2 identical: NO"
fi
echo
split_header
split_rows "shared session"
if [ "$(id -u)" = 0 ] && [ -w /proc/self/autogroup ]; then
  setsid --wait "$0" --in-own-session split </dev/null
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg); target for -j 2: >= 1.7"
