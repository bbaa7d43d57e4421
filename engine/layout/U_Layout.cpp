/*
 * Turns a pattern definition into cell positions for a mosaic. PrepareLayout runs one fixed order
 * on the shared TLayout. Initialise resets and seeds, BuildCellTables draws the per-cell tables,
 * LoadPattern flattens the definition into nodes_ and picks a line per row and a node per cell,
 * and NormaliseCellSize rescales the cell size. FillPositions, ComputeBounds and BuildShapes
 * follow. Nodes lie in file order with a nesting Kind, and FindNext walks them forward until a
 * shallower Kind ends the parent. Offsets are in units of 1 to 200 per cell, converted to pixels
 * by Scaled.
 */
#include "engine/layout/U_Layout.h"

#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "base/EngineRandom.h"
#include "base/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tess {

std::int32_t Scaled(std::int64_t units, int size) {
    // 200 units make one cell size, truncated toward zero. 100 units at size 40 give 20, and -3
    // units at size 40 give -0.6, hence 0. Each call truncates separately, so summed calls can
    // differ from scaling a summed offset.
    return std::int32_t(std::trunc((long double)units / 200.0L * (long double)size));
}

namespace {


// Characters of a UTF-8 text (continuation bytes not counted).
std::size_t CharacterCount(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    // Capping at a quarter of the int64 range keeps the sum of two capped values far from
    // overflow, so Amount's running totals saturate at kMax instead of wrapping.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 4;
    const std::int64_t s = a + b;
    return s > kMax ? kMax : s;
}

std::int64_t SaturatingMul(std::int64_t a, std::int64_t b) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 4;
    // Factors of 0 or less give 0, so a group with a non-positive Repeat adds nothing. The
    // division test caps the product before it can overflow.
    if (a <= 0 || b <= 0) return 0;
    if (a > kMax / b) return kMax;
    return a * b;
}

const TLayoutNode kEmptyEntry{}; // X = Y = 1, XE = YE = 200

} // namespace

void ShowLayoutMessage(ILayoutHost* host, const std::string& text) {
    if (host) {
        host->ShowLayoutMessage(text);
        return;
    }
    // Without a host, the text goes both to the log and to standard error.
    Log(text);
    std::fprintf(stderr, "%s\n", text.c_str());
}

TLayoutSettings TLayoutSettings::From(const TMosaic& m, const TEngineOptions& options) {
    TLayoutSettings s;
    s.CellCountX = m.CellCountX;
    s.CellCountY = m.CellCountY;
    s.CellWidth = m.EffectiveCellWidth();
    s.CellHeight = m.EffectiveCellHeight();
    s.Antialias = m.Antialias;
    s.PatternName = m.PatternName;
    s.BorderSize = m.EffectiveBorderSize(); // already 0 without borders
    s.BorderColor = m.BorderColor;
    s.BorderBlur = m.BorderBlur;
    s.BorderResize = m.BorderResize;
    s.BorderColorizeIntensity = m.BorderColorizeIntensity;
    s.BackgroundColour = m.BackgoundColor;
    s.UseDifferentCellSizes = m.UseDifferentCellSizes;
    s.Grid = m.FillingGrid();
    s.UseSizeMask = m.UseSizeMask;
    s.UseSizeMaskNegative = m.UseSizeMaskNegative;
    s.SizeMaskFileName = m.SizeMaskFileName;
    // The options are copied whole into s.Options, which the cell tables and positions read later
    // through settings_.
    s.Options = options;
    s.ImageIo = m.Context().ImageIo;
    return s;
}

// ---- Shuffles -------------------------------------------------------------------------------

