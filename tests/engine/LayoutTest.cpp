// The pattern layout: sequences, shuffles, cell size, positions, bounds and per-cell tables.
#include "LayoutFixtures.h"

#include "engine/RenderContext.h"
#include "engine/layout/U_Layout.h"
#include "engine/U_MosaicComp.h"
#include "base/EngineRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

using namespace tess;
using namespace tess::testing_layout;

namespace {

// One layout and one recording host are shared by each test; Build drives the layout through the
// stages, and several tests call the stages by hand to check a state in between.
class LayoutTest : public ::testing::Test {
protected:
    // Releasing after each test leaves no prepared layout behind for the next fixture instance.
    void TearDown() override { layout.Release(); }

    // Initialise, tables, pattern, normalise, positions, bounds: the render's order.
    void Build(const TLayoutSettings& s, TPatternDefinition def, std::int32_t seed = 7) {
        // The seed goes into Initialise, and the default of 7 keeps tests that never pass one
        // deterministic. BuildCellTables, which draws the jitter, rotation and inset tables, runs
        // before the pattern is loaded.
        layout.Initialise(s, seed);
        layout.BuildCellTables();
        layout.UsePattern(std::move(def));
        layout.NormaliseCellSize();
        layout.FillPositions();
        layout.ComputeBounds();
    }

    // The row sequence is copied into a vector so that EXPECT_EQ can compare it with a literal
    // list.
    std::vector<int> RowNodes() const { return {layout.RowSequence().begin(), layout.RowSequence().end()}; }
    // Flattens the node index of each cell pattern in table order; the tests below read it row by
    // row, with columns inside each row.
    std::vector<int> CellNodes() const {
        std::vector<int> v;
        for (const TCellPattern& p : layout.CellPatterns()) v.push_back(p.Node);
        return v;
    }

    // layout must be declared before host: members are built in declaration order, and host's
    // constructor calls layout.SetHost.
    TLayout layout;
    TRecordingHost host{layout};
};

// Linear search of the layout's flattened nodes by their Source pointer. It returns -2 when
// nothing matches, which differs from the -1 the layout uses for empty cells and failed searches,
// so a missing node never equals an empty cell by accident.
int NodeIndex(const TLayout& l, const TPatternNode* n) {
    for (std::size_t i = 0; i < l.Nodes().size(); ++i)
        if (l.Nodes()[i].Source == n) return int(i);
    return -2;
}

} // namespace

TEST_F(LayoutTest, OnePatternSpanningItsImageKeepsThePlainGrid) {
    // Offsets 0..199 cover the whole 200-unit image, so the cells keep their nominal 40 x 30 size
    // and the bounds are 5 x 40 by 3 x 30, i.e. 200 x 90.
    Build(Grid(5, 3, 40, 30), SinglePattern(0, 0, 199, 199));
    EXPECT_EQ(layout.CellWidth(), 40);
    EXPECT_EQ(layout.CellHeight(), 30);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(layout.CellPatternNode(c, r), 3);
            EXPECT_EQ(layout.CellPosition(c, r), (TLayoutPoint{c * 40, r * 30})) << c << "," << r;
        }
    EXPECT_EQ(layout.LineCount(), 1);
    EXPECT_TRUE(host.Messages.empty());
    EXPECT_EQ(layout.Bounds(), (TLayoutRect{0, 0, 200, 90}));
}

TEST_F(LayoutTest, OverlappingOffsetsWidenTheCellAndKeepTheRowSpan) {
    // X = 50, XE = 149 on 4 columns of 40: S = 149 + 2 x 100 + 151 = 500, width 64, step 32.
    Build(Grid(4, 1, 40, 40), SinglePattern(50, 0, 149, 199));
    EXPECT_EQ(layout.CellWidth(), 64);
    EXPECT_EQ(layout.CellHeight(), 40);
    // Columns step by 32 from -16, so column c starts at 32c - 16; column 3 is at 80.
    const int expected[] = {-16, 16, 48, 80};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(layout.CellPosition(c, 0).X, expected[c]);
    // The row's right edge: (201 - 50) / 200 x 64 truncated after the three steps.
    const TLayoutPoint edge = layout.CellPosition(4, 0);
    EXPECT_EQ(edge.X, 96 + 48);
    EXPECT_EQ(edge.X - layout.CellPosition(0, 0).X, 160); // like four plain 40-pixel cells
    // The far corner lies past the last row, whose missing entries span whole cells.
    EXPECT_EQ(layout.CellPosition(4, 1), (TLayoutPoint{4 * 64, 40}));
    // The right side is the last cell's start plus the full widened width, 80 + 64, and the left
    // side is the first cell's start, -16.
    EXPECT_EQ(layout.Bounds(), (TLayoutRect{-16, 0, 80 + 64, 40}));
}

