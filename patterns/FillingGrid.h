// The filling grid: for every cell of a rectangular mosaic, whether it is filled, left
// empty, filled only from one of five image groups, or merged with its neighbours into
// one larger cell.
//
// Each unit holds a value and a span. Values: 0 filled normally; 1 empty (span not 0 x 0)
// or covered by a merged cell (span 0 x 0); 2..6 filled only from image group 1..5.
// Spans: 1 x 1 is an ordinary cell; a larger span makes the unit the top-left anchor of a
// merged cell; 0 x 0 marks a unit covered by a merged cell.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

struct TCellSpan {
    int W = 1;
    int H = 1;
    bool operator==(const TCellSpan&) const = default;
    bool Covered() const { return W == 0 && H == 0; }
    bool Merged() const { return W > 1 || H > 1; }
};

// Largest merged cell side the text forms can carry (one printable character per number).
constexpr int kMaxCellSpan = 64;
// Grids larger than this are refused when read from a file or a project.
constexpr int kMaxGridSide = 10000;
constexpr std::int64_t kMaxGridCells = 4'000'000;

class TFillingGrid {
public:
    TFillingGrid() : TFillingGrid(300, 200) {}
    TFillingGrid(int columns, int rows);

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }

    // Lookups clamp the position into the grid: a row beyond the last reads the last row.
    int Value(int row, int column) const;
    TCellSpan Span(int row, int column) const;
    // Edits ignore positions outside the grid and set the changed flag.
    void SetValue(int row, int column, int value);
    void SetSpan(int row, int column, TCellSpan span);

    // The largest width or height of any cell, at least 1.
    int LargestSpan() const;
    bool HasMergedCells() const;

    // Resizes only when the dimensions differ; a resize discards the content.
    void Resize(int rows, int columns);
    // Every value 0, every span 1 x 1.
    void Clear();

    // Text forms shared with the project file. Values: one character '0' + value per unit,
    // row by row, empty when every value is 0. Sizes: two characters '0' + width and
    // '0' + height per unit, empty when no cell is merged.
    std::string ValuesText() const;
    std::string SizesText() const;
    // Applying a text checks it whole first: a text with more units than the grid, an
    // unknown value, a span beyond 64, a merged cell reaching outside the grid or two merged
    // cells overlapping is refused with a reason and the grid stays as it was. An empty
    // text means all 0 (values) or all 1 x 1 (sizes); a shorter text leaves the rest so.
    // The sizes reader also takes decimal numbers each followed by "|", in pairs.
    std::optional<std::string> SetValuesText(std::string_view text);
    std::optional<std::string> SetSizesText(std::string_view text);

    // Makes the block of w x h units at (row, column) one merged cell with value 0; its
    // other units become covered. Refused (false, nothing changed) when the block reaches
    // outside the grid or touches a unit that is covered or merged already.
    bool Merge(int row, int column, int w, int h);

    // Cuts the merged cell anchored at (row, column) into up to four cells that cover
    // exactly its units: each side longer than one unit is halved (the first part
    // rounded down), a side of one unit stays whole. New anchors get newAnchorValue.
    // Returns the number of cells it became (1 when the cell is not merged).
    int SplitCell(int row, int column, int newAnchorValue = 0);
    // The anchor of the merged cell covering (row, column), searched up to 64 units up
    // and left; the unit itself when it is not covered; nullopt for a stray covered unit.
    std::optional<std::pair<int, int>> AnchorOf(int row, int column) const;

    // Cell groups: five lists of image paths. Group lookups work only while the
    // groups-defined flag is set.
    std::array<std::vector<std::string>, 5> GroupLists;
    bool GroupsDefined = false;
    // Sets GroupsDefined exactly when a group list holds an image.
    void RecomputeGroupsDefined();
    // 6, 5, 4, 3 or 2 when the path is one of the lines of group list 5, 4, 3, 2 or 1
    // (checked in that order); 0 when in none, or while groups are not defined.
    int GroupOf(std::string_view path) const;
    // Each list's lines joined with CR LF followed by "/#$-", every CR LF then replaced
    // by the byte 0x06; empty while groups are not defined.
    std::string GroupListsText() const;
    void SetGroupListsText(std::string_view text);

    // Set by every edit; the editor's undo snapshots clear it.
    bool Changed = false;
    int FilledCount() const; // cells with value 0
    int EmptyCount() const;  // cells with any other value

    bool operator==(const TFillingGrid& o) const {
        return columns_ == o.columns_ && rows_ == o.rows_ && values_ == o.values_ && spans_ == o.spans_;
    }

private:
    std::size_t Index(int row, int column) const { return std::size_t(row) * std::size_t(columns_) + std::size_t(column); }
    bool Inside(int row, int column) const { return row >= 0 && column >= 0 && row < rows_ && column < columns_; }
    std::size_t ClampedIndex(int row, int column) const;

    int columns_ = 0;
    int rows_ = 0;
    std::vector<std::uint8_t> values_;
    std::vector<TCellSpan> spans_;
};

// The structure rules a span array must keep: spans within 0..64, no half-zero span,
// merged cells inside the grid and not overlapping. Returns the first fault found.
std::optional<std::string> CheckSpans(const std::vector<TCellSpan>& spans, int columns, int rows);

} // namespace tess
