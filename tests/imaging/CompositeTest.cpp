#include "imaging/Composite.h"

#include "PixelTestUtil.h"

#include <gtest/gtest.h>

using namespace tess;
using namespace tess::testutil;

namespace {

const PixelColour kDest = Grey(100);
const PixelColour kTile = Grey(200);

// A 3 x 1 grey mask with the given red bytes.
TFastDIB GreyMask(int a, int b, int c) {
    TFastDIB m(3, 1, 24);
    m.SetPixel(0, 0, Grey(a));
    m.SetPixel(0, 1, Grey(b));
    m.SetPixel(0, 2, Grey(c));
    return m;
}

TFastDIB IndexMask(int a, int b, int c) {
    TFastDIB m(3, 1, 1);
    m.SetIndex(0, 0, a);
    m.SetIndex(0, 1, b);
    m.SetIndex(0, 2, c);
    return m;
}

int RedAt(const TFastDIB& b, int row, int col) { return PixelR(b.GetPixel(row, col)); }

} // namespace

TEST(Composite, MaskedWithGreyAndIndexMasks) {
    TFastDIB dest = Solid(3, 1, kDest);
    CompositeMasked(dest, Solid(3, 1, kTile), GreyMask(255, 0, 128), 0, 0);
    EXPECT_EQ(RedAt(dest, 0, 0), 100); // 255 skips
    EXPECT_EQ(RedAt(dest, 0, 1), 200); // Pct255 0: the tile
    EXPECT_EQ(RedAt(dest, 0, 2), 150); // Blend(200, 100, 50)
    TFastDIB dest2 = Solid(3, 1, kDest);
    CompositeMasked(dest2, Solid(3, 1, kTile), IndexMask(0, 1, 0), 0, 0);
    EXPECT_EQ(RedAt(dest2, 0, 0), 200);
    EXPECT_EQ(RedAt(dest2, 0, 1), 100);
    EXPECT_EQ(RedAt(dest2, 0, 2), 200);
}

TEST(Composite, OutsidePixelsAreSkippedOrWrapped) {
    TFastDIB clipped = Solid(4, 2, kDest);
    CompositeMasked(clipped, Solid(2, 2, kTile), TFastDIB(), 1, 3);
    EXPECT_EQ(RedAt(clipped, 1, 3), 200);
    EXPECT_EQ(RedAt(clipped, 0, 0), 100);
    EXPECT_EQ(RedAt(clipped, 1, 0), 100);
    PatternDrawSettings seamless;
    seamless.seamless = true;
    TFastDIB wrapped = Solid(4, 2, kDest);
    CompositeMasked(wrapped, Solid(2, 2, kTile), TFastDIB(), 1, 3, seamless);
    EXPECT_EQ(RedAt(wrapped, 1, 3), 200);
    EXPECT_EQ(RedAt(wrapped, 1, 0), 200); // column 4 wraps to 0
    EXPECT_EQ(RedAt(wrapped, 0, 0), 200); // row 2 wraps to 0
    EXPECT_EQ(RedAt(wrapped, 0, 1), 100);
}

