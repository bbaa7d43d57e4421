/*
 * Checks the functions behind the HTML ASCII art output: grid sizing from font proportions, each
 * cell's character and colour in every mode, ramp choice by brightness, escaping of markup and
 * non-ASCII characters, background style rules, font tag order, rendering from a picture file,
 * colour reduction, and validation with tidy. Most tests build a small picture in memory, build
 * page text from it with HtmlAsciiPageText, and read the cells back with ParseAsciiPage. Page
 * packages the usual arguments for those calls.
 */
#include "outputs/HtmlAscii.h"

#include "HtmlPage.h"
#include "imaging/ImageWrite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace tess {
namespace {

namespace fs = std::filesystem;

// A small picture whose every pixel differs from its neighbours: red across, green down.
TFastDIB Ramp(int width, int height) {
    TFastDIB bmp(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bmp.Line(y)[3 * x + 0] = 40, bmp.Line(y)[3 * x + 1] = std::uint8_t(y * 60), bmp.Line(y)[3 * x + 2] = std::uint8_t(x * 50 + 5);
    return bmp;
}

// These helpers read offsets 2, 1 and 0, matching the blue-green-red byte order that Ramp writes.
int R(const TFastDIB& b, int x, int y) { return b.Line(y)[3 * x + 2]; }
int G(const TFastDIB& b, int x, int y) { return b.Line(y)[3 * x + 1]; }
int B(const TFastDIB& b, int x, int y) { return b.Line(y)[3 * x + 0]; }

std::string Page(const TFastDIB& grid, const std::string& text, int mode, const THtmlAsciiFont* font = nullptr) {
    // The header gets a black background and white text, and the page uses the standard footer;
    // font may stay null.
    return HtmlAsciiPageText(grid, HtmlAsciiCharacters(text), HtmlAsciiHeader(mode, 0x000000, 0xFFFFFF),
                             kHtmlAsciiFooter, font, mode);
}

TEST(HtmlAscii, GridFollowsTheFontProportionsAndTheLineLength) {
    struct Case {
        int width, height, lineHeight, charWidth, lineLength, columns, rows;
    };
    // The width needed is width × lineHeight / charWidth, so 1000 × 16 / 8 = 2000. Rows are height
    // × columns / needed, rounded, plus one. In the 3 × 2 case, 6 characters are needed and fit,
    // giving 2 + 1 = 3 rows; in the last case, 1 × 1 / 100 = 0 is raised to one column, giving 2
    // rows.
    const Case cases[] = {
        // 2000 characters would be needed; 90 are allowed: 500 x 90 / 2000 = 22.5 rounds to 23, plus one.
        {1000, 500, 16, 8, 90, 90, 24},
        {1000, 500, 16, 8, 2000, 2000, 501}, // fits as it is
        {1000, 500, 16, 8, 1999, 1999, 501}, // 500 x 1999 / 2000 = 499.75 -> 500
        {100, 50, 14, 7, 80, 80, 21},        // 200 wide: 50 x 80 / 200 = 20
        {3, 2, 16, 8, 800, 6, 3},
        {1, 1, 1, 100, 80, 1, 2},            // never less than one character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " line " << c.lineLength);
        const THtmlAsciiGrid g = HtmlAsciiGridSize(c.width, c.height, c.lineHeight, c.charWidth, c.lineLength);
        EXPECT_EQ(g.Columns, c.columns);
        EXPECT_EQ(g.Rows, c.rows);
    }
}

TEST(HtmlAscii, EveryCharacterCarriesItsPixelsColourOrGrey) {
    const TFastDIB grid = Ramp(4, 3);
    const std::string text = "abc";
    for (int mode : {kHtmlAsciiColourText, kHtmlAsciiGreyText, kHtmlAsciiColourBackground}) {
        SCOPED_TRACE(mode);
        const TParsedAsciiPage page = ParseAsciiPage(Page(grid, text, mode));
        ASSERT_TRUE(page.Error.empty()) << page.Error;
        ASSERT_EQ(page.Rows.size(), 3u);
        int n = 0;
        for (int y = 0; y < 3; ++y) {
            ASSERT_EQ(page.Rows[std::size_t(y)].size(), 4u);
            for (int x = 0; x < 4; ++x, ++n) {
                const TAsciiCell& cell = page.Rows[std::size_t(y)][std::size_t(x)];
                const int r = R(grid, x, y), g = G(grid, x, y), b = B(grid, x, y);
                // This is the grey the test expects for grey-text cells: weights 30, 59 and 11 in
                // integer arithmetic.
                const int grey = (30 * r + 59 * g + 11 * b) / 100;
                // The fill text runs on across rows.
                EXPECT_EQ(cell.Text, std::string(1, text[std::size_t(n) % 3]));
                if (mode == kHtmlAsciiColourText) {
                    EXPECT_EQ(cell.Colour, HexColour(r, g, b));
                } else if (mode == kHtmlAsciiGreyText) {
                    EXPECT_EQ(cell.Colour, HexColour(grey, grey, grey));
                } else {
                    EXPECT_EQ(cell.Colour, "") << "the text keeps the body's colour";
                    EXPECT_EQ(cell.Background, HexColour(r, g, b));
                }
            }
        }
    }
}

TEST(HtmlAscii, TheRampPicksCharactersByBrightness) {
    // Black, white, and two greys between.
    TFastDIB grid(4, 1, 24);
    // With all three channels equal, each pixel's grey is its level.
    const int levels[] = {0, 255, 100, 200};
    for (int x = 0; x < 4; ++x)
        for (int k = 0; k < 3; ++k) grid.Line(0)[3 * x + k] = std::uint8_t(levels[x]);
    std::u32string ramp = HtmlAsciiCharacters(std::string(kHtmlAsciiDefaultRamp));
    // Reversing the default ramp puts its densest character first, so the black pixel (grey 0)
    // takes "Q" and the white one (255 × 9 / 256 = 8) takes the last character, a space.
    std::reverse(ramp.begin(), ramp.end());
    THtmlAsciiFont font;
    font.Colour = 0x00FF80; // window colour: red 0x80, green 0xFF
    const std::string text = HtmlAsciiPageText(grid, ramp, HtmlAsciiHeader(kHtmlAsciiRamp, 0, 0xFFFFFF),
                                               kHtmlAsciiFooter, &font, kHtmlAsciiRamp);
    const TParsedAsciiPage page = ParseAsciiPage(text);
    ASSERT_TRUE(page.Error.empty()) << page.Error;
    ASSERT_EQ(page.Rows.size(), 1u);
    ASSERT_EQ(page.Rows[0].size(), 4u);
    // Grey g takes character g x 9 / 256 of the ramp read from its dark end.
    EXPECT_EQ(page.Rows[0][0].Text, "Q");
    EXPECT_EQ(page.Rows[0][1].Text, " ");
    EXPECT_EQ(page.Rows[0][2].Text, "+"); // 100 x 9 / 256 = 3 in "QMJ+*!:. "
    EXPECT_EQ(page.Rows[0][3].Text, "."); // 200 x 9 / 256 = 7
    // In ramp mode every cell takes the font's colour rather than its pixel's colour.
    for (const TAsciiCell& c : page.Rows[0]) EXPECT_EQ(c.Colour, "#80ff00");
    EXPECT_NE(text.find("<body bgcolor=\"#000000\" text=\"#FFFFFF\">"), std::string::npos);
}

TEST(HtmlAscii, MarkupCharactersInTheTextStayText) {
    const TFastDIB grid = Ramp(5, 4);
    // The text mixes tags, an entity, both kinds of quote and a closing body tag; the page must
    // show each character instead of using it as markup.
    const std::string text = "<b>&amp;\"x'</tt> </body>";
    for (int mode : {kHtmlAsciiColourText, kHtmlAsciiGreyText, kHtmlAsciiColourBackground, kHtmlAsciiRamp}) {
        SCOPED_TRACE(mode);
        std::u32string chars = HtmlAsciiCharacters(text);
        const std::string html = HtmlAsciiPageText(grid, chars, HtmlAsciiHeader(mode, 0, 0xFFFFFF), kHtmlAsciiFooter,
                                                   nullptr, mode);
        const TParsedAsciiPage page = ParseAsciiPage(html);
        ASSERT_TRUE(page.Error.empty()) << page.Error;
        std::string shown;
        for (const auto& row : page.Rows)
            for (const TAsciiCell& c : row) shown += c.Text;
        if (mode == kHtmlAsciiRamp) {
            // The ramp picks characters by brightness, so only membership in the text can be
            // checked, not the order.
            for (const auto& row : page.Rows)
                for (const TAsciiCell& c : row) EXPECT_NE(text.find(c.Text), std::string::npos) << c.Text;
        } else {
            std::string expected;
            while (expected.size() < 20) expected += text;
            EXPECT_EQ(shown, expected.substr(0, 20));
        }
        EXPECT_EQ(html.find("<b>"), std::string::npos);
        // The first "</body>" must be the one in the footer at the page's end, so the text's own
        // closing tag was escaped.
        EXPECT_EQ(html.find("</body>"), html.size() - kHtmlAsciiFooter.size()) << "the only end of the body is the page's own";
    }
}

TEST(HtmlAscii, CharactersOutsideAsciiAreWrittenAsReferences) {
    const TFastDIB grid = Ramp(3, 1);
    const std::string html = Page(grid, "\xC3\xA9\xE2\x82\xAC\xFF", kHtmlAsciiColourText); // é, €, a stray byte
    // Every byte of the page must be below 0x80, whatever the input text held.
    for (unsigned char c : html) ASSERT_LT(c, 0x80);
    const TParsedAsciiPage page = ParseAsciiPage(html);
    ASSERT_TRUE(page.Error.empty()) << page.Error;
    ASSERT_EQ(page.Rows.at(0).size(), 3u);
    EXPECT_EQ(page.Rows[0][0].Text, "&#233;");
    EXPECT_EQ(page.Rows[0][1].Text, "&#8364;");
    EXPECT_EQ(page.Rows[0][2].Text, "&#255;");
    EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
}

TEST(HtmlAscii, BackgroundModeWritesOneStyleRuleForEachColour) {
    TFastDIB grid(6, 1, 24);
    // Only the red byte is set, so the row holds three different colours.
    const int reds[] = {10, 20, 10, 10, 20, 30};
    for (int x = 0; x < 6; ++x) grid.Line(0)[3 * x + 2] = std::uint8_t(reds[x]);
    const std::string html = Page(grid, " ", kHtmlAsciiColourBackground);
    EXPECT_EQ(html.find("SSSTYLEEE"), std::string::npos);
    const TParsedAsciiPage page = ParseAsciiPage(html);
    ASSERT_TRUE(page.Error.empty()) << page.Error;
    // Rule names use lowercase hex and values uppercase, with one rule per distinct colour, so six
    // cells give three rules.
    EXPECT_EQ(page.StyleRules, (std::map<std::string, std::string>{
                                   {"u0a0000", "#0A0000"}, {"u140000", "#140000"}, {"u1e0000", "#1E0000"}}));
    // A span starts at every change of colour: 10, 20, 10, 20, 30 (the two 10s side by side share one).
    std::size_t spans = 0;
    // Every occurrence of "<span" is counted, which gives one per run of a single colour.
    for (std::size_t at = html.find("<span"); at != std::string::npos; at = html.find("<span", at + 1)) ++spans;
    EXPECT_EQ(spans, 5u);
    for (const TAsciiCell& c : page.Rows.at(0)) EXPECT_EQ(c.Text, " ");
}

TEST(HtmlAscii, FontTagsOpenAndCloseInOrder) {
    THtmlAsciiFont font;
    font.Name = "Mono \"Bold\" <x>";
    font.Size = 11;
    font.Bold = font.Italic = font.Underline = font.StrikeOut = true;
    const std::string html = Page(Ramp(2, 2), "ab", kHtmlAsciiColourText, &font);
    // The quotes and angle brackets in the face name are escaped, and the style tags open in the
    // order b, i, u, s after the font tag.
    EXPECT_NE(html.find("<font face=\"Mono &quot;Bold&quot; &lt;x&gt;\" STYLE=\"font-size: 11pt\"><b><i><u><s>"),
              std::string::npos);
    // The closing tags come in the reverse order, followed by the footer's own closing tags.
    EXPECT_NE(html.find("</font></s></u></i></b></font></tt></center><!-- STOP MOSAIC --></body></html>"),
              std::string::npos);
    EXPECT_TRUE(ParseAsciiPage(html).Error.empty()) << ParseAsciiPage(html).Error;
}

class HtmlAsciiFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tess_html_ascii_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(HtmlAsciiFile, AQuarteredPictureKeepsItsQuartersOnThePage) {
    // Four flat quarters; the page shows each quarter's colour away from the seams.
    TFastDIB picture(400, 200, 24);
    const PixelColour quarters[2][2] = {{MakePixel(200, 0, 0), MakePixel(0, 200, 0)},
                                        {MakePixel(0, 0, 200), MakePixel(250, 250, 250)}};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) {
            // Rows 0 to 99 take the upper pair and columns 0 to 199 the left entry, giving four
            // flat quarters.
            const PixelColour c = quarters[y / 100][x / 200];
            picture.Line(y)[3 * x + 0] = std::uint8_t(PixelB(c));
            picture.Line(y)[3 * x + 1] = std::uint8_t(PixelG(c));
            picture.Line(y)[3 * x + 2] = std::uint8_t(PixelR(c));
        }
    const std::string source = Path("quarters.png");
    ASSERT_TRUE(SavePng(picture, source));

    THtmlAsciiFont font;
    // A single "#" fills every cell, the line is 40 characters and the mode is colour text, so
    // only the cell colours carry the picture.
    const std::string html = RenderHtmlAscii(source, HtmlAsciiCharacters("#"), HtmlAsciiHeader(0, 0, 0xFFFFFF),
                                             kHtmlAsciiFooter, font, 40, kHtmlAsciiColourText);
    const TParsedAsciiPage page = ParseAsciiPage(html);
    ASSERT_TRUE(page.Error.empty()) << page.Error;
    const int rows = int(page.Rows.size());
    ASSERT_GE(rows, 10);
    for (const auto& row : page.Rows) ASSERT_EQ(row.size(), 40u);
    // A typewriter font is about twice as high as wide: 40 characters across take about 10 lines.
    EXPECT_LE(rows, 14);
    // The rows and columns checked stay clear of the seams at rows / 2 and column 20, where a cell
    // can blend two quarters.
    const int interiorRows[] = {1, rows / 2 - 2, rows / 2 + 2, rows - 3};
    for (int y : interiorRows)
        for (int x : {2, 17, 22, 37}) {
            const PixelColour c = quarters[y < rows / 2 ? 0 : 1][x < 20 ? 0 : 1];
            EXPECT_EQ(page.Rows[std::size_t(y)][std::size_t(x)].Colour, HexColour(PixelR(c), PixelG(c), PixelB(c)))
                << x << "," << y;
        }

    // A source that cannot be read gives an empty page rather than a partial one.
    EXPECT_TRUE(RenderHtmlAscii(Path("missing.png"), HtmlAsciiCharacters("#"), "", "", font, 40, 0).empty());
}

TEST_F(HtmlAsciiFile, DecreasedColoursLeaveAtMost255) {
    TFastDIB picture(300, 300, 24);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            picture.Line(y)[3 * x + 0] = std::uint8_t(x);
            picture.Line(y)[3 * x + 1] = std::uint8_t(y);
            picture.Line(y)[3 * x + 2] = std::uint8_t((x * y) & 255);
        }
    // The gradient holds far more than 255 colours; the last argument asks for the colours to be
    // reduced while the picture is scaled to a 100 × 60 grid.
    const TFastDIB grid = HtmlAsciiGridPicture(picture, {100, 60}, true);
    std::set<PixelColour> colours;
    for (int y = 0; y < grid.Height(); ++y)
        for (int x = 0; x < grid.Width(); ++x) colours.insert(grid.GetPixel(y, x));
    // More than 100 distinct colours must remain, so the reduction cannot have collapsed the
    // picture to a few.
    EXPECT_LE(colours.size(), 255u);
    EXPECT_GT(colours.size(), 100u);
}

