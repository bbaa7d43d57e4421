/*
 * Draws the grid editor's paint box in layers. PaintBackground fills the box beyond the grid with
 * the outside colour, and the grid area with either a nearest-neighbour scaled picture or the
 * plain colour. Paint then draws the grid lines, each visible cell's marks for merged, empty and
 * group cells, and last the brush outline. Every position is a grid pixel (unit index times zoom)
 * minus the scroll offset, and only units overlapping the box are visited. The helpers draw with
 * FillRect and SetPixel, while the background is copied row by row straight into the canvas's
 * pixel buffer.
 */
#include "windows/editors/GridView.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace tess {

namespace {

// Lines one pixel thick, drawn as rectangles whose far end is exclusive: HLine covers x0 to x1 - 1
// on row y.
void HLine(TPaintCanvas& c, int x0, int x1, int y, std::uint32_t colour) { c.FillRect(x0, y, x1, y + 1, colour); }
void VLine(TPaintCanvas& c, int x, int y0, int y1, std::uint32_t colour) { c.FillRect(x, y0, x + 1, y1, colour); }

// A frame `width` pixels thick inside [x0, x1) x [y0, y1), drawn as four strips that paint the
// corners twice.
void Frame(TPaintCanvas& c, int x0, int y0, int x1, int y1, int width, std::uint32_t colour) {
    c.FillRect(x0, y0, x1, y0 + width, colour);
    c.FillRect(x0, y1 - width, x1, y1, colour);
    c.FillRect(x0, y0, x0 + width, y1, colour);
    c.FillRect(x1 - width, y0, x1, y1, colour);
}

// A line two pixels wide from (x0, y0) to (x1, y1), stepping along the longer side.
void ThickLine(TPaintCanvas& c, int x0, int y0, int x1, int y1, std::uint32_t colour) {
    // When both ends are equal there are zero steps and one point is drawn. Otherwise each step
    // moves one pixel along the longer axis and an integer share along the shorter: (0,0) to (4,2)
    // plots x 0, 1, 2, 3, 4 with y 0, 0, 1, 1, 2. The second pixel to the right makes the line two
    // wide.
    const int dx = x1 - x0, dy = y1 - y0;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i <= steps; ++i) {
        const int x = steps ? x0 + dx * i / steps : x0;
        const int y = steps ? y0 + dy * i / steps : y0;
        c.SetPixel(x, y, colour);
        c.SetPixel(x + 1, y, colour);
    }
}

// Digits 0..9 as 3 x 5 pixel glyphs, one row of three bits per entry, top row first.
constexpr std::array<std::array<std::uint8_t, 5>, 10> kDigits = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};

// The number of a group cell, centred in its rectangle on a dark plate.
void GroupNumber(TPaintCanvas& c, int x0, int y0, int x1, int y1, int digit, std::uint32_t colour) {
    // The glyph scales with the rectangle's smaller side. A 50 x 40 cell gives s = 4 and a 12 x 20
    // glyph, starting 19 pixels in from the left, with a black plate one pixel wider all round.
    // Cells under 20 pixels on a side use s = 1.
    const int side = std::min(x1 - x0, y1 - y0);
    const int s = std::max(1, side / 10);
    const int w = 3 * s, h = 5 * s;
    const int gx = x0 + (x1 - x0 - w) / 2, gy = y0 + (y1 - y0 - h) / 2;
    c.FillRect(gx - 1, gy - 1, gx + w + 1, gy + h + 1, 0x000000);
    // % 10 wraps a number above 9 to its last digit. In each row, bit 4 is the leftmost column.
    const auto& glyph = kDigits[std::size_t(digit % 10)];
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
            if (glyph[std::size_t(row)] & (4 >> col)) c.FillRect(gx + col * s, gy + row * s, gx + (col + 1) * s, gy + (row + 1) * s, colour);
}

} // namespace

std::uint32_t GroupColour(int group) {
    // Groups 1 to 4 have their own cases, and every other number falls to aqua, which is how group
    // 5 gets its colour.
    switch (group) {
    case 1: return 0x00FF00; // lime
    case 2: return 0xFF00FF; // fuchsia
    case 3: return 0xFFFF00; // yellow
    case 4: return 0xFFFFFF; // white
    default: return 0x00FFFF; // aqua
    }
}

void TGridPainter::SetBackground(TPaintCanvas picture, bool keepAspect) {
    // The picture is taken by value and moved in, so the painter holds its own canvas for later
    // paints.
    picture_ = std::move(picture);
    keepAspect_ = keepAspect;
}

