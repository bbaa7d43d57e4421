#!/usr/bin/env python3
"""Draws the application icon: a rounded tile of 6 x 6 coloured squares with grout between
them, the colours running from a warm corner to a cool one like a small mosaic. Writes
icons/tessarion.svg and, with rsvg-convert, icons/<size>/tessarion.png.

    packaging/make_icon.py        (needs librsvg2-bin for the PNGs)
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = [16, 24, 32, 48, 64, 128, 256]
N = 6


def colour(col, row):
    # Warm orange at the top left, deep blue at the bottom right, a touch of green between;
    # a fixed pattern of small offsets keeps neighbouring squares apart, as real tiles are.
    t = (col + row) / (2 * (N - 1))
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


def main():
    out = os.path.join(HERE, "icons")
    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, "tessarion.svg")
    with open(path, "w") as f:
        f.write(svg())
    for s in SIZES:
        folder = os.path.join(out, str(s))
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["rsvg-convert", "-w", str(s), "-h", str(s), "-o",
                        os.path.join(folder, "tessarion.png"), path], check=True)


if __name__ == "__main__":
    main()
