// A bitmap as the picture a paint box draws (rows from the top, colours 0x00RRGGBB).
#pragma once

#include "imaging/FastDIB.h"
#include "ui/Controls.h"

namespace tess {

TPaintCanvas CanvasOfBitmap(const TFastDIB& bmp);

} // namespace tess
