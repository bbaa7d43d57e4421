// The filling grid editor driven headless through its controls and the mouse over its box:
// painting by dragging (with the pointer held inside the grid, the block, alignment and
// divide rules), the keys and the wheel, showing and cancelling, grid files, presets and the
// automatic division window, and what the box draws.
#include "MainMosaicFixture.h"
#include "TestPicture.h"

#include "engine/U_MosaicComp.h"
#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"
#include "patterns/Container.h"
#include "patterns/GridFile.h"
#include "windows/editors/GridView.h"
#include "windows/main/MosaicDerivation.h"
#include "windows/main/RenderCommand.h"
#include "windows/main/fm_AutoSizeRender.h"
#include "windows/editors/fm_Grid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::MainMosaicFixture;

using test::Picture;

// The editor over a main window of `columns` x `rows` cells, shown, at zoom 10.
struct GridFixture {
    MainMosaicFixture fx;
    TfmMainMosaic& main = *fx;
    TfmAutoSizeRender autoSize{main};
    std::unique_ptr<TfmGrid> grid;
    int groupsShown = 0;

    explicit GridFixture(int columns = 20, int rows = 10) {
        main.eCX.SetText(std::to_string(columns));
        main.eCY.SetText(std::to_string(rows));
        TGridEnvironment env;
        env.Dialogs = &fx.dialogs;
        env.ShowCellGroups = [this] { ++groupsShown; };
        grid = std::make_unique<TfmGrid>(main, env);
        grid->AttachAutoSize(autoSize);
        grid->tbZoom.SetPosition(10);
        grid->Show();
    }
    TfmGrid& operator*() { return *grid; }
    TfmGrid* operator->() { return grid.get(); }
    TFillingGrid& Grid() { return main.FillingGrid; }
    // The middle of unit (row, column) in box pixels (zoom 10, not scrolled).
    static int X(int column) { return column * 10 + 5; }
    static int Y(int row) { return row * 10 + 5; }
    void Drag(TMouseButton button, std::vector<std::pair<int, int>> cells) {
        grid->pbGrid.OnMouseDown(button, X(cells[0].second), Y(cells[0].first));
        for (std::size_t i = 1; i < cells.size(); ++i) grid->pbGrid.OnMouseMove(X(cells[i].second), Y(cells[i].first));
        grid->pbGrid.OnMouseUp(button, X(cells.back().second), Y(cells.back().first));
    }
    // The values of one row as text ("0" filled, "1" empty or covered, "2".. groups).
    std::string Row(int r) {
        std::string s;
        for (int c = 0; c < Grid().Columns(); ++c) s += char('0' + Grid().Value(r, c));
        return s;
    }
};

TEST(GridForm, ShowingFollowsTheMainWindowAndChoosesFill) {
    GridFixture g(20, 10);
    EXPECT_EQ(g.Grid().Columns(), 20);
    EXPECT_EQ(g.Grid().Rows(), 10);
    EXPECT_EQ(g->Tool(), TGridTool::Fill);
    EXPECT_TRUE(g->sbFill.Down());
    EXPECT_EQ(g->lFilled.Caption(), "Filled: 200");
    EXPECT_EQ(g->lEmpty.Caption(), "Empty: 0");
    EXPECT_EQ(g->Model().SnapshotCount(), 1) << "opening records the grid";

    // Cancel puts back the grid as it was shown; OK keeps the edits.
    g->sbAll.Click();
    g.Drag(TMouseButton::Left, {{0, 0}, {0, 3}});
    EXPECT_EQ(g.Grid().EmptyCount(), 4);
    g->bCancel.Click();
    EXPECT_FALSE(g->Visible());
    EXPECT_EQ(g.Grid().EmptyCount(), 0);
    g->Show();
    g->sbAll.Click();
    g.Drag(TMouseButton::Left, {{0, 0}, {0, 3}});
    g->bOK.Click();
    EXPECT_EQ(g.Grid().EmptyCount(), 4);

    // Shown again after the main window's counts changed: the grid follows them (and is new).
    g.main.eCX.SetText("12");
    g->Show();
    EXPECT_EQ(g.Grid().Columns(), 12);
    EXPECT_EQ(g.Grid().EmptyCount(), 0);
}

