#include "patterns/ShippedPatterns.h"
#include "PatternPreview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace tess;
namespace fs = std::filesystem;

namespace {

fs::path TempFolder(const std::string& name) {
    const fs::path p = fs::temp_directory_path() / ("tess_patterns_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(p);
    return p;
}

// Image size per pattern at which the shapes have their natural proportions and every
// step of the placement rule is a whole number of pixels.
struct Look {
    const char* file;
    int w, h;
};
constexpr Look kLooks[] = {{"RECTANGLE.MPD", 80, 60}, {"BRICKS.MPD", 200, 50},   {"HEXAGON.MPD", 200, 116},
                           {"TRIANGLE.MPD", 100, 86}, {"DIAMOND.MPD", 200, 100}, {"PUZZLE.MPD", 100, 100}};

} // namespace

TEST(ShippedPatterns, TheSetIsComplete) {
    std::set<std::string> names;
    for (const auto& p : MakeShippedPatterns()) names.insert(p.FileName);
    EXPECT_EQ(names, (std::set<std::string>{"RECTANGLE.MPD", "BRICKS.MPD", "HEXAGON.MPD", "TRIANGLE.MPD",
                                            "DIAMOND.MPD", "PUZZLE.MPD"}));
}

TEST(ShippedPatterns, WrittenFilesLoadBackUnchanged) {
    const fs::path dir = TempFolder("pat") / "Pat";
    std::string error;
    ASSERT_TRUE(WriteShippedPatterns(dir.string(), &error)) << error;
    for (const auto& p : MakeShippedPatterns()) {
        const fs::path file = dir / p.FileName;
        ASSERT_TRUE(fs::exists(file)) << p.FileName;
        EXPECT_LT(fs::file_size(file), 40000u) << p.FileName; // small: 1-bit shapes compress well
        TPatternDefinition loaded;
        const TPatternReadResult r = LoadPatternFile(file.string(), loaded);
        ASSERT_TRUE(r.Ok()) << p.FileName << ": " << r.Message;
        EXPECT_EQ(EncodePatternDefinition(loaded), EncodePatternDefinition(p.Definition)) << p.FileName;
        for (const TPatternNode* n : PatternNodesInFileOrder(loaded)) {
            if (n->Kind() != pkPattern) continue;
            EXPECT_EQ(n->Record.Format, 1) << p.FileName << " " << n->Name();
            const TFastDIB img = DecodePatternImage(*n);
            EXPECT_EQ(img.Width(), kShippedImageSize) << p.FileName;
            EXPECT_EQ(img.Height(), kShippedImageSize) << p.FileName;
        }
    }
    fs::remove_all(dir.parent_path());
}

TEST(ShippedPatterns, ExistingFilesAreKeptUnlessOverwriting) {
    const fs::path dir = TempFolder("keep");
    fs::create_directories(dir);
    { std::ofstream(dir / "RECTANGLE.MPD") << "mine"; }
    ASSERT_TRUE(WriteShippedPatterns(dir.string()));
    EXPECT_EQ(fs::file_size(dir / "RECTANGLE.MPD"), 4u);
    EXPECT_TRUE(fs::exists(dir / "PUZZLE.MPD"));
    ASSERT_TRUE(WriteShippedPatterns(dir.string(), nullptr, true));
    EXPECT_GT(fs::file_size(dir / "RECTANGLE.MPD"), 4u);
    fs::remove_all(dir);
}

// A file that still holds what an earlier version shipped is replaced by the current shape;
// anything else that exists is the user's and stays.
TEST(ShippedPatterns, CopiesOfAnEarlierSetAreBroughtUpToDate) {
    const fs::path dir = TempFolder("earlier");
    ASSERT_TRUE(WriteShippedPatterns(dir.string()));
    const auto all = MakeShippedPatterns();
    const auto named = [&](const std::string& name) -> const TPatternDefinition& {
        return std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.FileName == name; })->Definition;
    };
    // Stand-ins for old copies: both hold the rectangle; only the bricks file's is an earlier shipped one.
    const TPatternDefinition& rectangle = named("RECTANGLE.MPD");
    ASSERT_TRUE(SavePatternFile((dir / "BRICKS.MPD").string(), rectangle));
    ASSERT_TRUE(SavePatternFile((dir / "HEXAGON.MPD").string(), rectangle));
    std::string error;
    ASSERT_TRUE(WriteShippedPatterns(dir.string(), &error, false, {IdentityOf("BRICKS.MPD", rectangle)})) << error;
    const auto loaded = [&](const std::string& name) {
        TPatternDefinition d;
        EXPECT_TRUE(LoadPatternFile((dir / name).string(), d).Ok()) << name;
        return EncodePatternDefinition(d);
    };
    EXPECT_EQ(loaded("BRICKS.MPD"), EncodePatternDefinition(named("BRICKS.MPD")));
    EXPECT_EQ(loaded("HEXAGON.MPD"), EncodePatternDefinition(rectangle));
    // The program's own list names files of the set, and none of them as shipped now.
    for (const TShippedIdentity& e : EarlierShippedPatterns()) {
        const TShippedIdentity now = IdentityOf(e.FileName, named(e.FileName));
        EXPECT_FALSE(now.Size == e.Size && now.Crc == e.Crc) << e.FileName;
    }
    fs::remove_all(dir);
}

