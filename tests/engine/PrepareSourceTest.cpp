// Source preparation: the working size and sample grid, the random source, the measured source
// and priority cells with their cache, the corrections hook, and the colour space fix.
#include "ImageLTestUtil.h"
#include "LayoutFixtures.h"

#include "engine/EngineOptions.h"
#include "engine/source/PrepareSource.h"
#include "engine/RenderContext.h"
#include "engine/source/SourceCorrection.h"
#include "engine/layout/U_Layout.h"
#include "engine/U_MosaicComp.h"
#include "base/EngineRandom.h"
#include "base/Log.h"
#include "base/WorkFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>

using namespace tess;
using namespace tess::test;

namespace {

// Each case gives the source width and height, cell counts and detail, then the expected working
// size and samples per cell. In every row the working width is the cell count times SampleCountX,
// and the same holds for the height: 650 = 50 x 13 and 500 = 50 x 10. No sample count exceeds the
// detail, with a detail of 0 counted as 1.
TEST(SourceGrid, WorkingSizeAndSampleGridRules) {
    struct Case {
        int w, h, cx, cy, detail;
        TSourceGrid expected;
    } cases[] = {
        {640, 480, 50, 50, 20, {650, 500, 13, 10}},   // grows to divide by the cell counts
        {300, 300, 10, 10, 5, {50, 50, 5, 5}},        // doubled, then capped by the detail
        {100, 80, 60, 60, 4, {240, 180, 4, 3}},       // doubled, then grown
        {100, 80, 60, 60, 3, {180, 180, 3, 3}},
        {1000, 10, 10, 100, 5, {50, 200, 5, 2}},      // one pixel per cell row: doubled
        {6000, 4000, 120, 80, 5, {600, 400, 5, 5}},
        {5, 5, 0, 0, 0, {1, 1, 1, 1}},                // counts and detail below 1 count as 1
    };
    for (const Case& c : cases) {
        const TSourceGrid g = ChooseSourceGrid(c.w, c.h, c.cx, c.cy, c.detail);
        // The trace names the source size and cell counts, so a failure shows which row broke.
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " cells " + std::to_string(c.cx) + "x" +
                     std::to_string(c.cy));
        EXPECT_EQ(g.Width, c.expected.Width);
        EXPECT_EQ(g.Height, c.expected.Height);
        EXPECT_EQ(g.SampleCountX, c.expected.SampleCountX);
        EXPECT_EQ(g.SampleCountY, c.expected.SampleCountY);
    }
}

// Colour of the flat block of cell (x, y).
PixelColour BlockColour(int x, int y) { return MakePixel(20 + x * 20, 40 + y * 30, 200 - x * 10 - y * 5); }

// TMPDIR points into the scratch folder, so the cache files written while measuring land there.
// The cache test checks this through the "/tessarion-" prefix of the cache path.
class SourceTest : public ::testing::Test {
protected:
    // A 500 x 300 source of 10 x 6 flat 50-pixel blocks; with a detail of 50 the working
    // source is the picture itself.
    std::unique_ptr<TMosaic> BlockMosaic() {
        // The source file is written once per test and then reused. Later BlockMosaic calls read
        // the same file, so a second measure can find the first one's cache until the test
        // overwrites source_.
        if (source_.empty())
            source_ = WriteBmp(dir_ / "source.bmp",
                               Picture(500, 300, [](int x, int y) { return BlockColour(x / 50, y / 50); }));
        auto m = std::make_unique<TMosaic>();
        m->SourceImageFileName = source_;
        m->CellCountX = 10;
        m->CellCountY = 6;
        // A detail of 50 with 10 cells gives 10 x 50 = 500, the source's own width. Each cell is
        // then one flat block, and its average is that block's colour exactly.
        m->ColorizeDetail = 50;
        // With colour space fixing off, the csfix part is also left out of the cache name checked
        // below.
        m->UseColorSpaceFixing = false;
        // The lists start empty. Measuring fills SourceCells, and PriorityCells only when a
        // priority mask is used.
        m->SourceCells = m->NewList();
        m->CellImages = m->NewList();
        m->PriorityCells = m->NewList();
        return m;
    }