TEST(GridForm, DragPaintsEveryUnitThePointerPassesAndRecordsOneUndoStep) {
    GridFixture g(20, 10);
    g->sbAll.Click();
    // One move event jumping five units still paints the units between.
    g.Drag(TMouseButton::Left, {{2, 1}, {2, 6}, {4, 6}});
    EXPECT_EQ(g.Row(2), "01111110000000000000");
    EXPECT_EQ(g.Row(3), "00000010000000000000");
    EXPECT_EQ(g.Row(4), "00000010000000000000");
    EXPECT_EQ(g->lEmpty.Caption(), "Empty: 8");
    EXPECT_EQ(g->lFilled.Caption(), "Filled: 192");
    EXPECT_FALSE(g->Painting());
    // Moving without a button paints nothing.
    g->pbGrid.OnMouseMove(g.X(10), g.Y(8));
    EXPECT_EQ(g.Grid().EmptyCount(), 8);
    // The whole drag is one undo step.
    g->sbUndo.Click();
    EXPECT_EQ(g.Grid().EmptyCount(), 0);
    g->sbRedo.Click();
    EXPECT_EQ(g.Grid().EmptyCount(), 8);
}

TEST(GridForm, WhileAButtonIsHeldThePointerStaysInTheVisibleGrid) {
    // 100 x 80 units at 10 px: the 660 x 480 box shows columns 0..65 and rows 0..47.
    GridFixture g(100, 80);
    g->sbAll.Click();
    g->pbGrid.OnMouseDown(TMouseButton::Left, g.X(60), g.Y(3));
    g->pbGrid.OnMouseMove(5000, g.Y(3));     // far right of the box
    g->pbGrid.OnMouseMove(5000, -400);       // above it
    g->pbGrid.OnMouseUp(TMouseButton::Left, 5000, -400);
    EXPECT_EQ(g.Grid().EmptyCount(), 6 + 3) << "columns 60..65 of row 3, then up column 65";
    EXPECT_EQ(g.Grid().Value(3, 65), 1);
    EXPECT_EQ(g.Grid().Value(3, 66), 0) << "beyond the visible part";
    EXPECT_EQ(g.Grid().Value(0, 65), 1);
    // A press outside the grid's part of the box starts nothing.
    g->bOK.Click();
    g.main.eCX.SetText("30");
    g.main.eCY.SetText("20");
    g->Show();
    g->pbGrid.OnMouseDown(TMouseButton::Left, 305, 5);
    EXPECT_FALSE(g->Painting());
    // Scrolled, the same box point is another unit.
    g->bOK.Click();
    g.main.eCX.SetText("100");
    g.main.eCY.SetText("80");
    g->Show();
    g->sbAll.Click();
    g->tbScrollX.SetPosition(200);
    g->tbScrollY.SetPosition(100);
    g->pbGrid.OnMouseDown(TMouseButton::Left, 5, 5);
    g->pbGrid.OnMouseUp(TMouseButton::Left, 5, 5);
    EXPECT_EQ(g.Grid().Value(10, 20), 1);
}

TEST(GridForm, RightButtonPaintsTheOppositeOfFillAndEmptyOnly) {
    struct Case {
        const char* tool;
        std::function<void(TfmGrid&)> choose;
        int start;    // every value before
        int expected; // the value under the right button
    };
    const std::vector<Case> cases = {
        {"Fill", [](TfmGrid& f) { f.sbFill.Click(); }, 0, 1},
        {"Empty", [](TfmGrid& f) { f.sbAll.Click(); }, 1, 0},
        {"Group 2", [](TfmGrid& f) { f.sbGroup2.Click(); }, 0, 0},
        {"Divide", [](TfmGrid& f) { f.sbDivide.Click(); }, 0, 0},
    };
    for (const Case& c : cases) {
        GridFixture g(8, 4);
        g.main.mFileImages.SetItems({"/a.jpg", "/b.jpg"});
        g.Grid().GroupLists[1] = {"/b.jpg"};
        g->GroupsChanged();
        for (int x = 0; x < 8; ++x) g.Grid().SetValue(1, x, c.start);
        c.choose(*g);
        g.Drag(TMouseButton::Right, {{1, 2}, {1, 4}});
        const std::string expected = std::string(2, char('0' + c.start)) + std::string(3, char('0' + c.expected)) +
                                     std::string(3, char('0' + c.start));
        EXPECT_EQ(g.Row(1), expected) << c.tool;
    }
}

