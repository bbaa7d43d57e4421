// Shape records, the size mask and aspect tables, compositing a patterned cell, and the
// pattern test drawing.
#include "LayoutFixtures.h"

#include "engine/layout/CellShapes.h"
#include "engine/layout/U_Layout.h"
#include "imaging/ColourTables.h"
#include "base/EngineRandom.h"
#include "imaging/ImageWrite.h"
#include "base/Log.h"
#include "patterns/ShippedPatterns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tess;
using namespace tess::testing_layout;

namespace {

constexpr PixelColour kWhite = 0xFFFFFF;
constexpr PixelColour kGreen = 0x00FF00;

// A 24-bit bitmap of the given size, filled with a single colour.
TFastDIB Filled(int w, int h, PixelColour c) {
    TFastDIB b(w, h, 24);
    b.Fill(c);
    return b;
}

// Counts the pixels that differ from c over the whole bitmap.
int CountNot(const TFastDIB& b, PixelColour c) {
    int n = 0;
    for (int r = 0; r < b.Height(); ++r)
        for (int col = 0; col < b.Width(); ++col) n += b.GetPixel(r, col) != c;
    return n;
}

// Each process gets its own folder under the system temp directory. TearDown releases the layout
// and removes the folder; the error_code overload keeps a failed removal from throwing.
class CellShapesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("tess_shapes_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        layout.Release();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Runs the layout steps in one fixed order, from settings through to shapes. Calling it again
    // on the same layout rebuilds from Initialise, which the tests rely on when they change
    // settings between builds.
    void Build(const TLayoutSettings& s, TPatternDefinition def) {
        layout.Initialise(s, 11);
        layout.BuildCellTables();
        layout.UsePattern(std::move(def));
        layout.NormaliseCellSize();
        layout.FillPositions();
        layout.ComputeBounds();
        layout.BuildShapes();
    }
    // One 20 x 20 cell with a whole-square shape, a 2-pixel red border.
    TLayoutSettings BorderedCell() {
        TLayoutSettings s = Grid(1, 1, 20, 20);
        s.BorderSize = 2;
        s.BorderColor = 0x0000FF; // red as a window colour
        return s;
    }

    TLayout layout;
    // Collects what the layout reports to its host; the pattern tests compare it with a separate
    // host of their own.
    TRecordingHost host{layout};
    std::filesystem::path dir_;
};

} // namespace

TEST_F(CellShapesTest, TheBorderRingSitsInsideTheShapeAndTheCellLandsBottomUp) {
    Build(BorderedCell(), SinglePattern(0, 0, 199, 199));
    TFastDIB target = Filled(30, 30, kWhite);
    ASSERT_TRUE(CompositePatternCell(layout, target, Filled(20, 20, kGreen), 0, 0, {}));
    // Row 30 - 20 - 0 + 0 - 1 = 9 takes the picture's bottom row.
    for (int col : {0, 10, 19}) {
        // The window colour 0x0000FF shows up here as 0xFF0000 in the bitmap's channel order.
        EXPECT_EQ(target.GetPixel(9, col), 0xFF0000u) << col;
        EXPECT_EQ(target.GetPixel(10, col), 0xFF0000u) << col;
        EXPECT_EQ(target.GetPixel(28, col), 0xFF0000u) << col;
    }
    // The 2-pixel ring covers columns 0..1 and 18..19 and bitmap rows 9..10 and 27..28; green
    // starts at column 2 and ends at row 26.
    EXPECT_EQ(target.GetPixel(19, 1), 0xFF0000u);
    EXPECT_EQ(target.GetPixel(19, 2), kGreen);
    EXPECT_EQ(target.GetPixel(11, 10), kGreen);
    EXPECT_EQ(target.GetPixel(26, 17), kGreen);
    EXPECT_EQ(target.GetPixel(27, 17), 0xFF0000u);
    EXPECT_EQ(target.GetPixel(8, 5), kWhite);
    EXPECT_EQ(target.GetPixel(29, 5), kWhite);
    EXPECT_EQ(target.GetPixel(19, 20), kWhite);
}

