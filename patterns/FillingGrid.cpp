/*
 * Stores the filling grid as two parallel row-major arrays, one byte value and one span per unit,
 * indexed row * columns + column. Reads clamp positions into the grid, while edits drop positions
 * outside it and set Changed so the editor's snapshot step knows to record. The text setters build
 * and check a complete replacement before touching the grid, with CheckSpans enforcing the
 * merged-cell structure. Merge, SplitCell and AnchorOf keep the rule that a merged anchor's other
 * units carry span 0 x 0. The group lists sit beside the cells, with GroupsDefined gating their
 * lookups.
 */
#include "patterns/FillingGrid.h"

#include <algorithm>
#include <charconv>

namespace tess {

namespace {
// Written after each of the five lists, the last included, so the text of five lists holds five
// separators; the reader splits on it.
constexpr std::string_view kGroupSeparator = "/#$-";
// Joins the lines inside one list; the reader also accepts CR and LF there.
constexpr char kGroupLineBreak = '\x06';
} // namespace

TFillingGrid::TFillingGrid(int columns, int rows) {
    // Negative sizes become 0, giving a grid whose arrays hold no units.
    columns_ = std::max(0, columns);
    rows_ = std::max(0, rows);
    values_.assign(std::size_t(columns_) * std::size_t(rows_), 0);
    spans_.assign(values_.size(), TCellSpan{});
}

// Needs a non-empty grid: with 0 rows the clamp range would be 0..-1, which is why Value and Span
// return early on empty arrays. On a 300 x 200 grid, (250, -5) reads (199, 0).
std::size_t TFillingGrid::ClampedIndex(int row, int column) const {
    row = std::clamp(row, 0, rows_ - 1);
    column = std::clamp(column, 0, columns_ - 1);
    return Index(row, column);
}

int TFillingGrid::Value(int row, int column) const {
    if (values_.empty()) return 0;
    return values_[ClampedIndex(row, column)];
}

TCellSpan TFillingGrid::Span(int row, int column) const {
    if (spans_.empty()) return {};
    return spans_[ClampedIndex(row, column)];
}

void TFillingGrid::SetValue(int row, int column, int value) {
    if (!Inside(row, column)) return;
    // Out-of-range values are pinned, so 9 is stored as 6 and -1 as 0.
    values_[Index(row, column)] = std::uint8_t(std::clamp(value, 0, 6));
    Changed = true;
}

void TFillingGrid::SetSpan(int row, int column, TCellSpan span) {
    if (!Inside(row, column)) return;
    // Each side is pinned to 0..kMaxCellSpan on its own, with no structure check here, so callers
    // keep the merged-cell rules themselves.
    span.W = std::clamp(span.W, 0, kMaxCellSpan);
    span.H = std::clamp(span.H, 0, kMaxCellSpan);
    spans_[Index(row, column)] = span;
    Changed = true;
}

int TFillingGrid::LargestSpan() const {
    // Starting at 1 means an empty or all-covered grid still reports 1.
    int largest = 1;
    for (const TCellSpan& s : spans_) largest = std::max({largest, s.W, s.H});
    return largest;
}

bool TFillingGrid::HasMergedCells() const {
    return std::any_of(spans_.begin(), spans_.end(), [](const TCellSpan& s) { return s.Merged(); });
}

void TFillingGrid::Resize(int rows, int columns) {
    if (rows == rows_ && columns == columns_) return;
    *this = [&] {
        // A fresh grid replaces this one whole, so values and spans are lost while the group lists
        // carry over; Changed is set after the assignment because the fresh grid starts with it
        // false.
        TFillingGrid fresh(columns, rows);
        fresh.GroupLists = std::move(GroupLists);
        fresh.GroupsDefined = GroupsDefined;
        return fresh;
    }();
    Changed = true;
}

void TFillingGrid::Clear() {
    std::fill(values_.begin(), values_.end(), 0);
    std::fill(spans_.begin(), spans_.end(), TCellSpan{});
    Changed = true;
}

std::string TFillingGrid::ValuesText() const {
    // An all-zero grid gives an empty text, which SetValuesText reads back as all 0.
    if (std::all_of(values_.begin(), values_.end(), [](std::uint8_t v) { return v == 0; })) return {};
    std::string text(values_.size(), '0');
    for (std::size_t i = 0; i < values_.size(); ++i) text[i] = char('0' + values_[i]);
    return text;
}

std::string TFillingGrid::SizesText() const {
    if (!HasMergedCells()) return {};
    // Sides above 9 go past '9' into the following ASCII characters, so a width of 12 is written
    // as '<'.
    std::string text(spans_.size() * 2, '1');
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        text[2 * i] = char('0' + spans_[i].W);
        text[2 * i + 1] = char('0' + spans_[i].H);
    }
    return text;
}