void MoveRun(std::vector<std::int32_t>& seq, std::size_t n, std::int64_t k, std::int64_t m) {
    // Only the last n entries of seq are touched, so entries appended before the current group
    // stay put. A k outside 0..n-1 is treated as 0.
    if (n == 0 || n > seq.size()) return;
    const std::size_t base = seq.size() - n;
    const auto at = [&](std::size_t i) { return seq[base + i]; };
    if (k < 0 || std::size_t(k) >= n) k = 0;
    std::size_t pos = std::size_t(k);
    // With m > 0, k only names a run, and the moved run is found by stepping through run starts.
    // Example: tail A A B C, k = 1, m = 1. Starts are 0, 2 and 3; only 0 and 2 lie before the last
    // entry, so cycle = 2. k is in run 0, the next run is 1, and (1 + 0) % 2 = 1, so B moves,
    // giving A A C B.
    if (m > 0) {
        if (n == 1) {
            pos = 0;
        } else {
            // Runs of equal entries and the run holding k.
            std::vector<std::size_t> starts;
            std::size_t runOfK = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (i == 0 || at(i) != at(i - 1)) starts.push_back(i);
                if (i == pos) runOfK = starts.size() - 1;
            }
            // Stepping past a run lands on the start of the next one, or on 0 when the walk
            // reaches the last entry; so after the first step k only visits the runs that start
            // before the last entry, in a cycle.
            std::size_t cycle = 0;
            while (cycle < starts.size() && starts[cycle] < n - 1) ++cycle;
            const auto next = [&](std::size_t j) { return j + 1 < cycle ? j + 1 : std::size_t(0); };
            std::size_t run = next(runOfK);
            run = (run + std::size_t((m - 1) % std::int64_t(cycle))) % cycle;
            pos = starts[run];
        }
    }
    // The run around pos is widened to all equal neighbours and rotated to the end of seq. With m
    // = 0 and k = 1 in A A B C, both A entries move, giving B C A A.
    std::size_t a = pos, b = pos + 1;
    while (a > 0 && at(a - 1) == at(pos)) --a;
    while (b < n && at(b) == at(pos)) ++b;
    std::rotate(seq.begin() + std::ptrdiff_t(base + a), seq.begin() + std::ptrdiff_t(base + b), seq.end());
}

void RowShuffle(TEngineRandom& random, std::vector<std::int32_t>& seq, std::size_t n) {
    if (n > seq.size()) return;
    // A row shuffle makes n / 2 moves, with m drawn against n·n (capped at the int32 maximum).
    // ColumnShuffle makes n·n moves with m drawn against n. Both do nothing when n exceeds the
    // sequence.
    const std::int64_t moves = std::int64_t(n / 2);
    const std::int64_t nn = std::int64_t(n) * std::int64_t(n);
    const std::int32_t range = nn > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                                              : std::int32_t(nn);
    for (std::int64_t i = 0; i < moves; ++i) {
        const std::int64_t k = random.Next(std::int32_t(n));
        const std::int64_t m = random.Next(range);
        MoveRun(seq, n, k, m);
    }
}

void ColumnShuffle(TEngineRandom& random, std::vector<std::int32_t>& seq, std::size_t n) {
    if (n > seq.size()) return;
    const std::int64_t moves = std::int64_t(n) * std::int64_t(n);
    for (std::int64_t i = 0; i < moves; ++i) {
        const std::int64_t k = random.Next(std::int32_t(n));
        const std::int64_t m = random.Next(std::int32_t(n));
        MoveRun(seq, n, k, m);
    }
}

// ---- Node search ------------------------------------------------------------------------------

int TLayout::FindNext(int i, int kind, int useAs, bool wrap, int restart) const {
    // The scan starts after i, so i = -1 starts at node 0. Deeper nodes (Kind above kind) are
    // skipped. Running off the end stops the scan, or with wrap resumes at restart clamped into
    // the list.
    const int n = int(nodes_.size());
    if (n == 0) return -1;
    int examined = 0;
    int j = i + 1;
    for (;;) {
        if (j < 0) j = 0;
        if (j >= n) {
            if (!wrap) return -1;
            j = std::clamp(restart, 0, n - 1);
        }
        const TLayoutNode& node = nodes_[std::size_t(j)];
        if (node.Kind < kind) return -1; // the scan left the parent
        // Skipped nodes count too, so a wrapping scan that never matches still ends after
        // kMaxSearch nodes.
        if (++examined > kMaxSearch) return -1;
        if (node.Kind == kind && (useAs < 0 || node.UseAs == useAs)) return j;
        ++j;
    }
}

