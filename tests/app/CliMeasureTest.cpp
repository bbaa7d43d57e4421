// The measure command, run as the built program with its own temporary folder.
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
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {


// Six cell images with different widths (20 to 25 px) and colours, plus a text file that the
// measure command has to skip.
class CliMeasure : public testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.Path();
        std::filesystem::create_directories(dir_ + "/cells");
        for (int i = 0; i < 6; ++i) {
            tess::TFastDIB pic(20 + i, 16, 24);
            pic.Fill(tess::MakePixel(40 * i, 90, 200 - 20 * i));
            ASSERT_TRUE(tess::WriteImageFileInBands(pic, dir_ + "/cells/c" + std::to_string(i) + ".bmp", 16));
        }
        // This file has a .txt name and no picture data, so it must not be counted among the
        // files.
        std::ofstream(dir_ + "/cells/notes.txt") << "not a picture";
    }

    // Runs tessarion-cli with TMPDIR in the test folder; stdout and stderr together.
    CliRun Cli(const std::string& args) const {
        return RunCli(args, dir_);
    }
    // Returns the rest of the line that starts "name: ", or an empty string if there is none.
    // Because a newline must come before the name, the first line is found only when the caller
    // puts "\n" in front, as the "files" checks do. The newline also keeps "files" from matching
    // "unreadable files". Example: in "x\nitems: 6\n", at is 1, from is 1 + 5 + 3 = 9, and the
    // result is "6".
    static std::string Field(const std::string& out, const std::string& name) {
        const std::size_t at = out.find("\n" + name + ": ");
        if (at == std::string::npos) return {};
        const std::size_t from = at + name.size() + 3;
        return out.substr(from, out.find('\n', from) - from);
    }

    tess::test::TTempFolder temp_{"tess-cli-measure"};
    std::string dir_;
};

} // namespace

TEST_F(CliMeasure, MeasuresAFolderThenReusesItsCache) {
    // The first run has no cache yet and must measure all files.
    const CliRun cold = Cli("measure --cells '" + dir_ + "/cells' --grid 5 4");
    ASSERT_EQ(cold.status, 0) << cold.out;
    EXPECT_EQ(Field("\n" + cold.out, "files"), "6"); // the text file is not a picture
    EXPECT_EQ(Field(cold.out, "items"), "6");
    EXPECT_EQ(Field(cold.out, "cache reused"), "no");
    EXPECT_FALSE(Field(cold.out, "files per second").empty());
    const std::string path = Field(cold.out, "cache file");
    // rfind with position 0 tests for a prefix. The cache must live under the scratch folder,
    // which RunCli gives the program as its temporary folder.
    EXPECT_EQ(path.rfind(dir_ + "/tessarion-", 0), 0u) << path;
    // The cache file's name carries the grid (5 x 4) and the settings in force, so a different
    // grid or setting needs a different cache.
    EXPECT_NE(path.find("_5_4_CellMod0_300_aspect.mem"), std::string::npos) << path;
    EXPECT_TRUE(std::filesystem::exists(path));

    // A second run with one thread must reuse the same cache file, so the thread count is not part
    // of the cache's name.
    const CliRun warm = Cli("measure --cells '" + dir_ + "/cells' --grid 5 4 --threads 1");
    ASSERT_EQ(warm.status, 0) << warm.out;
    EXPECT_EQ(Field(warm.out, "cache reused"), "yes");
    EXPECT_EQ(Field(warm.out, "cache file"), path);
}

TEST_F(CliMeasure, ListFileAndSettings) {
    // Two listed files with CRLF endings and a trailing blank line. The blank line must not count
    // as a third file.
    std::ofstream(dir_ + "/list.txt") << dir_ << "/cells/c1.bmp\r\n" << dir_ << "/cells/c4.bmp\r\n\r\n";
    const std::string args = "measure --cells '" + dir_ +
                             "/list.txt' --grid 3 3 --set CellModificationType=3 --set ModificationDuplicates=True --set Crop=1";
    const CliRun cold = Cli(args);
    ASSERT_EQ(cold.status, 0) << cold.out;
    EXPECT_EQ(Field("\n" + cold.out, "files"), "2");
    // Ten items from two files: with this modification type and duplicates on, each file gives
    // five items.
    EXPECT_EQ(Field(cold.out, "items"), "10");
    // Cropping and the modification type both show up in the cache name.
    EXPECT_NE(Field(cold.out, "cache file").find("_3_3_CROP_CellMod3_300_aspect.mem"), std::string::npos);
    const CliRun warm = Cli(args);
    EXPECT_EQ(Field(warm.out, "cache reused"), "yes") << warm.out;
}

// Each case must stop before any measuring: the right status, a message naming the problem, and no
// cache file reported.
TEST_F(CliMeasure, BadArgumentsStopBeforeMeasuring) {
    std::filesystem::create_directories(dir_ + "/empty");
    struct Case {
        std::string args;
        int status;
        const char* mentions;
    };
    const Case cases[] = {
        {"measure --grid 5 5", 2, "--cells"},
        {"measure --cells '" + dir_ + "/cells'", 2, "--grid"},
        {"measure --cells '" + dir_ + "/cells' --grid 0 5", 2, "--grid"},
        {"measure --cells '" + dir_ + "/cells' --grid 5", 2, "--grid"},
        {"measure --cells '" + dir_ + "/cells' --grid 5 5 --set Nothing=1", 2, "Nothing"},
        {"measure --cells '" + dir_ + "/cells' --grid 5 5 --threads 0", 2, "--threads"},
        {"measure --cells '" + dir_ + "/cells' --grid 5 5 --bogus", 2, "--bogus"},
        {"measure --cells '" + dir_ + "/empty' --grid 5 5", 1, "no cell image files"},
        {"measure --cells '" + dir_ + "/none' --grid 5 5", 1, "neither a folder"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.mentions), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("cache file"), std::string::npos) << c.args;
    }
    // No cache folder for this user may be created by runs that were refused.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/tessarion-" + std::to_string(geteuid())));
}

TEST_F(CliMeasure, UnreadableFilesAreLeftOutAndNoneReadableFails) {
    // One picture that does not decode among good ones: measured without it, and said so.
    std::ofstream(dir_ + "/cells/broken.png") << "not a png";
    // Standard error goes to its own file here, so r.out and r.err can be checked apart.
    CliRun r = RunCli("measure --cells '" + dir_ + "/cells' --grid 5 4", dir_, dir_ + "/err.txt");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Files counts only the readable pictures. The warning gives the total seen: six good files
    // plus the broken PNG make 7.
    EXPECT_EQ(Field("\n" + r.out, "files"), "6");
    EXPECT_EQ(Field(r.out, "unreadable files"), "1");
    EXPECT_NE(r.err.find("1 of 7 cell images could not be read"), std::string::npos) << r.err;
    // Nothing readable at all: one line and exit 1, not a crash.
    std::filesystem::create_directories(dir_ + "/junk");
    std::ofstream(dir_ + "/junk/a.bmp") << "not a bitmap";
    std::ofstream(dir_ + "/junk/b.png") << "not a png";
    r = RunCli("measure --cells '" + dir_ + "/junk' --grid 5 4", dir_, dir_ + "/err.txt");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // When no file decodes, the run ends with exit 1 and a single message instead of measuring an
    // empty set.
    EXPECT_NE(r.err.find("tessarion-cli measure: none of the 2 cell images can be read"), std::string::npos) << r.err;
}
