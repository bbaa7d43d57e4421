/*
 * Implements in-place picture filters on the bitmap's byte block. Tone changes are 256-entry
 * lookup tables built from clamped straight lines or a power curve and then applied per channel.
 * Blur and sharpen treat every byte of 8, 24 and 32-bit pixels as a channel and repeat edge
 * pixels. Saturation moves each colour towards or away from its grey value. Lines use the integer
 * midpoint walk in top-down coordinates.
 */
#include "imaging/Filters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tess {

namespace {

std::uint8_t ClampByte(long long v) { return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

bool ByteChannels(const TFastDIB& bmp) { return bmp.Bpp() == 8 || bmp.Bpp() == 24 || bmp.Bpp() == 32; }

// Trunc of a straight line through (x0, y0) and (x1, y1) at x, held within 0..255.
std::uint8_t LineAt(int i, long double x0, long double y0, long double x1, long double y1) {
    // The cast truncates toward zero (127.9 becomes 127) before clamping.
    const long double v = y0 + (static_cast<long double>(i) - x0) * (y1 - y0) / (x1 - x0);
    return ClampByte(static_cast<long long>(v));
}

} // namespace

// Works byte by byte over the whole block, padding and a 32-bit fourth byte included. Example: a =
// 200, b = 100, alpha 128 gives 100 + (12800 >> 8) = 150; swapped, -12800 >> 8 = -50 gives 150
// again.
bool BlendBitmaps(TFastDIB& dst, const TFastDIB& a, const TFastDIB& b, int alpha) {
    if (!a.SameSize(b) || a.Bpp() != b.Bpp()) return false;
    alpha = std::clamp(alpha, 0, 255);
    // dst is resized (and zeroed) only when it is neither input and differs in size or depth. An
    // input used as dst is overwritten in place, each byte read before it is written.
    if (&dst != &a && &dst != &b && (!dst.SameSize(a) || dst.Bpp() != a.Bpp())) dst.SetSize(a.Width(), a.Height(), a.Bpp());
    const std::size_t n = a.Size();
    const std::uint8_t* pa = a.Bits();
    const std::uint8_t* pb = b.Bits();
    std::uint8_t* out = dst.Bits();
    for (std::size_t i = 0; i < n; ++i) {
        const int d = int(pa[i]) - int(pb[i]);
        out[i] = std::uint8_t(pb[i] + ((d * alpha) >> 8)); // >> floors negative values
    }
    return true;
}

void ApplyColourTables(TFastDIB& bmp, const ColourTable& red, const ColourTable& green, const ColourTable& blue) {
    if (bmp.Bpp() != 24 && bmp.Bpp() != 32) return;
    const int n = bmp.Bpp() / 8, w = bmp.Width();
    for (int r = 0; r < bmp.Height(); ++r) {
        std::uint8_t* p = bmp.Row(r);
        for (int c = 0; c < w; ++c, p += n) {
            // Pixel bytes are blue, green, red, so each table goes to its own byte.
            p[0] = blue[p[0]];
            p[1] = green[p[1]];
            p[2] = red[p[2]];
        }
    }
}

ColourTable IdentityTable() {
    ColourTable t{};
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = std::uint8_t(i);
    return t;
}

ColourTable GammaTable(double gamma) {
    ColourTable t{};
    // Zero, negative and NaN gamma all fail this test and give the identity table.
    if (!(gamma > 0)) return IdentityTable();
    const long double inv = 1.0L / static_cast<long double>(gamma);
    // Entry 0 stays 0 from value-initialisation. Example, gamma 2: entry 64 is 255 * sqrt(64 /
    // 255) ≈ 127.7, rounded to 128.
    for (int i = 1; i < 256; ++i) {
        const long double v = 255.0L * std::pow(static_cast<long double>(i) / 255.0L, inv);
        t[std::size_t(i)] = ClampByte(static_cast<long long>(std::nearbyint(v)));
    }
    return t;
}

ColourTable ContrastTable(int a) {
    ColourTable t{};
    // Example a = 64: entries 0..63 map to 0, 192..255 map to 255, and the line runs from (64, 0)
    // to (191, 255). For a of 128 or more no entry reaches the line.
    if (a >= 0) {
        a = std::min(a, 255);
        for (int i = 0; i < 256; ++i) {
            if (i < a) t[std::size_t(i)] = 0;
            else if (i > 255 - a) t[std::size_t(i)] = 255;
            else t[std::size_t(i)] = LineAt(i, a, 0, 255 - a, 255);
        }
    } else {
        a = std::max(a, -255);
        // Flattening example: a = -50 maps 0 to 50 and 255 to 205.
        for (int i = 0; i < 256; ++i) t[std::size_t(i)] = LineAt(i, 0, -a, 255, 255 + a);
    }
    return t;
}

ColourTable LightnessTable(int a) {
    ColourTable t{};
    a = std::clamp(a, -255, 255);
    for (int i = 0; i < 256; ++i)
        t[std::size_t(i)] = a >= 0 ? LineAt(i, 0, a, 255, 255) : LineAt(i, 0, 0, 255, 255 + a);
    return t;
}

ColourTable AddTable(int a) {
    ColourTable t{};
    a = std::clamp(a, -255, 255);
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = ClampByte(i + a);
    return t;
}

// Separable box filter: a row pass into a packed buffer with no row padding, then a column pass
// back into the bitmap. A 32-bit fourth byte is blurred like the colours.
void Blur(TFastDIB& bmp, int radius) {
    if (radius <= 0 || bmp.Empty() || !ByteChannels(bmp)) return;
    const int n = bmp.Bpp() / 8, w = bmp.Width(), h = bmp.Height();
    const int span = 2 * radius + 1;
    const std::size_t rowLen = std::size_t(w) * n;
    std::vector<std::uint8_t> tmp(rowLen * std::size_t(h));
    std::vector<int> sums(rowLen);
    // Rows: running sums along each row, edges repeated.
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* in = bmp.Row(r);
        std::uint8_t* out = tmp.data() + std::size_t(r) * rowLen;
        for (int ch = 0; ch < n; ++ch) {
            int s = 0;
            // First the window for column 0 is summed with clamped indexes; each step then adds
            // the byte entering on the right and drops the one leaving on the left. Radius 1 over
            // 10, 20, 30 gives (40 + 1) / 3 = 13, then 60 / 3 = 20, then 81 / 3 = 27.
            for (int k = -radius; k <= radius; ++k) s += in[std::clamp(k, 0, w - 1) * n + ch];
            for (int c = 0; c < w; ++c) {
                out[c * n + ch] = std::uint8_t((s + span / 2) / span);
                s += in[std::min(c + radius + 1, w - 1) * n + ch] - in[std::max(c - radius, 0) * n + ch];
            }
        }
    }
    // Columns: a running sum per byte of the row, updated row by row.
    std::fill(sums.begin(), sums.end(), 0);
    // Rows outside the picture clamp to the first or last, repeating edges as the row pass does.
    auto tmpRow = [&](int r) { return tmp.data() + std::size_t(std::clamp(r, 0, h - 1)) * rowLen; };
    for (int k = -radius; k <= radius; ++k) {
        const std::uint8_t* in = tmpRow(k);
        for (std::size_t i = 0; i < rowLen; ++i) sums[i] += in[i];
    }
    for (int r = 0; r < h; ++r) {
        std::uint8_t* out = bmp.Row(r);
        for (std::size_t i = 0; i < rowLen; ++i) out[i] = std::uint8_t((sums[i] + span / 2) / span);
        const std::uint8_t* add = tmpRow(r + radius + 1);
        const std::uint8_t* sub = tmpRow(r - radius);
        // Slides every byte's column window down one row at once.
        for (std::size_t i = 0; i < rowLen; ++i) sums[i] += add[i] - sub[i];
    }
}