std::int64_t TLayout::Amount(int i, int kind, int useAs) const {
    std::int64_t total = 0;
    // Each matching group counts its Repeat times the summed Repeat of its children, the next
    // deeper Kind. A group with Repeat 2 and children of Repeat 3 and 1 counts 8. Negative child
    // repeats count as 0.
    for (int g = FindNext(i, kind, useAs); g >= 0; g = FindNext(g, kind, useAs)) {
        std::int64_t children = 0;
        for (int c = FindNext(g, kind + 1, -1); c >= 0; c = FindNext(c, kind + 1, -1))
            children = SaturatingAdd(children, std::max<std::int64_t>(0, nodes_[std::size_t(c)].Repeat));
        total = SaturatingAdd(total, SaturatingMul(nodes_[std::size_t(g)].Repeat, children));
    }
    return total;
}

void TLayout::UseGroup(int g, std::vector<std::int32_t>& out, std::size_t limit) const {
    const TLayoutNode& group = nodes_[std::size_t(g)];
    // One use appends each child's node index Repeat times in node order, and the group is used
    // Repeat times, all cut at limit. Repeat 2 with children x (2) and y (1) gives x x y x x y.
    for (std::int64_t use = 0; use < group.Repeat && out.size() < limit; ++use) {
        const std::size_t before = out.size();
        for (int c = FindNext(g, group.Kind + 1, -1); c >= 0 && out.size() < limit; c = FindNext(c, group.Kind + 1, -1))
            for (std::int64_t k = 0; k < nodes_[std::size_t(c)].Repeat && out.size() < limit; ++k) out.push_back(c);
        if (out.size() == before) break; // further uses add nothing either
    }
}

int TLayout::UseAllGroups(int parent, int kind, int useAs, std::vector<std::int32_t>& out, std::size_t limit) const {
    // Returns the last group used, or -1 when none matched, so callers can read that group's
    // Random flag.
    int last = -1;
    for (int g = FindNext(parent, kind, useAs); g >= 0 && out.size() < limit; g = FindNext(g, kind, useAs)) {
        UseGroup(g, out, limit);
        last = g;
    }
    return last;
}

// ---- Sequences ----------------------------------------------------------------------------------

void TLayout::BuildRowSequence() {
    // rowSequence_ receives at most countY_ line node indices, children of line groups. It can end
    // shorter when the groups run out, and BuildCellPatterns then reports the missing cells.
    rowSequence_.clear();
    std::vector<std::int32_t>& rows = rowSequence_;
    const std::size_t count = std::size_t(std::max(0, countY_));
    const auto shuffleIfRandom = [&](int lastGroup, std::size_t start) {
        // Only the entries appended from start on are shuffled, and only if the last group used is
        // Random. The shuffles draw from the generator as seeded in Initialise, since every cell
        // table restores the state it found.
        if (lastGroup >= 0 && nodes_[std::size_t(lastGroup)].Random) RowShuffle(*random_, rows, rows.size() - start);
    };

    // First
    if (Amount(-1, pkLineGroup, uaFirst) > 0) {
        const std::size_t start = rows.size();
        shuffleIfRandom(UseAllGroups(-1, pkLineGroup, uaFirst, rows, count), start);
    }
    // Middle: the Middle groups in node order, over and over.
    const std::int64_t last = Amount(-1, pkLineGroup, uaLast);
    // Rows the Last groups need are held back from the Middle. With 10 rows and Last groups giving
    // 3, the Middle fills up to 7 rows. If Last needs all rows or more, middleEnd is 0.
    const std::size_t middleEnd = std::int64_t(count) > last ? std::size_t(std::int64_t(count) - last) : 0;
    if (rows.size() < middleEnd) {
        const std::size_t start = rows.size();
        int g = -1, lastUsed = -1;
        std::size_t idle = 0;
        while (rows.size() < middleEnd) {
            // With wrap and restart 0, the scan returns to node 0 after the end of the list, so
            // the Middle groups repeat in node order.
            g = FindNext(g, pkLineGroup, uaMiddle, true, 0);
            if (g < 0) break;
            const std::size_t before = rows.size();
            UseGroup(g, rows, middleEnd);
            lastUsed = g;
            // Groups that produce nothing cannot fill the rows: give up after a full round.
            idle = rows.size() == before ? idle + 1 : 0;
            // idle counts consecutive groups that added nothing. More of them than there are nodes
            // means a whole round added no rows.
            if (idle > nodes_.size()) break;
        }
        shuffleIfRandom(lastUsed, start);
    }
    // Last
    if (last > 0 && rows.size() < count) {
        const std::size_t start = rows.size();
        shuffleIfRandom(UseAllGroups(-1, pkLineGroup, uaLast, rows, count), start);
    }
}

