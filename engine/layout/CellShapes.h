// Drawing cells through their shapes: compositing one patterned cell into a target, and the
// pattern test drawing that lays out a small grid of plain-coloured cells to judge a pattern.
#pragma once

#include "engine/layout/U_Layout.h"
#include "imaging/FastDIB.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tess {

struct TPatternCellOptions {
    // Height of the whole target in rows (0: the target bitmap's height) and the row offset of
    // the band the target holds.
    int TargetHeight = 0;
    int RowOffset = 0;
    // Target rows above the layout's top. The pattern test leaves one row; a render leaves the
    // rows it added to its height, which are not written.
    int RowsAbove = 1;
    // The picture goes through the shape's mask; otherwise it is drawn whole.
    bool CropToShape = true;
    // The cell's average colour and whether the border is mixed towards it.
    PixelColour CellColour = 0;
    bool ColorizeBorder = false;
    int BorderTransparency = 0; // percent
    // Drop shadow made from the picture itself instead of the shape.
    bool ShadowFromPicture = false;
    // Texture laid over the placed cell, weakened by TextureWeaken percent points.
    const TFastDIB* Texture = nullptr;
    int TextureWeaken = 0;
    int SeamMerge = 0; // 0 none; 1..3 small, medium, large
    // Called after the cell is placed with the bitmap row and column of its bottom-left corner
    // and its size (cell numbers, gallery areas).
    std::function<void(TFastDIB& target, int row, int column, int width, int height)> AfterPlace;
};

// Composites picture P as cell (c, r) of the layout into the target: position, inset and size
// mask shrink, border, drop shadow, the picture through the mask, seam merging, texture.
// Returns whether the cell was drawn (cells outside the layout bounds are not, except in
// seamless mode).
bool CompositePatternCell(TLayout& layout, TFastDIB& target, const TFastDIB& picture, int c, int r,
                          const TPatternCellOptions& options);

inline constexpr std::int32_t kPatternTestSeed = 25855674;

struct TPatternTestSettings {
    std::string PatternFile;
    int CountX = 15, CountY = 15;
    int CellWidth = 50, CellHeight = 50;
    int BorderWidth = 2;
    TColor BorderColour = 0;
    bool Blur = false; // 3D border
    // The rest of the layout's inputs (engine-wide options, size mask, merged cells,
    // border resize, background colour); their counts, sizes, pattern and border fields are
    // replaced by the ones above.
    TLayoutSettings Base;
    // Told about the loaded pattern and its messages; none: the log and stderr.
    ILayoutHost* Host = nullptr;
};

struct TPatternTestResult {
    bool Drawn = false;     // false: no such file, or a failure (Error says which)
    std::string Error;
    TFastDIB Canvas;        // 24-bit, black where no cell lies
    TLayoutRect Bounds;     // the layout's bounds, as a render computes them
    int CellWidth = 0, CellHeight = 0; // after normalising
    int CountX = 0, CountY = 0;        // cells drawn: the counts raised to the pattern's period
};

// Largest canvas the pattern test draws (pixels).
inline constexpr std::int64_t kMaxPatternTestPixels = std::int64_t(200) * 1000 * 1000;

// Lays out the pattern for a CountX x CountY grid (raised to the pattern's period) with the
// fixed test seed, gives every cell a random plain colour and composites it through its shape.
// With merged cells (different cell sizes and a grid) a merged cell is drawn at its merged size
// and the units it covers are left to it. Builds a layout of its own with its own generator, so
// no render is disturbed.
TPatternTestResult DrawPatternTest(const TPatternTestSettings& settings);

} // namespace tess
