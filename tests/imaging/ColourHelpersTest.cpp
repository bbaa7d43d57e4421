#include "imaging/ColourHelpers.h"

#include "PixelTestUtil.h"

#include <gtest/gtest.h>

using namespace tess;
using namespace tess::testutil;

TEST(ColourHelpers, ContrastColour) {
    struct Case { PixelColour in, out; };
    const Case cases[] = {
        {Grey(128), Grey(188)},
        {Grey(200), Grey(68)},
        {Grey(7), Grey(189)}, // y comes out as 6 in extended precision: e = 182
        {MakePixel(255, 255, 255), Grey(68)},
        {MakePixel(250, 0, 10), MakePixel(255, 112, 122)}, // y = 76: e = 112, red held at 255
    };
    for (const Case& c : cases) EXPECT_EQ(ContrastColour(c.in), c.out) << std::hex << c.in;
}

TEST(ColourHelpers, ScaleGlyphByCellBrightness) {
    struct Case { int mode; PixelColour cell; int size; };
    // 10 x 10 glyph: f = 1.0 keeps it, 0.4 shrinks it to 4 x 4 centred at (3, 3).
    for (const Case c : {Case{0, 0, 10}, Case{1, 0, 4}, Case{0, 0xFFFFFF, 4}, Case{1, 0xFFFFFF, 10}}) {
        TFastDIB glyph = Solid(10, 10, Grey(255));
        glyph.SetPixel(0, 0, Grey(0)); // background colour comes from pixel (row 0, column 0)
        for (int y = 2; y < 8; ++y)
            for (int x = 2; x < 8; ++x) glyph.SetPixel(9 - y, x, Grey(0));
        const TFastDIB before = glyph;
        ScaleGlyph(glyph, c.mode, c.cell);
        EXPECT_EQ(glyph.Width(), 10);
        if (c.size == 10) {
            EXPECT_TRUE(glyph == before) << c.mode;
        } else {
            EXPECT_EQ(At(glyph, 0, 0), Grey(0));
            EXPECT_EQ(At(glyph, 9, 0), Grey(0));
            EXPECT_EQ(At(glyph, 3, 3), Grey(255)); // the shrunk glyph's white corner
        }
    }
}

TEST(ColourHelpers, NormaliseBrightest) {
    TFastDIB b = Solid(4, 4, Grey(250)); // the frame is ignored
    b.SetPixel(1, 1, MakePixel(128, 200, 10));
    b.SetPixel(1, 2, MakePixel(64, 64, 0));
    b.SetPixel(2, 1, Grey(0));
    b.SetPixel(2, 2, Grey(1));
    NormaliseBrightest(b);
    EXPECT_EQ(b.GetPixel(1, 1), MakePixel(255, 255, 20)); // green held at 255
    EXPECT_EQ(b.GetPixel(1, 2), MakePixel(128, 128, 0));  // 127.5 rounds to even
    EXPECT_EQ(b.GetPixel(2, 2), Grey(2));
    EXPECT_EQ(b.GetPixel(0, 0), Grey(250));
    TFastDIB bright = Solid(3, 3, Grey(255));
    const TFastDIB before = bright;
    NormaliseBrightest(bright);
    EXPECT_TRUE(bright == before);
}

TEST(ColourHelpers, CentreColour) {
    // 8 x 8: the centre rectangle is 5 x 5 starting at (2, 2); nothing outside it counts.
    TFastDIB b = Solid(8, 8, Grey(0));
    for (int y = 2; y < 7; ++y)
        for (int x = 2; x < 7; ++x) b.SetPixel(7 - y, x, MakePixel(10, 20, 30));
    EXPECT_EQ(CentreColour(b), MakePixel(10, 20, 30));
    // Small pictures: the plain mean, truncated.
    TFastDIB s = Solid(2, 1, Grey(0));
    s.SetPixel(0, 1, MakePixel(3, 5, 255));
    EXPECT_EQ(CentreColour(s), MakePixel(1, 2, 127));
    // Larger pictures go through a 6 x 6 resize: a flat one keeps its colour.
    EXPECT_EQ(CentreColour(Solid(40, 30, MakePixel(9, 8, 7))), MakePixel(9, 8, 7));
}
