#!/usr/bin/env bash
# Tessarion next to metapixel on the same source, library and grid: 200 x 150 crops of the
# mate-backgrounds photographs as cell images (baseline JPEGs, as cameras write them), 80 x 60
# cells of 40 x 40 pixels, JPEG output,
# a minimum distance of 5 cells between equal images on both sides, no colourisation.
#
# For each library size (2,000 and 10,000 pictures by default): metapixel prepare + render,
# then Tessarion cold (a fresh private cache folder each run) and warm (the caches of a first
# run present), RUNS times each; prints the medians, the ratios to metapixel, the peak
# memory and the share of the render that ran on both cores (user + system over wall).
#
# HUGE=1 adds a library of 100,000 crops (slow to make the first time; kept in WORK_DIR):
# measuring it cold on two threads next to the floor of decoding the same files with
# libjpeg's scaled decode alone (bench_measure), and the median of warm 80 x 60 renders.
#
# PNG=1 adds the 2,000-picture mosaic written as a PNG next to the same as a JPEG (warm).
#
# EXTRA_SET=Name=Value gives Tessarion's renders one more setting (EXTRA_SET=RefinePlacement=True
# measures the placement refinement).
#
# Needs: metapixel (apt-get install metapixel; for measuring only) and mate-backgrounds.
#   [RUNS=3] [SIZES="2000 10000"] [HUGE=1] [PNG=1] [EXTRA_SET=Name=Value] bench/compare_metapixel.sh [BIN_DIR] [WORK_DIR]
set -euo pipefail
bin=$(realpath "${1:-build/bin}")
work=${2:-out/compare}
runs=${RUNS:-3}
sizes=${SIZES:-2000 10000}
photos=/usr/share/backgrounds/mate
source=$photos/nature/FreshFlower.jpg # 1600 x 1203: x 2 gives 80 x 60 cells of 40 pixels (metapixel pads a 61st row)
mkdir -p "$work"
work=$(realpath "$work")

