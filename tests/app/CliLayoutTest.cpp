// `tessarion-cli layout`: the pattern test drawing from the command line.
#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"
#include "patterns/ShippedPatterns.h"

#include "CliRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Result = CliRun;
// Every layout run goes through here, and the third argument to RunCli names the file whose text
// comes back as r.err, so tests can check standard error apart from standard output.
CliRun Cli(const std::string& args, const std::filesystem::path& errFile) { return RunCli(args, "", errFile.string()); }

class CliLayout : public testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps separate test processes from sharing, or
        // deleting, each other's scratch folder.
        dir_ = std::filesystem::temp_directory_path() / ("tess_cli_layout_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        // The pattern files are written into the scratch folder, so the tests need no pattern from
        // the source tree. A failed ASSERT here stops the test before it runs.
        ASSERT_TRUE(tess::WriteShippedPatterns(dir_.string()));
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload makes a failed removal quiet, so teardown never throws.
        std::filesystem::remove_all(dir_, ec);
    }
    Result Run(const std::string& args) { return Cli(args, dir_ / "stderr.txt"); }
    // The path is single-quoted so that it stays one word in the argument string even if the
    // temporary folder's path holds spaces.
    std::string Pattern(const char* name) const { return "'" + (dir_ / name).string() + "'"; }
    std::string Out(const char* name) const { return "'" + (dir_ / name).string() + "'"; }

    std::filesystem::path dir_;
};

} // namespace

// Each bad command line must exit with status 2, print exactly one line on standard error that
// names the offending option or value, and write no picture.
TEST_F(CliLayout, UsageErrorsGiveOneLineAndExit2) {
    const std::string pat = "--pattern " + Pattern("RECTANGLE.MPD");
    struct Case {
        std::string args;
        const char* mentions;
    };
    // The cases are: no pattern, no output, a zero cell count, a single cell count, a word where a
    // number belongs, a zero gap, an unknown rotation mode, an unknown colour, an unknown setting,
    // a setting value that is not a boolean, and an unknown option.
    const Case cases[] = {
        {"layout --out x.png", "--pattern"},
        {"layout " + pat, "--out"},
        {"layout " + pat + " --out x.png --cells 0 4", "--cells"},
        {"layout " + pat + " --out x.png --cells 4", "--cells"},
        {"layout " + pat + " --out x.png --cell-size 10 ten", "ten"},
        {"layout " + pat + " --out x.png --gap 0", "--gap"},
        {"layout " + pat + " --out x.png --rotation 10 Spiral", "Spiral"},
        {"layout " + pat + " --out x.png --border-color green", "green"},
        {"layout " + pat + " --out x.png --set NoSuchThing=1", "NoSuchThing"},
        {"layout " + pat + " --out x.png --set BorderResize=perhaps", "BorderResize"},
        {"layout " + pat + " --out x.png --wobble", "--wobble"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        // Counting newlines checks the one-line rule: an empty message gives 0, and a message plus
        // usage text gives more than 1.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        // x.png is relative, so this looks in the test process's working directory, where a
        // wrongly accepted run would have written it.
        EXPECT_FALSE(std::filesystem::exists("x.png"));
    }
}

TEST_F(CliLayout, DrawsThePatternTestPicture) {
    const Result r = Run("layout --pattern " + Pattern("RECTANGLE.MPD") + " --cells 4 3 --cell-size 30 20 --out " +
                         Out("rect.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Standard output gives the picture's width and height, then the cell size that was asked for.
    EXPECT_EQ(r.out, "123 63 cell 30 20\n");
    tess::TFastDIB pic;
    tess::ReadImage((dir_ / "rect.png").string(), pic);
    ASSERT_EQ(pic.Width(), 123);
    ASSERT_EQ(pic.Height(), 63);
    // Cell (0, 0) fills surface rows 1..20 and columns 0..29, with a black 2-pixel border.
    const auto at = [&](int x, int y) { return pic.GetPixel(pic.Height() - 1 - y, x); };
    // Column 1 lies inside the 2-pixel border, so it is black.
    EXPECT_EQ(at(1, 10), 0u);
    EXPECT_NE(at(15, 10), 0u);
    EXPECT_EQ(at(15, 0), 0u); // the canvas's black above the first row
}

// Each shipped pattern is drawn with every variation switched on. Success means exit 0 and nothing
// at all on standard error, not even a warning.
TEST_F(CliLayout, EveryShippedPatternWithVariationsOn) {
    for (const char* name : {"RECTANGLE.MPD", "BRICKS.MPD", "HEXAGON.MPD", "TRIANGLE.MPD", "DIAMOND.MPD", "PUZZLE.MPD"}) {
        const Result r = Run("layout --pattern " + Pattern(name) +
                             " --cells 6 4 --cell-size 40 40 --border 3 --border-color 0x00FFFF --3d --gap 110"
                             " --jitter 10 --rotation 12 \"Random both\" --erode 5 --erode-random"
                             " --shadows 4 4 50 2 --out " +
                             Out("all.png"));
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_TRUE(r.err.empty()) << name << ": " << r.err;
    }
}

TEST_F(CliLayout, AHugeLayoutIsRefusedBeforeItsTablesAreBuilt) {
    // 100 million cells once took gigabytes of per-cell tables before the size check.
    const Result r = Run("layout --pattern " + Pattern("HEXAGON.MPD") + " --out " + Out("huge.png") +
                         " --cells 10000 10000");
    // A 10000 x 10000 layout must be refused with status 1 and a size estimate, and no file may be
    // left behind.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("would be about"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "huge.png"));
}

TEST_F(CliLayout, AMissingOrBrokenPatternFailsWithoutAPicture) {
    Result r = Run("layout --pattern " + Pattern("NONE.MPD") + " --out " + Out("none.png"));
    EXPECT_EQ(r.status, 1);
    // The message must name the missing pattern file.
    EXPECT_NE(r.err.find("NONE.MPD"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "none.png"));

    {
        // The file starts with a plausible tag but holds no valid pattern data, so the parser has
        // to reject it rather than just failing to open it.
        FILE* f = std::fopen((dir_ / "BROKEN.MPD").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("SPIS garbage", f);
        std::fclose(f);
    }
    r = Run("layout --pattern " + Pattern("BROKEN.MPD") + " --out " + Out("broken.png"));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "broken.png"));
}