std::optional<std::string> TFillingGrid::SetValuesText(std::string_view text) {
    // Everything is checked before the first write, so a refused text leaves the grid as it was.
    if (text.size() > values_.size())
        return "the values text holds " + std::to_string(text.size()) + " cells, the grid " +
               std::to_string(values_.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '6') return "unknown cell value at cell " + std::to_string(i);
    // Units past the end of a shorter text become 0: "11" on a 3 x 2 grid empties the first two
    // units of the top row and fills the other four.
    for (std::size_t i = 0; i < values_.size(); ++i) values_[i] = i < text.size() ? std::uint8_t(text[i] - '0') : 0;
    Changed = true;
    return std::nullopt;
}

std::optional<std::string> TFillingGrid::SetSizesText(std::string_view text) {
    std::vector<int> numbers;
    // A '|' anywhere selects the decimal form, so "12|3|1|1|" gives 12 x 3 and 1 x 1 for the first
    // two units; otherwise each character is one number.
    if (text.find('|') != std::string_view::npos) {
        // Decimal numbers, each followed by "|".
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t bar = text.find('|', start);
            if (bar == std::string_view::npos) return "the sizes text ends without \"|\"";
            int n = 0;
            const auto r = std::from_chars(text.data() + start, text.data() + bar, n);
            // An empty word between bars, as in "||", fails here too, because from_chars needs at
            // least one digit.
            if (r.ec != std::errc() || r.ptr != text.data() + bar) return "the sizes text holds a word that is not a number";
            numbers.push_back(n);
            // Reading stops once the count passes what the grid can hold, and the size check below
            // then refuses the text.
            if (numbers.size() > 2 * spans_.size()) break;
            start = bar + 1;
        }
    } else {
        numbers.reserve(text.size());
        // Characters below '0' give negative numbers, which the range check below refuses.
        for (char ch : text) numbers.push_back(int(static_cast<unsigned char>(ch)) - '0');
    }
    if (numbers.size() % 2 != 0) return "the sizes text ends in the middle of a cell";
    if (numbers.size() / 2 > spans_.size())
        return "the sizes text holds " + std::to_string(numbers.size() / 2) + " cells, the grid " +
               std::to_string(spans_.size());
    std::vector<TCellSpan> spans(spans_.size());
    for (std::size_t i = 0; i < numbers.size() / 2; ++i) {
        const int w = numbers[2 * i], h = numbers[2 * i + 1];
        if (w < 0 || h < 0 || w > kMaxCellSpan || h > kMaxCellSpan)
            return "cell " + std::to_string(i) + " has a size outside 0..64";
        spans[i] = {w, h};
    }
    // The whole array is checked before it replaces spans_, so a refused text changes nothing;
    // values are left to SetValuesText.
    if (auto fault = CheckSpans(spans, columns_, rows_)) return fault;
    spans_ = std::move(spans);
    Changed = true;
    return std::nullopt;
}

std::optional<std::string> CheckSpans(const std::vector<TCellSpan>& spans, int columns, int rows) {
    if (spans.size() != std::size_t(columns) * std::size_t(rows)) return "the sizes do not match the grid";
    // One flag per unit, set when an anchor or ordinary cell claims it; a second claim is an
    // overlap.
    std::vector<std::uint8_t> owned(spans.size(), 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const TCellSpan s = spans[std::size_t(r) * std::size_t(columns) + std::size_t(c)];
            // Covered units claim nothing themselves and are only marked when an anchor reaching
            // over them is visited.
            if (s.Covered()) continue;
            // The text is made only for a fault: a grid of millions of cells is checked often.
            const auto where = [r, c] {
                return "the cell at row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1);
            };
            if (s.W < 1 || s.H < 1 || s.W > kMaxCellSpan || s.H > kMaxCellSpan) return where() + " has an invalid size";
            if (r + s.H > rows || c + s.W > columns) return where() + " reaches outside the grid";
            // A 2 x 2 anchor at row 0, column 0 marks four units, so a 1 x 1 cell at row 0, column
            // 1 then finds its own unit taken.
            for (int y = r; y < r + s.H; ++y)
                for (int x = c; x < c + s.W; ++x) {
                    std::uint8_t& o = owned[std::size_t(y) * std::size_t(columns) + std::size_t(x)];
                    if (o) return where() + " overlaps another cell";
                    o = 1;
                }
        }
    return std::nullopt;
}

bool TFillingGrid::Merge(int row, int column, int w, int h) {
    // Every check runs before the first write, so a refused merge leaves the grid unchanged.
    if (w < 1 || h < 1 || w > kMaxCellSpan || h > kMaxCellSpan) return false;
    if (!Inside(row, column) || !Inside(row + h - 1, column + w - 1)) return false;
    for (int r = row; r < row + h; ++r)
        for (int c = column; c < column + w; ++c) {
            const TCellSpan s = spans_[Index(r, c)];
            // An ordinary 1 x 1 unit is accepted, but any merged anchor or covered unit inside the
            // block refuses the merge, so merging never swallows an existing merged cell.
            if (s.Covered() || s.Merged()) return false;
        }
    for (int r = row; r < row + h; ++r)
        for (int c = column; c < column + w; ++c) {
            values_[Index(r, c)] = 1;
            spans_[Index(r, c)] = {0, 0};
        }
    // The anchor's value is reset after the loop set it to 1, so a merge always yields a filled
    // cell whatever the units held.
    values_[Index(row, column)] = 0;
    spans_[Index(row, column)] = {w, h};
    Changed = true;
    return true;
}