// Positions are asked for before FillPositions has built its table and again afterwards, including
// the extra column 7 and row 5 one step past the grid. The two passes must give identical results,
// with jitter in play.
TEST_F(LayoutTest, ComputedPositionsAgreeWithTheTable) {
    TPatternDefinition def;
    TPatternNode* lg = Add(def, nullptr, pkLineGroup);
    TPatternNode* a = Add(def, lg, pkLine);
    TPatternNode* pa = Add(def, a, pkPatternGroup);
    AddPattern(def, pa, 30, 10, 150, 170);
    AddPattern(def, pa, 5, 40, 190, 120);
    TPatternNode* b = Add(def, lg, pkLine);
    TPatternNode* pb = Add(def, b, pkPatternGroup);
    AddPattern(def, pb, 70, 0, 130, 199);
    TLayoutSettings s = Grid(7, 5, 33, 27);
    // A non-zero jitter makes every position depend on the random tables, so the comparison covers
    // the jittered offsets as well as the pattern steps.
    s.Options.PositionJitter = 30;
    layout.Initialise(s, 99);
    layout.BuildCellTables();
    layout.UsePattern(std::move(def));
    layout.NormaliseCellSize();
    std::vector<TLayoutPoint> computed;
    for (int r = 0; r <= 5; ++r)
        for (int c = 0; c <= 7; ++c) computed.push_back(layout.CellPositionNoGap(c, r));
    layout.FillPositions();
    std::size_t i = 0;
    for (int r = 0; r <= 5; ++r)
        for (int c = 0; c <= 7; ++c, ++i) EXPECT_EQ(layout.CellPositionNoGap(c, r), computed[i]) << c << "," << r;
}

// The first group supplies A once, and the last group supplies C for the final row. In between,
// the two middle groups alternate, with m1 giving B and m2 giving D twice because D repeats 2,
// which fills rows 2 to 7 as B D D B D D.
TEST_F(LayoutTest, RowsRunThroughFirstMiddleAndLastGroups) {
    TPatternDefinition def;
    TPatternNode* first = Add(def, nullptr, pkLineGroup, "first", uaFirst);
    TPatternNode* a = Add(def, first, pkLine, "A");
    TPatternNode* m1 = Add(def, nullptr, pkLineGroup, "middle 1", uaMiddle);
    TPatternNode* b = Add(def, m1, pkLine, "B");
    TPatternNode* m2 = Add(def, nullptr, pkLineGroup, "middle 2", uaMiddle);
    TPatternNode* d = Add(def, m2, pkLine, "D", uaMiddle, 2);
    TPatternNode* lastGroup = Add(def, nullptr, pkLineGroup, "last", uaLast);
    TPatternNode* c = Add(def, lastGroup, pkLine, "C");
    Build(Grid(1, 8, 10, 10), std::move(def));
    const int A = NodeIndex(layout, a), B = NodeIndex(layout, b), D = NodeIndex(layout, d), C = NodeIndex(layout, c);
    // Middle groups take turns, wrapping to the start of the list, until one row is left.
    EXPECT_EQ(RowNodes(), (std::vector<int>{A, B, D, D, B, D, D, C}));
    // LineCount counts line nodes (A, B, D and C), not rows.
    EXPECT_EQ(layout.LineCount(), 4);
}

// The first group repeats 3 times and its line A repeats 2 times, giving 6 rows. These are cut to
// the grid's 4, so neither the middle line B nor the last line C appears.
TEST_F(LayoutTest, FirstGroupsLongerThanTheRowsAreCutAndNothingElseIsUsed) {
    TPatternDefinition def;
    TPatternNode* first = Add(def, nullptr, pkLineGroup, "first", uaFirst, 3);
    TPatternNode* a = Add(def, first, pkLine, "A", uaMiddle, 2);
    TPatternNode* m = Add(def, nullptr, pkLineGroup, "middle");
    Add(def, m, pkLine, "B");
    TPatternNode* l = Add(def, nullptr, pkLineGroup, "last", uaLast);
    Add(def, l, pkLine, "C");
    Build(Grid(2, 4, 10, 10), std::move(def));
    const int A = NodeIndex(layout, a);
    EXPECT_EQ(RowNodes(), (std::vector<int>{A, A, A, A}));
}

