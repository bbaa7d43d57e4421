// Small colour helpers: brightness normalising, the centre colour of a picture, a colour
// that stands out against another, and glyph scaling by brightness.
#pragma once

#include "imaging/FastDIB.h"

namespace tess {

// Stretches the inner pixels (all but the outer 1-pixel frame) so that the largest red byte
// among them becomes 255; nothing when that byte is 0 or 255.
void NormaliseBrightest(TFastDIB& bmp);

// Mean colour of the picture's centre: pictures larger than 4 x 4 are first cut to their
// centre (2 * (W / 4) + 1) x (2 * (H / 4) + 1) rectangle, larger than 5 x 5 then resized to
// 6 x 6; each channel's mean is truncated. Black for an empty picture.
PixelColour CentreColour(const TFastDIB& bmp);

// A colour that reads well over c: light for dark colours, dark for light ones. Computed in
// extended precision, so some greys (7, 7, 7) judge their luminance one below the grey value.
PixelColour ContrastColour(PixelColour c);

// Shrinks the glyph by the brightness of the cell colour (mode 0: dark cells keep the glyph
// large; mode != 0: bright cells do) to 0.4 .. 1.0 of its size, centred on a background of the
// colour of its pixel (row 0, column 0). The bitmap keeps its size.
void ScaleGlyph(TFastDIB& glyph, int mode, PixelColour cellColour);

} // namespace tess
