// The engine's view of the source corrections the user chose in the corrections window: the
// window implements this, the engine asks it while preparing the source, and a render without
// a window (tests, the command line without corrections) simply has none. A render finds it in
// its render context.
#pragma once

#include "imaging/FastDIB.h"

namespace tess {

class ISourceCorrection {
public:
    virtual ~ISourceCorrection() = default;
    // True only while the corrections are switched on (the window was closed with OK).
    virtual bool CorrectionsOn() const = 0;
    // Crops a bitmap of any size to the chosen region.
    virtual void ApplyCrop(TFastDIB& bmp) = 0;
    // Applies the adjustments and the dithering; mode 0 is the window's own preview, mode 1 a
    // render (dithering then works on the mosaic's cell grid).
    virtual void ApplyAdjustments(TFastDIB& bmp, int mode) = 0;
};

} // namespace tess