TEST_F(LayoutTest, CellsRunThroughFirstMiddlePassesAndLastGroups) {
    TPatternDefinition def;
    TPatternNode* lg = Add(def, nullptr, pkLineGroup);
    TPatternNode* line = Add(def, lg, pkLine);
    TPatternNode* f = Add(def, line, pkPatternGroup, "first", uaFirst);
    TPatternNode* p0 = AddPattern(def, f, 0, 0, 199, 199);
    TPatternNode* m = Add(def, line, pkPatternGroup, "middle");
    TPatternNode* p1 = AddPattern(def, m, 0, 0, 199, 199);
    TPatternNode* p2 = AddPattern(def, m, 0, 0, 199, 199);
    TPatternNode* l = Add(def, line, pkPatternGroup, "last", uaLast);
    TPatternNode* p3 = AddPattern(def, l, 0, 0, 199, 199);
    // In each of the 7 columns, P0 comes from the first group and P3 fills column 6 from the last
    // group. The middle pass P1 P2 repeats across columns 1 to 5 and stops part way through a pass
    // at P1; the second row repeats the pattern.
    Build(Grid(7, 2, 10, 10), std::move(def));
    const int P0 = NodeIndex(layout, p0), P1 = NodeIndex(layout, p1), P2 = NodeIndex(layout, p2),
              P3 = NodeIndex(layout, p3);
    const std::vector<int> row{P0, P1, P2, P1, P2, P1, P3};
    std::vector<int> both = row;
    both.insert(both.end(), row.begin(), row.end());
    EXPECT_EQ(CellNodes(), both);
    EXPECT_TRUE(host.Messages.empty());
}

TEST_F(LayoutTest, ALineWithoutPatternGroupsRepeatsThePreviousRowsLastEntry) {
    TPatternDefinition def;
    TPatternNode* lg = Add(def, nullptr, pkLineGroup);
    TPatternNode* a = Add(def, lg, pkLine, "A");
    TPatternNode* f = Add(def, a, pkPatternGroup, "first", uaFirst);
    TPatternNode* p1 = AddPattern(def, f, 0, 0, 199, 199);
    TPatternNode* m = Add(def, a, pkPatternGroup, "middle");
    TPatternNode* p0 = AddPattern(def, m, 0, 0, 199, 199);
    Add(def, lg, pkLine, "B (empty)");
    // The empty line B has no pattern groups, so row 1 repeats row 0's last entry, P0, in every
    // column. P1 from the first group appears only at the start of row 0.
    Build(Grid(3, 2, 10, 10), std::move(def));
    const int P0 = NodeIndex(layout, p0), P1 = NodeIndex(layout, p1);
    EXPECT_EQ(CellNodes(), (std::vector<int>{P1, P0, P0, P0, P0, P0}));
    EXPECT_TRUE(host.Messages.empty());
}

TEST_F(LayoutTest, TooFewRowsShowTheCountMessageAndReadAsEmptyCells) {
    struct Case {
        const char* what;
        int repeatOfLine;
    };
    // Two ways to get fewer rows than the grid's 4: a First group whose line repeats twice gives 2
    // rows, and a Middle line with repeat 0 gives none.
    for (const Case& c : {Case{"a First group of 2 rows only", 2}, Case{"a Middle line producing nothing", 0}}) {
        // The host is shared across both cases, so its messages are cleared before each Build
        // re-initialises the layout.
        host.Messages.clear();
        TPatternDefinition def;
        TPatternNode* lg = Add(def, nullptr, pkLineGroup, "g", c.repeatOfLine == 0 ? uaMiddle : uaFirst);
        TPatternNode* line = Add(def, lg, pkLine, "A", uaMiddle, c.repeatOfLine);
        TPatternNode* pg = Add(def, line, pkPatternGroup);
        AddPattern(def, pg, 0, 0, 199, 199);
        Build(Grid(3, 4, 10, 10), std::move(def));
        ASSERT_EQ(host.Messages.size(), 1u) << c.what;
        EXPECT_EQ(host.Messages[0], kPatternCountMessage);
        // The cell table still has 3 x 4 = 12 entries; the rows the pattern could not fill hold
        // -1.
        EXPECT_EQ(layout.CellPatterns().size(), 12u);
        // (2, 3) therefore lies at (2 x 10, 3 x 10) = (20, 30).
        EXPECT_EQ(layout.CellPatternNode(2, 3), -1) << c.what;
        // Empty cells span their whole 200 units.
        EXPECT_EQ(layout.CellPosition(2, 3), (TLayoutPoint{20, 30})) << c.what;
    }
}

