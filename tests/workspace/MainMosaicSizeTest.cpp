// The main window's size logic: labels, paper fitting, shortcuts, repetition and presets.
#include "MainMosaicFixture.h"

#include "windows/main/MainMosaicMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tess {
namespace {

using test::MainMosaicFixture;

// These paths are never created; AddCellFiles takes them as they are, so only their count matters.
std::vector<std::string> FakeFiles(int n) {
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) files.push_back("/cells/" + std::to_string(i) + ".jpg");
    return files;
}

TEST(MainMosaicMath, FormatsNumbersAsTheLabelsShowThem) {
    struct Case {
        long double value;
        int decimals, groups;
        const char* text;
    } cases[] = {
        {0, 0, 2, "0"},          {2000, 0, 2, "2 000"},         {12000, 0, 2, "12 000"},
        {999, 0, 2, "999"},      {1234567, 0, 2, "1 234 567"},  {1234567890, 0, 2, "1234 567 890"},
        {20, 2, 2, "20.00"},     {50.8L, 2, 2, "50.80"},        {0.508L, 3, 2, "0.508"},
        {1.3333L, 2, 1, "1.33"}, {12345.678L, 2, 1, "12 345.68"}, {0.005L, 2, 2, "0.01"},
    };
    // Spaces split groups of three digits from the right, at most `groups` of them, and decimals
    // are rounded. For example, 1234567890 with 2 groups gets two spaces and keeps 1234 whole,
    // 12345.678 with 1 group gets one space, and 0.005 becomes 0.01.
    for (const Case& c : cases)
        EXPECT_EQ(FormatGrouped(c.value, c.decimals, c.groups), c.text) << double(c.value);
}

// The defaults are 50 by 50 cells of 40 pixels, giving 2000 by 2000 pixels and 2500 cells.
TEST(MainMosaicSize, FiftyByFiftyCellsOfFortyPixels) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    const auto size = f.CalculateMosaicSize();
    EXPECT_EQ(size.Width, 2000);
    // The estimate is three bytes per pixel in thousands: 2000 × 2000 × 3 / 1000 = 12,000 KB.
    EXPECT_EQ(size.FileSizeKB, 12000);
    EXPECT_EQ(f.lWidth.Caption(), "2 000");
    EXPECT_EQ(f.lHeight.Caption(), "2 000");
    EXPECT_EQ(f.lCells.Caption(), "2 500");
    EXPECT_EQ(f.lFileSize.Caption(), "12 000");
    // At the default 100 DPI, 2000 pixels are 20 inches, which is 50.8 cm or 0.508 m.
    EXPECT_EQ(f.lFileSizeinch.Caption(), "20.00 x 20.00 inch");
    EXPECT_EQ(f.lFileSizeCm.Caption(), "50.80 x 50.80 cm");
    EXPECT_EQ(f.lFileSizeM.Caption(), "0.508 x 0.508 m");
    EXPECT_EQ(f.lPrintDPI.Caption(), "(100 DPI)");
}

TEST(MainMosaicSize, EstimateOfAHugeMosaicStaysPositive) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // 1250 columns and 500 rows of 40 px make 50,000 by 20,000 pixels, and 1e9 × 3 / 1000 =
    // 3,000,000 KB.
    f.eCX.SetText("1250");
    f.eCY.SetText("500");
    EXPECT_EQ(f.CalculateMosaicSize().FileSizeKB, 3'000'000) << "50,000 x 20,000 pixels";
    // 100,000 cells of 1000 px each way make 1e8 by 1e8 pixels, and 1e16 × 3 / 1000 = 3e13 KB,
    // which still fits in 64 bits.
    f.eCX.SetText("100000");
    f.eCW.SetText("1000");
    f.eCY.SetText("100000");
    f.eCH.SetText("1000");
    const auto size = f.CalculateMosaicSize();
    EXPECT_EQ(size.FileSizeKB, 30'000'000'000'000);
    // With two groups, only the last six of the fourteen digits are split off, and the leading
    // eight stay together.
    EXPECT_EQ(f.lFileSize.Caption(), "30000000 000 000");
}

