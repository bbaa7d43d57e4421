// Text mosaics and ASCII art before and after matching: the text rules, the preparation of a
// render, the characters the cells get, and ASCII art choosing glyphs by brightness.
#include "engine/text/TextMosaic.h"

#include "ImageLTestUtil.h"
#include "MatchingFixtures.h"
#include "engine/match/Matching.h"
#include "base/EngineRandom.h"
#include "base/WorkFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace tess {
namespace {

using matching_test::TMatchMosaic;
using test::ScopedEnv;
using test::ScratchFolder;
using ::testing::ElementsAre;

// Sorting the characters lets two strings be compared as multisets, which checks that characters
// were only moved.
std::string Sorted(std::string s) {
    std::sort(s.begin(), s.end());
    return s;
}

TEST(TextRepeat, AppendsTheWholeTextUntilEveryCellHasACharacter) {
    // The whole text is appended until its length reaches the cell count. For 7 cells: 3, 6, then
    // 9 characters. A count of 3 or 0 returns the text once, and empty text stays empty.
    EXPECT_EQ(RepeatTextToFill("abc", 7), "abcabcabc");
    EXPECT_EQ(RepeatTextToFill("abc", 3), "abc");
    EXPECT_EQ(RepeatTextToFill("abc", 0), "abc");
    EXPECT_EQ(RepeatTextToFill("", 5), "");
}

TEST(TextRandomize, LineBreaksBecomeSpacesAndTheCharactersAreOnlyMoved) {
    TEngineRandom random;
    random.Seed(7);
    const std::string text = "Hello<br>World<BR>again<Br>";
    const std::string out = RandomizeText(random, text);
    // "<br>" and "<BR>" each collapse to one space, but "<Br>" stays as it is. So 27 characters
    // become 21.
    EXPECT_EQ(out.size(), std::string("Hello World again<Br>").size());
    EXPECT_EQ(Sorted(out), Sorted("Hello World again<Br>")); // only the two spellings count
    EXPECT_NE(out, "Hello World again<Br>");
    random.Seed(7);
    // The shuffle draws only from the generator passed in, so reseeding it repeats the output
    // exactly.
    EXPECT_EQ(RandomizeText(random, text), out); // the given generator: a seed repeats it
    EXPECT_EQ(RandomizeText(random, ""), "");
}

TEST(TextRandomize, ShortWordsAndTheFirstFourLetterWordStay) {
    TEngineRandom random;
    for (int seed = 0; seed < 20; ++seed) {
        random.Seed(seed);
        EXPECT_EQ(RandomizeCharsInWords(random, "cat"), "cat");
        EXPECT_EQ(RandomizeCharsInWords(random, "Tree"), "Tree");
        // Words of up to three letters, the first four-letter word and the punctuation around them
        // never move for any of the 20 seeds.
        EXPECT_EQ(RandomizeCharsInWords(random, "Tree, cat; an I."), "Tree, cat; an I.");
    }
}

TEST(TextRandomize, InnerLettersOfLongerWordsAreShuffledInsideTheirWord) {
    TEngineRandom random;
    bool changed4 = false, changed5 = false;
    for (int seed = 0; seed < 40; ++seed) {
        random.Seed(seed);
        // By position: "Tree " 0-4, "tide" 5-8, "... " 9-12, "cotton" 13-18, "-" 19, "candy"
        // 20-24, " don't" 25-30.
        const std::string in = "Tree tide... cotton-candy don't";
        const std::string out = RandomizeCharsInWords(random, in);
        ASSERT_EQ(out.size(), in.size());
        // Every word keeps its first and last letter and its letters; the rest stays put.
        EXPECT_EQ(out.substr(0, 5), "Tree ");
        EXPECT_EQ(out[5], 't');
        EXPECT_EQ(out[8], 'e');
        EXPECT_EQ(Sorted(out.substr(6, 2)), "di");
        EXPECT_EQ(out.substr(9, 4), "... ");
        EXPECT_EQ(out[13], 'c');
        EXPECT_EQ(out[18], 'n');
        EXPECT_EQ(Sorted(out.substr(14, 4)), Sorted("otto"));
        EXPECT_EQ(out.substr(19, 1), "-");
        // The apostrophe splits "don't" into "don" and "t", and both are too short to shuffle.
        EXPECT_EQ(out.substr(25), " don't"); // "don" and "t" are too short
        // Across 40 seeds, at least one must actually swap the inner letters of the four-letter
        // "tide" and reorder those of "cotton".
        changed4 |= out.substr(6, 2) != "id";
        changed5 |= out.substr(14, 4) != "otto";
    }
    EXPECT_TRUE(changed4);
    EXPECT_TRUE(changed5);
    // A first word of five letters is shuffled.
    bool firstChanged = false;
    for (int seed = 0; seed < 40 && !firstChanged; ++seed) {
        random.Seed(seed);
        firstChanged = RandomizeCharsInWords(random, "Hello") != "Hello";
    }
    EXPECT_TRUE(firstChanged);
}

TEST(TextRandomize, AccentedLettersOfTheCodePageBelongToWords) {
    struct Case {
        unsigned char Code;
        bool Letter;
    };
    const Case cases[] = {{'A', true},  {'z', true},  {'0', false}, {'_', false}, {0x8A, true}, {0x8B, false},
                          {0x8C, true}, {0x8F, true}, {0x9A, true}, {0x9B, false}, {0x9F, true}, {0xAF, true},
                          {0xB9, true}, {0xBA, true}, {0xBB, false}, {0xBC, true}, {0xBD, false}, {0xBE, true},
                          {0xBF, true}, {0xC0, true}, {0xD6, true}, {0xD7, false}, {0xDE, true}, {0xDF, false},
                          {0xE0, true}, {0xF7, false}, {0xFE, true}, {0xFF, false}};
    // Letters and non-letters are mixed in the range above 0x7F. Digits and the underscore are
    // never word letters.
    for (const Case& c : cases) EXPECT_EQ(IsWordLetter(c.Code), c.Letter) << int(c.Code);
    // "p\xE8ana" is one five-letter word, so its inner letters may move.
    TEngineRandom random;
    bool changed = false;
    for (int seed = 0; seed < 40 && !changed; ++seed) {
        random.Seed(seed);
        // The literal is split so that the hex escape ends at \xE8 and does not take in the
        // following "a".
        changed = RandomizeCharsInWords(random, "ab p\xE8" "ana") != "ab p\xE8" "ana";
    }
    EXPECT_TRUE(changed);
}

TEST(TextCodePage, Utf8TextBecomesOneBytePerCharacter) {
    // The same UTF-8 text maps to different single bytes under charset 238 and under kAnsiCharset.
    // A character that has no byte in the code page becomes '?'.
    EXPECT_EQ(TextToCodePage("\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", 238), "\x8Elu\x9Dou\xE8k\xFD");
    EXPECT_EQ(TextToCodePage("\xC5\xBDlu\xC5\xA5", kAnsiCharset), "\x8Elu?");
    EXPECT_EQ(TextToCodePage("caf\xC3\xA9 \xE2\x82\xAC", kAnsiCharset), "caf\xE9 \x80");
    EXPECT_EQ(TextToCodePage("plain text", kAnsiCharset), "plain text");
    // Bytes that are not valid UTF-8 pass through unchanged.
    EXPECT_EQ(TextToCodePage("\x8Elu\x9D", 238), "\x8Elu\x9D"); // already 8-bit
}

class CharacterMosaicTest : public ::testing::Test {
protected:
    ScratchFolder dir_;
    // This member must be declared after dir_, because its initialiser reads dir_.Path(), and
    // members are built in declaration order.
    ScopedEnv home_{"TESSARION_HOME", dir_.Path()};
    std::string Chars() const { return WorkFolder() + "Images/chars/"; }
};

TEST_F(CharacterMosaicTest, AsciiArtTakesTheRampsGlyphsAsItsCellImages) {
    TMosaic m;
    m.UseAscii = true;
    m.UseCellAlphaMask = true;
    m.CellWidth = m.CellHeight = 10;
    m.CellImageFiles = {"/photos/a.jpg"};
    TTextMosaicOptions o;
    o.AsciiRamp = "01";
    o.Font.Colour = 0x0000FF; // red
    ASSERT_TRUE(PrepareCharacterMosaic(m, o));
    // Ramp characters '0' and '1' become the glyph files 48.bmp and 49.bmp, which replace the
    // photo list.
    EXPECT_THAT(m.CellImageFiles, ElementsAre(Chars() + "48.bmp", Chars() + "49.bmp"));
    // The space glyph is named as the alpha mask, but this ASCII run does not write its file.
    EXPECT_FALSE(std::filesystem::exists(Chars() + "32.bmp"));
    EXPECT_TRUE(m.EffectiveUseChars());
    EXPECT_TRUE(m.EffectiveUseAlphaMask());
    // The effective cell alpha mask is off even though UseCellAlphaMask was set.
    EXPECT_FALSE(m.EffectiveUseCellAlphaMask());
    EXPECT_EQ(m.EffectiveAlphaMaskFileName(), Chars() + "32.bmp");
    EXPECT_EQ(FontColourTilePath(), Chars() + "_temp_ascii_art.bmp");
    ASSERT_TRUE(std::filesystem::exists(FontColourTilePath()));
    // The font colour tile is a temporary file, and RemoveFontColourTile deletes it.
    RemoveFontColourTile();
    EXPECT_FALSE(std::filesystem::exists(FontColourTilePath()));

    // The same set again is taken from the files already written.
    const auto written = std::filesystem::last_write_time(Chars() + "48.bmp");
    m.CellImageFiles.clear();
    ASSERT_TRUE(PrepareCharacterMosaic(m, o));
    EXPECT_EQ(m.CellImageFiles.size(), 2u);
    // A second preparation with the same options reuses the glyph files without rewriting them.
    EXPECT_EQ(std::filesystem::last_write_time(Chars() + "48.bmp"), written);
}

TEST_F(CharacterMosaicTest, ABlankRampMakesNoAsciiArt) {
    TMosaic m;
    m.UseAscii = true;
    m.CellImageFiles = {"/photos/a.jpg"};
    TTextMosaicOptions o;
    o.AsciiRamp = "  ";
    // A ramp of only spaces yields no ASCII art: the call returns false, both modes stay off and
    // the photo list is untouched.
    EXPECT_FALSE(PrepareCharacterMosaic(m, o));
    EXPECT_FALSE(m.EffectiveUseAscii());
    EXPECT_FALSE(m.EffectiveUseChars());
    EXPECT_THAT(m.CellImageFiles, ElementsAre("/photos/a.jpg"));
}

TEST_F(CharacterMosaicTest, TextMosaicRepeatsItsTextAndWritesTheWholeSet) {
    TMosaic m;
    m.UseChars = true;
    m.UseCharsText = "AB<br>CD";
    m.CellCountX = 5;
    m.CellCountY = 4;
    m.CellWidth = 8;
    m.CellHeight = 12;
    m.CellImageFiles = {"/photos/a.jpg"};
    TTextMosaicOptions o;
    o.RepeatText = true;
    ASSERT_TRUE(PrepareCharacterMosaic(m, o));
    // There are 5 x 4 = 20 cells. "AB<br>CD" has 8 raw characters, so three copies give 24 >= 20,
    // and the tag counts toward the length.
    EXPECT_EQ(m.EffectiveUseCharsText(), "AB<br>CDAB<br>CDAB<br>CD"); // 24 >= 20 cells
    EXPECT_THAT(m.CellImageFiles, ElementsAre("/photos/a.jpg"));
    EXPECT_EQ(m.EffectiveAlphaMaskFileName(), Chars() + "32.bmp");
    // A text mosaic writes a glyph for every code from 32 to 255, keeps the photo list and writes
    // no colour tile.
    for (int code = 32; code <= 255; ++code)
        EXPECT_TRUE(std::filesystem::exists(Chars() + std::to_string(code) + ".bmp")) << code;
    EXPECT_FALSE(std::filesystem::exists(FontColourTilePath()));

    TMosaic none;
    none.UseChars = true; // no text: no text mosaic
    EXPECT_FALSE(PrepareCharacterMosaic(none, o));
    EXPECT_FALSE(none.EffectiveUseChars());
}

TEST_F(CharacterMosaicTest, TextWithALineBreakFillsRowsAsWritten) {
    // AB<br>CD on a 3 x 2 grid: row 0 gets A, B and nothing; row 1 gets C, D and nothing.
    TMatchMosaic mm(3, 2);
    mm.Cells(0x808080);
    mm.Image(0x808080);
    for (int g = 0; g < 6; ++g) mm.M.SourceCells->GetItem(g)->Assigned = 0;
    mm.M.UseChars = true;
    mm.M.UseCharsText = "AB<br>CD";
    // Character assignment returns an empty string in this run.
    EXPECT_EQ(AssignCharacters(mm.M), "");
    std::string codes;
    for (int g = 0; g < 6; ++g) codes += char(mm.M.SourceCells->GetItem(g)->CharCode ? mm.M.SourceCells->GetItem(g)->CharCode : '_');
    // A cell without a character has CharCode 0, shown here as '_'. After "AB" the break leaves
    // the third cell of row 0 empty.
    EXPECT_EQ(codes, "AB_CD_");
}

// ASCII art end to end from the glyph files: darker source cells get glyphs with more ink.
TEST_F(CharacterMosaicTest, AsciiArtChoosesDarkerGlyphsForDarkerCells) {
    const int cells = 18;
    TMatchMosaic mm(cells, 1, 3, 3);
    mm.M.UseAscii = true;
    mm.M.CellWidth = 16;
    mm.M.CellHeight = 16;
    TTextMosaicOptions o; // the default ramp " .:!*+JMQ"
    ASSERT_TRUE(PrepareCharacterMosaic(mm.M, o));
    ASSERT_EQ(mm.M.CellImageFiles.size(), 9u);
    std::map<int, int> glyphBrightness; // code -> measured brightness
    for (const std::string& file : mm.M.CellImageFiles) {
        // Each glyph is loaded as a cell image so that its average colour can serve as its
        // measured brightness.
        mm.M.CellImages->AddImage(file, 0, false, false, nullptr, 0, 0, 0);
        const TImageLItem* it = mm.M.CellImages->GetItem(mm.M.CellImages->Count() - 1);
        // The file stem is the character code, for example "77" for 'M'.
        const int code = std::stoi(std::filesystem::path(file).stem().string());
        glyphBrightness[code] = (PixelR(it->Average) + PixelG(it->Average) + PixelB(it->Average)) / 3;
    }
    EXPECT_EQ(glyphBrightness[' '], 255);
    EXPECT_LT(glyphBrightness['M'], glyphBrightness['.']);
    // Source cells from black to white, left to right.
    for (int j = 0; j < cells; ++j) {
        // The cells run from v = 0 up to 17 x 255 / 17 = 255, so the first cell is black and the
        // last is white.
        const int v = j * 255 / (cells - 1);
        mm.Cell(MakePixel(v, v, v));
    }
    MatchCells(mm.M);
    std::string line;
    int previous = -1;
    for (int j = 0; j < cells; ++j) {
        const TImageLItem* cell = mm.M.SourceCells->GetItem(j);
        ASSERT_NE(cell->CharCode, 0) << j;
        // All cells draw the font colour tile at index 0; the glyph shape comes from CharCode.
        EXPECT_EQ(cell->Assigned, 0); // every cell draws the font colour tile
        line += char(cell->CharCode);
        const int b = glyphBrightness[cell->CharCode];
        // Brightness must never fall from left to right, because source cells grow lighter along
        // the row.
        EXPECT_GE(b, previous) << "cell " << j << " got '" << char(cell->CharCode) << "' after a lighter glyph";
        previous = b;
    }
    // The black cell must get one of the three last ramp glyphs, and the white cell must get a
    // space.
    EXPECT_NE(std::string("JMQ").find(line.front()), std::string::npos) << line;
    EXPECT_EQ(line.back(), ' ') << line;
    EXPECT_EQ(mm.M.CellImages->Name(0), Chars() + "_temp_ascii_art.bmp");
    std::ifstream in(WorkFolder() + "ASCII_ART.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // ASCII_ART.txt holds the single row exactly, with no line end.
    EXPECT_EQ(s.str(), line);
}

} // namespace
} // namespace tess