TEST_F(LayoutTest, NodeSearchStopsAtTheParentAndWraps) {
    TPatternDefinition def;
    TPatternNode* g1 = Add(def, nullptr, pkLineGroup, "m1");
    TPatternNode* l1 = Add(def, g1, pkLine);
    Add(def, l1, pkPatternGroup, "pg first", uaFirst);
    Add(def, g1, pkLine);
    Add(def, nullptr, pkLineGroup, "f", uaFirst);
    // Node search needs only the loaded pattern, so the cell tables and positions are never built
    // here.
    layout.Initialise(Grid(1, 1, 10, 10), 1);
    layout.UsePattern(std::move(def));
    // nodes: 0 m1, 1 line, 2 pg first, 3 line, 4 f
    EXPECT_EQ(layout.FindNext(1, pkPatternGroup, uaFirst), 2);
    EXPECT_EQ(layout.FindNext(2, pkPatternGroup, uaFirst), -1); // the next line ends the search
    EXPECT_EQ(layout.FindNext(0, pkLine, -1), 1);
    EXPECT_EQ(layout.FindNext(1, pkLine, -1), 3);
    EXPECT_EQ(layout.FindNext(3, pkLine, -1), -1); // a line group comes first
    EXPECT_EQ(layout.FindNext(0, pkLineGroup, uaMiddle), -1);
    EXPECT_EQ(layout.FindNext(0, pkLineGroup, uaMiddle, true, 0), 0); // wraps round to itself
    EXPECT_EQ(layout.FindNext(-1, pkLineGroup, uaLast, true, 0), -1); // gives up
    EXPECT_EQ(layout.Amount(-1, pkLineGroup, uaMiddle), 2);
}

// ---- Shuffles ---------------------------------------------------------------------------------

TEST(LayoutShuffle, OneMoveStepsPastRunsAndMovesTheWholeRun) {
    struct Case {
        std::int64_t k, m;
        std::vector<std::int32_t> expected;
    };
    // Runs: 1 1 | 2 | 3 3 | 4 (the last run starts on the last entry, so the walk skips it).
    const std::vector<std::int32_t> start{1, 1, 2, 3, 3, 4};
    const Case cases[] = {
        {0, 0, {2, 3, 3, 4, 1, 1}}, // m = 0 takes the run around k
        {4, 0, {1, 1, 2, 4, 3, 3}},
        {0, 1, {1, 1, 3, 3, 4, 2}},
        {1, 2, {1, 1, 2, 4, 3, 3}},
        {0, 3, {2, 3, 3, 4, 1, 1}}, // 1 -> 2 -> 3 -> back to 0
        {5, 1, {2, 3, 3, 4, 1, 1}}, // from the last entry the walk starts over
        {2, 7, {1, 1, 2, 4, 3, 3}}, // from 2's run: 3, 1, 2, 3, 1, 2, 3
    };
    for (const Case& c : cases) {
        // Each case works on a fresh copy of start, so no case sees the result of an earlier one.
        std::vector<std::int32_t> seq = start;
        MoveRun(seq, seq.size(), c.k, c.m);
        EXPECT_EQ(seq, c.expected) << "k=" << c.k << " m=" << c.m;
    }
    // Only the last n entries take part.
    std::vector<std::int32_t> seq{9, 9, 1, 1, 2};
    // With n = 3 only {1, 1, 2} takes part. As in case {0, 0}, the run holding k = 0 moves to the
    // end of that window, and the 9, 9 prefix stays put.
    MoveRun(seq, 3, 0, 0);
    EXPECT_EQ(seq, (std::vector<std::int32_t>{9, 9, 2, 1, 1}));
}

