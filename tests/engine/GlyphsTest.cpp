// Glyph sets: working sizes, the files written, fonts found through fontconfig.
#include "engine/text/Glyphs.h"

#include "ImageLTestUtil.h"
#include "imaging/ImageRead.h"
#include "base/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace tess {
namespace {

using test::ScratchFolder;

// Inputs (cell size, bold, italic, size percent) and the expected factor, working bitmap size and
// font height.
struct GeometryCase {
    int W, H;
    bool Bold, Italic;
    int Percent;
    int Factor, BitmapW, BitmapH, FontHeight;
};

TEST(GlyphGeometry, FactorBoxAndFontHeight) {
    // Read from the table, with s = W + H: the factor is 4 up to 120, 8 from 121 to 200, 4 from
    // 201 to 800 and 2 above that. BitmapHeight is H times the factor, as in 60 * 4 = 240. The
    // font height is capped at BitmapHeight - 5, and that cap wins over the minimum of 5, so a 2 x
    // 2 cell gets 8 - 5 = 3.
    const GeometryCase cases[] = {
        {10, 10, false, false, 100, 4, 24, 40, 35},       // 36 capped to 40 - 5
        {80, 80, true, true, 100, 8, 608, 640, 581},      // p = 0.95
        {500, 500, false, false, 100, 2, 650, 1000, 909}, // no blur at factor 2
        {60, 60, false, false, 100, 4, 156, 240, 218},    // s = 120
        {61, 60, false, false, 100, 8, 312, 480, 436},    // s = 121
        {100, 100, false, false, 100, 8, 520, 800, 727},  // s = 200
        {101, 100, false, false, 100, 4, 260, 400, 363},  // s = 201
        {400, 400, false, false, 100, 4, 1040, 1600, 1454}, // s = 800
        {401, 400, false, false, 100, 2, 520, 800, 727},  // s = 801
        {40, 40, false, false, 50, 4, 104, 160, 72},      // slider 50 %
        {40, 40, false, false, 1, 4, 104, 160, 5},        // at least 5
        {40, 40, false, true, 130, 4, 128, 160, 155},     // italic; 130 % capped to 160 - 5
        {2, 2, false, false, 100, 4, 4, 8, 3},            // 15 capped to 8 - 5
    };
    for (const GeometryCase& c : cases) {
        const TGlyphGeometry g = GlyphGeometryFor(c.W, c.H, c.Bold, c.Italic, c.Percent);
        EXPECT_EQ(g.Factor, c.Factor) << c.W << "x" << c.H;
        EXPECT_EQ(g.BitmapWidth, c.BitmapW) << c.W << "x" << c.H;
        EXPECT_EQ(g.BitmapHeight, c.BitmapH) << c.W << "x" << c.H;
        EXPECT_EQ(g.FontHeight, c.FontHeight) << c.W << "x" << c.H;
    }
    // For a 10 x 10 cell, the text box spans the whole 24-pixel width and keeps 4 pixels free at
    // the top and bottom of the 40-pixel height.
    const TGlyphGeometry g = GlyphGeometryFor(10, 10, false, false, 100);
    EXPECT_EQ(g.TextLeft, 0);
    EXPECT_EQ(g.TextRight, 24);
    EXPECT_EQ(g.TextTop, 4);
    EXPECT_EQ(g.TextBottom, 36);
}

TEST(FontMetrics, ATypewriterFontIsAboutTwiceAsHighAsWideAndGrowsWithItsSize) {
    TGlyphFont font; // Courier New, or the installed face that stands in for it
    // Measured at 8 and 24 points; 24 is three times 8, hence the factor of 3 expected below.
    const TFontMetrics small = MeasureFontMetrics(font, 8);
    const TFontMetrics large = MeasureFontMetrics(font, 24);
    ASSERT_GT(small.AverageCharWidth, 0);
    EXPECT_GE(small.ExternalLeading, 0);
    // The height includes external leading, and the 1.5 to 2.5 bounds allow for whichever face
    // stands in.
    const double ratio = double(small.Height + small.ExternalLeading) / small.AverageCharWidth;
    EXPECT_GT(ratio, 1.5);
    EXPECT_LT(ratio, 2.5);
    // 8 points on a 96 dots-per-inch screen are an em of 11 pixels.
    EXPECT_GE(small.Height, 11);
    EXPECT_LE(small.Height, 15);
    EXPECT_NEAR(large.Height, 3 * small.Height, 3);
    EXPECT_NEAR(large.AverageCharWidth, 3 * small.AverageCharWidth, 2);
}

TEST(GlyphCharset, CodesMapThroughTheWindowsCodePages) {
    EXPECT_EQ(CharsetCodeToUnicode('A', kAnsiCharset), U'A');
    EXPECT_EQ(CharsetCodeToUnicode(0x80, kAnsiCharset), U'\u20AC');
    EXPECT_EQ(CharsetCodeToUnicode(0xE9, kDefaultCharset), U'\u00E9');
    EXPECT_EQ(CharsetCodeToUnicode(0x8A, 238), U'\u0160'); // Central European
    EXPECT_EQ(CharsetCodeToUnicode(0xE8, 238), U'\u010D');
    EXPECT_EQ(CharsetCodeToUnicode(0xC0, 204), U'\u0410'); // Cyrillic
    // A code that the code page leaves unmapped gives an empty result rather than a character.
    EXPECT_FALSE(CharsetCodeToUnicode(0x81, kAnsiCharset).has_value());
}

// Mean of the three channels over the whole bitmap.
double Brightness(const TFastDIB& bmp) {
    // Sums the mean of red, green and blue for each pixel; the `max(1, ...)` below keeps an empty
    // bitmap from dividing by zero and makes its brightness 0.
    double sum = 0;
    for (int r = 0; r < bmp.Height(); ++r)
        for (int c = 0; c < bmp.Width(); ++c) {
            const PixelColour p = bmp.GetPixel(r, c);
            sum += (PixelR(p) + PixelG(p) + PixelB(p)) / 3.0;
        }
    return sum / std::max(1, bmp.Width() * bmp.Height());
}

// Reads a file into a fresh bitmap for the size and brightness checks.
TFastDIB Read(const std::string& path) {
    TFastDIB bmp;
    ReadImage(path, bmp);
    return bmp;
}

TEST(GlyphSet, EveryCodeIsWrittenAtTheCellSize) {
    ScratchFolder dir;
    const std::string folder = dir.Path() + "/chars/"; // made when missing
    TGlyphFont font;
    font.Name = "DejaVu Sans";
    const auto files = MakeGlyphSet(font, 12, 16, nullptr, false, folder);
    // One file for each code from 32 to 255, which makes 224.
    ASSERT_EQ(files.size(), 224u);
    // The list starts at 33 and puts the space, code 32, last.
    EXPECT_EQ(files.front(), folder + "33.bmp");
    EXPECT_EQ(files.back(), folder + "32.bmp");
    for (int code = 32; code <= 255; ++code) {
        const std::string path = folder + std::to_string(code) + ".bmp";
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        const TFastDIB g = Read(path);
        EXPECT_EQ(g.Width(), 12) << code;
        EXPECT_EQ(g.Height(), 16) << code;
    }
    // White on black: letters carry some light, the space none.
    EXPECT_EQ(Brightness(Read(folder + "32.bmp")), 0.0);
    const double a = Brightness(Read(folder + "65.bmp"));
    const double dot = Brightness(Read(folder + "46.bmp"));
    const double m = Brightness(Read(folder + "77.bmp"));
    EXPECT_GT(a, 5.0);
    EXPECT_LT(a, 200.0);
    EXPECT_LT(dot, m); // "." has less ink than "M"
    // An accented letter of the default code page is drawn (é = 0xE9).
    EXPECT_GT(Brightness(Read(folder + "233.bmp")), 5.0);
}

TEST(GlyphSet, InvertedSetIsDarkOnLight) {
    ScratchFolder dir;
    const std::string folder = dir.Path() + "/";
    // Inverted sets are drawn dark on white, so the blank space averages exactly 255.
    MakeGlyphSet(TGlyphFont{}, 10, 10, nullptr, true, folder);
    EXPECT_EQ(Brightness(Read(folder + "32.bmp")), 255.0);
    EXPECT_LT(Brightness(Read(folder + "77.bmp")), 250.0);
}

TEST(GlyphSet, ACharacterSetWritesOnlyItsCodesDarkOnLight) {
    ScratchFolder dir;
    const std::string folder = dir.Path() + "/";
    const std::string binary = "01";
    // With a character set, only those codes are written, and they come out dark on light even
    // though inverted is false.
    const auto files = MakeGlyphSet(TGlyphFont{}, 10, 10, &binary, false, folder);
    EXPECT_THAT(files, ::testing::ElementsAre(folder + "48.bmp", folder + "49.bmp"));
    std::vector<std::string> onDisk;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) onDisk.push_back(e.path().filename());
    EXPECT_THAT(onDisk, ::testing::UnorderedElementsAre("48.bmp", "49.bmp"));
    const double zero = Brightness(Read(folder + "48.bmp"));
    EXPECT_GT(zero, 100.0); // mostly light
    EXPECT_LT(zero, 250.0); // with a dark glyph