void TLayout::BuildCellPatterns() {
    std::vector<std::int32_t> cells;
    const std::size_t columns = std::size_t(std::max(0, countX_));
    // cells collects one node index per cell, row by row, for each line of rowSequence_. First and
    // Last groups stop at the row's end, and Middle groups stop at middleEnd.
    cells.reserve(columns * rowSequence_.size());
    const auto shuffleIfRandom = [&](int lastGroup, std::size_t start) {
        if (lastGroup >= 0 && nodes_[std::size_t(lastGroup)].Random) ColumnShuffle(*random_, cells, cells.size() - start);
    };
    for (const std::int32_t line : rowSequence_) {
        const std::size_t rowStart = cells.size();
        const std::size_t rowEnd = rowStart + columns;
        // First
        if (Amount(line, pkPatternGroup, uaFirst) > 0) {
            const std::size_t start = cells.size();
            shuffleIfRandom(UseAllGroups(line, pkPatternGroup, uaFirst, cells, rowEnd), start);
        }
        // Middle: passes over the line's Middle groups, each pass shuffled on its own.
        const std::int64_t last = Amount(line, pkPatternGroup, uaLast);
        // The same reservation as for rows, per line: the columns minus what the line's Last
        // groups give, counted from rowStart.
        const std::size_t middleEnd =
            std::int64_t(columns) > last ? rowStart + std::size_t(std::int64_t(columns) - last) : rowStart;
        // Each pass appends all Middle groups once and is shuffled on its own, so no entry moves
        // between passes. kMaxColumnPasses caps the number of passes.
        for (int pass = 0; pass < kMaxColumnPasses && cells.size() < middleEnd; ++pass) {
            const std::size_t start = cells.size();
            const int lastUsed = UseAllGroups(line, pkPatternGroup, uaMiddle, cells, middleEnd);
            shuffleIfRandom(lastUsed, start);
            if (cells.size() == start) break; // no Middle group adds anything
        }
        while (cells.size() < middleEnd) cells.push_back(cells.empty() ? -1 : cells.back());
        // Last
        if (last > 0 && cells.size() < rowEnd) {
            const std::size_t start = cells.size();
            shuffleIfRandom(UseAllGroups(line, pkPatternGroup, uaLast, cells, rowEnd), start);
        }
    }
    const std::size_t expected = columns * std::size_t(std::max(0, countY_));
    // A mismatch is only reported, and the layout goes on with the entries it has.
    if (cells.size() != expected) ShowLayoutMessage(host_, kPatternCountMessage);
    // Missing entries read as cells without a pattern.
    cellPatterns_.assign(expected, TCellPattern{});
    for (std::size_t i = 0; i < expected && i < cells.size(); ++i) cellPatterns_[i].Node = cells[i];
}

