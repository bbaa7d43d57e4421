#!/usr/bin/env bash
# Peak memory and time of tessarion-cli on pictures whose header claims far more than the file
# holds (a 68-byte PNG, a 138-byte TIFF and an 831-byte JPEG, each claiming 31622 x 31622
# pixels), and on a real 20000 x 20000 PNG of 1.2 MB used as a source and as a cell image.
#
#   bench/hostile_inputs.sh [build/bin/tessarion-cli]
#
# Needs python3 (to make the files) and /usr/bin/time (Debian package "time").
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${1:-build/bin/tessarion-cli}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp" TESSARION_HOME="$work/home/"
mkdir -p "$TMPDIR" "$TESSARION_HOME" "$work/out"
cd "$work"
"$cli" crops --out cells --count 40 --size 32 --seed 3 /usr/share/backgrounds/mate/nature/*.jpg > /dev/null
"$cli" convert "cells/$(ls cells | head -1)" small.jpg > /dev/null
python3 - <<'PY'
import struct, zlib
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
N = 31622
open("claim.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 2, 0, 0, 0))
                             + chunk(b"IDAT", zlib.compress(b"\0" * 8)) + chunk(b"IEND", b""))
entries = [(256, 4, N), (257, 4, N), (258, 3, 8), (259, 3, 1), (262, 3, 2), (273, 4, 8), (277, 3, 3), (278, 4, N), (279, 4, 16)]
ifd = struct.pack("<H", len(entries))
for tag, typ, val in entries:
    ifd += struct.pack("<HHI", tag, typ, 1) + (struct.pack("<HH", val, 0) if typ == 3 else struct.pack("<I", val))
open("claim.tif", "wb").write(b"II*\0" + struct.pack("<I", 24) + b"\x10" * 16 + ifd + struct.pack("<I", 0))
j = bytearray(open("small.jpg", "rb").read())
i = 2
while i < len(j):
    L = j[i + 2] << 8 | j[i + 3]
    if j[i + 1] in (0xC0, 0xC1, 0xC2):
        j[i + 5:i + 9] = struct.pack(">HH", N, N); break
    i += 2 + L
open("claim.jpg", "wb").write(bytes(j))
W = 20000
c = zlib.compressobj(9)
row = b"\0" + bytes([0x70, 0x90, 0xb0]) * W
data = b"".join([c.compress(row) for _ in range(W)] + [c.flush()])
open("solid20000.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, W, 8, 2, 0, 0, 0))
                                  + chunk(b"IDAT", data) + chunk(b"IEND", b""))
PY
mkdir cells_big && cp cells/* cells_big/ && cp solid20000.png cells_big/zz.png
one=$(ls cells | head -1)
measure() {
  local label=$1 kb seconds status
  shift
  /usr/bin/time -f "%M %e %x" -o t.txt "$@" > /dev/null 2>&1 || true
  read -r kb seconds status < <(tail -1 t.txt)
  printf "%-34s %8d KB %7.2f s  exit %s\n" "$label" "$kb" "$seconds" "$status"
}
for f in claim.png claim.tif claim.jpg; do
  measure "$f ($(stat -c %s $f) bytes) as source" "$cli" render --source $f --cells cells --target out/x.png \
    --set CellCountX=20 --set CellCountY=20
  measure "$f convert" "$cli" convert $f out/y.png
done
measure "20000x20000 PNG as source" "$cli" render --source solid20000.png --cells cells --target out/x.png \
  --set CellCountX=50 --set CellCountY=50
measure "20000x20000 PNG as a cell image" "$cli" render --source "cells/$one" --cells cells_big --target out/x.png \
  --set CellCountX=20 --set CellCountY=20 --set CellWidth=40 --set CellHeight=40
