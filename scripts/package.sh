#!/usr/bin/env bash
# Builds the Debian package: a Release build of the programs (no tests, no benchmarks) in its
# own folder, installed below /usr, packed by CPack with the dependencies dpkg-shlibdeps finds,
# then checked by lintian when it is installed.
#   scripts/package.sh              -> build-package/tessarion_<version>_<arch>.deb
#   sudo apt install ./build-package/tessarion_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=${1:-build-package}

# Debian's hardening flags on top of the Release optimisation.
export CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)"
export CXXFLAGS="-fstack-protector-strong -Wformat -Werror=format-security $CPPFLAGS"
export CFLAGS="$CXXFLAGS"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now"

scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTESSARION_BUILD_TESTS=OFF -DTESSARION_BUILD_BENCH=OFF -DTESSARION_BUILD_DESKTOP=ON
rm -f "$dir"/tessarion_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/tessarion_*.deb)
echo "package: $deb"
if command -v lintian >/dev/null; then
  lintian --info "$deb" || true
else
  echo "lintian is not installed: apt install lintian to check the package"
fi
