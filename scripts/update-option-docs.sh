#!/usr/bin/env bash
# Remakes the option documentation from folinex-export's option table: the first paragraph of
# each item in the man page's OPTIONS section (items added and removed as the table is) and
# docs/cli-options.md. Run it after changing the table, and review the diff.
#   scripts/update-option-docs.sh [PRESET]   (default: cli, which needs no Qt)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-cli}
cmake --preset "$preset" >/dev/null
cmake --build "build/$preset" --target folinex-option-docs -j"$(nproc)" >/dev/null
"build/$preset/tools/folinex-option-docs" docs/man/folinex-export.1 docs/cli-options.md
git --no-pager diff --stat -- docs/man/folinex-export.1 docs/cli-options.md 2>/dev/null || true
