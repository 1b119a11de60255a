#!/usr/bin/env bash
# Installs what Folinex needs, builds the test suite and runs every test through ctest:
# the whole suite under AddressSanitizer + UBSan, then under ThreadSanitizer, then a short fuzz run;
# between them, a Release build is installed and packaged and the result checked.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)

cmake --preset ci >/dev/null
cmake --build --preset ci -j"$jobs"
ctest --preset ci -j"$jobs"

# Install into a temporary folder, validate the desktop files and man pages, run the installed
# programs, and build and check the Debian package.
tests/install/CheckInstall.sh

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan -j"$jobs"

# The export fuzzer: a clang build of the export core only, then a short run over the seeds.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
ctest --preset fuzz
