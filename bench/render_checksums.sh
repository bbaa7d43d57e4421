#!/usr/bin/env bash
# Renders a fixed set of mosaics with tessarion-cli and prints one checksum per output file
# (targets, strips, reports, assignment dumps). Run it before and after a change that must
# not alter any render: the two listings are identical exactly when every output is.
#
#   bench/render_checksums.sh [build/bin/tessarion-cli] > sums.txt
#
# Everything is made in a scratch folder from generated data and Debian's mate-backgrounds
# photographs; caches and the work folder live there too, so runs never share state.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${1:-build/bin/tessarion-cli}")
photos=/usr/share/backgrounds/mate/nature
source="$photos/YellowFlower.jpg"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp" TESSARION_HOME="$work/home/"
mkdir -p "$TMPDIR" "$TESSARION_HOME" "$work/out"
# Relative names from here on: reports list the paths of cells and targets, and the scratch
# folder's name changes from run to run.
cd "$work"
out=out

"$cli" crops --out cells --count 120 --size 48 --seed 11 "$photos"/*.jpg > /dev/null
"$cli" patterns patterns > /dev/null

# A 16 x 12 filling grid of 4 x 4 merged cells, for auto-divide.
python3 - autodivide.grid <<'EOF'
import sys
cols, rows = 16, 12
sizes = []
for r in range(rows):
    for c in range(cols):
        sizes.append("44" if r % 4 == 0 and c % 4 == 0 else "00")
text = "\r\n".join(["gridversion1", str(cols), str(rows), "-", "0" * (cols * rows), "".join(sizes)])
open(sys.argv[1], "w").write(text)
EOF

render() {
  local name=$1
  shift
  "$cli" render --source "$source" "$@" > /dev/null 2> "$out/$name.stderr" || {
    echo "render $name failed:" >&2
    cat "$out/$name.stderr" >&2
    exit 1
  }
}

render photo --cells cells --target "$out/photo.jpg" --reports \
  --dump-assignments "$out/photo.assign" \
  --set CellCountX=40 --set CellCountY=25 --set CellWidth=16 --set CellHeight=16 \
  --set ColorizeDoSingle=True --set ColorizeIntensitySingle=0.3
cp "$TESSARION_HOME/Img_Used.txt" "$out/photo.Img_Used.txt"
cp "$TESSARION_HOME/Img_matrix.txt" "$out/photo.Img_matrix.txt"

render hexagon --cells cells --target "$out/hexagon.png" --dump-assignments "$out/hexagon.assign" \
  --set CellType=1 --set PatternName="patterns/HEXAGON.MPD" --set CropToShape=True \
  --set CellCountX=24 --set CellCountY=16 --set CellWidth=24 --set CellHeight=24 \
  --set BorderSize=2 --set BorderColor=0x202020 --set BackgoundColor=0x303030

render strips --cells cells --target "$out/strips.tif" --bands \
  --set CellCountX=30 --set CellCountY=20 --set CellWidth=12 --set CellHeight=12 --set NumberOfParts=3

render text --cells cells --target "$out/text.png" \
  --set UseChars=True --set UseCharsText="MOSAIC" \
  --set CellCountX=30 --set CellCountY=20 --set CellWidth=16 --set CellHeight=16

render ascii --target "$out/ascii.png" \
  --set UseChars=True --set UseAscii=True --set UseAlphaMask=True --set AlphaMaskColor=1 \
  --set BackgoundColor=0xFFFFFF --set MinCellDistance=0 \
  --set CellCountX=60 --set CellCountY=40 --set CellWidth=8 --set CellHeight=8

render autodivide --cells cells --target "$out/autodivide.jpg" --grid autodivide.grid \
  --dump-assignments "$out/autodivide.assign" \
  --set CellCountX=16 --set CellCountY=12 --set CellWidth=20 --set CellHeight=20 \
  --set UseDifferentCellSizes=True --set AutodivideCells=2 --set AutodivideCellsLimit=50

# A second photo render in the same work folder reads the caches the first one wrote.
render photo-warm --cells cells --target "$out/photo-warm.jpg" \
  --set CellCountX=40 --set CellCountY=25 --set CellWidth=16 --set CellHeight=16 \
  --set ColorizeDoSingle=True --set ColorizeIntensitySingle=0.3

# A target of several million pixels: large progressive JPEGs are coded on two threads.
render large --cells cells --target "$out/large.jpg" \
  --set CellCountX=80 --set CellCountY=60 --set CellWidth=40 --set CellHeight=40 --set MinCellDistance=5

rm -f "$out"/*.stderr
# The clock is part of two outputs: the matrix report's first line and TIFF's DateTime tag.
sed -i '/^Mosaic render start:/d' "$out"/*Img_matrix.txt
python3 - "$out"/*.tif <<'EOF'
import struct, sys
for name in sys.argv[1:]:
    data = bytearray(open(name, "rb").read())
    end = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack(end + "I", data[4:8])[0]
    while ifd:
        count = struct.unpack(end + "H", data[ifd:ifd + 2])[0]
        for i in range(count):
            entry = ifd + 2 + 12 * i
            tag, kind, n, value = struct.unpack(end + "HHII", data[entry:entry + 12])
            if tag == 306 and n > 4:  # DateTime, an ASCII value stored elsewhere
                data[value:value + n] = bytes(n)
        ifd = struct.unpack(end + "I", data[ifd + 2 + 12 * count:ifd + 6 + 12 * count])[0]
    open(name, "wb").write(data)
EOF
(cd "$out" && find . -type f | sort | xargs sha256sum)