TEST_F(CellShapesTest, BorderVariants) {
    struct Case {
        const char* what;
        bool resize;
        int transparency;
        bool colorize;
        PixelColour ring;
    };
    const PixelColour cell = 0x123456;
    // The expected half-transparent ring blends the border red (255, 0, 0) with the cell colour
    // 0x123456 at 50, channel by channel.
    const PixelColour half = MakePixel(Blend(255, 0x12, 50), Blend(0, 0x34, 50), Blend(0, 0x56, 50));
    const Case cases[] = {
        {"grown outside", false, 0, false, 0xFF0000},
        {"inset", true, 0, false, 0xFF0000},
        {"half transparent", false, 50, false, half},
        {"coloured by the cell", false, 0, true, cell},
    };
    for (const Case& c : cases) {
        TLayoutSettings s = BorderedCell();
        s.BorderResize = c.resize;
        s.BorderColorizeIntensity = 1.0;
        Build(s, SinglePattern(0, 0, 199, 199));
        TFastDIB target = Filled(20, 20, kWhite);
        TPatternCellOptions o;
        o.TargetHeight = 21; // the cell covers bitmap rows 0..19
        o.BorderTransparency = c.transparency;
        o.ColorizeBorder = c.colorize;
        o.CellColour = cell;
        ASSERT_TRUE(CompositePatternCell(layout, target, Filled(20, 20, cell), 0, 0, o)) << c.what;
        // All four variants are checked at the same two border pixels and the same middle pixel;
        // only the expected ring colour changes.
        EXPECT_EQ(target.GetPixel(0, 10), c.ring) << c.what;
        EXPECT_EQ(target.GetPixel(10, 1), c.ring) << c.what;
        EXPECT_EQ(target.GetPixel(10, 10), cell) << c.what;
    }
}

TEST_F(CellShapesTest, BoundingBoxOfTheInsideReducedByTheBorder) {
    struct Case {
        int border;
        int left, top, width, height;
    };
    // Inside: columns 4..13, surface rows 6..17 of a 20 x 20 shape.
    for (const Case& c : {Case{2, 5, 7, 7, 9}, Case{1, 4, 6, 9, 11}, Case{0, 3, 5, 11, 13}}) {
        TLayoutSettings s = Grid(1, 1, 20, 20);
        s.BorderSize = c.border;
        Build(s, SinglePattern(0, 0, 199, 199, ShapeImage(20, 4, 6, 14, 18)));
        const TCellShape* shape = layout.CellShape(0, 0);
        ASSERT_NE(shape, nullptr);
        EXPECT_FALSE(shape->Empty);
        EXPECT_EQ(shape->Left, c.left) << c.border;
        EXPECT_EQ(shape->Top, c.top) << c.border;
        EXPECT_EQ(shape->Width, c.width) << c.border;
        EXPECT_EQ(shape->Height, c.height) << c.border;
    }
    // A shape image with no inside still gets a shape record, with Empty set.
    Build(Grid(1, 1, 20, 20), SinglePattern(0, 0, 199, 199, ShapeImage(20, 0, 0, 0, 0)));
    ASSERT_NE(layout.CellShape(0, 0), nullptr);
    EXPECT_TRUE(layout.CellShape(0, 0)->Empty);
}

TEST_F(CellShapesTest, ErodeShrinksTheMaskUnlessTheGapIsRandom) {
    TLayoutSettings s = Grid(2, 1, 50, 50);
    s.Options.PatternErode = 10;
    Build(s, SinglePattern(0, 0, 199, 199));
    const TFastDIB& mask = layout.CellShape(0, 0)->Mask;
    ASSERT_EQ(mask.Width(), 50);
    // Mask rows run bottom up, so surface row 25 of a 50-row mask is row 24.
    const int row = 49 - 25; // surface row 25
    // Ten percent of 50 is a 5-pixel frame. Columns 0..4 and 45..49 carry index 1, and columns
    // 5..44 carry index 0.
    EXPECT_EQ(mask.GetIndex(row, 4), 1); // 10 % of 50: a 5-pixel frame
    EXPECT_EQ(mask.GetIndex(row, 5), 0);
    EXPECT_EQ(mask.GetIndex(row, 44), 0);
    EXPECT_EQ(mask.GetIndex(row, 45), 1);
    EXPECT_EQ(layout.InsetOf(1, 0), 10);

    s.Options.PatternErodeRandom = true;
    Build(s, SinglePattern(0, 0, 199, 199));
    // With a random gap the frame is not eroded into the mask, so column 0 is inside, and InsetOf
    // reports less than 10.
    EXPECT_EQ(layout.CellShape(0, 0)->Mask.GetIndex(row, 0), 0);
    EXPECT_LT(layout.InsetOf(1, 0), 10);
}

