/*
 * Tests TGridEditorModel, which edits a TFillingGrid that it holds by reference. The tests cover
 * brush painting with and without divide mode, the tools under each mouse button, prefill, invert,
 * random fill, image-driven emptying and splitting, undo and redo, and the auto-divide presets.
 * Value 0 is a filled unit, 1 an empty one, and group n is n + 1. CoversExactlyOnce checks after
 * most edits that no step breaks the cell cover.
 */
#include "GridTestUtil.h"
#include "base/EngineRandom.h"
#include "patterns/GridEditor.h"

#include <gtest/gtest.h>

using namespace tess;
using tess::test::CoversExactlyOnce;

namespace {

// The grid is declared before the model, so it is built first and the model is bound to a live
// grid. Members initialise in declaration order.
struct Editor {
    TFillingGrid grid;
    TGridEditorModel model{grid};
    Editor(int columns, int rows) : grid(columns, rows) {}
};

} // namespace

TEST(GridEditor, PaintingABlockOverAMergedCellNeedsDivideMode) {
    Editor e(8, 8);
    ASSERT_TRUE(e.grid.Merge(0, 0, 4, 4));
    const TFillingGrid before = e.grid;
    // A 2 x 2 block over the 4 x 4 merged cell changes nothing while the last argument is false.
    // With true, the cell is divided into four 2 x 2 cells.
    e.model.ApplyBrush(1, 1, 0, TBrush{1, 2, 2, false}, false);
    EXPECT_EQ(e.grid, before);
    e.model.ApplyBrush(1, 1, 0, TBrush{1, 2, 2, false}, true);
    for (auto [r, c] : {std::pair{0, 0}, {0, 2}, {2, 0}, {2, 2}}) EXPECT_EQ(e.grid.Span(r, c), (TCellSpan{2, 2}));
    EXPECT_TRUE(CoversExactlyOnce(e.grid));
}

TEST(GridEditor, DivideCutsInFourKeepingTheValue) {
    Editor e(3, 3);
    ASSERT_TRUE(e.grid.Merge(0, 0, 3, 3));
    e.grid.SetValue(0, 0, 4);
    e.model.Tool = TGridTool::Divide;
    // A 3-unit side splits into 1 + 2, the smaller half first, which gives quarters of 1x1, 2x1,
    // 1x2 and 2x2, all keeping value 4.
    e.model.PaintAt(0, 0, false);
    EXPECT_EQ(e.grid.Span(0, 0), (TCellSpan{1, 1}));
    EXPECT_EQ(e.grid.Span(0, 1), (TCellSpan{2, 1}));
    EXPECT_EQ(e.grid.Span(1, 0), (TCellSpan{1, 2}));
    EXPECT_EQ(e.grid.Span(1, 1), (TCellSpan{2, 2}));
    for (auto [r, c] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}}) EXPECT_EQ(e.grid.Value(r, c), 4);
    EXPECT_TRUE(CoversExactlyOnce(e.grid));
}

TEST(GridEditor, ButtonsAndTools) {
    struct Case {
        TGridTool tool;
        bool right;
        int value;            // value of the painted cell afterwards
    };
    // Traced from the setup below: left Fill turns empty 1 into 0, right Fill turns group 5 into
    // 1, left Empty turns 5 into 1, right Empty turns 1 into 0, left Group3 writes 4, and right
    // Group3 leaves 5.
    const Case cases[] = {
        {TGridTool::Fill, false, 0},  {TGridTool::Fill, true, 1},    {TGridTool::Empty, false, 1},
        {TGridTool::Empty, true, 0},  {TGridTool::Group3, false, 4}, {TGridTool::Group3, true, 5}, // right: nothing
    };
    for (const Case& c : cases) {
        Editor e(4, 4);
        e.grid.SetValue(1, 1, 5);
        // These overrides give each tool a value it can visibly change.
        if (c.tool == TGridTool::Empty && c.right) e.grid.SetValue(1, 1, 1);
        if (c.tool == TGridTool::Fill && !c.right) e.grid.SetValue(1, 1, 1);
        e.model.Tool = c.tool;
        e.model.PaintAt(1, 1, c.right);
        EXPECT_EQ(e.grid.Value(1, 1), c.value) << int(c.tool) << " right " << c.right;
    }
}

