// How the grid editor draws the filling grid: the part of the grid a paint box shows, over a
// picture (the source or the last rendered mosaic) or a plain background, with grid lines,
// crossed-out empty cells, merged cells outlined as one, group cells in their group's colour
// with their number, and the outline of the brush under the pointer.
//
// Only the visible part is drawn, so a large grid at a large zoom costs no more than the box.
#pragma once

#include "patterns/FillingGrid.h"
#include "ui/Controls.h"

#include <cstdint>
#include <optional>

namespace tess {

// Where the box looks at the grid: every cell is Zoom x Zoom pixels; the box's top-left pixel
// is the grid's pixel (ScrollX, ScrollY).
struct TGridViewport {
    int Zoom = 10;
    int ScrollX = 0;
    int ScrollY = 0;
};

// The brush outline: Columns x Rows units from the unit under the pointer.
struct TBrushOutline {
    int Row = 0;
    int Column = 0;
    int Columns = 1;
    int Rows = 1;
};

// Colours as the canvas takes them (0x00RRGGBB).
namespace GridColours {
inline constexpr std::uint32_t Plain = 0xF4F4F4;     // "Clean background"
inline constexpr std::uint32_t Outside = 0x9A9A9A;   // the box beyond the grid
inline constexpr std::uint32_t Line = 0x707070;      // between ordinary cells
inline constexpr std::uint32_t Merged = 0x0030C0;    // the outline of a merged cell
inline constexpr std::uint32_t Empty = 0xFF0000;     // the cross over an empty cell
inline constexpr std::uint32_t Brush = 0xFF8000;     // the brush outline
} // namespace GridColours

// The colour of group 1..5 (lime, fuchsia, yellow, white, aqua).
std::uint32_t GroupColour(int group);

class TGridPainter {
public:
    // The picture under the grid, rows from the top; an empty canvas draws the plain
    // background. keepAspect: the picture keeps its proportions, centred in the grid area;
    // otherwise it is stretched over the whole grid area.
    void SetBackground(TPaintCanvas picture, bool keepAspect);
    bool HasBackground() const { return picture_.Width > 0 && picture_.Height > 0; }

    void Paint(TPaintCanvas& canvas, const TFillingGrid& grid, const TGridViewport& view,
               const std::optional<TBrushOutline>& brush) const;

private:
    void PaintBackground(TPaintCanvas& canvas, int gridW, int gridH, const TGridViewport& view) const;

    TPaintCanvas picture_;
    bool keepAspect_ = true;
};

} // namespace tess
