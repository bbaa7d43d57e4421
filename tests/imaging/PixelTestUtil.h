// Small fixtures for the pixel operation tests.
#pragma once

#include "imaging/FastDIB.h"

namespace tess::testutil {

inline TFastDIB Solid(int w, int h, PixelColour c, int bpp = 24) {
    TFastDIB b(w, h, bpp);
    b.Fill(c);
    return b;
}

// Every pixel a distinct colour made from its surface position (x, y from the top).
inline PixelColour PosColour(int x, int y) { return MakePixel(x * 7 + 1, y * 11 + 2, (x + y) * 3 + 5); }

inline TFastDIB Numbered(int w, int h) {
    TFastDIB b(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(h - 1 - y, x, PosColour(x, y));
    return b;
}

// Pixel at surface position (x, y from the top).
inline PixelColour At(const TFastDIB& b, int x, int y) { return b.GetPixel(b.Height() - 1 - y, x); }

inline PixelColour Grey(int v) { return MakePixel(v, v, v); }

} // namespace tess::testutil
