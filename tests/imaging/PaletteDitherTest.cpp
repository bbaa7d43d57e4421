// Optimised palettes and the reduction of pictures to them.
#include "imaging/Dither.h"
#include "imaging/Palette.h"

#include "ImageTestSupport.h"
#include "PixelTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tess {
namespace {

using testutil::At;
using testutil::Grey;
using testutil::Solid;

// When the distinct colours fit, the palette holds them once each in first-seen order; five inputs
// with three distinct values give three entries for size 5 as well as 3, so the palette is not
// padded up to the size.
TEST(Palette, FewColoursAreKeptExactlyInOrder) {
    const std::vector<PixelColour> colours = {0x102030, 0xFF0000, 0x102030, 0x00FF00, 0xFF0000};
    EXPECT_EQ(BuildOptimisedPalette(colours, 5), (TPaletteColours{0x102030, 0xFF0000, 0x00FF00}));
    EXPECT_EQ(BuildOptimisedPalette(colours, 3), (TPaletteColours{0x102030, 0xFF0000, 0x00FF00}));
    // An empty colour list with size 2 gives black and white.
    EXPECT_EQ(BuildOptimisedPalette({}, 2), (TPaletteColours{0, 0xFFFFFF}));
}

TEST(Palette, ClustersGiveOneEntryEach) {
    // Three clouds of colours around red, teal and light grey.
    const PixelColour centres[] = {MakePixel(220, 40, 40), MakePixel(20, 160, 150), MakePixel(200, 200, 200)};
    std::vector<PixelColour> colours;
    for (int i = 0; i < 600; ++i) {
        const PixelColour c = centres[i % 3];
        // j runs over -5..5 and k over -4..4; for example i = 1 gives j = 7 % 11 - 5 = 2 and k =
        // 13 % 9 - 4 = 0. Every offset keeps each channel of each centre inside 0..255, so the
        // clouds stay apart and unclamped.
        const int j = (i * 7) % 11 - 5, k = (i * 13) % 9 - 4;
        colours.push_back(MakePixel(PixelR(c) + j, PixelG(c) + k, PixelB(c) - j));
    }
    const TPaletteColours palette = BuildOptimisedPalette(colours, 3);
    ASSERT_EQ(palette.size(), 3u);
    for (PixelColour c : centres) {
        // A centre counts as found when some palette entry is within 3 of it on every channel.
        const bool close = std::any_of(palette.begin(), palette.end(), [&](PixelColour p) {
            return std::abs(PixelR(p) - PixelR(c)) <= 3 && std::abs(PixelG(p) - PixelG(c)) <= 3 &&
                   std::abs(PixelB(p) - PixelB(c)) <= 3;
        });
        EXPECT_TRUE(close) << std::hex << c;
    }
    EXPECT_EQ(BuildOptimisedPalette(colours, 3), palette); // deterministic
}

TEST(Palette, SizeIsNeverExceeded) {
    std::vector<PixelColour> colours;
    // The product wraps in unsigned arithmetic and the mask keeps the low 24 bits, so every value
    // is a valid RGB colour and the 5000 values spread widely.
    for (int i = 0; i < 5000; ++i) colours.push_back(PixelColour(i * 2654435761u) & 0xFFFFFF);
    // With far more distinct colours than entries, each size from 1 to 256 must be filled exactly,
    // neither short nor over.
    for (int size : {1, 2, 16, 255, 256}) {
        const TPaletteColours palette = BuildOptimisedPalette(colours, size);
        EXPECT_EQ(int(palette.size()), size);
    }
}

TEST(Palette, NearestColourUsesTheProgramsMetric) {
    // Index returns the position in the list given to the constructor: 0 black, 1 white, 2 red.
    TNearestColour nearest({0x000000, 0xFFFFFF, 0xFF0000});
    EXPECT_EQ(nearest.Index(10, 10, 10), 0);
    EXPECT_EQ(nearest.Index(240, 230, 250), 1);
    EXPECT_EQ(nearest.Index(200, 40, 30), 2);
    EXPECT_EQ(nearest.Index(200, 40, 30), 2); // remembered answer
}

// Each channel is summed and divided by the pixel count with truncation: blue (255 + 0) / 2 =
// 127.5 gives 127, red (1 + 2) / 2 gives 1, green (10 + 11) / 2 gives 10.
TEST(Palette, AverageColourTruncatesEachChannel) {
    TFastDIB b(2, 1, 24);
    b.SetPixel(0, 0, MakePixel(1, 10, 255));
    // SetPixel takes row then column, so this is the second pixel of the only row.
    b.SetPixel(0, 1, MakePixel(2, 11, 0));
    EXPECT_EQ(AverageColour(b), MakePixel(1, 10, 127));
    EXPECT_EQ(AverageColour(TFastDIB()), 0u);
}

// Every mode keeps to the palette, and the error-diffusion modes keep the mean brightness.
TEST(Dither, EveryModeUsesOnlyPaletteColours) {
    const TPaletteColours bw = {0x000000, 0xFFFFFF};
    const TFastDIB grey = Solid(64, 48, Grey(64));
    const TFastDIB picture = testing::MakePattern(61, 37);
    // Each mode gets two checks: reducing a pattern to three colours must give an 8-bit picture
    // with every index below 3, and dithering flat grey 64 to black and white must give only pure
    // black or pure white.
    for (int mode = 0; mode < kDitherModeCount; ++mode) {
        TFastDIB indexed;
        ASSERT_TRUE(ReduceToPalette(picture, {0x102030, 0xE0C0A0, 0x40A040}, mode, indexed)) << mode;
        EXPECT_EQ(indexed.Bpp(), 8);
        for (int r = 0; r < indexed.Height(); ++r)
            for (int c = 0; c < indexed.Width(); ++c) ASSERT_LT(indexed.GetIndex(r, c), 3) << mode;

        TFastDIB bmp = grey;
        ASSERT_TRUE(DitherInPlace(bmp, bw, mode));
        int white = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const PixelColour p = At(bmp, x, y);
                ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << mode;
                white += p == 0xFFFFFF;
            }
        // For every mode but nearest, the white share must be near 64 / 255, about 771 of the 3072
        // pixels, within 0.03 (about 92 pixels); nearest maps grey 64 to black everywhere because
        // it is closer to 0 than to 255.
        const double share = white / (64.0 * 48.0);
        if (mode == kDitherNearest)
            EXPECT_EQ(white, 0);
        else
            EXPECT_NEAR(share, 64.0 / 255.0, 0.03) << "mode " << mode;
    }
}