// ---- Preparation ------------------------------------------------------------------------------

void TLayout::Initialise(const TLayoutSettings& settings, std::int32_t seed) {
    // Release resets every table, sequence and flag, so nothing from an earlier mosaic survives.
    Release();
    settings_ = settings;
    countX_ = std::max(0, settings.CellCountX);
    countY_ = std::max(0, settings.CellCountY);
    cellW_ = settings.CellWidth;
    cellH_ = settings.CellHeight;
    // Seeding here fixes the state each cell table saves and restores, so equal seeds and settings
    // give equal tables and shuffles.
    random_->Seed(seed);
    bounds_ = {};
    borderColorize_ = 0.5;
    const int jitter = settings.Options.PositionJitter;
    // Both ranges come from the cell width before NormaliseCellSize changes it. A width of 40 with
    // PositionJitter 25 gives 10 pixels on each axis.
    jitterRangeX_ = jitterRangeY_ = int(std::trunc((long double)cellW_ * jitter / 100.0L));
    draw_ = {};
    draw_.outerColour = settings.BackgroundColour;
    draw_.seamless = settings.Options.SeamlessMode;
    // Shadow shifts are copied only with drop shadows on. Otherwise they keep draw_'s reset
    // values.
    if (settings.Options.DropShadows) {
        draw_.shiftXPercent = settings.Options.ShadowX;
        draw_.shiftYPercent = settings.Options.ShadowY;
    }
    prepared_ = true;
}

TPatternDefinition TLayout::ReadPattern(const std::string& fileName) {
    TPatternDefinition def;
    const TPatternReadResult result = LoadPatternFile(fileName, def);
    // Unreadable files and empty definitions throw TLayoutError. A truncated file is only logged,
    // and its partial definition is used.
    if (!result.Usable()) throw TLayoutError("Pattern file \"" + fileName + "\" cannot be read: " + result.Message);
    if (def.Empty()) throw TLayoutError("Pattern file \"" + fileName + "\" holds no pattern");
    if (result.Status == TPatternReadStatus::Truncated) LogError("LoadPattern", fileName + ": " + result.Message);
    return def;
}

void TLayout::LoadPattern() { UsePattern(ReadPattern(settings_.PatternName)); }

void TLayout::UsePattern(TPatternDefinition definition) {
    // nodes_ mirrors definition_ in file order, so the node indices in rowSequence_ and
    // cellPatterns_ are positions in this list. Source points into definition_, which is replaced
    // only here and in Release.
    definition_ = std::move(definition);
    nodes_.clear();
    lineCount_ = 0;
    for (const TPatternNode* p : PatternNodesInFileOrder(definition_)) {
        TLayoutNode n;
        n.Kind = p->Record.Kind;
        n.Repeat = p->Record.RepeatCount;
        n.UseAs = p->Record.UseAs;
        n.Random = p->Record.Random != 0;
        n.Source = p;
        if (n.Kind == pkPattern && p->Image) {
            // Only pattern nodes with an image carry offsets, truncated to whole units. All other
            // nodes keep TLayoutNode's defaults.
            n.X = int(std::trunc(p->Image->OffsetX));
            n.Y = int(std::trunc(p->Image->OffsetY));
            n.XE = int(std::trunc(p->Image->OffsetXE));
            n.YE = int(std::trunc(p->Image->OffsetYE));
        }
        if (n.Kind == pkLine) ++lineCount_;
        nodes_.push_back(n);
    }
    if (!nodes_.empty() && host_)
        host_->PatternLoaded(definition_.MultiX, definition_.MultiY, definition_.StretchCellImages);
    // Both sequences read countX_, countY_ and the seeded generator, so Initialise has to run
    // before a pattern is used.
    BuildRowSequence();
    BuildCellPatterns();
}

