// The arithmetic behind the main window's size fields, kept apart from the controls so that
// each rule can be checked on its own.
#pragma once

#include <cstdint>
#include <string>

namespace tess {

// A number as the window's labels show it: `decimals` places after a "." and a blank between
// the lowest `groups` + 1 groups of three digits ("### ### ##0" is groups 2, "# ##0.00" is
// groups 1 with 2 decimals); higher digits join the first group. Rounded half away from zero.
std::string FormatGrouped(long double value, int decimals, int groups);

// The printable area of a paper in pixels: each side at d dots per inch less its margin (12 %
// of the short side, 16.8 % of the long side, both truncated).
struct TPaperArea {
    int Width = 0;
    int Height = 0;
};
TPaperArea PrintableArea(int dpi, int shortMm, int longMm, bool portrait);

// Cells across and down of cellW x cellH pixels that fill an area with the source's aspect
// ratio (1 when there is no source), rounded half to even.
struct TCellCounts {
    int X = 0;
    int Y = 0;
};
TCellCounts FitCellsToArea(TPaperArea area, int cellW, int cellH, double sourceAspect);

// What the minimal distance field shows for a distance slider position: p / 5 + 1, "0" at 0.
std::string DistanceText(int position);

// The colour detail lowered (not below 2) while the comparison memory of n cell images,
// ((min(w, D) x min(h, D) x 4 + 100) x n) div 1000 KB, is not below the budget.
int ColorDetailWithinBudget(int detail, int cellW, int cellH, std::int64_t images, std::int64_t budgetKB);
std::int64_t CompareMemoryKB(int detail, int cellW, int cellH, std::int64_t images);

// The value of a size field: digits only, at most 1,000,000,000; empty or 0 counts as 1.
// False for other text.
bool ReadSizeField(const std::string& text, std::int64_t& value);
// The value of a size field for the window's labels: 1 for text that is not a size.
std::int64_t SizeFieldOrOne(const std::string& text);
// The file size estimate of a width x height picture in KB, trunc((W x H x 3 + 999) / 1000),
// held at the largest 64-bit value instead of overflowing.
std::int64_t EstimateFileSizeKB(std::int64_t width, std::int64_t height);

} // namespace tess