TEST(GridForm, BlockAlignmentAndDivideRulesThroughTheMouse) {
    // The spans of row 0 as "WxH" of every anchor, "." for covered units.
    auto spans = [](TFillingGrid& grid, int r) {
        std::string s;
        for (int c = 0; c < grid.Columns(); ++c) {
            const TCellSpan sp = grid.Span(r, c);
            s += sp.Covered() ? std::string(".") : std::to_string(sp.W) + "x" + std::to_string(sp.H);
            s += ' ';
        }
        return s;
    };
    {
        // A 2 x 2 block dragged along row 0 merges squares where they fit whole.
        GridFixture g(8, 4);
        g->tbCellSizeX.SetPosition(2);
        EXPECT_EQ(g->tbCellSizeY.Position(), 2) << "locked sizes follow each other";
        g.Drag(TMouseButton::Left, {{0, 0}, {0, 7}});
        EXPECT_EQ(spans(g.Grid(), 0), "2x2 . 2x2 . 2x2 . 2x2 . ");
        EXPECT_EQ(g->lFilled.Caption(), "Filled: 20");
    }
    {
        // Aligned: only anchors on multiples of the block size take the brush.
        GridFixture g(8, 4);
        g->tbCellSizeX.SetPosition(2);
        g->cbPosLock.SetChecked(true);
        g.Drag(TMouseButton::Left, {{1, 1}});
        EXPECT_FALSE(g.Grid().HasMergedCells());
        g.Drag(TMouseButton::Left, {{0, 1}, {0, 4}});
        EXPECT_EQ(spans(g.Grid(), 0), "1x1 1x1 2x2 . 2x2 . 1x1 1x1 ");
    }
    {
        // A 2 x 2 block over a unit covered by a merged 4 x 4 cell is skipped; Divide splits it
        // into four, then each of those into single units.
        GridFixture g(8, 4);
        ASSERT_TRUE(g.Grid().Merge(0, 0, 4, 4));
        g->tbCellSizeX.SetPosition(2);
        g.Drag(TMouseButton::Left, {{1, 1}});
        EXPECT_EQ(spans(g.Grid(), 0), "4x4 . . . 1x1 1x1 1x1 1x1 ");
        g->tbCellSizeX.SetPosition(1);
        g->sbDivide.Click();
        g.Drag(TMouseButton::Left, {{1, 1}});
        EXPECT_EQ(spans(g.Grid(), 0), "2x2 . 2x2 . 1x1 1x1 1x1 1x1 ");
        g.Drag(TMouseButton::Left, {{0, 2}});
        EXPECT_EQ(spans(g.Grid(), 0), "2x2 . 1x1 1x1 1x1 1x1 1x1 1x1 ");
        EXPECT_EQ(g.Grid().Value(1, 3), 0) << "the new cells take the cell's value";
    }
    {
        // A 3 x 3 merged cell divides into 1 x 1, 2 x 1, 1 x 2 and 2 x 2.
        GridFixture g(8, 4);
        ASSERT_TRUE(g.Grid().Merge(0, 0, 3, 3));
        g->sbDivide.Click();
        g.Drag(TMouseButton::Left, {{2, 2}});
        EXPECT_EQ(g.Grid().Span(0, 0), (TCellSpan{1, 1}));
        EXPECT_EQ(g.Grid().Span(0, 1), (TCellSpan{2, 1}));
        EXPECT_EQ(g.Grid().Span(1, 0), (TCellSpan{1, 2}));
        EXPECT_EQ(g.Grid().Span(1, 1), (TCellSpan{2, 2}));
    }
    {
        // A group over a merged cell of exactly the block's size only marks it; Empty with a
        // single-unit block breaks a merged cell up into empty units.
        GridFixture g(8, 4);
        g.main.mFileImages.SetItems({"/a.jpg"});
        g.Grid().GroupLists[0] = {"/a.jpg"};
        g->GroupsChanged();
        ASSERT_TRUE(g.Grid().Merge(0, 0, 2, 2));
        g->tbCellSizeX.SetPosition(2);
        g->sbGroup1.Click();
        g.Drag(TMouseButton::Left, {{1, 1}});
        EXPECT_EQ(g.Grid().Value(0, 0), 2);
        EXPECT_EQ(g.Grid().Span(0, 0), (TCellSpan{2, 2}));
        g->tbCellSizeX.SetPosition(1);
        g->sbAll.Click();
        g.Drag(TMouseButton::Left, {{0, 0}});
        EXPECT_FALSE(g.Grid().HasMergedCells());
        EXPECT_EQ(g.Row(0), "11000000");
        EXPECT_EQ(g.Row(1), "11000000");
    }
    {
        // A pen of 2 paints 2 x 2 blocks from the unit under the pointer.
        GridFixture g(8, 4);
        g->tbPen.SetPosition(2);
        EXPECT_EQ(g->lPensize.Caption(), "2");
        g->sbAll.Click();
        g.Drag(TMouseButton::Left, {{1, 5}});
        EXPECT_EQ(g.Row(1), "00000110");
        EXPECT_EQ(g.Row(2), "00000110");
    }
}