TEST_F(CellShapesTest, MergedCellsKeepNodeAndSizeApartBeyond256Nodes) {
    TPatternDefinition def;
    TPatternNode* lg = Add(def, nullptr, pkLineGroup);
    TPatternNode* line = Add(def, lg, pkLine);
    TPatternNode* pg = Add(def, line, pkPatternGroup);
    // The line group, line and pattern group take nodes 0..2, so pattern i becomes node i + 3.
    // Cell 298 gets node 301, which does not fit in a byte.
    for (int i = 0; i < 300; ++i) AddPattern(def, pg, 0, 0, 199, 199, 1, ShapeImage(8));
    TFillingGrid grid(300, 1);
    ASSERT_TRUE(grid.Merge(0, 298, 2, 1));
    TLayoutSettings s = Grid(300, 1, 10, 10);
    s.UseDifferentCellSizes = true;
    s.Grid = &grid;
    Build(s, std::move(def));
    EXPECT_EQ(layout.CellPattern(298, 0), (TCellPattern{301, 2, 1}));
    EXPECT_EQ(layout.CellPattern(299, 0), (TCellPattern{302, 1, 1}));
    const TCellShape* merged = layout.CellShape(298, 0);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->Node, 301);
    EXPECT_EQ(merged->Mask.Width(), 20);
    EXPECT_EQ(merged->Mask.Height(), 10);
    // The merged cell's second column gets no shape of its own, which leaves 300 - 1 = 299 shapes.
    EXPECT_EQ(layout.CellShape(299, 0), nullptr); // covered by the merged cell
    ASSERT_NE(layout.CellShape(297, 0), nullptr);
    EXPECT_EQ(layout.CellShape(297, 0)->Node, 300);
    EXPECT_EQ(layout.Shapes().size(), 299u);
}

TEST_F(CellShapesTest, SizeMaskInsetsTheDarkHalf) {
    TFastDIB picture(4, 4, 24);
    picture.Fill(kWhite);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) picture.SetPixel(3 - y, x, 0); // the upper half black
    const std::string file = (dir_ / "size.png").string();
    ASSERT_TRUE(SavePng(picture, file));
    for (bool negative : {false, true}) {
        TLayoutSettings s = Grid(4, 4, 20, 20);
        s.UseSizeMask = true;
        s.SizeMaskFileName = file;
        s.UseSizeMaskNegative = negative;
        Build(s, SinglePattern(0, 0, 199, 199));
        ASSERT_TRUE(layout.SizeMaskOn());
        const int dark = negative ? 255 : 0, light = negative ? 0 : 255;
        EXPECT_EQ(layout.SizeMaskValue(0, 0), dark);
        EXPECT_EQ(layout.SizeMaskValue(3, 1), dark);
        EXPECT_EQ(layout.SizeMaskValue(0, 2), light);
        EXPECT_EQ(layout.SizeMaskValue(3, 3), light);
        // SizeMaskValue takes column then row; column 4 is past the 4 x 4 table and reads as 0.
        EXPECT_EQ(layout.SizeMaskValue(4, 0), 0); // outside the table
        // Value 0 insets by (20 div 2): a 1-pixel cell; value 255 keeps the cell whole.
        TFastDIB target = Filled(80, 81, kWhite);
        // Cell (0, 0) lies in the dark half and cell (1, 3) in the light half. The negative mask
        // swaps which of the two is drawn whole.
        CompositePatternCell(layout, target, Filled(20, 20, kGreen), 0, 0, {});
        EXPECT_EQ(CountNot(target, kWhite), negative ? 400 : 1);
        target = Filled(80, 81, kWhite);
        CompositePatternCell(layout, target, Filled(20, 20, kGreen), 1, 3, {});
        EXPECT_EQ(CountNot(target, kWhite), negative ? 1 : 400);
    }
}

