#!/usr/bin/env python3
"""Draws the application icon: a rounded tile of 6 x 6 coloured squares with grout between
them, the colours running from a warm corner to a cool one like a small mosaic. Writes
icons/tessarion.svg and, with rsvg-convert, icons/<size>/tessarion.png for the large sizes.
The small sizes are drawn pixel by pixel for their size (fewer, whole-pixel squares), since a
scaled-down picture of 36 squares is a blur at 16 pixels.

    packaging/make_icon.py        (needs librsvg2-bin for the large PNGs)
"""
import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = [16, 24, 32, 48, 64, 128, 256]
N = 6
# Small sizes drawn for their size: squares per side, square size, grout, border (pixels).
SMALL = {16: (3, 4, 1, 1), 24: (4, 4, 2, 1), 32: (4, 6, 2, 1)}


def colour(col, row, n=N):
    # Warm orange at the top left, deep blue at the bottom right, a touch of green between;
    # a fixed pattern of small offsets keeps neighbouring squares apart, as real tiles are.
    t = (col + row) / (2 * (n - 1))
    jitter = ((col * 7 + row * 13) % 5 - 2) * 9
    r = int(240 * (1 - t) + 30 * t) + jitter
    g = int(150 * (1 - abs(t - 0.45) * 2) + 60) + jitter // 2
    b = int(40 * (1 - t) + 200 * t) - jitter
    clamp = lambda v: max(0, min(255, v))
    return "#%02x%02x%02x" % (clamp(r), clamp(g), clamp(b))


def svg():
    size, margin, gap = 256, 12, 6
    cell = (size - 2 * margin - (N - 1) * gap) / N
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
        '  <rect x="4" y="4" width="248" height="248" rx="28" fill="#2b2b2b"/>',
    ]
    for row in range(N):
        for col in range(N):
            x = margin + col * (cell + gap)
            y = margin + row * (cell + gap)
            parts.append('  <rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="4" fill="%s"/>'
                         % (x, y, cell, cell, colour(col, row)))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def small_png(size, path):
    """The icon at a small size, each square a whole number of pixels on dark grout, with the
    corner pixels left out for a rounded look."""
    n, cell, gap, border = SMALL[size]
    assert 2 * border + n * cell + (n - 1) * gap == size
    grout = (0x2b, 0x2b, 0x2b, 255)
    rows = []
    for y in range(size):
        row = bytearray(b"\0")  # no filter
        for x in range(size):
            pixel = grout
            corner = min(x, size - 1 - x) + min(y, size - 1 - y) == 0
            if corner:
                pixel = (0, 0, 0, 0)
            else:
                cx, cy = x - border, y - border
                col, row_ = cx // (cell + gap), cy // (cell + gap)
                if 0 <= cx and 0 <= cy and col < n and row_ < n and cx % (cell + gap) < cell and cy % (cell + gap) < cell:
                    c = colour(col, row_, n)
                    pixel = (int(c[1:3], 16), int(c[3:5], 16), int(c[5:7], 16), 255)
            row += bytes(pixel)
        rows.append(bytes(row))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    out = os.path.join(HERE, "icons")
    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, "tessarion.svg")
    with open(path, "w") as f:
        f.write(svg())
    for s in SIZES:
        folder = os.path.join(out, str(s))
        os.makedirs(folder, exist_ok=True)
        if s in SMALL:
            small_png(s, os.path.join(folder, "tessarion.png"))
            continue
        subprocess.run(["rsvg-convert", "-w", str(s), "-h", str(s), "-o",
                        os.path.join(folder, "tessarion.png"), path], check=True)


if __name__ == "__main__":
    main()
