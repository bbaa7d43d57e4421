/*
 * Implements the bitmap's sizing, pixel access and whole-bitmap operations over one row-padded
 * byte block whose rows are stored bottom-up. Palette depths go through GetIndex and SetIndex,
 * which pack the leftmost pixel into the high bits of a byte. Colour depths decode bytes directly,
 * with 16-bit pixels as 5-5-5 words. Colour writes into palette bitmaps pick the nearest entry by
 * squared RGB distance. Fill, CopyRectTo and Mirror take byte-wise paths where the depths allow
 * and fall back to per-pixel access otherwise.
 */
#include "imaging/FastDIB.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tess {

// Stride example: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes per row, 9 used and 3
// padding. A palette depth gets an even grey ramp (0 and 255 at 1 bit, steps of 17 at 4 bits);
// entries past 2^bpp keep their old values.
void TFastDIB::SetSize(int width, int height, int bpp) {
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        throw std::invalid_argument("TFastDIB: unsupported bits per pixel");
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    bpp_ = bpp;
    stride_ = StrideFor(width_, bpp_);
    const std::size_t bytes = std::size_t(stride_) * std::size_t(height_);
    pixels_.assign(bytes, 0);
    if (bpp_ <= 8) {
        const int n = 1 << bpp_;
        for (int i = 0; i < n; ++i) {
            const int v = n == 1 ? 0 : i * 255 / (n - 1);
            Palette[i] = MakePixel(v, v, v);
        }
    }
}

// Returns 0 for colour depths. At 1 bit, column 10 is bit 5 of byte 1; at 4 bits, even columns are
// the high nibble.
int TFastDIB::GetIndex(int row, int col) const {
    const std::uint8_t* p = Row(row);
    switch (bpp_) {
    case 1: return (p[col >> 3] >> (7 - (col & 7))) & 1;
    case 4: return (col & 1) ? (p[col >> 1] & 15) : (p[col >> 1] >> 4);
    case 8: return p[col];
    default: return 0;
    }
}

// Only the index bits that fit the depth are stored, and the other pixels sharing the byte are
// preserved; colour depths are ignored.
void TFastDIB::SetIndex(int row, int col, int index) {
    std::uint8_t* p = Row(row);
    switch (bpp_) {
    case 1: {
        const std::uint8_t bit = std::uint8_t(0x80 >> (col & 7));
        if (index & 1) p[col >> 3] |= bit; else p[col >> 3] &= std::uint8_t(~bit);
        break;
    }
    case 4:
        if (col & 1) p[col >> 1] = std::uint8_t((p[col >> 1] & 0xF0) | (index & 15));
        else p[col >> 1] = std::uint8_t((p[col >> 1] & 0x0F) | ((index & 15) << 4));
        break;
    case 8: p[col] = std::uint8_t(index); break;
    default: break;
    }
}

PixelColour TFastDIB::GetPixel(int row, int col) const {
    const std::uint8_t* p = Row(row);
    switch (bpp_) {
    case 24: p += col * 3; return MakePixel(p[2], p[1], p[0]);
    case 32: p += col * 4; return MakePixel(p[2], p[1], p[0]);
    case 16: {
        // Little-endian 5-5-5 word with the top bit unused; each 5-bit value is widened by
        // repeating its high bits, so 31 becomes 255 and 0 stays 0.
        const unsigned v = unsigned(p[col * 2]) | (unsigned(p[col * 2 + 1]) << 8);
        const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        return MakePixel(r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2);
    }
    default: return Palette[std::size_t(GetIndex(row, col))];
    }
}

// Squared-distance search over the first n entries; ties keep the lower index, -1 marks no
// candidate yet, and n = 0 returns 0.
static int NearestPaletteIndex(const std::array<PixelColour, 256>& pal, int n, PixelColour c) {
    int best = 0;
    long bestD = -1;
    for (int i = 0; i < n; ++i) {
        const long dr = PixelR(pal[i]) - PixelR(c), dg = PixelG(pal[i]) - PixelG(c), db = PixelB(pal[i]) - PixelB(c);
        const long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) { bestD = d; best = i; }
    }
    return best;
}

void TFastDIB::SetPixel(int row, int col, PixelColour c) {
    std::uint8_t* p = Row(row);
    switch (bpp_) {
    case 24: p += col * 3; p[0] = std::uint8_t(PixelB(c)); p[1] = std::uint8_t(PixelG(c)); p[2] = std::uint8_t(PixelR(c)); break;
    case 32: p += col * 4; p[0] = std::uint8_t(PixelB(c)); p[1] = std::uint8_t(PixelG(c)); p[2] = std::uint8_t(PixelR(c)); break;
    case 16: {
        // Keeps the top 5 bits of each channel, matching GetPixel's layout; the low 3 bits are
        // lost.
        const unsigned v = unsigned(PixelR(c) >> 3) << 10 | unsigned(PixelG(c) >> 3) << 5 | unsigned(PixelB(c) >> 3);
        p[col * 2] = std::uint8_t(v & 255);
        p[col * 2 + 1] = std::uint8_t(v >> 8);
        break;
    }
    default: SetIndex(row, col, NearestPaletteIndex(Palette, PaletteSize(), c)); break;
    }
}