TEST(GridForm, KeysAndWheel) {
    GridFixture g(100, 80);
    TfmGrid& f = *g;
    struct Step {
        const char* key; // a key, or "wheel" / "shift wheel" / "ctrl wheel" turned away once
        int zoom, cellX, cellY, pen;
    };
    const std::vector<Step> steps = {
        {"+", 11, 1, 1, 1},          {"-", 10, 1, 1, 1},      {"Shift++", 10, 2, 2, 1},
        {"Shift+-", 10, 1, 1, 1},    {"Alt++", 10, 1, 1, 2},  {"Alt+-", 10, 1, 1, 1},
        {"shift wheel", 10, 2, 2, 1}, {"ctrl wheel", 10, 2, 2, 2},
    };
    for (const Step& s : steps) {
        const std::string key = s.key;
        if (key == "shift wheel")
            f.pbGrid.MouseWheel(120, 5, 5, {true, false, false});
        else if (key == "ctrl wheel")
            f.pbGrid.MouseWheel(120, 5, 5, {false, true, false});
        else
            f.pbGrid.KeyDown(key);
        EXPECT_EQ(f.Zoom(), s.zoom) << key;
        EXPECT_EQ(f.tbCellSizeX.Position(), s.cellX) << key;
        EXPECT_EQ(f.tbCellSizeY.Position(), s.cellY) << key;
        EXPECT_EQ(f.tbPen.Position(), s.pen) << key;
    }
    // The zoom stays within 6..30 pixels.
    for (int i = 0; i < 40; ++i) f.pbGrid.KeyDown("+");
    EXPECT_EQ(f.Zoom(), 30);
    for (int i = 0; i < 40; ++i) f.pbGrid.KeyDown("-");
    EXPECT_EQ(f.Zoom(), 6);
    // The plain wheel scrolls the grid (towards the user: down).
    f.tbZoom.SetPosition(10);
    f.pbGrid.MouseWheel(-120, 5, 5);
    EXPECT_EQ(f.tbScrollY.Position(), 30);
    f.pbGrid.MouseWheel(120, 5, 5);
    EXPECT_EQ(f.tbScrollY.Position(), 0);
    EXPECT_EQ(f.tbScrollX.Max(), 100 * 10 - f.pbGrid.Width());
}