TEST(GridEditor, BlocksMergeAndKeepTheCover) {
    Editor e(6, 6);
    e.model.Brush = TBrush{2, 2, 2, false};
    // With this brush one click makes four 2 x 2 cells, so (1,1) is covered by the anchor at
    // (0,0).
    e.model.PaintAt(0, 0, false); // four 2 x 2 cells
    EXPECT_EQ(e.grid.Span(0, 0), (TCellSpan{2, 2}));
    EXPECT_EQ(e.grid.Span(2, 2), (TCellSpan{2, 2}));
    EXPECT_TRUE(e.grid.Span(1, 1).Covered());
    // Empty with a block paints ordinary empty units, never an empty merged cell over them.
    e.model.Tool = TGridTool::Empty;
    e.model.Brush = TBrush{1, 2, 2, false};
    // The 2 x 2 area from (4,4) becomes four 1 x 1 empty units, so (5,5) reads 1.
    e.model.PaintAt(4, 4, false);
    EXPECT_EQ(e.grid.Span(4, 4), (TCellSpan{1, 1}));
    EXPECT_EQ(e.grid.Value(5, 5), 1);
    // A group painted on a merged cell with a 1 x 1 block keeps the merge.
    e.model.Tool = TGridTool::Group1;
    e.model.Brush = TBrush{};
    e.model.PaintAt(0, 0, false);
    EXPECT_EQ(e.grid.Span(0, 0), (TCellSpan{2, 2}));
    EXPECT_EQ(e.grid.Value(0, 0), 2);
    // Fill with a 1 x 1 block breaks a merged cell up.
    e.model.Tool = TGridTool::Fill;
    e.model.PaintAt(2, 2, false);
    EXPECT_EQ(e.grid.Span(2, 3), (TCellSpan{1, 1}));
    EXPECT_TRUE(CoversExactlyOnce(e.grid));
}

TEST(GridEditor, AlignSkipsBlocksOffTheLattice) {
    Editor e(6, 6);
    e.model.Brush = TBrush{1, 2, 2, true};
    // Row 1 is off the 2-unit lattice, so nothing merges, while (2,2) is on it and merges.
    e.model.PaintAt(1, 0, false);
    EXPECT_FALSE(e.grid.HasMergedCells());
    e.model.PaintAt(2, 2, false);
    EXPECT_EQ(e.grid.Span(2, 2), (TCellSpan{2, 2}));
}

TEST(GridEditor, PrefillFourOnTenByTen) {
    Editor e(10, 10);
    // 10 mod 4 = 2 leaves one margin unit on each side, so the 4 x 4 squares start at units 1 and
    // 5 in both directions.
    e.model.Prefill(4);
    for (int r : {1, 5})
        for (int c : {1, 5}) EXPECT_EQ(e.grid.Span(r, c), (TCellSpan{4, 4})) << r << "," << c;
    // One-unit margins on every side stay single cells.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(e.grid.Span(0, i), (TCellSpan{1, 1}));
        EXPECT_EQ(e.grid.Span(9, i), (TCellSpan{1, 1}));
        EXPECT_EQ(e.grid.Span(i, 0), (TCellSpan{1, 1}));
        EXPECT_EQ(e.grid.Span(i, 9), (TCellSpan{1, 1}));
    }
    EXPECT_TRUE(CoversExactlyOnce(e.grid));
}

TEST(GridEditor, PrefillFillsWiderMarginsWithSmallerSquares) {
    Editor e(13, 9);
    e.model.Prefill(4);
    EXPECT_TRUE(CoversExactlyOnce(e.grid));
    // 13 mod 4 = 1: margin 0 on the left, 1 on the right; 9 mod 4 = 1 likewise.
    EXPECT_EQ(e.grid.Span(0, 0), (TCellSpan{4, 4}));
    EXPECT_EQ(e.grid.Span(0, 12), (TCellSpan{1, 1}));
    Editor f(11, 11);
    // 11 mod 4 = 3 splits into margins of 1 and 2, and squares at 1 and 5 cover units 1 to 8,
    // leaving units 9 and 10 for 2 x 2 squares.
    f.model.Prefill(4); // margins of 1 left/top, 2 right/bottom: 2 x 2 squares fit there
    EXPECT_TRUE(CoversExactlyOnce(f.grid));
    EXPECT_EQ(f.grid.Span(0, 9), (TCellSpan{2, 2}));
    EXPECT_EQ(f.grid.Span(9, 0), (TCellSpan{2, 2}));
    EXPECT_EQ(f.grid.Span(0, 0), (TCellSpan{1, 1})); // a one-unit margin stays single
}