const TLayoutNode& TLayout::EntryNode(int c, int r) const {
    // A cell outside the grid, beyond the table or without a valid node reads as kEmptyEntry, so
    // callers always get a node.
    if (c < 0 || r < 0 || c >= countX_ || r >= countY_) return kEmptyEntry;
    const std::size_t i = std::size_t(c) + std::size_t(r) * std::size_t(countX_);
    if (i >= cellPatterns_.size()) return kEmptyEntry;
    const int node = cellPatterns_[i].Node;
    if (node < 0 || std::size_t(node) >= nodes_.size()) return kEmptyEntry;
    return nodes_[std::size_t(node)];
}

void TLayout::NormaliseCellSize() {
    // Offsets of a definition may overlap so much that a row of shapes spans nothing, or
    // almost nothing; such a definition would ask for cells of negative or gigantic size.
    const auto normalise = [](int count, int size, std::int64_t s) {
        // A zero span is taken as one unit, so such a definition fails the size checks below
        // instead of dividing by zero.
        if (s == 0) s = 1;
        if (s < 0) throw TLayoutError("The pattern's offsets leave no room for its cells");
        // The size scales by count·200 over the span. For 4 columns where all but the first start
        // at 51, s = 200 + 3·150 = 650, and a size of 40 becomes 800 / 650 · 40, rounded to 49.
        const long double v = std::nearbyint((long double)count * 200.0L / (long double)s * (long double)size);
        if (v < 1.0L || v > (long double)kMaxNormalisedCellSize || v > 16.0L * std::max(1, size))
            throw TLayoutError("The pattern's offsets give cells of " + std::to_string((long long)std::min(v, 1e12L)) +
                               " pixels for a cell size of " + std::to_string(size));
        return int(v);
    };
    std::int64_t sx = 0;
    // Only row 0 and column 0 are measured. The first entry counts from unit 1 and the last runs
    // to unit 200, whatever their own offsets say.
    for (int i = 0; i < countX_; ++i) {
        const TLayoutNode& e = EntryNode(i, 0);
        const int xe = i == countX_ - 1 ? 200 : e.XE;
        sx += xe - (i == 0 ? 1 : e.X) + 1;
    }
    std::int64_t sy = 0;
    for (int j = 0; j < countY_; ++j) {
        const TLayoutNode& e = EntryNode(0, j);
        const int ye = j == countY_ - 1 ? 200 : e.YE;
        sy += ye - (j == 0 ? 1 : e.Y) + 1;
    }
    cellW_ = normalise(countX_, cellW_, sx);
    cellH_ = normalise(countY_, cellH_, sy);
}

TLayoutPoint TLayout::ComputeNoGap(int c, int r) const {
    std::int64_t x = 0, y = 0;
    // c == countX_ asks for the far edge: the last cell's term 201 - X makes it run to unit 200.
    // Inside the grid, x is the sum of the preceding cells' widths minus this cell's X, each
    // converted by Scaled. The y axis follows the same rules down column c.
    if (c == countX_ && c > 0) {
        for (int i = 0; i <= c - 2; ++i) {
            const TLayoutNode& e = EntryNode(i, r);
            x += Scaled(e.XE - e.X + 1, cellW_);
        }
        x += Scaled(201 - EntryNode(c - 1, r).X, cellW_);
    } else {
        for (int i = 0; i < c; ++i) {
            const TLayoutNode& e = EntryNode(i, r);
            x += Scaled(e.XE - e.X + 1, cellW_);
        }
        x += Scaled(-EntryNode(c, r).X, cellW_);
    }
    if (r == countY_ && r > 0) {
        for (int j = 0; j <= r - 2; ++j) {
            const TLayoutNode& e = EntryNode(c, j);
            y += Scaled(e.YE - e.Y + 1, cellH_);
        }
        y += Scaled(201 - EntryNode(c, r - 1).Y, cellH_);
    } else {
        for (int j = 0; j < r; ++j) {
            const TLayoutNode& e = EntryNode(c, j);
            y += Scaled(e.YE - e.Y + 1, cellH_);
        }
        y += Scaled(-EntryNode(c, r).Y, cellH_);
    }
    // Jitter is added here too. For the far corner JitterOf finds no entry, so only the seamless
    // centring shift applies.
    return ApplyJitter(c, r, {std::int32_t(x), std::int32_t(y)});
}

