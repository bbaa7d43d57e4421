#!/usr/bin/env bash
# Installs everything a fresh Debian machine lacks to build, test and run Tessarion.
# Safe to run again: it only calls apt when a package is missing.
#   scripts/setup.sh        everything: the programs, the tests, the benchmarks and the
#                           independent clients the tests check outputs with
#   scripts/setup.sh demo   only what building the two programs and running the demo need
set -euo pipefail

# Building and running the two programs, and the demo's photographs.
PACKAGES=(
  build-essential g++ cmake ninja-build ccache pkg-config
  libcli11-dev libxxhash-dev
  libfreeimage-dev libjpeg-dev libpng-dev libtiff-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation
  qt6-base-dev qt6-base-dev-tools libgl-dev
  adwaita-icon-theme
  libexiv2-dev
  mate-backgrounds
)
if [ "${1:-}" != "demo" ]; then
  PACKAGES+=(
    clang libclang-rt-14-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev python3
    xvfb xauth shared-mime-info desktop-file-utils time poppler-utils help2man dpkg-dev
    ffmpeg libjs-leaflet libvips-tools chromium tidy exiv2
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
