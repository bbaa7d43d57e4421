// Mask operations: inversion, background masks from the corner colours, growing masks,
// ring gradients and keeping a key colour pure through a resize.
//
// Mask kinds: an index mask is a 1-bit bitmap (index 0 = inside the shape, 1 = outside);
// a grey mask is 24-bit with the red byte as its value (255 = outside / excluded).
#pragma once

#include "imaging/FastDIB.h"
#include "imaging/PatternDrawSettings.h"

namespace tess {

// Every byte of the pixel block inverted (padding included).
void InvertBytes(TFastDIB& bmp);
// 1-bit bitmaps: every index v becomes 1 - v. Other depths are left alone.
void InvertIndexes(TFastDIB& bmp);

// A 24-bit grey mask of the picture's plain background, judged from its four corner colours:
// background-like pixels get 230..255, all others 0. Nothing below 3 x 3.
void CornerBackgroundMask(TFastDIB& mask, const TFastDIB& picture);

// Index mask (1, 4 or 8 bits): per pass every 0 pixel with a non-zero neighbour (of eight) or a
// neighbour outside the bitmap becomes 1.
void DilateMask(TFastDIB& mask, int passes);

// Grey mask: per pass every pixel whose red byte is not 255 and whose eight neighbours' red
// bytes (outside: 255) sum to s > 712 becomes grey s / 4 (255 when s > 1023).
void GrowWhite(TFastDIB& mask, int passes);

// Inside every region of the key colour, a band of `rings` pixels shading from the settings'
// outer colour at the region's edge towards the key. Colours are window colours (TColor).
void EdgeGradient(TFastDIB& bmp, int rings, TColor key, const PatternDrawSettings& settings);

// Resizes bmp to w x h with ResizeSmooth and puts back the exact key colour wherever a pixel
// within the tolerance of the key (every channel |difference| < tolerance) contributed.
void CleanColourKey(TFastDIB& bmp, int width, int height, int tolerance, TColor key);

} // namespace tess
