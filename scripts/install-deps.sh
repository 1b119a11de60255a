#!/usr/bin/env bash
# Installs the Debian packages that Folinex needs to build, run and test. Idempotent; quiet when all is there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libpoppler-private-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libisal-dev libpng-dev liblcms2-dev libopenjp2-7-dev libjbig2dec0-dev time
  nlohmann-json3-dev libssl-dev parallel openssh-server libqpdf-dev libtiff-dev libseccomp-dev
  clang libclang-rt-14-dev
  xdg-utils locales fonts-dejavu-core
  desktop-file-utils appstream man-db dpkg-dev
)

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