// Each pass first copies the bitmap into src, so outputs read unmodified neighbours and each later
// pass sharpens the previous result.
void Sharpen(TFastDIB& bmp, int amount) {
    if (amount <= 0 || bmp.Empty() || !ByteChannels(bmp)) return;
    const int n = bmp.Bpp() / 8, w = bmp.Width(), h = bmp.Height();
    const std::size_t rowLen = std::size_t(w) * n;
    std::vector<std::uint8_t> src(rowLen * std::size_t(h));
    for (int pass = 0; pass < amount; ++pass) {
        for (int r = 0; r < h; ++r) std::copy_n(bmp.Row(r), rowLen, src.data() + std::size_t(r) * rowLen);
        for (int r = 0; r < h; ++r) {
            const std::uint8_t* mid = src.data() + std::size_t(r) * rowLen;
            const std::uint8_t* up = src.data() + std::size_t(std::max(r - 1, 0)) * rowLen;
            const std::uint8_t* down = src.data() + std::size_t(std::min(r + 1, h - 1)) * rowLen;
            std::uint8_t* out = bmp.Row(r);
            for (int c = 0; c < w; ++c) {
                const int lc = std::max(c - 1, 0) * n, rc = std::min(c + 1, w - 1) * n, cc = c * n;
                for (int ch = 0; ch < n; ++ch) {
                    const int v = mid[cc + ch];
                    // Centre against its four neighbours, a quarter added back: centre 100 with
                    // neighbours at 80 gives edge 80 and result 120.
                    const int edge = 4 * v - up[cc + ch] - down[cc + ch] - mid[lc + ch] - mid[rc + ch];
                    out[cc + ch] = ClampByte(v + edge / 4);
                }
            }
        }
    }
}

