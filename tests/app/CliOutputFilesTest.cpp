// What the command line leaves on disk when a render is stopped, killed or cannot write: the
// previous target stays byte for byte, nothing partial is left, and only files the program
// made are ever removed. Also: inputs that are FIFOs are refused at once.
#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"

#include "CliRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CliOutputFiles : public testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.Path();
        fs::create_directories(dir_ + "/cells");
        fs::create_directories(dir_ + "/out");
        for (int i = 0; i < 6; ++i) {
            tess::TFastDIB pic(24, 24, 24);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    pic.SetPixel(y, x, tess::MakePixel(40 * i + x * 3, 250 - 40 * i + y, (x * y) % 256));
            ASSERT_TRUE(tess::WriteImageFileInBands(pic, dir_ + "/cells/c" + std::to_string(i) + ".bmp", 24));
        }
        tess::TFastDIB src(120, 120, 24);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) src.SetPixel(y, x, tess::MakePixel(x * 2, y * 2, (x + y) % 256));
        ASSERT_TRUE(tess::WriteImageFileInBands(src, dir_ + "/source.bmp", 120));
    }

    // Render arguments (unquoted words) writing `target`: `cells` x `cells` cells of `side` px.
    std::vector<std::string> RenderArgs(const std::string& target, int cells, int side) const {
        return {"render", "--source", dir_ + "/source.bmp", "--cells", dir_ + "/cells", "--target", target,
                "--set", "CellCountX=" + std::to_string(cells), "--set", "CellCountY=" + std::to_string(cells),
                "--set", "CellWidth=" + std::to_string(side), "--set", "CellHeight=" + std::to_string(side),
                "--set", "UseBorders=False", "--set", "MinCellDistance=0"};
    }
    static std::string Quoted(const std::vector<std::string>& args) {
        std::string s;
        for (const std::string& a : args) s += " '" + a + "'";
        return s;
    }
    CliRun Cli(const std::vector<std::string>& args) const { return RunCli(Quoted(args), dir_); }
    // A shell command line run with the scratch folder as TMPDIR and work folder.
    CliRun Shell(const std::string& command) const { return RunShell(command, dir_); }
    // Starts the program without waiting; its output goes to a file in the scratch folder.
    pid_t Spawn(const std::vector<std::string>& args) const {
        const std::string cli = std::string(TESS_BIN_DIR) + "/tessarion-cli";
        std::vector<std::string> env = {"TMPDIR=" + dir_, "TESSARION_HOME=" + dir_ + "/home/",
                                        "PATH=/usr/bin:/bin"};
        std::vector<char*> argv{const_cast<char*>(cli.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = dir_ + "/spawned.txt";
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static int Wait(pid_t pid) {
        int raw = 0;
        if (waitpid(pid, &raw, 0) != pid) return -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
    }
    // Temporary files left behind in the output folder of `target` (hidden names beside it).
    std::vector<std::string> Leftovers(const std::string& target) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_ + "/out"))
            if (e.path().filename().string().rfind("." + target + ".", 0) == 0) out.push_back(e.path().filename());
        return out;
    }
    // True once the render has started writing (its temporary file exists beside the target).
    bool Writing(const std::string& target) const {
        for (const auto& e : fs::directory_iterator(dir_ + "/out"))
            if (e.path().filename().string().rfind("." + target + ".", 0) == 0) return true;
        return false;
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    tess::test::TTempFolder temp_{"tess-cli-out"};
    std::string dir_;
};

TEST_F(CliOutputFiles, StopOrTermWhileRerenderingKeepsThePreviousTargetByteForByte) {
    struct Case {
        const char* target;
        int signal;
        bool previous; // a good target from an earlier render is there
    };
    const Case cases[] = {{"t.png", SIGINT, true},  {"t.jpg", SIGINT, true},  {"t.tif", SIGINT, true},
                          {"t.png", SIGTERM, true}, {"t.jpg", SIGTERM, false}, {"t.bmp", SIGTERM, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.signal == SIGINT ? " SIGINT" : " SIGTERM"));
        const std::string target = dir_ + "/out/" + c.target;
        fs::remove(target);
        std::string before;
        if (c.previous) {
            const CliRun r = Cli(RenderArgs(target, 6, 20));
            ASSERT_EQ(r.status, 0) << r.out;
            before = Bytes(target);
            ASSERT_FALSE(before.empty());
        }
        // A large whole-target picture: the signal arrives while it is drawn or encoded.
        const pid_t pid = Spawn(RenderArgs(target, 100, 40));
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!Writing(c.target) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
        ASSERT_TRUE(Writing(c.target)) << "the render never started its file";
        std::this_thread::sleep_for(5ms);
        kill(pid, c.signal);
        EXPECT_EQ(Wait(pid), 130);
        // On a loaded machine the signal can arrive after the new picture was committed (a BMP
        // is written in a few milliseconds); then the whole new picture is there. Never a part.
        const std::string now = fs::exists(target) ? Bytes(target) : std::string();
        if (now != before) {
            tess::TFastDIB picture;
            ASSERT_TRUE(tess::TryReadImage(target, picture)) << "a partial target was left";
            EXPECT_EQ(picture.Width(), 4000);
            EXPECT_EQ(picture.Height(), 4000);
        }
        EXPECT_TRUE(Leftovers(c.target).empty());
    }
}

