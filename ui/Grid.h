// A table of texts with drawn cells: a title row on top and data rows below, each cell's look
// (bold, colour, alignment, a small picture, a bar, a yes/no mark) decided by the form that owns
// it through OnDrawCell. Views show it as a table; the form's logic reads and writes the texts.
#pragma once

#include "ui/Controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tess {

enum class TCellAlign { Left, Right, Center };
enum class TCellMark { None, Yes, No };

// How one cell is drawn. Colours are 0xRRGGBB.
struct TGridCellStyle {
    std::string Text;           // shown text (defaults to the cell's text)
    TCellAlign Align = TCellAlign::Left;
    bool Bold = false;
    std::uint32_t Color = 0x000000;
    std::string Picture;        // a picture file shown small before the text
    TCellMark Mark = TCellMark::None; // a yes or no sign centred in the cell instead of text
    int Bar = -1;               // a bar this many pixels long (-1: none)
    std::uint32_t BarFrom = 0x2040C0, BarTo = 0x80E0FF; // the bar's gradient
};

class TStringGrid : public TControl {
public:
    explicit TStringGrid(std::string name) : TControl(TControlKind::StringGrid, std::move(name)) {}

    int ColCount() const { return int(widths_.size()); }
    // Row 0 is the title row; data rows start at 1.
    int RowCount() const { return int(cells_.size()); }
    void SetColCount(int n);
    void SetRowCount(int n);

    const std::string& Cell(int col, int row) const;
    void SetCell(int col, int row, const std::string& text);
    // Replaces every data row at once (the title row stays) and notifies once.
    void SetRows(const std::vector<std::vector<std::string>>& rows);
    std::vector<std::string> RowTexts(int row) const;

    int ColWidth(int col) const { return col >= 0 && col < ColCount() ? widths_[std::size_t(col)] : 0; }
    void SetColWidth(int col, int width);
    int DefaultRowHeight() const { return rowHeight_; }
    void SetDefaultRowHeight(int h) { Assign(rowHeight_, h); }

    // The selected data rows, top to bottom inclusive (0, 0: nothing selected).
    int SelectionTop() const { return selTop_; }
    int SelectionBottom() const { return selBottom_; }
    void Select(int top, int bottom);
    // The current data row (0: none).
    int Row() const { return selTop_; }

    // A column that offers a list of texts when clicked (empty: none).
    std::vector<std::string>& PickList(int col);
    const std::vector<std::string>* PickListOf(int col) const;

    // The look of one cell; without a handler the text is drawn plainly.
    std::function<TGridCellStyle(int col, int row)> OnDrawCell;
    TGridCellStyle Style(int col, int row) const;
    // A click and a double click on a cell, as the user gives them.
    std::function<void(int col, int row)> OnClick;
    std::function<void(int col, int row)> OnDblClick;
    // A text chosen from a column's pick list.
    std::function<void(int col, int row, const std::string& text)> OnPick;
    void Click(int col, int row) {
        if (OnClick) OnClick(col, row);
    }
    void DblClick(int col, int row) {
        if (OnDblClick) OnDblClick(col, row);
    }
    void Pick(int col, int row, const std::string& text) {
        if (OnPick) OnPick(col, row, text);
    }
    // Asks views to draw the cells again (their look changed while the texts did not).
    void Invalidate() { Changed().Emit(); }

private:
    std::vector<std::vector<std::string>> cells_{1};
    std::vector<int> widths_;
    std::vector<std::vector<std::string>> pickLists_;
    int rowHeight_ = 20;
    int selTop_ = 0, selBottom_ = 0;
};

} // namespace tess