TEST_F(CellShapesTest, AMissingSizeMaskSwitchesItOff) {
    TLogCapture log;
    TLayoutSettings s = Grid(3, 3, 20, 20);
    s.UseSizeMask = true;
    s.SizeMaskFileName = (dir_ / "nowhere.png").string();
    Build(s, SinglePattern(0, 0, 199, 199));
    const std::vector<std::string>& lines = log.lines;
    EXPECT_FALSE(layout.SizeMaskOn());
    EXPECT_EQ(layout.SizeMaskValue(1, 1), 0);
    ASSERT_FALSE(lines.empty());
    // The failure is logged with an "ERROR SizeMask, " prefix, and the mask is then switched off
    // rather than read as all dark.
    EXPECT_EQ(lines[0].rfind("ERROR SizeMask, ", 0), 0u) << lines[0];
    TFastDIB target = Filled(60, 60, kWhite);
    CompositePatternCell(layout, target, Filled(20, 20, kGreen), 1, 1, {});
    // With the mask off, the cell is drawn whole: 20 * 20 = 400 pixels.
    EXPECT_EQ(CountNot(target, kWhite), 400);
}

TEST_F(CellShapesTest, AspectLimitOnASquareShape) {
    TLayoutSettings s = Grid(2, 2, 30, 30);
    s.Options.AspectLimit = 2; // "80% limit"
    Build(s, SinglePattern(0, 0, 199, 199));
    EXPECT_EQ(layout.AspectOf(3), 100);
    // On a square shape (AspectOf 100) the limit accepts 84 to 124 and rejects 83, 125, 200 and 0.
    // With limit 0, even 300 fits.
    for (int aspect : {84, 100, 124}) EXPECT_TRUE(layout.AspectFits(3, aspect)) << aspect;
    for (int aspect : {83, 125, 200, 0}) EXPECT_FALSE(layout.AspectFits(3, aspect)) << aspect;
    s.Options.AspectLimit = 0;
    Build(s, SinglePattern(0, 0, 199, 199));
    EXPECT_TRUE(layout.AspectFits(3, 300));
}

TEST_F(CellShapesTest, DropShadowDarkensBesideTheCell) {
    TLayoutSettings s = Grid(1, 1, 20, 20);
    s.Options.DropShadows = true;
    s.Options.ShadowX = 20; // percent of the cell's width, to the right
    s.Options.ShadowY = 0;
    s.Options.ShadowSize = 50;
    s.Options.ShadowBlur = 0;
    Build(s, SinglePattern(0, 0, 199, 199));
    ASSERT_FALSE(layout.CellShape(0, 0)->Shadow.Empty());
    TFastDIB target = Filled(40, 30, kWhite);
    ASSERT_TRUE(CompositePatternCell(layout, target, Filled(20, 20, kGreen), 0, 0, {}));
    // Cell rows 9..28, columns 0..19; the shadow reaches 4 columns further.
    EXPECT_EQ(target.GetPixel(15, 10), kGreen);
    // Shadow size 50 darkens white to 255 - trunc(0.5 * 255) = 128 (0x80) in each channel. An X
    // offset of 20 % of 20 gives 4 columns, 20..23.
    EXPECT_EQ(target.GetPixel(15, 21), 0x808080u); // 255 - Trunc(50 x 0.01 x 255)
    EXPECT_EQ(target.GetPixel(15, 23), 0x808080u);
    EXPECT_EQ(target.GetPixel(15, 24), kWhite);
}

TEST_F(CellShapesTest, SeamMergingMixesTheLeftSeamWithTheCellBefore) {
    Build(Grid(2, 1, 20, 20), SinglePattern(0, 0, 199, 199));
    TFastDIB target = Filled(40, 21, kWhite);
    TPatternCellOptions o;
    o.SeamMerge = 1; // small merge: 4 columns, the seam itself mixed half and half
    CompositePatternCell(layout, target, Filled(20, 20, 0xFF0000), 0, 0, o);
    CompositePatternCell(layout, target, Filled(20, 20, kGreen), 1, 0, o);
    // Columns 19 and 20, on either side of the seam, both mix red and green half and half, giving
    // 0x7F7F00. Columns 10 and 30 keep their own colours.
    EXPECT_EQ(target.GetPixel(10, 20), 0x7F7F00u);
    EXPECT_EQ(target.GetPixel(10, 19), 0x7F7F00u);
    EXPECT_EQ(target.GetPixel(10, 30), kGreen);
    EXPECT_EQ(target.GetPixel(10, 10), 0xFF0000u);
}

