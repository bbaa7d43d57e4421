/*
 * Mask helpers over TFastDIB bitmaps. DilateMask, GrowWhite and EdgeGradient share one scheme:
 * they copy the bitmap into a buffer with a one-pixel border holding a fixed outside value, run
 * their passes between two buffers swapped after each pass, and write back at the end. Because of
 * the swap, a pass reads only the previous pass's values. CornerBackgroundMask builds a grey mask
 * from a picture. CleanColourKey resizes a bitmap together with a marker bitmap of its key-like
 * pixels, then restores the exact key.
 */
#include "imaging/Masks.h"

#include "imaging/ColourDistance.h"
#include "imaging/Resize.h"

#include <algorithm>
#include <vector>

namespace tess {

void InvertBytes(TFastDIB& bmp) {
    std::uint8_t* p = bmp.Bits();
    const std::size_t n = bmp.Size();
    for (std::size_t i = 0; i < n; ++i) p[i] = std::uint8_t(~p[i]);
}

void InvertIndexes(TFastDIB& bmp) {
    // Flipping all eight bits of each byte maps every 1-bit index v to 1 - v; wider indexes would
    // not map that way.
    if (bmp.Bpp() == 1) InvertBytes(bmp);
}

void CornerBackgroundMask(TFastDIB& mask, const TFastDIB& picture) {
    const int w = picture.Width(), h = picture.Height();
    if (w < 3 || h < 3) return;
    mask.SetSize(w, h, 24);
    // GetPixel takes (row, column), so a and b are the corners of row 0 and c and d those of the
    // last row. Only the four side pairs are compared, never the diagonals.
    const PixelColour a = picture.GetPixel(0, 0), b = picture.GetPixel(0, w - 1);
    const PixelColour c = picture.GetPixel(h - 1, 0), d = picture.GetPixel(h - 1, w - 1);
    const int dAB = ColourDistance(b, a), dAC = ColourDistance(c, a);
    const int dCD = ColourDistance(d, c), dBD = ColourDistance(d, b);
    // dAB counts only up to 100 here, so when dAC, dCD and dBD all exceed 100, m is 100 and ref
    // stays a.
    const int m = std::min({std::min(dAB, 100), dAC, dCD, dBD});
    PixelColour ref = a;
    // Later matches overwrite earlier ones, so a tie picks b over d over c over a. The chosen
    // corner always belongs to the closest pair.
    if (dAC == m) ref = c;
    if (dCD == m) ref = d;
    if (dBD == m) ref = b;
    const int rr = PixelR(ref), rg = PixelG(ref), rb = PixelB(ref);
    // 24-bit rows are read directly as blue, green, red bytes; other depths go through GetPixel.
    const bool rgb24 = picture.Bpp() == 24;
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* in = picture.Row(row);
        std::uint8_t* out = mask.Row(row);
        for (int col = 0; col < w; ++col) {
            int pr, pg, pb;
            if (rgb24) {
                pb = in[col * 3];
                pg = in[col * 3 + 1];
                pr = in[col * 3 + 2];
            } else {
                const PixelColour p = picture.GetPixel(row, col);
                pr = PixelR(p);
                pg = PixelG(p);
                pb = PixelB(p);
            }
            const int dist = ColourDistance(rr, rg, rb, pr, pg, pb);
            // Distances below 26 × 64 = 1664 give v 0..25 and so grey 255..230 (640 → v 10 → 245);
            // anything farther ends as v 255, grey 0.
            int v = dist < 16384 ? dist / 64 : 255;
            if (v > 25) v = 255;
            const std::uint8_t g = std::uint8_t(255 - v);
            out[col * 3] = out[col * 3 + 1] = out[col * 3 + 2] = g;
        }
    }
}

