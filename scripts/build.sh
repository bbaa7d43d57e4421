#!/usr/bin/env bash
# Configures and builds into a folder (default: build). Extra arguments go to cmake.
#   scripts/build.sh                      release build, binaries in build/bin/
#   scripts/build.sh build-asan -DTESSARION_SANITIZE=ON
#   TESS_TARGETS="tessarion-cli tessarion" scripts/build.sh   only those targets
set -euo pipefail
cd "$(dirname "$0")/.."
# Let ccache reuse objects compiled in another checkout of the project.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
dir=${1:-build}
shift || true
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
targets=()
for t in ${TESS_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