void TGridPainter::PaintBackground(TPaintCanvas& canvas, int gridW, int gridH, const TGridViewport& view) const {
    // The grid area inside the box; the rest of the box is drawn once, outside it.
    const int ax1 = std::clamp(gridW - view.ScrollX, 0, canvas.Width);
    const int ay1 = std::clamp(gridH - view.ScrollY, 0, canvas.Height);
    canvas.FillRect(ax1, 0, canvas.Width, canvas.Height, GridColours::Outside);
    canvas.FillRect(0, ay1, ax1, canvas.Height, GridColours::Outside);
    // No part of the grid is in view, so the outside fill was all that was needed.
    if (ax1 <= 0 || ay1 <= 0) return;
    if (!HasBackground()) {
        canvas.FillRect(0, 0, ax1, ay1, GridColours::Plain);
        return;
    }
    // Where the picture lies in grid pixels.
    const TPaintCanvas::Rect r = keepAspect_ ? FitRect(picture_.Width, picture_.Height, 0, 0, gridW, gridH)
                                             : TPaintCanvas::Rect{0, 0, gridW, gridH};
    // The picture's size in grid pixels, at least 1 so the scaling below never divides by zero.
    const int pw = std::max(1, r.X1 - r.X0), ph = std::max(1, r.Y1 - r.Y0);
    // The box columns the picture covers, [x0, x1), and the nearest picture column of each.
    const int x0 = std::clamp(r.X0 - view.ScrollX, 0, ax1), x1 = std::clamp(r.X1 - view.ScrollX, x0, ax1);
    // The source column for each box column is worked out once and reused on every row. The 64-bit
    // product keeps large grids from overflowing. Example: a picture 100 wide over pw = 400 reads
    // picture column 62 at grid pixel 250.
    std::vector<int> col(std::size_t(x1 - x0));
    for (int x = x0; x < x1; ++x) col[std::size_t(x - x0)] = int(std::int64_t(x + view.ScrollX - r.X0) * picture_.Width / pw);
    for (int y = 0; y < ay1; ++y) {
        const int gy = y + view.ScrollY - r.Y0;
        // Rows above or below the picture, or rows where no picture column is in view, are filled
        // plain.
        if (gy < 0 || gy >= ph || x0 >= x1) {
            canvas.FillRect(0, y, ax1, y + 1, GridColours::Plain);
            continue;
        }
        // The strips left and right of the picture stay plain when a picture that keeps its aspect
        // does not fill the width.
        canvas.FillRect(0, y, x0, y + 1, GridColours::Plain);
        canvas.FillRect(x1, y, ax1, y + 1, GridColours::Plain);
        // Rows are nearest-neighbour too: grid row gy reads picture row gy * Height / ph.
        const std::uint32_t* src =
            picture_.Pixels.data() + std::size_t(std::int64_t(gy) * picture_.Height / ph) * std::size_t(picture_.Width);
        std::uint32_t* dst = canvas.Pixels.data() + std::size_t(y) * std::size_t(canvas.Width);
        const int* c = col.data();
        for (int x = x0; x < x1; ++x) dst[x] = src[c[x - x0]];
    }
}