void DilateMask(TFastDIB& mask, int passes) {
    const int w = mask.Width(), h = mask.Height();
    // Depths above 8 bits hold no indexes to grow; no passes or an empty mask leave it as it is.
    if (passes <= 0 || mask.Empty() || mask.Bpp() > 8) return;
    // Work on a bordered byte copy; the border counts as set.
    const int pw = w + 2;
    // Border bytes start at 1, so every pixel on the bitmap's edge is set after the first pass.
    std::vector<std::uint8_t> cur(std::size_t(pw) * std::size_t(h + 2), 1), next;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            cur[std::size_t(r + 1) * pw + std::size_t(c + 1)] = mask.GetIndex(r, c) != 0;
    // next starts as a copy so its border holds 1 too; passes write only the interior.
    next = cur;
    for (int pass = 0; pass < passes; ++pass) {
        for (int r = 1; r <= h; ++r) {
            const std::uint8_t* up = cur.data() + std::size_t(r - 1) * pw;
            const std::uint8_t* mid = cur.data() + std::size_t(r) * pw;
            const std::uint8_t* down = cur.data() + std::size_t(r + 1) * pw;
            std::uint8_t* out = next.data() + std::size_t(r) * pw;
            // ORing the 3 x 3 neighbourhood grows set areas by one pixel in all eight directions
            // per pass.
            for (int c = 1; c <= w; ++c)
                out[c] = std::uint8_t(mid[c] | up[c - 1] | up[c] | up[c + 1] | mid[c - 1] | mid[c + 1] |
                                      down[c - 1] | down[c] | down[c + 1]);
        }
        std::swap(cur, next);
    }
    // Only former 0 pixels are written, so other non-zero indexes keep their values.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (cur[std::size_t(r + 1) * pw + std::size_t(c + 1)] && mask.GetIndex(r, c) == 0) mask.SetIndex(r, c, 1);
}

void GrowWhite(TFastDIB& mask, int passes) {
    const int w = mask.Width(), h = mask.Height();
    if (passes <= 0 || mask.Empty() || mask.Bpp() != 24) return;
    const int pw = w + 2;
    // Outside the bitmap counts as 255 (white) in the sums.
    std::vector<int> cur(std::size_t(pw) * std::size_t(h + 2), 255), next;
    // Only flagged pixels are written back, so untouched ones keep all three bytes unchanged.
    std::vector<std::uint8_t> changed(std::size_t(pw) * std::size_t(h + 2), 0);
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* in = mask.Row(r);
        for (int c = 0; c < w; ++c) cur[std::size_t(r + 1) * pw + std::size_t(c + 1)] = in[c * 3 + 2];
    }
    next = cur;
    for (int pass = 0; pass < passes; ++pass) {
        for (int r = 1; r <= h; ++r) {
            const int* up = cur.data() + std::size_t(r - 1) * pw;
            const int* mid = cur.data() + std::size_t(r) * pw;
            const int* down = cur.data() + std::size_t(r + 1) * pw;
            int* out = next.data() + std::size_t(r) * pw;
            std::uint8_t* flag = changed.data() + std::size_t(r) * pw;
            for (int c = 1; c <= w; ++c) {
                out[c] = mid[c];
                // White pixels never change, so the white area never shrinks.
                if (mid[c] == 255) continue;
                const int s = up[c - 1] + up[c] + up[c + 1] + mid[c - 1] + mid[c + 1] + down[c - 1] + down[c] + down[c + 1];
                // Three white and five black neighbours sum to 765 → grey 191; four white give
                // 1020 → 255. From 1024 up, s / 4 would exceed 255, hence the cap. The new grey
                // can be lower than the old one.
                if (s > 712) {
                    out[c] = s > 1023 ? 255 : s / 4;
                    flag[c] = 1;
                }
            }
        }
        std::swap(cur, next);
    }
    for (int r = 0; r < h; ++r) {
        std::uint8_t* o = mask.Row(r);
        for (int c = 0; c < w; ++c) {
            const std::size_t i = std::size_t(r + 1) * pw + std::size_t(c + 1);
            if (changed[i]) o[c * 3] = o[c * 3 + 1] = o[c * 3 + 2] = std::uint8_t(cur[i]);
        }
    }
}

