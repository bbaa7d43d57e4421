// The program's default colour metric: integer only, weighted towards how the eye sees red
// and blue depending on the mean red, plus a term for the hue shift between the two colours.
// The order of the arguments matters (through the hue term): matching passes the candidate
// image's colour first and the cell's colour second.
#pragma once

#include "imaging/FastDIB.h"

namespace tess {

inline int ColourDistance(int aR, int aG, int aB, int bR, int bG, int bB) {
    const int dR = bR - aR, dG = bG - aG, dB = bB - aB;
    const unsigned m = unsigned(aR + bR + 1) >> 1;
    const unsigned base = (((512u + m) * unsigned(dR * dR)) >> 8) + 4u * unsigned(dG * dG) +
                          (((767u - m) * unsigned(dB * dB)) >> 8);
    int lo = dR < dG ? dR : dG;
    lo = lo < dB ? lo : dB;
    const unsigned s = unsigned(dR + dG + dB - 3 * lo);
    return int(base + ((s * s) >> 4));
}

// Pixel colours (red << 16 | green << 8 | blue).
inline int ColourDistance(PixelColour a, PixelColour b) {
    return ColourDistance(PixelR(a), PixelG(a), PixelB(a), PixelR(b), PixelG(b), PixelB(b));
}

} // namespace tess
