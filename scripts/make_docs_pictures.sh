#!/usr/bin/env bash
# Makes the pictures the README shows, with the program itself, from Debian's mate-backgrounds
# photographs: a photo mosaic, a tile mosaic and the main window with a project open.
#   scripts/make_docs_pictures.sh        (after scripts/demo.sh; writes docs/images/)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=build/bin/tessarion-cli
desktop=build/bin/tessarion
photos=/usr/share/backgrounds/mate/nature
source="$photos/YellowFlower.jpg"
out=docs/images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
export TESSARION_HOME="$work/home/" TMPDIR="$work"

"$cli" crops --out "$work/cells" --count 400 --size 64 --seed 7 "$photos"/*.jpg > /dev/null

# A photo mosaic of 80 x 50 cells, small enough for a page.
"$cli" render -q --source "$source" --cells "$work/cells" --target "$work/photo.jpg" \
  --set CellCountX=80 --set CellCountY=50 --set CellWidth=10 --set CellHeight=10 \
  --set UseBorders=False --set ColorizeDoSingle=True --set ColorizeIntensitySingle=0.3 > /dev/null
# A tile mosaic of hexagons with grout.
"$cli" render -q --source "$source" --cells "$work/cells" --target "$work/tiles.jpg" \
  --set CellType=1 --set PatternName=HEXAGON.MPD --set CropToShape=True \
  --set CellCountX=40 --set CellCountY=26 --set CellWidth=20 --set CellHeight=20 \
  --set BorderSize=1 --set BorderColor=0x202020 --set BackgoundColor=0x303030 > /dev/null
vips copy "$work/photo.jpg" "$out/photo-mosaic.jpg[Q=82,strip]"
vips copy "$work/tiles.jpg" "$out/tile-mosaic.jpg[Q=82,strip]"

# The main window with the photo mosaic's project open, as a new user sees it at 1366 x 768.
# (The photo template with a source and the cell pictures: a project as the window saves it.)
{
  grep -av '^\(source\|eCX\|eCY\|eCW\|eCH\)=' "data/templates/Photo mosaics/Photo mosaic.mot"
  printf 'source=%s\r\neCX=80\r\neCY=50\r\neCW=10\r\neCH=10\r\n' "$source"
  n=0
  for f in "$work"/cells/*.jpg; do printf 'IC%d:=%s\r\n' "$n" "$f"; n=$((n + 1)); done
} > "$work/demo.mos"
HOME="$work" xvfb-run -a -s "-screen 0 1366x768x24" "$desktop" "$work/demo.mos" --screenshot "$work/shots" > /dev/null 2>&1
vips resize "$work/shots/main-00-source-image.png" "$out/main-window.png" 0.6
vips resize "$work/shots/main-01-cell-images.png" "$out/main-window-cells.png" 0.6
ls -l "$out"
