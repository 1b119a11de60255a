#!/usr/bin/env bash
# Installs what Folinex needs, builds it and starts the dialog.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DFOLINEX_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target folinex -j"$(nproc)"
exec build/release/app/folinex "$@"
