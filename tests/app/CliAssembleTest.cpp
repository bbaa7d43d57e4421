// The render command end to end: a photo mosaic and a tile mosaic written from a small source
// and four plain cell images, strips, and the one-line refusals.
#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"

#include "CliRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <iterator>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using tess::MakePixel;
using tess::PixelColour;


// Quadrants of the source, top-left, top-right, bottom-left, bottom-right; one cell image each.
const PixelColour kQuadrant[4] = {MakePixel(0, 250, 0), MakePixel(250, 250, 250), MakePixel(250, 0, 0),
                                  MakePixel(0, 0, 250)};

// Each test gets its own temporary folder holding four plain cell images in "cells", an empty
// "empty" folder and an 80 x 80 source whose quadrants carry the four cell colours, so the right
// image for every photo-mosaic cell is known in advance.
class CliAssemble : public testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.Path();
        std::filesystem::create_directories(dir_ + "/cells");
        std::filesystem::create_directories(dir_ + "/empty");
        for (int i = 0; i < 4; ++i) {
            tess::TFastDIB pic(12, 12, 24);
            pic.Fill(kQuadrant[i]);
            // c0..c3 are 12 x 12 squares of one quadrant colour each; with one colour per image, a
            // cell can only show the expected colour when it came from that quadrant's image.
            ASSERT_TRUE(tess::WriteImageFileInBands(pic, dir_ + "/cells/c" + std::to_string(i) + ".bmp", 12));
        }
        tess::TFastDIB src(80, 80, 24);
        for (int row = 0; row < 80; ++row)
            for (int x = 0; x < 80; ++x) {
                // Row 0 is the bottom of the picture, so rows 40..79 are the top half and take
                // quadrant 0 or 1: row 79, x 10 gives q = 0, while row 5, x 70 gives q = 2 + 1 =
                // 3.
                const int q = (row >= 40 ? 0 : 2) + (x < 40 ? 0 : 1); // rows are stored bottom-up
                src.SetPixel(row, x, kQuadrant[q]);
            }
        ASSERT_TRUE(tess::WriteImageFileInBands(src, dir_ + "/source.bmp", 80));
    }

    CliRun Cli(const std::string& args) const {
        // Every command-line run uses dir_ as its folder, so the files it reads and writes stay
        // inside the test's temporary folder.
        return RunCli(args, dir_);
    }
    // 8 x 8 cells of 10 pixels, no borders, repeats allowed anywhere.
    std::string Render(const std::string& target, const std::string& extra = "") const {
        // With 8 x 8 cells of 10 pixels the result is 80 x 80, the size of the source, and each
        // 40-pixel source quadrant covers exactly 4 x 4 cells.
        return "render --source '" + dir_ + "/source.bmp' --cells '" + dir_ + "/cells' --target '" + dir_ + "/" +
               target + "' --set CellCountX=8 --set CellCountY=8 --set CellWidth=10 --set CellHeight=10 " +
               "--set UseBorders=False --set MinCellDistance=0 " + extra;
    }
    tess::TFastDIB Read(const std::string& name) const {
        tess::TFastDIB b;
        tess::ReadImage(dir_ + "/" + name, b);
        return b;
    }
    // Declared before dir_, which SetUp fills from its path.
    tess::test::TTempFolder temp_{"tess-cli-asm"};
    std::string dir_;
};

// Turns a top-down y into the bottom-up row index: in an 80-pixel-high picture y = 0 reads row 79.
PixelColour At(const tess::TFastDIB& b, int x, int y) { return b.GetPixel(b.Height() - 1 - y, x); }

TEST_F(CliAssemble, PhotoMosaicEveryCellFromItsQuadrantsImage) {
    // Runs whole and with --bands, each into BMP, PNG and TIFF; all three formats keep pixels
    // unchanged, so every pixel can be compared for equality.
    for (const char* mode : {"", "--bands"})
        for (const char* target : {"photo.bmp", "photo.png", "photo.tif"}) {
            const CliRun r = Cli(Render(target, mode));
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_NE(r.out.find(dir_ + "/" + target), std::string::npos) << "says where the result is: " << r.out;
            const tess::TFastDIB out = Read(target);
            ASSERT_EQ(out.Width(), 80) << target;
            ASSERT_EQ(out.Height(), 80) << target;
            for (int cy = 0; cy < 8; ++cy)
                for (int cx = 0; cx < 8; ++cx) {
                    // Cell rows 0..3 are the top 40 pixels and cell columns 0..3 the left 40: the
                    // cell at cx 5, cy 2 wants quadrant 1.
                    const PixelColour want = kQuadrant[(cy < 4 ? 0 : 2) + (cx < 4 ? 0 : 1)];
                    for (int y = cy * 10; y < cy * 10 + 10; ++y)
                        for (int x = cx * 10; x < cx * 10 + 10; ++x)
                            ASSERT_EQ(At(out, x, y), want) << target << " " << mode << " at " << x << "," << y;
                }
        }
}