    ScratchFolder dir_;
    ScopedEnv tmp_{"TMPDIR", dir_.Path()};
    std::string source_;
};

TEST_F(SourceTest, PrepareSourceReadsTheSourceForItsSize) {
    const std::string file = WriteBmp(dir_ / "photo.bmp", Photo(640, 480, 3));
    TMosaic m;
    m.SourceImageFileName = file;
    m.SourceImagePosX = 7;
    m.CellCountX = m.CellCountY = 50;
    m.ColorizeDetail = 20;
    m.Antialias = 2;
    m.CellWidth = 10;
    m.CellHeight = 12;
    m.BorderSize = 3;
    m.UseBorders = true;
    m.AlphaMaskStretch = true;
    // These settings fall into the first grid case, 640 x 480 with 50 cells and detail 20, which
    // gives 650 x 500 and 13 x 10 samples.
    PrepareSource(m);
    EXPECT_EQ(m.EffectiveSourceImageWidth(), 650);
    EXPECT_EQ(m.EffectiveSourceImageHeight(), 500);
    EXPECT_EQ(m.SampleCountX, 13);
    EXPECT_EQ(m.SampleCountY, 10);
    // The position 7 given here is reset to 0 when the size is read from the file. When the
    // working size is given, the position is kept, as the next test shows with 11.
    EXPECT_EQ(m.EffectiveSourceImagePosX(), 0);
    // Antialias 2 doubles the cell size and the border: 10 -> 20, 12 -> 24 and 3 -> 6.
    EXPECT_EQ(m.EffectiveCellWidth(), 20);
    EXPECT_EQ(m.EffectiveCellHeight(), 24);
    EXPECT_EQ(m.EffectiveBorderSize(), 6);
    // 50 cells of the doubled width 20 give 1000.
    EXPECT_EQ(m.TargetWidth(), 1000);
    EXPECT_TRUE(m.Context().Run.StretchCells);
}

TEST_F(SourceTest, AGivenWorkingSizeIsNotReadAgain) {
    TLogCapture log;
    TMosaic m;
    m.SourceImageFileName = dir_ / "missing.jpg";
    m.SourceImageWidth = 300;
    m.SourceImageHeight = 300;
    m.SourceImagePosX = 11;
    m.CellCountX = m.CellCountY = 10;
    m.ColorizeDetail = 5;
    m.UseBorders = false;
    PrepareSource(m);
    EXPECT_TRUE(log.lines.empty()); // the missing file was never opened
    // A given 300 x 300 with 10 cells and detail 5 matches the second grid case, so it becomes 50
    // x 50.
    EXPECT_EQ(m.EffectiveSourceImageWidth(), 50);
    EXPECT_EQ(m.EffectiveSourceImageHeight(), 50);
    EXPECT_EQ(m.EffectiveSourceImagePosX(), 11);
    // The border is 0 because UseBorders is false, whatever BorderSize holds.
    EXPECT_EQ(m.EffectiveBorderSize(), 0);
    EXPECT_FALSE(m.Context().Run.StretchCells);
}