// Lays every shipped pattern out on a 12 x 10 grid, checks that no pixel of the whole
// picture is left uncovered (the edges are cut straight) or covered twice, and writes a
// picture of each for a look by eye (cells in random flat colours on black; a pixel covered
// twice would be white).
TEST(ShippedPatterns, ShapesInterlockWithoutGapsOrOverlaps) {
    const fs::path out = fs::path(TESS_BIN_DIR).parent_path() / "pattern-previews";
    fs::create_directories(out);
    const auto all = MakeShippedPatterns();
    for (const Look& look : kLooks) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.FileName == look.file; });
        ASSERT_NE(it, all.end()) << look.file;
        const int cols = 12, rows = 10;
        const preview::Layout l = preview::Build(it->Definition, cols, rows, look.w, look.h);
        const preview::Canvas cv = preview::Draw(l);
        const preview::Fit whole = preview::Check(cv, 0, 0, cv.Width, cv.Height);
        EXPECT_GT(whole.Pixels, 10000) << look.file;
        EXPECT_EQ(whole.Gaps, 0) << look.file;
        EXPECT_EQ(whole.Overlaps, 0) << look.file;
        std::string name = look.file;
        name = name.substr(0, name.size() - 4) + ".png";
        EXPECT_TRUE(preview::WritePng(cv, (out / name).string())) << name;
    }
}

// A pattern named as the user writes it is found from any current folder; the shipped ones by
// their name alone, written into the work folder's "Pat" when it lacks them.
TEST(ShippedPatterns, NamesAreFoundFromAnyFolder) {
    const fs::path work = TempFolder("find");
    fs::create_directories(work / "Pat");
    std::ofstream(work / "Pat" / "Own.mpd") << "not read here";
    const fs::path elsewhere = TempFolder("cwd");
    fs::create_directories(elsewhere);
    const fs::path before = fs::current_path();
    fs::current_path(elsewhere);
    const std::string w = work.string() + "/";
    struct Case {
        std::string name, found;
    };
    const Case cases[] = {
        {"Pat/Own.mpd", w + "Pat/Own.mpd"},
        {"own.MPD", w + "Pat/Own.mpd"},
        {"HEXAGON.MPD", w + "Pat/HEXAGON.MPD"},
        {"Pat/hexagon.mpd", w + "Pat/HEXAGON.MPD"},
        {(work / "Pat" / "Own.mpd").string(), (work / "Pat" / "Own.mpd").string()},
        {"NoSuch.mpd", "NoSuch.mpd"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FindPatternFile(c.name, w), c.found) << c.name;
    EXPECT_TRUE(fs::exists(work / "Pat" / "PUZZLE.MPD")); // the shipped set was written
    fs::current_path(before);
    fs::remove_all(work);
    fs::remove_all(elsewhere);
}

// A start writes again whichever shipped file is missing (and draws nothing when none is).
TEST(ShippedPatterns, AMissingFileIsWrittenAgain) {
    const fs::path folder = TempFolder("missing");
    ASSERT_TRUE(WriteShippedPatterns(folder.string()));
    for (const auto& p : MakeShippedPatterns()) {
        fs::remove(folder / p.FileName);
        ASSERT_TRUE(WriteShippedPatterns(folder.string()));
        EXPECT_TRUE(fs::exists(folder / p.FileName)) << p.FileName;
    }
    fs::remove_all(folder);
}