TEST(GridEditor, MaxPrefillSize) {
    // Each expected size divides both dimensions, as 20 does 60 and 40, 3 does 9 and 15, and 40
    // does 640. Nothing is offered for 7 x 5 or 1 x 8.
    const std::tuple<int, int, std::optional<int>> cases[] = {
        {60, 40, 20}, {7, 5, std::nullopt}, {10, 14, 2}, {9, 15, 3}, {640, 640, 40}, {1, 8, std::nullopt}};
    for (const auto& [cols, rows, expected] : cases) {
        Editor e(cols, rows);
        EXPECT_EQ(e.model.MaxPrefillSize(), expected) << cols << "x" << rows;
    }
}

TEST(GridEditor, InvertSwapsFilledAndEmptyAndKeepsTheCover) {
    Editor e(5, 4);
    ASSERT_TRUE(e.grid.Merge(0, 0, 2, 2)); // filled merged: dissolves into empty units
    ASSERT_TRUE(e.grid.Merge(2, 2, 3, 2));
    e.grid.SetValue(2, 2, 1);              // empty merged: becomes a filled merged cell
    e.grid.SetValue(0, 4, 3);              // group cell: becomes filled
    e.model.Invert();
    // The filled 2 x 2 cell became four empty units.
    EXPECT_EQ(e.grid.Span(0, 0), (TCellSpan{1, 1}));
    EXPECT_EQ(e.grid.Value(1, 1), 1);
    EXPECT_EQ(e.grid.Span(2, 2), (TCellSpan{3, 2}));
    EXPECT_EQ(e.grid.Value(2, 2), 0);
    // The 3 x 2 block stays merged, now filled, so (3,4) is still covered by its anchor.
    EXPECT_TRUE(e.grid.Span(3, 4).Covered());
    EXPECT_EQ(e.grid.Value(0, 4), 0);
    // A plain filled unit becomes empty.
    EXPECT_EQ(e.grid.Value(0, 2), 1);
    EXPECT_TRUE(CoversExactlyOnce(e.grid));
}

TEST(GridEditor, RandomFillKeepsTheCoverForEveryItem) {
    for (int item = 0; item <= 30; ++item) {
        // Items 0 to 30 each get their own seed for the grid and for the fill, so every item
        // repeats exactly.
        std::mt19937 rng{unsigned(item)};
        Editor e(12, 9);
        e.grid = test::RandomGrid(rng, 12, 9, 8);
        // The brush side cycles through 1, 2 and 3 with the item.
        e.model.Brush = TBrush{1, 1 + item % 3, 1 + item % 3, false};
        const int emptyBefore = e.grid.EmptyCount();
        TEngineRandom random;
        random.Seed(item);
        e.model.RandomFill(item, random);
        EXPECT_TRUE(CoversExactlyOnce(e.grid)) << item;
        // Items 10 to 19 may only add empty units and items 20 to 29 only remove them; the others
        // are checked only for the cover.
        if (item >= 10 && item < 20) {
            EXPECT_GE(e.grid.EmptyCount(), emptyBefore) << item;
        } else if (item >= 20 && item < 30) {
            EXPECT_LE(e.grid.EmptyCount(), emptyBefore) << item;
        }
    }
}

TEST(GridEditor, MinusItemsFillHitCellsAndEmptyTheRest) {
    Editor e(10, 10);
    for (int c = 0; c < 10; ++c) e.grid.SetValue(0, c, 4); // a row of group cells
    TEngineRandom random;
    random.Seed(3);
    e.model.RandomFill(24, random); // "-50"
    int filled = 0;
    for (int c = 0; c < 10; ++c) {
        const int v = e.grid.Value(0, c);
        EXPECT_TRUE(v == 0 || v == 1) << v;
        // Value 0 counts as filled, so the row must end up with both kinds.
        filled += v == 0;
    }
    EXPECT_GT(filled, 0);
    EXPECT_LT(filled, 10);
    EXPECT_EQ(e.grid.Value(5, 5), 0); // filled cells are left alone
}