TEST_F(CellShapesTest, CellsOutsideTheBoundsAreSkippedUnlessSeamless) {
    for (bool seamless : {false, true}) {
        TLayoutSettings s = Grid(2, 1, 20, 20);
        s.Options.SeamlessMode = seamless;
        Build(s, SinglePattern(0, 0, 199, 199));
        // Bounds from 100 to 200 leave both cells outside. Without seamless mode the call returns
        // false and draws nothing; with it, all 400 pixels are drawn.
        layout.SetBounds({100, 100, 200, 200});
        TFastDIB target = Filled(40, 40, kWhite);
        EXPECT_EQ(CompositePatternCell(layout, target, Filled(20, 20, kGreen), 1, 0, {}), seamless);
        EXPECT_EQ(CountNot(target, kWhite), seamless ? 400 : 0);
    }
}

TEST_F(CellShapesTest, PatternTestDrawsTheSameColoursEveryTime) {
    ASSERT_TRUE(WriteShippedPatterns(dir_.string()));
    TPatternTestSettings t; // 15 x 15 cells of 50 x 50, 2-pixel black border
    t.PatternFile = (dir_ / "RECTANGLE.MPD").string();
    TRecordingHost testHost;
    t.Host = &testHost;
    const TPatternTestResult first = DrawPatternTest(t);
    ASSERT_TRUE(first.Drawn) << first.Error;
    EXPECT_GE(testHost.MultiX, 1); // the loaded pattern was told to the test's own host
    EXPECT_EQ(host.MultiX, 0);     // and to no other layout's
    // 15 cells of 50 give 750 for the bounds; the canvas is 3 pixels larger in each direction.
    EXPECT_EQ(first.Canvas.Width(), 753);
    EXPECT_EQ(first.Canvas.Height(), 753);
    EXPECT_EQ(first.Bounds, (TLayoutRect{0, 0, 750, 750}));
    // The colours are drawn after the layout from the fixed seed: cell (0, 0) gets the first three.
    TEngineRandom g;
    g.Seed(kPatternTestSeed);
    // Each channel is 50 + Next(200), drawn in red, green, blue order from the fixed seed, as the
    // drawing does for cell (0, 0).
    const int red = 50 + g.Next(200), green = 50 + g.Next(200), blue = 50 + g.Next(200);
    // Cell (0, 0) covers surface rows 1..50 (bitmap rows 751 down to 702), columns 0..49.
    const auto at = [&](int x, int y) { return first.Canvas.GetPixel(752 - y, x); };
    EXPECT_EQ(at(25, 25), MakePixel(red, green, blue));
    // The 2-pixel black border covers x 0..1 and the colour starts at x 2. x 50 and 51 are the
    // next cell's border.
    EXPECT_EQ(at(1, 25), 0u);  // border
    EXPECT_EQ(at(2, 25), MakePixel(red, green, blue));
    EXPECT_EQ(at(51, 25), 0u); // the next cell's border
    EXPECT_NE(at(52, 25), 0u);
    const TPatternTestResult second = DrawPatternTest(t);
    // The seed is fixed, so a second drawing must match the first exactly.
    EXPECT_TRUE(second.Canvas == first.Canvas);

    t.PatternFile = (dir_ / "NOSUCH.MPD").string();
    const TPatternTestResult none = DrawPatternTest(t);
    // An unreadable pattern file yields no drawing and an empty canvas, not an error that escapes.
    EXPECT_FALSE(none.Drawn);
    EXPECT_TRUE(none.Canvas.Empty());
}

