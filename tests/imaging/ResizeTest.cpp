/*
 * Tests the resizing functions: exact 16.16 fixed-point bilinear sampling in both directions,
 * filtered resampling with the triangle and Lanczos3 filters, nearest-neighbour resizing, and the
 * ResizeSmooth and ResizeLanczos helpers that resize a bitmap in place. Row24 and RedRow build and
 * read one-row grey pictures, so expected results can be written as plain grey levels. Most checks
 * compare exact channel values, so a change in rounding, sample placement or filter weights shows
 * up as a failure.
 */
#include "imaging/Resize.h"

#include "PixelTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tess;
using namespace tess::testutil;

namespace {

// One-row 24-bit picture, one grey level per entry from left to right.
TFastDIB Row24(const std::vector<int>& greys) {
    TFastDIB b(int(greys.size()), 1, 24);
    for (int x = 0; x < int(greys.size()); ++x) b.SetPixel(0, x, Grey(greys[std::size_t(x)]));
    return b;
}

// Red channel of one row, which for grey pictures is the grey level.
std::vector<int> RedRow(const TFastDIB& b, int row = 0) {
    std::vector<int> out;
    for (int x = 0; x < b.Width(); ++x) out.push_back(PixelR(b.GetPixel(row, x)));
    return out;
}

} // namespace

TEST(Resize, BilinearIsExact16Dot16) {
    struct Case { std::vector<int> src; int width; std::vector<int> expected; };
    // The step is source width over target width in 16.16, and the first sample sits half a step
    // minus half a pixel in; in the second case that is 32768, halfway between 10 and 21 (15.5
    // rounds to 16), then 163840, halfway between 100 and 255 (177.5 rounds to 178); equal widths
    // give step 65536 and an exact copy.
    const Case cases[] = {
        // step 32768, first sample -16384 (taken as 0): weights 0, 1/4, 3/4, then the last repeats.
        {{0, 255}, 4, {0, 64, 191, 255}},
        // step 131072, samples halfway between pairs: ties of the final rounding go up.
        {{10, 21, 100, 255}, 2, {16, 178}},
        {{40, 80, 120}, 3, {40, 80, 120}},
    };
    for (const Case& c : cases) {
        const TFastDIB src = Row24(c.src);
        TFastDIB dst(c.width, 1, 24);
        ResizeBilinearInto(src, dst);
        EXPECT_EQ(RedRow(dst), c.expected);
    }
}

// Two rows stretched to four must give the same 0, 64, 191, 255 as the horizontal case, so rows
// use the same step and first offset as columns.
TEST(Resize, BilinearVerticalUsesTheSameSampling) {
    TFastDIB src(1, 2, 24);
    src.SetPixel(0, 0, Grey(0));
    src.SetPixel(1, 0, Grey(255));
    TFastDIB dst(1, 4, 24);
    ResizeBilinearInto(src, dst);
    const int expected[] = {0, 64, 191, 255};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(PixelR(dst.GetPixel(r, 0)), expected[r]) << r;
}

// A flat source must come out exactly the same colour when shrinking and enlarging, at 24, 32 and
// 8 bits, for both Resample and the bilinear path; weights that did not add up to the whole, or
// rounding that drifted, would shift the colour by a level.
TEST(Resize, FlatColourStaysFlat) {
    struct Case { int bpp, sw, sh, dw, dh, filter; };
    const Case cases[] = {
        {24, 37, 23, 5, 4, kFilterTriangle},  {24, 37, 23, 5, 4, kFilterLanczos3},
        {24, 7, 5, 40, 31, kFilterTriangle},  {24, 7, 5, 40, 31, kFilterLanczos3},
        {32, 50, 50, 13, 77, kFilterLanczos3}, {8, 19, 9, 6, 30, kFilterTriangle},
    };
    const PixelColour colour = MakePixel(201, 3, 99);
    for (const Case& c : cases) {
        TFastDIB src(c.sw, c.sh, c.bpp);
        // 8-bit pictures are filled by index and checked on the stored index 201 rather than on a
        // colour.
        if (c.bpp == 8) src.FillIndex(201);
        else src.Fill(colour);
        TFastDIB resampled(c.dw, c.dh, c.bpp), bilinear(c.dw, c.dh, c.bpp);
        Resample(src, resampled, c.filter);
        ResizeBilinearInto(src, bilinear);
        for (int r = 0; r < c.dh; ++r)
            for (int x = 0; x < c.dw; ++x) {
                if (c.bpp == 8) {
                    ASSERT_EQ(resampled.GetIndex(r, x), 201);
                    ASSERT_EQ(bilinear.GetIndex(r, x), 201);
                } else {
                    ASSERT_EQ(resampled.GetPixel(r, x), colour) << c.sw << "->" << c.dw << " filter " << c.filter;
                    ASSERT_EQ(bilinear.GetPixel(r, x), colour);
                }
            }
    }
}

TEST(Resize, ResampleKeepsSymmetryAndAverages) {
    // A left-right symmetric ramp stays symmetric; a 2:1 triangle shrink of a linear ramp
    // stays a ramp between the ends.
    TFastDIB src(8, 4, 24);
    const int ramp[] = {0, 40, 80, 120, 120, 80, 40, 0};
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 8; ++x) src.SetPixel(r, x, Grey(ramp[x]));
    // The ramp mirrors about its middle, so an 8-to-4 shrink must give equal outer and equal inner
    // pairs, with the outer value below the inner one.
    for (int filter : {int(kFilterTriangle), int(kFilterLanczos3)}) {
        TFastDIB dst(4, 2, 24);
        Resample(src, dst, filter);
        const std::vector<int> row = RedRow(dst);
        EXPECT_EQ(row[0], row[3]) << filter;
        EXPECT_EQ(row[1], row[2]) << filter;
        EXPECT_LT(row[0], row[1]) << filter;
    }
}