    const std::string ramp = " .:";
    const auto withSpace = MakeGlyphSet(TGlyphFont{}, 10, 10, &ramp, false, folder);
    // The set's order is kept, except that the space moves to the end, as in the full set.
    EXPECT_THAT(withSpace, ::testing::ElementsAre(folder + "46.bmp", folder + "58.bmp", folder + "32.bmp"));
    EXPECT_EQ(Brightness(Read(folder + "32.bmp")), 255.0);
}

TEST(GlyphSet, NothingForATinyCellAndAnUnwritableFolderIsLogged) {
    ScratchFolder dir;
    // A cell of 1 x 0 gives no files and leaves the folder empty.
    EXPECT_TRUE(MakeGlyphSet(TGlyphFont{}, 1, 0, nullptr, false, dir.Path() + "/").empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    TLogCapture log;
    // An unwritable folder gives an empty list and an error line that starts with the function's
    // name.
    EXPECT_TRUE(MakeGlyphSet(TGlyphFont{}, 8, 8, nullptr, false, "/proc/no-such/").empty());
    EXPECT_THAT(log.lines, ::testing::Contains(::testing::StartsWith("ERROR MakeGlyphSet, ")));
}

TEST(GlyphFont, AMissingFontFallsBackToTheClosestInstalledOneAndSaysSo) {
    TLogCapture capture;
    const std::vector<std::string>& log = capture.lines;
    TGlyphFont courier;
    courier.Name = "Courier New";
    const TResolvedFont r = ResolveFont(courier);
    TGlyphFont dejavu;
    dejavu.Name = "dejavu sans mono";
    // The lower-case name still matches the installed font without substitution.
    const TResolvedFont d = ResolveFont(dejavu);
    EXPECT_TRUE(r.Substituted);
    EXPECT_EQ(r.Family, "Liberation Mono");
    EXPECT_TRUE(std::filesystem::exists(r.File));
    EXPECT_FALSE(d.Substituted);
    // Only the substituted font is logged, and the single line names both the requested font and
    // the one used.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], ::testing::HasSubstr("\"Courier New\" is not installed"));
    EXPECT_THAT(log[0], ::testing::HasSubstr("Liberation Mono"));
}

TEST(GlyphFont, BoldCarriesMoreInkAndUnderlineAddsALine) {
    TGlyphFont regular;
    regular.Name = "Liberation Sans";
    TGlyphFont bold = regular;
    bold.Bold = true;
    TGlyphFont underlined = regular;
    underlined.Underline = true;
    auto ink = [](const TGlyphFont& f, unsigned char code) {
        // Each glyph is drawn on the working bitmap of a 40 x 40 cell, using the font as resolved.
        const TGlyphGeometry g = GlyphGeometryFor(40, 40, f.Bold, f.Italic, 100);
        return Brightness(DrawGlyphWorking(f, ResolveFont(f), g, code));
    };
    EXPECT_GT(ink(bold, 'H'), ink(regular, 'H') * 1.2);
    EXPECT_GT(ink(underlined, 'H'), ink(regular, 'H'));
    // The space draws no ink in any style.
    EXPECT_EQ(ink(regular, ' '), 0.0);
}

TEST(GlyphFont, GlyphsSitCentredOnTheBottomOfTheTextBox) {
    TGlyphFont font;
    font.Name = "DejaVu Sans Mono";
    const TGlyphGeometry g = GlyphGeometryFor(40, 40, false, false, 100);
    const TFastDIB bmp = DrawGlyphWorking(font, ResolveFont(font), g, '_');
    // The underscore lies in the lower part, roughly centred.
    long sumX = 0, count = 0, lowest = -1;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (PixelR(bmp.GetPixel(bmp.Height() - 1 - y, x)) > 128) {
                sumX += x;
                ++count;
                lowest = std::max<long>(lowest, y);
            }
    ASSERT_GT(count, 0);
    // The ink's mean x must lie within an eighth of the width from the centre.
    EXPECT_NEAR(double(sumX) / count, bmp.Width() / 2.0, bmp.Width() / 8.0);
    // The lowest inked row must fall within a third of the font height above `TextBottom` and not
    // below it.
    EXPECT_GT(lowest, g.TextBottom - g.FontHeight / 3);
    EXPECT_LE(lowest, g.TextBottom);
}

TEST(FontColourTile, FiveByFiveInTheColour) {
    ScratchFolder dir;
    // The colour's low byte is red, and the pixel read back is built from the red, green and blue
    // parts.
    ASSERT_TRUE(MakeFontColourTile(0x3366CC, dir / "_temp_ascii_art.bmp")); // red 0xCC, green 0x66, blue 0x33
    const TFastDIB tile = Read(dir / "_temp_ascii_art.bmp");
    ASSERT_EQ(tile.Width(), 5);
    ASSERT_EQ(tile.Height(), 5);
    EXPECT_EQ(tile.GetPixel(2, 2), MakePixel(0xCC, 0x66, 0x33));
    // An unwritable path makes the tile function return false.
    EXPECT_FALSE(MakeFontColourTile(0, "/proc/no-such/tile.bmp"));
}

} // namespace
} // namespace tess