void EdgeGradient(TFastDIB& bmp, int rings, TColor key, const PatternDrawSettings& settings) {
    const int w = bmp.Width(), h = bmp.Height();
    if (rings <= 0 || bmp.Empty() || bmp.Bpp() != 24) return;
    const int k[3] = {TColorB(key), TColorG(key), TColorR(key)}; // byte order
    const int o[3] = {TColorB(settings.outerColour), TColorG(settings.outerColour), TColorR(settings.outerColour)};
    long double step[3];
    for (int ch = 0; ch < 3; ++ch)
        step[ch] = static_cast<long double>(k[ch] - o[ch]) / static_cast<long double>(rings);
    // ringColour(n) is the key minus n steps, packed with blue in the low byte like the pixels
    // below. With rings 4, key blue 200 and outer blue 0, step is 50 and the rings run 0, 50, 100,
    // 150 from the edge inwards.
    auto ringColour = [&](int stepsLeft) {
        std::uint32_t packed = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const int v = int(static_cast<long double>(k[ch]) - static_cast<long double>(stepsLeft) * step[ch]);
            packed |= std::uint32_t(std::clamp(v, 0, 255)) << (8 * ch);
        }
        return packed;
    };
    const std::uint32_t keyPacked = std::uint32_t(k[0]) | std::uint32_t(k[1]) << 8 | std::uint32_t(k[2]) << 16;
    const std::uint32_t outside = 0xFF000000u; // never equal to a colour
    const int pw = w + 2;
    // Border cells hold the outside value, so key pixels on the bitmap's edge count as edge
    // pixels.
    std::vector<std::uint32_t> cur(std::size_t(pw) * std::size_t(h + 2), outside), next;
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* in = bmp.Row(r);
        std::uint32_t* row = cur.data() + std::size_t(r + 1) * pw + 1;
        for (int c = 0; c < w; ++c)
            row[c] = std::uint32_t(in[c * 3]) | std::uint32_t(in[c * 3 + 1]) << 8 | std::uint32_t(in[c * 3 + 2]) << 16;
    }
    next = cur;
    std::uint32_t colour = ringColour(rings);
    for (int pass = 0; pass < rings; ++pass) {
        for (int r = 1; r <= h; ++r) {
            const std::uint32_t* up = cur.data() + std::size_t(r - 1) * pw;
            const std::uint32_t* mid = cur.data() + std::size_t(r) * pw;
            const std::uint32_t* down = cur.data() + std::size_t(r + 1) * pw;
            std::uint32_t* out = next.data() + std::size_t(r) * pw;
            for (int c = 1; c <= w; ++c) {
                out[c] = mid[c];
                // Only key pixels with a non-key neighbour take the ring colour. Once coloured
                // they no longer match the key, so the next pass finds the layer inside them.
                if (mid[c] != keyPacked) continue;
                const bool edge = up[c - 1] != keyPacked || up[c] != keyPacked || up[c + 1] != keyPacked ||
                                  mid[c - 1] != keyPacked || mid[c + 1] != keyPacked || down[c - 1] != keyPacked ||
                                  down[c] != keyPacked || down[c + 1] != keyPacked;
                if (edge) out[c] = colour;
            }
        }
        std::swap(cur, next);
        // Pass p uses ringColour(rings - p): the outermost ring comes first, the last uses one
        // step short of the key.
        colour = ringColour(rings - pass - 1);
    }
    for (int r = 0; r < h; ++r) {
        std::uint8_t* out = bmp.Row(r);
        const std::uint32_t* row = cur.data() + std::size_t(r + 1) * pw + 1;
        for (int c = 0; c < w; ++c) {
            out[c * 3] = std::uint8_t(row[c]);
            out[c * 3 + 1] = std::uint8_t(row[c] >> 8);
            out[c * 3 + 2] = std::uint8_t(row[c] >> 16);
        }
    }
}

void CleanColourKey(TFastDIB& bmp, int width, int height, int tolerance, TColor key) {
    const int kr = TColorR(key), kg = TColorG(key), kb = TColorB(key);
    const PixelColour keyPixel = TColorToPixel(key);
    // Key-like pixels are marked in marker with the exact key.
    TFastDIB marker(bmp.Width(), bmp.Height(), 24);
    for (int r = 0; r < bmp.Height(); ++r)
        for (int c = 0; c < bmp.Width(); ++c) {
            const PixelColour p = bmp.GetPixel(r, c);
            // The test is strict, so tolerance 1 accepts only the exact key, and 0 or less accepts
            // nothing.
            if (std::abs(PixelR(p) - kr) < tolerance && std::abs(PixelG(p) - kg) < tolerance &&
                std::abs(PixelB(p) - kb) < tolerance)
                marker.SetPixel(r, c, keyPixel);
        }
    // Both bitmaps get the same resize, so a non-zero marker pixel lies where a marked pixel
    // contributed.
    ResizeSmooth(bmp, width, height);
    ResizeSmooth(marker, width, height);
    // Only the area both bitmaps cover is checked.
    const int h = std::min(bmp.Height(), marker.Height()), w = std::min(bmp.Width(), marker.Width());
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* m = marker.Row(r);
        for (int c = 0; c < w; ++c)
            if (m[c * 3] | m[c * 3 + 1] | m[c * 3 + 2]) bmp.SetPixel(r, c, keyPixel);
    }
}

} // namespace tess
