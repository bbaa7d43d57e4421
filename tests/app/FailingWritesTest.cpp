// Every writer of the program, made to fail after its first bytes as on a full disk: the file
// it was replacing stays byte for byte, and no temporary file is left beside it.
#include "engine/library/CellPictures.h"
#include "engine/library/U_ImageL.h"
#include "engine/reports/Reports.h"
#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageWrite.h"
#include "patterns/Container.h"
#include "patterns/FillingGrid.h"
#include "patterns/GridFile.h"
#include "patterns/PatternDef.h"
#include "patterns/ShippedPatterns.h"
#include "workspace/FileAssociations.h"
#include "workspace/Settings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FailingWrites : public testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.Path();
        // Pictures the picture cache is filled from, made before any limit applies.
        fs::create_directories(dir_ + "/pictures");
        for (int i = 0; i < 25; ++i) {
            tess::TFastDIB pic(4, 4, 24);
            pic.Fill(tess::MakePixel(i * 9, 100, 200 - i));
            pictures_.push_back(dir_ + "/pictures/p" + std::to_string(i) + ".bmp");
            ASSERT_TRUE(tess::SaveBmpFile(pic, pictures_.back()));
        }
    }

    // Runs `write` in a child process whose files may not grow beyond 16 bytes; the signal that
    // limit raises is ignored, so writes fail with EFBIG as they would on a full disk. The
    // child's exit status: 0 when the writer reported the failure, 1 when it claimed success.
    static int RunWithFullDisk(const std::function<bool()>& write) {
        const pid_t child = fork();
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16, 16};
            setrlimit(RLIMIT_FSIZE, &limit);
            _exit(write() ? 1 : 0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Every name in a folder, hidden ones included.
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    tess::test::TTempFolder temp_{"tess-failing-writes"};
    std::string dir_;
    std::vector<std::string> pictures_;
};

TEST_F(FailingWrites, EveryWriterKeepsThePreviousFileAndLeavesNoTemporary) {
    const std::string previous = "the previous file, which must survive a failed write\n";
    tess::TFillingGrid grid(12, 9);
    const std::vector<tess::TShippedPattern> shipped = tess::MakeShippedPatterns();
    const tess::TPatternDefinition& pattern = shipped.front().Definition;
    tess::TDesktopFolders desktop;

    struct Writer {
        const char* name;
        std::string target;                              // the file the writer replaces
        std::function<bool(const std::string&)> write;   // true when it claims to have written
    };
    const std::vector<Writer> writers = {
        {"cell signature cache", "cells.mem",
         [](const std::string& path) {
             tess::TImageL list;
             for (int i = 0; i < 50; ++i) list.Append("cell" + std::to_string(i) + ".jpg");
             return list.SaveToFile(path);
         }},
        {"picture cache replacing a damaged one", "img_pictures.mem",
         [this](const std::string& path) {
             tess::TCellPictureSettings s;
             s.CellWidth = s.CellHeight = 4;
             tess::TCellPictureCache cache(s, 100000, false);
             if (cache.LoadPictureCache(path)) return true; // the previous file is no cache
             for (const std::string& p : pictures_) cache.CachedCellPicture(p);
             return cache.Count() == 25 && cache.SavePictureCache(path);
         }},
        {"cell-sized picture copy", "img_single_copy.mem.jpg",
         [](const std::string& path) {
             tess::TFastDIB pic(40, 40, 24);
             pic.Fill(tess::MakePixel(30, 60, 90));
             return tess::SaveJpegToCache(pic, 98, path);
         }},
        {"cell matrix report", "Img_matrix.txt",
         [](const std::string& path) {
             tess::TCellMatrixList list;
             list.Start();
             for (int i = 0; i < 20; ++i) list.AddLine(i, i, "cell" + std::to_string(i) + ".jpg");
             return list.Save(path);
         }},
        {"bitmap", "glyph.bmp",
         [](const std::string& path) { return tess::SaveBmpFile(tess::TFastDIB(5, 5, 24), path); }},
        // A chosen name that starts with the grid's size is kept as it is.
        {"filling grid", "[12x9] grid.grid",
         [&grid](const std::string& path) {
             return tess::SaveGridFile(grid, path, tess::DefaultLockKeys().Project).Ok;
         }},
        {"pattern definition", "PATTERN.MPD",
         [&pattern](const std::string& path) { return tess::SavePatternFile(path, pattern); }},
        {"settings", "Tessarion.conf",
         [](const std::string& path) { return tess::TSettingsStore(path).Set("LastFolder", "/home/someone"); }},
        {"desktop file association", "mime/packages/tessarion.xml",
         [&desktop](const std::string&) {
             return tess::AssociateFiles(desktop, "/usr/bin/tessarion", [](const std::vector<std::string>&) { return 0; });
         }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string folder = dir_ + "/" + w.name;
        desktop.DataHome = desktop.ConfigHome = folder;
        const std::string target = folder + "/" + w.target;
        fs::create_directories(fs::path(target).parent_path());
        std::ofstream(target, std::ios::binary) << previous;
        const std::vector<std::string> before = Names(fs::path(target).parent_path());

        EXPECT_EQ(RunWithFullDisk([&] { return w.write(target); }), 0) << "the failure was not reported";
        EXPECT_EQ(Bytes(target), previous);
        EXPECT_EQ(Names(fs::path(target).parent_path()), before);

        // Without the limit the same writer succeeds: the failure above was the full disk's.
        fs::remove(target);
        EXPECT_TRUE(w.write(target));
        EXPECT_TRUE(fs::exists(target));
    }
}

} // namespace