// Each refusal returns false: empty palette, modes 8 and -1, an 8-bit source and an empty source;
// the output keeps its 3 x 3 size throughout.
TEST(Dither, RefusesWhatItCannotReduce) {
    TFastDIB out(3, 3, 8);
    const TFastDIB picture = Solid(4, 4, Grey(9));
    EXPECT_FALSE(ReduceToPalette(picture, {}, 0, out));
    EXPECT_FALSE(ReduceToPalette(picture, {0}, 8, out));
    EXPECT_FALSE(ReduceToPalette(picture, {0}, -1, out));
    EXPECT_FALSE(ReduceToPalette(TFastDIB(4, 4, 8), {0}, 0, out));
    EXPECT_FALSE(ReduceToPalette(TFastDIB(), {0}, 0, out));
    EXPECT_EQ(out.Width(), 3);
}

// Every pixel of the 32-bit picture gets 77 in its fourth byte; nearest dithering of grey 30 to
// black and white must turn the colour black and leave that byte as it was.
TEST(Dither, ThirtyTwoBitPicturesKeepTheirFourthByte) {
    TFastDIB bmp(3, 2, 32);
    bmp.Fill(Grey(30));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) bmp.Row(r)[c * 4 + 3] = 77;
    ASSERT_TRUE(DitherInPlace(bmp, {0x000000, 0xFFFFFF}, kDitherNearest));
    // The expected 0 requires GetPixel to read the colour without the fourth byte.
    EXPECT_EQ(bmp.GetPixel(1, 2), 0u);
    EXPECT_EQ(bmp.Row(1)[2 * 4 + 3], 77);
}

} // namespace
} // namespace tess