TEST(MainMosaicSize, EmptyOrZeroFieldsCountAsOneUntilLeft) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // Both an empty field and "0" give a single 40-px column, and the field keeps its text as
    // typed.
    for (const char* text : {"", "0"}) {
        f.eCX.SetText(text);
        EXPECT_EQ(f.CalculateMosaicSize().Width, 40) << '"' << text << '"';
        EXPECT_EQ(f.eCX.Text(), text);
    }
    f.eCX.SetText("");
    // Leaving the field replaces the empty text with 20 and resizes the filling grid to 20 columns
    // by the existing 50 rows.
    f.SizeFieldExit(f.eCX);
    EXPECT_EQ(f.eCX.Text(), "20");
    EXPECT_EQ(f.FillingGrid.Columns(), 20);
    EXPECT_EQ(f.FillingGrid.Rows(), 50);
}

// A size field's text is never cut back until it parses: whatever it holds stays as it is,
// counts as 1 for the labels, and the render refuses it by the field's name. A field of
// 20,000 characters once cost a call (and a copy of the text) per character.
TEST(MainMosaicSize, TextThatIsNoSizeStaysAndCountsAsOne) {
    const std::string digits(20000, '7'), letters(20000, 'x');
    struct Case {
        const char* field;
        std::string text;
        std::int64_t width, height; // 50 x 50 cells of 40 px around the field
    };
    // A field that isn't a usable size counts as 1. A bad eCX leaves one 40-px column (width 40),
    // and a bad eCW makes 50 columns of 1 px (width 50). "45x", "-5", "1e308", "NaN" and
    // 2147483647 are all treated this way.
    const Case cases[] = {
        {"eCX", digits, 40, 2000},  {"eCY", digits, 2000, 40}, {"eCW", letters, 50, 2000},
        {"eCH", digits, 2000, 50},  {"eCW", "45x", 50, 2000},  {"eCX", "-5", 40, 2000},
        {"eCY", "1e308", 2000, 40}, {"eCH", "NaN", 2000, 50},  {"eCX", "2147483647", 40, 2000},
    };
    for (const Case& c : cases) {
        // Only the first 12 characters go into the trace, so a failure message doesn't carry the
        // 20,000-character text.
        SCOPED_TRACE(std::string(c.field) + "=" + c.text.substr(0, 12));
        MainMosaicFixture fx;
        TfmMainMosaic& f = *fx;
        // The four size fields are edits, and the ASSERT stops the case before a null pointer is
        // used.
        auto* field = static_cast<TEdit*>(f.FindControl(c.field));
        ASSERT_NE(field, nullptr);
        field->SetText(c.text);
        EXPECT_EQ(field->Text(), c.text);
        const auto size = f.CalculateMosaicSize();
        EXPECT_EQ(size.Width, c.width);
        EXPECT_EQ(size.Height, c.height);
        // Fix aspect ratio rewrites the rows field in other tests, but here it leaves the unusable
        // text as it was.
        f.bFixAspectRatio.Click();
        EXPECT_EQ(field->Text(), c.text);
    }
}