// At 24 bits the first row is built once and its whole stride, padding included, is copied to
// every other row. Palette depths fill with one nearest index; 16 and 32 bits go pixel by pixel,
// so a 32-bit pixel's fourth byte is kept.
void TFastDIB::Fill(PixelColour c) {
    if (Empty()) return;
    if (bpp_ == 24) {
        std::uint8_t* first = Row(0);
        for (int x = 0; x < width_; ++x) {
            first[x * 3] = std::uint8_t(PixelB(c));
            first[x * 3 + 1] = std::uint8_t(PixelG(c));
            first[x * 3 + 2] = std::uint8_t(PixelR(c));
        }
        for (int y = 1; y < height_; ++y) std::memcpy(Row(y), first, std::size_t(stride_));
        return;
    }
    if (bpp_ <= 8) {
        FillIndex(NearestPaletteIndex(Palette, PaletteSize(), c));
        return;
    }
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) SetPixel(y, x, c);
}

// Writes one byte over the whole block, padding included, with the index repeated in every slot:
// index 5 at 4 bits gives 0x55, and any odd index at 1 bit gives 0xFF.
void TFastDIB::FillIndex(int index) {
    if (Empty() || bpp_ > 8) return;
    std::uint8_t byte = 0;
    switch (bpp_) {
    case 1: byte = (index & 1) ? 0xFF : 0x00; break;
    case 4: byte = std::uint8_t((index & 15) * 0x11); break;
    default: byte = std::uint8_t(index); break;
    }
    std::fill(pixels_.begin(), pixels_.end(), byte);
}

void TFastDIB::CopyRectTo(TFastDIB& dest, int destX, int destY, int srcX, int srcY, int w, int h) const {
    // Clip against both bitmaps in surface coordinates.
    if (srcX < 0) { destX -= srcX; w += srcX; srcX = 0; }
    if (srcY < 0) { destY -= srcY; h += srcY; srcY = 0; }
    if (destX < 0) { srcX -= destX; w += destX; destX = 0; }
    if (destY < 0) { srcY -= destY; h += destY; destY = 0; }
    // Origin clipping above moves both origins by the overhang (srcX = -3 adds 3 to destX and
    // takes 3 from w). Here the size is cut to what fits in both bitmaps, and nothing is copied if
    // a dimension ends at 0 or below.
    w = std::min({w, width_ - srcX, dest.width_ - destX});
    h = std::min({h, height_ - srcY, dest.height_ - destY});
    if (w <= 0 || h <= 0) return;
    // Same whole-byte depth: rows are copied raw, so a 32-bit fourth byte travels too and 8-bit
    // indexes are copied without palette translation.
    if (bpp_ == dest.bpp_ && bpp_ >= 8) {
        const int bytesPP = bpp_ / 8;
        for (int y = 0; y < h; ++y)
            std::memcpy(dest.Line(destY + y) + std::size_t(destX) * bytesPP,
                        Line(srcY + y) + std::size_t(srcX) * bytesPP, std::size_t(w) * bytesPP);
        return;
    }
    for (int y = 0; y < h; ++y) {
        // Surface y is turned into the bottom-up row, as Line does.
        const int sr = height_ - 1 - (srcY + y), dr = dest.height_ - 1 - (destY + y);
        for (int x = 0; x < w; ++x) {
            // Between palette depths the raw index is copied with no palette translation;
            // otherwise colours go through GetPixel and SetPixel, so a palette destination gets
            // nearest entries.
            if (bpp_ <= 8 && dest.bpp_ <= 8) dest.SetIndex(dr, destX + x, GetIndex(sr, srcX + x));
            else dest.SetPixel(dr, destX + x, GetPixel(sr, srcX + x));
        }
    }
}

// Whole-byte depths other than 16 swap byte groups per pixel; 16 bits swaps 2-byte pairs, and
// sub-byte depths swap indexes because pixels there share bytes.
void TFastDIB::Mirror() {
    if (Empty()) return;
    if (bpp_ >= 8 && bpp_ != 16) {
        const int bytesPP = bpp_ / 8;
        for (int y = 0; y < height_; ++y) {
            std::uint8_t* row = Row(y);
            for (int a = 0, b = width_ - 1; a < b; ++a, --b)
                std::swap_ranges(row + a * bytesPP, row + (a + 1) * bytesPP, row + b * bytesPP);
        }
        return;
    }
    for (int y = 0; y < height_; ++y)
        for (int a = 0, b = width_ - 1; a < b; ++a, --b) {
            if (bpp_ < 8) {
                const int ia = GetIndex(y, a), ib = GetIndex(y, b);
                SetIndex(y, a, ib);
                SetIndex(y, b, ia);
            } else {
                std::uint8_t* row = Row(y);
                std::swap_ranges(row + a * 2, row + a * 2 + 2, row + b * 2);
            }
        }
}

// Swaps whole strides, padding included; the middle row of an odd height stays put.
void TFastDIB::Flip() {
    for (int a = 0, b = height_ - 1; a < b; ++a, --b)
        std::swap_ranges(Row(a), Row(a) + stride_, Row(b));
}

} // namespace tess