TEST(Composite, TileWithoutTexture) {
    struct Case { bool useMask; bool indexMask; int expected[3]; };
    const Case cases[] = {
        {true, false, {100, 200, 150}},  // grey mask: 255 skips
        {false, false, {100, 200, 150}}, // not used: 255 still mixes fully towards the destination
        {true, true, {200, 100, 200}},
        {false, true, {200, 200, 200}},  // index mask not used: copied everywhere
    };
    for (const Case& c : cases) {
        TFastDIB dest = Solid(3, 1, kDest);
        const TFastDIB mask = c.indexMask ? IndexMask(0, 1, 0) : GreyMask(255, 0, 128);
        CompositeTile(dest, Solid(3, 1, kTile), mask, 0, c.useMask, false, TFastDIB(), 0, 0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(RedAt(dest, 0, i), c.expected[i]) << c.useMask << c.indexMask << i;
    }
}

TEST(Composite, TileWithTexture) {
    // Texture red bytes 0, 128, 255.
    TFastDIB texture = GreyMask(0, 128, 255);
    TFastDIB dest = Solid(3, 1, kDest);
    CompositeTile(dest, Solid(3, 1, kTile), IndexMask(0, 0, 1), 0, true, true, texture, 0, 0);
    EXPECT_EQ(RedAt(dest, 0, 0), 200);
    EXPECT_EQ(RedAt(dest, 0, 1), 150);
    EXPECT_EQ(RedAt(dest, 0, 2), 100); // excluded by the mask
    // Weakening takes points off the percentage; a grey mask limits the texture value.
    TFastDIB weak = Solid(3, 1, kDest);
    CompositeTile(weak, Solid(3, 1, kTile), GreyMask(0, 0, 0), 30, true, true, texture, 0, 0);
    EXPECT_EQ(RedAt(weak, 0, 1), 200);
    TFastDIB limited = Solid(3, 1, kDest);
    CompositeTile(limited, Solid(3, 1, kTile), GreyMask(0, 200, 64), 30, true, true, texture, 0, 0);
    EXPECT_EQ(RedAt(limited, 0, 1), 181);  // min(128, 200) -> 50 - 30 = 20; -100 * 0.2 truncates to -19
    EXPECT_EQ(RedAt(limited, 0, 2), 200);  // min(255, 64) -> 25 - 30 -> 0
    EXPECT_EQ(RedAt(limited, 0, 0), 200);
    TFastDIB resized = Solid(3, 1, kDest);
    CompositeTile(resized, Solid(3, 1, kTile), TFastDIB(), 0, false, true, Solid(2, 1, Grey(255)), 0, 0);
    EXPECT_EQ(RedAt(resized, 0, 1), 100);
}

TEST(Composite, TileTurnedByThePatternAngle) {
    PatternDrawSettings s;
    s.rotationOn = true;
    s.rotationAngle = 90;
    TFastDIB dest = Solid(6, 6, kDest);
    const TFastDIB tile = Solid(4, 3, kTile);
    CompositeTile(dest, tile, TFastDIB(), 0, false, false, TFastDIB(), 0, 0, s);
    // The turned tile is 3 wide and 4 high; the caller's tile is unchanged.
    EXPECT_EQ(RedAt(dest, 3, 2), 200);
    EXPECT_EQ(RedAt(dest, 0, 3), 100);
    EXPECT_EQ(RedAt(dest, 4, 0), 100);
    EXPECT_EQ(tile.Width(), 4);
}

TEST(Composite, Keyed) {
    const TColor key = 0x0000FF; // red
    TFastDIB tile(3, 1, 24);
    tile.SetPixel(0, 0, MakePixel(250, 4, 0)); // within 10 of the key
    tile.SetPixel(0, 1, kTile);
    tile.SetPixel(0, 2, kTile);
    struct Case { int percent; int expected[3]; };
    for (const Case c : {Case{0, {100, 200, 100}}, Case{30, {100, 170, 100}}}) {
        TFastDIB dest = Solid(3, 1, kDest);
        CompositeKeyed(IndexMask(0, 0, 1), dest, tile, c.percent, 0, 0, 10, key);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(RedAt(dest, 0, i), c.expected[i]) << c.percent << " " << i;
    }
}

TEST(Composite, Remainder) {
    struct Case { int percent; int expected[3]; };
    for (const Case c : {Case{0, {200, 200, 200}}, Case{40, {200, 139, 200}}}) { // 100 * 0.4 -> 39
        TFastDIB dest = Solid(3, 1, kDest);
        CompositeRemainder(Solid(3, 1, kTile), dest, GreyMask(0, 255, 254), c.percent, 0, 0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(RedAt(dest, 0, i), c.expected[i]) << c.percent << " " << i;
    }
}

TEST(Composite, DarkenOverlayWithShift) {
    TFastDIB shadow(4, 1, 24);
    shadow.SetPixel(0, 0, Grey(55));
    shadow.SetPixel(0, 1, Grey(255)); // red 255: no shadow
    shadow.SetPixel(0, 2, Grey(0));
    shadow.SetPixel(0, 3, Grey(155));
    TFastDIB dest = Solid(8, 1, Grey(150));
    PatternDrawSettings s;
    s.shiftXPercent = 50; // 2 pixels to the right
    DarkenOverlay(shadow, dest, 50, 0, 0, s);
    const int expected[8] = {150, 150, 50, 150, 23, 100, 150, 150};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(RedAt(dest, 0, i), expected[i]) << i;
}

TEST(Composite, FeatherSeamsMixesAcrossTheSeams) {
    // Left of column 4 is 0, from it on 200; a small merge (type 1) over 4 pixel pairs.
    TFastDIB b = Solid(12, 16, Grey(200));
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 4; ++c) b.SetPixel(r, c, Grey(0));
    const TFastDIB tile = Solid(8, 6, 0);
    FeatherSeams(b, tile, 1, 0, 4);
    struct Pair { int p, q, pv, qv; }; // columns and values after mixing, l = 0.5 .. 0.875
    for (const Pair pr : {Pair{4, 3, 100, 100}, Pair{5, 2, 125, 75}, Pair{6, 1, 150, 50}, Pair{7, 0, 175, 25}}) {
        EXPECT_EQ(RedAt(b, 0, pr.p), pr.pv) << pr.p;
        EXPECT_EQ(RedAt(b, 0, pr.q), pr.qv) << pr.q;
    }
    // The vertical seam covers the tile's rows 0..5 only; the horizontal one rows 2..9.
    EXPECT_EQ(RedAt(b, 11, 4), 200);
    EXPECT_EQ(RedAt(b, 11, 3), 0);
    // Horizontal seam at row 6: row 6 (P, 200) against row 5 (Q, mixed to 100 above), l = 0.5.
    EXPECT_EQ(RedAt(b, 6, 4), 150);
}

TEST(Composite, TileFillCoversTheArea) {
    TFastDIB tile = Solid(3, 2, Grey(9));
    tile.SetPixel(1, 0, Grey(77)); // top-left of the tile
    // A phase far above the top gives the same grid as the nearest one.
    for (const auto& [x0, y0] : {std::pair{0, -1}, std::pair{0, -1001}, std::pair{-3000, -1}}) {
        TFastDIB dest = Solid(7, 5, 0);
        TileFill(dest, tile, x0, 5, 7, y0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool corner = x % 3 == 0 && (y + 1) % 2 == 0;
                EXPECT_EQ(At(dest, x, y), corner ? Grey(77) : Grey(9)) << x << "," << y << " from " << x0 << "," << y0;
            }
    }
}

TEST(Composite, TurnedShadowLeavesItsUncoveredCornersAlone) {
    // A dark 8 x 8 shadow turned by 45 degrees onto an 11 x 11 canvas filled white: the canvas
    // corners cast no shadow, the middle does.
    PatternDrawSettings s;
    s.rotationOn = true;
    s.rotationAngle = 45;
    TFastDIB dest = Solid(11, 11, Grey(200));
    DarkenOverlay(Solid(8, 8, Grey(55)), dest, 0, 0, 0, s);
    EXPECT_EQ(At(dest, 0, 0), Grey(200));
    EXPECT_EQ(At(dest, 10, 10), Grey(200));
    EXPECT_EQ(At(dest, 5, 5), Grey(0)); // 200 - Trunc(1.0 * 200), held at 0
}
