#!/usr/bin/env bash
# The web gallery of a large mosaic: 2,000 generated pictures in an 80 x 60 cell mosaic. Prints
# the time of the render alone and of the render with its gallery (the difference is the
# gallery), then checks the pages with tidy and takes screenshots of the index and one image
# page with headless Chromium.
#
#   bench/gallery.sh [build/bin/tessarion-cli] [shots folder]
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${1:-build/bin/tessarion-cli}")
shots=${2:-}
photos=/usr/share/backgrounds/mate/nature
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp" TESSARION_HOME="$work/home/"
mkdir -p "$TMPDIR" "$TESSARION_HOME" "$work/out"
cd "$work"
"$cli" crops --out cells --count 2000 --size 96 --seed 5 "$photos"/*.jpg > /dev/null
echo "pictures: $(ls cells | wc -l)"
settings=(--source "$photos/YellowFlower.jpg" --cells cells --set CellCountX=80 --set CellCountY=60
          --set CellWidth=16 --set CellHeight=12 --set MaxCellImageRepeat=3 -q)
t0=$(date +%s.%N)
"$cli" render "${settings[@]}" --target out/plain.jpg > /dev/null
t1=$(date +%s.%N)
"$cli" render "${settings[@]}" --target out/mosaic.jpg --gallery web > /dev/null
t2=$(date +%s.%N)
python3 - "$t0" "$t1" "$t2" <<'PY'
import sys
t0, t1, t2 = map(float, sys.argv[1:])
print(f"render alone {t1 - t0:.2f} s; render with gallery {t2 - t1:.2f} s; gallery {t2 - t1 - (t1 - t0):.2f} s")
PY
echo "pages: $(ls web/*.html | wc -l); copies: $(ls web/*.jpg | wc -l); areas: $(grep -c '<area' web/thumb.html)"
status=0
for page in web/thumb.html web/image_1.html web/image_4800.html; do
  tidy -errors -q "$page" > /dev/null 2>&1 || status=$?
  echo "tidy $page: exit $status"
done
if [ -n "$shots" ]; then
  mkdir -p "$shots"
  for page in thumb image_100; do
    chromium --headless=new --no-sandbox --disable-gpu --allow-file-access-from-files --window-size=1280,800 \
      --virtual-time-budget=5000 --screenshot="$shots/gallery_$page.png" "file://$work/web/$page.html" 2> /dev/null
  done
  echo "screenshots in $shots"
fi
