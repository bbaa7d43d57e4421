#include "imaging/Masks.h"

#include "PixelTestUtil.h"

#include <gtest/gtest.h>

using namespace tess;
using namespace tess::testutil;

TEST(Masks, InvertBytesAndIndexes) {
    TFastDIB b = Solid(2, 2, MakePixel(0, 10, 255));
    InvertBytes(b);
    EXPECT_EQ(b.GetPixel(1, 1), MakePixel(255, 245, 0));
    TFastDIB m(9, 2, 1);
    m.SetIndex(1, 8, 1);
    InvertIndexes(m);
    EXPECT_EQ(m.GetIndex(1, 8), 0);
    EXPECT_EQ(m.GetIndex(0, 0), 1);
}

TEST(Masks, DilateCountsTheOutsideAsSet) {
    TFastDIB m(5, 5, 1);
    DilateMask(m, 1);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            const bool frame = r == 0 || c == 0 || r == 4 || c == 4;
            EXPECT_EQ(m.GetIndex(r, c), frame ? 1 : 0) << r << "," << c;
        }
    DilateMask(m, 1);
    EXPECT_EQ(m.GetIndex(2, 2), 0);
    EXPECT_EQ(m.GetIndex(1, 1), 1);
    DilateMask(m, 1);
    EXPECT_EQ(m.GetIndex(2, 2), 1);
}

TEST(Masks, DilateReadsTheMaskAsItWasAtThePassStart) {
    TFastDIB m(9, 9, 8);
    m.FillIndex(0);
    m.SetIndex(4, 4, 3);
    DilateMask(m, 0);
    EXPECT_EQ(m.GetIndex(4, 5), 0);
    // Two passes from the inside reach 2 pixels away, not further (the frame grows too).
    TFastDIB n(9, 9, 8);
    n.SetIndex(4, 4, 3);
    DilateMask(n, 2);
    EXPECT_EQ(n.GetIndex(4, 4), 3);
    EXPECT_EQ(n.GetIndex(4, 6), 1);
    EXPECT_EQ(n.GetIndex(6, 6), 1);
    EXPECT_EQ(n.GetIndex(4, 7), 1); // from the frame
    EXPECT_EQ(n.GetIndex(3, 3), 1);
    EXPECT_EQ(n.GetIndex(2, 4), 1);
}

TEST(Masks, GrowWhiteThresholds) {
    struct Case { int whiteNeighbours, otherValue, centreAfter; };
    // Centre of a 3 x 3 mask; the outside counts as 255 but only for the edge pixels.
    const Case cases[] = {
        {8, 0, 255},  // s = 2040 > 1023
        {3, 10, 203}, // s = 765 + 50 = 815 > 712: s div 4
        {2, 30, 0},   // s = 510 + 180 = 690: unchanged
    };
    for (const Case& c : cases) {
        TFastDIB m = Solid(3, 3, Grey(c.otherValue));
        int placed = 0;
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                if (!(r == 1 && col == 1) && placed < c.whiteNeighbours) {
                    m.SetPixel(r, col, Grey(255));
                    ++placed;
                }
        m.SetPixel(1, 1, Grey(0));
        GrowWhite(m, 1);
        EXPECT_EQ(m.GetPixel(1, 1), Grey(c.centreAfter)) << c.whiteNeighbours;
    }
}

TEST(Masks, CornerBackgroundMask) {
    TFastDIB pic = Solid(6, 5, Grey(255));
    pic.SetPixel(2, 2, MakePixel(20, 30, 40));
    pic.SetPixel(2, 3, Grey(250));
    TFastDIB mask;
    CornerBackgroundMask(mask, pic);
    ASSERT_EQ(mask.Width(), 6);
    ASSERT_EQ(mask.Bpp(), 24);
    EXPECT_EQ(mask.GetPixel(0, 0), Grey(255));
    EXPECT_EQ(mask.GetPixel(2, 2), Grey(0));
    EXPECT_EQ(mask.GetPixel(2, 3), Grey(252)); // distance 224: 255 - 224 div 64
    // A different corner A: the later matches pick B as the reference.
    pic.SetPixel(0, 0, Grey(0));
    CornerBackgroundMask(mask, pic);
    EXPECT_EQ(mask.GetPixel(0, 0), Grey(0));
    EXPECT_EQ(mask.GetPixel(4, 5), Grey(255));
    // Below 3 x 3 nothing happens.
    TFastDIB untouched(1, 1, 24);
    CornerBackgroundMask(untouched, Solid(2, 8, 0));
    EXPECT_EQ(untouched.Width(), 1);
}

TEST(Masks, EdgeGradientRings) {
    const TColor key = 0x0064C8; // red 200, green 100, blue 0
    PatternDrawSettings s;
    s.outerColour = 0; // black
    TFastDIB b = Solid(7, 7, TColorToPixel(key));
    EdgeGradient(b, 2, key, s);
    EXPECT_EQ(b.GetPixel(0, 3), 0u);                      // first ring: the outer colour
    EXPECT_EQ(b.GetPixel(1, 3), MakePixel(100, 50, 0));   // K - 1 step
    EXPECT_EQ(b.GetPixel(3, 3), TColorToPixel(key));      // untouched inside
    // Only key-coloured pixels change; a pixel next to another colour is an edge.
    TFastDIB c = Solid(5, 5, TColorToPixel(key));
    c.SetPixel(2, 2, MakePixel(1, 1, 1));
    EdgeGradient(c, 1, key, s);
    EXPECT_EQ(c.GetPixel(2, 2), MakePixel(1, 1, 1));
    EXPECT_EQ(c.GetPixel(1, 1), 0u);
}

TEST(Masks, CleanColourKeyKeepsTheKeyPure) {
    const TColor key = 0xFF00FF; // magenta
    TFastDIB b = Solid(4, 4, MakePixel(0, 200, 0));
    for (int r = 0; r < 4; ++r) b.SetPixel(r, 0, MakePixel(250, 3, 252)); // near the key
    CleanColourKey(b, 8, 8, 10, key);
    ASSERT_EQ(b.Width(), 8);
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(b.GetPixel(r, 0), TColorToPixel(key)) << r;
        EXPECT_EQ(b.GetPixel(r, 7), MakePixel(0, 200, 0)) << r;
    }
}
