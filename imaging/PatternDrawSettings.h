// Settings of the pattern drawing that the mask and compositing operations read. The layout
// fills one of these per render and passes it down; the operations keep no state of their own.
#pragma once

#include "imaging/FastDIB.h"

namespace tess {

struct PatternDrawSettings {
    // Colour of the outermost ring of EdgeGradient (the 3D border's dark edge).
    TColor outerColour = 0;
    // Pattern rotation: tiles, masks and textures are turned by rotationAngle degrees before
    // they are composited.
    bool rotationOn = false;
    double rotationAngle = 0.0;
    // Drop shadow offset of DarkenOverlay, in percent of the tile's width and height
    // (positive: right and down as displayed).
    int shiftXPercent = 0;
    int shiftYPercent = 0;
    // Seamless wrapping: destination rows and columns wrap around instead of being clipped.
    bool seamless = false;
};

} // namespace tess
