// Reducing a picture to a palette of at most 256 colours, by nearest colour or by one of the
// published error-diffusion methods.
#pragma once

#include "imaging/FastDIB.h"
#include "imaging/Palette.h"

namespace tess {

// The dither modes in the order the corrections window lists them after "No dither".
enum TDitherMode : int {
    kDitherNearest = 0,          // every pixel its nearest palette colour
    kDitherFloydSteinberg = 1,
    kDitherStucki = 2,
    kDitherSierra = 3,           // the three-row Sierra kernel
    kDitherJarvisJudiceNinke = 4,
    kDitherStevensonArce = 5,
    kDitherBurkes = 6,
    kDitherExperimental = 7,     // Floyd-Steinberg walked in alternating directions, row by row
};
constexpr int kDitherModeCount = 8;

// An 8-bit bitmap of palette indexes (Palette filled, unused entries black) of a 24 or 32-bit
// picture. Rows are walked from the top, errors spread to the right and downwards and are
// carried per channel. False (and `indexed` untouched) for an empty picture, another depth,
// an empty palette or an unknown mode.
bool ReduceToPalette(const TFastDIB& src, const TPaletteColours& palette, int mode, TFastDIB& indexed);

// The same reduction written back into the picture's own pixels (depth kept; a 32-bit
// pixel's fourth byte is kept).
bool DitherInPlace(TFastDIB& bmp, const TPaletteColours& palette, int mode);

} // namespace tess