TEST(LayoutShuffle, ShufflesNeverSplitARunAndLeaveTheHeadAlone) {
    for (int seed = 1; seed <= 40; ++seed) {
        std::vector<std::int32_t> seq{70, 71, 72};
        std::map<std::int32_t, int> runLength;
        // Values 0 to 8 each form one run of length 1 + (v x 7 + seed) % 4; for example seed 1
        // gives v = 0 a run of 2 and v = 1 a run of 1. The head 70, 71, 72 is left out of n.
        for (std::int32_t v = 0; v < 9; ++v) {
            const int len = 1 + (v * 7 + seed) % 4;
            runLength[v] = len;
            seq.insert(seq.end(), std::size_t(len), v);
        }
        const std::size_t n = seq.size() - 3;
        for (int kind = 0; kind < 2; ++kind) {
            std::vector<std::int32_t> s = seq;
            // A fresh generator seeded the same way for each kind means the row and column
            // shuffles start from the same random state.
            TEngineRandom random;
            random.Seed(seed);
            if (kind == 0) RowShuffle(random, s, n);
            else ColumnShuffle(random, s, n);
            EXPECT_EQ(std::vector<std::int32_t>(s.begin(), s.begin() + 3), (std::vector<std::int32_t>{70, 71, 72}));
            for (const auto& [v, len] : runLength) {
                const auto first = std::find(s.begin(), s.end(), v);
                ASSERT_NE(first, s.end());
                EXPECT_EQ(std::count(s.begin(), s.end(), v), len);
                // Together with the count check above, len equal values from the first occurrence
                // onward prove that the run stayed in one piece.
                EXPECT_TRUE(std::all_of(first, first + len, [v](std::int32_t x) { return x == v; }))
                    << "run of " << v << " split, seed " << seed;
            }
        }
    }
}

TEST_F(LayoutTest, RandomGroupsShuffleTheirPassWithoutSplittingRuns) {
    TPatternDefinition def;
    TPatternNode* lg = Add(def, nullptr, pkLineGroup);
    TPatternNode* line = Add(def, lg, pkLine);
    TPatternNode* pg = Add(def, line, pkPatternGroup, "random", uaMiddle, 1, true);
    // Repeats 3, 2, 1 and 4 fill the 10 columns exactly; unshuffled, a row reads 3 3 3 4 4 5 6 6 6
    // 6 in node indices.
    AddPattern(def, pg, 0, 0, 199, 199, 3);
    AddPattern(def, pg, 0, 0, 199, 199, 2);
    AddPattern(def, pg, 0, 0, 199, 199, 1);
    AddPattern(def, pg, 0, 0, 199, 199, 4);
    Build(Grid(10, 6, 10, 10), std::move(def), 4711);
    bool anyMoved = false;
    for (int r = 0; r < 6; ++r) {
        std::vector<int> row;
        for (int c = 0; c < 10; ++c) row.push_back(layout.CellPatternNode(c, r));
        if (row != std::vector<int>{3, 3, 3, 4, 4, 5, 6, 6, 6, 6}) anyMoved = true;
        for (int node = 3; node <= 6; ++node) {
            const auto first = std::find(row.begin(), row.end(), node);
            const auto last = std::find(row.rbegin(), row.rend(), node);
            // The span from a node's first to its last occurrence equals its count only when all
            // its copies are adjacent.
            EXPECT_EQ(std::distance(first, last.base()), std::count(row.begin(), row.end(), node)) << "row " << r;
        }
    }
    // Seed 4711 must move at least one row; otherwise the run checks above would pass without any
    // shuffle having happened.
    EXPECT_TRUE(anyMoved);
    // The same seed gives the same layout.
    const std::vector<int> once = CellNodes();
    TPatternDefinition again;
    TPatternNode* lg2 = Add(again, nullptr, pkLineGroup);
    TPatternNode* line2 = Add(again, lg2, pkLine);
    TPatternNode* pg2 = Add(again, line2, pkPatternGroup, "random", uaMiddle, 1, true);
    for (int rep : {3, 2, 1, 4}) AddPattern(again, pg2, 0, 0, 199, 199, rep);
    // Build re-initialises the shared layout with the same seed and an identical definition, so
    // every cell must come out the same.
    Build(Grid(10, 6, 10, 10), std::move(again), 4711);
    EXPECT_EQ(CellNodes(), once);
}

// ---- Positions and bounds -------------------------------------------------------------------

