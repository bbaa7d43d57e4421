#!/usr/bin/env bash
# Installs everything a fresh Debian machine lacks to build, test and run Tessarion.
# Safe to run again: it only calls apt when a package is missing.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libxxhash-dev python3
  libfreeimage-dev libjpeg-dev libpng-dev libtiff-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation
  qt6-base-dev qt6-base-dev-tools libgl-dev
  xvfb xauth shared-mime-info desktop-file-utils time poppler-utils help2man dpkg-dev
  adwaita-icon-theme
  mate-backgrounds ffmpeg
  libjs-leaflet libvips-tools chromium
  tidy
  libexiv2-dev exiv2
)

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
