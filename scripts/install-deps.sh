#!/usr/bin/env bash
# Installs the Debian packages that Folinex needs to build, run and test. Idempotent; quiet when all is there.
#   scripts/install-deps.sh         everything: the dialog, folinex-export, tests, install check, fuzzing
#   scripts/install-deps.sh --cli   without the dialog's packages (Qt, OpenGL, desktop files), for
#                                   the cli preset: folinex-export and its tests
set -euo pipefail

cli_only=false
case "${1:-}" in
  "") ;;
  --cli) cli_only=true ;;
  *) echo "usage: scripts/install-deps.sh [--cli]" >&2; exit 2 ;;
esac

packages=(
  build-essential cmake pkg-config
  libpoppler-private-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libisal-dev libpng-dev liblcms2-dev libopenjp2-7-dev libjbig2dec0-dev time
  nlohmann-json3-dev libssl-dev parallel openssh-server slurm-wlm munge libqpdf-dev libtiff-dev libseccomp-dev
  libjpeg62-turbo-dev libarchive-dev bash-completion
  python3-jsonschema
  clang libclang-rt-14-dev
  locales man-db dpkg-dev
)
# The dialog, its tests and the install check of its desktop entry and metainfo.
gui_packages=(
  qt6-base-dev qt6-qpa-plugins libgl-dev
  xdg-utils fonts-dejavu-core
  desktop-file-utils appstream
)
$cli_only || packages+=("${gui_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