TEST_F(LayoutTest, JitterGapAndSeamlessPositionsAndBounds) {
    struct Case {
        const char* what;
        int gap;
        bool seamless;
        bool horizontalOnly;
        int antialias;
    };
    const Case cases[] = {
        {"jitter", 100, false, false, 1},
        {"jitter and gap", 150, false, false, 1},
        {"seamless jitter", 100, true, false, 1},
        {"seamless jitter and gap", 80, true, false, 1},
        {"horizontal only", 100, false, true, 1},
        {"antialiased", 100, false, false, 2},
    };
    for (const Case& c : cases) {
        TLayoutSettings s = Grid(3, 2, 20, 20);
        s.Options.PositionJitter = 50; // range 10
        s.Options.CellGapPercent = c.gap;
        s.Options.SeamlessMode = c.seamless;
        s.Options.JitterHorizontalOnly = c.horizontalOnly;
        s.Antialias = c.antialias;
        Build(s, SinglePattern(0, 0, 199, 199), 1234);
        // The generator is replayed here to predict the jitter. It takes draws cell by cell, row
        // after row, with dx first and dy only when the jitter is not horizontal only.
        TEngineRandom expected;
        expected.Seed(1234);
        std::int64_t minX = 1000000, minY = 1000000, maxX = -1000000, maxY = -1000000;
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 3; ++col) {
                int dx = expected.Next(10);
                int dy = c.horizontalOnly ? 0 : expected.Next(10);
                // Antialias 2 halves each draw, and seamless mode then shifts it by minus half the
                // range of 10, i.e. -5.
                if (c.antialias > 1) {
                    dx /= 2;
                    dy /= 2;
                }
                if (c.seamless) {
                    dx -= 5;
                    dy -= 5;
                }
                // The gap percentage scales the jittered position with integer truncation; for
                // example, column 1 with dx = 4 and a gap of 150 gives (20 + 4) x 150 / 100 = 36.
                const int x = (col * 20 + dx) * c.gap / 100, y = (r * 20 + dy) * c.gap / 100;
                EXPECT_EQ(layout.CellPosition(col, r), (TLayoutPoint{x, y})) << c.what << " " << col << "," << r;
                EXPECT_EQ(layout.CellPositionNoGap(col, r), (TLayoutPoint{col * 20 + dx, r * 20 + dy})) << c.what;
                minX = std::min<std::int64_t>(minX, x);
                minY = std::min<std::int64_t>(minY, y);
                maxX = std::max<std::int64_t>(maxX, x);
                maxY = std::max<std::int64_t>(maxY, y);
            }
        if (c.seamless) {
            // With jitter the seamless size is the nominal grid, scaled by the gap and rounded.
            const int w = int(std::nearbyint(60.0 * c.gap / 100)), h = int(std::nearbyint(40.0 * c.gap / 100));
            EXPECT_EQ(layout.Bounds(), (TLayoutRect{0, 0, w, h})) << c.what;
        } else {
            // Without seamless mode the bounds run from the smallest cell position to the largest
            // plus the 20-pixel cell.
            EXPECT_EQ(layout.Bounds(), (TLayoutRect{std::int32_t(minX), std::int32_t(minY), std::int32_t(maxX + 20),
                                                    std::int32_t(maxY + 20)}))
                << c.what;
        }
    }
}

// Unlike the jittered case above, here the seamless size starts from the gapped position of the
// last cell and is scaled by the gap a second time.
TEST_F(LayoutTest, SeamlessWithoutJitterScalesTheGappedExtentAgain) {
    TLayoutSettings s = Grid(3, 2, 20, 20);
    s.Options.SeamlessMode = true;
    s.Options.CellGapPercent = 150;
    Build(s, SinglePattern(0, 0, 199, 199));
    // maxX = 40 x 1.5 = 60; (60 + 20) x 1.5 = 120. maxY = 30; (30 + 20) x 1.5 = 75.
    EXPECT_EQ(layout.Bounds(), (TLayoutRect{0, 0, 120, 75}));
}

