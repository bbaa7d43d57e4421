// The image commands of the command line, run through their functions. The CLI's sources
// are not in a library, so the command file and the argument parser it uses are compiled
// into this test directly, with the translation of its messages.
#include "app/cli/Args.cpp"
#include "app/cli/CliLanguage.cpp"
#include "app/cli/CmdImage.cpp"

#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

// `args` is taken by value so that argv can point into its strings as mutable char*; argv ends
// with a null like main's, and argc leaves that null out.
Outcome RunCommand(int (*command)(int, char**), std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = command(int(args.size()), argv.data());
    // Reading the captured streams also ends the capture.
    Outcome o{status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return o;
}

// The 31 by 17 picture is written to in.bmp, and a copy is kept in `source_` for the lossless
// check.
class CliImage : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("tess_cli_img_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        tess::TFastDIB pic(31, 17);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 31; ++x) pic.SetPixel(y, x, tess::MakePixel(x * 8, y * 15, (x ^ y) * 9));
        source_ = pic;
        tess::SaveBmpFile(pic, Path("in.bmp"));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
    tess::TFastDIB source_;
};

} // namespace

// A band of 5 rows splits the 17 rows into 5, 5, 5 and 2; "sub" does not exist beforehand, so
// convert has to create it; probe prints width and height.
TEST_F(CliImage, ConvertWritesEveryFormatBandWiseAndProbeReadsItBack) {
    for (const char* name : {"out.bmp", "out.png", "out.tif", "out.jpg", "sub/out.tiff"}) {
        const Outcome c = RunCommand(tess::cli::RunConvert, {"convert", Path("in.bmp"), Path(name), "--band-rows", "5",
                                                     "--quality", "80", "--dpi", "300"});
        ASSERT_EQ(c.status, 0) << name << ": " << c.err;
        EXPECT_TRUE(c.err.empty());
        const Outcome p = RunCommand(tess::cli::RunProbe, {"probe", Path(name)});
        EXPECT_EQ(p.status, 0) << name;
        EXPECT_EQ(p.out, "31 17\n") << name;
    }
    // A lossless round trip through the command.
    tess::TFastDIB back;
    // TIFF keeps every pixel, so the picture read back must equal the source, while JPEG would
    // not.
    tess::ReadImage(Path("out.tif"), back);
    EXPECT_EQ(back, source_);
}

// Each mistake in usage exits with 2 and one stderr line that names the mistake.
TEST_F(CliImage, BadUsageExitsTwoWithOneLine) {
    struct Case { std::vector<std::string> args; const char* mentions; };
    const std::vector<Case> cases = {
        {{"convert"}, "usage"},
        {{"convert", "a.bmp"}, "usage"},
        {{"convert", "a", "b", "c"}, "too many"},
        {{"convert", "a", "b", "--quality", "0"}, "--quality"},
        {{"convert", "a", "b", "--quality", "101"}, "--quality"},
        {{"convert", "a", "b", "--band-rows", "ten"}, "--band-rows"},
        {{"convert", "a", "b", "--dpi"}, "--dpi needs a value"},
        {{"convert", "a", "b", "--fast"}, "--fast"},
    };
    for (const Case& c : cases) {
        const Outcome o = RunCommand(tess::cli::RunConvert, c.args);
        EXPECT_EQ(o.status, 2) << c.mentions;
        EXPECT_NE(o.err.find(c.mentions), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    // probe takes exactly one path.
    EXPECT_EQ(RunCommand(tess::cli::RunProbe, {"probe"}).status, 2);
    EXPECT_EQ(RunCommand(tess::cli::RunProbe, {"probe", "a", "b"}).status, 2);
}

// A file that cannot be read or written exits with 1 and leaves no output behind.
TEST_F(CliImage, FailuresExitOne) {
    // Unreadable input: one line naming the file and why it cannot be read.
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::FILE* f = std::fopen(Path(name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    write("text.png", "just some words\n");
    write("text.bmp", "BM but not a bitmap\n");
    write("empty.jpg", "");
    // For files that exist, any reason is accepted, and the length check requires that one is
    // given.
    const struct {
        const char* name;
        const char* why;
    } unreadable[] = {{"missing.png", "cannot be opened"}, {"missing.bmp", "cannot be opened"},
                      {"text.png", ""}, {"text.bmp", ""}, {"empty.jpg", ""}};
    for (const auto& c : unreadable) {
        const Outcome o = RunCommand(tess::cli::RunConvert, {"convert", Path(c.name), Path("x.bmp")});
        EXPECT_EQ(o.status, 1) << c.name;
        // An rfind at position 0 that returns 0 means the message starts with this prefix.
        EXPECT_EQ(o.err.rfind("tessarion-cli convert: cannot read \"" + Path(c.name) + "\": ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find(c.why), std::string::npos) << o.err;
        // Longer than the prefix plus its newline, so some reason text follows the colon.
        EXPECT_GT(o.err.size(), ("tessarion-cli convert: cannot read \"" + Path(c.name) + "\": \n").size())
            << "a reason follows: " << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        // A failed conversion writes no output file.
        EXPECT_FALSE(std::filesystem::exists(Path("x.bmp")));
    }
    Outcome o;
    // Unwritable output (a folder of that name).
    std::filesystem::create_directories(Path("taken.png"));
    o = RunCommand(tess::cli::RunConvert, {"convert", Path("in.bmp"), Path("taken.png")});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("cannot write"), std::string::npos) << o.err;
    // A file no probe understands, and a missing one.
    tess::SaveBmpFile(source_, Path("in.bmp"));
    std::FILE* f = std::fopen(Path("junk.png").c_str(), "wb");
    std::fputs("not a picture at all", f);
    std::fclose(f);
    EXPECT_EQ(RunCommand(tess::cli::RunProbe, {"probe", Path("junk.png")}).status, 1);
    EXPECT_EQ(RunCommand(tess::cli::RunProbe, {"probe", Path("missing.tif")}).status, 1);
    // A misnamed file is still probed by its content.
    std::filesystem::copy_file(Path("in.bmp"), Path("really-bmp.png"));
    o = RunCommand(tess::cli::RunProbe, {"probe", Path("really-bmp.png")});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "31 17\n");
}
