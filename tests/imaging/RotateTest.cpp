/*
 * Tests rotation: RotateFilled turns a bitmap in place onto a canvas sized as RotatedCanvasSize
 * reports, filling uncovered pixels with the corner colour or white, or, for 1-bit masks,
 * producing a 24-bit grey mask with the outside white; RotateInto draws onto an existing
 * destination and leaves its uncovered pixels alone. Positions are surface positions (x, y from
 * the top) read with At, and Numbered pictures give every pixel a distinct colour, so each landing
 * place can be traced.
 */
#include "base/Log.h"
#include "imaging/Rotate.h"

#include "PixelTestUtil.h"

#include <gtest/gtest.h>

using namespace tess;
using namespace tess::testutil;

TEST(Rotate, QuarterTurnsMapEveryPixelExactly) {
    struct Case { double angle; int w, h; };
    // Where surface pixel (x, y) of a W x H picture lands.
    const TFastDIB src = Numbered(10, 4);
    // Quarter turns swap width and height, while 180 keeps them; -90 falls into the last branch,
    // so it must land like 270.
    for (const Case c : {Case{90, 4, 10}, Case{180, 10, 4}, Case{270, 4, 10}, Case{-90, 4, 10}}) {
        TFastDIB b = src;
        RotateFilled(b, c.angle, RotateFill::Corner);
        ASSERT_EQ(b.Width(), c.w) << c.angle;
        ASSERT_EQ(b.Height(), c.h) << c.angle;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x) {
                int dx = 0, dy = 0;
                // For 90, surface pixel (x, y) goes to (y, 9 - x), so the top-left (0, 0) ends at
                // the bottom-left (0, 9).
                if (c.angle == 90) { dx = y; dy = 9 - x; }        // counter-clockwise
                else if (c.angle == 180) { dx = 9 - x; dy = 3 - y; }
                else { dx = 3 - y; dy = x; }                         // clockwise
                ASSERT_EQ(At(b, dx, dy), PosColour(x, y)) << c.angle << " at " << x << "," << y;
            }
    }
}

// Width follows 10 cos 45 + 4 sin 45 = 14 times 0.7071, about 9.9; the four canvas corners are
// outside the turned picture and take the colour of stored pixel (0, 0).
TEST(Rotate, FortyFiveDegreesOnAGrownCanvasWithCornerColour) {
    TFastDIB b = Solid(10, 4, MakePixel(0, 0, 200));
    b.SetPixel(0, 0, MakePixel(250, 1, 2)); // bottom-left as displayed
    RotateFilled(b, 45, RotateFill::Corner);
    ASSERT_EQ(b.Width(), 10); // Round(14 * 0.7071...) = 10
    ASSERT_EQ(b.Height(), 10);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{9, 0}, std::pair{0, 9}, std::pair{9, 9}})
        EXPECT_EQ(At(b, x, y), MakePixel(250, 1, 2)) << x << "," << y;
    EXPECT_EQ(At(b, 5, 5), MakePixel(0, 0, 200)); // the middle is covered
}

// Width is Round(8.196) = 8; the top-left is uncovered and white. A picture two pixels wide is
// expected to be left exactly as it was.
TEST(Rotate, WhiteFillAndSmallPictures) {
    TFastDIB b = Solid(6, 6, MakePixel(1, 1, 1));
    RotateFilled(b, 30, RotateFill::White);
    EXPECT_EQ(b.Width(), 8); // Round(6 * 0.866 + 6 * 0.5) = Round(8.196)
    EXPECT_EQ(At(b, 0, 0), 0xFFFFFFu);
    TFastDIB small = Numbered(2, 5);
    const TFastDIB before = small;
    RotateFilled(small, 90, RotateFill::Corner);
    EXPECT_TRUE(small == before);
}

// At angle 0 the 4 x 4 source lands centred on the 8 x 8 destination, covering 2..5 in both
// directions; with true as the last argument the border keeps its grey 7.
TEST(Rotate, IntoKeepsUncoveredDestinationPixels) {
    const TFastDIB src = Solid(4, 4, MakePixel(10, 20, 30));
    TFastDIB dst = Solid(8, 8, MakePixel(7, 7, 7));
    RotateInto(src, dst, 0, true);
    EXPECT_EQ(At(dst, 0, 0), MakePixel(7, 7, 7));
    EXPECT_EQ(At(dst, 2, 2), MakePixel(10, 20, 30));
    EXPECT_EQ(At(dst, 5, 5), MakePixel(10, 20, 30));
    EXPECT_EQ(At(dst, 6, 6), MakePixel(7, 7, 7));
}

// Columns 0..4 hold index 1, which is outside the shape; the result must be a 24-bit picture with
// the outside white and the inside black.
TEST(Rotate, MaskModeGivesAGreyMaskWithTheOutsideWhite) {
    // Index 0 is inside the shape. The left half of a 10 x 4 mask is outside.
    TFastDIB mask(10, 4, 1);
    mask.SetBWPalette();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) mask.SetIndex(r, c, 1);
    RotateFilled(mask, 90, RotateFill::Mask);
    ASSERT_EQ(mask.Bpp(), 24);
    ASSERT_EQ(mask.Width(), 4);
    ASSERT_EQ(mask.Height(), 10);
    // A quarter turn counter-clockwise: the left half goes to the bottom.
    EXPECT_EQ(At(mask, 1, 9), 0xFFFFFFu);
    EXPECT_EQ(At(mask, 1, 0), 0u);
    // A new 8 x 8 mask has every pixel inside the shape, so after a 45-degree turn the centre is
    // black and the uncovered corner is white.
    TFastDIB inside(8, 8, 1);
    RotateFilled(inside, 45, RotateFill::Mask);
    EXPECT_EQ(At(inside, 0, 0), 0xFFFFFFu); // uncovered corner: outside
    EXPECT_EQ(At(inside, inside.Width() / 2, inside.Height() / 2), 0u);
}

TEST(Rotate, CanvasSizes) {
    struct Case { int w, h; double angle; int cw, ch; };
    for (const Case c : {Case{10, 4, 90, 4, 10}, Case{10, 4, 45, 10, 10}, Case{10, 4, 180, 10, 4},
                         Case{100, 50, 30, 112, 93}, Case{10, 4, 0, 10, 4}}) {
        int cw = 0, ch = 0;
        RotatedCanvasSize(c.w, c.h, c.angle, cw, ch);
        EXPECT_EQ(cw, c.cw) << c.angle;
        EXPECT_EQ(ch, c.ch) << c.angle;
    }
}

TEST(Rotate, QuarterTurnOntoALargerCanvasSamplesExactly) {
    // A 4 x 2 picture turned a quarter clockwise onto a 4 x 6 canvas: it covers columns 1..2
    // and rows 1..4; the rest keeps the canvas colour.
    const TFastDIB src = Numbered(4, 2);
    TFastDIB dst = Solid(4, 6, Grey(33));
    RotateInto(src, dst, 90, true);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool covered = (x == 1 || x == 2) && y >= 1 && y <= 4;
            // Turned, the 4 x 2 picture is 2 wide and 4 high, centred on the 4 x 6 canvas; for
            // example destination (1, 1) shows source (0, 1), (2, 1) shows source (0, 0) and (2,
            // 4) shows source (3, 0).
            EXPECT_EQ(At(dst, x, y), covered ? PosColour(y - 1, 2 - x) : Grey(33)) << x << "," << y;
        }
}
