#!/usr/bin/env bash
# Wall time and peak memory of our zoom pyramid against `vips dzsave` on a 20000 x 20000 JPEG
# (made here from a photograph of Debian's mate-backgrounds), and the peak memory of
# `render --zoom` of a 30000 x 20000 mosaic, whose pyramid is made from the render's rows.
#
#   [RUNS=5] bench/zoom_vs_vips.sh [build/bin/tessarion-cli] [SCRATCH]
#
# Both pyramids use JPEG tiles at quality 75, 256 pixels, no overlap. Needs libvips-tools.
# RUNS alternates the two that many times (default 1), so that a machine busy with other work
# weighs on both alike; each line also gives the processor time (user + system). PNG=1 adds one
# run of each with PNG tiles (ours at the compression level 9 every PNG of ours is written at,
# vips at its default); it takes minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${1:-build/bin/tessarion-cli}")
work=${2:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
photo=/usr/share/backgrounds/mate/nature/YellowFlower.jpg
export TMPDIR="$work/tmp" TESSARION_HOME="$work/home/"
mkdir -p "$TMPDIR" "$TESSARION_HOME"

if [ ! -f big.jpg ]; then
  w=$(vipsheader -f width "$photo"); h=$(vipsheader -f height "$photo")
  vips resize "$photo" big.jpg[Q=90] "$(echo "20000 / $w" | bc -l)" --vscale "$(echo "20000 / $h" | bc -l)"
fi
echo "picture: $(vipsheader big.jpg)"

measure() { # label command...
  local label=$1; shift
  /usr/bin/time -f "%e %U %S %M" -o time.txt "$@" > /dev/null
  read -r secs user sys kb < time.txt
  printf "%-28s %8.2f s %8d MB %8.2f s cpu\n" "$label" "$secs" $((kb / 1024)) "$(echo "$user + $sys" | bc -l)"
}
echo "                                 wall     peak          cpu"
for ((run = 0; run < ${RUNS:-1}; ++run)); do
  rm -rf ours ref_files ref.dzi; mkdir -p ours
  measure "tessarion-cli zoom" "$cli" zoom big.jpg --out ours --quality 75 --no-page --overwrite
  measure "vips dzsave" vips dzsave big.jpg ref --overlap 0 --tile-size 256 --suffix ".jpg[Q=75]"
done
(cd ours/big/big_files && find . -name "*.jpg" | sort) > ours.txt
(cd ref_files && find . -name "*.jpg" | sort) > ref.txt
if cmp -s ours.txt ref.txt; then echo "same $(wc -l < ours.txt) tile names"; else echo "TILE NAMES DIFFER"; fi

if [ "${PNG:-0}" = 1 ]; then
  rm -rf ours-png ref-png_files ref-png.dzi; mkdir -p ours-png
  measure "tessarion-cli zoom --png" "$cli" zoom big.jpg --out ours-png --png --no-page --overwrite
  measure "vips dzsave .png" vips dzsave big.jpg ref-png --overlap 0 --tile-size 256 --suffix ".png"
  rm -rf ours-png ref-png_files ref-png.dzi
fi

if [ ! -d cells ]; then "$cli" crops --out cells --count 300 --size 64 --seed 7 /usr/share/backgrounds/mate/nature/*.jpg > /dev/null; fi
rm -rf zoom; mkdir -p zoom
measure "render 30000x20000 --zoom" "$cli" render --source "$photo" --cells cells --target mosaic.jpg -q \
  --set CellCountX=300 --set CellCountY=200 --set CellWidth=100 --set CellHeight=100 --set UseBorders=False \
  --zoom zoom
measure "render 30000x20000 alone" "$cli" render --source "$photo" --cells cells --target mosaic.jpg -q \
  --set CellCountX=300 --set CellCountY=200 --set CellWidth=100 --set CellHeight=100 --set UseBorders=False
echo "mosaic: $(vipsheader mosaic.jpg); pyramid: $(find zoom -name '*.jpg' | wc -l) tiles"