TEST_F(CliAssemble, StripsAreWholeCellRowsInNumberedFiles) {
    // The 8 cell rows go into three strips of 2, 2 and 4 rows, the last taking what remains; no
    // file with the target's own name is written.
    const CliRun r = Cli(Render("s.png", "--set NumberOfParts=3")); // Trunc(8.9 / 3) = 2: rows 2, 2, 4
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/s.png"));
    const int rows[3] = {2, 2, 4};
    int top = 0;
    for (int i = 0; i < 3; ++i) {
        const tess::TFastDIB strip = Read("s_part_" + std::to_string(i + 1) + ".png");
        ASSERT_EQ(strip.Width(), 80);
        ASSERT_EQ(strip.Height(), rows[i] * 10);
        // Samples column 5, in the left half, every 5 pixels: strip 2 starts 20 pixels down, so
        // its y = 15 is picture row 35, still quadrant 0; strip 3 starts at 40 and is quadrant 2
        // throughout.
        for (int y = 0; y < strip.Height(); y += 5)
            EXPECT_EQ(At(strip, 5, y), kQuadrant[top + y < 40 ? 0 : 2]) << i << " " << y;
        // top is the picture row where the next strip begins, the sum of the strip heights so far.
        top += strip.Height();
    }
}

TEST_F(CliAssemble, TileMosaicThroughAShippedPattern) {
    // The patterns command writes the shipped definitions into dir_/pat, so HEXAGON.MPD exists for
    // both runs below.
    ASSERT_EQ(Cli("patterns '" + dir_ + "/pat'").status, 0);
    for (const char* mode : {"", "--bands"}) {
        // CellType=1 renders pattern cells; a grey background is set so that any pixel no cell
        // covers can be counted below. The setting name is spelled as the program spells it.
        const CliRun r = Cli(Render("tile.bmp", std::string(mode) + " --set CellType=1 --set PatternName='" + dir_ +
                                                    "/pat/HEXAGON.MPD' --set CropToShape=True --set BackgoundColor=0x404040"));
        ASSERT_EQ(r.status, 0) << r.out;
        const tess::TFastDIB out = Read("tile.bmp");
        // The size of a tile mosaic is not asserted exactly, only that it is large enough for the
        // quarter points below to lie well inside each quadrant.
        ASSERT_GT(out.Width(), 60);
        ASSERT_GT(out.Height(), 60);
        // The middle of every quadrant lies inside cells measured there.
        const int w = out.Width(), h = out.Height();
        EXPECT_EQ(At(out, w / 4, h / 4), kQuadrant[0]) << mode;
        EXPECT_EQ(At(out, 3 * w / 4, h / 4), kQuadrant[1]) << mode;
        EXPECT_EQ(At(out, w / 4, 3 * h / 4), kQuadrant[2]) << mode;
        EXPECT_EQ(At(out, 3 * w / 4, 3 * h / 4), kQuadrant[3]) << mode;
        // The hexagons fill the whole picture: the edge rows and columns are cut straight.
        int background = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) background += At(out, x, y) == MakePixel(0x40, 0x40, 0x40);
        EXPECT_EQ(background, 0) << mode;
    }
}