// The largest sizes the fields hold: the estimate is held at the largest value instead of
// overflowing (a signed overflow is undefined, and showed a negative size).
TEST(MainMosaicSize, TheLargestSizesDoNotOverflowTheEstimate) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // Each side is 1e9 cells of 1e9 px, which is 1e18 pixels, and the cell count is also 1e18.
    for (TEdit* e : {&f.eCX, &f.eCY, &f.eCW, &f.eCH}) e->SetText("1000000000");
    const auto size = f.CalculateMosaicSize();
    EXPECT_EQ(size.Width, 1'000'000'000'000'000'000);
    EXPECT_EQ(size.Cells, 1'000'000'000'000'000'000);
    // 1e18 × 1e18 × 3 is far beyond the int64 range, so the estimate stops at the largest int64.
    EXPECT_EQ(size.FileSizeKB, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(EstimateFileSizeKB(50'000, 20'000), 3'000'000);
    // A zero side gives an estimate of zero.
    EXPECT_EQ(EstimateFileSizeKB(0, 20'000), 0);
}

TEST(MainMosaicSize, LoadingAProjectDoesNotRecalculate) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    f.CalculateMosaicSize();
    // While Loading is set, edits don't update the labels, so the width stays at 2 000.
    f.Loading = true;
    f.eCX.SetText("10");
    EXPECT_EQ(f.lWidth.Caption(), "2 000");
    f.Loading = false;
    // Once Loading is cleared, the next edit recalculates: 11 columns × 40 px = 440.
    f.eCX.SetText("11");
    EXPECT_EQ(f.lWidth.Caption(), "440");
}

TEST(MainMosaicSize, PrintableAreaOfPapers) {
    struct Case {
        int dpi, shortMm, longMm;
        bool portrait;
        int w, h;
    } cases[] = {
        {300, 210, 297, true, 2183, 2918},
        {300, 210, 297, false, 2918, 2183},
        {100, 210, 297, true, 727, 973},
    };
    for (const Case& c : cases) {
        // An A4 sheet (210 by 297 mm) at 300 DPI gives 2183 by 2918 printable pixels. Landscape
        // swaps the two, and 100 DPI gives 727 by 973.
        const TPaperArea a = PrintableArea(c.dpi, c.shortMm, c.longMm, c.portrait);
        EXPECT_EQ(a.Width, c.w) << c.dpi << (c.portrait ? " portrait" : " landscape");
        EXPECT_EQ(a.Height, c.h) << c.dpi << (c.portrait ? " portrait" : " landscape");
    }
}

TEST(MainMosaicSize, A4PortraitAt300DpiFitsTheCells) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // Fit to paper is on, so changing the resolution refits the cell counts.
    f.cbFixImageSize.SetChecked(true);
    f.cbResolutions.SetText("300 DPI");
    // 2183 / 40 = 54.6, so there are 54 columns, and the square default keeps the rows at 54,
    // using 2160 of the 2918 pixels.
    EXPECT_EQ(f.lImgPixSize.Caption(), "(2183 x 2918 pix)");
    EXPECT_EQ(f.eCX.Text(), "54");
    EXPECT_EQ(f.eCY.Text(), "54");
    f.rbLandscape.SetChecked(true);
    EXPECT_EQ(f.lImgPixSize.Caption(), "(2918 x 2183 pix)");
    EXPECT_EQ(f.eCX.Text(), "54") << "72 rows would not fit the height: 54 rows, 54 columns";
    EXPECT_EQ(f.eCY.Text(), "54");
}

TEST(MainMosaicSize, FittingFollowsTheSourceAspect) {
    // 54 columns of 40 px fit into 2183 px, and the rows follow the source's 4:3 aspect.
    const TCellCounts c = FitCellsToArea({2183, 2918}, 40, 40, 4.0 / 3.0);
    EXPECT_EQ(c.X, 54);
    EXPECT_EQ(c.Y, 40) << "54 / 1.333 = 40.5, rounded half to even";
}

TEST(MainMosaicSize, WithoutFitToPaperOnlyTheSizeIsCalculated) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // Fit to paper is off, so the cell counts stay at 50 and only the labels change: 2000 / 300 =
    // 6.67 inch.
    f.cbResolutions.SetText("300 DPI");
    EXPECT_EQ(f.eCX.Text(), "50");
    EXPECT_EQ(f.lFileSizeinch.Caption(), "6.67 x 6.67 inch");
    int calculatorPage = 99;
    f.OnShowCalculator = [&](int page) { calculatorPage = page; };
    // Choosing "User defined" paper calls the calculator callback with -1 and leaves the columns
    // alone.
    f.cbImgSizes.SetText("User defined");
    EXPECT_EQ(calculatorPage, -1);
    EXPECT_EQ(f.eCX.Text(), "50");
}

TEST(MainMosaicSize, CellSizeShortcuts) {
    struct Case {
        const char* resolution;
        const char* item;
        const char* w;
        const char* h;
    } cases[] = {
        {"100 DPI", "sq 60 x 60", "60", "60"}, {"100 DPI", "rec 32 x 24", "32", "24"},
        {"100 DPI", "rec 128 x 96", "128", "96"}, {"100 DPI", "3/8''", "37", "37"},
        {"300 DPI", "1''", "300", "300"},      {"72 DPI", "3/4''", "54", "54"},
    };
    // Inch items are multiplied by the resolution: 3/8 × 100 = 37.5 is shown as 37, 3/4 × 72 = 54
    // and 1 × 300 = 300. The rec and sq items set fixed pixel sizes.
    for (const Case& c : cases) {
        MainMosaicFixture fx;
        TfmMainMosaic& f = *fx;
        f.cbResolutions.SetText(c.resolution);
        f.cbSizes.SetText(c.item);
        EXPECT_EQ(f.eCW.Text(), c.w) << c.item;
        EXPECT_EQ(f.eCH.Text(), c.h) << c.item;
    }
}

