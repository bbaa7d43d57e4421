// What runs after the cell loop: characters for text mosaics and ASCII art, and the movie
// threshold that keeps images of cells that barely changed since the previous frame.
#include "ImageLTestUtil.h"
#include "MatchingFixtures.h"

#include "engine/match/Matching.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tess {
namespace {

using matching_test::TMatchMosaic;

constexpr PixelColour Grey(int v) { return MakePixel(v, v, v); }

void AssignAll(TMatchMosaic& t, int image) {
    for (int g = 0; g < t.M.SourceCells->Count(); ++g) t.M.SourceCells->GetItem(g)->Assigned = image;
}
std::string Chars(const TMatchMosaic& t) {
    std::string out;
    for (int g = 0; g < t.M.SourceCells->Count(); ++g) {
        const std::uint8_t c = t.M.SourceCells->GetItem(g)->CharCode;
        out += c ? char(c) : '.';
    }
    return out;
}

TEST(MatchingCharacters, TextRowsBreaksAndLeadingSpaces) {
    struct Case {
        const char* text;
        int x, y;
        const char* expected;
    } cases[] = {
        {"AB<br>CD", 3, 2, "AB.CD."},
        {"ab<BR>cd", 3, 2, "ab.cd."},
        {"ABC DEF", 3, 2, "ABCDEF"},   // the space at the start of row 1 is skipped
        {"ABCDEFGH", 3, 2, "ABCDEF"},
        {"<br>XY", 2, 2, "..XY"},
    };
    for (const Case& c : cases) {
        TMatchMosaic t(c.x, c.y);
        t.Cells(Grey(100));
        t.Image(Grey(100));
        AssignAll(t, 0);
        t.M.UseChars = true;
        t.M.UseCharsText = c.text;
        EXPECT_EQ(AssignCharacters(t.M), "");
        EXPECT_EQ(Chars(t), c.expected) << c.text;
    }
}

TEST(MatchingCharacters, TextSkipsEmptyAndUnassignedCells) {
    TMatchMosaic t(3, 1);
    t.Cells(Grey(100));
    t.Image(Grey(100));
    AssignAll(t, 0);
    t.M.SourceCells->GetItem(0)->Assigned = -1;
    t.M.UseChars = true;
    t.M.UseCharsText = "XYZ";
    AssignCharacters(t.M);
    EXPECT_EQ(Chars(t), ".XY");
}

TEST(MatchingCharacters, AsciiArtTakesTheGlyphCodesAndWritesTheText) {
    test::ScratchFolder home;
    test::ScopedEnv env("TESSARION_HOME", home.Path() + "/");
    TMatchMosaic t(2, 2);
    t.Cells(Grey(100));
    t.Image(Grey(10), 0, "/glyphs/65.bmp");
    t.Image(Grey(200), 0, "/glyphs/35.bmp");
    const int chosen[4] = {1, 0, -1, 1};
    for (int g = 0; g < 4; ++g) t.M.SourceCells->GetItem(g)->Assigned = chosen[g];
    t.M.UseAscii = true;
    t.M.UseChars = true;
    const std::string text = AssignCharacters(t.M);
    EXPECT_EQ(text, "#A\r\n#");
    EXPECT_EQ(Chars(t), "#A.#");
    EXPECT_EQ(t.Assigned(), (std::vector<int>{0, 0, -1, 0}));
    EXPECT_EQ(t.M.CellImages->Name(0), home.Path() + "/Images/chars/_temp_ascii_art.bmp");
    std::ifstream in(home.Path() + "/ASCII_ART.txt", std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(file.str(), text);
}

TEST(MatchingCharacters, AsciiArtStopsAtANameThatIsNoNumber) {
    test::ScratchFolder home;
    test::ScopedEnv env("TESSARION_HOME", home.Path() + "/");
    TMatchMosaic t(3, 1);
    t.Cells(Grey(100));
    t.Image(Grey(10), 0, "66.bmp");
    t.Image(Grey(10), 0, "photo.bmp");
    const int chosen[3] = {0, 1, 0};
    for (int g = 0; g < 3; ++g) t.M.SourceCells->GetItem(g)->Assigned = chosen[g];
    t.M.UseAscii = true;
    EXPECT_EQ(AssignCharacters(t.M), "B");
    EXPECT_EQ(Chars(t), "B..");
}

// ---- Movie threshold -----------------------------------------------------------------------

struct MovieFrame {
    TMatchMosaic T;
    MovieFrame(const std::vector<PixelColour>& cells, const std::vector<int>& assigned, int images) : T(int(cells.size()), 1) {
        for (PixelColour c : cells) T.Cell(c);
        for (int k = 0; k < images; ++k) T.Image(Grey(10 * k));
        for (std::size_t g = 0; g < assigned.size(); ++g) T.M.SourceCells->GetItem(int(g))->Assigned = assigned[g];
        T.M.VideoRendering = true;
        T.M.UseVideoThreshold = true;
        T.M.VideoMinChangeCellChange = 10;
        T.M.VideoMaxChangeCellChange = 100;
        T.M.VideoMinChangeCellInterval = 3;
    }
    std::vector<int> Keep() const {
        std::vector<int> out;
        for (int g = 0; g < T.M.SourceCells->Count(); ++g) out.push_back(T.M.SourceCells->GetItem(g)->WorkB);
        return out;
    }
};

TEST(MatchingMovie, CellsKeepTheirImageUnlessTheSourceChangedEnough) {
    test::ScratchFolder tmp;
    test::ScopedEnv env("TMPDIR", tmp.Path());
    std::filesystem::remove(MovieFramePath());
    // Frame 1 only writes the frame memory.
    MovieFrame first({Grey(100), Grey(100), Grey(100), Grey(100), Grey(100)}, {2, 2, 2, 2, -1}, 6);
    ApplyMovieThreshold(first.T.M);
    EXPECT_EQ(first.T.Assigned(), (std::vector<int>{2, 2, 2, 2, -1}));
    ASSERT_TRUE(std::filesystem::exists(MovieFramePath()));

    // Frame 2: cell 0 got the same image; cell 1 changed a lot; cell 2 a little; cell 3 a
    // middling amount (sent back while the interval is not reached); cell 4 had no image before.
    const PixelColour middling = Grey(125); // sqrt(distance to grey 100) = 74.97, between 10 and 100
    const PixelColour much = MakePixel(255, 255, 0), little = Grey(101);
    MovieFrame second({Grey(100), much, little, middling, Grey(100)}, {2, 4, 5, 5, 3}, 6);
    second.T.M.VideoCellImageSequence = true;
    ApplyMovieThreshold(second.T.M);
    // The successor of 2 with the image sequence is 3.
    EXPECT_EQ(second.T.Assigned(), (std::vector<int>{3, 4, 3, 3, 3}));
    EXPECT_EQ(second.Keep(), (std::vector<int>{1, 0, 1, 1, 0}));
    // Cells sent back take the previous frame's average.
    EXPECT_EQ(second.T.M.SourceCells->GetItem(2)->Average, Grey(100));
    EXPECT_EQ(second.T.M.SourceCells->GetItem(1)->Average, much);
}

TEST(MatchingMovie, SuccessorWrapsBeforeTheLastImage) {
    test::ScratchFolder tmp;
    test::ScopedEnv env("TMPDIR", tmp.Path());
    std::filesystem::remove(MovieFramePath());
    MovieFrame first({Grey(100)}, {4}, 6);
    ApplyMovieThreshold(first.T.M);
    MovieFrame second({Grey(100)}, {4}, 6);
    second.T.M.VideoCellImageSequence = true;
    ApplyMovieThreshold(second.T.M);
    EXPECT_EQ(second.T.Assigned(), (std::vector<int>{0})); // 4 + 1 >= 6 - 1
}

TEST(MatchingMovie, AFrameMemoryNamingMissingImagesIsIgnored) {
    test::ScratchFolder tmp;
    test::ScopedEnv env("TMPDIR", tmp.Path());
    std::filesystem::remove(MovieFramePath());
    MovieFrame first({Grey(100), Grey(100)}, {5, 5}, 6);
    ApplyMovieThreshold(first.T.M);
    // The next frame has only two images: index 5 would point past them.
    MovieFrame second({Grey(100), Grey(100)}, {1, 0}, 2);
    ApplyMovieThreshold(second.T.M);
    EXPECT_EQ(second.T.Assigned(), (std::vector<int>{1, 0}));
    EXPECT_EQ(second.Keep(), (std::vector<int>{0, 0}));
    // It was replaced by this frame.
    MovieFrame third({Grey(100), Grey(100)}, {1, 1}, 2);
    ApplyMovieThreshold(third.T.M);
    // Cell 0 kept its image; cell 1 changed image without a change of colour: back to image 0.
    EXPECT_EQ(third.T.Assigned(), (std::vector<int>{1, 0}));
    EXPECT_EQ(third.Keep(), (std::vector<int>{1, 1}));
}

} // namespace
} // namespace tess
