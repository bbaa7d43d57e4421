// The render command with its own source and cell images, dumping what matching chose.
#include "imaging/FastDIB.h"
#include "imaging/ImageWrite.h"

#include "CliRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {


// Four one-colour cell images and a source of four solid quadrants mean that each of the 2 x 2
// cells has exactly one best match, so the chosen image indices can be checked exactly.
class CliMatch : public testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.Path();
        std::filesystem::create_directories(dir_ + "/cells");
        std::filesystem::create_directories(dir_ + "/home");
        // Four plain cell images, named so that their order is red, green, blue, white.
        const tess::PixelColour colours[4] = {tess::MakePixel(250, 0, 0), tess::MakePixel(0, 250, 0),
                                              tess::MakePixel(0, 0, 250), tess::MakePixel(250, 250, 250)};
        // The names sort in this order, and the dumps give images by index in it: 0 red, 1 green,
        // 2 blue, 3 white.
        const char* names[4] = {"a_red", "b_green", "c_blue", "d_white"};
        for (int i = 0; i < 4; ++i) {
            tess::TFastDIB pic(12, 12, 24);
            pic.Fill(colours[i]);
            ASSERT_TRUE(tess::WriteImageFileInBands(pic, dir_ + "/cells/" + names[i] + ".bmp", 12));
        }
        // The source: quadrants green, white over red, blue (rows are stored bottom-up).
        tess::TFastDIB src(80, 80, 24);
        // Rows are stored bottom-up, so y >= 40 is the top half. Top left is green, top right is
        // white, bottom left is red and bottom right is blue.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                const bool top = y >= 40, left = x < 40;
                src.SetPixel(y, x, top ? (left ? colours[1] : colours[3]) : (left ? colours[0] : colours[2]));
            }
        ASSERT_TRUE(tess::WriteImageFileInBands(src, dir_ + "/source.bmp", 80));
    }

    CliRun Cli(const std::string& args) const {
        // As in the other CLI fixtures, the scratch folder is passed along, and r.out holds
        // standard output and standard error together.
        return RunCli(args, dir_);
    }
    // Builds a render of this source into 2 x 2 cells, with the target picture written inside the
    // scratch folder. Extra options are added at the end.
    std::string Render(const std::string& extra) const {
        return "render --source '" + dir_ + "/source.bmp' --cells '" + dir_ + "/cells' --set CellCountX=2 " +
               "--set CellCountY=2 --set MinCellDistance=0 --set TargetImageFileName='" + dir_ + "/out.bmp' " + extra;
    }

    tess::test::TTempFolder temp_{"tess-cli-match"};
    std::string dir_;
};

// A missing file gives an empty vector, so the size assertion that follows fails cleanly instead
// of indexing past the end.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(CliMatch, DumpsOneLinePerCellWithImageAndScore) {
    const CliRun r = Cli(Render("--dump-assignments '" + dir_ + "/dump.txt'"));
    const std::vector<std::string> lines = Lines(dir_ + "/dump.txt");
    // Cells in row order from the top: green, white, red, blue.
    ASSERT_EQ(lines.size(), 4u) << r.out;
    // The image expected for each cell, from the top row down: green (1), white (3), red (0), blue
    // (2).
    const int expected[4] = {1, 3, 0, 2};
    for (int g = 0; g < 4; ++g) {
        std::istringstream in(lines[std::size_t(g)]);
        int index = -1, image = -2, score = -1;
        std::string rest;
        // Each line must be exactly three integers: the cell index, the image index and a
        // non-negative score. Any extra token fails the check.
        ASSERT_TRUE(in >> index >> image >> score) << lines[std::size_t(g)];
        EXPECT_FALSE(in >> rest);
        EXPECT_EQ(index, g);
        EXPECT_EQ(image, expected[g]);
        EXPECT_GE(score, 0);
    }
}

TEST_F(CliMatch, AListFileGivesTheCellsInItsOrder) {
    // The list uses CRLF endings, so the reader must drop the carriage returns. It offers only
    // white and green, so every quadrant must pick one of the two.
    std::ofstream(dir_ + "/list.txt") << dir_ << "/cells/d_white.bmp\r\n" << dir_ << "/cells/b_green.bmp\r\n";
    const CliRun r = Cli("render --source '" + dir_ + "/source.bmp' --cells '" + dir_ +
                         "/list.txt' --set CellCountX=2 --set CellCountY=2 --set MinCellDistance=0 "
                         "--set TargetImageFileName='" + dir_ + "/out.bmp' --dump-assignments '" + dir_ + "/dump.txt'");
    const std::vector<std::string> lines = Lines(dir_ + "/dump.txt");
    ASSERT_EQ(lines.size(), 4u) << r.out;
    // The trailing space in the compared text makes sure the image index is 1 itself, not just a
    // number that starts with 1.
    EXPECT_EQ(lines[0].substr(0, 4), "0 1 "); // green is item 1 of this list
    EXPECT_EQ(lines[1].substr(0, 4), "1 0 "); // white is item 0
}

// An option without its value is a usage error (exit 2). A cells path that does not exist, or a
// dump file that cannot be created, fails the run (exit 1).
TEST_F(CliMatch, BadArgumentsAndUnwritableDumps) {
    struct Case {
        std::string args;
        int status;
        const char* mentions;
    } cases[] = {
        {"render --dump-assignments", 2, "--dump-assignments needs a file"},
        {"render --cells", 2, "--cells needs"},
        {"render --source", 2, "--source needs"},
        {"render --cells '" + dir_ + "/nothing-here'", 1, "neither a folder nor a readable list file"},
        {Render("--dump-assignments '" + dir_ + "/no/such/folder/dump.txt'"), 1, "cannot write"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        // The message is looked for in r.out, which here holds both output streams.
        EXPECT_NE(r.out.find(c.mentions), std::string::npos) << r.out;
    }
}

} // namespace
