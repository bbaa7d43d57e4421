// What the render engine needs of the filling grid: reading spans, the text snapshot
// taken around auto-divide passes, and the edits an auto-divide split makes.
#pragma once

#include <string>

namespace tess {

struct TCellSpan {
    int W = 1; // grid units across; 0 x 0 marks a unit covered by a merged cell
    int H = 1;
    bool operator==(const TCellSpan&) const = default;
};

class IFillingGrid {
public:
    virtual ~IFillingGrid() = default;
    virtual int Columns() const = 0;
    virtual int Rows() const = 0;
    virtual int Value(int row, int column) const = 0;
    virtual TCellSpan Span(int row, int column) const = 0;
    virtual void SetValue(int row, int column, int value) = 0;
    virtual void SetSpan(int row, int column, TCellSpan span) = 0;
    virtual std::string ValuesText() const = 0;
    virtual std::string SizesText() const = 0;
    virtual void SetValuesText(const std::string& text) = 0;
    virtual void SetSizesText(const std::string& text) = 0;
    // A new engine object asks the editor to refresh its cell-group buttons and to forget
    // that groups were in use.
    virtual void ResetGroupButtons() {}
};

// Cuts the merged cell anchored at (row, column) with span (w, h) into up to four cells
// that cover exactly its units: halves where a side is longer than one unit, one part
// where it is a single unit. New anchors other than (row, column) get the value 0.
// Returns the number of cells it became.
int SplitMergedCell(IFillingGrid& grid, int row, int column, TCellSpan span);

} // namespace tess
