#include "CliRun.h"

#include "imaging/ImageWrite.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

using namespace tess;
namespace fs = std::filesystem;

namespace {

class CliZoom : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tess-cli-zoom-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ + "/out");
        TFastDIB picture(300, 200, 24);
        picture.Fill(MakePixel(200, 100, 50));
        ASSERT_TRUE(WriteImageFileInBands(picture, dir_ + "/pic.jpg", 50));
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir_;
};

TEST_F(CliZoom, WritesThePyramidAndPrintsThePage) {
    struct Case {
        std::string flags, descriptor, tile;
    };
    const Case cases[] = {
        {"", "pic/pic.dzi", "pic/pic_files/9/1_0.jpg"},
        {"--format openzoom --png --tile 128", "pic/pic.xml", "pic/pic_files/9/2_1.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        fs::remove_all(dir_ + "/out/pic");
        const CliRun r = RunCli("zoom '" + dir_ + "/pic.jpg' --out '" + dir_ + "/out' " + c.flags, dir_);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, dir_ + "/out/pic/index.htm\n");
        EXPECT_TRUE(fs::exists(dir_ + "/out/" + c.descriptor));
        EXPECT_TRUE(fs::exists(dir_ + "/out/" + c.tile));
        EXPECT_TRUE(fs::exists(dir_ + "/out/pic/pic_files/0/0_0" + fs::path(c.tile).extension().string()));
    }
}

TEST_F(CliZoom, RefusesBadUsage) {
    for (const std::string& args : {"zoom '" + dir_ + "/pic.jpg' --out '" + dir_ + "/missing'",
                                    "zoom '" + dir_ + "/pic.jpg' --out '" + dir_ + "/out' --format zoomify",
                                    "zoom '" + dir_ + "/pic.jpg' --out '" + dir_ + "/out' --tile 20"}) {
        SCOPED_TRACE(args);
        const CliRun r = RunCli(args, dir_);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_FALSE(fs::exists(dir_ + "/out/pic"));
    }
}

} // namespace
