// Inputs far larger than usual cost memory in proportion to what is kept, not to their size:
// each command runs with its heap limited (the shell's data limit), well below what the
// input held whole, or a per-entry cost of a kilobyte, would need.
#include "CliRun.h"

#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class CliLargeInputs : public testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit a data limit";
#endif
        dir_ = temp_.Path();
        // Long names, as photo collections have them.
        folder_ = dir_ + "/Pictures/holiday photographs of the summer/selected for the mosaic/";
        fs::create_directories(folder_);
        for (int i = 0; i < 8; ++i) {
            tess::TFastDIB pic(16, 16, 24);
            pic.Fill(tess::MakePixel(i * 30, 200 - i * 20, 90));
            ASSERT_TRUE(tess::SaveBmpFile(pic, folder_ + "picture_" + std::to_string(i) + ".bmp"));
        }
    }
    // The command with its heap limited to `kilobytes`.
    CliRun RunLimited(int kilobytes, const std::string& args) const {
        return RunShell("sh -c 'ulimit -d " + std::to_string(kilobytes) + "; exec \"$0\" \"$@\"' " +
                            std::string(TESS_BIN_DIR) + "/tessarion-cli " + args,
                        dir_);
    }

    tess::test::TTempFolder temp_{"tess-cli-large"};
    std::string dir_, folder_;
};

// 200,000 entries of 80-character names: a kilobyte and more an entry (as a list once cost)
// would need 200 MB and more; the list is measured within 80 MB.
TEST_F(CliLargeInputs, ACellListCostsLittleMoreThanItsNamesAndSignatures) {
    {
        std::ofstream list(dir_ + "/list.txt");
        for (int i = 0; i < 200000; ++i) list << folder_ << "picture_" << (i % 8) << ".bmp\n";
    }
    for (const char* pass : {"measured", "read from the cache"}) {
        SCOPED_TRACE(pass);
        const CliRun r = RunLimited(80000, "measure -q --grid 3 3 --cells '" + dir_ + "/list.txt'");
        EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
        EXPECT_NE(r.out.find("items: 200000"), std::string::npos) << r.out.substr(0, 2000);
    }
}

// A project whose one field holds 100 MB is read within 40 MB: the field is bound to the
// length its key takes as the file is read (it once cost six times its size).
TEST_F(CliLargeInputs, AProjectsHugeFieldIsBoundAsItIsRead) {
    {
        std::ofstream project(dir_ + "/huge.mos", std::ios::binary);
        project << "TSF\r\nrs=0\r\ncoldet=5\r\nthmbtl=";
        const std::string block(1 << 20, 'a');
        for (int i = 0; i < 100; ++i) project << block;
        project << "\r\neCX=12\r\n";
    }
    const CliRun r = RunLimited(40000, "project show '" + dir_ + "/huge.mos'");
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 300);
    const auto at = r.out.find("thmbtl=");
    ASSERT_NE(at, std::string::npos) << r.out.substr(0, 300);
    const auto end = r.out.find('\n', at);
    EXPECT_LE(end - at, std::string("thmbtl=").size() + 64 * 1024 + 1);
    EXPECT_NE(r.out.find("\neCX=12\n"), std::string::npos) << "the keys after the field are read";
}

} // namespace
