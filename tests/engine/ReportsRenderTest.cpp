// Whole renders through the program's own stages leave their reports and, for ASCII art, the
// glyph set, the cell list made of it and the text of the picture.
#include "engine/EngineOptions.h"
#include "engine/reports/Reports.h"
#include "engine/text/TextMosaic.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"

#include "ImageLTestUtil.h"
#include "base/WorkFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tess {
namespace {

using test::Photo;
using test::Picture;
using test::ScopedEnv;
using test::ScratchFolder;
using test::WriteBmp;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RenderWithReports : public ::testing::Test {
protected:
    void SetUp() override {
        // Black on the left to white on the right.
        source_ = WriteBmp(dir_ / "source.bmp", Picture(64, 48, [](int x, int) {
                               const int v = x * 255 / 63;
                               return MakePixel(v, v, v);
                           }));
        for (int i = 0; i < 5; ++i) cells_.push_back(WriteBmp(dir_ / ("c" + std::to_string(i) + ".bmp"), Photo(20, 20, i)));
        m_.SourceImageFileName = source_;
        m_.CellCountX = 8;
        m_.CellCountY = 3;
        m_.CellWidth = m_.CellHeight = 6;
        m_.MinCellDistance = 0;
        m_.TargetImageFileName = dir_ / "target.bmp";
    }
    std::string Work(const std::string& name) const { return WorkFolder() + name; }

    ScratchFolder dir_;
    ScopedEnv tmp_{"TMPDIR", dir_.Path()};
    ScopedEnv home_{"TESSARION_HOME", dir_.Path() + "/home"};
    std::string source_;
    std::vector<std::string> cells_;
    TMosaic m_;
};

TEST_F(RenderWithReports, TheSwitchedOnReportsAreWritten) {
    ASSERT_TRUE(CreateWorkFolders(WorkFolder()));
    m_.CellImageFiles = cells_;
    m_.Context().Options.MatrixFile = true;
    m_.Context().Reports.DetailedExport = true;
    m_.Execute();
    ASSERT_FALSE(m_.StopRequested());

    const std::string used = ReadAll(Work("Img_Used.txt"));
    EXPECT_THAT(used, ::testing::StartsWith("List of used tiles\r\n\r\nTotal tiles count - 24\r\n\r\n"));
    for (const std::string& c : cells_) EXPECT_THAT(used, ::testing::HasSubstr(" - " + c + "\r\n"));

    const std::string csv = ReadAll(dir_ / "target.bmp_mosaic_export.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 24);
    EXPECT_THAT(csv, ::testing::HasSubstr(",\"" + m_.TargetImageFileName + "\"\r\n"));

    // The matrix file is saved after the run: the header and one line per cell drawn, and the
    // list is empty for the next one.
    const std::string matrix = ReadAll(Work("Img_matrix.txt"));
    EXPECT_THAT(matrix, ::testing::StartsWith("Mosaic render start: "));
    EXPECT_THAT(matrix, ::testing::HasSubstr("\r\nStored tile position - [row,column] file name\r\n\r\n\r\n[1,1] "));
    EXPECT_EQ(std::count(matrix.begin(), matrix.end(), '['), 1 + 24); // the header's own "[row,column]"
    EXPECT_THAT(matrix, ::testing::HasSubstr("\r\n[3,8] "));
    EXPECT_TRUE(m_.Context().MatrixList.Lines().empty());
}

TEST_F(RenderWithReports, NothingIsWrittenWithTheSwitchesOff) {
    ASSERT_TRUE(CreateWorkFolders(WorkFolder()));
    m_.CellImageFiles = cells_;
    m_.Execute();
    EXPECT_FALSE(std::filesystem::exists(Work("Img_Used.txt")));
    EXPECT_FALSE(std::filesystem::exists(Work("Img_matrix.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "target.bmp_mosaic_export.csv"));
}

TEST_F(RenderWithReports, AsciiArtMakesItsGlyphSetAndWritesThePictureAsText) {
    m_.UseAscii = true; // no cell images given: the ramp's glyphs are the cell images
    m_.Execute();
    ASSERT_FALSE(m_.StopRequested());
    const std::string chars = WorkFolder() + "Images/chars/";
    EXPECT_EQ(m_.CellImageFiles.size(), std::string(kDefaultAsciiRamp).size());
    EXPECT_TRUE(std::filesystem::exists(chars + "77.bmp"));
    EXPECT_TRUE(m_.EffectiveUseChars());
    EXPECT_EQ(m_.EffectiveAlphaMaskFileName(), chars + "32.bmp");
    const std::string text = ReadAll(Work("ASCII_ART.txt"));
    ASSERT_EQ(text.size(), 3u * 8u + 2u * 2u) << text; // three rows of eight, CR LF between
    for (int row = 0; row < 3; ++row) {
        const std::string line = text.substr(std::size_t(row) * 10, 8);
        // Black on the left, white on the right: the row starts with the most ink and ends
        // with the least.
        EXPECT_NE(std::string("JMQ").find(line.front()), std::string::npos) << line;
        EXPECT_NE(std::string(" .").find(line.back()), std::string::npos) << line;
    }
}

} // namespace
} // namespace tess
