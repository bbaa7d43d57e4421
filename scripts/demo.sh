#!/usr/bin/env bash
# Sets up, builds, and renders a demo photo mosaic and a demo tile mosaic from photographs of
# Debian's mate-backgrounds package: one photograph is the source, square crops cut out of
# all of them are the cell images (made here, once; nothing large lives in the repository).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh demo
# Only the two programs, without debug information (a third less compile time): the tests,
# the benchmarks and the build with debug information are scripts/test.sh's.
TESS_TARGETS="tessarion-cli tessarion" scripts/build.sh build -DCMAKE_BUILD_TYPE=Release \
  -DTESSARION_BUILD_TESTS=OFF -DTESSARION_BUILD_BENCH=OFF

cli=build/bin/tessarion-cli
out=out/demo
photos=/usr/share/backgrounds/mate
source="$photos/nature/YellowFlower.jpg"
mkdir -p "$out"

if [ ! -f "$out/cells/crop_00400.jpg" ]; then
  echo "== cell images: 400 crops of the package's photographs"
  "$cli" crops --out "$out/cells" --count 400 --size 64 --seed 7 "$photos"/nature/*.jpg
fi
"$cli" patterns "$out/patterns" > /dev/null

echo "== photo mosaic: 80 x 50 cells of 40 pixels"
"$cli" render --source "$source" --cells "$out/cells" --target "$out/photo-mosaic.jpg" \
  --set CellCountX=80 --set CellCountY=50 --set CellWidth=40 --set CellHeight=40 \
  --set UseBorders=False --set ColorizeDoSingle=True --set ColorizeIntensitySingle=0.3 \
  --log "$out/log.txt"

echo "== tile mosaic: 64 x 40 hexagons"
"$cli" render --source "$source" --cells "$out/cells" --target "$out/tile-mosaic.jpg" \
  --set CellType=1 --set PatternName="$out/patterns/HEXAGON.MPD" --set CropToShape=True \
  --set CellCountX=64 --set CellCountY=40 --set CellWidth=40 --set CellHeight=40 \
  --set BorderSize=2 --set BorderColor=0x202020 --set BackgoundColor=0x303030 \
  --log "$out/log.txt"

echo
echo "source:       $source"
echo "cell images:  $out/cells/ ($(ls "$out/cells" | wc -l) files)"
echo "photo mosaic: $out/photo-mosaic.jpg"
echo "tile mosaic:  $out/tile-mosaic.jpg"
echo "log:          $out/log.txt"
