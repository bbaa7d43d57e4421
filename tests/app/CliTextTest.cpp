// The render command making ASCII art (no cell images needed: the ramp's glyphs are made on
// first use) and a text mosaic whose letters are cut out of the cell pictures.
#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"

#include "CliRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

using tess::MakePixel;

class CliText : public testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.Path();
        std::filesystem::create_directories(dir_ + "/cells");
        for (int i = 0; i < 3; ++i) {
            tess::TFastDIB pic(16, 16, 24);
            pic.Fill(MakePixel(80 * i, 200, 250 - 80 * i));
            ASSERT_TRUE(tess::WriteImageFileInBands(pic, dir_ + "/cells/c" + std::to_string(i) + ".bmp", 16));
        }
        // Black on the left, white on the right.
        tess::TFastDIB src(96, 32, 24);
        for (int row = 0; row < 32; ++row)
            for (int x = 0; x < 96; ++x) src.SetPixel(row, x, MakePixel(x * 255 / 95, x * 255 / 95, x * 255 / 95));
        ASSERT_TRUE(tess::WriteImageFileInBands(src, dir_ + "/source.bmp", 32));
    }

    int Cli(const std::string& args, std::string* output = nullptr) const {
        const CliRun r = RunCli(args, dir_);
        if (output) *output = r.out;
        return r.status;
    }
    std::string Read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    tess::test::TTempFolder temp_{"tess-cli-text"};
    std::string dir_;
};

TEST_F(CliText, AsciiArtNeedsNoCellImages) {
    std::string out;
    const int status = Cli("render --source '" + dir_ + "/source.bmp' --set UseAscii=1 --set MinCellDistance=0 " +
                               "--set AlphaMaskColor=1 --set BackgoundColor=0xFFFFFF --set CellCountX=12 " +
                               "--set CellCountY=4 --set CellWidth=8 --set CellHeight=8 " +
                               "--set TargetImageFileName='" + dir_ + "/ascii.png'",
                           &out);
    ASSERT_EQ(status, 0) << out;
    tess::TFastDIB target;
    tess::ReadImage(dir_ + "/ascii.png", target);
    EXPECT_EQ(target.Width(), 96);
    EXPECT_EQ(target.Height(), 32);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/home/Images/chars/81.bmp"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/home/Images/chars/_temp_ascii_art.bmp")); // removed after the run
    const std::string text = Read(dir_ + "/home/ASCII_ART.txt");
    ASSERT_EQ(text.size(), 4u * 12u + 3u * 2u) << text;
    EXPECT_NE(std::string("JMQ").find(text.front()), std::string::npos) << text;
    EXPECT_NE(std::string(" .").find(text[11]), std::string::npos) << text;
    // Dark glyphs on the white background: the left of the picture is darker than the right.
    auto mean = [&](int x0, int x1) {
        long sum = 0, n = 0;
        for (int row = 0; row < target.Height(); ++row)
            for (int x = x0; x < x1; ++x, ++n) sum += tess::PixelG(target.GetPixel(row, x));
        return double(sum) / double(n);
    };
    EXPECT_LT(mean(0, 16), mean(80, 96) - 10) << text;
}

TEST_F(CliText, TextMosaicCutsTheLettersOutOfTheCellPictures) {
    std::string out;
    const int status = Cli("render --source '" + dir_ + "/source.bmp' --cells '" + dir_ + "/cells' " +
                               "--set UseChars=1 --set UseCharsText='HELLO WORLD' --set UseAlphaMask=1 " +
                               "--set MinCellDistance=0 --set BackgoundColor=0xFFFFFF --set CellCountX=6 " +
                               "--set CellCountY=2 --set CellWidth=16 --set CellHeight=16 " +
                               "--set TargetImageFileName='" + dir_ + "/text.png'",
                           &out);
    ASSERT_EQ(status, 0) << out;
    tess::TFastDIB target;
    tess::ReadImage(dir_ + "/text.png", target);
    ASSERT_EQ(target.Width(), 96);
    ASSERT_EQ(target.Height(), 32);
    // "HELLO " then "WORLDH" (the text repeats to fill the mosaic, as the window's
    // "Repeat text to fill mosaic" does by default): the space cell stays background;
    // letter cells carry some colour of the cell pictures.
    auto inkIn = [&](int column, int rowFromTop) {
        int ink = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (target.GetPixel(31 - (rowFromTop * 16 + y), column * 16 + x) != MakePixel(255, 255, 255)) ++ink;
        return ink;
    };
    EXPECT_GT(inkIn(0, 0), 10); // H
    EXPECT_EQ(inkIn(5, 0), 0);  // space
    EXPECT_GT(inkIn(0, 1), 10); // W
    EXPECT_GT(inkIn(5, 1), 10); // H again
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/home/Images/chars/72.bmp"));
}

} // namespace
