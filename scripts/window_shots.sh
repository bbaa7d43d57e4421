#!/usr/bin/env bash
# Pictures of the program's windows with real content (build/bin/window_shots): the options
# pages and the main window, the thumbnail wizard with its gallery and the watermark window,
# the cell groups, colour-mask list and price window, and the tile windows with their PDF
# reports. The cells, source and tile reports are made here from Debian's mate-backgrounds
# photographs.
#   scripts/window_shots.sh [OUT]          (default: shots/; needs a build with the benches)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=build/bin/tessarion-cli
shots=build/bin/window_shots
photos=/usr/share/backgrounds/mate/nature
source="$photos/YellowFlower.jpg"
out=$(realpath -m "${1:-shots}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
export TESSARION_HOME="$work/home/" TMPDIR="$work"

"$cli" crops --out "$work/cells" --count 60 --size 48 --seed 5 "$photos"/*.jpg > /dev/null
# A render with its reports leaves Img_Used.txt and Img_matrix.txt in the work folder.
"$cli" render -q --reports --source "$source" --cells "$work/cells" --target "$work/tiles.png" \
  --set CellCountX=30 --set CellCountY=20 --set CellWidth=12 --set CellHeight=12 > /dev/null

run=("$shots" --out "$out" --cells "$work/cells" --source "$source" --tiles-work "$TESSARION_HOME")
if [ -n "${DISPLAY:-}" ]; then "${run[@]}"; else QT_QPA_PLATFORM=offscreen "${run[@]}"; fi
