#!/usr/bin/env bash
# Installs what Folinex needs, builds it and starts the dialog.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
exec build/release/app/folinex "$@"