// The same render with 1, 3 and 0 threads must give byte-identical JPEG files, for a plain photo
// mosaic, a banded one in two strips and a hexagon tile mosaic.
TEST_F(CliAssemble, TheThreadSettingNeverChangesThePicture) {
    // Cell pictures of varied content, so that measuring order and decoding ahead matter.
    std::filesystem::create_directories(dir_ + "/varied");
    for (int i = 0; i < 40; ++i) {
        tess::TFastDIB pic(16, 12, 24);
        for (int row = 0; row < 12; ++row)
            for (int x = 0; x < 16; ++x)
                pic.SetPixel(row, x, MakePixel((i * 37 + x * 9) & 255, (i * 71 + row * 13) & 255, (i * 23 + x * row) & 255));
        ASSERT_TRUE(tess::WriteImageFileInBands(pic, dir_ + "/varied/v" + std::to_string(i) + ".bmp", 12));
    }
    auto readBytes = [&](const std::string& name) {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const char* kind : {"", "--bands --set NumberOfParts=2", "--set CellType=1 --set PatternName=PAT"}) {
        std::string extra = kind;
        // Only the tile case holds the placeholder PAT; the shipped patterns are written first and
        // PAT becomes the quoted path of HEXAGON.MPD.
        if (const auto at = extra.find("PAT"); at != std::string::npos) {
            ASSERT_EQ(Cli("patterns '" + dir_ + "/pat'").status, 0);
            extra.replace(at, 3, "'" + dir_ + "/pat/HEXAGON.MPD'");
        }
        std::string first;
        for (const char* threads : {"1", "3", "0"}) {
            const std::string target = std::string("threads") + threads + ".jpg";
            const std::string args = "render --source '" + dir_ + "/source.bmp' --cells '" + dir_ + "/varied' --target '" +
                                     dir_ + "/" + target + "' --set CellCountX=8 --set CellCountY=8 --set CellWidth=10 " +
                                     "--set CellHeight=10 --threads " + threads + " " + extra;
            const CliRun r = Cli(args);
            ASSERT_EQ(r.status, 0) << r.out;
            const bool strips = extra.find("NumberOfParts") != std::string::npos;
            // With strips the second part file is compared, otherwise the target itself.
            const std::string bytes = readBytes(strips ? std::string("threads") + threads + "_part_2.jpg" : target);
            ASSERT_FALSE(bytes.empty()) << kind;
            // The first thread count's bytes become the reference that the later two must equal.
            if (first.empty()) first = bytes;
            else EXPECT_TRUE(bytes == first) << kind << " with --threads " << threads;
        }
    }
    // A thread count that is no number is bad usage, exit status 2.
    EXPECT_EQ(Cli(Render("x.bmp", "--threads many")).status, 2);
}

TEST_F(CliAssemble, WhatTheUserGaveMustExistOneLineAndNonZero) {
    // A plain file, so a target below file.bmp has a parent that is not a folder.
    ASSERT_TRUE(tess::WriteImageFileInBands(tess::TFastDIB(2, 2, 24), dir_ + "/file.bmp", 2));
    struct Case {
        std::string args;
        const char* says;
    };
    const std::string cells = " --cells '" + dir_ + "/cells'";
    const std::string source = " --source '" + dir_ + "/source.bmp'";
    // In order: a source file that does not exist, no source given, an empty cell folder, no cell
    // folder given, a target below a file, a target that is a folder, and 700 cells of 100 pixels,
    // 70,000 pixels wide, whose message names 65500.
    const Case cases[] = {
        {"render --source '" + dir_ + "/none.jpg'" + cells + " --target '" + dir_ + "/o.jpg'", "does not exist"},
        {"render" + cells + " --target '" + dir_ + "/o.jpg'", "no source image"},
        {"render" + source + " --cells '" + dir_ + "/empty' --target '" + dir_ + "/o.jpg'", "no cell image files"},
        {"render" + source + " --target '" + dir_ + "/o.jpg'", "no cell images"},
        {"render" + source + cells + " --target '" + dir_ + "/file.bmp/o.jpg'", "cannot be made"},
        {"render" + source + cells + " --target '" + dir_ + "/cells'", "is a folder"},
        {"render" + source + cells + " --target '" + dir_ + "/o.jpg' --set CellCountX=700 --set CellWidth=100",
         "65500"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        // No "progress" in the output shows each refusal comes before rendering starts.
        EXPECT_EQ(r.out.find("progress"), std::string::npos) << "nothing ran: " << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/o.jpg"));
    }
}

} // namespace

// With --reports the used-image list and the matrix are expected in dir_/home and a CSV next to
// the target, and the output must name each path.
TEST_F(CliAssemble, ReportsAreWrittenWhenAsked) {
    const CliRun r = Cli(Render("reported.bmp", "--reports"));
    ASSERT_EQ(r.status, 0) << r.out;
    for (const std::string& file : {dir_ + "/home/Img_Used.txt", dir_ + "/home/Img_matrix.txt",
                                    dir_ + "/reported.bmp_mosaic_export.csv"}) {
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_NE(r.out.find(file), std::string::npos) << "says where " << file << " is: " << r.out;
    }
    // One CSV line per cell after the header.
    std::ifstream csv(dir_ + "/reported.bmp_mosaic_export.csv");
    int lines = 0;
    for (std::string line; std::getline(csv, line);) ++lines;
    // One header line plus one line for each of the 8 x 8 = 64 cells.
    EXPECT_EQ(lines, 1 + 64);
    // Without the switch no report is written.
    std::filesystem::remove(dir_ + "/home/Img_Used.txt");
    ASSERT_EQ(Cli(Render("plain.bmp")).status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/home/Img_Used.txt"));
}
