// Every shipped pattern, rendered through the whole engine at small, middle and large cell
// sizes, with and without borders and colourisation, covers its whole picture: no pixel of the
// background colour shows, neither as a pinhole where shapes meet nor along the edges.
#include "engine/MosaicProperties.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ImageRead.h"
#include "patterns/ShippedPatterns.h"

#include "ImageLTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::Picture;
using test::ScopedEnv;
using test::ScratchFolder;
using test::WriteBmp;

// A background colour no cell picture and no source pixel holds (every channel of theirs lies
// in 20..230), and no border colour or mix of it.
constexpr TColor kBackground = 0xFF00FF; // magenta
constexpr PixelColour kBackgroundPixel = MakePixel(255, 0, 255);
constexpr TColor kBorder = 0x205020;     // a dark green
constexpr PixelColour kBorderPixel = MakePixel(0x20, 0x50, 0x20);

int Channel(int v) { return 20 + (v % 211 + 211) % 211; }

TFastDIB CellPicture(int seed) {
    return Picture(24, 24, [seed](int x, int y) {
        return MakePixel(Channel(seed * 37 + x * 5), Channel(seed * 91 + y * 7), Channel(seed * 13 + (x + y) * 3));
    });
}

struct TLook {
    const char* Name;
    int Border = 0;
    bool BorderResize = false;
    bool Colourise = false;
};

// No border; a border grown round the outside; a border eaten into the shape; colourised cells
// with a border mixed towards each cell's colour.
constexpr TLook kLooks[] = {
    {"plain"}, {"border", 2}, {"inset border", 3, true}, {"colourised", 2, false, true}};
constexpr const char* kPatterns[] = {"RECTANGLE", "BRICKS", "HEXAGON", "TRIANGLE", "DIAMOND", "PUZZLE"};
constexpr int kCellSizes[] = {20, 50, 160};

class PatternCoverage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteShippedPatterns(dir_ / "Pat"));
        source_ = WriteBmp(dir_ / "source.bmp", Picture(120, 90, [](int x, int y) {
                               return MakePixel(Channel(x * 2), Channel(y * 2), Channel(x + y));
                           }));
        for (int i = 0; i < 30; ++i) cells_.push_back(WriteBmp(dir_ / ("cell" + std::to_string(i) + ".bmp"), CellPicture(i)));
    }

    // Renders the pattern; the target as written and the mosaic after the render.
    TFastDIB Render(const std::string& pattern, int cellSize, const TLook& look, std::vector<int>& assigned) {
        TMosaic m;
        SetNeutralCellProcessing(m);
        // A look at what matching chose.
        m.FOnStageDone = [&assigned](const TMosaic& done, TStageDone stage) {
            if (stage != TStageDone::CellsMatched) return;
            assigned.clear();
            for (int i = 0; done.SourceCells && i < done.SourceCells->Count(); ++i)
                assigned.push_back(done.SourceCells->GetItem(i)->Assigned);
        };
        m.SourceImageFileName = source_;
        m.CellImageFiles = cells_;
        m.CellType = 1;
        m.PatternName = dir_ / ("Pat/" + pattern + ".MPD");
        m.CropToShape = true;
        m.CellCountX = 6;
        m.CellCountY = 4;
        m.CellWidth = m.CellHeight = cellSize;
        m.BackGroundType = 0;
        m.BackgoundColor = kBackground;
        m.UseBorders = look.Border > 0;
        m.BorderSize = look.Border;
        m.BorderColor = kBorder;
        m.BorderResize = look.BorderResize;
        m.BorderBlur = false;
        m.UseBordersAvgColor = look.Colourise;
        m.BorderColorizeIntensity = 0.5;
        m.ColorizeDoSingle = look.Colourise;
        m.ColorizeIntensitySingle = 0.5;
        m.ColorizeDoDetail = look.Colourise;
        m.ColorizeIntensity = 0.5;
        m.CellRepetition = 0.3;
        m.TargetImageFileName = dir_ / "target.bmp";
        m.Execute();
        EXPECT_FALSE(m.StopRequested());
        EXPECT_EQ(m.EffectiveCellType(), 1);
        TFastDIB target;
        ReadImage(m.TargetImageFileName, target);
        // The picture is the layout's extent, without rows added for the bands.
        EXPECT_EQ(target.Width(), m.LayoutBounds.Width);
        EXPECT_EQ(target.Height(), m.LayoutBounds.Height);
        return target;
    }

    ScratchFolder dir_;
    ScopedEnv tmp_{"TMPDIR", dir_.Path()};
    ScopedEnv home_{"TESSARION_HOME", dir_.Path() + "/home"};
    std::string source_;
    std::vector<std::string> cells_;
};

int Count(const TFastDIB& b, PixelColour c) {
    int n = 0;
    for (int row = 0; row < b.Height(); ++row)
        for (int col = 0; col < b.Width(); ++col) n += b.GetPixel(row, col) == c;
    return n;
}

TEST_F(PatternCoverage, NoBackgroundShowsAnywhereInThePicture) {
    for (const char* pattern : kPatterns)
        for (const int size : kCellSizes)
            for (const TLook& look : kLooks) {
                SCOPED_TRACE(std::string(pattern) + ", " + std::to_string(size) + " px cells, " + look.Name);
                std::vector<int> assigned;
                const TFastDIB target = Render(pattern, size, look, assigned);
                ASSERT_FALSE(target.Empty());
                // Every cell has a picture, so any background would be a fault of the shapes.
                ASSERT_EQ(assigned.size(), 24u);
                EXPECT_TRUE(std::none_of(assigned.begin(), assigned.end(), [](int a) { return a < 0; }));
                EXPECT_EQ(Count(target, kBackgroundPixel), 0);
                if (look.Border > 0 && !look.Colourise) {
                    EXPECT_GT(Count(target, kBorderPixel), 0);
                }
            }
}

} // namespace
} // namespace tess
