/*
 * Tests TFillingGrid on its own: the values and sizes text forms and their all-or-nothing parsing,
 * lookups clamped into the grid, merging and splitting, group lists and resizing. Many tests use
 * CoversExactlyOnce as the invariant: each unit belongs to exactly one cell, either an ordinary
 * one, a merged anchor or a unit covered by an anchor. The constructor takes columns first, while
 * Resize, as the last test shows, takes rows first.
 */
#include "GridTestUtil.h"
#include "patterns/FillingGrid.h"

#include <gtest/gtest.h>

using namespace tess;
using tess::test::CoversExactlyOnce;

TEST(FillingGrid, PlainGridHasEmptyTexts) {
    TFillingGrid g(5, 4);
    EXPECT_EQ(g.ValuesText(), "");
    EXPECT_EQ(g.SizesText(), "");
    // All 5 x 4 = 20 units count as filled, so a plain grid with value 0 everywhere is fully
    // filled.
    EXPECT_EQ(g.FilledCount(), 20);
    EXPECT_FALSE(g.HasMergedCells());
    EXPECT_EQ(g.LargestSpan(), 1);
}

TEST(FillingGrid, TextFormsDescribeEveryUnitRowByRow) {
    TFillingGrid g(3, 2);
    // This merges a 2-wide, 2-tall cell anchored at row 0, column 1 of the 3 x 2 grid.
    ASSERT_TRUE(g.Merge(0, 1, 2, 2));
    g.SetValue(0, 0, 3);
    EXPECT_EQ(g.ValuesText(), "301011");
    // There are two characters per unit, width then height, row by row: (0,0) "11", anchor (0,1)
    // "22", covered (0,2) "00", (1,0) "11", covered (1,1) and (1,2) "00".
    EXPECT_EQ(g.SizesText(), "112200110000");
    EXPECT_EQ(g.LargestSpan(), 2);
    EXPECT_EQ(g.EmptyCount(), 4);

    TFillingGrid copy(3, 2);
    // Both setters return nullopt on success and an error value on failure. Reading both texts
    // back rebuilds an equal grid.
    EXPECT_EQ(copy.SetValuesText(g.ValuesText()), std::nullopt);
    EXPECT_EQ(copy.SetSizesText(g.SizesText()), std::nullopt);
    EXPECT_EQ(copy, g);
    // The decimal form the writer never makes is read too.
    TFillingGrid dec(3, 2);
    // In decimal form each number is followed by a bar and the numbers come in the same width,
    // height order, so it must yield the same character form.
    EXPECT_EQ(dec.SetSizesText("1|1|2|2|0|0|1|1|0|0|0|0|"), std::nullopt);
    EXPECT_EQ(dec.SizesText(), g.SizesText());
}

TEST(FillingGrid, LookupsClampIntoTheGrid) {
    TFillingGrid g(3, 2);
    g.SetValue(1, 2, 4);
    // Row 7 clamps to row 1 and column 99 clamps to column 2, both reaching the unit set above.
    EXPECT_EQ(g.Value(7, 2), 4); // a row beyond the last reads the last row
    EXPECT_EQ(g.Value(1, 99), 4);
    g.SetValue(5, 5, 2); // outside: ignored
    // Only unit (1,2) holds a non-zero value, so the write at (5,5) changed nothing.
    EXPECT_EQ(g.ValuesText(), "000004");
}

TEST(FillingGrid, DamagedTextsAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        const char* values;
        const char* sizes;
    };
    // "ordinary cell inside a merge" reads as a 2 x 2 anchor at (0,0) whose other three units
    // claim 1 x 1 instead of "00". "overlapping merges" also makes (1,0) a 2 x 2 anchor inside
    // that block.
    const Case cases[] = {
        {"more cells than the grid", "0000000", nullptr},
        {"unknown value", "007", nullptr},
        {"more cells in sizes", nullptr, "11111111111111"},
        {"half a pair", nullptr, "1"},
        {"size beyond 64", nullptr, "q1111111111"},
        {"half-zero span", nullptr, "10111111111"},
        {"merge leaving the grid", nullptr, "1111311111111"},
        {"overlapping merges", nullptr, "221111221111"},
        {"ordinary cell inside a merge", nullptr, "221111111111"},
        {"negative decimal", nullptr, "-1|1|"},
        {"decimal without bar", nullptr, "1|1"},
        {"decimal word", nullptr, "a|1|"},
    };
    for (const Case& c : cases) {
        TFillingGrid g(3, 2);
        ASSERT_TRUE(g.Merge(0, 1, 2, 2));
        const TFillingGrid before = g;
        // Each case sets only one of the two texts, and the grid must compare equal to its copy
        // afterwards, so a refusal leaves no partial change.
        const auto fault = c.values ? g.SetValuesText(c.values) : g.SetSizesText(c.sizes);
        EXPECT_TRUE(fault.has_value()) << c.what;
        EXPECT_EQ(g, before) << c.what;
    }
}