TEST_F(SourceTest, RandomSourceComesFromTheRenderGenerator) {
    TMosaic m;
    m.CellCountX = 7;
    m.CellCountY = 5;
    TFastDIB a, b;
    TEngineRandom& random = m.Context().Random;
    random.Seed(4242);
    // The random source has one pixel per cell, 7 x 5. Reseeding with the same value must give the
    // same bitmap.
    MakeRandomSource(m, a);
    random.Seed(4242);
    MakeRandomSource(m, b);
    ASSERT_EQ(a.Width(), 7);
    ASSERT_EQ(a.Height(), 5);
    EXPECT_TRUE(a == b);
    int distinct = 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 7; ++c) {
            const PixelColour p = a.GetPixel(r, c);
            // Every channel is below 255, which fits the % 255 applied to the first draw checked
            // below.
            EXPECT_LT(PixelR(p), 255);
            EXPECT_LT(PixelG(p), 255);
            EXPECT_LT(PixelB(p), 255);
            distinct += p != a.GetPixel(0, 0);
        }
    // More than 30 of the 35 pixels must differ from the first one, so the fill is not one colour.
    EXPECT_GT(distinct, 30);
    // The first pixel drawn is the bottom-left one, red first.
    TEngineRandom check;
    check.Seed(4242);
    EXPECT_EQ(PixelR(a.GetPixel(0, 0)), check.Next(2560) % 255);

    // File name order keeps the new bitmap black and draws nothing.
    m.UseFileNameOrder = true;
    random.Seed(9);
    MakeRandomSource(m, a);
    // With file name order the bitmap equals a fresh black 7 x 5 one. The generator state still
    // reads 9, the seed, so no number was drawn.
    EXPECT_TRUE(a == TFastDIB(7, 5, 24));
    EXPECT_EQ(random.SaveState(), 9u);
}

TEST_F(SourceTest, SourceCellsAreTheBlocksOfTheWorkingSource) {
    auto m = BlockMosaic();
    PrepareSource(*m);
    ASSERT_EQ(m->EffectiveSourceImageWidth(), 500);
    ASSERT_EQ(m->SampleCountX, 50);
    TSourceMeasureReport report;
    ASSERT_TRUE(MeasureSourceCells(*m, &report));
    const TImageL& cells = *m->SourceCells;
    ASSERT_EQ(cells.Count(), 60);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            // Items are stored row by row: cell (x, y) is at index y * 10 + x.
            const TImageLItem& item = *cells.GetItem(y * 10 + x);
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(cells.Name(y * 10 + x), m->SourceImageFileName);
            EXPECT_EQ(item.Left, x * 50);
            EXPECT_EQ(item.Top, y * 50);
            EXPECT_EQ(item.Width, 50);
            EXPECT_EQ(item.Height, 50);
            EXPECT_EQ(item.Average, BlockColour(x, y));
            // 2500 = 50 x 50, every pixel of the block.
            EXPECT_EQ(item.SampleCount, 2500u);
        }
    EXPECT_EQ(m->PriorityCells->Count(), 0);
    EXPECT_GE(m->Position(), 12);
    // The cache folder starts empty, so a read is tried, nothing is reused, and the result is
    // written.
    EXPECT_TRUE(report.CacheTried);
    EXPECT_FALSE(report.CacheReused);
    EXPECT_TRUE(report.CacheWritten);
}

TEST_F(SourceTest, SecondRenderReadsTheSourceCache) {
    auto first = BlockMosaic();
    PrepareSource(*first);
    TSourceMeasureReport cold;
    ASSERT_TRUE(MeasureSourceCells(*first, &cold));
    ASSERT_TRUE(cold.CacheWritten);
    // The cache path is the private cache folder plus a name built from the identifier and the
    // third argument, here 100.
    EXPECT_EQ(cold.CachePath, PrivateCacheFolder() + SourceCacheFileName(*first, cold.Identifier, 100));
    EXPECT_EQ(cold.CachePath.rfind(dir_.Path() + "/tessarion-", 0), 0u);
    // The sample counts appear as x-50 and y-50, the third argument as gap-100 and CellType 0 as
    // ct-0. CacheNameParts shows the same parts changing with 5, 4, 90 and 1.
    EXPECT_EQ(SourceCacheFileName(*first, 77, 100), "Source_77_10_6_10_10__x-50_y-50_gap-100_ct-0_100.mem");

    auto second = BlockMosaic();
    PrepareSource(*second);
    TSourceMeasureReport warm;
    ASSERT_TRUE(MeasureSourceCells(*second, &warm));
    EXPECT_TRUE(warm.CacheReused);
    ExpectSameItems(*first->SourceCells, *second->SourceCells, "cached");

    // An edited source is a new input.
    WriteBmp(source_, Picture(500, 300, [](int, int) { return MakePixel(1, 2, 3); }));
    auto third = BlockMosaic();
    PrepareSource(*third);
    TSourceMeasureReport edited;
    ASSERT_TRUE(MeasureSourceCells(*third, &edited));
    EXPECT_FALSE(edited.CacheReused);
    EXPECT_EQ(third->SourceCells->GetItem(0)->Average, MakePixel(1, 2, 3));
}

