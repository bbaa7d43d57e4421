#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each on its generated seeds for a short bounded time, so that a reader that crashes, leaks,
# hangs or overflows on its own seeds or their near mutations fails the tests.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 12; longer runs: see fuzz/README.md)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-12}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
dir=build-fuzz
cmake -S fuzz -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)"

seeds="$dir/seeds"
rm -rf "$seeds" "$dir/found"
mkdir -p "$seeds/image"
"$dir/make_seeds" "$seeds/image"
"$dir/make_format_seeds" "$seeds"
"$dir/make_project_seeds" "$seeds/project"
"$dir/make_window_seeds" "$seeds" data

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in image_read pattern grid container cache cell_list project language image_list wav control; do
  corpus="$seeds/${target%_read}"
  found="$dir/found/$target"
  mkdir -p "$found"
  # New inputs go to found/, crash files beside them; the seeds stay as generated.
  if ! (cd "$found" && "../../fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
          -print_final_stats=1 . "../../seeds/${corpus##*/}" >log.txt 2>&1); then
    echo "fuzz_$target FAILED: see $found/log.txt"
    tail -30 "$found/log.txt"
    status=1
  else
    echo "fuzz_$target: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$found/log.txt" | grep -o '[0-9]*$') runs, $(grep -o 'cov: [0-9]*' "$found/log.txt" | tail -1)"
  fi
done
exit $status