TLayoutPoint TLayout::ApplyJitter(int c, int r, TLayoutPoint p) const {
    if (jitter_.empty()) return p;
    TLayoutPoint d = JitterOf(c, r);
    if (settings_.Options.SeamlessMode) {
        // In seamless mode the offsets are centred on zero: with a range of 10, each drawn offset
        // is shifted by -5.
        d.X -= jitterRangeX_ / 2;
        d.Y -= jitterRangeY_ / 2;
    }
    return {p.X + d.X, p.Y + d.Y};
}

TLayoutPoint TLayout::ApplyGap(TLayoutPoint p) const {
    const int gap = settings_.Options.CellGapPercent;
    if (gap == 100) return p;
    // Coordinates are scaled in 64 bits and truncated toward zero: gap 90 turns 105 into 94 and
    // -105 into -94.
    return {std::int32_t(std::int64_t(p.X) * gap / 100), std::int32_t(std::int64_t(p.Y) * gap / 100)};
}

void TLayout::FillPositions() {
    const std::size_t cells = std::size_t(countX_) * std::size_t(countY_);
    positions_.assign(cells, {});
    // Running sums along every row and down every column: the same terms as ComputeNoGap,
    // without walking the row and column again for every cell.
    std::vector<std::int64_t> columnRun(std::size_t(countX_), 0);
    for (int r = 0; r < countY_; ++r) {
        std::int64_t rowRun = 0;
        for (int c = 0; c < countX_; ++c) {
            const TLayoutNode& e = EntryNode(c, r);
            const std::int64_t x = rowRun + Scaled(-e.X, cellW_);
            const std::int64_t y = columnRun[std::size_t(c)] + Scaled(-e.Y, cellH_);
            positions_[std::size_t(c) + std::size_t(r) * std::size_t(countX_)] =
                ApplyJitter(c, r, {std::int32_t(x), std::int32_t(y)});
            rowRun += Scaled(e.XE - e.X + 1, cellW_);
            columnRun[std::size_t(c)] += Scaled(e.YE - e.Y + 1, cellH_);
        }
    }
    // The far corner is computed directly, since it lies outside positions_.
    farCorner_ = ComputeNoGap(countX_, countY_);
    positionsFilled_ = true;
}

TLayoutPoint TLayout::CellPositionNoGap(int c, int r) {
    // Every position request also sets draw_'s rotation for that cell, so draw_ describes the last
    // cell asked for, including during ComputeBounds' loop.
    MakeRotationCurrent(c, r);
    if (positionsFilled_) {
        if (c >= 0 && r >= 0 && c < countX_ && r < countY_)
            return positions_[std::size_t(c) + std::size_t(r) * std::size_t(countX_)];
        if (c == countX_ && r == countY_) return farCorner_;
    }
    // Requests outside the grid other than the far corner, and all requests before FillPositions,
    // are computed on the spot.
    return ComputeNoGap(c, r);
}

TLayoutPoint TLayout::CellPosition(int c, int r) { return ApplyGap(CellPositionNoGap(c, r)); }

