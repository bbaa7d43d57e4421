// Drawing single cells into a band: colourisation, borders, aspect-fixed cells, alpha masks,
// colour masks, glyph masks of text cells, and the feeds to the matrix list and the gallery.
#include "DrawCellTestUtil.h"
#include "engine/RenderContext.h"
#include "LayoutFixtures.h"

#include "engine/draw/DrawCell.h"
#include "engine/layout/U_Layout.h"
#include "patterns/FillingGrid.h"
#include "imaging/ColourHelpers.h"
#include "imaging/ColourTables.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tess {
namespace {

using test::AllPixels;
using test::At;
using test::BlendPixel;
using test::DrawScene;
using test::Plain;

// Band pixels use these 0xRRGGBB values. Settings such as BorderColor and BackgoundColor hold
// window colours instead, in which 0xFF0000 is blue and 0x00FF00 stays green, as the border tests
// show.
constexpr PixelColour kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

// Every test starts from a band of one colour, so any pixel the drawer leaves untouched can be
// recognised afterwards.
TFastDIB Band(int w, int h, PixelColour c) { return Plain(w, h, c); }

// A 24-bit picture whose left `split` columns are `left` and the rest `right`.
TFastDIB Halves(int w, int h, int split, PixelColour left, PixelColour right) {
    // The lambda is called per pixel with x and y but looks only at x, so every row is the same.
    return test::Picture(w, h, [&](int x, int) { return x < split ? left : right; });
}

TEST(DrawCell, UnassignedCellLeavesTheBandAsItWas) {
    DrawScene s(4, 4);
    s.AddPlainImage(kRed);
    // The cell has its own colour (green) but picture index -1, which means no picture. The band
    // staying blue shows that not even the cell colour is painted.
    const int q = s.AddCell(kGreen, -1);
    TCellDrawer drawer(s.m, false);
    TFastDIB band = Band(4, 4, kBlue);
    drawer.DrawMosaicCell(q, {&band});
    EXPECT_TRUE(AllPixels(band, kBlue));
    // Cells outside the list draw nothing either.
    drawer.DrawMosaicCell(7, {&band});
    // Index -1 is refused like index 7: neither is a cell of this one-cell list.
    drawer.DrawMosaicCell(-1, {&band});
    EXPECT_TRUE(AllPixels(band, kBlue));
}

TEST(DrawCell, PlainGridCellsGoToTheirColumnOrTheirRowOfTheWholeTarget) {
    // A 2 x 2 grid of 4 x 4 cells, all showing the same red picture, so only the position of the
    // red block tells which cell was drawn.
    DrawScene s(4, 4, 2, 2);
    const int red = s.AddPlainImage(kRed);
    for (int i = 0; i < 4; ++i) s.AddCell(kGreen, red);
    TCellDrawer drawer(s.m, false);

    TFastDIB band = Band(8, 4, kBlue);
    // The second brace value is the cell's x offset in the band. With offset 4, cell 1 fills x
    // 4..7, and the left half stays blue.
    drawer.DrawMosaicCell(1, {&band, 4});
    EXPECT_TRUE(AllPixels(band, kBlue, 0, 0, 4, 4));
    EXPECT_TRUE(AllPixels(band, kRed, 4, 0, 4, 4));

    TFastDIB whole = Band(8, 8, kBlue);
    // With the last flag set, the band is the whole 8 x 8 target and the third value is the row
    // offset. Cell 2 is the first cell of the second grid row, so it fills x 0..3, y 4..7, and
    // nothing else changes.
    drawer.DrawMosaicCell(2, {&whole, 0, 4, true});
    EXPECT_TRUE(AllPixels(whole, kBlue, 0, 0, 8, 4));
    EXPECT_TRUE(AllPixels(whole, kRed, 0, 4, 4, 4));
    EXPECT_TRUE(AllPixels(whole, kBlue, 4, 4, 4, 4));
}

TEST(DrawCell, SingleColourisationStrengths) {
    // Picture (200, 100, 50) tinted towards grey 120: T + floor((c - T) * alpha / 256) with
    // alpha = 255 - Trunc(d * 2.55).
    struct Case {
        double intensity;
        bool adaptive;
        // The colour every band pixel must have, worked from the formula above with target T = 120
        // on each channel.
        PixelColour expected;
    } const cases[] = {
        {1.0, false, MakePixel(120, 120, 120)}, // d = 100: exactly the target
        {0.0, false, MakePixel(199, 100, 50)},  // alpha 255: values above the target drop by 1
        {0.3, false, MakePixel(176, 105, 70)},  // d = 29 (not 30), alpha 182
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        // Each case builds a fresh scene and drawer, so no setting carries over from the case
        // before.
        DrawScene s(3, 3);
        const PixelColour picture = MakePixel(200, 100, 50);
        const int j = s.AddPlainImage(picture);
        const int q = s.AddCell(MakePixel(120, 120, 120), j);
        s.m.ColorizeDoSingle = true;
        s.m.ColorizeIntensitySingle = c.intensity;
        TCellDrawer drawer(s.m, false);
        TFastDIB band = Band(3, 3, kBlue);
        // Worked for intensity 0.3: alpha = 255 - Trunc(29 * 2.55) = 182. Red is 120 + floor(80 *
        // 182 / 256) = 176, green 120 + floor(-20 * 182 / 256) = 105, blue 120 + floor(-70 * 182 /
        // 256) = 70. The floor rounds the negative steps away from zero.
        drawer.DrawMosaicCell(q, {&band});
        EXPECT_TRUE(AllPixels(band, c.expected));
    }
}

TEST(DrawCell, SingleColourisationLeavesPicturesOfTheTargetColourAlone) {
    DrawScene s(2, 2);
    // The picture's pixels are (9, 9, 9), but it is given 120 grey as its second argument. An
    // unchanged band therefore shows that the skip is decided by that recorded value, not by the
    // pixels.
    const int j = s.AddImage(Plain(2, 2, MakePixel(9, 9, 9)), MakePixel(120, 120, 120));
    const int q = s.AddCell(MakePixel(120, 120, 120), j); // measured average equals the target
    s.m.ColorizeDoSingle = true;
    s.m.ColorizeIntensitySingle = 1.0;
    TCellDrawer drawer(s.m, false);
    TFastDIB band = Band(2, 2, kBlue);
    drawer.DrawMosaicCell(q, {&band});
    EXPECT_TRUE(AllPixels(band, MakePixel(9, 9, 9)));
}

TEST(DrawCell, RevertedAndRelativeSingleColourisation) {
    DrawScene s(2, 2);
    const int j = s.AddPlainImage(MakePixel(200, 100, 50));
    const int q = s.AddCell(MakePixel(20, 20, 20), j);
    s.m.ColorizeDoSingle = true;
    s.m.ColorizeIntensitySingle = 1.0;
    s.m.UseRevertedColors = true;
    TCellDrawer drawer(s.m, false);
    TFastDIB band = Band(2, 2, kBlue);
    drawer.DrawMosaicCell(q, {&band});
    // Reverted colours tint towards the contrast colour of the cell rather than the cell colour
    // itself. At full strength, every pixel becomes that contrast colour.
    EXPECT_TRUE(AllPixels(band, ContrastColour(MakePixel(20, 20, 20))));

    // Relative: a score of 0 leaves d = 0.
    s.m.UseRevertedColors = false;
    s.m.UseRelativeSingle = true;
    // One score per cell; this scene has a single cell, so assign(1, 0) gives it score 0.
    s.m.CellScores.assign(1, 0);
    // The same drawer is reused. The test relies on it reading the changed settings of s.m when it
    // draws, not when it was built.
    drawer.DrawMosaicCell(q, {&band});
    // With d = 0, alpha is 255 and the target is 20 again. Red 20 + floor(180 * 255 / 256) = 199,
    // green 20 + floor(80 * 255 / 256) = 99, blue 20 + floor(30 * 255 / 256) = 49.
    EXPECT_TRUE(AllPixels(band, MakePixel(199, 99, 49)));
}

TEST(DrawCell, AdaptiveSingleColourisationFollowsTheTone) {
    // Black (tone 0) keeps its colour, mid grey (tone 128) takes the full strength.
    DrawScene s(4, 2);
    const PixelColour grey = MakePixel(128, 128, 128), target = MakePixel(10, 200, 30);
    // Left half black, right half mid grey. The recorded average of 64 sits between the two tones,
    // so one draw shows both ends of the adaptive scale.
    const int j = s.AddImage(Halves(4, 2, 2, 0x000000, grey), MakePixel(64, 64, 64));
    const int q = s.AddCell(target, j);
    s.m.ColorizeDoSingle = true;
    s.m.ColorizeIntensitySingle = 1.0;
    s.m.UseAdaptiveSingle = true;
    TCellDrawer drawer(s.m, false);
    TFastDIB band = Band(4, 2, kBlue);
    drawer.DrawMosaicCell(q, {&band});
    EXPECT_TRUE(AllPixels(band, 0x000000, 0, 0, 2, 2));
    EXPECT_TRUE(AllPixels(band, target, 2, 0, 2, 2));
}

TEST(DrawCell, DetailColourisationPutsTheSamplesColumnByColumn) {
    // A 2 x 2 cell and a 2 x 2 sample grid: at full strength the cell shows the samples.
    DrawScene s(2, 2);
    const int j = s.AddPlainImage(kWhite);
    const int q = s.AddCell(kGreen, j);
    const PixelColour samples[4] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    // Samples(q) is written in place, with four entries for this scene's 2 x 2 sample grid of the
    // cell.
    for (int k = 0; k < 4; ++k) s.m.SourceCells->Samples(q)[k] = samples[k];
    s.m.ColorizeDoDetail = true;
    s.m.ColorizeIntensity = 1.0;
    TCellDrawer drawer(s.m, false);
    TFastDIB band = Band(2, 2, kBlue);
    drawer.DrawMosaicCell(q, {&band});
    // Sample k: column k / 2, bitmap row k % 2 (row 0 at the bottom).
    EXPECT_EQ(band.GetPixel(0, 0), samples[0]);
    EXPECT_EQ(band.GetPixel(1, 0), samples[1]);
    EXPECT_EQ(band.GetPixel(0, 1), samples[2]);
    EXPECT_EQ(band.GetPixel(1, 1), samples[3]);

    // Strength 0: alpha 255 again.
    s.m.ColorizeIntensity = 0.0;
    for (int k = 0; k < 4; ++k) s.m.SourceCells->Samples(q)[k] = MakePixel(100, 100, 100);
    drawer.DrawMosaicCell(q, {&band});
    // Grey 100 samples over the white picture at alpha 255: 100 + floor(155 * 255 / 256) = 254 on
    // every channel.
    EXPECT_TRUE(AllPixels(band, MakePixel(254, 254, 254)));

    // Nothing at all when the detail setting is 0.
    s.m.ColorizeDetail = 0;
    s.m.ColorizeIntensity = 1.0;
    // The band is drawn over again and becomes plain white, so the detail samples from the earlier
    // draws are gone.
    drawer.DrawMosaicCell(q, {&band});
    EXPECT_TRUE(AllPixels(band, kWhite));
}

TEST(DrawCell, PlainBordersArePenLinesOfTheBorderWidth) {
    DrawScene s(6, 6);
    const int j = s.AddPlainImage(kWhite);
    const int q = s.AddCell(kGreen, j);
    s.m.UseBorders = true;
    s.m.BorderSize = 2;
    s.m.BorderColor = 0xFF0000; // blue as a window colour
    TCellDrawer drawer(s.m, false);
    TFastDIB band = Band(6, 6, kGreen);
    // With border width 2 on a 6 x 6 cell, rows 0-1 and 4-5 and columns 0-1 and 4-5 are border.
    // Only the 2 x 2 centre keeps the picture.
    drawer.DrawMosaicCell(q, {&band});
    EXPECT_TRUE(AllPixels(band, kWhite, 2, 2, 2, 2));
    EXPECT_TRUE(AllPixels(band, kBlue, 0, 0, 6, 2));
    EXPECT_TRUE(AllPixels(band, kBlue, 0, 4, 6, 2));
    EXPECT_TRUE(AllPixels(band, kBlue, 0, 0, 2, 6));
    EXPECT_TRUE(AllPixels(band, kBlue, 4, 0, 2, 6));

    // A 1-pixel border is the grid line at the top and the left only.
    // (a 1-pixel pen leaves out the end point of each line).
    s.m.BorderSize = 1;
    // The band still holds the width-2 border from before. Rows 4-5 coming back white shows that
    // each draw first lays the picture over the whole cell again.
    drawer.DrawMosaicCell(q, {&band});
    EXPECT_TRUE(AllPixels(band, kBlue, 0, 0, 5, 1));
    EXPECT_TRUE(AllPixels(band, kBlue, 0, 0, 1, 5));
    EXPECT_EQ(At(band, 5, 0), kWhite);
    EXPECT_TRUE(AllPixels(band, kWhite, 1, 1, 5, 5));
}

TEST(DrawCell, TransparentBordersMixWithTruncatedPercent) {
    // Transparency 30 mixes with 69 %; corner pixels lie on a row and a column and are mixed twice.
    DrawScene s(6, 6);
    const int j = s.AddPlainImage(kWhite);
    const int q = s.AddCell(kGreen, j);
    s.m.UseBorders = true;
    s.m.BorderSize = 2;
    s.m.BorderColor = 0xFF0000;
    s.m.BorderTransparency = 30;
    TCellDrawer drawer(s.m, false);
    TFastDIB band = Band(6, 6, kGreen);
    drawer.DrawMosaicCell(q, {&band});
    const PixelColour once = BlendPixel(kWhite, kBlue, 69);
    // The 69 % and 70 % mixes must differ for the checks below to tell the truncation apart from
    // rounding.
    EXPECT_NE(once, BlendPixel(kWhite, kBlue, 70));
    EXPECT_EQ(At(band, 3, 0), once);
    EXPECT_EQ(At(band, 0, 3), once);
    // (1, 1) lies on both the top rows and the left columns, so it is mixed twice, once per line.
    // (5, 5) is the same at the bottom-right corner.
    EXPECT_EQ(At(band, 1, 1), BlendPixel(once, kBlue, 69));
    EXPECT_EQ(At(band, 5, 5), BlendPixel(once, kBlue, 69));
    EXPECT_TRUE(AllPixels(band, kWhite, 2, 2, 2, 2));
}

TEST(DrawCell, ThreeDBorderRingsDarkenOutwards) {
    DrawScene s(10, 10);
    const int j = s.AddPlainImage(kWhite);
    const int q = s.AddCell(kGreen, j);
    s.m.UseBorders = true;
    s.m.BorderSize = 4;
    s.m.BorderBlur = true;
    // BorderBlur turns the 4-pixel border into rings that go up in steps of 240 / 4 = 60.
    s.m.BorderColor = 0xF0F0F0; // averages 240: step 60
    TCellDrawer drawer(s.m, false);
    TFastDIB band = Band(10, 10, kGreen);
    drawer.DrawMosaicCell(q, {&band});
    // Ring i has grey (i + 1) * 60. The outermost ring is darkest, and ring 3, next to the
    // picture, has the border colour itself.
    const int expected[4] = {60, 120, 180, 240}; // ring 0 (outermost) to ring 3
    for (int i = 0; i < 4; ++i) {
        const PixelColour c = MakePixel(expected[i], expected[i], expected[i]);
        EXPECT_EQ(At(band, i, 5), c) << i;
        EXPECT_EQ(At(band, 9 - i, 5), c) << i;
        EXPECT_EQ(At(band, 5, i), c) << i;
        // (i, i) lies on a top ring and a left ring at once. It must still have ring i's grey, not
        // a mix of the two.
        EXPECT_EQ(At(band, i, i), c) << i;
    }
    EXPECT_TRUE(AllPixels(band, kWhite, 4, 4, 2, 2));
}

TEST(DrawCell, BorderColourTowardsTheCellAverage) {
    struct Case {
        double intensity;
        PixelColour expected;
    } const cases[] = {{0.0, kBlue}, {1.0, MakePixel(10, 200, 30)}, {0.5, MakePixel(5, 100, 142)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        DrawScene s(4, 4);
        const int j = s.AddPlainImage(kWhite);
        const int q = s.AddCell(MakePixel(10, 200, 30), j);
        s.m.UseBorders = true;
        s.m.BorderSize = 1;
        s.m.BorderColor = 0xFF0000;
        s.m.UseBordersAvgColor = true;
        s.m.BorderColorizeIntensity = c.intensity;
        TCellDrawer drawer(s.m, false);
        TFastDIB band = Band(4, 4, kGreen);
        drawer.DrawMosaicCell(q, {&band});
        // (avg - border) * k + border, truncated: blue 255 + (30 - 255) * 0.5 = 142.5 -> 142.
        EXPECT_EQ(At(band, 2, 0), c.expected);
    }
}

// ---- Alpha masks ---------------------------------------------------------------------------------

class AlphaMaskTest : public ::testing::Test {
protected:
    // Every alpha-mask case draws the red picture for a cell whose colour (10, 20, 30) serves as
    // the source average. BackGroundType 0 makes the background the plain green colour.
    AlphaMaskTest() : s(4, 4) {
        j = s.AddPlainImage(kRed);
        q = s.AddCell(MakePixel(10, 20, 30), j);
        s.m.UseAlphaMask = true;
        s.m.BackGroundType = 0;
        s.m.BackgoundColor = 0x00FF00; // green
    }
    // Draws cell q into a fresh blue band and returns the band, so each call sees the drawer's
    // masks and the current settings.
    TFastDIB Draw(TCellDrawer& drawer) {
        TFastDIB band = Band(4, 4, kBlue);
        drawer.DrawMosaicCell(q, {&band});
        return band;
    }
    DrawScene s;
    // Picture and cell indices, filled in by the constructor.
    int j = 0, q = 0;
};

TEST_F(AlphaMaskTest, MaskTypesChooseWhatShowsThroughTheWhiteHalf) {
    const PixelColour avg = MakePixel(10, 20, 30), yellow = 0xFFFF00;
    struct Case {
        const char* what;
        int type;
        int transparency;
        PixelColour left;
    } const cases[] = {
        // Type 0 is placed through the mask: white lets the band itself show.
        {"type 0", 0, 0, kBlue},
        // Half transparent: the cell is mixed with the background colour, and placed half through.
        {"type 0, 50 %", 0, 50, BlendPixel(BlendPixel(kRed, kGreen, 50), kBlue, 50)},
        {"type 1: the source average", 1, 0, avg},
        {"type 1, 50 %", 1, 50, BlendPixel(kRed, avg, 50)},
        {"type 3: the back picture", 3, 0, yellow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.m.UseAlphaMask = true;
        s.m.AlphaMaskType = c.type;
        s.m.AlphaMaskTransparency = c.transparency;
        // Masks are fields of the drawer, so each case builds a new drawer and sets them again.
        TCellDrawer drawer(s.m, false);
        // White on the left two columns, black on the right. On the black side the red picture
        // must stay in every case.
        drawer.AlphaMask = Halves(4, 4, 2, kWhite, 0x000000);
        // Of these cases, only type 3 shows the back picture. The yellow makes it recognisable.
        drawer.AlphaBack = Plain(4, 4, yellow);
        const TFastDIB band = Draw(drawer);
        // Case 2 worked: the red cell is first mixed 50 % with the green background, and that mix
        // is then mixed 50 % with the blue band.
        EXPECT_TRUE(AllPixels(band, c.left, 0, 0, 2, 4));
        EXPECT_TRUE(AllPixels(band, kRed, 2, 0, 2, 4));
    }
}

TEST_F(AlphaMaskTest, DetailBackShowsTheSourceSamples) {
    s.m.AlphaMaskType = 2;
    for (int k = 0; k < 4; ++k) s.m.SourceCells->Samples(q)[k] = 0x445566;
    // Type 2 shows the samples unmixed even though ColorizeIntensity is 0.25. The drawer changes
    // the setting while drawing and must put it back, as the last check requires.
    s.m.ColorizeIntensity = 0.25;
    TCellDrawer drawer(s.m, false);
    drawer.AlphaMask = Halves(4, 4, 2, kWhite, 0x000000);
    const TFastDIB band = Draw(drawer);
    EXPECT_TRUE(AllPixels(band, 0x445566, 0, 0, 2, 4));
    EXPECT_TRUE(AllPixels(band, kRed, 2, 0, 2, 4));
    EXPECT_EQ(s.m.ColorizeIntensity, 0.25); // restored
}

TEST_F(AlphaMaskTest, AMaskOfAnotherSizeIsBroughtToTheCell) {
    TCellDrawer drawer(s.m, false);
    drawer.AlphaMask = Halves(8, 8, 4, kWhite, 0x000000);
    const TFastDIB band = Draw(drawer);
    // The resized mask is kept in the drawer's AlphaMask field, which is 4 wide after the draw.
    // Its white left half covers x 0..1.
    EXPECT_EQ(drawer.AlphaMask.Width(), 4);
    EXPECT_EQ(At(band, 0, 1), kBlue);
    EXPECT_EQ(At(band, 3, 1), kRed);
}

TEST_F(AlphaMaskTest, GlyphsOfTextCellsAreTheMask) {
    s.m.UseChars = true;
    s.m.AlphaMaskColor = 1; // glyph white = background shows
    namespace fs = std::filesystem;
    // The chars folder is created before the glyph file is saved into it.
    fs::create_directories(s.Path("chars"));
    // Only 65.bmp exists. It is white on the left and black on the right, at 8 x 8, twice the cell
    // size.
    ASSERT_TRUE(SaveBmpFile(Halves(8, 8, 4, kWhite, 0x000000), s.Path("chars/65.bmp")));
    struct Case {
        int charCode;
        int maskColour;
        PixelColour left, right;
    } const cases[] = {
        {65, 1, kBlue, kRed}, // the glyph's white half lets the band show
        {66, 1, kRed, kRed},  // no glyph file: a black mask keeps the picture
        {66, 0, kBlue, kBlue}, // ... which inverted shows the band everywhere
        {0, 1, kRed, kRed},   // code 0 has no glyph
    };
    for (const Case& c : cases) {
        // The trace label joins code and mask colour into one number: code 66 with mask colour 1
        // reads 661.
        SCOPED_TRACE(c.charCode * 10 + c.maskColour);
        // CharCode is one byte; code 0 is the case with no glyph at all.
        s.m.SourceCells->GetItem(q)->CharCode = std::uint8_t(c.charCode);
        s.m.AlphaMaskColor = c.maskColour;
        TCellDrawer drawer(s.m, false);
        // File names such as 65.bmp are looked up in this folder. Its trailing slash matches the
        // path the file was saved under.
        drawer.GlyphFolder = s.Path("chars/");
        const TFastDIB band = Draw(drawer);
        EXPECT_TRUE(AllPixels(band, c.left, 0, 0, 2, 4));
        EXPECT_TRUE(AllPixels(band, c.right, 2, 0, 2, 4));
    }
}

TEST(DrawCell, CellAlphaMaskLetsThePicturesOwnBackgroundGo) {
    // A white picture with a black square: the white around it is judged background.
    DrawScene s(12, 12);
    const int j = s.AddImage(test::Picture(12, 12, [](int x, int y) {
                                 // Only the 4 x 4 square at x 4..7, y 4..7 is black. The white
                                 // around it touches every edge of the picture.
                                 return x >= 4 && x < 8 && y >= 4 && y < 8 ? 0x000000u : kWhite;
                             }),
                             MakePixel(200, 200, 200));
    const int q = s.AddCell(kGreen, j);
    s.m.UseCellAlphaMask = true;
    TCellDrawer drawer(s.m, false);
    TFastDIB band = Band(12, 12, kBlue);
    drawer.DrawMosaicCell(q, {&band});
    // The corners were white in the picture and now show the blue band, while the black square is
    // kept.
    EXPECT_EQ(At(band, 0, 0), kBlue);
    EXPECT_EQ(At(band, 11, 11), kBlue);
    EXPECT_EQ(At(band, 5, 5), 0x000000u);
    EXPECT_EQ(At(band, 6, 6), 0x000000u);
}

// ---- Colour masks --------------------------------------------------------------------------------

TEST(DrawCell, ColourMaskPictureCoversTheCellExceptItsKeyColour) {
    struct Case {
        int transparency;
        PixelColour right;
    } const cases[] = {{0, kWhite}, {50, BlendPixel(kRed, kWhite, 50)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transparency);
        DrawScene s(4, 4);
        const int j = s.AddPlainImage(kRed);
        const int q = s.AddCell(kBlue, j);
        s.m.UseColorMask = true;
        s.m.ColorMaskColor = 0x00FF00; // green
        // Tolerance 1 around the green key; the mask picture uses only exact green and white.
        s.m.ColorMaskTolerance = 1;
        s.m.ColorMaskTransparency = c.transparency;
        TCellDrawer drawer(s.m, false);
        // Where the mask picture is green, the key colour, the red picture shows. Its white half
        // covers the cell.
        drawer.ColourMaskPicture = Halves(4, 4, 2, kGreen, kWhite);
        TFastDIB band = Band(4, 4, kBlue);
        drawer.DrawMosaicCell(q, {&band});
        EXPECT_TRUE(AllPixels(band, kRed, 0, 0, 2, 4));
        EXPECT_TRUE(AllPixels(band, c.right, 2, 0, 2, 4));
    }
}

TEST(DrawCell, ColourMaskFilesAreTakenInTurn) {
    struct Case {
        int counterStart;
        std::vector<int> expected;
    } const cases[] = {{-1, {0, 1, 2, 0}}, {0, {1, 2, 0, 1}}};
    const PixelColour colours[3] = {0x112233, 0x445566, 0x778899};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counterStart);
        // Five 2 x 2 cells in one row, so cell 4 is the last cell of the list.
        DrawScene s(2, 2, 5, 1);
        std::string list;
        for (int i = 0; i < 3; ++i) {
            const std::string path = s.Path("mask" + std::to_string(i) + ".bmp");
            ASSERT_TRUE(SaveBmpFile(Plain(3, 3, colours[i]), path));
            // The file list is one path per line, with CRLF line ends.
            list += path + "\r\n";
        }
        const int j = s.AddPlainImage(kRed);
        for (int i = 0; i < 5; ++i) s.AddCell(kBlue, j);
        s.m.UseColorMask = true;
        s.m.ColorMaskFileList = list;
        TCellDrawer drawer(s.m, false);
        drawer.ColourMaskCounter = c.counterStart;
        // One drawer serves all four picks, so its counter carries from one cell to the next.
        for (int q = 0; q < 4; ++q) {
            drawer.ChooseColourMask(q);
            EXPECT_EQ(s.m.EffectiveColorMaskFileName(), s.Path("mask" + std::to_string(c.expected[std::size_t(q)]) + ".bmp"));
            EXPECT_TRUE(AllPixels(drawer.ColourMaskPicture, colours[c.expected[std::size_t(q)]]));
            // The 3 x 3 mask file is brought to the 2 x 2 cell.
            EXPECT_EQ(drawer.ColourMaskPicture.Width(), 2);
            // WorkA keeps the index of each cell's pick, which lets a cell drawn again get the
            // same file.
            EXPECT_EQ(s.m.SourceCells->GetItem(q)->WorkA, c.expected[std::size_t(q)]);
        }
        // A cell keeps its choice when drawn again; the last cell of the list stores none.
        drawer.ChooseColourMask(1);
        EXPECT_EQ(s.m.EffectiveColorMaskFileName(), s.Path("mask" + std::to_string(c.expected[1]) + ".bmp"));
        drawer.ChooseColourMask(4);
        EXPECT_EQ(s.m.SourceCells->GetItem(4)->WorkA, -1);
    }
}

TEST(DrawCell, ColourMaskFlipsFollowTheChoiceBits) {
    DrawScene s(4, 2);
    const std::string path = s.Path("mask.bmp");
    ASSERT_TRUE(SaveBmpFile(Halves(4, 2, 2, kRed, kBlue), path));
    const int j = s.AddPlainImage(kRed);
    const int q = s.AddCell(kBlue, j);
    s.m.UseColorMask = true;
    s.m.ColorMaskFileList = path;
    s.m.SourceCells->GetItem(q)->WorkA = 65536; // line 0, mirrored
    TCellDrawer drawer(s.m, false);
    drawer.ChooseColourMask(q);
    // The red left half of the file ends on the right after mirroring.
    EXPECT_EQ(At(drawer.ColourMaskPicture, 0, 0), kBlue);
    EXPECT_EQ(At(drawer.ColourMaskPicture, 3, 0), kRed);
}

// ---- Matrix list and gallery ------------------------------------------------------------------

struct Recorder : ICellMatrixList, IGalleryHooks {
    void AddLine(int row, int column, const std::string& fileName) override {
        // Stored as "row,column,file".
        lines.push_back(std::to_string(row) + "," + std::to_string(column) + "," + fileName);
    }
    void AddCellFile(const std::string& fileName) override { files.push_back(fileName); }
    void AddCellArea(int x, int y, int w, int h) override { areas.push_back({x, y, w, h}); }
    // Only the watermark text is kept; the band and the four numbers are ignored.
    void Thumb_AddWaterMark2(TFastDIB&, const std::string& text, int, int, int, int) override { ids.push_back(text); }
    std::vector<std::string> lines, files, ids;
    std::vector<std::vector<int>> areas;
};

TEST(DrawCell, MatrixLineOncePerCellAndGalleryFeeds) {
    DrawScene s(2, 2, 2, 1);
    s.AddPlainImage(kGreen);
    // The unused green picture takes index 0, so the matrix line must name the picture at j rather
    // than the first one.
    const int j = s.AddPlainImage(kRed);
    s.AddCell(kBlue, -1);
    const int q = s.AddCell(kBlue, j);
    Recorder rec;
    TCellDrawer drawer(s.m, false);
    drawer.Matrix = &rec;
    drawer.Gallery = &rec;
    drawer.DisplayCellId = true;
    TFastDIB band = Band(4, 2, kBlue);
    // Cell 0 has no picture, so none of the records below come from it.
    drawer.DrawMosaicCell(0, {&band, 0}); // empty: no feeds
    drawer.DrawMosaicCell(q, {&band, 2});
    drawer.DrawMosaicCell(q, {&band, 2});
    // Cell q is drawn twice but listed once, while the file, area and id feeds come once per draw.
    ASSERT_EQ(rec.lines.size(), 1u);
    // Row and column counted from 1: the second cell of the single row is row 1, column 2.
    EXPECT_EQ(rec.lines[0], "1,2," + s.m.CellImages->Name(j));
    EXPECT_EQ(rec.files.size(), 2u);
    ASSERT_EQ(rec.areas.size(), 2u);
    // The area is x, y, w, h of the drawn cell in the band, at offset 2.
    EXPECT_EQ(rec.areas[0], (std::vector<int>{2, 0, 2, 2}));
    // The watermark text is the cell number counted from 1, so cell 1 shows "2".
    EXPECT_EQ(rec.ids, (std::vector<std::string>{"2", "2"}));
}

// ---- Aspect-fixed cells in a pattern layout -----------------------------------------------------

TEST(DrawCell, AspectFixedPictureSitsInsideTheGapWithItsFrame) {
    using namespace testing_layout;
    DrawScene s(20, 20);
    TLayout& layout = s.m.Context().Layout;
    TRecordingHost host(layout);
    // The layout steps run in the same order as in the fixture below. CellShape is only read after
    // BuildShapes.
    layout.Initialise(Grid(1, 1, 20, 20), 11);
    layout.BuildCellTables();
    layout.UsePattern(SinglePattern(0, 0, 199, 199));
    layout.NormaliseCellSize();
    layout.FillPositions();
    layout.ComputeBounds();
    layout.BuildShapes();
    const TCellShape* shape = layout.CellShape(0, 0);
    // The rest of the test measures against this shape, so it stops here if there is none.
    ASSERT_TRUE(shape && !shape->Empty);

    s.m.CellType = 1;
    s.m.CellWidth = layout.CellWidth();
    s.m.CellHeight = layout.CellHeight();
    // A red 40 x 20 picture in a cell whose box is square, so the fitted picture must be
    // letterboxed.
    const int j = s.AddImage(Plain(40, 20, kRed), kRed); // twice as wide as high
    const int q = s.AddCell(kBlue, j);
    s.m.CellAspectRatio = true;
    s.m.DisableImageCaching = true; // as the render settings make it with a fixed aspect
    s.m.CellAspectRatioGap = 10;
    s.m.CellAspectRatioBorder = true;
    s.m.CellAspectRatioBorderColor = 0xFF0000; // blue
    s.m.CellAspectRatioBackColor = 0x00FF00;   // green
    TCellDrawer drawer(s.m, false);
    TFastDIB band = Band(s.m.CellWidth, s.m.CellHeight, kWhite);
    drawer.DrawMosaicCell(q, {&band});

    // Inside a box of s.w x s.h less a 10 % gap each side the 2:1 picture is as wide as it can be.
    const int v = shape->Width - 2 * (shape->Width / 10);
    const TCellDrawer::TRect fitted = drawer.Fitted();
    EXPECT_EQ(fitted.W, v);
    EXPECT_EQ(fitted.H, v / 2);
    EXPECT_EQ(fitted.X, shape->Left + (shape->Width - fitted.W) / 2);
    EXPECT_EQ(fitted.Y, shape->Top + (shape->Height - fitted.H) / 2);
    int red = 0, blue = 0, green = 0;
    for (int r = 0; r < band.Height(); ++r)
        for (int c = 0; c < band.Width(); ++c) {
            // GetPixel takes row first, then column.
            const PixelColour p = band.GetPixel(r, c);
            red += p == kRed;
            blue += p == kBlue;
            green += p == kGreen;
        }
    // The frame is one pixel wide on the fitted rectangle. With W 16 and H 8, the inside holds 14
    // * 6 = 84 red pixels and the frame 2 * 24 - 4 = 44 blue ones.
    EXPECT_EQ(red, (fitted.W - 2) * (fitted.H - 2));
    EXPECT_EQ(blue, 2 * (fitted.W + fitted.H) - 4);
    // Around it the aspect background colour (the whole frame lies inside the band).
    EXPECT_GT(green, 0);
    layout.Release();
}


// A 1 x 1 pattern layout whose shape is the whole 20 x 20 cell.
class PatternCellTest : public ::testing::Test {
protected:
    PatternCellTest() : s(20, 20) {
        using namespace testing_layout;
        TLayout& layout = s.m.Context().Layout;
        // The host is set before Initialise, as in the test above, where it is passed when the
        // host is built.
        layout.SetHost(&host);
        layout.Initialise(Grid(1, 1, 20, 20), 11);
        layout.BuildCellTables();
        layout.UsePattern(SinglePattern(0, 0, 199, 199));
        layout.NormaliseCellSize();
        layout.FillPositions();
        layout.ComputeBounds();
        layout.BuildShapes();
        s.m.CellType = 1;
        s.m.CellWidth = layout.CellWidth();
        s.m.CellHeight = layout.CellHeight();
        // One red picture and one cell using it, so each test only sets the masks and settings it
        // checks.
        q = s.AddCell(kBlue, s.AddPlainImage(kRed));
    }

