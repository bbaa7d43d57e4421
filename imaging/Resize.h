// Resizing: the bitmap-level resamplers (nearest, 16.16 bilinear, filtered two-pass) and the
// program's resize helpers built on them.
#pragma once

#include "imaging/FastDIB.h"

namespace tess {

// Filter numbers understood by ResampleInto / Resample.
enum ResampleFilter : int {
    kFilterTriangle = 2,  // linear, support 1.0 (cell images)
    kFilterLanczos3 = 14, // Lanczos, support 3.0
};

// --- Bitmap-level operations: the destination is sized by the caller. When its depth differs
// from the source's it is re-created at the source's depth (same width and height).

// Nearest neighbour, any depth. Palette bitmaps keep the source palette.
void ResizeNearestInto(const TFastDIB& src, TFastDIB& dst);

// Bilinear in 16.16 fixed point, for 8, 24 and 32 bits per pixel (other depths: nearest).
// step = source size * 65536 / destination size, the first sample at step / 2 - 32768
// (positions before the first pixel are taken as the first pixel), samples beyond the last
// row or column repeat it; each output byte = (weighted sum + 32768) >> 16.
void ResizeBilinearInto(const TFastDIB& src, TFastDIB& dst);

// Separable two-pass resampling (rows first, then columns) for 8, 24 and 32 bits per pixel.
// Filter 2: triangle, support 1.0; filter 14: Lanczos, support 3.0; any other number is taken
// as the triangle. When shrinking, the filter is widened by the scale factor. Other depths
// fall back to nearest neighbour.
void ResampleInto(const TFastDIB& src, TFastDIB& dst, int filter);

// --- The program's resize helpers. A width or height of 0 or less is taken as 1.

// The ordinary resize: nothing when the size is already right; 1-bit: black-and-white palette
// and nearest neighbour; other depths: bilinear (skipped, leaving a blank bitmap, when the
// source has no pixels).
void ResizeSmooth(TFastDIB& bmp, int width, int height);
void ResizeNearest(TFastDIB& bmp, int width, int height);
// 1-bit: black-and-white palette and nearest neighbour; otherwise Resample with filter 14.
void ResizeLanczos(TFastDIB& bmp, int width, int height);
// A source 1 pixel wide or high is resized nearest-neighbour; equal sizes copy the pixels;
// otherwise the filtered resample.
void Resample(const TFastDIB& src, TFastDIB& dst, int filter);

} // namespace tess
