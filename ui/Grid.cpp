/*
 * Keeps a grid's texts as rows of cell vectors, where the column count is the size of widths_ and
 * the row count is the size of cells_, with row 0 as the title row. Resizing keeps every row as
 * wide as widths_ and emits Changed. Reads outside the grid return a shared empty string, and
 * writes outside it are ignored. Style asks the form's OnDrawCell for a cell's look and falls back
 * to the cell's plain text.
 */
#include "ui/Grid.h"

#include <algorithm>

namespace tess {

namespace {
// Cell returns a reference, so out-of-range reads need this string to outlive the call.
const std::string kEmpty;
} // namespace

void TStringGrid::SetColCount(int n) {
    n = std::max(0, n);
    if (n == ColCount()) return;
    // New columns get width 64, and every row is resized with them: going from 3 to 5 columns adds
    // two 64s and two empty strings per row.
    widths_.resize(std::size_t(n), 64);
    for (auto& row : cells_) row.resize(std::size_t(n));
    Changed().Emit();
}

void TStringGrid::SetRowCount(int n) {
    // At least one row is kept, so the title row always exists.
    n = std::max(1, n);
    if (n == RowCount()) return;
    cells_.resize(std::size_t(n), std::vector<std::string>(widths_.size()));
    // Only selBottom_ needs checking because selTop_ never exceeds it: with rows 2..5 selected and
    // n = 4, the selection becomes 0, 0.
    if (selBottom_ >= n) selTop_ = selBottom_ = 0;
    Changed().Emit();
}

const std::string& TStringGrid::Cell(int col, int row) const {
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) return kEmpty;
    return cells_[std::size_t(row)][std::size_t(col)];
}

void TStringGrid::SetCell(int col, int row, const std::string& text) {
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) return;
    Assign(cells_[std::size_t(row)][std::size_t(col)], text);
}

void TStringGrid::SetRows(const std::vector<std::vector<std::string>>& rows) {
    // Keeps the title row and drops every data row.
    cells_.resize(1);
    for (const auto& r : rows) {
        cells_.push_back(r);
        // Each incoming row is padded or cut to the current column count.
        cells_.back().resize(widths_.size());
    }
    if (selBottom_ >= RowCount()) selTop_ = selBottom_ = 0;
    Changed().Emit();
}

std::vector<std::string> TStringGrid::RowTexts(int row) const {
    if (row < 0 || row >= RowCount()) return {};
    return cells_[std::size_t(row)];
}

void TStringGrid::SetColWidth(int col, int width) {
    if (col < 0 || col >= ColCount()) return;
    Assign(widths_[std::size_t(col)], width);
}

void TStringGrid::Select(int top, int bottom) {
    if (top > bottom) std::swap(top, bottom);
    // Select(3, 1) becomes rows 1..3; a range touching row 0 (the title row) or running past the
    // last row clears the selection.
    if (top < 1 || bottom >= RowCount()) top = bottom = 0;
    if (top == selTop_ && bottom == selBottom_) return;
    selTop_ = top;
    selBottom_ = bottom;
    Changed().Emit();
}

std::vector<std::string>& TStringGrid::PickList(int col) {
    // Grows the list so `col` exists; a negative column maps to column 0.
    if (pickLists_.size() <= std::size_t(std::max(0, col))) pickLists_.resize(std::size_t(std::max(0, col)) + 1);
    return pickLists_[std::size_t(std::max(0, col))];
}

const std::vector<std::string>* TStringGrid::PickListOf(int col) const {
    if (col < 0 || std::size_t(col) >= pickLists_.size() || pickLists_[std::size_t(col)].empty()) return nullptr;
    return &pickLists_[std::size_t(col)];
}

TGridCellStyle TStringGrid::Style(int col, int row) const {
    TGridCellStyle s;
    if (OnDrawCell) s = OnDrawCell(col, row);
    // A handler that sets a mark or a bar keeps the text empty; only a style with no text, mark or
    // bar shows the cell's own text.
    if (s.Text.empty() && s.Mark == TCellMark::None && s.Bar < 0) s.Text = Cell(col, row);
    return s;
}

} // namespace tess