TEST_F(LayoutTest, EveryTableLeavesTheGeneratorWhereItWas) {
    TLayoutSettings s = Grid(6, 5, 20, 20);
    s.Options.PositionJitter = 40;
    s.Options.RotationAngle = 25;
    s.Options.PatternErode = 10;
    s.Options.PatternErodeRandom = true;
    layout.Initialise(s, 555);
    const auto seeded = layout.Random().SaveState();
    layout.BuildCellTables();
    // Building the tables must hand the generator back in its seeded state, so that later stages
    // draw the same sequence whatever tables were built.
    EXPECT_EQ(layout.Random().SaveState(), seeded);
    // Every table starts from the seeded state: the first jitter and the first inset are the
    // first draw of the same sequence.
    TEngineRandom g;
    g.Seed(555);
    const auto firstDraw = g.SaveState();
    // The seeded state is restored before each draw, so the first jitter (range 8 from a jitter of
    // 40) and the first inset (range 10 from an erode of 10) are both compared with the first draw
    // of seed 555.
    g.RestoreState(firstDraw);
    EXPECT_EQ(layout.JitterOf(0, 0).X, g.Next(8));
    g.RestoreState(firstDraw);
    EXPECT_EQ(layout.InsetOf(0, 0), g.Next(10));
}

// ---- Rotation and inset tables --------------------------------------------------------------------

TEST_F(LayoutTest, RotationModes) {
    auto table = [&](int mode, int range, int cx, int cy) {
        TLayoutSettings s = Grid(cx, cy, 10, 10);
        s.Options.RotationAngle = range;
        s.Options.RotationMode = mode;
        layout.Initialise(s, 3);
        layout.BuildCellTables();
    };
    // Fixed right gives every cell -range, here -30, and fixed left gives +30.
    table(4, 30, 4, 3); // Fixed right
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(layout.RotationOf(c, r), -30);
    table(3, 30, 4, 3); // Fixed left
    EXPECT_EQ(layout.RotationOf(3, 2), 30);

    table(0, 20, 10, 10); // Random both: whole degrees in -20..19 with a tenth of wobble
    bool fraction = false;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const double a = layout.RotationOf(c, r);
            EXPECT_GE(a, -20.0);
            EXPECT_LE(a, 19.0);
            if (a != std::trunc(a)) fraction = true;
        }
    EXPECT_TRUE(fraction);

    // Circle mode runs on a 10 x 10 grid with centre cell (5, 5).
    table(12, 30, 10, 10); // Circle: (0, 0) is upper-left: 540 - 45, less 360
    EXPECT_EQ(layout.RotationOf(0, 0), 135);
    EXPECT_EQ(layout.RotationOf(5, 5), 180); // the centre: 540 - 0, less 360
    // The draw settings are read after a position query for cell (0, 0), and their angle is that
    // cell's 135 less half of the range of 30.
    layout.CellPosition(0, 0);
    EXPECT_TRUE(layout.DrawSettings().rotationOn);
    EXPECT_EQ(layout.DrawSettings().rotationAngle, 135 - 15); // minus R / 2 for the computed modes

    table(5, 10, 10, 10); // Calc Sin
    EXPECT_EQ(layout.RotationOf(5, 0), 180);  // straight above the centre: asin(1) x 114.668...
    EXPECT_EQ(layout.RotationOf(5, 5), 0);    // the centre
    EXPECT_EQ(layout.RotationOf(0, 0), 360 - 90); // both offsets positive: asin(0.7071) -> 90
    EXPECT_EQ(layout.RotationOf(9, 9), 180 - 90); // both negative
}

TEST_F(LayoutTest, InsetTable) {
    TLayoutSettings s = Grid(8, 8, 30, 30);
    s.Options.PatternErode = 10;
    s.Options.PatternErodeRandom = true;
    layout.Initialise(s, 77);
    layout.BuildCellTables();
    std::set<int> seen;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const int v = layout.InsetOf(c, r);
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 9);
            seen.insert(v);
        }
    // More than three distinct values among the 64 cells show that the random inset really varies.
    EXPECT_GT(seen.size(), 3u);
    s.Options.PatternErodeRandom = false;
    // The layout is initialised again before the tables are rebuilt; without random erode every
    // cell takes the full PatternErode of 10.
    layout.Initialise(s, 77);
    layout.BuildCellTables();
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(layout.InsetOf(c, r), 10);
}

// ---- The render's stage -------------------------------------------------------------------------

class PrepareLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id, so separate test processes do not share or
        // delete each other's pattern files.
        dir_ = std::filesystem::temp_directory_path() / ("tess_patterns_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
    // The host is not registered on any layout here; each test that needs it attaches it through
    // the mosaic's context.
    TRecordingHost host;
};