TEST_F(SourceTest, CacheNameParts) {
    TMosaic m;
    m.CellCountX = 80;
    m.CellCountY = 60;
    m.Crop = true;
    m.CellHeight = 40;
    m.CellWidth = 30;
    m.PatternName = "/home/u/Tessarion/Pat/hexagon.mpd";
    m.CropMode = 2;
    m.UseColorSpaceFixing = true;
    m.SampleCountX = 5;
    m.SampleCountY = 4;
    m.CellType = 1;
    EXPECT_EQ(SourceCacheFileName(m, -5, 90),
              "Source_-5_80_60_CROP_40_30_hexagon.mpd_CROPMODE2_csfix_x-5_y-4_gap-90_ct-1_100.mem");
    // The identifier text differs with the flag alone, even for the same file name.
    EXPECT_NE(SourceCacheIdentifierText("a.jpg", true), SourceCacheIdentifierText("a.jpg", false));
    EXPECT_EQ(SourceCacheIdentifierText(dir_ / "none.jpg", false), dir_ / "none.jpg|-1|0-0SOURCE");
    // Cells of a pattern layout are measured again when the pattern file changes.
    const std::string pattern = dir_ / "p.mpd";
    { std::ofstream(pattern) << "a"; }
    // Passing a pattern file changes the identifier text. Changing that file from one byte to two
    // changes it again, so edited layouts are measured anew.
    const std::string before = SourceCacheIdentifierText("a.jpg", false, pattern);
    EXPECT_NE(before, SourceCacheIdentifierText("a.jpg", false));
    { std::ofstream(pattern) << "ab"; }
    EXPECT_NE(SourceCacheIdentifierText("a.jpg", false, pattern), before);
}