TEST_F(CliOutputFiles, AFailingWriteLeavesThePreviousFileAndNoTemporary) {
    // The shell limits the size of every file the program writes, as a full disk would, and
    // ignores the signal that limit raises (an ignored signal stays ignored in the program).
    for (const char* name : {"f.bmp", "f.png", "f.jpg", "f.tif"}) {
        SCOPED_TRACE(name);
        const std::string target = dir_ + "/out/" + name;
        ASSERT_EQ(Cli(RenderArgs(target, 4, 10)).status, 0);
        const std::string before = Bytes(target);
        const std::string command = "sh -c \"trap '' XFSZ; ulimit -f 8; exec \\\"\\$0\\\" \\\"\\$@\\\"\" " +
                                    std::string(TESS_BIN_DIR) + "/tessarion-cli" + Quoted(RenderArgs(target, 30, 30));
        const CliRun r = Shell(command);
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_NE(r.status, -1) << r.out;
        EXPECT_EQ(Bytes(target), before);
        EXPECT_TRUE(Leftovers(name).empty());
    }
}

TEST_F(CliOutputFiles, ConvertAndLayoutOnAFullDiskLeaveThePreviousFileAndNoTemporary) {
    ASSERT_EQ(Cli({"patterns", dir_ + "/patterns"}).status, 0);
    // Noise, so that no format packs the picture below the limit.
    tess::TFastDIB noise(160, 160, 24);
    std::mt19937 random(7);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) noise.SetPixel(y, x, random() & 0xFFFFFF);
    ASSERT_TRUE(tess::WriteImageFileInBands(noise, dir_ + "/noise.bmp", 160));
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"c.bmp", {"convert", dir_ + "/noise.bmp", dir_ + "/out/c.bmp"}},
        {"c.png", {"convert", dir_ + "/noise.bmp", dir_ + "/out/c.png", "--band-rows", "7"}},
        {"c.jpg", {"convert", dir_ + "/noise.bmp", dir_ + "/out/c.jpg"}},
        {"c.tif", {"convert", dir_ + "/noise.bmp", dir_ + "/out/c.tif"}},
        {"l.png",
         {"layout", "--pattern", dir_ + "/patterns/HEXAGON.MPD", "--cells", "12", "10", "--cell-size", "40", "40",
          "--jitter", "10", "--out", dir_ + "/out/l.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir_ + "/out/" + c.name;
        const CliRun first = Cli(c.args);
        ASSERT_EQ(first.status, 0) << first.out;
        const std::string before = Bytes(target);
        // The limit below (4 KiB) must cut the file short.
        ASSERT_GT(before.size(), 8192u);
        const std::string command = "sh -c \"trap '' XFSZ; ulimit -f 8; exec \\\"\\$0\\\" \\\"\\$@\\\"\" " +
                                    std::string(TESS_BIN_DIR) + "/tessarion-cli" + Quoted(c.args);
        const CliRun r = Shell(command);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(Bytes(target), before);
        EXPECT_TRUE(Leftovers(c.name).empty());
    }
}

