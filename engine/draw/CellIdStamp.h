// The cell-ID stamp: the number of the cell image that fills a cell, written in white over
// the cell of the target, so that whoever lays a tile mosaic by hand can read which tile goes
// where. The number is the cell image's 1-based place in the cell image list.
#pragma once

#include "imaging/FastDIB.h"

#include <string>

namespace tess {

// The sizes a stamp is drawn at for a text in a cell `height` pixels high.
struct TCellIdGeometry {
    int TextHeight = 0;      // q, the character height in cell pixels
    bool Supersample = false; // drawn at twice the size and shrunk (q >= 20)
};
TCellIdGeometry CellIdGeometry(const std::string& text, int height);

// The overlay before it is laid over the target: `width` x `height` (2 x both when
// supersampled), black, the text in white, centred in one line. Without supersampling the
// area the text may use (all but the left column and the bottom row) holds the key colour
// (5, 5, 5), which the stamp leaves out. Rows bottom-up as every bitmap.
TFastDIB CellIdOverlay(const std::string& text, int width, int height, const TCellIdGeometry& g);

// Lays the stamp of `text` over the cell `width` x `height` whose left column is x and whose
// bottom row (rows counted from the bottom of the target) is y; parts outside the target are
// clipped. The text "-1", an empty text and an empty cell draw nothing. A failure is logged
// and leaves the target as it is.
void StampCellId(TFastDIB& target, const std::string& text, int width, int y, int x, int height);

} // namespace tess