TEST(FillingGrid, SplittingAnyMergedCellKeepsEveryUnitCoveredOnce) {
    std::mt19937 rng(42);
    for (int trial = 0; trial < 300; ++trial) {
        // These are 300 random grids of 3 to 22 units per side, from a fixed seed.
        TFillingGrid g = test::RandomGrid(rng, 3 + int(rng() % 20), 3 + int(rng() % 20), 30);
        ASSERT_TRUE(CoversExactlyOnce(g));
        // Split merged cells until none is left; every step keeps the cover.
        for (int guard = 0; g.HasMergedCells() && guard < 10000; ++guard) {
            for (int r = 0; r < g.Rows(); ++r)
                for (int c = 0; c < g.Columns(); ++c)
                    if (g.Span(r, c).Merged() && rng() % 3 == 0) {
                        const TCellSpan before = g.Span(r, c);
                        g.SplitCell(r, c);
                        const TCellSpan a = g.Span(r, c);
                        // The anchor keeps half of each side, rounded down, and a side of 1 stays
                        // 1: a 5 x 3 cell leaves a 2 x 1 anchor.
                        EXPECT_EQ(a.W, before.W > 1 ? before.W / 2 : 1);
                        EXPECT_EQ(a.H, before.H > 1 ? before.H / 2 : 1);
                        ASSERT_TRUE(CoversExactlyOnce(g)) << before.W << "x" << before.H;
                    }
        }
        EXPECT_FALSE(g.HasMergedCells());
    }
}

TEST(FillingGrid, SplitOfASingleRowCellCutsOnlyItsLength) {
    TFillingGrid g(5, 1);
    ASSERT_TRUE(g.Merge(0, 0, 5, 1));
    g.SetValue(0, 0, 3);
    // A 5 x 1 cell splits into 2 + 3 along its length and the call returns 2. The anchor keeps its
    // value, while the new cell at column 2 starts at 0.
    EXPECT_EQ(g.SplitCell(0, 0), 2);
    EXPECT_EQ(g.Span(0, 0), (TCellSpan{2, 1}));
    EXPECT_EQ(g.Span(0, 2), (TCellSpan{3, 1}));
    EXPECT_EQ(g.Value(0, 0), 3);
    EXPECT_EQ(g.Value(0, 2), 0);
    EXPECT_TRUE(CoversExactlyOnce(g));
}

TEST(FillingGrid, MergeRefusesBlocksThatDoNotFit) {
    TFillingGrid g(4, 4);
    // A 2-wide block at column 3 of a 4-column grid would leave the grid.
    EXPECT_FALSE(g.Merge(3, 3, 2, 1));
    EXPECT_TRUE(g.Merge(0, 0, 2, 2));
    EXPECT_FALSE(g.Merge(1, 1, 2, 2)); // overlaps
    EXPECT_FALSE(g.Merge(0, 2, 65, 1));
    EXPECT_TRUE(CoversExactlyOnce(g));
    // AnchorOf gives the anchor of the merged cell covering a unit, or the unit itself when it is
    // an ordinary cell.
    EXPECT_EQ(g.AnchorOf(1, 1), std::make_pair(0, 0));
    EXPECT_EQ(g.AnchorOf(2, 2), std::make_pair(2, 2));
}

// In GroupOf, list index i gives value i + 2, and b.jpg, which is in lists 0 and 4, gets 6. A
// whole path must match.
TEST(FillingGrid, GroupsMatchWholePathsInOrderFiveToOne) {
    TFillingGrid g(2, 2);
    g.GroupLists[0] = {"/pics/a.jpg", "/pics/b.jpg"};
    g.GroupLists[4] = {"/pics/b.jpg"};
    EXPECT_EQ(g.GroupOf("/pics/a.jpg"), 0); // groups not defined yet
    g.RecomputeGroupsDefined();
    EXPECT_EQ(g.GroupOf("/pics/a.jpg"), 2);
    EXPECT_EQ(g.GroupOf("/pics/b.jpg"), 6);
    EXPECT_EQ(g.GroupOf("/pics/a"), 0);        // a prefix of a member is not a member
    EXPECT_EQ(g.GroupOf("/pics/a.jpg.bak"), 0);

    const std::string text = g.GroupListsText();
    EXPECT_EQ(text, "/pics/a.jpg\x06/pics/b.jpg/#$-/#$-/#$-/#$-/pics/b.jpg/#$-");
    TFillingGrid other(2, 2);
    // The text form round-trips the lists, and parsing it sets GroupsDefined; empty text clears
    // it.
    other.SetGroupListsText(text);
    EXPECT_TRUE(other.GroupsDefined);
    EXPECT_EQ(other.GroupLists, g.GroupLists);
    other.SetGroupListsText("");
    EXPECT_FALSE(other.GroupsDefined);
}

TEST(FillingGrid, ResizeOnlyWhenDimensionsDiffer) {
    TFillingGrid g(3, 3);
    g.SetValue(0, 0, 1);
    // Resizing to the current size keeps the contents. The 2, 4 resize gives 2 rows and 4 columns,
    // and all values drop back to the empty text.
    g.Resize(3, 3);
    EXPECT_EQ(g.Value(0, 0), 1);
    g.Resize(2, 4);
    EXPECT_EQ(g.Columns(), 4);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.ValuesText(), "");
}