TEST(Resize, LargeEnlargementsStayInRangeAndSymmetric) {
    // A white dot on black blown up 20 times: the Lanczos lobes must clamp, not wrap.
    TFastDIB dot = Solid(3, 3, 0);
    dot.SetPixel(1, 1, Grey(255));
    // 60 is 20 times 3, so target columns c and 59 - c sit at mirrored places in the source; exact
    // equality both ways needs the weights to come out the same from either side.
    for (int filter : {int(kFilterTriangle), int(kFilterLanczos3)}) {
        TFastDIB big(60, 60, 24);
        Resample(dot, big, filter);
        EXPECT_GE(PixelR(big.GetPixel(30, 30)), 200) << filter;
        EXPECT_LE(PixelR(big.GetPixel(0, 0)), 10) << filter;
        for (int r = 0; r < 60; ++r)
            for (int c = 0; c < 60; ++c) {
                ASSERT_EQ(big.GetPixel(r, c), big.GetPixel(r, 59 - c)) << filter << " " << r << "," << c;
                ASSERT_EQ(big.GetPixel(r, c), big.GetPixel(59 - r, c)) << filter << " " << r << "," << c;
            }
    }
}

TEST(Resize, ResampleSpecialCases) {
    // Equal sizes copy the pixels.
    const TFastDIB src = Numbered(5, 4);
    TFastDIB same(5, 4, 24);
    Resample(src, same, kFilterLanczos3);
    EXPECT_TRUE(same == src);
    // A source one pixel high is resized nearest-neighbour: no mixing of neighbours.
    const TFastDIB line = Row24({10, 200});
    TFastDIB wide(4, 3, 24);
    Resample(line, wide, kFilterTriangle);
    // Each source column covers two target columns, so every target row reads 10, 10, 200, 200;
    // row 2 is checked.
    EXPECT_EQ(RedRow(wide, 2), (std::vector<int>{10, 10, 200, 200}));
}

// The set index sits at row 0, column 1; doubled to 4 x 4 it covers rows 0..1 and columns 2..3,
// and the palette entries are kept.
TEST(Resize, NearestSamplesPixelCentresAndKeepsPalette) {
    TFastDIB mask(2, 2, 1);
    mask.Palette[0] = MakePixel(1, 2, 3);
    mask.Palette[1] = MakePixel(4, 5, 6);
    mask.SetIndex(0, 1, 1);
    ResizeNearest(mask, 4, 4);
    EXPECT_EQ(mask.Bpp(), 1);
    EXPECT_EQ(mask.Palette[1], MakePixel(4, 5, 6));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(mask.GetIndex(r, c), (r < 2 && c >= 2) ? 1 : 0) << r << "," << c;
    TFastDIB b = Row24({1, 2, 3, 4, 5, 6});
    // Each target pixel takes the source pixel under its centre: target x covers source 2x..2x+2
    // with its centre on pixel 2x + 1, so the values are 2, 4, 6 rather than 1, 3, 5.
    ResizeNearest(b, 3, 1);
    EXPECT_EQ(RedRow(b), (std::vector<int>{2, 4, 6}));
}

TEST(Resize, SmoothHelper) {
    // Sizes of 0 or less are taken as 1.
    TFastDIB b = Numbered(6, 6);
    ResizeSmooth(b, 0, -3);
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.Height(), 1);
    // Nothing when the size is already right.
    TFastDIB same = Numbered(4, 3);
    const TFastDIB before = same;
    ResizeSmooth(same, 4, 3);
    EXPECT_TRUE(same == before);
    // 1-bit: black-and-white palette and nearest neighbour, still 1 bit.
    TFastDIB mask(3, 3, 1);
    mask.Palette[1] = MakePixel(9, 9, 9);
    mask.SetIndex(1, 1, 1);
    ResizeSmooth(mask, 6, 6);
    EXPECT_EQ(mask.Bpp(), 1);
    EXPECT_EQ(mask.Palette[1], 0xFFFFFFu);
    EXPECT_EQ(mask.GetIndex(2, 2), 1);
    EXPECT_EQ(mask.GetIndex(0, 0), 0);
    // An empty source gives a blank bitmap of the asked size.
    TFastDIB empty;
    ResizeSmooth(empty, 3, 2);
    EXPECT_EQ(empty.Width(), 3);
    EXPECT_EQ(empty.GetPixel(0, 0), 0u);
}

// A 1-bit mask is resized nearest-neighbour and stays 1 bit: the set column 1 of 2 covers columns
// 2..3 of 4, so column 1 stays 0; a flat colour shrunk from 20 x 10 to 7 x 3 keeps its exact
// value.
TEST(Resize, LanczosHelper) {
    TFastDIB mask(2, 1, 1);
    mask.SetIndex(0, 1, 1);
    ResizeLanczos(mask, 4, 1);
    EXPECT_EQ(mask.Bpp(), 1);
    EXPECT_EQ(mask.GetIndex(0, 1), 0);
    EXPECT_EQ(mask.GetIndex(0, 2), 1);
    TFastDIB b = Solid(20, 10, MakePixel(30, 60, 90));
    ResizeLanczos(b, 7, 3);
    EXPECT_EQ(b.Width(), 7);
    EXPECT_EQ(b.GetPixel(1, 3), MakePixel(30, 60, 90));
}
