#!/usr/bin/env bash
# Installs what Folinex needs, builds the test suite and runs every test through ctest:
# the whole suite under AddressSanitizer + UBSan, then under ThreadSanitizer, then a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)

cmake --preset ci >/dev/null
cmake --build --preset ci -j"$jobs"
ctest --preset ci -j"$jobs"

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan -j"$jobs"

# The export fuzzer: a clang build of the export core only, then a short run over the seeds.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
ctest --preset fuzz
