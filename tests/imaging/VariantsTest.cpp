/*
 * Tests the picture variants: CropPercent cuts percentages off each side, ApplyVariant maps a
 * numeric id to mirrors, quarter turns and crops, and InsetPicture replaces a border of given
 * width by a frame. Numbered pictures make the colour of the top-left pixel tell which source
 * pixel ended up there, so each case checks both the new size and the offset of the cut.
 */
#include "imaging/Variants.h"

#include "PixelTestUtil.h"

#include <gtest/gtest.h>

using namespace tess;
using namespace tess::testutil;

TEST(CropPercent, Cases) {
    struct Case { int w, h, left, top, right, bottom, outW, outH, x0, y0; };
    const Case cases[] = {
        {100, 50, 20, 0, 0, 20, 79, 40, 20, 0},  // without a right crop the last column goes
        {100, 50, 0, 0, 0, 0, 100, 50, 0, 0},    // nothing to crop
        {10, 10, 50, 20, 45, 0, 9, 7, 0, 2},     // fewer than 2 columns left: full width
        {100, 50, 20, 20, 20, 20, 60, 30, 20, 10},
        {100, 50, 60, 0, 60, 0, 100, 50, 0, 0},  // crops that cross over keep the picture
        {2, 10, 0, 50, 0, 0, 2, 10, 0, 0},       // below 3 x 3: nothing
    };
    // Each case checks the size and, through At(0, 0), which source pixel is now top-left; for
    // example 20 % off every side of 100 x 50 leaves 60 x 30 starting at (20, 10).
    for (const Case& c : cases) {
        TFastDIB b = Numbered(c.w, c.h);
        CropPercent(b, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(b.Width(), c.outW) << c.w << "x" << c.h << " " << c.left << "," << c.top << "," << c.right << "," << c.bottom;
        EXPECT_EQ(b.Height(), c.outH);
        EXPECT_EQ(At(b, 0, 0), PosColour(c.x0, c.y0));
    }
}

TEST(ApplyVariant, SizesOfEveryKind) {
    struct Case { int id, w, h; };
    // Ids 2 and 4 swap width and height, id 7 gives the 79 x 40 seen in the first crop case, and
    // ids 0, 1, 3, 65, 134, 155 and -1 keep 100 x 50.
    const Case cases[] = {
        {0, 100, 50},   {1, 100, 50},  {2, 50, 100},  {3, 100, 50},  {4, 50, 100}, {5, 60, 30},
        {6, 80, 40},    {7, 79, 40},   {15, 90, 45},  {34, 90, 38},  {36, 80, 40}, {64, 90, 38},
        {65, 100, 50},  {134, 100, 50}, {135, 90, 49}, {140, 85, 49}, {144, 75, 49}, {145, 90, 49},
        {154, 75, 49},  {155, 100, 50}, {-1, 100, 50},
    };
    for (const Case& c : cases) {
        TFastDIB b = Numbered(100, 50);
        ApplyVariant(b, c.id);
        EXPECT_EQ(b.Width(), c.w) << "id " << c.id;
        EXPECT_EQ(b.Height(), c.h) << "id " << c.id;
    }
}

TEST(ApplyVariant, MirrorThenCrop) {
    // 36: mirror, then crop right and bottom by 20 %.
    TFastDIB b = Numbered(100, 50);
    // Mirroring sends column x to 99 - x and the crop keeps columns 0..79 and rows 0..39, so the
    // bottom-right pixel shows source (99 - 79, 39) = (20, 39); on the 5 x 3 picture id 1 moves
    // (4, 2) to (0, 2).
    ApplyVariant(b, 36);
    EXPECT_EQ(At(b, 0, 0), PosColour(99, 0));
    EXPECT_EQ(At(b, 79, 39), PosColour(20, 39));
    TFastDIB m = Numbered(5, 3);
    ApplyVariant(m, 1);
    EXPECT_EQ(At(m, 0, 2), PosColour(4, 2));
}

TEST(ApplyVariant, SkippedOnOnePixelPictures) {
    // A picture one pixel wide is left unchanged for the mirror, turn and crop ids tried.
    for (int id : {1, 2, 5, 36}) {
        TFastDIB b = Numbered(1, 9);
        const TFastDIB before = b;
        ApplyVariant(b, id);
        EXPECT_TRUE(b == before) << id;
    }
}

TEST(InsetPicture, ColourPictureGetsAWhiteFrame) {
    TFastDIB b = Solid(10, 8, MakePixel(200, 0, 0));
    // A 2-pixel border of the 10 x 8 picture becomes white and the inner 6 x 4 keeps its red.
    InsetPicture(b, 2);
    ASSERT_EQ(b.Width(), 10);
    ASSERT_EQ(b.Height(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inner = x >= 2 && x < 8 && y >= 2 && y < 6;
            EXPECT_EQ(At(b, x, y), inner ? MakePixel(200, 0, 0) : 0xFFFFFFu) << x << "," << y;
        }
}

TEST(InsetPicture, IndexMaskFrameIsOutsideTheShape) {
    // Index 0 is where a tile shows: an inset shape shows only inside the frame.
    TFastDIB m(6, 6, 1);
    m.SetBWPalette();
    m.FillIndex(0);
    // On a 1-bit mask the frame is set to index 1, outside the shape, while the inner pixels keep
    // index 0 and the mask stays 1 bit.
    InsetPicture(m, 1);
    EXPECT_EQ(m.Bpp(), 1);
    EXPECT_EQ(m.GetIndex(0, 0), 1);
    EXPECT_EQ(m.GetIndex(5, 3), 1);
    EXPECT_EQ(m.GetIndex(1, 1), 0);
    EXPECT_EQ(m.GetIndex(4, 4), 0);
}