// Which switches keep the cache from being read or written.
TEST_F(SourceTest, CacheUseFollowsTheSwitches) {
    const std::string mask = WriteBmp(dir_ / "mask.bmp", Plain(50, 30, MakePixel(255, 255, 255)));
    struct Case {
        const char* name;
        std::function<void(TMosaic&)> set;
        bool tried, written;
    } cases[] = {
        {"plain", [](TMosaic&) {}, true, true},
        {"random source", [](TMosaic& m) { m.UseRandomSource = true; }, false, false},
        {"different cell sizes", [](TMosaic& m) { m.UseDifferentCellSizes = true; }, false, false},
        {"priority mask", [&](TMosaic& m) { m.UsePriorityMask = true, m.PriorityMaskFileName = mask; }, false, true},
        {"relative colorize", [](TMosaic& m) { m.UseRelativeDetail = true; }, false, true},
        {"gradient mosaic", [](TMosaic& m) { m.Context().Options.GradientMosaic = true; }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the cache folder before each case makes "written" and the file check reflect
        // only that case's run.
        std::filesystem::remove_all(PrivateCacheFolder());
        auto m = BlockMosaic();
        c.set(*m);
        PrepareSource(*m);
        TSourceMeasureReport r;
        ASSERT_TRUE(MeasureSourceCells(*m, &r));
        EXPECT_EQ(r.CacheTried, c.tried);
        EXPECT_EQ(r.CacheWritten, c.written);
        // The file on disk must agree with the report, both ways.
        EXPECT_EQ(std::filesystem::exists(r.CachePath), c.written);
        EXPECT_EQ(m->SourceCells->Count(), 60);
    }
}

TEST_F(SourceTest, SourcesTooLargeForTheCacheFileAreNotCached) {
    TMosaic m;
    m.SourceImageFileName = WriteBmp(dir_ / "wide.bmp", Photo(140, 10, 1));
    // 70000 pixels over 14000 cells gives 5 pixels per cell. That makes 14000 x 2 = 28000 items,
    // the last at 13999 x 5 = 69995.
    m.SourceImageWidth = 70000;
    m.SourceImageHeight = 10;
    m.CellCountX = 14000;
    m.CellCountY = 2;
    m.ColorizeDetail = 5;
    m.UseColorSpaceFixing = false;
    PrepareSource(m);
    ASSERT_EQ(m.EffectiveSourceImageWidth(), 70000);
    TSourceMeasureReport r;
    ASSERT_TRUE(MeasureSourceCells(m, &r));
    EXPECT_EQ(m.SourceCells->Count(), 28000);
    EXPECT_EQ(m.SourceCells->GetItem(27999)->Left, 69995);
    // Too large to cache: no file is written and no file is left at the path.
    EXPECT_FALSE(r.CacheWritten);
    EXPECT_FALSE(std::filesystem::exists(r.CachePath));
}

TEST_F(SourceTest, PriorityCellsMeasureTheGreyMask) {
    // Left half black, right half white; the negative swaps them.
    const std::string mask =
        WriteBmp(dir_ / "mask.bmp", Picture(100, 60, [](int x, int) { return x < 50 ? MakePixel(0, 0, 0) : MakePixel(255, 255, 255); }));
    for (bool negative : {false, true}) {
        auto m = BlockMosaic();
        m->UsePriorityMask = true;
        m->UsePriorityMaskNegative = negative;
        m->PriorityMaskFileName = mask;
        PrepareSource(*m);
        TSourceMeasureReport r;
        ASSERT_TRUE(MeasureSourceCells(*m, &r));
        EXPECT_TRUE(r.PriorityCellsMeasured);
        const TImageL& p = *m->PriorityCells;
        ASSERT_EQ(p.Count(), 60);
        EXPECT_EQ(p.Name(0), mask);
        // Item 0 lies in the black left half and item 59 in the white right half. The negative
        // swaps 0 and 0xFFFFFF.
        EXPECT_EQ(p.GetItem(0)->Average, negative ? 0xFFFFFFu : 0u) << negative;
        EXPECT_EQ(p.GetItem(59)->Average, negative ? 0u : 0xFFFFFFu) << negative;
        // Item 13 is row 1, column 3, so its left is 3 x 50 = 150. That is in working source
        // pixels, not in the 100-wide mask.
        EXPECT_EQ(p.GetItem(13)->Left, 150);
    }
}

TEST_F(SourceTest, AMissingPriorityMaskSwitchesOnlyTheMaskOff) {
    auto m = BlockMosaic();
    m->UsePriorityMask = true;
    m->PriorityApplyforColorization = true;
    m->PriorityMaskFileName = dir_ / "nomask.png";
    PrepareSource(*m);
    TSourceMeasureReport r;
    ASSERT_TRUE(MeasureSourceCells(*m, &r));
    // Only the effective switch goes off. The PriorityApplyforColorization setting is left as set,
    // and the source cells are still measured.
    EXPECT_FALSE(m->EffectiveUsePriorityMask());
    EXPECT_TRUE(m->PriorityApplyforColorization);
    EXPECT_FALSE(r.PriorityCellsMeasured);
    EXPECT_EQ(m->PriorityCells->Count(), 0);
    EXPECT_EQ(m->SourceCells->Count(), 60);
}

TEST_F(SourceTest, AStopRequestEndsMeasuringWithoutACache) {
    auto m = BlockMosaic();
    PrepareSource(*m);
    m->Stop();
    TSourceMeasureReport r;
    // After Stop, measuring returns false once the first row of 10 cells is done. No cache file is
    // left.
    EXPECT_FALSE(MeasureSourceCells(*m, &r));
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(m->SourceCells->Count(), 10);
    EXPECT_FALSE(std::filesystem::exists(r.CachePath));
}

// Corrections that keep the left half and invert it.
class HalfNegative : public ISourceCorrection {
public:
    // When On is false, the corrections are skipped, and the test checks that ApplyAdjustments
    // then records nothing.
    bool On = true;
    std::vector<int> Modes;
    bool CorrectionsOn() const override { return On; }
    // Only the left half is kept, copied into a new 24-bit bitmap of half the width.
    void ApplyCrop(TFastDIB& bmp) override {
        TFastDIB half(bmp.Width() / 2, bmp.Height(), 24);
        bmp.CopyRectTo(half, 0, 0, 0, 0, half.Width(), half.Height());
        bmp = std::move(half);
    }
    void ApplyAdjustments(TFastDIB& bmp, int mode) override {
        Modes.push_back(mode);
        InvertPixels(bmp);
    }
    // XOR with 0xFFFFFF turns each channel v into 255 - v.
    static void InvertPixels(TFastDIB& bmp) {
        for (int r = 0; r < bmp.Height(); ++r)
            for (int c = 0; c < bmp.Width(); ++c) bmp.SetPixel(r, c, bmp.GetPixel(r, c) ^ 0xFFFFFF);
    }
};

TEST_F(SourceTest, CorrectionsCropAndAdjustTheSource) {
    HalfNegative corrections;
    auto m = BlockMosaic();
    m->Context().SourceCorrection = &corrections;
    m->CellCountX = 5;
    PrepareSource(*m);
    ASSERT_EQ(m->EffectiveSourceImageWidth(), 250); // the left half, doubled below 500 ...
    ASSERT_EQ(m->SampleCountX, 50);      // ... and capped by the detail
    TSourceMeasureReport r;
    ASSERT_TRUE(MeasureSourceCells(*m, &r));
    // Adjustments ran once, with mode 1.
    EXPECT_EQ(corrections.Modes, std::vector<int>{1});
    // With corrections on, the cache is neither read nor written.
    EXPECT_FALSE(r.CacheTried);
    EXPECT_FALSE(r.CacheWritten);
    ASSERT_EQ(m->SourceCells->Count(), 30);
    // With 5 cells per row, index 6 is row 1, column 1, so it holds block (1, 1) inverted.
    EXPECT_EQ(m->SourceCells->GetItem(6)->Average, BlockColour(1, 1) ^ 0xFFFFFF);

    // Switched off, the window's settings are not applied.
    corrections.On = false;
    auto plain = BlockMosaic();
    plain->Context().SourceCorrection = &corrections;
    PrepareSource(*plain);
    ASSERT_TRUE(MeasureSourceCells(*plain, &r));
    // Here there are 10 cells per row, so index 11 is block (1, 1), unchanged. Modes still holds
    // one entry, from the first run.
    EXPECT_EQ(plain->SourceCells->GetItem(11)->Average, BlockColour(1, 1));
    EXPECT_EQ(corrections.Modes.size(), 1u);
}

// Pattern cells sit at their layout positions scaled to the working source.
TEST_F(SourceTest, PatternCellsFollowTheLayout) {
    using namespace tess::testing_layout;
    TMosaic m;
    TLayout& layout = m.Context().Layout;
    layout.Initialise(Grid(4, 1, 40, 40), 1);
    layout.BuildCellTables();
    layout.UsePattern(SinglePattern(50, 0, 149, 199)); // cells 64 wide at -16, 16, 48, 80
    layout.NormaliseCellSize();

    m.SourceImageFileName = WriteBmp(dir_ / "pattern.bmp", Photo(128, 20, 2));
    m.CellType = 1;
    m.CellCountX = 4;
    m.CellCountY = 1;
    m.CellWidth = 64;
    m.CellHeight = 40;
    // The layout positions are 32 apart and 64 wide. Halved by scale 2, they give lefts 16 apart,
    // width 32 and height 40 -> 20.
    m.SourceImageWidth = 128; // target 256 x 40: scale 2
    m.SourceImageHeight = 20;
    m.SampleCountX = m.SampleCountY = 4;
    m.UseColorSpaceFixing = false;
    ASSERT_TRUE(MeasureSourceCells(m));
    FreeLayout(m);
    ASSERT_EQ(m.SourceCells->Count(), 4);
    const int lefts[] = {0, 16, 32, 48};
    for (int i = 0; i < 4; ++i) {
        const TImageLItem& item = *m.SourceCells->GetItem(i);
        EXPECT_EQ(item.Left, lefts[i]) << i;
        EXPECT_EQ(item.Top, 0);
        EXPECT_EQ(item.Width, 32);
        EXPECT_EQ(item.Height, 20);
    }
}

// Lists of items with only their averages set.
void FillAverages(TImageL& list, std::initializer_list<PixelColour> colours) {
    for (PixelColour c : colours) {
        TImageLItem item;
        // Setting both fields shows that fixing rewrites only Average and leaves MeasuredAverage
        // as measured.
        item.Average = item.MeasuredAverage = c;
        list.Append("x", item);
    }
}

TEST(ColorSpaceFix, MapsTheCellRangeOntoTheSourceRange) {
    // Source: red 50..200, green 0..255, blue only 100. Cells: every channel 0..255.
    TImageL source, cells;
    FillAverages(source, {MakePixel(50, 0, 100), MakePixel(200, 255, 100), MakePixel(120, 30, 100)});
    FillAverages(cells, {MakePixel(0, 0, 0), MakePixel(255, 255, 255), MakePixel(128, 77, 10)});
    EXPECT_TRUE(ColorSpaceFixing(source, cells));
    // Each channel is mapped separately. Green already spans 0..255 in both lists, so 77 stays.
    // The source blue is only 100, so every cell blue, 10 included, becomes 100.
    EXPECT_EQ(cells.GetItem(0)->Average, MakePixel(50, 0, 100));
    EXPECT_EQ(cells.GetItem(1)->Average, MakePixel(200, 255, 100));
    // 128 -> 50 + 150 / 255 x 128 = 125.29: the step 2.7 is truncated to 2.
    EXPECT_EQ(cells.GetItem(2)->Average, MakePixel(126, 77, 100));
    EXPECT_EQ(cells.GetItem(2)->MeasuredAverage, MakePixel(128, 77, 10));
}

TEST(ColorSpaceFix, RangesThatAlreadyAgreeAreLeftAlone) {
    TImageL source, cells;
    FillAverages(source, {MakePixel(10, 10, 10), MakePixel(250, 250, 250)});
    FillAverages(cells, {MakePixel(12, 15, 3), MakePixel(245, 248, 240), MakePixel(100, 100, 100)});
    // Every channel's ends lie within a few levels of the source's, 3..15 against 10 and 240..248
    // against 250. The call returns false and changes nothing.
    EXPECT_FALSE(ColorSpaceFixing(source, cells));
    EXPECT_EQ(cells.GetItem(2)->Average, MakePixel(100, 100, 100));

    // One channel 9 levels off at the bottom is enough to map.
    TImageL shifted;
    FillAverages(shifted, {MakePixel(21, 10, 10), MakePixel(250, 250, 250)});
    // Nothing is appended, so cells keeps its three items from above.
    FillAverages(cells, {});
    EXPECT_TRUE(ColorSpaceFixing(shifted, cells));

    TImageL empty;
    // An empty source list gives false.
    EXPECT_FALSE(ColorSpaceFixing(empty, cells));
}

TEST(ColorSpaceFix, OneColourCellsCountAsARangeOfOne) {
    TImageL source, cells;
    FillAverages(source, {MakePixel(0, 0, 0), MakePixel(100, 100, 100)});
    FillAverages(cells, {MakePixel(40, 40, 40), MakePixel(40, 40, 40)});
    // Both cells hold 40 in every channel, a range of zero. Counted as one, they still map down to
    // the source's bottom end.
    EXPECT_TRUE(ColorSpaceFixing(source, cells));
    // factor 100: target 0, the step 40 is taken away.
    EXPECT_EQ(cells.GetItem(0)->Average, MakePixel(0, 0, 0));
}

} // namespace