TEST(GridForm, SavedGridLoadsBackIdenticalAndRenders) {
    GridFixture g(10, 8);
    TfmMainMosaic& m = g.main;
    const std::string source = g.fx.home / "src.bmp";
    Picture(source, 80, 64, [](int x, int y) { return MakePixel(x * 3, y * 4, 128); });
    std::vector<std::string> cells;
    for (int i = 0; i < 6; ++i) {
        cells.push_back(g.fx.home / ("cells/c" + std::to_string(i) + ".bmp"));
        Picture(cells.back(), 16, 16, [i](int x, int) { return MakePixel(i * 40, 250 - i * 30, i * 17 + x); });
    }
    m.mFileImages.SetItems(cells);
    m.eSource.SetText(source);
    m.eTarget.SetText(g.fx.home / "out/target.png");
    m.eCW.SetText("8");
    m.eCH.SetText("8");
    m.FillingGrid.GroupLists[0] = {cells[0], cells[1]};
    g->GroupsChanged();

    // Merged cells, empty cells and a group, painted.
    g->tbCellSizeX.SetPosition(2);
    g.Drag(TMouseButton::Left, {{0, 0}, {0, 4}});
    g->tbCellSizeX.SetPosition(1);
    g->sbAll.Click();
    g.Drag(TMouseButton::Left, {{7, 0}, {7, 9}});
    g->sbGroup1.Click();
    g.Drag(TMouseButton::Left, {{4, 4}, {4, 6}});
    const TFillingGrid painted = m.FillingGrid;
    ASSERT_TRUE(painted.HasMergedCells());

    const std::string chosen = g.fx.home / "grids/flowers.grid";
    std::filesystem::create_directories(g.fx.home / "grids");
    g.fx.dialogs.PathAnswers.push_back(chosen);
    g->sbSave.Click();
    const std::string saved = g.fx.home / "grids/[10x8] flowers.grid";
    ASSERT_TRUE(std::filesystem::exists(saved));

    g->sbNew.Click();
    EXPECT_FALSE(m.FillingGrid.HasMergedCells());
    g.fx.dialogs.PathAnswers.push_back(saved);
    g->sbOpen.Click();
    EXPECT_TRUE(m.FillingGrid == painted);
    EXPECT_EQ(m.FillingGrid.ValuesText(), painted.ValuesText());
    EXPECT_EQ(m.FillingGrid.SizesText(), painted.SizesText());

    // The main window's render fills by it: empty cells stay background.
    auto render = [&](const std::string& target) {
        m.eTarget.SetText(target);
        TRenderEnvironment env;
        env.Dialogs = &g.fx.dialogs;
        env.Options = g.fx.options.get();
        g.fx.dialogs.DefaultYesNo = true;
        TRenderCommand command(m, env);
        EXPECT_TRUE(command.Start(1));
        const TRenderResult& r = command.Wait();
        EXPECT_FALSE(r.Failed) << r.Error;
        EXPECT_TRUE(std::filesystem::exists(target));
        return std::filesystem::file_size(target);
    };
    const std::string withGrid = g.fx.home / "out/with-grid.bmp";
    const std::string plain = g.fx.home / "out/plain.bmp";
    render(withGrid);
    EXPECT_TRUE(m.FillingGrid == painted) << "the render leaves the grid as it was";
    g->sbNew.Click();
    render(plain);
    TFastDIB a, b;
    ASSERT_TRUE(TryReadImage(withGrid, a));
    ASSERT_TRUE(TryReadImage(plain, b));
    ASSERT_EQ(a.Width(), b.Width());
    int differing = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) differing += a.GetPixel(y, x) != b.GetPixel(y, x);
    EXPECT_GT(differing, 0);
}

TEST(GridForm, OpeningAGridOfAnotherSizeAsksFirst) {
    GridFixture g(10, 8);
    TFillingGrid other(6, 4);
    ASSERT_TRUE(other.Merge(0, 0, 2, 2));
    ASSERT_TRUE(SaveGridFile(other, g.fx.home / "[6x4] other.grid", DefaultLockKeys().Project).Ok);
    const std::string path = g.fx.home / "[6x4] other.grid";

    g.fx.dialogs.YesNoAnswers = {false};
    EXPECT_FALSE(g->OpenGridFile(path));
    EXPECT_EQ(g.Grid().Columns(), 10);
    EXPECT_EQ(g.fx.dialogs.Texts(TScriptedDialogs::Kind::Question), std::vector<std::string>{kGridSizeQuestion});

    g.fx.dialogs.YesNoAnswers = {true};
    EXPECT_TRUE(g->OpenGridFile(path));
    EXPECT_EQ(g.main.eCX.Text(), "6");
    EXPECT_EQ(g.main.eCY.Text(), "4");
    EXPECT_TRUE(g.Grid() == other);

    // Not a grid: the message, and the grid stays.
    const std::string junk = g.fx.home / "junk.grid";
    test::WriteAll(junk, "not a grid\r\n");
    EXPECT_FALSE(g->OpenGridFile(junk));
    EXPECT_EQ(g.fx.dialogs.Texts(TScriptedDialogs::Kind::Error).back(), kNotValidGridFile);
    EXPECT_TRUE(g.Grid() == other);
}

