/*
 * Runs the command-line program's zoom command, and render's --zoom option, on pictures made in a
 * temporary folder, and checks the files and output they give. Before each test the fixture writes
 * a flat 300 by 200 JPEG, and RunCli runs one command line in a given folder and returns its exit
 * status and output. The tests cover a .dzi and an OpenZoom layout, refused usage, a missing
 * destination folder, and a render whose own pyramid must match one cut later from its finished
 * target.
 */
#include "CliRun.h"

#include "imaging/ImageWrite.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

using namespace tess;
namespace fs = std::filesystem;

namespace {

class CliZoom : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.Path();
        fs::create_directories(dir_ + "/out");
        // One flat colour is enough, because these tests look at which files exist and not at
        // their pixels.
        TFastDIB picture(300, 200, 24);
        picture.Fill(MakePixel(200, 100, 50));
        ASSERT_TRUE(WriteImageFileInBands(picture, dir_ + "/pic.jpg", 50));
    }
    tess::test::TTempFolder temp_{"tess-cli-zoom"};
    std::string dir_;
};

TEST_F(CliZoom, WritesThePyramidAndPrintsThePage) {
    struct Case {
        std::string flags, descriptor, tile;
    };
    // With --tile 128, level 9 (2^9 = 512 ≥ 300) of the 300 by 200 picture has ceil(300/128) = 3
    // columns and ceil(200/128) = 2 rows, so 2_1 is its last tile; the default tile size still
    // gives a second column, 1_0.
    const Case cases[] = {
        {"", "pic/pic.dzi", "pic/pic_files/9/1_0.jpg"},
        {"--format openzoom --png --tile 128", "pic/pic.xml", "pic/pic_files/9/2_1.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Clears the previous case's pyramid so each case's checks see only its own files.
        fs::remove_all(dir_ + "/out/pic");
        const CliRun r = RunCli("zoom '" + dir_ + "/pic.jpg' --out '" + dir_ + "/out' " + c.flags, dir_);
        ASSERT_EQ(r.status, 0) << r.out;
        // Only the page's path is printed, with one newline, and nothing else.
        EXPECT_EQ(r.out, dir_ + "/out/pic/index.htm\n");
        EXPECT_TRUE(fs::exists(dir_ + "/out/" + c.descriptor));
        EXPECT_TRUE(fs::exists(dir_ + "/out/" + c.tile));
        // Level 0 is the single tile 0_0, written in the same format as the case's other tiles.
        EXPECT_TRUE(fs::exists(dir_ + "/out/pic/pic_files/0/0_0" + fs::path(c.tile).extension().string()));
    }
}

// Both command lines name a real picture, so the refusal comes from the flags: an unknown format
// and a tile size of 20.
TEST_F(CliZoom, RefusesBadUsage) {
    for (const std::string& args : {"zoom '" + dir_ + "/pic.jpg' --out '" + dir_ + "/out' --format zoomify",
                                    "zoom '" + dir_ + "/pic.jpg' --out '" + dir_ + "/out' --tile 20"}) {
        SCOPED_TRACE(args);
        const CliRun r = RunCli(args, dir_);
        EXPECT_EQ(r.status, 2) << r.out;
        // A refused run writes no pyramid folder at all.
        EXPECT_FALSE(fs::exists(dir_ + "/out/pic"));
    }
}

// A destination folder that is missing is made, with its parents, as a target's folder is.
TEST_F(CliZoom, AMissingDestinationFolderIsMade) {
    const CliRun r = RunCli("zoom '" + dir_ + "/pic.jpg' --out '" + dir_ + "/new/web'", dir_);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir_ + "/new/web/pic/index.htm"));
}

// The render's own rows give the same pyramid as the finished target file.
TEST_F(CliZoom, RenderZoomEqualsThePyramidOfItsTarget) {
    fs::create_directories(dir_ + "/cells");
    const PixelColour colours[4] = {MakePixel(0, 250, 0), MakePixel(250, 250, 250), MakePixel(250, 0, 0),
                                    MakePixel(0, 0, 250)};
    for (int i = 0; i < 4; ++i) {
        TFastDIB pic(12, 12, 24);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) pic.SetPixel(y, x, colours[(i + x / 6 + y / 4) % 4]);
        ASSERT_TRUE(WriteImageFileInBands(pic, dir_ + "/cells/c" + std::to_string(i) + ".bmp", 12));
    }
    TFastDIB src(80, 60, 24);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) src.SetPixel(y, x, colours[(x / 20 + y / 15) % 4]);
    ASSERT_TRUE(WriteImageFileInBands(src, dir_ + "/source.bmp", 60));
    // Writes the pattern files into dir_/patterns; the hexagon variant below reads HEXAGON.MPD
    // from there.
    ASSERT_EQ(RunCli("patterns '" + dir_ + "/patterns'").status, 0);
    const std::string hexagons = "--set CellType=1 --set PatternName='" + dir_ + "/patterns/HEXAGON.MPD'";
    // Three variants: the defaults, banded rendering with Antialias=2, and hexagon cells from a
    // pattern file.
    for (const std::string& extra : {std::string(), std::string("--bands --set Antialias=2"), hexagons}) {
        SCOPED_TRACE(extra);
        fs::remove_all(dir_ + "/out");
        fs::remove_all(dir_ + "/again");
        fs::create_directories(dir_ + "/out");
        fs::create_directories(dir_ + "/again");
        const CliRun r = RunCli("render --source '" + dir_ + "/source.bmp' --cells '" + dir_ + "/cells' --target '" +
                                    dir_ + "/m.png' --set CellCountX=23 --set CellCountY=13 --set CellWidth=13 " +
                                    "--set CellHeight=11 --set MinCellDistance=0 -q --zoom-png --zoom '" + dir_ +
                                    "/out' " + extra,
                                dir_);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(dir_ + "/out/m/index.htm\n"), std::string::npos) << r.out;
        // --no-page leaves out the page, and only the tiles under m_files are compared.
        ASSERT_EQ(RunCli("zoom '" + dir_ + "/m.png' --png --no-page --out '" + dir_ + "/again'").status, 0);
        int tiles = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir_ + "/again/m/m_files")) {
            if (!e.is_regular_file()) continue;
            const std::string rel = fs::relative(e.path(), dir_ + "/again/m").string();
            // Every tile cut from the finished file must equal, byte for byte, the tile at the
            // same relative path that the render wrote.
            EXPECT_EQ(ReadAll(dir_ + "/out/m/" + rel), ReadAll(e.path().string())) << rel;
            ++tiles;
        }
        // More than nine tiles means the comparison covered several levels and not just the few
        // smallest ones.
        EXPECT_GT(tiles, 9);
    }
}

} // namespace
