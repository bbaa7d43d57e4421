/*
 * Tests the per-pixel filters: blending two pictures, the 256-entry lookup tables and how they
 * apply per channel, blur, sharpen, saturation and line drawing. Most inputs are solid pictures
 * built with Solid, so each expected value can be worked out by hand.
 */
#include "imaging/Filters.h"

#include "PixelTestUtil.h"

#include <gtest/gtest.h>

using namespace tess;
using namespace tess::testutil;

TEST(Filters, BlendBitmapsFloors) {
    struct Case { int a, b, alpha, expected; };
    // The expectations fit (a * alpha + b * (256 - alpha)) / 256 floored. For example, 11 and 10
    // at 128 give 10.5, kept as 10, and 255 at alpha 255 gives 254.
    const Case cases[] = {{10, 20, 128, 15}, {20, 10, 128, 15}, {11, 10, 128, 10},
                          {10, 11, 128, 10}, {255, 0, 255, 254}, {0, 255, 0, 255}};
    for (const Case& c : cases) {
        TFastDIB dst;
        ASSERT_TRUE(BlendBitmaps(dst, Solid(3, 2, Grey(c.a)), Solid(3, 2, Grey(c.b)), c.alpha));
        EXPECT_EQ(dst.GetPixel(1, 2), Grey(c.expected)) << c.a << " " << c.b << " " << c.alpha;
    }
    TFastDIB dst;
    // Pictures of different sizes make the blend report failure.
    EXPECT_FALSE(BlendBitmaps(dst, Solid(3, 2, 0), Solid(2, 2, 0), 9));
}

TEST(Filters, TableBuilders) {
    struct Case { const char* name; ColourTable t; int i, expected; };
    // Contrast 50 stretches 50..205 onto 0..255 and clamps beyond it, while contrast -50 squeezes
    // 0..255 into 50..205. The lightness and add tables clamp at 0 and 255.
    const Case cases[] = {
        {"gamma 1", GammaTable(1.0), 77, 77},
        {"gamma 2 at 64", GammaTable(2.0), 64, 128},  // Round(255 * sqrt(64 / 255)) = Round(127.75)
        {"gamma 0", GammaTable(0.5), 0, 0},
        {"contrast 0", ContrastTable(0), 99, 99},
        {"contrast 50 low", ContrastTable(50), 49, 0},
        {"contrast 50 high", ContrastTable(50), 206, 255},
        {"contrast 50 mid", ContrastTable(50), 100, 82}, // (100 - 50) * 255 / 155
        {"contrast 300", ContrastTable(300), 127, 0},
        {"contrast -50", ContrastTable(-50), 0, 50},
        {"contrast -50 top", ContrastTable(-50), 255, 205},
        {"lightness 40", LightnessTable(40), 0, 40},
        {"lightness 40 top", LightnessTable(40), 255, 255},
        {"lightness -40", LightnessTable(-40), 255, 215},
        {"add 30", AddTable(30), 240, 255},
        {"add -30", AddTable(-30), 20, 0},
        {"add -300", AddTable(-300), 255, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.t[std::size_t(c.i)], c.expected) << c.name;
}

TEST(Filters, ColourTablesPerChannel) {
    TFastDIB b = Solid(2, 2, MakePixel(10, 20, 30));
    ApplyColourTables(b, AddTable(1), AddTable(2), AddTable(3));
    EXPECT_EQ(b.GetPixel(1, 1), MakePixel(11, 22, 33));
}

TEST(Filters, FlatPicturesStayFlat) {
    const PixelColour c = MakePixel(12, 140, 250);
    TFastDIB blurred = Solid(9, 7, c), sharpened = Solid(9, 7, c), saturated = Solid(9, 7, c);
    // A flat picture must come back unchanged, so the filters' handling of the edges may bring in
    // no other value.
    Blur(blurred, 2);
    Sharpen(sharpened, 2);
    Saturation(saturated, 255);
    EXPECT_TRUE(blurred == Solid(9, 7, c));
    EXPECT_TRUE(sharpened == Solid(9, 7, c));
    EXPECT_TRUE(saturated == Solid(9, 7, c));
}

TEST(Filters, BlurSharpenSaturationChangePictures) {
    TFastDIB dot = Solid(5, 5, Grey(0));
    dot.SetPixel(2, 2, Grey(90));
    TFastDIB blurred = dot;
    Blur(blurred, 1);
    // Radius 1 spreads the 90 evenly over the 3 x 3 block, 90 / 9 = 10, and (0, 0) lies outside
    // that block.
    EXPECT_EQ(blurred.GetPixel(2, 2), Grey(10));
    EXPECT_EQ(blurred.GetPixel(1, 1), Grey(10));
    EXPECT_EQ(blurred.GetPixel(0, 0), Grey(0));
    TFastDIB sharp = Solid(5, 5, Grey(100));
    sharp.SetPixel(2, 2, Grey(120));
    Sharpen(sharp, 1);
    // The values fit twice the pixel minus the mean of its four edge neighbours: 2 * 120 - 100 =
    // 140, and 2 * 100 - (3 * 100 + 120) / 4 = 95.
    EXPECT_EQ(sharp.GetPixel(2, 2), Grey(140));
    EXPECT_EQ(sharp.GetPixel(2, 1), Grey(95));
    TFastDIB colour = Solid(1, 1, MakePixel(200, 100, 0));
    Saturation(colour, 0);
    // The weights are 299, 587 and 114 per thousand, so here (59800 + 58700) / 1000 truncates to
    // 118.
    const int g = (200 * 299 + 100 * 587) / 1000;
    EXPECT_EQ(colour.GetPixel(0, 0), Grey(g));
}

TEST(Filters, Lines) {
    // A 1-pixel pen leaves out the end point.
    TFastDIB thin = Solid(6, 3, 0);
    DrawLine(thin, 0, 1, 5, 1, Grey(255));
    for (int x = 0; x < 6; ++x) EXPECT_EQ(At(thin, x, 1), x < 5 ? Grey(255) : 0u) << x;
    EXPECT_EQ(At(thin, 2, 0), 0u);
    // A 4-pixel pen at y = 2 covers rows 0..3.
    TFastDIB wide = Solid(6, 6, 0);
    DrawLine(wide, 0, 2, 5, 2, Grey(255), 4);
    for (int y = 0; y < 6; ++y) EXPECT_EQ(At(wide, 3, y), y < 4 ? Grey(255) : 0u) << y;
    // The thick pen does cover end column 5, which the thin pen leaves out.
    EXPECT_EQ(At(wide, 5, 0), Grey(255));
}