TEST(GridEditor, EmptyFromImageEmptiesDarkCells) {
    Editor e(4, 2);
    // Each unit of the 4 x 2 grid covers 10 x 10 pixels, so the dark left 20 pixels make columns 0
    // and 1 empty in both rows.
    TFastDIB img(40, 20);
    img.Fill(0xFFFFFF);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) img.SetPixel(y, x, 0x101010); // left half dark
    e.model.EmptyFromImage(img);
    EXPECT_EQ(e.grid.ValuesText(), "11001100");
}

TEST(GridEditor, DivideByEdgesSplitsWhereThereIsDetail) {
    Editor e(8, 8);
    // 8 mod 4 = 0 leaves no margins, so there are four 4 x 4 cells.
    e.model.Prefill(4);
    // Detail (a checkerboard) only in the top-left quarter of the picture.
    TFastDIB img(80, 80);
    img.Fill(0x808080);
    // Image rows 40 to 79 land under grid row 0, so SetPixel rows count from the bottom, as
    // ZoomPicture's height - 1 - y also assumes. The checkerboard has a period of 4 pixels.
    for (int y = 40; y < 80; ++y)
        for (int x = 0; x < 40; ++x) img.SetPixel(y, x, ((x / 2 + y / 2) % 2) ? 0xFFFFFF : 0);
    e.model.DivideByEdges(img, 8);
    EXPECT_TRUE(CoversExactlyOnce(e.grid));
    EXPECT_LT(e.grid.Span(0, 0).W, 4);         // split
    EXPECT_EQ(e.grid.Span(4, 4), (TCellSpan{4, 4})); // flat: stays
}

TEST(GridEditor, UndoAndRedoWalkTheSnapshots) {
    Editor e(3, 3);
    // The opening snapshot gives Undo a state to return to; after it, only snapshots that follow a
    // change are counted.
    e.model.Snapshot(true); // opening the editor
    e.grid.SetValue(0, 0, 1);
    e.model.Snapshot();
    e.grid.SetValue(1, 1, 1);
    e.model.Snapshot();
    EXPECT_EQ(e.model.SnapshotCount(), 3);
    e.model.Snapshot(); // nothing changed: nothing recorded
    EXPECT_EQ(e.model.SnapshotCount(), 3);

    EXPECT_TRUE(e.model.Undo());
    EXPECT_EQ(e.grid.ValuesText(), "100000000");
    EXPECT_TRUE(e.model.Undo());
    EXPECT_EQ(e.grid.ValuesText(), "");
    EXPECT_FALSE(e.model.Undo()); // nothing older
    EXPECT_TRUE(e.model.Redo());
    EXPECT_TRUE(e.model.Redo());
    EXPECT_EQ(e.grid.ValuesText(), "100010000");
    EXPECT_FALSE(e.model.Redo()); // already the newest
}

TEST(GridEditor, UndoFollowsTheMainWindowCellCounts) {
    Editor e(3, 3);
    e.model.Snapshot(true);
    e.grid.SetValue(0, 0, 1);
    e.model.Snapshot();
    // Undo takes its grid size from this callback, so the restored grid becomes 4 columns by 2
    // rows.
    e.model.MainCellCounts = [] { return std::pair{4, 2}; };
    EXPECT_TRUE(e.model.Undo());
    EXPECT_EQ(e.grid.Columns(), 4);
    EXPECT_EQ(e.grid.Rows(), 2);
}

TEST(GridEditor, AutoDividePresets) {
    // AutoDividePreset returns an optional that is set for indices 0 to 5 and empty from 6.
    EXPECT_EQ(AutoDividePreset(0)->DivideRepeat, 0);
    EXPECT_EQ(AutoDividePreset(1)->DivideLimit, 50);
    EXPECT_TRUE(AutoDividePreset(2)->PrefillOnlyWithoutMerges);
    EXPECT_EQ(AutoDividePreset(5)->PrefillItem, 7);
    EXPECT_FALSE(AutoDividePreset(6).has_value());
}
