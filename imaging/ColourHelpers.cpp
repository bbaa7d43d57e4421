/*
 * Small colour operations on bitmaps: a brightness stretch keyed to the brightest red inside the
 * border, the mean colour of a picture's centre, a contrasting colour for a given one, and a glyph
 * shrunk according to a cell's brightness. The functions share no state; CentreColour and
 * ScaleGlyph both use ResizeSmooth to shrink their working copies.
 */
#include "imaging/ColourHelpers.h"

#include "imaging/Resize.h"

#include <algorithm>
#include <cmath>

namespace tess {

void NormaliseBrightest(TFastDIB& bmp) {
    const int w = bmp.Width(), h = bmp.Height();
    if (w < 3 || h < 3 || bmp.Bpp() != 24) return;
    int m = 0;
    for (int r = 1; r < h - 1; ++r) {
        const std::uint8_t* p = bmp.Row(r);
        // Reads only byte 2 of each pixel, which is red in the blue, green, red order the BMP
        // decoder writes, and only inside the one-pixel border.
        for (int c = 1; c < w - 1; ++c) m = std::max<int>(m, p[c * 3 + 2]);
    }
    if (m == 0 || m == 255) return;
    // Round(v * (255 / m)) for every byte; green and blue may pass 255 and are held there.
    std::uint8_t table[256];
    const long double factor = 255.0L / static_cast<long double>(m);
    for (int v = 0; v < 256; ++v) {
        // For m 200 the factor is 1.275: v 200 gives 255, while v 220 gives 280.5, which rounds to
        // 280 (nearbyint rounds half to even by default) and is held at 255.
        const long double scaled = std::nearbyint(static_cast<long double>(v) * factor);
        table[v] = std::uint8_t(std::min<long double>(scaled, 255.0L));
    }
    for (int r = 1; r < h - 1; ++r) {
        std::uint8_t* p = bmp.Row(r);
        // Starting at byte 3 and stopping before the last pixel leaves the border columns as they
        // were.
        for (int i = 3; i < (w - 1) * 3; ++i) p[i] = table[p[i]];
    }
}

PixelColour CentreColour(const TFastDIB& bmp) {
    if (bmp.Empty()) return 0;
    TFastDIB work = bmp;
    int w = work.Width(), h = work.Height();
    if (w > 4 && h > 4) {
        // An odd-sized centre of about half each side: w 10 gives cw 5 from x0 3, so columns 3 to
        // 7.
        const int cw = 2 * (w / 4) + 1, ch = 2 * (h / 4) + 1;
        const int x0 = w / 2 - w / 4, y0 = h / 2 - h / 4;
        TFastDIB centre(cw, ch, work.Bpp());
        centre.Palette = work.Palette;
        work.CopyRectTo(centre, 0, 0, x0, y0, cw, ch);
        work = std::move(centre);
        w = cw;
        h = ch;
    }
    if (w > 5 && h > 5) ResizeSmooth(work, 6, 6);
    long long sr = 0, sg = 0, sb = 0;
    for (int r = 0; r < work.Height(); ++r)
        for (int c = 0; c < work.Width(); ++c) {
            const PixelColour p = work.GetPixel(r, c);
            sr += PixelR(p);
            sg += PixelG(p);
            sb += PixelB(p);
        }
    const long long n = static_cast<long long>(work.Width()) * work.Height();
    return MakePixel(int(sr / n), int(sg / n), int(sb / n));
}

PixelColour ContrastColour(PixelColour c) {
    // Luma uses weights 0.3, 0.59 and 0.11. Dark colours move up by 188 - y and light ones down by
    // y - 68, so black becomes grey 188 and white becomes grey 68.
    const long double y = 0.3L * PixelR(c) + 0.59L * PixelG(c) + 0.11L * PixelB(c);
    const int yi = int(y);
    const int e = yi < 129 ? 188 - yi : 68 - yi;
    return MakePixel(std::clamp(PixelR(c) + e, 0, 255), std::clamp(PixelG(c) + e, 0, 255),
                     std::clamp(PixelB(c) + e, 0, 255));
}

void ScaleGlyph(TFastDIB& glyph, int mode, PixelColour cellColour) {
    if (glyph.Empty()) return;
    // Mode 0 shrinks glyphs on bright cells the most: f runs from 1.0 on black to 0.4 on white, so
    // a 100-pixel glyph on white becomes 40 pixels.
    const int grey = (299 * PixelR(cellColour) + 587 * PixelG(cellColour) + 114 * PixelB(cellColour)) / 1000;
    const long double y = static_cast<long double>(grey) / 255.0L;
    long double f = mode != 0 ? y : 1.0L - y;
    f = f * 0.6L + 0.4L;
    if (f < 0.4L) f = 0.4L;
    const int w = glyph.Width(), h = glyph.Height();
    TFastDIB shrunk = glyph;
    ResizeSmooth(shrunk, int(w * f), int(h * f));
    // The top-left pixel becomes the background, then the shrunk glyph is centred on it: (100 -
    // 40) / 2 = 30.
    glyph.Fill(glyph.GetPixel(0, 0));
    shrunk.DrawTo(glyph, (w - shrunk.Width()) / 2, (h - shrunk.Height()) / 2);
}

} // namespace tess