void TLayout::ComputeBounds() {
    std::int64_t minX = 1000000, minY = 1000000, maxX = -1000000, maxY = -1000000;
    for (int r = 0; r < countY_; ++r)
        for (int c = 0; c < countX_; ++c) {
            // The extremes are over each cell's top-left corner with the gap applied. The far
            // edges add one cell size below.
            const TLayoutPoint p = CellPosition(c, r);
            minX = std::min<std::int64_t>(minX, p.X);
            minY = std::min<std::int64_t>(minY, p.Y);
            maxX = std::max<std::int64_t>(maxX, p.X);
            maxY = std::max<std::int64_t>(maxY, p.Y);
        }
    const int gap = settings_.Options.CellGapPercent;
    if (settings_.Options.SeamlessMode) {
        std::int64_t w, h;
        // With jitter, the seamless size is the cell count times the cell size. Without jitter, it
        // is the last position plus one cell. Unlike ApplyGap, the gap here rounds to nearest.
        if (!jitter_.empty()) {
            w = std::int64_t(cellW_) * countX_;
            h = std::int64_t(cellH_) * countY_;
        } else {
            w = maxX + cellW_;
            h = maxY + cellH_;
        }
        if (gap != 100) {
            w = std::int64_t(std::nearbyint((long double)w * gap / 100.0L));
            h = std::int64_t(std::nearbyint((long double)h * gap / 100.0L));
        }
        bounds_ = {0, 0, std::int32_t(w), std::int32_t(h)};
    } else {
        // Non-seamless bounds keep the smallest corner as their origin, which negative offsets or
        // jitter can push below 0.
        bounds_ = {std::int32_t(minX), std::int32_t(minY), std::int32_t(maxX + cellW_), std::int32_t(maxY + cellH_)};
    }
}

TCellPattern TLayout::CellPattern(int c, int r) const {
    if (c < 0 || r < 0 || c >= countX_ || r >= countY_) return {};
    const std::size_t i = std::size_t(c) + std::size_t(r) * std::size_t(countX_);
    return i < cellPatterns_.size() ? cellPatterns_[i] : TCellPattern{};
}

void TLayout::Release() {
    settings_ = {};
    prepared_ = false;
    countX_ = countY_ = 0;
    cellW_ = cellH_ = 0;
    jitterRangeX_ = jitterRangeY_ = 0;
    borderColorize_ = 0.5;
    draw_ = {};
    definition_.Clear();
    nodes_.clear();
    nodes_.shrink_to_fit();
    lineCount_ = 0;
    rowSequence_ = {};
    cellPatterns_ = {};
    positions_ = {};
    farCorner_ = {};
    positionsFilled_ = false;
    bounds_ = {};
    jitter_ = {};
    rotation_ = {};
    inset_ = {};
    sizeMask_ = {};
    aspect_ = {};
    shapes_.clear();
    shapeIndex_ = {};
}

void PrepareLayout(const TMosaic& m) {
    // A pattern name of three characters or fewer is the plain grid.
    if (CharacterCount(m.PatternName) <= 3) {
        // The plain grid returns before any TLayout call, so the layout's tables are not rebuilt
        // for it.
        m.Context().Run.Working.CellType = 0;
        // The plain grid's bounds, as the driver gives every CellType 0 render.
        m.LayoutBounds = {m.TargetWidth(), m.TargetHeight(), 0, 0};
        return;
    }
    TLayout& layout = m.Context().Layout;
    // Settings and seed, then the per-cell tables.
    layout.Initialise(TLayoutSettings::From(m, m.Context().Options), m.RandomSeed);
    layout.BuildCellTables();
    // The pattern file.
    layout.LoadPattern();
    // The cell size the pattern normalises to.
    layout.NormaliseCellSize();
    // The normalised size is published before positions are filled, from the same values
    // FillPositions uses.
    m.Context().Run.Working.CellWidth = layout.CellWidth();
    m.Context().Run.Working.CellHeight = layout.CellHeight();
    // Cell positions, the bounds they cover, and the shapes drawn at them.
    layout.FillPositions();
    layout.ComputeBounds();
    layout.BuildShapes();
    const TLayoutRect b = layout.Bounds();
    // Width and height are computed in 64 bits as right and bottom minus the origin.
    m.LayoutBounds = {std::int64_t(b.Right) - b.MinX, std::int64_t(b.Bottom) - b.MinY, b.MinX, b.MinY};
}

void FreeLayout(const TMosaic& m) { m.Context().Layout.Release(); }

} // namespace tess