TEST(MainMosaicSize, InchCellsFollowTheResolution) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    f.cbSizes.SetText("1''");
    EXPECT_EQ(f.eCW.Text(), "100");
    // The chosen inch item is applied again when the resolution changes, so 1'' goes from 100 to
    // 300 px.
    f.cbResolutions.SetText("300 DPI");
    EXPECT_EQ(f.eCW.Text(), "300");
}

TEST(MainMosaicSize, OwnSizeAsksForTheCellSize) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // "Own size" only shows a message and focuses the width field; the size stays at 40.
    f.cbSizes.SetText("Own size");
    ASSERT_EQ(fx.dialogs.Texts(TScriptedDialogs::Kind::Information).size(), 1u);
    EXPECT_EQ(fx.dialogs.Texts(TScriptedDialogs::Kind::Information)[0], TfmMainMosaic::kOwnSizeMessage);
    EXPECT_EQ(f.ActiveControl, &f.eCW);
    EXPECT_EQ(f.eCW.Text(), "40");
}

TEST(MainMosaicSize, ColourDetailStaysWithinTheMemoryBudget) {
    struct Case {
        int detail, w, h;
        std::int64_t images, budget;
        int expected;
    } cases[] = {
        {20, 40, 40, 1000, 1000, 14}, // 1700 KB at 20, 1000 at 15, 884 at 14
        {20, 40, 40, 100, 1000, 20},  {20, 8, 8, 1000, 1000, 20},   {200, 40, 40, 0, 10, 200},
        {20, 40, 40, 1'000'000, 1, 2},
    };
    // Colour detail is lowered until the compare memory fits the budget, with a floor of 2. For
    // 1000 images of 40 px, 1700 KB at 20 is too much, and 1000 KB at 15 isn't accepted for a 1000
    // KB budget, so 14 (884 KB) is chosen. 100 images or 8-px cells fit at 20, and no images keeps
    // 200.
    for (const Case& c : cases)
        EXPECT_EQ(ColorDetailWithinBudget(c.detail, c.w, c.h, c.images, c.budget), c.expected)
            << c.images << " images, budget " << c.budget;
    // 2000 KB of memory gives the 1000 KB budget, so the window reaches the same 14.
    MainMosaicFixture fx(2000); // budget 1000 KB
    TfmMainMosaic& f = *fx;
    f.AddCellFiles(FakeFiles(1000));
    f.CalculateMosaicSize();
    EXPECT_EQ(f.tbColorDetail.Position(), 14);
    EXPECT_EQ(f.lColorDetail.Caption(), "14");
    EXPECT_EQ(f.lCompareMemSize.Caption(), "884 KB");
}

TEST(MainMosaicSize, RecognitionQualityAuto) {
    struct Case {
        const char* w;
        const char* h;
        int detail;
    } cases[] = {{"40", "30", 15}, {"8", "8", 8}, {"100", "100", 20}, {"x", "12", 5}, {"9", "9", 9}};
    for (const Case& c : cases) {
        MainMosaicFixture fx;
        TfmMainMosaic& f = *fx;
        // Loading stops the size edits from recalculating, so only Button1 moves the colour
        // detail.
        f.Loading = true;
        f.eCW.SetText(c.w);
        f.eCH.SetText(c.h);
        f.cbMultiresolution.SetChecked(true);
        f.cbColorSpace.SetChecked(true);
        // Button1 sets the detail from the cell size and clears multiresolution and colour space;
        // an unusable width, as with "x" by 12, gives 5.
        f.Button1.Click();
        EXPECT_EQ(f.tbColorDetail.Position(), c.detail) << c.w << " x " << c.h;
        EXPECT_FALSE(f.cbMultiresolution.Checked());
        EXPECT_FALSE(f.cbColorSpace.Checked());
    }
}

