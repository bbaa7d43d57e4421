#!/usr/bin/env bash
# Tessarion next to metapixel on the same source, library and grid: 2,000 crops of the
# mate-backgrounds photographs as cell images, 80 x 60 cells of 40 x 40 pixels, JPEG output,
# a minimum distance of 5 cells between equal images on both sides, no colourisation.
# Tessarion runs without caches from earlier runs (a fresh private cache folder).
# Needs: metapixel (apt-get install metapixel; for measuring only) and mate-backgrounds.
#   bench/compare_metapixel.sh [BIN_DIR] [WORK_DIR]
set -euo pipefail
bin=${1:-build/bin}
work=${2:-out/compare}
photos=/usr/share/backgrounds/mate
source=$photos/nature/FreshFlower.jpg # 1600 x 1203: x 2 gives 80 x 60 cells of 40 pixels (metapixel pads a 61st row)
mkdir -p "$work"

if [ ! -f "$work/cells/crop_02000.jpg" ]; then
  "$bin/tessarion-cli" crops --out "$work/cells" --count 2000 --size 64 --seed 11 \
    "$photos"/nature/*.jpg > /dev/null
fi

# "seconds peak-KB user-seconds" of a command
measure() {
  /usr/bin/time -f "%e %M %U" -o "$work/time.txt" "$@" > /dev/null 2>&1
  cat "$work/time.txt"
}
score() {
  TESS_SCORE_MOSAIC=$1 TESS_SCORE_SOURCE=$source TESS_SCORE_GRID=80x60 \
    "$bin/bench_fidelity" --benchmark_filter=Files --benchmark_format=csv 2> /dev/null |
    awk -F, '/^"Files/ { printf "%.2f dB, cell error %.1f", $(NF-1), $NF }'
}

rm -rf "$work/metapixel-library"
mkdir -p "$work/metapixel-library"
read -r mp_prep_s mp_prep_kb _ < <(measure metapixel-prepare --width=40 --height=40 "$work/cells" "$work/metapixel-library")
read -r mp_run_s mp_run_kb _ < <(measure metapixel --library="$work/metapixel-library" --width=40 --height=40 \
  --scale=2 --distance=5 --metapixel "$source" "$work/metapixel.jpg")

cache=$(mktemp -d)
read -r t_s t_kb t_user < <(TMPDIR=$cache TESSARION_HOME=$cache/home/ measure "$bin/tessarion-cli" render \
  --source "$source" --cells "$work/cells" --target "$work/tessarion.jpg" \
  --set CellCountX=80 --set CellCountY=60 --set CellWidth=40 --set CellHeight=40 \
  --set UseBorders=False --set MinCellDistance=5)
read -r w_s w_kb _ < <(TMPDIR=$cache TESSARION_HOME=$cache/home/ measure "$bin/tessarion-cli" render \
  --source "$source" --cells "$work/cells" --target "$work/tessarion-warm.jpg" \
  --set CellCountX=80 --set CellCountY=60 --set CellWidth=40 --set CellHeight=40 \
  --set UseBorders=False --set MinCellDistance=5)
rm -rf "$cache"

echo "metapixel: prepare ${mp_prep_s} s (${mp_prep_kb} KB peak), render ${mp_run_s} s (${mp_run_kb} KB peak): $(score "$work/metapixel.jpg")"
echo "tessarion: measure + render ${t_s} s cold (user ${t_user} s, ${t_kb} KB peak), ${w_s} s warm: $(score "$work/tessarion.jpg")"
awk -v a="$mp_prep_s" -v b="$mp_run_s" -v c="$t_s" 'BEGIN { if (c > 0) printf "tessarion is %.1f x faster than metapixel prepare + render\n", (a + b) / c }'
echo "pictures: $work/metapixel.jpg $work/tessarion.jpg"
