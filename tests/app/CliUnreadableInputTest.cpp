// The render command on pictures that cannot be read: a source that does not decode stops the
// render, cell images that do not decode are left out (and counted), and none at all stops it.
// A render must never report success for a black mosaic made of read failures.
#include "imaging/FastDIB.h"
#include "imaging/ImageWrite.h"

#include "CliRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using tess::MakePixel;


// The lines of stderr that are not progress lines.
std::vector<std::string> MessageLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("progress ", 0) != 0 && !line.empty()) lines.push_back(line);
    return lines;
}

class CliUnreadable : public testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.Path();
        std::filesystem::create_directories(dir_ + "/cells");
        const tess::PixelColour colours[4] = {MakePixel(0, 250, 0), MakePixel(250, 250, 250), MakePixel(250, 0, 0),
                                              MakePixel(0, 0, 250)};
        for (int i = 0; i < 4; ++i) {
            tess::TFastDIB pic(12, 12, 24);
            pic.Fill(colours[i]);
            ASSERT_TRUE(tess::WriteImageFileInBands(pic, dir_ + "/cells/c" + std::to_string(i) + ".bmp", 12));
        }
        tess::TFastDIB src(80, 80, 24);
        for (int row = 0; row < 80; ++row)
            for (int x = 0; x < 80; ++x) src.SetPixel(row, x, colours[(row >= 40 ? 0 : 2) + (x < 40 ? 0 : 1)]);
        ASSERT_TRUE(tess::WriteImageFileInBands(src, dir_ + "/source.bmp", 80));
        ASSERT_TRUE(tess::WriteImageFileInBands(src, dir_ + "/source.png", 80));

        // Damaged pictures whose headers still read: the PNG's pixel data overwritten, the
        // bitmap cut short after its header.
        std::string png = ReadAll(dir_ + "/source.png");
        const std::size_t idat = png.find("IDAT");
        ASSERT_NE(idat, std::string::npos);
        for (std::size_t i = idat + 6; i < std::min(png.size() - 12, idat + 60); ++i) png[i] = char(0xA5 ^ i);
        WriteAll(dir_ + "/damaged.png", png);
        WriteAll(dir_ + "/cut.bmp", ReadAll(dir_ + "/source.bmp").substr(0, 200));
        WriteAll(dir_ + "/text.jpg", "Dear reader, this is not a picture.\n");
        WriteAll(dir_ + "/text.gif", "Dear reader, this is not a picture either.\n");
    }

    CliRun Cli(const std::string& args) const { return RunCli(args, dir_, dir_ + "/stderr.txt"); }
    std::string Render(const std::string& source, const std::string& cells, const std::string& target,
                       const std::string& extra = "") const {
        return "render --source '" + source + "' --cells '" + cells + "' --target '" + dir_ + "/" + target +
               "' --set CellCountX=8 --set CellCountY=8 --set CellWidth=10 --set CellHeight=10 " +
               "--set UseBorders=False --set MinCellDistance=0 " + extra;
    }
    tess::test::TTempFolder temp_{"tess-cli-unread"};
    std::string dir_;
};

TEST_F(CliUnreadable, SourceThatDoesNotDecodeStopsTheRenderWithItsReason) {
    for (const char* source : {"damaged.png", "cut.bmp", "text.jpg", "text.gif", "cells"}) {
        const CliRun r = Cli(Render(dir_ + "/" + source, dir_ + "/cells", "out.png"));
        EXPECT_EQ(r.status, 1) << source << "\n" << r.err;
        const std::vector<std::string> lines = MessageLines(r.err);
        ASSERT_EQ(lines.size(), 1u) << source << "\n" << r.err;
        EXPECT_EQ(lines[0].rfind("tessarion-cli render: the source image \"" + dir_ + "/" + source + "\"", 0), 0u)
            << lines[0];
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.png")) << source;
    }
}