TEST_F(HtmlAsciiFile, EveryModesPageIsCleanForTidy) {
    // tidy is an outside program, so the test is skipped rather than failed where it is missing.
    if (std::system("command -v tidy >/dev/null 2>&1") != 0) GTEST_SKIP() << "tidy is not installed";
    THtmlAsciiFont font;
    font.Bold = font.Underline = true;
    // The character set mixes markup characters with a non-ASCII one, so every mode's escaping is
    // validated.
    for (int mode = 0; mode < 4; ++mode) {
        const std::string path = Path("mode" + std::to_string(mode) + ".html");
        std::u32string chars = HtmlAsciiCharacters("<&> \xC3\xA9");
        ASSERT_TRUE(WriteHtmlAsciiPage(path, HtmlAsciiPageText(Ramp(5, 3), chars,
                                                               HtmlAsciiHeader(mode, 0, 0xFFFFFF), kHtmlAsciiFooter,
                                                               &font, mode)));
        const std::string report = Path("tidy.txt");
        // With -errors -q, tidy reports only errors, and the redirect collects them in a file; an
        // empty report and a zero exit status mean the page passed.
        const int status = std::system(("tidy -errors -q '" + path + "' >'" + report + "' 2>&1").c_str());
        std::ifstream in(report);
        std::stringstream said;
        said << in.rdbuf();
        EXPECT_EQ(said.str(), "") << "mode " << mode;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "mode " << mode;
    }
}

} // namespace
} // namespace tess