TEST(GridForm, PresetsAndTheAutomaticDivisionWindow) {
    GridFixture g(16, 12);
    TfmAutoSizeRender& a = g.autoSize;
    a.cbDivideRecursive.SetChecked(true);
    g->cbAutoResizePresets.SetItemIndex(1); // "2x render, 50% divide"
    EXPECT_EQ(a.tbAutodivide.Position(), 2);
    EXPECT_EQ(a.tbDividelimit.Position(), 50);
    EXPECT_EQ(a.tbDivideSizePriority.Position(), 5);
    EXPECT_FALSE(a.cbDivideRecursive.Checked());
    EXPECT_TRUE(g->cbResizeRender.Checked()) << "a divide repeat above 0";
    EXPECT_EQ(g->cbPrefill.Text(), "4");
    EXPECT_EQ(g.Grid().Span(0, 0), (TCellSpan{4, 4}));

    // The render takes the window's values.
    TDerivationInputs in;
    in.AutoDivide = a.Settings();
    TMosaic mosaic(&g.main.FillingGrid);
    DeriveMosaic(g.main, in, mosaic);
    EXPECT_EQ(mosaic.AutodivideCells, 2);
    EXPECT_EQ(mosaic.AutodivideCellsLimit, 50);
    EXPECT_EQ(mosaic.AutodivideSizePriority, 5);
    EXPECT_TRUE(mosaic.UseDifferentCellSizes);

    // Clearing "Use resize render" turns the division off.
    g->cbResizeRender.SetChecked(false);
    EXPECT_EQ(a.tbAutodivide.Position(), 0);
    // A second preset of that kind keeps merged cells as they are.
    ASSERT_TRUE(g->Model().Grid().SplitCell(0, 0) == 4);
    const TFillingGrid before = g.Grid();
    g->cbAutoResizePresets.SetItemIndex(2); // "3x render, 30% divide"
    EXPECT_EQ(a.tbAutodivide.Position(), 3);
    EXPECT_EQ(a.tbDividelimit.Position(), 30);
    EXPECT_TRUE(g.Grid() == before);
    // "4x render" prefills with 8 whatever the grid holds.
    g->cbAutoResizePresets.SetItemIndex(3);
    EXPECT_EQ(g->cbPrefill.Text(), "8");
    EXPECT_EQ(g.Grid().Span(2, 0), (TCellSpan{8, 8})) << "centred: two rows above, none left";

    // The window's prefill list prefills the editor's grid (item i is size i + 1).
    a.cbPrefill.SetItemIndex(1);
    EXPECT_EQ(g->cbPrefill.Text(), "2");
    EXPECT_EQ(g.Grid().Span(0, 0), (TCellSpan{2, 2}));
    // "Max" on 16 x 12 prefills with 4; on 7 x 5 nothing happens.
    g->bMaxDiv.Click();
    EXPECT_EQ(g->cbPrefill.Text(), "4");
    g->bOK.Click();
    g.main.eCX.SetText("7");
    g.main.eCY.SetText("5");
    g->Show();
    g->bMaxDiv.Click();
    EXPECT_FALSE(g.Grid().HasMergedCells());
    // SpeedButton2 shows the window.
    g->SpeedButton2.Click();
    EXPECT_TRUE(a.Visible());
}

TEST(GridForm, GroupButtonsFollowTheGroupLists) {
    GridFixture g(8, 4);
    // Without cell images the group controls are off.
    EXPECT_FALSE(g->bDefineGroups.Enabled());
    EXPECT_FALSE(g->sbGroup1.Enabled());
    g.main.mFileImages.SetItems({"/a.jpg", "/b.jpg"});
    g->Refresh();
    EXPECT_TRUE(g->bDefineGroups.Enabled());
    g->bDefineGroups.Click();
    EXPECT_EQ(g.groupsShown, 1);
    g.Grid().GroupLists[2] = {"/b.jpg"};
    g->sbAll.Click();
    g->GroupsChanged();
    EXPECT_TRUE(g.Grid().GroupsDefined);
    EXPECT_FALSE(g->sbGroup1.Enabled());
    EXPECT_TRUE(g->sbGroup3.Enabled());
    EXPECT_TRUE(g->sbGroupAll.Enabled());
    EXPECT_EQ(g->Tool(), TGridTool::Fill);
    g->sbGroups.Click();
    EXPECT_EQ(g->Tool(), TGridTool::Group3) << "the first group that holds images";
    g.Drag(TMouseButton::Left, {{0, 0}, {0, 2}});
    EXPECT_EQ(g.Row(0), "44400000");
    g->sbGroupAll.Click();
    EXPECT_EQ(g->Tool(), TGridTool::Fill);

    // "Clear All": no groups, group cells filled normally again.
    g->sbGroup3.Click();
    g->sbDeleteGroups.Click();
    EXPECT_FALSE(g.Grid().GroupsDefined);
    EXPECT_TRUE(g.Grid().GroupLists[2].empty());
    EXPECT_TRUE(g.Grid().GroupListsText().empty());
    EXPECT_EQ(g.Row(0), "00000000");
    EXPECT_EQ(g->Tool(), TGridTool::Fill);
    EXPECT_FALSE(g->sbGroup3.Enabled());
}

