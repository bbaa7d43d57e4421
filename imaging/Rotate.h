// Rotation: the bitmap-level rotate and the program's rotation onto an enlarged canvas.
#pragma once

#include "imaging/FastDIB.h"

namespace tess {

// Rotates src about its centre onto the centre of dst (sized by the caller), clockwise as
// displayed for a positive angle in degrees. Destination pixels whose centre maps outside the
// source keep their colour. smooth: bilinear sampling between the four nearest source pixels;
// otherwise the nearest pixel. 8, 24 and 32 bits per pixel are sampled bytewise; other depths
// through GetPixel/SetPixel (nearest). dst is re-created at src's depth when they differ.
void RotateInto(const TFastDIB& src, TFastDIB& dst, double angleDegrees, bool smooth);

enum class RotateFill {
    Corner, // the colour of pixel (row 0, column 0)
    White,
    Mask,   // 1-bit masks: the outside of the mask stays outside (white in the result)
};

// Turns the picture a degrees counter-clockwise as displayed (90: a quarter turn
// counter-clockwise, 270: clockwise) onto a canvas that holds the whole turned picture,
// filled per the mode. Nothing for pictures smaller than 3 x 3.
// Mask mode on a 1-bit mask gives a 24-bit grey mask: black inside, white outside, grey along
// the smoothed edge; a failure there is logged and leaves the mask as it was. Mask mode on a
// colour bitmap fills white.
void RotateFilled(TFastDIB& bmp, double angleDegrees, RotateFill mode);

// Canvas size of RotateFilled for a picture of w x h turned by a degrees.
void RotatedCanvasSize(int w, int h, double angleDegrees, int& outW, int& outH);

} // namespace tess