TEST(MainMosaicSize, FixAspectRatioFitsTheRowsToTheSource) {
    struct Case {
        int sw, sh;
        const char* cx;
        const char* cy;
        const char* cw;
        const char* ch;
        const char* rows;
    } cases[] = {
        {400, 300, "50", "50", "40", "40", "38"}, // 37.5 rounds to even
        {300, 400, "50", "50", "40", "40", "67"}, {400, 300, "50", "50", "40", "20", "75"},
        {1, 1, "50", "50", "40", "40", "50"},     {1, 1000, "999", "5", "40", "40", "999"},
        {1000, 1, "10", "50", "40", "40", "1"},
    };
    for (const Case& c : cases) {
        MainMosaicFixture fx;
        TfmMainMosaic& f = *fx;
        f.SetSourceSize(c.sw, c.sh);
        f.eCX.SetText(c.cx);
        f.eCY.SetText(c.cy);
        f.eCW.SetText(c.cw);
        f.eCH.SetText(c.ch);
        // The columns stay fixed and the rows follow the source and cell shapes. 50 × 300 / 400 =
        // 37.5 rounds to 38, and 300 by 400 gives 66.7, which becomes 67. Cells of 40 by 20 px
        // double the 37.5 to 75. A 1 by 1000 source asks for 999,000 rows but 999 are kept, and
        // 1000 by 1 gives 0.01, which is held at 1.
        f.bFixAspectRatio.Click();
        EXPECT_EQ(f.eCY.Text(), c.rows) << c.sw << "x" << c.sh << " " << c.cx << "x" << c.cy;
        EXPECT_EQ(f.eCX.Text(), c.cx);
    }
}

TEST(MainMosaicRepetition, DistanceSliderRewritesTheField) {
    struct Case {
        int position;
        const char* text;
    } cases[] = {{0, "0"}, {1, "1.2"}, {2, "1.4"}, {5, "2"}, {7, "2.4"}, {25, "6"}, {40, "9"}};
    // Position p shows p / 5 + 1, except 0, which shows 0: 7 gives 2.4 and 40 gives 9.
    for (const Case& c : cases) EXPECT_EQ(DistanceText(c.position), c.text) << c.position;
    MainMosaicFixture fx;
    // Moving the slider rewrites the field.
    fx->tbDistance.SetPosition(7);
    EXPECT_EQ(fx->eMinCellDistance.Text(), "2.4");
}

TEST(MainMosaicRepetition, DistanceButtons) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    struct Case {
        TButton* button;
        const char* text;
        int position;
    } cases[] = {{&f.bDistance14, "1.4", 2}, {&f.bDistance6, "6", 25}, {&f.bDistance7, "7", 30}, {&f.bDistance8, "8", 35}};
    for (const Case& c : cases) {
        // Each button sets the field and moves the slider to (d - 1) × 5, so 6 gives 25 and 8
        // gives 35.
        c.button->Click();
        EXPECT_EQ(f.eMinCellDistance.Text(), c.text);
        EXPECT_EQ(f.tbDistance.Position(), c.position);
    }
}

TEST(MainMosaicRepetition, AutoWithTenThousandImages) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    f.AddCellFiles(FakeFiles(10000));
    // Repetition, randomize and global distance are set away from their Auto values so the test
    // sees Auto change each one.
    f.tbRepetition.SetPosition(3);
    f.tbCellImageRandomize.SetPosition(50);
    f.rgUseGlobalDistance.SetChecked(true);
    // The maximum repeat becomes the image count. The distance would need slider position 44 but
    // stops at the maximum of 40, which shows as 9.
    f.bAutodistance.Click();
    EXPECT_EQ(f.eMaxCellRepeat.Text(), "10000");
    EXPECT_EQ(f.tbDistance.Position(), 40) << "m = 9.9 asks for 44";
    EXPECT_EQ(f.eMinCellDistance.Text(), "9");
    EXPECT_EQ(f.tbRepetition.Position(), 15);
    EXPECT_EQ(f.tbCellImageRandomize.Position(), 0);
    EXPECT_TRUE(f.rgUseLocalDistance.Checked());
    EXPECT_FALSE(f.rgUseGlobalDistance.Checked());
}