TEST(GridForm, EmptyFromImageStartsInTheFillmaskFolder) {
    GridFixture g(8, 4);
    const std::string mask = g.fx.home / "mask.bmp";
    Picture(mask, 80, 40, [](int x, int) { return x < 40 ? MakePixel(20, 20, 20) : MakePixel(240, 240, 240); });
    g.fx.dialogs.PathAnswers.push_back(mask);
    g->bLoadImage.Click();
    EXPECT_EQ(g.Row(0), "11110000");
    EXPECT_EQ(g.Row(3), "11110000");
    ASSERT_FALSE(g.fx.dialogs.Log.empty());
    // The random fill "+100" empties every filled cell; Invert turns it back.
    g->cbRandom.SetItemIndex(19);
    EXPECT_EQ(g.Grid().EmptyCount(), 32);
    g->BitBtn1.Click();
    EXPECT_EQ(g.Grid().EmptyCount(), 0);
}

TEST(GridForm, TheBoxDrawsLinesCrossesOutlinesGroupsAndTheBrush) {
    GridFixture g(8, 4);
    TfmGrid& f = *g;
    f.sbShowEmptyBackground.Click();
    TFillingGrid& grid = g.Grid();
    grid.SetValue(0, 1, 1);         // empty
    ASSERT_TRUE(grid.Merge(1, 2, 2, 2)); // merged at column 2, row 1
    grid.SetValue(0, 5, 3);         // group 2
    f.pbGrid.OnMouseMove(g.X(6), g.Y(2)); // the brush outline over unit (2, 6)
    TPaintCanvas c;
    f.pbGrid.Paint(c);
    ASSERT_EQ(c.Width, f.pbGrid.Width());
    EXPECT_EQ(c.Pixel(5, 5), GridColours::Plain) << "an ordinary cell";
    EXPECT_EQ(c.Pixel(10, 5), GridColours::Line) << "the line between two units";
    EXPECT_EQ(c.Pixel(100, 5), GridColours::Outside) << "beyond the grid";
    EXPECT_EQ(c.Pixel(14, 4), GridColours::Empty) << "the cross over the empty unit";
    EXPECT_EQ(c.Pixel(20, 10), GridColours::Merged) << "the merged cell's outline";
    EXPECT_NE(c.Pixel(30, 15), GridColours::Line) << "no unit line inside the merged cell";
    EXPECT_NE(c.Pixel(25, 20), GridColours::Line);
    EXPECT_EQ(c.Pixel(51, 5), GroupColour(2)) << "group 2's frame";
    EXPECT_EQ(c.Pixel(60, 25), GridColours::Brush) << "the brush outline";
    f.pbGrid.OnMouseMove(1000, 1000);
    f.pbGrid.Paint(c);
    EXPECT_NE(c.Pixel(60, 25), GridColours::Brush) << "the pointer left the grid";

    // Over the source picture (aspect kept or stretched).
    const std::string source = g.fx.home / "src.bmp";
    Picture(source, 80, 40, [](int, int) { return MakePixel(10, 200, 30); });
    g.main.eSource.SetText(source);
    f.sbShowSource.Click();
    f.pbGrid.Paint(c);
    EXPECT_EQ(c.Pixel(5, 35), 0x0AC81Eu) << "the source under an ordinary cell";
    EXPECT_EQ(c.Pixel(5, 5), 0x0AC81Eu);
    f.cbFixAspect.SetChecked(false);
    f.pbGrid.Paint(c);
    EXPECT_EQ(c.Pixel(5, 5), 0x0AC81Eu);
}

} // namespace
} // namespace tess