int TFillingGrid::SplitCell(int row, int column, int newAnchorValue) {
    if (!Inside(row, column)) return 0;
    const TCellSpan span = spans_[Index(row, column)];
    // An ordinary or covered unit returns 1 with nothing changed.
    if (!span.Merged()) return 1;
    // A side of one unit is not halved (halving would give it a zero size and leave units
    // uncovered); it stays whole and only the other side is cut.
    const int wl = span.W > 1 ? span.W / 2 : span.W;
    const int hl = span.H > 1 ? span.H / 2 : span.H;
    // A 5 x 3 cell gives wl 2, wr 3, hl 1, hr 2: the anchor keeps 2 x 1 and new anchors of 3 x 1,
    // 2 x 2 and 3 x 2 follow, four parts. A 1 x 4 cell gives wr 0, so only the anchor as 1 x 2 and
    // one 1 x 2 below it, two parts.
    const int wr = span.W - wl;
    const int hr = span.H - hl;
    int parts = 1;
    // The original anchor keeps its value. The units inside each part that are not its anchor are
    // already covered, so they need no change.
    SetSpan(row, column, {wl, hl});
    auto anchor = [&](int r, int c, TCellSpan s) {
        SetValue(r, c, newAnchorValue);
        SetSpan(r, c, s);
        ++parts;
    };
    if (wr > 0) anchor(row, column + wl, {wr, hl});
    if (hr > 0) anchor(row + hl, column, {wl, hr});
    if (wr > 0 && hr > 0) anchor(row + hl, column + wl, {wr, hr});
    return parts;
}

std::optional<std::pair<int, int>> TFillingGrid::AnchorOf(int row, int column) const {
    if (!Inside(row, column)) return std::nullopt;
    if (!spans_[Index(row, column)].Covered()) return std::pair{row, column};
    // Walks rows upward from the unit and, in each row, columns leftward, at most 64 each way
    // since no span is longer. The first merged anchor whose extent reaches the unit is returned.
    for (int r = row; r >= 0 && row - r < kMaxCellSpan; --r)
        for (int c = column; c >= 0 && column - c < kMaxCellSpan; --c) {
            const TCellSpan s = spans_[Index(r, c)];
            if (s.Merged() && r + s.H > row && c + s.W > column) return std::pair{r, c};
        }
    return std::nullopt;
}

void TFillingGrid::RecomputeGroupsDefined() {
    GroupsDefined = std::any_of(GroupLists.begin(), GroupLists.end(), [](const auto& l) { return !l.empty(); });
}

int TFillingGrid::GroupOf(std::string_view path) const {
    if (!GroupsDefined) return 0;
    // Lists are tried from the fifth down, so a path listed in several groups gets the highest
    // group's value.
    for (int g = 4; g >= 0; --g) {
        const auto& list = GroupLists[std::size_t(g)];
        if (std::find(list.begin(), list.end(), path) != list.end()) return g + 2;
    }
    return 0;
}

std::string TFillingGrid::GroupListsText() const {
    if (!GroupsDefined) return {};
    std::string text;
    for (const auto& list : GroupLists) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Lines are joined with no break after the last; an empty list adds only its
            // separator.
            if (i) text += kGroupLineBreak;
            text += list[i];
        }
        text += kGroupSeparator;
    }
    return text;
}

void TFillingGrid::SetGroupListsText(std::string_view text) {
    // Lists are cleared first, so a text with fewer than five parts leaves the rest empty.
    for (auto& list : GroupLists) list.clear();
    std::size_t start = 0;
    for (std::size_t g = 0; g < GroupLists.size() && start < text.size(); ++g) {
        std::size_t end = text.find(kGroupSeparator, start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view part = text.substr(start, end - start);
        std::size_t lineStart = 0;
        while (lineStart < part.size()) {
            std::size_t lineEnd = part.find_first_of("\x06\r\n", lineStart);
            if (lineEnd == std::string_view::npos) lineEnd = part.size();
            // Empty lines are skipped, so a CR LF pair yields one line and blank lines add no
            // entry.
            if (lineEnd > lineStart) GroupLists[g].emplace_back(part.substr(lineStart, lineEnd - lineStart));
            lineStart = lineEnd + 1;
        }
        start = end + kGroupSeparator.size();
    }
    RecomputeGroupsDefined();
}

// Covered units hold 1, so only anchors and ordinary filled units count here; EmptyCount then
// includes group values 2..6.
int TFillingGrid::FilledCount() const { return int(std::count(values_.begin(), values_.end(), std::uint8_t(0))); }
int TFillingGrid::EmptyCount() const { return int(values_.size()) - FilledCount(); }

} // namespace tess