TEST_F(CliUnreadable, NoReadableCellImageStopsTheRender) {
    std::filesystem::create_directories(dir_ + "/junk");
    WriteAll(dir_ + "/junk/a.bmp", "not a bitmap");
    WriteAll(dir_ + "/junk/b.png", "not a png");
    WriteAll(dir_ + "/junk/c.jpg", ReadAll(dir_ + "/text.jpg"));
    WriteAll(dir_ + "/missing.txt", dir_ + "/gone1.bmp\n" + dir_ + "/gone2.png\n");
    WriteAll(dir_ + "/one.txt", dir_ + "/damaged.png\n");
    const struct {
        std::string cells;
        std::string says;
    } cases[] = {
        {dir_ + "/junk", "none of the 3 cell images can be read"},
        {dir_ + "/missing.txt", "none of the 2 cell images can be read"},
        {dir_ + "/one.txt", "the cell image \"" + dir_ + "/damaged.png\" cannot be read: "},
    };
    for (const auto& c : cases) {
        const CliRun r = Cli(Render(dir_ + "/source.bmp", c.cells, "out.png"));
        EXPECT_EQ(r.status, 1) << c.cells << "\n" << r.err;
        const std::vector<std::string> lines = MessageLines(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_EQ(lines[0].rfind("tessarion-cli render: " + c.says, 0), 0u) << lines[0];
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.png")) << c.cells;
    }
}

TEST_F(CliUnreadable, SomeUnreadableCellImagesAreLeftOutCountedAndLogged) {
    const CliRun clean = Cli(Render(dir_ + "/source.bmp", dir_ + "/cells", "clean.png"));
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_TRUE(MessageLines(clean.err).size() == 1 && clean.err.find("Finished") != std::string::npos) << clean.err;

    // The same library with a text file and a damaged picture among its pictures, and a list
    // naming a file that is not there.
    WriteAll(dir_ + "/cells/broken.png", "not a png");
    std::filesystem::copy_file(dir_ + "/damaged.png", dir_ + "/cells/damaged.png");
    std::string list;
    for (const char* name : {"c0.bmp", "c1.bmp", "broken.png", "c2.bmp", "c3.bmp", "damaged.png", "absent.jpg"})
        list += dir_ + "/cells/" + name + "\n";
    WriteAll(dir_ + "/list.txt", list);

    const struct {
        std::string cells;
        std::string count;
    } cases[] = {{dir_ + "/cells", "2 of 6 cell images"}, {dir_ + "/list.txt", "3 of 7 cell images"}};
    for (const auto& c : cases) {
        std::filesystem::remove(dir_ + "/log.txt");
        const CliRun r = Cli(Render(dir_ + "/source.bmp", c.cells, "partial.png", "--log '" + dir_ + "/log.txt'"));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = MessageLines(r.err);
        ASSERT_EQ(lines.size(), 2u) << r.err;
        EXPECT_EQ(lines[0], "tessarion-cli render: " + c.count +
                                " could not be read and were left out (the log lists them)");
        EXPECT_EQ(lines[1].rfind("Finished", 0), 0u) << lines[1];
        const std::string log = ReadAll(dir_ + "/log.txt");
        for (const char* name : {"broken.png", "damaged.png"})
            EXPECT_NE(log.find(std::string("Cell image left out: ") + dir_ + "/cells/" + name), std::string::npos)
                << log;
        EXPECT_EQ(log.find("left out: " + dir_ + "/cells/c0.bmp"), std::string::npos);
        // The unreadable files take no cell: the mosaic is the clean library's.
        EXPECT_EQ(ReadAll(dir_ + "/partial.png"), ReadAll(dir_ + "/clean.png")) << c.cells;
    }
}

TEST_F(CliUnreadable, OutputFilesThatCannotBeWrittenAreRefusedBeforeTheRender) {
    const struct {
        std::string flag;
        const char* says;
    } cases[] = {
        {"--log '" + dir_ + "/no/such/folder/log.txt'", "the log file"},
        {"--log '" + dir_ + "/cells'", "is a folder"},
        {"--dump-assignments '" + dir_ + "/no/such/folder/a.txt'", "the assignments file"},
        {"--dump-assignments '" + dir_ + "/cells'", "is a folder"},
    };
    for (const auto& c : cases) {
        const CliRun r = Cli(Render(dir_ + "/source.bmp", dir_ + "/cells", "out.png", c.flag));
        EXPECT_EQ(r.status, 1) << c.flag << "\n" << r.err;
        EXPECT_EQ(r.err.find("progress"), std::string::npos) << "nothing ran: " << r.err;
        const std::vector<std::string> lines = MessageLines(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.png")) << c.flag;
    }
    if (geteuid() != 0) {
        std::filesystem::create_directories(dir_ + "/locked");
        std::filesystem::permissions(dir_ + "/locked", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
        const CliRun r = Cli(Render(dir_ + "/source.bmp", dir_ + "/cells", "out.png",
                                    "--log '" + dir_ + "/locked/log.txt'"));
        EXPECT_EQ(r.status, 1) << r.err;
        std::filesystem::permissions(dir_ + "/locked", std::filesystem::perms::owner_all);
    }
}

// Pictures whose data is cut short or damaged would decode with black rows or grey blocks where
// data is missing: as a source they stop the render with the reason (exit 1, from the command
// line and from the window's Render command alike); as cell images they are left out and
// counted with the unreadable ones.
TEST_F(CliUnreadable, PicturesCutShortOrDamagedAreRefusedAsSourcesAndLeftOutAsCells) {
    tess::TFastDIB pic(60, 60, 24);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) pic.SetPixel(y, x, MakePixel(x * 4, y * 4, (x * y) % 256));
    ASSERT_TRUE(tess::WriteImageFileInBands(pic, dir_ + "/whole.jpg", 60));
    const std::string jpeg = ReadAll(dir_ + "/whole.jpg");
    WriteAll(dir_ + "/cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    std::string ppm = "P6\n60 60\n255\n";
    ppm += std::string(60 * 60 * 3, '\x80');
    WriteAll(dir_ + "/cut.ppm", ppm.substr(0, ppm.size() / 3));
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 29, 0, 29, 0, 24, 0};
    tga += std::string(29 * 29 * 3, '\x40');
    WriteAll(dir_ + "/cut.tga", tga.substr(0, 77));
    for (const char* source : {"cut.jpg", "cut.ppm", "cut.tga"}) {
        SCOPED_TRACE(source);
        for (const char* how : {"", "--control eCX=8 --control eCY=8 --control eCW=10 --control eCH=10 --yes"}) {
            const CliRun r = Cli("render -q --source '" + dir_ + "/" + source + "' --cells '" + dir_ + "/cells' --target '" +
                                 dir_ + "/out.png' " + how);
            EXPECT_EQ(r.status, 1) << how << "\n" << r.err;
            EXPECT_NE(r.err.find("the picture data is cut short"), std::string::npos) << how << "\n" << r.err;
            EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.png")) << how;
        }
        std::filesystem::copy_file(dir_ + "/" + source, dir_ + "/cells/" + source);
    }
    std::filesystem::remove(dir_ + "/log.txt");
    const CliRun r = Cli(Render(dir_ + "/source.bmp", dir_ + "/cells", "out.png", "--log '" + dir_ + "/log.txt'"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("3 of 7 cell images could not be read and were left out"), std::string::npos) << r.err;
    const std::string log = ReadAll(dir_ + "/log.txt");
    for (const char* cell : {"cut.jpg", "cut.ppm", "cut.tga"})
        EXPECT_NE(log.find("Cell image left out: " + dir_ + "/cells/" + cell + ", the picture data is cut short"),
                  std::string::npos)
            << log;
}

// Entries of a cell list that name no picture the render can read (a device that never ends,
// a FIFO no one writes, a name holding a NUL byte) are counted with the unreadable ones and
// never read for ever; a byte order mark before the first entry is not part of its name.
TEST_F(CliUnreadable, ListEntriesThatAreNoPicturesAreCountedWithTheUnreadableOnes) {
    ASSERT_EQ(mkfifo((dir_ + "/fifo.bmp").c_str(), 0644), 0);
    std::string list = "\xEF\xBB\xBF" + dir_ + "/cells/c0.bmp\r\n";
    list += dir_ + "/cells/c1.bmp" + std::string(1, '\0') + "/etc/passwd\n";
    for (const char* entry : {"/dev/zero", "/dev/urandom"}) list += std::string(entry) + "\n";
    list += dir_ + "/fifo.bmp\n" + dir_ + "/cells/c2.bmp\n" + dir_ + "/cells/c3.bmp\n";
    WriteAll(dir_ + "/list.txt", list);
    const CliRun r = RunCli("render -q --source '" + dir_ + "/source.bmp' --cells '" + dir_ +
                                "/list.txt' --target '" + dir_ + "/out.png' --set CellCountX=8 --set CellCountY=8 "
                                "--set CellWidth=10 --set CellHeight=10 --set MinCellDistance=0 --log '" + dir_ +
                                "/log.txt'",
                            dir_, dir_ + "/stderr.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("4 of 7 cell images could not be read and were left out"), std::string::npos) << r.err;
    const std::string log = ReadAll(dir_ + "/log.txt");
    EXPECT_EQ(log.find("c0.bmp"), std::string::npos) << "the first entry was read as it is named";
    EXPECT_NE(log.find("left out: " + dir_ + "/cells/c1.bmp" + std::string(1, '\0') + "/etc/passwd"), std::string::npos)
        << "the entry holding a NUL byte was not read as the name before it";
    for (const char* device : {"left out: /dev/zero", "left out: /dev/urandom", "fifo.bmp"})
        EXPECT_NE(log.find(device), std::string::npos) << device;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
        EXPECT_EQ(e.path().string().find("passwd"), std::string::npos) << e.path();
}

} // namespace

