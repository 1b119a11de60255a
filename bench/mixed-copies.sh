# Sourced by the damage benches (rescue.sh, damage.sh) from the repository's root, with $build
# (the bench preset's build folder) and $data (the bench's own data folder) set: builds the tools
# they run, sets $export_tool and $count_tool, and writes $data/whole/NAME-table.pdf (a mixed
# document as generated) and NAME-objstm.pdf (the same written again with object streams and a
# cross-reference stream) for each of the benchmark's mixed documents.
cmake --preset bench >/dev/null
cmake --build "$build" -j2 --target folinex-export folinex-bench-gen folinex-bench-rescue-count \
  >/dev/null
export_tool=$build/tools/folinex-export
count_tool=$build/bench/folinex-bench-rescue-count

rm -rf "$data"
mkdir -p "$data/whole"
"$build/bench/folinex-bench-gen" "$data/gen" mixed >/dev/null
for doc in "$data"/gen/mixed/*.pdf; do
  name=$(basename "$doc" .pdf)
  cp "$doc" "$data/whole/$name-table.pdf"
  "$count_tool" objstm "$doc" "$data/whole/$name-objstm.pdf"
done
