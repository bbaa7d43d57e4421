// Target assembly: strips and their names, the target's size and bands, background sizing,
// and small targets assembled from hand-assigned cells, written and read back.
#include "DrawCellTestUtil.h"
#include "engine/draw/AssembleTarget.h"
#include "engine/EngineOptions.h"
#include "engine/RenderContext.h"
#include "engine/reports/Reports.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tess {
namespace {

using test::AllPixels;
using test::At;
using test::DrawScene;
using test::Plain;

// Each strip gets trunc(rows / parts) rows and the last strip takes the rest: 10 rows in 4 parts
// give 2, 2, 2, 4. Zero parts act as one, and more parts than rows give one row each.
TEST(StripRows, WholeRowsPerStripTheLastTakesTheRest) {
    struct Case {
        int rows, parts;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {10, 1, {10}},
        {10, 0, {10}},
        {10, 3, {3, 3, 4}},
        {10, 4, {2, 2, 2, 4}},
        {20, 50, std::vector<int>(20, 1)},
        {7, 7, std::vector<int>(7, 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(StripRows(c.rows, c.parts), c.expected) << c.rows << " / " << c.parts;
}

// The padding width is the digit count of the strip count: 12 gives two digits and 10000 gives
// five. The suffix goes before the extension, and a dot inside a folder name is not taken as one.
TEST(StripFileName, NumberPaddedToTheDigitsOfTheStripCount) {
    struct Case {
        const char* target;
        int strip, count;
        const char* expected;
    };
    const Case cases[] = {
        {"out/city.jpg", 1, 12, "out/city_part_01.jpg"},
        {"out/city.jpg", 12, 12, "out/city_part_12.jpg"},
        {"a.png", 9, 9, "a_part_9.png"},
        {"a.png", 7, 100, "a_part_007.png"},
        {"a.png", 7, 10000, "a_part_00007.png"},
        {"my.dir/target", 2, 3, "my.dir/target_part_2"},
    };
    for (const Case& c : cases) EXPECT_EQ(StripFileName(c.target, c.strip, c.count), c.expected);
}

// 5000 x 4000 is drawn whole as one band of full height when allowed. 20000 x 50000 is banded
// instead, one cell row of 100 pixels per band, giving 500 bands.
TEST(TargetGeometry, WholeInMemoryOnlyWhenSmallAndAllowed) {
    TMosaic m;
    m.CellCountX = 50;
    m.CellCountY = 40;
    m.CellWidth = 100;
    m.CellHeight = 100; // 5000 x 4000: 40 x 50 = 2000 blocks
    TTargetGeometry g = TargetGeometry(m, true);
    EXPECT_TRUE(g.WholeTarget);
    EXPECT_EQ(g.Bands, 1);
    EXPECT_EQ(g.BandHeight, 4000);
    EXPECT_FALSE(TargetGeometry(m, false).WholeTarget);
    m.CellCountX = 200;
    m.CellCountY = 500; // 20000 x 50000
    g = TargetGeometry(m, true);
    EXPECT_FALSE(g.WholeTarget);
    EXPECT_EQ(g.Bands, 500);
    EXPECT_EQ(g.BandHeight, 100);
    EXPECT_EQ(g.Width, 20000);
    EXPECT_EQ(g.Height, 50000);
}

// With a pattern layout the height 1003 grows to the next multiple of the 10 rows: 1010, so 7 rows
// are added and bands are 101 high. With Antialias 2 the band height goes up to 102, giving 1020
// rows and 17 added, and the width 999 becomes 1000.
TEST(TargetGeometry, PatternHeightGrowsToWholeBands) {
    TMosaic m;
    m.CellType = 1;
    m.CellCountY = 10;
    m.LayoutBounds = {999, 1003, 0, 0};
    TTargetGeometry g = TargetGeometry(m, false);
    EXPECT_EQ(g.Height, 1010);
    EXPECT_EQ(g.AddedRows, 7);
    EXPECT_EQ(g.BandHeight, 101);
    EXPECT_EQ(g.Width, 999);
    m.Antialias = 2;
    g = TargetGeometry(m, false);
    EXPECT_EQ(g.BandHeight, 102);
    EXPECT_EQ(g.Height, 1020);
    EXPECT_EQ(g.AddedRows, 17);
    EXPECT_EQ(g.Width, 1000);
}

// Both sides are rounded up to multiples of the row count: 300 x 95 with 20 rows becomes 320 x
// 100. The 4 x 3 picture first grows to 24 x 18, which rounds up to 25 x 20 for 5 rows.
TEST(FitBackgroundToRows, BothSidesBecomeMultiplesOfTheRowCount) {
    TFastDIB bg = Plain(300, 95, 0x123456);
    FitBackgroundToRows(bg, 20);
    EXPECT_EQ(bg.Width(), 320);
    EXPECT_EQ(bg.Height(), 100);
    TFastDIB small = Plain(4, 3, 0x123456); // fewer rows than cells: six times larger first
    FitBackgroundToRows(small, 5);
    EXPECT_EQ(small.Width(), 25);
    EXPECT_EQ(small.Height(), 20);
}

// 4000 x 3000 in a 400 x 400 box scales to 400 x 300. The height is then cut to a multiple of 7,
// 294, and the width follows it: 4000 * 294 / 3000 = 392. A zero box width throws.
TEST(PreviewSize, FitsTheBoxWithAHeightOfWholeRows) {
    const TPreviewSize s = PreviewSize(4000, 3000, 400, 400, 7);
    EXPECT_EQ(s.Height, 294); // 300 cut to 7 x 42
    EXPECT_EQ(s.Width, 392);
    EXPECT_THROW(PreviewSize(4000, 3000, 0, 400, 7), std::exception);
}

// 60000 x 70000 as JPEG passes the 65500 limit. Two strips of 35 rows are 35000 high each, so they
// fit. PNG is not refused at this size, and a width of 70000 stays too large however many strips
// there are.
TEST(CheckTargetSize, JpegBeyondItsLimitIsRefusedUnlessStripsHoldIt) {
    TMosaic m;
    m.CellWidth = m.CellHeight = 1000;
    m.CellCountX = 60;
    m.CellCountY = 70; // 60000 x 70000
    m.TargetImageFileName = "big.jpg";
    EXPECT_NE(CheckTargetSize(m).find("65500"), std::string::npos);
    m.NumberOfParts = 2; // 35 rows each: 35000 high
    EXPECT_EQ(CheckTargetSize(m), "");
    m.TargetImageFileName = "big.png";
    m.NumberOfParts = 1;
    EXPECT_EQ(CheckTargetSize(m), "");
    m.TargetImageFileName = "wide.jpg";
    m.CellCountX = 70; // 70000 wide: strips do not help
    m.NumberOfParts = 10;
    EXPECT_NE(CheckTargetSize(m).find("65500"), std::string::npos);
}

// ---- Small targets drawn end to end ------------------------------------------------------

// A countX x countY plain grid of 4 x 4 cells, cell q showing colour Colour(q); cells listed in
// `empty` get no image.
const PixelColour kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x000000, 0xFFFFFF};
// (Only full channels: a PNG read back applies the gamma chunk the writer puts in, and mid tones move.)
PixelColour Colour(int q) { return kColours[q % 8]; }

// Eight plain images are added, one per colour, and cell q gets image q % 8, whose colour is
// Colour(q). Each cell's area must therefore show its own colour, and a cell listed in empty is
// given image -1.
void Fill(DrawScene& s, const std::vector<int>& empty = {}) {
    std::vector<int> images;
    for (int k = 0; k < 8; ++k) images.push_back(s.AddPlainImage(kColours[k]));
    for (int q = 0; q < s.m.CellCountX * s.m.CellCountY; ++q) {
        const bool none = std::find(empty.begin(), empty.end(), q) != empty.end();
        s.AddCell(Colour(q), none ? -1 : images[std::size_t(q % 8)]);
    }
}

TFastDIB ReadBack(const std::string& file) {
    TFastDIB b;
    ReadImage(file, b);
    return b;
}

class AssembleTargetTest : public ::testing::Test {
protected:
};

// For both render modes and three formats, a 3 x 5 grid of 4 x 4 cells gives a 12 x 20 target,
// with cell q at column q % 3 and row q / 3.
TEST_F(AssembleTargetTest, PlainGridWholeOrInBandsEveryCellShowsItsImage) {
    for (const bool inMemory : {true, false})
        for (const char* ext : {".bmp", ".png", ".tif"}) {
            DrawScene s(4, 4, 3, 5);
            Fill(s);
            s.m.Context().Options.InMemoryRender = inMemory;
            s.m.TargetImageFileName = s.Path(std::string("t") + ext);
            AssembleTarget(s.m);
            const TFastDIB out = ReadBack(s.m.TargetImageFileName);
            ASSERT_EQ(out.Width(), 12) << ext;
            ASSERT_EQ(out.Height(), 20) << ext;
            for (int q = 0; q < 15; ++q)
                EXPECT_TRUE(AllPixels(out, Colour(q), (q % 3) * 4, (q / 3) * 4, 4, 4)) << ext << " cell " << q;
        }
}

// Five cell rows in two parts give strips of 2 and 3 rows, 8 and 12 pixels high; the unsplit
// target file is not written.
TEST_F(AssembleTargetTest, StripsCutTheTargetIntoWholeCellRows) {
    DrawScene s(4, 4, 3, 5);
    Fill(s);
    s.m.NumberOfParts = 2; // Trunc(5.9 / 2) = 2 rows, then 3
    s.m.TargetImageFileName = s.Path("t.png");
    AssembleTarget(s.m);
    EXPECT_FALSE(std::filesystem::exists(s.m.TargetImageFileName));
    const TFastDIB first = ReadBack(s.Path("t_part_1.png"));
    const TFastDIB second = ReadBack(s.Path("t_part_2.png"));
    ASSERT_EQ(first.Height(), 8);
    ASSERT_EQ(second.Height(), 12);
    for (int q = 0; q < 15; ++q) {
        const int row = q / 3;
        // Cell rows 0 and 1 are in the first strip; later rows sit two rows higher in the second
        // strip.
        const TFastDIB& strip = row < 2 ? first : second;
        EXPECT_TRUE(AllPixels(strip, Colour(q), (q % 3) * 4, (row < 2 ? row : row - 2) * 4, 4, 4)) << q;
    }
}

// The 8 x 8 cells shrink by the antialias factor to 4 x 4, so the 2 x 2 grid gives an 8 x 8
// target. Grey uses weights of 299, 587 and 114 per thousand with integer division: pure red gives
// 255 * 299 / 1000 = 76.
TEST_F(AssembleTargetTest, AntialiasIsReducedOnWritingAndGreyModeGreysEveryPixel) {
    DrawScene s(8, 8, 2, 2); // cells already multiplied by Antialias 2
    Fill(s);
    s.m.Antialias = 2;
    s.m.BWmode = true;
    s.m.TargetImageFileName = s.Path("t.bmp");
    AssembleTarget(s.m);
    const TFastDIB out = ReadBack(s.m.TargetImageFileName);
    ASSERT_EQ(out.Width(), 8);
    ASSERT_EQ(out.Height(), 8);
    for (int q = 0; q < 4; ++q) {
        const PixelColour c = Colour(q);
        const int g = (299 * PixelR(c) + 587 * PixelG(c) + 114 * PixelB(c)) / 1000;
        EXPECT_TRUE(AllPixels(out, MakePixel(g, g, g), (q % 2) * 4, (q / 2) * 4, 4, 4)) << q;
    }
}

// Cells 0, 3 and 4 have no image. Type 0 fills them with BackgoundColor, and types 2 and 3 fill
// them from the background file; type 3 is run only in the banded mode.
TEST_F(AssembleTargetTest, EmptyCellsShowTheBackground) {
    struct Case {
        int type;
        bool inMemory;
    };
    for (const Case c : {Case{0, true}, Case{0, false}, Case{2, true}, Case{2, false}, Case{3, false}}) {
        DrawScene s(4, 4, 2, 3);
        Fill(s, {0, 3, 4});
        s.m.Context().Options.InMemoryRender = c.inMemory;
        s.m.BackGroundType = c.type;
        s.m.BackgoundColor = 0x204060; // TColor: pixel 0x604020
        const std::string bg = s.Path("bg.bmp");
        ASSERT_TRUE(SaveBmpFile(Plain(6, 6, 0x336699), bg));
        s.m.BackgroundFileName = bg;
        s.m.TargetImageFileName = s.Path("t.bmp");
        AssembleTarget(s.m);
        const TFastDIB out = ReadBack(s.m.TargetImageFileName);
        const PixelColour expected = c.type == 0 ? 0x604020 : 0x336699;
        // Cell 1 still shows its own image, so the background reaches only the empty cells.
        for (int q : {0, 3, 4}) EXPECT_TRUE(AllPixels(out, expected, (q % 2) * 4, (q / 2) * 4, 4, 4)) << c.type << " " << q;
        EXPECT_TRUE(AllPixels(out, Colour(1), 4, 0, 4, 4));
    }
}

// The 4 x 4 mask is the size of one cell, and the checks expect it to apply within every cell of
// the 8 x 8 target.
TEST_F(AssembleTargetTest, TheAlphaMaskLetsTheBackgroundThrough) {
    for (const bool inMemory : {true, false}) {
        DrawScene s(4, 4, 2, 2);
        Fill(s);
        s.m.Context().Options.InMemoryRender = inMemory;
        // White (with AlphaMaskColor 1, as read) is transparent: the left half of every cell.
        TFastDIB mask = Plain(4, 4, 0x000000);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x) mask.SetPixel(3 - y, x, 0xFFFFFF);
        const std::string maskFile = s.Path("mask.bmp");
        ASSERT_TRUE(SaveBmpFile(mask, maskFile));
        s.m.UseAlphaMask = true;
        s.m.AlphaMaskFileName = maskFile;
        s.m.AlphaMaskColor = 1;
        s.m.AlphaMaskType = 0;
        s.m.BackGroundType = 2;
        const std::string bg = s.Path("bg.bmp");
        ASSERT_TRUE(SaveBmpFile(Plain(8, 8, 0x336699), bg));
        s.m.BackgroundFileName = bg;
        s.m.TargetImageFileName = s.Path("t.bmp");
        AssembleTarget(s.m);
        const TFastDIB out = ReadBack(s.m.TargetImageFileName);
        for (int q = 0; q < 4; ++q) {
            const int x = (q % 2) * 4, y = (q / 2) * 4;
            // The two left columns of each cell show the background file's colour, and the two
            // right columns show the cell's own image.
            EXPECT_TRUE(AllPixels(out, 0x336699, x, y, 2, 4)) << inMemory << " cell " << q;
            EXPECT_TRUE(AllPixels(out, Colour(q), x + 2, y, 2, 4)) << inMemory << " cell " << q;
        }
    }
}

// No folder can be made under an existing file, so assembly must throw TTargetError with a message
// that begins with "Error - create file " and the target path.
TEST_F(AssembleTargetTest, AnUncreatableTargetFailsWithTheCreateFileMessage) {
    DrawScene s(4, 4, 2, 2);
    Fill(s);
    const std::string blocker = s.Path("file");
    ASSERT_TRUE(SaveBmpFile(Plain(1, 1, 0), blocker));
    s.m.TargetImageFileName = blocker + "/t.png"; // a folder that is a file
    try {
        AssembleTarget(s.m);
        FAIL() << "no error";
    } catch (const TTargetError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Error - create file " + s.m.TargetImageFileName, 0), 0u) << e.what();
    }
}

// The progress callback asks to stop once progress reaches 60. The run must then report the stop
// and leave no JPEG file, in both render modes.
TEST_F(AssembleTargetTest, AStopLeavesNoPartialJpeg) {
    for (const bool inMemory : {true, false}) {
        DrawScene s(4, 4, 4, 30);
        Fill(s);
        s.m.Context().Options.InMemoryRender = inMemory;
        s.m.TargetImageFileName = s.Path("t.jpg");
        s.m.FOnProgress = [](TMosaic&, int p, bool& stop) { stop = p >= 60; };
        AssembleTarget(s.m);
        EXPECT_TRUE(s.m.StopRequested());
        EXPECT_FALSE(std::filesystem::exists(s.m.TargetImageFileName)) << inMemory;
    }
}

// Records what assembly tells the host: a fixed 100 x 100 preview box, then the begin, strip and
// end calls.
class TPreviewHost : public IMosaicHost {
public:
    void PreviewBoxSize(int& w, int& h) override { w = h = 100; }
    void PreviewBegin(int w, int h, int parts, bool, const std::string&) override {
        Width = w, Height = h, Parts = parts;
    }
    void PreviewStrip(int index, const TFastDIB&) override { Strips.push_back(index); }
    void PreviewEnd() override { Ended = true; }
    int Width = 0, Height = 0, Parts = 0;
    std::vector<int> Strips;
    bool Ended = false;
};

// The 12 x 20 target fits the 100 x 100 box as 60 x 100. The banded render of five cell rows hands
// over bands 1 to 5 and then ends the preview.
TEST_F(AssembleTargetTest, EveryFinishedBandReachesThePreview) {
    DrawScene s(4, 4, 3, 5);
    Fill(s);
    s.m.Context().Options.InMemoryRender = false;
    TPreviewHost host;
    s.m.SetHost(&host);
    s.m.TargetImageFileName = s.Path("t.bmp");
    AssembleTarget(s.m);
    EXPECT_EQ(host.Height, 100);
    EXPECT_EQ(host.Width, 60);
    EXPECT_EQ(host.Parts, 5);
    EXPECT_EQ(host.Strips, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(host.Ended);
}

} // namespace
} // namespace tess

namespace tess {
namespace {

// Cell 4 has no image, so five of the six cells get a line that starts with "[". Cells are named
// row first, counting from 1: cell 0 is [1,1] and the last cell, row 2 column 3, is [2,3].
TEST_F(AssembleTargetTest, TheMatrixListGetsOneLinePerDrawnCellWhenItIsOn) {
    test::DrawScene s(4, 4, 3, 2);
    Fill(s, {4});
    s.m.Context().Options.MatrixFile = true;
    s.m.TargetImageFileName = s.Path("t.bmp");
    AssembleTarget(s.m);
    const std::vector<std::string>& lines = s.m.Context().MatrixList.Lines();
    ASSERT_GE(lines.size(), 5u);
    const std::vector<std::string> cells(lines.end() - 5, lines.end()); // after the header
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("[", 0) == 0; }), 5)
        << "one line for each of the five cells with an image";
    EXPECT_NE(cells.front().find("[1,1]"), std::string::npos) << cells.front();
    EXPECT_NE(lines.back().find("[2,3]"), std::string::npos) << lines.back();
    s.m.Context().MatrixList.Clear();
}

} // namespace
} // namespace tess
