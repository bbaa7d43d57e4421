// Whole-picture filters of the bitmap: two-picture blend, per-channel lookup tables and their
// builders, blur, sharpen, saturation, and solid lines.
#pragma once

#include "imaging/FastDIB.h"

#include <array>
#include <cstdint>

namespace tess {

using ColourTable = std::array<std::uint8_t, 256>;

// dst = B + floor((A - B) * alpha / 256) per byte, alpha 0..255. A and B must have the same
// size and depth (otherwise nothing happens and false is returned); dst is sized like them and
// may be A or B itself.
bool BlendBitmaps(TFastDIB& dst, const TFastDIB& a, const TFastDIB& b, int alpha);

// One table per channel (24 and 32 bits per pixel; a 32-bit pixel's fourth byte is kept).
void ApplyColourTables(TFastDIB& bmp, const ColourTable& red, const ColourTable& green, const ColourTable& blue);

ColourTable IdentityTable();
// gamma > 0: entry 0 = 0, entry i = Round(255 * (i / 255)^(1 / gamma)).
ColourTable GammaTable(double gamma);
// a >= 0 steepens around the middle (0 below a, 255 above 255 - a); a < 0 flattens towards
// the range -a .. 255 + a.
ColourTable ContrastTable(int a);
// a >= 0 lifts the dark end to a; a < 0 lowers the bright end to 255 + a.
ColourTable LightnessTable(int a);
// i + a, held within 0..255.
ColourTable AddTable(int a);

// Box blur of the given radius (edges repeat), 8, 24 and 32 bits per pixel. Flat areas stay flat.
void Blur(TFastDIB& bmp, int radius);
// `amount` passes of a 3 x 3 sharpening (centre against its four neighbours), 8/24/32 bits.
void Sharpen(TFastDIB& bmp, int amount);
// Saturation s: 255 leaves the picture unchanged, 0 makes it grey, above 255 strengthens
// colours. 24 and 32 bits per pixel.
void Saturation(TFastDIB& bmp, int s);

// A solid line from (x0, y0) to (x1, y1) in surface coordinates (y = 0 at the top), as a
// "move to, line to" pair draws it: a 1-pixel pen leaves out the end point; a wider pen is a
// width x width square centred on every point of the line (covering rows y - width / 2 ..
// y - width / 2 + width - 1), end points included. Clipped to the bitmap.
void DrawLine(TFastDIB& bmp, int x0, int y0, int x1, int y1, PixelColour colour, int width = 1);

} // namespace tess