void Saturation(TFastDIB& bmp, int s) {
    if (s == 255 || bmp.Empty() || (bmp.Bpp() != 24 && bmp.Bpp() != 32)) return;
    const int n = bmp.Bpp() / 8, w = bmp.Width();
    for (int r = 0; r < bmp.Height(); ++r) {
        std::uint8_t* p = bmp.Row(r);
        for (int c = 0; c < w; ++c, p += n) {
            // Grey weights 0.299 red, 0.587 green, 0.114 blue, computed before any byte changes so
            // all three channels use the same grey.
            const int grey = (p[0] * 114 + p[1] * 587 + p[2] * 299) / 1000;
            // Example s = 510: a channel at 200 with grey 100 becomes 100 + 200 = 300, clamped to
            // 255. A negative s moves each channel to the other side of grey.
            for (int ch = 0; ch < 3; ++ch) p[ch] = ClampByte(grey + (p[ch] - grey) * s / 255);
        }
    }
}

void DrawLine(TFastDIB& bmp, int x0, int y0, int x1, int y1, PixelColour colour, int width) {
    if (bmp.Empty()) return;
    width = std::max(width, 1);
    const int half = width / 2;
    // Converts surface y to the bottom-up row. A wide pen covers x - half .. x - half + width - 1,
    // so width 4 covers x - 2 .. x + 1, clipped to the bitmap.
    auto plot = [&](int x, int y) {
        if (width == 1) {
            if (x >= 0 && y >= 0 && x < bmp.Width() && y < bmp.Height()) bmp.SetPixel(bmp.Height() - 1 - y, x, colour);
            return;
        }
        const int xa = std::max(x - half, 0), xb = std::min(x - half + width, bmp.Width());
        const int ya = std::max(y - half, 0), yb = std::min(y - half + width, bmp.Height());
        for (int yy = ya; yy < yb; ++yy)
            for (int xx = xa; xx < xb; ++xx) bmp.SetPixel(bmp.Height() - 1 - yy, xx, colour);
    };
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // dy is negative. err steps x when e2 >= dy and y when e2 <= dx, and both on a diagonal step.
    int err = dx + dy, x = x0, y = y0;
    for (;;) {
        const bool last = x == x1 && y == y1;
        // The 1-pixel pen stops before plotting the end point; a wider pen plots it and then
        // stops.
        if (last && width == 1) break;
        plot(x, y);
        if (last) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace tess
