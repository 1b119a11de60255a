#!/usr/bin/env bash
# Installs what Folinex needs, builds it and starts the dialog with the arguments given.
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set, and no QT_QPA_PLATFORM chosen) the
# dialog cannot start: then only folinex-export is built, without Qt, and how to use it is shown;
# arguments meant for the dialog are not run (exit status 2).
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  scripts/install-deps.sh --cli
  cmake --preset cli >/dev/null
  cmake --build --preset cli --target folinex-export -j"$(nproc)"
  tool=build/cli/tools/folinex-export
  cat >&2 <<TEXT

No display here (DISPLAY and WAYLAND_DISPLAY are not set), so the Folinex dialog cannot start.
The command-line tool does the same export, and is built:

  $tool -o out document.pdf    # one document's images into out/
  $tool -r -o out scans/       # every PDF file below scans/
  $tool --list document.pdf    # what would be written, writing nothing
  $tool --help                 # every option (docs/cli.md is the guide)

Start ./run.sh from a desktop session for the dialog.
TEXT
  if [ $# -gt 0 ]; then
    echo "run.sh: the arguments are for the dialog and were not used: $*" >&2
    exit 2
  fi
  exit 0
fi

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
exec build/release/app/folinex "$@"