TEST(MainMosaicRepetition, AutoWithFewImagesOrAsciiArt) {
    struct Case {
        int images;
        bool ascii;
        const char* maxRepeat;
        const char* distance;
        int position;
    } cases[] = {
        {0, false, "0", "0", 0},  {1, false, "1", "0", 0}, {4, false, "4", "0", 0}, // m = 1.0
        {9, false, "9", "1.4", 2}, {100, false, "100", "3", 10}, {100, true, "100", "5", 20},
    };
    for (const Case& c : cases) {
        MainMosaicFixture fx;
        TfmMainMosaic& f = *fx;
        f.AddCellFiles(FakeFiles(c.images));
        f.cbAsciiArt.SetChecked(c.ascii);
        // The starting distance is 5 at slider 20, and Auto must replace it.
        f.SetMinimalDistance("5", 20);
        // With up to 4 images the distance drops to 0. 9 images give slider 2 (1.4), 100 give 10
        // (3), and ASCII art with 100 images gives 20 (5).
        f.AutoDistance();
        EXPECT_EQ(f.eMaxCellRepeat.Text(), c.maxRepeat) << c.images;
        EXPECT_EQ(f.eMinCellDistance.Text(), c.distance) << c.images;
        EXPECT_EQ(f.tbDistance.Position(), c.position) << c.images;
    }
}

TEST(MainMosaicRepetition, MinOptimalHighMax) {
    struct Case {
        int images;
        void (TfmMainMosaic::*command)();
        const char* expected;
    } cases[] = {
        {600, &TfmMainMosaic::MinimalCellRepeat, "5"},   {3000, &TfmMainMosaic::MinimalCellRepeat, "1"},
        {2500, &TfmMainMosaic::MinimalCellRepeat, "1"},  {500, &TfmMainMosaic::MinimalCellRepeat, "5"},
        {0, &TfmMainMosaic::MinimalCellRepeat, "1"},     {10, &TfmMainMosaic::OptimalCellRepeat, "30"},
        {10, &TfmMainMosaic::HighCellRepeat, "1251"},    {10, &TfmMainMosaic::MaxCellRepeat, "2500"},
    };
    for (const Case& c : cases) {
        MainMosaicFixture fx;
        TfmMainMosaic& f = *fx;
        f.AddCellFiles(FakeFiles(c.images));
        (f.*c.command)();
        // Minimal is the 2500 cells divided by the images, rounded up and at least 1: 600 images
        // give 5, 500 give 5, 3000 or 2500 give 1, and none give 1. High with 10 images gives
        // 1251, and Max gives all 2500 cells.
        EXPECT_EQ(f.eMaxCellRepeat.Text(), c.expected) << c.images << " images";
    }
}

TEST(MainMosaicRepetition, MinCountsOnlyFilledGridCells) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    f.AddCellFiles(FakeFiles(600));
    // The grid is sized to 50 by 50 before single cells are written.
    f.ResizeFillingGrid();
    for (int c = 0; c < 50; ++c) f.FillingGrid.SetValue(0, c, 1); // one empty row: 2450 filled
    f.MinimalCellRepeat();
    EXPECT_EQ(f.eMaxCellRepeat.Text(), "5") << "2450 / 600 = 4 rest 50";
    for (int c = 0; c < 50; ++c) f.FillingGrid.SetValue(1, c, 1); // 2400 filled
    f.MinimalCellRepeat();
    // 2400 / 600 is exactly 4, so there is no rounding up.
    EXPECT_EQ(f.eMaxCellRepeat.Text(), "4");
}

