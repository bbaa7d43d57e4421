// The cell-ID stamp: its text size, the overlay it lays, and a stamp drawn into a target by
// the cell drawing with and without a gallery.
#include "DrawCellTestUtil.h"

#include "engine/draw/CellIdStamp.h"
#include "engine/draw/DrawCell.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

using test::DrawScene;
using test::Plain;

constexpr PixelColour kGrey = 0x808080, kBlue = 0x0000FF, kRed = 0xFF0000;

int Red(PixelColour c) { return int(c >> 16) & 255; }

TEST(CellIdStamp, TextHeightFollowsTheCellAndTheTextLength) {
    struct Case {
        const char* text;
        int height;
        int q;
        bool supersample;
    };
    const Case cases[] = {
        {"7", 40, 20, true},      // h / 2
        {"12", 30, 15, false},    // h / 2; 30 is no longer a small cell
        {"12", 20, 12, false},    // 10, small cells get 2 more
        {"123", 50, 20, true},    // h / 2.5
        {"123", 29, 13, false},   // 11.6 cut to 11, + 2
        {"12345", 70, 20, true},  // h / 3.5
        {"12345", 69, 19, false}, // 19.7 cut
        {"1", 3, 6, false},       // below 2: 6
        {"1", 14, 7, false},      // 14 is not above 14
        {"1", 15, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.height));
        const TCellIdGeometry g = CellIdGeometry(c.text, c.height);
        EXPECT_EQ(g.TextHeight, c.q);
        EXPECT_EQ(g.Supersample, c.supersample);
    }
}

// Pixels of the stamp's rectangle whose red channel differs from the ground.
int Changed(const TFastDIB& bmp, PixelColour ground, int x0, int row0, int w, int h) {
    int n = 0;
    for (int r = row0; r < row0 + h; ++r)
        for (int x = x0; x < x0 + w; ++x) n += bmp.GetPixel(r, x) != ground;
    return n;
}

TEST(CellIdStamp, WhiteTextInsideTheCellOnly) {
    for (int side : {24, 48}) { // drawn at its size, and supersampled
        SCOPED_TRACE(side);
        TFastDIB target = Plain(3 * side, 2 * side, kGrey);
        // The middle cell of the bottom row.
        StampCellId(target, "37", side, 0, side, side);
        int brightest = 0;
        for (int r = 0; r < side; ++r)
            for (int x = side; x < 2 * side; ++x) brightest = std::max(brightest, Red(target.GetPixel(r, x)));
        EXPECT_GE(brightest, 250); // the digits are white
        // The text stays in the middle of the cell: the cell's outer quarter columns hold no white.
        for (int r = 0; r < side; ++r)
            for (int x : {side + 1, 2 * side - 2}) EXPECT_LT(Red(target.GetPixel(r, x)), 200) << r << "," << x;
        // Nothing outside the cell moved.
        EXPECT_EQ(Changed(target, kGrey, 0, 0, side, 2 * side), 0);
        EXPECT_EQ(Changed(target, kGrey, 2 * side, 0, side, 2 * side), 0);
        EXPECT_EQ(Changed(target, kGrey, side, side, side, side), 0);
    }
}

TEST(CellIdStamp, SmallCellsDarkenTheirLeftColumnAndBottomRow) {
    TFastDIB target = Plain(24, 24, kGrey);
    StampCellId(target, "5", 24, 0, 0, 24);
    // Black at a quarter's strength: 128 - trunc(128 x 0.25).
    EXPECT_EQ(Red(target.GetPixel(0, 12)), 96);
    EXPECT_EQ(Red(target.GetPixel(12, 0)), 96);
    // The top row and the right column keep their colour.
    EXPECT_EQ(target.GetPixel(23, 12), kGrey);
    EXPECT_EQ(target.GetPixel(12, 23), kGrey);
}

TEST(CellIdStamp, NothingForMinusOneEmptyTextsAndCellsOutsideTheTarget) {
    const TFastDIB before = Plain(40, 40, kGrey);
    for (const char* text : {"-1", ""}) {
        TFastDIB target = before;
        StampCellId(target, text, 40, 0, 0, 40);
        EXPECT_EQ(Changed(target, kGrey, 0, 0, 40, 40), 0) << text;
    }
    // Partly outside: the part inside is drawn, nothing is written beyond the target.
    TFastDIB target = before;
    StampCellId(target, "8", 40, 20, 20, 40);
    EXPECT_GT(Changed(target, kGrey, 20, 20, 20, 20), 0);
    EXPECT_EQ(Changed(target, kGrey, 0, 0, 20, 40), 0);
    TFastDIB far = before;
    StampCellId(far, "8", 40, 100, 100, 40);
    EXPECT_EQ(Changed(far, kGrey, 0, 0, 40, 40), 0);
}

// The drawing stamps every drawn cell whether a gallery is made or not.
TEST(CellIdStamp, TheCellDrawingStampsWithoutAGallery) {
    struct Case {
        bool stamp;
        bool gallery;
    };
    struct Gallery : IGalleryHooks {
        void AddCellFile(const std::string&) override {}
        void AddCellArea(int, int, int, int) override {}
    } gallery; // the plain stamp
    std::vector<TFastDIB> drawn;
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        DrawScene s(32, 32, 2, 1);
        s.AddPlainImage(kRed);
        const int blue = s.AddPlainImage(kBlue);
        s.AddCell(kBlue, blue);
        TCellDrawer drawer(s.m, false);
        drawer.DisplayCellId = c.stamp;
        if (c.gallery) drawer.Gallery = &gallery;
        TFastDIB band = Plain(64, 32, kGrey);
        drawer.DrawMosaicCell(0, {&band, 16});
        drawn.push_back(band);
    }
    EXPECT_EQ(Changed(drawn[0], kBlue, 16, 0, 32, 32), 0);
    EXPECT_GT(Changed(drawn[1], kBlue, 16, 0, 32, 32), 20);
    // Image 2 of the list: the same stamp as drawn directly.
    TFastDIB direct = drawn[0];
    StampCellId(direct, "2", 32, 0, 16, 32);
    EXPECT_TRUE(drawn[1].Size() == direct.Size() &&
                std::equal(direct.Bits(), direct.Bits() + direct.Size(), drawn[1].Bits()));
    EXPECT_TRUE(std::equal(drawn[1].Bits(), drawn[1].Bits() + drawn[1].Size(), drawn[2].Bits()));
}

} // namespace
} // namespace tess