TEST_F(CliOutputFiles, TargetsThatAreDevicesOrLinksAreNeverRemoved) {
    // A device that is always full makes the write fail; the name must survive that.
    fs::create_directories(dir_ + "/elsewhere");
    ASSERT_EQ(mknod((dir_ + "/out/device.png").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0)
        << "making a device node needs root";
    ASSERT_EQ(mknod((dir_ + "/elsewhere/full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    fs::create_symlink(dir_ + "/elsewhere/full", dir_ + "/out/link.jpg");
    fs::create_symlink(dir_ + "/elsewhere/full", dir_ + "/out/link.bmp");
    for (const char* name : {"device.png", "link.jpg", "link.bmp"}) {
        SCOPED_TRACE(name);
        const CliRun r = Cli(RenderArgs(dir_ + "/out/" + name, 6, 20));
        EXPECT_NE(r.status, 0) << r.out;
        struct stat st {};
        ASSERT_EQ(lstat((dir_ + "/out/" + name).c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), std::string(name).rfind("link", 0) == 0);
        ASSERT_EQ(stat((dir_ + "/out/" + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    // A link to a regular file elsewhere: the file is replaced, the link stays.
    std::ofstream(dir_ + "/elsewhere/real.png") << "old";
    fs::create_symlink(dir_ + "/elsewhere/real.png", dir_ + "/out/real.png");
    ASSERT_EQ(Cli(RenderArgs(dir_ + "/out/real.png", 6, 20)).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir_ + "/out/real.png"));
    EXPECT_EQ(Bytes(dir_ + "/elsewhere/real.png").substr(1, 3), "PNG");
}

TEST_F(CliOutputFiles, TheExtensionChoosesTheFormat) {
    struct Case {
        const char* name;
        std::string magic;
    };
    const Case cases[] = {{"a.jpeg", "\xFF\xD8\xFF"}, {"a.JPG", "\xFF\xD8\xFF"}, {"a.png", "\x89PNG"},
                          {"a.tiff", "II*"},          {"a.gif", "BM"},          {"a", "BM"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = Cli(RenderArgs(dir_ + "/out/" + c.name, 4, 10));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(Bytes(dir_ + "/out/" + c.name).substr(0, c.magic.size()), c.magic);
    }
    // The size check knows the format too: a JPEG cannot be 70000 pixels wide.
    const CliRun r = Cli(RenderArgs(dir_ + "/out/wide.jpeg", 7000, 10));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("65500"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir_ + "/out/wide.jpeg"));
}

TEST_F(CliOutputFiles, FifosAsInputsAreRefusedAtOnce) {
    ASSERT_EQ(mkfifo((dir_ + "/fifo.bmp").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir_ + "/list.txt").c_str(), 0644), 0);
    std::ofstream(dir_ + "/cells.txt") << dir_ << "/fifo.bmp\n" << dir_ << "/cells/c0.bmp\n";
    const std::string target = dir_ + "/out/x.png";
    std::vector<std::string> cellList = RenderArgs(target, 4, 10);
    cellList[4] = dir_ + "/list.txt";
    std::vector<std::string> listedCell = RenderArgs(target, 4, 10);
    listedCell[4] = dir_ + "/cells.txt";
    std::vector<std::string> source = RenderArgs(target, 4, 10);
    source[2] = dir_ + "/fifo.bmp";
    const std::vector<std::string> cases[] = {
        cellList, listedCell, source, {"convert", dir_ + "/fifo.bmp", dir_ + "/out/c.png"}, {"probe", dir_ + "/fifo.bmp"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args.back());
        // Without the refusal the program would wait for a writer for ever: timeout ends it.
        const CliRun r = Shell("timeout 20 " + std::string(TESS_BIN_DIR) + "/tessarion-cli" + Quoted(args));
        EXPECT_NE(r.status, 124) << "the program hung on the FIFO";
        if (&args != &cases[1]) {
            EXPECT_NE(r.status, 0) << r.out;
        }
    }
}

TEST_F(CliOutputFiles, RendersKilledAtRandomMomentsLeaveNoPartialTarget) {
    const std::string target = dir_ + "/out/k.png";
    const auto args = RenderArgs(target, 60, 30);
    const CliRun clean = Cli(args);
    ASSERT_EQ(clean.status, 0) << clean.out;
    tess::TFastDIB expected;
    tess::ReadImage(target, expected);
    ASSERT_EQ(expected.Width(), 1800);
    // How long a whole render takes, so the kills fall anywhere inside one.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(Cli(args).status, 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    std::mt19937 random(20261213);
    for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0) fs::remove(target);
        const pid_t pid = Spawn(args);
        ASSERT_GT(pid, 0);
        // The later part of a run, where the picture is drawn and written, gets most kills.
        const long from = span.count() / 4, length = std::max<long>(1, span.count() - from);
        std::this_thread::sleep_for(std::chrono::microseconds(from + long(random() % length)));
        kill(pid, SIGKILL);
        Wait(pid);
        // Whatever is at the target's name is a whole picture: the earlier one or the new one.
        if (fs::exists(target)) {
            tess::TFastDIB now;
            tess::ReadImage(target, now);
            EXPECT_EQ(now, expected) << "kill " << i;
        }
    }
    // The next render gives the same picture as a clean one.
    const CliRun after = Cli(args);
    ASSERT_EQ(after.status, 0) << after.out;
    tess::TFastDIB again;
    tess::ReadImage(target, again);
    EXPECT_EQ(again, expected);
    // The killed renders' temporary files went with the next render.
    EXPECT_TRUE(Leftovers("k.png").empty());
}

// A render that lost a file it was asked for (the log, a report, a gallery file, the zoom
// viewer's page, a movie frame) on a full disk fails: exit 1 with the reason, and never
// "Finished" first. Each command runs with its files limited to a size its picture fits in
// and the lost file does not.
TEST_F(CliOutputFiles, LostFilesOnAFullDiskFailTheRenderNeverFinished) {
    fs::create_directories(dir_ + "/out/zoom");
    fs::create_directories(dir_ + "/frames");
    fs::copy_file(dir_ + "/source.bmp", dir_ + "/frames/f1.bmp");
    fs::copy_file(dir_ + "/source.bmp", dir_ + "/frames/f2.bmp");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int blocks; // the shell's file size limit in 512-byte blocks; 0: none
        const char* says;
    };
    const Case cases[] = {
        {"log", [&] { auto a = RenderArgs(dir_ + "/out/log.png", 4, 10); a.insert(a.end(), {"--log", "/dev/full"}); return a; }(),
         0, "cannot write the log file"},
        {"log, window", {"render", "--source", dir_ + "/source.bmp", "--cells", dir_ + "/cells", "--target",
                         dir_ + "/out/w.png", "--control", "eCX=4", "--control", "eCY=4", "--control", "eCW=10",
                         "--control", "eCH=10", "--yes", "--log", "/dev/full"},
         0, "cannot write the log file"},
        {"reports", [&] { auto a = RenderArgs(dir_ + "/out/rep.png", 40, 1); a.push_back("--reports"); return a; }(), 16,
         "_mosaic_export.csv"},
        {"gallery", [&] { auto a = RenderArgs(dir_ + "/out/gal.png", 2, 4); a.insert(a.end(), {"--gallery", dir_ + "/out/gallery"}); return a; }(),
         2, "gallery"},
        {"zoom page", [&] { auto a = RenderArgs(dir_ + "/out/z.jpg", 4, 10); a.insert(a.end(), {"--zoom", dir_ + "/out/zoom"}); return a; }(),
         32, "leaflet"},
        {"movie frames", {"movie", "--frames", dir_ + "/frames", "--cells", dir_ + "/cells", "--out", dir_ + "/out/frames/",
                          "--size", "64x48", "--set", "CellCountX=8", "--set", "CellCountY=6"},
         2, "frames/f1.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cli = std::string(TESS_BIN_DIR) + "/tessarion-cli" + Quoted(c.args);
        const std::string limited = "sh -c \"trap '' XFSZ; ulimit -f " + std::to_string(c.blocks) +
                                    "; exec \\\"\\$0\\\" \\\"\\$@\\\"\" " + cli;
        const CliRun r = Shell(c.blocks > 0 ? limited : cli);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Finished"), std::string::npos) << r.out;
    }
}

// A gallery leaves pages it did not write alone and says so: the render exits 0 when the rest
// was written, and 1 when the page left alone is the index page (then there is no gallery).
TEST_F(CliOutputFiles, GalleryPagesThatAreNotOursAreLeftAndNamed) {
    struct Case {
        const char* page;
        int status;
    };
    for (const Case& c : {Case{"image_1.html", 0}, Case{"thumb.html", 1}}) {
        SCOPED_TRACE(c.page);
        const std::string gallery = dir_ + "/out/g" + std::to_string(c.status);
        fs::create_directories(gallery);
        std::ofstream(gallery + "/" + c.page) << "<html>my own page</html>";
        auto args = RenderArgs(dir_ + "/out/g.png", 3, 10);
        args.insert(args.end(), {"--gallery", gallery});
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(gallery + "/" + c.page), std::string::npos) << r.out;
        EXPECT_EQ(Bytes(gallery + "/" + c.page), "<html>my own page</html>");
        EXPECT_EQ(r.out.find("Finished") != std::string::npos, c.status == 0) << r.out;
    }
}

} // namespace