void TGridPainter::Paint(TPaintCanvas& canvas, const TFillingGrid& grid, const TGridViewport& view,
                         const std::optional<TBrushOutline>& brush) const {
    const int z = std::max(1, view.Zoom);
    // The grid's full size in box pixels at this zoom. A zoom below 1 is treated as 1.
    const int gridW = grid.Columns() * z, gridH = grid.Rows() * z;
    PaintBackground(canvas, gridW, gridH, view);
    if (canvas.Width <= 0 || canvas.Height <= 0) return;

    // The cells in view, widened up and left so that merged cells reaching in are drawn too.
    const int reach = grid.HasMergedCells() ? grid.LargestSpan() - 1 : 0;
    const int c0 = std::max(0, view.ScrollX / z - reach), r0 = std::max(0, view.ScrollY / z - reach);
    // The + 1 takes in the partly visible last unit.
    const int c1 = std::min(grid.Columns(), (view.ScrollX + canvas.Width) / z + 1);
    const int r1 = std::min(grid.Rows(), (view.ScrollY + canvas.Height) / z + 1);

    // Ordinary grid lines first (the left and top edge of every unit), then each cell's marks.
    for (int r = std::max(r0, view.ScrollY / z); r < r1; ++r) HLine(canvas, 0, gridW - view.ScrollX, r * z - view.ScrollY, GridColours::Line);
    for (int c = std::max(c0, view.ScrollX / z); c < c1; ++c) VLine(canvas, c * z - view.ScrollX, 0, gridH - view.ScrollY, GridColours::Line);
    // The closing lines sit on the grid's last pixel row and column, which no unit's top or left
    // edge reaches.
    HLine(canvas, 0, gridW - view.ScrollX, gridH - 1 - view.ScrollY, GridColours::Line);
    VLine(canvas, gridW - 1 - view.ScrollX, 0, gridH - view.ScrollY, GridColours::Line);

    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
            const TCellSpan span = grid.Span(r, c);
            // Units covered by a merged cell are skipped, because the cell's top-left unit draws
            // the whole span.
            if (span.Covered()) continue;
            const int x0 = c * z - view.ScrollX, y0 = r * z - view.ScrollY;
            const int x1 = x0 + std::max(1, span.W) * z, y1 = y0 + std::max(1, span.H) * z;
            // A cell lying wholly outside the box draws nothing.
            if (x1 <= 0 || y1 <= 0 || x0 >= canvas.Width || y0 >= canvas.Height) continue;
            const int v = grid.Value(r, c);
            if (span.Merged()) {
                // One cell: the picture shows through where the unit lines were.
                if (!(x1 <= 0 || y1 <= 0)) {
                    // The cell's inside, one pixel in from its edges and cut to the box.
                    const int ix0 = std::max(x0 + 1, 0), iy0 = std::max(y0 + 1, 0);
                    const int ix1 = std::min(x1 - 1, canvas.Width), iy1 = std::min(y1 - 1, canvas.Height);
                    // Redraw the background over the inner unit lines.
                    for (int rr = 1; rr < span.H; ++rr) {
                        const int y = y0 + rr * z;
                        if (y < iy0 || y >= iy1) continue;
                        // An inner horizontal unit line is hidden by copying the pixel row just
                        // above it, which holds background. A line on the box's first or last row
                        // is left as it is.
                        if (y + 1 < canvas.Height && y - 1 >= 0) {
                            std::uint32_t* row = canvas.Pixels.data() + std::size_t(y) * std::size_t(canvas.Width);
                            const std::uint32_t* above = row - canvas.Width;
                            for (int x = ix0; x < ix1; ++x) row[x] = above[x];
                        }
                    }
                    for (int cc = 1; cc < span.W; ++cc) {
                        const int x = x0 + cc * z;
                        // An inner vertical unit line takes the pixel to its left. x < 1 skips a
                        // line on the box's first column, which has no left neighbour.
                        if (x < ix0 || x >= ix1 || x < 1) continue;
                        for (int y = iy0; y < iy1; ++y) {
                            std::uint32_t* p = canvas.Pixels.data() + std::size_t(y) * std::size_t(canvas.Width) + std::size_t(x);
                            *p = p[-1];
                        }
                    }
                }
                // Two nested one-pixel frames give the merged cell an outline two pixels thick on
                // its outer edge.
                Frame(canvas, x0, y0, x1, y1, 1, GridColours::Merged);
                Frame(canvas, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 1, GridColours::Merged);
            }
            // Cell values: 1 is an empty cell, and 2 to 6 are groups 1 to 5.
            if (v == 1) {
                // Empty: crossed out in red.
                ThickLine(canvas, x0 + 1, y0 + 1, x1 - 3, y1 - 2, GridColours::Empty);
                ThickLine(canvas, x1 - 3, y0 + 1, x0 + 1, y1 - 2, GridColours::Empty);
            } else if (v >= 2 && v <= 6) {
                const std::uint32_t colour = GroupColour(v - 1);
                // The group frame starts one pixel in, past the grid line on the left and top. The
                // number is only drawn in cells at least 6 x 8 pixels.
                Frame(canvas, x0 + 1, y0 + 1, x1, y1, 2, colour);
                if (x1 - x0 >= 6 && y1 - y0 >= 8) GroupNumber(canvas, x0, y0, x1, y1, v - 1, colour);
            }
        }

    if (brush) {
        // The brush is cut at the grid's right and bottom edges, so a brush hanging past the last
        // unit outlines only the part on the grid. If nothing is left, no outline is drawn.
        const int x0 = brush->Column * z - view.ScrollX, y0 = brush->Row * z - view.ScrollY;
        const int x1 = std::min(gridW, (brush->Column + brush->Columns) * z) - view.ScrollX;
        const int y1 = std::min(gridH, (brush->Row + brush->Rows) * z) - view.ScrollY;
        if (x1 > x0 && y1 > y0) Frame(canvas, x0, y0, x1, y1, 2, GridColours::Brush);
    }
}

} // namespace tess
