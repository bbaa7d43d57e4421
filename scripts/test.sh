#!/usr/bin/env bash
# Sets up, builds and runs every test: once in the normal build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARION_BUILD_TESTS=ON -DTESSARION_BUILD_BENCH=ON
(cd build && ctest --output-on-failure -j "$jobs")

# Every reader of outside data under libFuzzer, a few seconds each on generated seeds.
scripts/fuzz.sh 12

# The sanitizer build skips the benchmarks and the desktop program: they add build time and no tests.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTESSARION_SANITIZE=ON -DTESSARION_BUILD_BENCH=OFF
(cd build-asan && ctest --output-on-failure -j "$jobs")