    // The band before and after; the compositing puts the cell's top row at surface row 1.
    TFastDIB Draw(TCellDrawer& drawer) {
        TFastDIB band = Band(20, 20, kBlue);
        drawer.DrawMosaicCell(q, {&band});
        return band;
    }
    DrawScene s;
    testing_layout::TRecordingHost host;
    int q = 0;
};

TEST_F(PatternCellTest, AlphaMaskLetsTheBandShowThroughPatternCells) {
    struct Case {
        const char* what;
        bool mask;
        int backgroundType;
        PixelColour left;
    } const cases[] = {
        {"no mask", false, 0, kRed},
        {"mask over a plain background", true, 0, kBlue},
        {"mask over a background picture", true, 2, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.m.UseAlphaMask = c.mask;
        s.m.BackGroundType = c.backgroundType;
        s.m.BackgoundColor = 0x00FF00;
        TCellDrawer drawer(s.m, false);
        // Only the masked cases get a mask: white on the left ten columns, black on the right.
        if (c.mask) drawer.AlphaMask = Halves(20, 20, 10, kWhite, 0x000000);
        const TFastDIB band = Draw(drawer);
        // Row 0 is left out, since the cell starts at surface row 1.
        EXPECT_TRUE(AllPixels(band, c.left, 0, 1, 10, 19));
        EXPECT_TRUE(AllPixels(band, kRed, 10, 1, 10, 19));
    }
}

TEST_F(PatternCellTest, ColourMaskCoversPatternCells) {
    s.m.UseColorMask = true;
    s.m.ColorMaskColor = 0x00FF00;
    s.m.ColorMaskTolerance = 1;
    TCellDrawer drawer(s.m, false);
    drawer.ColourMaskPicture = Halves(20, 20, 10, kGreen, kWhite);
    const TFastDIB band = Draw(drawer);
    // The green key half of the mask picture lets the red picture through; the white half covers
    // it.
    EXPECT_TRUE(AllPixels(band, kRed, 0, 1, 10, 19));
    EXPECT_TRUE(AllPixels(band, kWhite, 10, 1, 10, 19));
}

TEST(DrawCell, MergedCellsAreDrawnAtTheirSizeWithPrivatePictures) {
    // One row of two cells merged into a single cell two cells wide.
    TFillingGrid grid(2, 1);
    ASSERT_TRUE(grid.Merge(0, 0, 2, 1));
    DrawScene s(4, 4, 2, 1);
    TMosaic& m = s.m;
    // The scene's mosaic has no grid; draw through one that has.
    TMosaic merged(&grid);
    merged.CellWidth = merged.CellHeight = 4;
    merged.CellCountX = 2;
    merged.CellCountY = 1;
    merged.ProcessCellSaturation = 255;
    merged.UseBorders = false;
    merged.UseDifferentCellSizes = true;
    merged.DisableImageCaching = true;
    // The picture and cell lists are moved out of the scene's mosaic; only merged is drawn from
    // after this.
    merged.SourceCells = std::move(m.SourceCells);
    merged.CellImages = std::move(m.CellImages);
    // Count before the Append below, so j is the index the new picture will get.
    const int j = merged.CellImages->Count();
    const std::string path = s.Path("halves.bmp");
    ASSERT_TRUE(SaveBmpFile(Halves(8, 4, 4, kRed, kGreen), path));
    TImageLItem image;
    // Variant 1 mirrors the red-left, green-right picture, so green must end up on the left.
    image.Variant = 1; // mirrored
    merged.CellImages->Append(path, image);
    TImageLItem cell;
    cell.Assigned = j;
    merged.SourceCells->Append("source", cell);
    TCellDrawer drawer(merged, false);
    TFastDIB band = Band(8, 4, kBlue);
    // Cell 0 spans both grid cells, so it fills the whole 8 x 4 band, not one 4 x 4 cell.
    drawer.DrawMosaicCell(0, {&band});
    EXPECT_TRUE(AllPixels(band, kGreen, 0, 0, 4, 4));
    EXPECT_TRUE(AllPixels(band, kRed, 4, 0, 4, 4));
    EXPECT_EQ(merged.EffectiveCellWidth(), 4); // the mosaic's cell size is untouched
    // Drawn again, the picture is reused rather than decoded again.
    drawer.DrawMosaicCell(0, {&band});
    // Prepared counts pictures the drawer has prepared. It stays at 1 after the second draw of the
    // same cell.
    EXPECT_EQ(drawer.Pictures().Prepared(), 1);
}

} // namespace
} // namespace tess