TEST_F(PrepareLayoutTest, AThreeCharacterNameFallsBackToThePlainGrid) {
    TMosaic m;
    m.CellType = 1;
    m.PatternName = "a.b";
    m.CellCountX = 4;
    m.CellWidth = 25;
    PrepareLayout(m);
    // With that name the cell type falls back to 0, the plain grid. The bounds are then 4 x 25 =
    // 100 wide and as tall as the target, and the layout is never prepared.
    EXPECT_EQ(m.EffectiveCellType(), 0);
    EXPECT_EQ(m.LayoutBounds.Width, 100);
    EXPECT_EQ(m.LayoutBounds.Height, m.TargetHeight());
    EXPECT_FALSE(m.Context().Layout.Prepared());
}

TEST_F(PrepareLayoutTest, ReadsThePatternNormalisesTheCellAndSetsTheBounds) {
    TPatternDefinition def = SinglePattern(50, 0, 149, 199);
    def.MultiX = 2;
    def.MultiY = 3;
    def.StretchCellImages = true;
    const std::string file = (dir_ / "overlap.mpd").string();
    // The same overlapping pattern as the in-memory test is saved to disk, so the file path must
    // reproduce the widened 64-pixel cell and the bounds starting at -16 and 160 wide.
    ASSERT_TRUE(SavePatternFile(file, def));
    TMosaic m;
    m.CellType = 1;
    m.PatternName = file;
    m.CellCountX = 4;
    m.CellCountY = 1;
    m.CellWidth = 40;
    m.CellHeight = 40;
    m.Context().SetLayoutHost(&host);
    PrepareLayout(m);
    EXPECT_EQ(m.EffectiveCellWidth(), 64);
    EXPECT_EQ(m.EffectiveCellHeight(), 40);
    EXPECT_EQ(m.LayoutBounds.MinX, -16);
    EXPECT_EQ(m.LayoutBounds.Width, 160);
    EXPECT_EQ(m.LayoutBounds.Height, 40);
    // Reading the file passes MultiX, MultiY and the stretch flag to the host through
    // PatternLoaded.
    EXPECT_EQ(host.MultiX, 2);
    EXPECT_EQ(host.MultiY, 3);
    EXPECT_TRUE(host.Stretch);
    ASSERT_NE(m.Context().Layout.CellShape(1, 0), nullptr);
    // The cell shape's mask takes the widened cell width of 64, not the nominal 40.
    EXPECT_EQ(m.Context().Layout.CellShape(1, 0)->Mask.Width(), 64);
}

TEST_F(PrepareLayoutTest, OffsetsThatLeaveNoRoomAreRefused) {
    // X = 200, XE = 0: every shape's right edge lies left of its start.
    for (const int columns : {2, 3, 7}) {
        // Every pass overwrites the same file, and each grid size must be refused with
        // TLayoutError.
        const std::string file = (dir_ / "inverted.mpd").string();
        ASSERT_TRUE(SavePatternFile(file, SinglePattern(200, 200, 0, 0)));
        TMosaic m;
        m.CellType = 1;
        m.PatternName = file;
        m.CellCountX = columns;
        m.CellCountY = columns;
        m.CellWidth = 100;
        m.CellHeight = 100;
        m.Context().SetLayoutHost(&host);
        EXPECT_THROW(PrepareLayout(m), TLayoutError) << columns;
    }
}

TEST_F(PrepareLayoutTest, AnUnreadablePatternEndsTheRun) {
    const std::string garbage = (dir_ / "garbage.mpd").string();
    {
        FILE* f = std::fopen(garbage.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a pattern at all", f);
        std::fclose(f);
    }
    // A missing file and a file of plain text must both be refused.
    for (const std::string& name : {(dir_ / "missing.mpd").string(), garbage}) {
        TMosaic m;
        m.CellType = 1;
        m.PatternName = name;
        m.Context().SetLayoutHost(&host);
        // PrepareLayout is called directly first, and then again through a full Execute on a
        // separate mosaic.
        EXPECT_THROW(PrepareLayout(m), TLayoutError) << name;
        TMosaic run;
        run.CellType = 1;
        run.PatternName = name;
        run.Context().SetLayoutHost(&host);
        EXPECT_THROW(run.Execute(), TLayoutError) << name;
        EXPECT_FALSE(run.Context().Layout.Prepared()); // the clean-up released it
    }
}
