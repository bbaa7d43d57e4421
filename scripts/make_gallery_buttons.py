#!/usr/bin/env python3
"""Draws the gallery's navigation buttons (four sets of eight small GIF pictures) into
data/buttons/Set1 .. Set4. Run it again after changing a drawing; the pictures are committed.

No imaging library is needed: the pictures are drawn into a pixel list and written as GIF89a
with a small palette and an uncompressed LZW stream (a clear code before the table would grow).
"""
import os
import struct
import sys

# Each set: width, height, button face, face edge, symbol colour, page colour behind the corners.
SETS = {
    1: dict(w=64, h=22, face=(70, 70, 70), edge=(20, 20, 20), sym=(255, 255, 255), round=4),
    2: dict(w=40, h=16, face=(110, 110, 110), edge=(40, 40, 40), sym=(255, 255, 255), round=3),
    3: dict(w=56, h=20, face=(40, 150, 60), edge=(20, 90, 30), sym=(235, 255, 235), round=0),
    4: dict(w=28, h=28, face=(140, 90, 50), edge=(80, 50, 25), sym=(255, 240, 220), round=14),
}
NAMES = ["_home", "_blank", "_first", "_last", "_prev", "_next", "_exif", "_up"]


def inside_round_rect(x, y, w, h, r):
    if r <= 0:
        return True
    cx = min(max(x + 0.5, r), w - r)
    cy = min(max(y + 0.5, r), h - r)
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def triangle(px, py, cx, cy, s, left):
    # A triangle pointing left or right, centred at (cx, cy), half height s.
    dx = px - cx
    dy = abs(py - cy)
    if left:
        dx = -dx
    return -s * 0.6 <= dx <= s * 0.6 and dy <= (s * 0.6 - dx) * (s / (1.2 * s))


def symbol(name, x, y, w, h):
    cx, cy = w / 2, h / 2
    s = h * 0.32
    px, py = x + 0.5, y + 0.5
    if name == "_prev":
        return triangle(px, py, cx, cy, s, True)
    if name == "_next":
        return triangle(px, py, cx, cy, s, False)
    if name == "_first":
        return triangle(px, py, cx + s * 0.4, cy, s, True) or (abs(px - (cx - s * 0.6)) <= 1 and abs(py - cy) <= s)
    if name == "_last":
        return triangle(px, py, cx - s * 0.4, cy, s, False) or (abs(px - (cx + s * 0.6)) <= 1 and abs(py - cy) <= s)
    if name == "_up":  # the index: a small grid of squares
        gx, gy = (px - (cx - s)) / (2 * s), (py - (cy - s)) / (2 * s)
        if 0 <= gx <= 1 and 0 <= gy <= 1:
            return (gx * 3) % 1 < 0.7 and (gy * 3) % 1 < 0.7
        return False
    if name == "_home":  # a roof over a box
        if cy - s <= py <= cy and abs(px - cx) <= (py - (cy - s)) * 1.1:
            return True
        return cy <= py <= cy + s and abs(px - cx) <= s * 0.7
    if name == "_exif":  # the letter i
        if abs(px - cx) <= 1.2 and cy - s * 0.3 <= py <= cy + s:
            return True
        return (px - cx) ** 2 + (py - (cy - s * 0.8)) ** 2 <= 2.2
    return False


def draw(name, spec):
    w, h = spec["w"], spec["h"]
    pixels = []
    for y in range(h):
        for x in range(w):
            if name == "_blank" or not inside_round_rect(x, y, w, h, spec["round"]):
                pixels.append(0)  # transparent
            elif not inside_round_rect(x - 1, y - 1, w - 2, h - 2, max(0, spec["round"] - 1)) or x in (0, w - 1) or y in (0, h - 1):
                pixels.append(2)
            elif symbol(name, x, y, w, h):
                pixels.append(3)
            else:
                pixels.append(1)
    palette = [(255, 255, 255), spec["face"], spec["edge"], spec["sym"]]
    return w, h, pixels, palette


def lzw_uncompressed(pixels, min_code=7):
    clear, eoi = 1 << min_code, (1 << min_code) + 1
    size = min_code + 1
    codes = []
    run = 0
    codes.append(clear)
    for p in pixels:
        if run == (1 << min_code) - 2:
            codes.append(clear)
            run = 0
        codes.append(p)
        run += 1
    codes.append(eoi)
    out, acc, bits = bytearray(), 0, 0
    for c in codes:
        acc |= c << bits
        bits += size
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(w, h, pixels, palette):
    min_code = 7
    table = list(palette) + [(0, 0, 0)] * ((1 << min_code) - len(palette))
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", w, h, 0x80 | ((min_code - 1) << 4) | (min_code - 1), 0, 0)
    for r, g, b in table:
        data += bytes((r, g, b))
    data += b"\x21\xF9\x04\x01\x00\x00\x00\x00"  # index 0 is transparent
    data += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0)
    data.append(min_code)
    stream = lzw_uncompressed(pixels, min_code)
    for i in range(0, len(stream), 255):
        chunk = stream[i:i + 255]
        data.append(len(chunk))
        data += chunk
    data += b"\x00\x3B"
    return bytes(data)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "buttons")
    for n, spec in SETS.items():
        folder = os.path.join(root, "Set%d" % n)
        os.makedirs(folder, exist_ok=True)
        for name in NAMES:
            with open(os.path.join(folder, name + ".gif"), "wb") as f:
                f.write(gif(*draw(name, spec)))


if __name__ == "__main__":
    main()
