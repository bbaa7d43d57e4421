// A small in-memory filling grid for driving the engine in tests.
#pragma once

#include "engine/FillingGridAccess.h"

#include <string>
#include <vector>

namespace tess::test {

// Keeps one value and one span per cell in row-major vectors of columns × rows entries. Values
// start at 0 and spans start default-constructed.
class TMemoryGrid : public IFillingGrid {
public:
    // The product columns * rows is formed as int before the size_t cast.
    TMemoryGrid(int columns, int rows)
        : columns_(columns), rows_(rows), values_(std::size_t(columns * rows), 0),
          spans_(std::size_t(columns * rows)) {}

    // Merges a block into one cell anchored at (row, column).
    void Merge(int row, int column, int w, int h) {
        // Every cell of the block gets span 0×0 and value 1, then the anchor gets span w×h and
        // value 0. For example, Merge(0, 0, 2, 2) marks (0,1), (1,0) and (1,1) and gives (0,0)
        // span 2×2. No bounds check is made here, so the block must lie inside the grid.
        for (int r = row; r < row + h; ++r)
            for (int c = column; c < column + w; ++c) {
                At(r, c) = {0, 0};
                values_[Index(r, c)] = 1;
            }
        At(row, column) = {w, h};
        values_[Index(row, column)] = 0;
    }

    int Columns() const override { return columns_; }
    int Rows() const override { return rows_; }
    // Value and Span index directly, so the cell must be inside the grid; only the two setters
    // ignore outside cells.
    int Value(int row, int column) const override { return values_[Index(row, column)]; }
    TCellSpan Span(int row, int column) const override { return spans_[Index(row, column)]; }
    void SetValue(int row, int column, int value) override {
        if (Inside(row, column)) values_[Index(row, column)] = value;
    }
    void SetSpan(int row, int column, TCellSpan span) override {
        if (Inside(row, column)) At(row, column) = span;
    }
    // Writes one character '0' + value per cell in row-major order. Returns the empty string when
    // every value is 0.
    std::string ValuesText() const override {
        std::string t;
        bool any = false;
        for (int v : values_) {
            t += char('0' + v);
            any |= v != 0;
        }
        return any ? t : std::string();
    }
    // Writes two characters per cell, width then height. Returns the empty string when every span
    // is 1×1.
    std::string SizesText() const override {
        std::string t;
        bool any = false;
        for (const TCellSpan& s : spans_) {
            t += char('0' + s.W);
            t += char('0' + s.H);
            any |= s.W != 1 || s.H != 1;
        }
        return any ? t : std::string();
    }
    void SetValuesText(const std::string& text) override {
        // Reads one digit per cell; cells past the end of the text become 0.
        for (std::size_t i = 0; i < values_.size(); ++i) values_[i] = i < text.size() ? text[i] - '0' : 0;
    }
    void SetSizesText(const std::string& text) override {
        // Reads a width-height digit pair per cell; a cell without a full pair gets TCellSpan{}.
        for (std::size_t i = 0; i < spans_.size(); ++i)
            spans_[i] = 2 * i + 1 < text.size() ? TCellSpan{text[2 * i] - '0', text[2 * i + 1] - '0'} : TCellSpan{};
    }
    // Only counts calls, so a test can check how often the engine reset the group buttons.
    void ResetGroupButtons() override { ++resets; }

    int resets = 0;

private:
    bool Inside(int r, int c) const { return r >= 0 && c >= 0 && r < rows_ && c < columns_; }
    // Row-major: cell (r, c) sits at r * columns + c.
    std::size_t Index(int r, int c) const { return std::size_t(r * columns_ + c); }
    TCellSpan& At(int r, int c) { return spans_[Index(r, c)]; }
    int columns_, rows_;
    std::vector<int> values_;
    std::vector<TCellSpan> spans_;
};

} // namespace tess::test
