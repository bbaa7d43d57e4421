/*
 * Checks TFastDIB's memory layout and pixel access. Rows are stored bottom-up, each padded to a
 * four-byte boundary. GetPixel and SetPixel take (row, column) counted from the block's first row,
 * while Line counts from the top. Palette bitmaps map colours to their nearest index.
 */
#include "imaging/FastDIB.h"

#include <gtest/gtest.h>

using namespace tess;

TEST(FastDIB, RowsAreBottomUpAndPaddedToFourBytes) {
    TFastDIB b(5, 3, 24);
    // Five 24-bit pixels take 15 bytes, rounded up to 16, so three rows give a Size of 48.
    EXPECT_EQ(b.Stride(), 16); // 15 bytes padded to 16
    EXPECT_EQ(b.Size(), 48u);
    b.SetPixel(0, 0, MakePixel(1, 2, 3));
    // Row 0 is the first row of the block, bytes blue, green, red.
    EXPECT_EQ(b.Bits()[0], 3);
    EXPECT_EQ(b.Bits()[1], 2);
    EXPECT_EQ(b.Bits()[2], 1);
    // Surface line 0 is the top row, the last row of the block.
    EXPECT_EQ(b.Line(0), b.Row(2));
}

TEST(FastDIB, StrideTable) {
    struct Case { int width, bpp, stride; };
    // The stride is width times bits per pixel, rounded up to whole 32-bit words. For example, 33
    // x 1 is 33 bits, two words, 8 bytes, and 4 x 24 is 96 bits, exactly 12 bytes.
    for (const Case c : {Case{1, 1, 4}, Case{33, 1, 8}, Case{3, 4, 4}, Case{9, 4, 8}, Case{5, 8, 8},
                         Case{3, 16, 8}, Case{1, 24, 4}, Case{4, 24, 12}, Case{3, 32, 12}}) {
        EXPECT_EQ(TFastDIB::StrideFor(c.width, c.bpp), c.stride) << c.width << "x" << c.bpp;
    }
}

TEST(FastDIB, IndexBitmapsKeepTheirIndexes) {
    TFastDIB m(10, 2, 1);
    m.SetBWPalette();
    m.SetIndex(1, 9, 1);
    EXPECT_EQ(m.GetIndex(1, 9), 1);
    EXPECT_EQ(m.GetIndex(1, 8), 0);
    EXPECT_EQ(m.GetPixel(1, 9), 0xFFFFFFu);
    m.FillIndex(1);
    EXPECT_EQ(m.GetIndex(0, 3), 1);
}

TEST(FastDIB, CopyRectClipsAndUsesTopDownSurfaceCoordinates) {
    TFastDIB src(2, 2), dst(3, 3);
    src.SetPixel(1, 0, 0x112233); // top-left as displayed
    dst.Fill(0);
    src.CopyRectTo(dst, 2, 0, 0, 0, 2, 2); // half of it falls outside
    // Source row 1 is the top of a 2-row bitmap and arrives in dst row 2, the top of 3 rows, at
    // column 2; the pixel beside it in row 1 stays 0.
    EXPECT_EQ(dst.GetPixel(2, 2), 0x112233u); // top row of dst, column 2
    EXPECT_EQ(dst.GetPixel(1, 2), 0u);
}

TEST(FastDIB, MirrorAndFlip) {
    TFastDIB b(3, 2);
    b.SetPixel(0, 0, 1);
    b.SetPixel(1, 2, 2);
    b.Mirror();
    EXPECT_EQ(b.GetPixel(0, 2), 1u);
    EXPECT_EQ(b.GetPixel(1, 0), 2u);
    b.Flip();
    EXPECT_EQ(b.GetPixel(1, 2), 1u);
    EXPECT_EQ(b.GetPixel(0, 0), 2u);
}

TEST(FastDIB, ThirtyTwoBitPixelsKeepTheirFourthByte) {
    TFastDIB b(2, 1, 32);
    // Byte 3 is the fourth byte of the first 32-bit pixel, and neither SetPixel nor Fill may
    // overwrite it.
    b.Row(0)[3] = 77;
    b.SetPixel(0, 0, MakePixel(1, 2, 3));
    EXPECT_EQ(b.Row(0)[3], 77);
    EXPECT_EQ(b.GetPixel(0, 0), MakePixel(1, 2, 3));
    b.Fill(MakePixel(9, 8, 7));
    EXPECT_EQ(b.Row(0)[3], 77);
}

TEST(FastDIB, PaletteBitmapsReadThroughThePalette) {
    TFastDIB m(4, 1, 1);
    m.SetBWPalette();
    m.SetPixel(0, 2, MakePixel(240, 250, 230)); // nearest entry: white
    EXPECT_EQ(m.GetIndex(0, 2), 1);
    EXPECT_EQ(m.GetPixel(0, 2), 0xFFFFFFu);
    EXPECT_EQ(m.GetPixel(0, 1), 0u);
    TFastDIB copy = m;
    EXPECT_TRUE(copy == m);
    copy.SetIndex(0, 0, 1);
    EXPECT_FALSE(copy == m);
}
