// Cell image variants: mirrored, quarter-turned and percentage-cropped copies of a picture,
// and the inset frame used to erode shapes.
#pragma once

#include "imaging/FastDIB.h"

namespace tess {

// Crops by percentages of the picture (y counted from the top as displayed). Without a right
// or bottom crop the last column or row is not kept. A crop that leaves fewer than 2 columns
// (rows) keeps the full width (height). Nothing below 3 x 3.
void CropPercent(TFastDIB& bmp, int left, int top, int right, int bottom);

// Variant ids: 0 nothing, 1 mirror, 2/3/4 turns by 90/180/270 (corner fill), 5..34 crops,
// 35..64 mirror + crop of id - 30, 135..144 side crops, 145..154 mirror + crop of id - 10.
// Any other id does nothing; every step is skipped on a picture 1 pixel wide or high.
void ApplyVariant(TFastDIB& bmp, int id);

// Whether an id names a variant that changes the picture.
bool IsKnownVariant(int id);

// Shrinks the picture by `margin` on every side inside a frame of its present size: white
// for colour bitmaps; for index masks the frame gets index 0.
void InsetPicture(TFastDIB& bmp, int margin);

} // namespace tess