TEST(MainMosaicPresets, FillingPresets) {
    struct Case {
        const char* item;
        int repetition;
        const char* distance;
        int randomize;
    } cases[] = {{"Max duplicity", 15, "0", 0},
                 {"Average duplicity", 13, "2", 0},
                 {"Minimal duplicity", 7, "5", 150},
                 {"Tile mosaic basic", 14, "2", 20},
                 {"Tile mosaic average", 13, "0", 20}};
    for (const Case& c : cases) {
        MainMosaicFixture fx;
        TfmMainMosaic& f = *fx;
        // All five checkboxes are switched on first so the presets can show they turn them off.
        for (TCheckBox* b : {&f.cbColorSpace, &f.cbSourceColorFix, &f.cbBorderCompare, &f.cbMultiresolution, &f.cbForce})
            b->SetChecked(true);
        f.rgUseGlobalDistance.SetChecked(true);
        f.tbDistance.SetPosition(12);
        // Each preset sets repetition, distance and randomize, sets the maximum repeat to 50,000,
        // selects local distance and clears the five checkboxes.
        f.cbFillPresets.SetText(c.item);
        EXPECT_EQ(f.tbRepetition.Position(), c.repetition) << c.item;
        EXPECT_EQ(f.eMinCellDistance.Text(), c.distance) << c.item;
        EXPECT_EQ(f.tbCellImageRandomize.Position(), c.randomize) << c.item;
        EXPECT_EQ(f.eMaxCellRepeat.Text(), "50000");
        EXPECT_TRUE(f.rgUseLocalDistance.Checked());
        EXPECT_EQ(f.tbDistance.Position(), 12) << "a preset leaves the distance slider";
        for (TCheckBox* b : {&f.cbColorSpace, &f.cbSourceColorFix, &f.cbBorderCompare, &f.cbMultiresolution, &f.cbForce})
            EXPECT_FALSE(b->Checked()) << b->Name();
    }
}

TEST(MainMosaicPresets, CellProcessingPresets) {
    struct Case {
        const char* item;
        int sharpen, saturation, contrast, brightness, gamma;
    } cases[] = {{"Clear", 0, 0, 0, 0, 100},
                 {"Photographs", 1, 5, 5, 0, 105},
                 {"Enhanced colors", 1, 20, 20, 10, 110},
                 {"Overload", 1, 50, 50, 20, 115}};
    for (const Case& c : cases) {
        MainMosaicFixture fx;
        TfmMainMosaic& f = *fx;
        // The red and blue shifts are moved away from 0 so that every preset can show it resets
        // them.
        f.tbRed.SetPosition(30);
        f.tbblue.SetPosition(-30);
        f.cbProcessing.SetText(c.item);
        EXPECT_EQ(f.TrackBarSharpen.Position(), c.sharpen) << c.item;
        EXPECT_EQ(f.tbSaturation.Position(), c.saturation) << c.item;
        EXPECT_EQ(f.tbContrast.Position(), c.contrast) << c.item;
        EXPECT_EQ(f.tbBrightness.Position(), c.brightness) << c.item;
        EXPECT_EQ(f.tbGamma.Position(), c.gamma) << c.item;
        EXPECT_EQ(f.tbRed.Position(), 0);
        EXPECT_EQ(f.tbblue.Position(), 0);
    }
}

TEST(MainMosaicPresets, ColourPriorityPresets) {
    struct Case {
        const char* item;
        int red, green, blue;
        bool r, g, b, grey;
    } cases[] = {{"Clear", 0, 0, 0, true, true, true, false},  {"Red", 20, 0, 0, true, true, true, false},
                 {"Green", 0, 20, 0, true, true, true, false}, {"Blue", 0, 0, 20, true, true, true, false},
                 {"Grayscale", 0, 0, 0, false, false, false, true}, {"All", 0, 0, 0, true, true, true, true}};
    for (const Case& c : cases) {
        MainMosaicFixture fx;
        TfmMainMosaic& f = *fx;
        // Grey priority is moved first, and every preset sets it back to 0.
        f.TrackBarGray.SetPosition(7);
        // Only the named colour gets priority 20; Grayscale ticks only grey, and All ticks all
        // four.
        f.cbRenderingcolorPriority.SetText(c.item);
        EXPECT_EQ(f.TrackBarRed.Position(), c.red) << c.item;
        EXPECT_EQ(f.TrackBarGreen.Position(), c.green) << c.item;
        EXPECT_EQ(f.TrackBarBlue.Position(), c.blue) << c.item;
        EXPECT_EQ(f.TrackBarGray.Position(), 0) << c.item;
        EXPECT_EQ(f.CbRed.Checked(), c.r) << c.item;
        EXPECT_EQ(f.cbGreen.Checked(), c.g) << c.item;
        EXPECT_EQ(f.cbBlue.Checked(), c.b) << c.item;
        EXPECT_EQ(f.cbGray.Checked(), c.grey) << c.item;
    }
}

} // namespace
} // namespace tess
