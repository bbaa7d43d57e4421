// The source corrections: preview fit, the crop regions, every adjustment on a tiny picture and
// dithering to a palette.
#include "imaging/Dither.h"
#include "imaging/Filters.h"
#include "imaging/ImageWrite.h"
#include "imaging/SourceCorrections.h"

#include "ImageTestSupport.h"
#include "PixelTestUtil.h"

#include <gtest/gtest.h>

#include <set>

namespace tess {
namespace {

using testutil::At;
using testutil::Grey;
using testutil::Numbered;
using testutil::Solid;

// The picture is scaled to fit the 500 x 300 box keeping its proportions, then centred: 2000 x
// 1000 at a quarter is 500 x 250, offset (300 - 250) / 2 = 25; 333 x 100 scaled by 500 / 333 is
// about 150 high, offset 75.
TEST(SourceCorrections, FitPreviewCentresThePictureInTheBox) {
    struct Case {
        int w, h;
        TPreviewFit expected;
    } cases[] = {
        {2000, 1000, {0, 25, 500, 250}},
        {1000, 1500, {150, 0, 200, 300}},
        {500, 300, {0, 0, 500, 300}},
        {100, 60, {0, 0, 500, 300}}, // small pictures are enlarged to fit
        {333, 100, {0, 75, 500, 150}},
    };
    for (const Case& c : cases) {
        TPreviewFit fit;
        ASSERT_TRUE(FitPreview(c.w, c.h, 500, 300, fit)) << c.w << "x" << c.h;
        EXPECT_EQ(fit.OffsetX, c.expected.OffsetX) << c.w << "x" << c.h;
        EXPECT_EQ(fit.OffsetY, c.expected.OffsetY) << c.w << "x" << c.h;
        EXPECT_EQ(fit.ScaledWidth, c.expected.ScaledWidth) << c.w << "x" << c.h;
        EXPECT_EQ(fit.ScaledHeight, c.expected.ScaledHeight) << c.w << "x" << c.h;
    }
}

// A zero width makes the fit fail, and the fit passed in keeps all its old values.
TEST(SourceCorrections, FailedFitKeepsThePreviousOne) {
    TPreviewFit fit{1, 2, 3, 4};
    EXPECT_FALSE(FitPreview(0, 100, 500, 300, fit));
    EXPECT_EQ(fit.OffsetX, 1);
    EXPECT_EQ(fit.ScaledHeight, 4);
}

// A 2000 x 1000 source shown at 500 x 250 below a 25-pixel offset, the vertical range moved
// to 25..150.
TEST(SourceCorrections, CropOfTheUpperHalf) {
    TPreviewFit fit;
    ASSERT_TRUE(FitPreview(2000, 1000, 500, 300, fit));
    TCropSliders s;
    s.HorzMin = 0;
    s.HorzMax = 500;
    s.VertMin = 25;
    s.VertMax = 150;

    // The vertical range 25..150 is preview rows 0..125 of 250, so the file region is rows 0..500
    // of 1000 at four file pixels per preview pixel.
    const TCropRect file = FileCropRegion(s, fit, 2000, 1000);
    EXPECT_EQ(file.Left, 0);
    EXPECT_EQ(file.Top, 0);
    EXPECT_EQ(file.Width, 2000);
    EXPECT_EQ(file.Height, 500);

    const TFastDIB original = Numbered(1000, 500);
    TFastDIB bmp = original;
    // The crop is scaled to the bitmap's own size, not the file's: the half-size 1000 x 500 bitmap
    // loses its lower half, and since the cut starts at the top-left every kept pixel stays in
    // place.
    ApplyCrop(s, fit, bmp);
    ASSERT_EQ(bmp.Width(), 1000);
    ASSERT_EQ(bmp.Height(), 250);
    for (int y : {0, 100, 249})
        for (int x : {0, 500, 999}) EXPECT_EQ(At(bmp, x, y), At(original, x, y)) << x << "," << y;
}

// Horizontal 150..350 less the offset of 50 is picture x 100..300, 200 wide; vertical 30..240 is
// 210 high. On the tenth-size bitmap that is columns 10..30 and rows 3..24, so its corners are
// source (10, 3) and (29, 23).
TEST(SourceCorrections, CropCutsTheChosenRectangle) {
    TPreviewFit fit;
    ASSERT_TRUE(FitPreview(400, 300, 500, 300, fit)); // 400 x 300 at offset 50, 0
    TCropSliders s;
    s.HorzMin = 150; // picture x 100
    s.HorzMax = 350; // picture x 300
    s.VertMin = 30;
    s.VertMax = 240;
    const TFastDIB original = Numbered(40, 30); // a tenth of the file size
    TFastDIB bmp = original;
    ApplyCrop(s, fit, bmp);
    ASSERT_EQ(bmp.Width(), 20);
    ASSERT_EQ(bmp.Height(), 21);
    EXPECT_EQ(At(bmp, 0, 0), At(original, 10, 3));
    EXPECT_EQ(At(bmp, 19, 20), At(original, 29, 23));
    EXPECT_EQ(FileCropRegion(s, fit, 400, 300).Width, 200);
    EXPECT_EQ(FileCropRegion(s, fit, 400, 300).Height, 210);
}

TEST(SourceCorrections, CropLeavesBitmapsAloneWhenNothingIsCut) {
    TPreviewFit fit;
    ASSERT_TRUE(FitPreview(640, 480, 500, 300, fit));
    TCropSliders onExtent;
    // FitTo places the sliders on the picture's own preview rectangle; fullRange stays on the
    // whole box; neither cuts anything, whatever the bitmap size.
    onExtent.FitTo(fit);
    TCropSliders fullRange; // 0..500 and 0..300: no crop chosen
    TCropSliders cut = onExtent;
    cut.HorzMin += 40;

    for (auto [w, h] : {std::pair{640, 480}, {1, 1}, {7, 3}, {1234, 917}}) {
        const TFastDIB original = Numbered(w, h);
        for (const TCropSliders* s : {&onExtent, &fullRange}) {
            TFastDIB bmp = original;
            ApplyCrop(*s, fit, bmp);
            EXPECT_TRUE(bmp == original) << w << "x" << h;
        }
    }
    // Pictures below 2 x 2 are never cut.
    TFastDIB tiny = Numbered(1, 1);
    ApplyCrop(cut, fit, tiny);
    EXPECT_EQ(tiny.Width(), 1);
}

// Crossed horizontal sliders still leave a picture one column wide; the vertical sliders keep
// their full range, so all 30 rows stay.
TEST(SourceCorrections, CropWithCrossedSlidersStillGivesAPicture) {
    TPreviewFit fit;
    ASSERT_TRUE(FitPreview(500, 300, 500, 300, fit));
    TCropSliders s;
    s.HorzMin = 300;
    s.HorzMax = 200;
    TFastDIB bmp = Numbered(50, 30);
    ApplyCrop(s, fit, bmp);
    EXPECT_EQ(bmp.Width(), 1);
    EXPECT_EQ(bmp.Height(), 30);
}

// One pixel (200, 100, 50) beside one (10, 20, 30), through one adjustment at a time.
TEST(SourceCorrections, EachAdjustmentOnATinyPicture) {
    const PixelColour a = MakePixel(200, 100, 50), b = MakePixel(10, 20, 30);
    struct Case {
        const char* name;
        TSourceAdjustments adj;
        PixelColour left, right; // the results at x = 0 and x = 1
    };
    auto with = [](auto set) {
        TSourceAdjustments adj;
        set(adj);
        return adj;
    };
    // Grey levels 124 and 18 agree with the 0.299, 0.587, 0.114 luma weights (59.8 + 58.7 + 5.7 =
    // 124.2); grey then negative gives 255 - 124 = 131, so grey comes first. Gamma 150 gives 255
    // times (v / 255) to the power 1 / 1.5: 200 becomes 217, 10 becomes 29. Colour balance adds to
    // each channel and clamps: 200 + 100 is held at 255, 20 - 50 at 0, 50 + 3 = 53.
    const Case cases[] = {
        {"neutral", {}, a, b},
        {"grey", with([](auto& j) { j.Grayscale = true; }), Grey(124), Grey(18)},
        {"negative", with([](auto& j) { j.Negative = true; }), MakePixel(55, 155, 205), MakePixel(245, 235, 225)},
        {"grey then negative", with([](auto& j) { j.Grayscale = j.Negative = true; }), Grey(131), Grey(237)},
        {"mirror", with([](auto& j) { j.Flip = true; }), b, a},
        {"saturation -255 is grey", with([](auto& j) { j.Saturation = -255; }), Grey(124), Grey(18)},
        {"contrast 50", with([](auto& j) { j.Contrast = 50; }), MakePixel(246, 82, 0), MakePixel(0, 0, 0)},
        {"contrast -50", with([](auto& j) { j.Contrast = -50; }), MakePixel(171, 110, 80), MakePixel(56, 62, 68)},
        {"brightness 20", with([](auto& j) { j.Brightness = 20; }), MakePixel(204, 112, 66), MakePixel(29, 38, 47)},
        {"brightness -20", with([](auto& j) { j.Brightness = -20; }), MakePixel(184, 92, 46), MakePixel(9, 18, 27)},
        {"gamma 1.5", with([](auto& j) { j.Gamma = 150; }), MakePixel(217, 137, 86), MakePixel(29, 47, 61)},
        {"colour balance", with([](auto& j) { j.Red = 100, j.Green = -50, j.Blue = 3; }), MakePixel(255, 50, 53),
         MakePixel(110, 0, 33)},
    };
    for (const Case& c : cases) {
        TFastDIB bmp(2, 1, 24);
        bmp.SetPixel(0, 0, a);
        bmp.SetPixel(0, 1, b);
        // The two counts give the cell grid; at 2 x 1 on a 2 x 1 picture each pixel is its own
        // cell.
        ApplySourceAdjustments(bmp, c.adj, 2, 1, {});
        EXPECT_EQ(bmp.GetPixel(0, 0), c.left) << c.name;
        EXPECT_EQ(bmp.GetPixel(0, 1), c.right) << c.name;
    }
}

// Sharpening must leave a flat area exactly as it was and push an 80 to 160 edge further apart on
// both sides.
TEST(SourceCorrections, SharpenRaisesAnEdgeAndKeepsFlatAreas) {
    TFastDIB flat = Solid(6, 6, Grey(90));
    TSourceAdjustments adj;
    adj.Sharpen = 2;
    ApplySourceAdjustments(flat, adj, 6, 6, {});
    EXPECT_TRUE(flat == Solid(6, 6, Grey(90)));

    TFastDIB edge(6, 1, 24);
    for (int x = 0; x < 6; ++x) edge.SetPixel(0, x, Grey(x < 3 ? 80 : 160));
    adj.Sharpen = 1;
    ApplySourceAdjustments(edge, adj, 6, 1, {});
    EXPECT_LT(PixelR(edge.GetPixel(0, 2)), 80);
    EXPECT_GT(PixelR(edge.GetPixel(0, 3)), 160);
}

// A 250 x 160 picture on a 50 x 40 cell grid gives cells of 5 x 4 pixels; every mode must paint
// each cell in a single palette colour.
TEST(SourceCorrections, DitheringOnACellGridGivesFlatPaletteBlocks) {
    const TPaletteColours palette = {MakePixel(200, 30, 30), MakePixel(30, 200, 30), MakePixel(30, 30, 200),
                                     MakePixel(240, 240, 240)};
    const TFastDIB original = testing::MakePattern(250, 160);
    for (int mode = 0; mode < kDitherModeCount; ++mode) {
        TFastDIB bmp = original;
        TSourceAdjustments adj;
        adj.Dither = mode;
        ApplySourceAdjustments(bmp, adj, 50, 40, palette);
        ASSERT_EQ(bmp.Width(), 250);
        ASSERT_EQ(bmp.Height(), 160);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 250; ++x) {
                const PixelColour p = At(bmp, x, y);
                ASSERT_NE(std::find(palette.begin(), palette.end(), p), palette.end()) << mode;
                // Every 5 x 4 block shows one colour.
                ASSERT_EQ(p, At(bmp, x - x % 5, y - y % 4)) << mode << " at " << x << "," << y;
            }
    }
}

// With an empty palette the dither setting has no effect and the picture is unchanged.
TEST(SourceCorrections, DitheringWithoutAPaletteKeepsThePicture) {
    const TFastDIB original = Numbered(20, 10);
    TFastDIB bmp = original;
    TSourceAdjustments adj;
    adj.Dither = kDitherFloydSteinberg;
    ApplySourceAdjustments(bmp, adj, 5, 5, {});
    EXPECT_TRUE(bmp == original);
}

TEST(SourceCorrections, DitherPaletteSizeRule) {
    const std::pair<int, int> cases[] = {{0, 2}, {1, 1}, {99, 99}, {256, 256}, {257, 255}, {1000, 255}};
    // No collected colours gives 2 (black and white), counts up to 256 are kept, and anything
    // above 256 gives 255.
    for (auto [collected, size] : cases) EXPECT_EQ(DitherPaletteSize(collected), size) << collected;
}

TEST(SourceCorrections, DitherPaletteFromCellImageFiles) {
    testing::TempFolder dir;
    const PixelColour colours[] = {MakePixel(250, 0, 0), MakePixel(0, 250, 0), MakePixel(0, 0, 250),
                                   MakePixel(90, 90, 90)};
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        // Each file is a solid-colour cell image; the palette must hold the four colours in file
        // order.
        files.push_back(dir / ("cell" + std::to_string(i) + ".bmp"));
        ASSERT_TRUE(WriteImageFileInBands(Solid(9, 7, colours[i]), files.back(), 7));
    }
    TPaletteColours palette = BuildDitherPalette(files);
    ASSERT_EQ(palette.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(palette[std::size_t(i)], colours[i]);

    // Files the material editor leaves out give no colour.
    palette = BuildDitherPalette(files, [&](const std::string& f) { return f != files[1]; });
    ASSERT_EQ(palette.size(), 3u);
    EXPECT_EQ(std::count(palette.begin(), palette.end(), colours[1]), 0);

    // Nothing used: black and white.
    palette = BuildDitherPalette(files, [](const std::string&) { return false; });
    EXPECT_EQ(palette, (TPaletteColours{0, 0xFFFFFF}));
}

} // namespace
} // namespace tess
