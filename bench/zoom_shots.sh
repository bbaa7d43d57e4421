#!/usr/bin/env bash
# Opens the Deep Zoom and OpenZoom pages of a picture's pyramids in headless Chromium and saves a
# screenshot at the start and one zoomed in on a point, to look at.
#
#   bench/zoom_shots.sh PICTURE OUTDIR [build/bin/tessarion-cli]
#
# The zoomed shot opens the page with the location hash "#zoom/x/y" the viewer scripts read.
set -euo pipefail
picture=$(realpath "$1")
out=$(realpath -m "$2")
cli=$(realpath "${3:-$(dirname "$0")/../build/bin/tessarion-cli}")
name=$(basename "${picture%.*}")
mkdir -p "$out/deepzoom" "$out/openzoom"
"$cli" zoom "$picture" --out "$out/deepzoom" --overwrite
"$cli" zoom "$picture" --out "$out/openzoom" --format openzoom --view-size 900x700 --overwrite
shot() { # page hash png
  chromium --headless=new --no-sandbox --disable-gpu --allow-file-access-from-files --hide-scrollbars \
    --window-size=1280,800 --virtual-time-budget=8000 --screenshot="$3" "file://$1$2" 2>/dev/null
}
for f in deepzoom openzoom; do
  page="$out/$f/$name/index.htm"
  shot "$page" "" "$out/$f-start.png"
  shot "$page" "#${ZOOM:-11}/${X:-0.42}/${Y:-0.37}" "$out/$f-zoomed.png"
done
ls "$out"/*.png