TEST_F(CellShapesTest, PatternTestDrawsMergedCellsWhole) {
    ASSERT_TRUE(WriteShippedPatterns(dir_.string()));
    TFillingGrid grid(4, 3);
    // The top-left 2 x 2 block becomes a single 100 x 100 cell, so it takes the first three colour
    // draws.
    ASSERT_TRUE(grid.Merge(0, 0, 2, 2));
    TPatternTestSettings t;
    t.PatternFile = (dir_ / "RECTANGLE.MPD").string();
    t.CountX = 4;
    t.CountY = 3;
    t.Base.UseDifferentCellSizes = true;
    t.Base.Grid = &grid;
    const TPatternTestResult r = DrawPatternTest(t);
    ASSERT_TRUE(r.Drawn) << r.Error;
    TEngineRandom g;
    g.Seed(kPatternTestSeed);
    const int red = 50 + g.Next(200), green = 50 + g.Next(200), blue = 50 + g.Next(200);
    const auto at = [&](int x, int y) { return r.Canvas.GetPixel(r.Canvas.Height() - 1 - y, x); };
    // One 100 x 100 cell with its border only round the outside.
    for (int x : {10, 50, 75, 97}) EXPECT_EQ(at(x, 75), MakePixel(red, green, blue)) << x;
    // x 99 is the merged cell's right border; x 125 belongs to the next cell.
    EXPECT_EQ(at(99, 75), 0u);
    EXPECT_NE(at(125, 75), 0u);
}

// The pattern test window's picture of every shipped pattern at its default counts: the cells
// cover the layout's whole extent (one row down from the canvas's top), and a pattern whose
// rows come in pairs is drawn with the even count a render would raise the rows to.
TEST_F(CellShapesTest, PatternTestOfEveryShippedPatternHasNoHole) {
    ASSERT_TRUE(WriteShippedPatterns(dir_.string()));
    for (const TShippedPattern& p : MakeShippedPatterns())
        for (const int size : {20, 50, 160}) {
            SCOPED_TRACE(p.FileName + " at " + std::to_string(size));
            TPatternTestSettings t; // 15 x 15 cells
            t.PatternFile = (dir_ / p.FileName).string();
            t.CellWidth = t.CellHeight = size;
            t.BorderWidth = 0;
            const TPatternTestResult r = DrawPatternTest(t);
            ASSERT_TRUE(r.Drawn) << r.Error;
            // A pattern with MultiX or MultiY equal to 2 has its 15 raised to 16 on that axis.
            EXPECT_EQ(r.CountX, p.Definition.MultiX == 2 ? 16 : 15);
            EXPECT_EQ(r.CountY, p.Definition.MultiY == 2 ? 16 : 15);
            const int w = r.Bounds.Right - r.Bounds.MinX, h = r.Bounds.Bottom - r.Bounds.MinY;
            ASSERT_EQ(r.Canvas.Width(), w + 3);
            int holes = 0;
            // With no border drawn, any pixel still 0 inside the layout's extent is a hole. Row 0
            // is skipped since the cells start one row down from the canvas's top.
            for (int y = 1; y <= h; ++y)
                for (int x = 0; x < w; ++x) holes += r.Canvas.GetPixel(r.Canvas.Height() - 1 - y, x) == 0;
            EXPECT_EQ(holes, 0);
        }
}

TEST_F(CellShapesTest, EveryShippedPatternDrawsWithAllVariationsOn) {
    ASSERT_TRUE(WriteShippedPatterns(dir_.string()));
    for (const char* name : {"RECTANGLE", "BRICKS", "HEXAGON", "TRIANGLE", "DIAMOND", "PUZZLE"}) {
        TPatternTestSettings t;
        t.PatternFile = (dir_ / (std::string(name) + ".MPD")).string();
        t.CountX = 6;
        t.CountY = 4;
        t.CellWidth = t.CellHeight = 40;
        t.BorderWidth = 3;
        t.Blur = true;
        t.Base.Options.CellGapPercent = 115;
        t.Base.Options.PositionJitter = 10;
        t.Base.Options.RotationAngle = 15;
        t.Base.Options.PatternErode = 5;
        t.Base.Options.DropShadows = true;
        t.Base.Options.ShadowBlur = 2;
        const TPatternTestResult r = DrawPatternTest(t);
        ASSERT_TRUE(r.Drawn) << name << ": " << r.Error;
        // Every cell shows: triangles and diamonds fill half their image, puzzle pieces a third;
        // eroded and bordered, each still leaves well over an eighth of its cell coloured.
        EXPECT_GT(CountNot(r.Canvas, 0), r.CellWidth * r.CellHeight * 24 / 8) << name;
        EXPECT_TRUE(host.Messages.empty()) << name;
    }
}