library() { # count -> folder of that many crops, made once
  local n=$1 dir=$work/crops-200x150-$1
  if [ ! -f "$dir/crop_$(printf '%05d' "$n").jpg" ] && [ ! -f "$dir/crop_$n.jpg" ]; then
    "$bin/tessarion-cli" crops --out "$dir" --count "$n" --size 200x150 --seed 11 "$photos"/nature/*.jpg > /dev/null
  fi
  echo "$dir"
}

# "wall peak-KB user+sys" of a command
measure() {
  /usr/bin/time -f "%e %M %U %S" -o "$work/time.txt" "$@" > /dev/null 2>&1
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/time.txt"
}
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { tr ' ' '\n' | grep -v '^$' | sort -g | tail -1; }
score() {
  TESS_SCORE_MOSAIC=$1 TESS_SCORE_SOURCE=$source TESS_SCORE_GRID=80x60 \
    "$bin/bench_fidelity" --benchmark_filter=Files --benchmark_format=csv 2> /dev/null |
    awk -F, '/^"Files/ { printf "%.2f dB, cell error %.1f", $(NF-1), $NF }'
}
render() { # cells cache target: a timed render with the cache folder given
  measure env TMPDIR="$2" TESSARION_HOME="$2/home/" "$bin/tessarion-cli" render \
    --source "$source" --cells "$1" --target "$3" \
    --set CellCountX=80 --set CellCountY=60 --set CellWidth=40 --set CellHeight=40 \
    --set UseBorders=False --set MinCellDistance=5 ${EXTRA_SET:+--set "$EXTRA_SET"}
}

# Runs cold and warm renders of one library (cold runs, warm runs); sets cold_s cold_kb
# cold_cpu warm_s warm_kb warm_cpu.
tessarion() {
  local cells=$1 name=$2 coldRuns=$3 warmRuns=$4 i c_s="" c_kb="" c_cpu="" w_s="" w_kb="" w_cpu="" cache s kb cpu
  for ((i = 0; i < coldRuns; ++i)); do
    cache=$(mktemp -d)
    mkdir -p "$cache/home"
    read -r s kb cpu < <(render "$cells" "$cache" "$work/$name.jpg")
    c_s+=" $s"; c_kb+=" $kb"; c_cpu+=" $cpu"
    rm -rf "$cache"
  done
  cache=$(mktemp -d)
  mkdir -p "$cache/home"
  render "$cells" "$cache" "$work/$name-warm.jpg" > /dev/null # makes the caches
  for ((i = 0; i < warmRuns; ++i)); do
    read -r s kb cpu < <(render "$cells" "$cache" "$work/$name-warm.jpg")
    w_s+=" $s"; w_kb+=" $kb"; w_cpu+=" $cpu"
  done
  rm -rf "$cache"
  cold_s=$(echo "$c_s" | median); cold_kb=$(echo "$c_kb" | maximum); cold_cpu=$(echo "$c_cpu" | median)
  warm_s=$(echo "$w_s" | median); warm_kb=$(echo "$w_kb" | maximum); warm_cpu=$(echo "$w_cpu" | median)
}

printf "%-8s %-32s %-40s %-40s\n" pictures "metapixel prepare + render" "Tessarion cold (median of $runs)" "Tessarion warm (median of $runs)"
for n in $sizes; do
  cells=$(library "$n")
  rm -rf "$work/metapixel-library"
  mkdir -p "$work/metapixel-library"
  read -r mp_prep_s _ _ < <(measure metapixel-prepare --width=40 --height=40 "$cells" "$work/metapixel-library")
  read -r mp_run_s _ _ < <(measure metapixel --library="$work/metapixel-library" --width=40 --height=40 \
    --scale=2 --distance=5 --metapixel "$source" "$work/metapixel-$n.jpg")
  tessarion "$cells" "tessarion-$n" "$runs" "$runs"
  mp=$(echo "$mp_prep_s + $mp_run_s" | bc -l)
  awk -v n="$n" -v mp="$mp" -v cs="$cold_s" -v ck="$cold_kb" -v cc="$cold_cpu" -v ws="$warm_s" -v wk="$warm_kb" -v wc="$warm_cpu" 'BEGIN {
    printf "%-8s %-32s %-40s %-40s\n", n, sprintf("%.2f s", mp),
      sprintf("%.2f s = %.1fx, %d MB, cpu/wall %.2f", cs, mp / cs, ck / 1024, cc / cs),
      sprintf("%.2f s = %.1fx, %d MB, cpu/wall %.2f", ws, mp / ws, wk / 1024, wc / ws) }'
  echo "         fidelity: metapixel $(score "$work/metapixel-$n.jpg"); Tessarion $(score "$work/tessarion-$n.jpg")"
done

if [ "${HUGE:-0}" = 1 ]; then
  cells=$(library 100000)
  echo "100,000 pictures: measuring cold on 2 threads against the scaled-decode floor (bench_measure):"
  TESS_MEASURE_FOLDER=$cells "$bin/bench_measure" --benchmark_filter='Cold/threads:2|Floor/threads:2' \
    --benchmark_min_time=1 2> /dev/null | grep -E '^(Cold|Jpeg)' | awk '{ printf "  %-56s %10s %s\n", $1, $2, $3 }'
  tessarion "$cells" tessarion-100000 1 "$runs"
  awk -v cs="$cold_s" -v ck="$cold_kb" -v cc="$cold_cpu" -v ws="$warm_s" -v wk="$warm_kb" -v wc="$warm_cpu" 'BEGIN {
    printf "  render cold %.2f s (%d MB, cpu/wall %.2f); warm median %.2f s (%d MB, cpu/wall %.2f)\n",
      cs, ck / 1024, cc / cs, ws, wk / 1024, wc / ws }'
fi
# The same mosaic as a PNG target next to the JPEG one (caches present, 2,000 pictures): PNGs
# are deflated at level 9.
if [ "${PNG:-0}" = 1 ]; then
  cells=$(library 2000)
  cache=$(mktemp -d)
  mkdir -p "$cache/home"
  render "$cells" "$cache" "$work/target.jpg" > /dev/null
  read -r jpg_s _ _ < <(render "$cells" "$cache" "$work/target.jpg")
  read -r png_s png_kb _ < <(render "$cells" "$cache" "$work/target.png")
  rm -rf "$cache"
  echo "target 3200x2400: jpg $jpg_s s, png $png_s s ($((png_kb / 1024)) MB)"
fi
echo "pictures: $work/metapixel-*.jpg $work/tessarion-*.jpg"
