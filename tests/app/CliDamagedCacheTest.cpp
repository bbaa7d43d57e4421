// The caches a render keeps between runs (cell signatures, source cells, prepared cell
// pictures) are checked before use: a damaged one is measured again, the render is the one a
// clean run makes, and the damaged file is replaced by a good one.
#include "imaging/FastDIB.h"
#include "imaging/ImageWrite.h"

#include "CliRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tess::MakePixel;


void SetLe32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = char(v >> (8 * k));
}
std::uint32_t Le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= std::uint32_t(std::uint8_t(b[at + std::size_t(k)])) << (8 * k);
    return v;
}

class CliDamagedCache : public testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.Path();
        fs::create_directories(dir_ + "/cells");
        // 24 cell images of distinct colours, and a source showing each of them in some cells,
        // so that more than the 20 pictures the picture cache needs are drawn.
        for (int i = 0; i < 24; ++i) {
            tess::TFastDIB pic(12, 12, 24);
            pic.Fill(Colour(i));
            ASSERT_TRUE(tess::WriteImageFileInBands(pic, dir_ + "/cells/c" + std::to_string(100 + i) + ".bmp", 12));
        }
        tess::TFastDIB src(80, 80, 24);
        for (int row = 0; row < 80; ++row)
            for (int x = 0; x < 80; ++x) src.SetPixel(row, x, Colour((row / 10 * 8 + x / 10) % 24));
        ASSERT_TRUE(tess::WriteImageFileInBands(src, dir_ + "/source.bmp", 80));
    }

    static tess::PixelColour Colour(int i) { return MakePixel(i * 10, 255 - i * 10, (i * 97) % 256); }

    CliRun Render(const std::string& target) const {
        return RunCli("render --source '" + dir_ + "/source.bmp' --cells '" + dir_ + "/cells' --target '" + dir_ +
                          "/" + target + "' --set CellCountX=8 --set CellCountY=8 --set CellWidth=10 " +
                          "--set CellHeight=10 --set UseBorders=False --set MinCellDistance=0",
                      dir_, dir_ + "/stderr.txt");
    }
    // The cache files by their kind ("Cell_", "Source_", "img_").
    std::map<std::string, std::string> CacheFiles() const {
        std::map<std::string, std::string> files;
        const std::string folder = dir_ + "/tessarion-" + std::to_string(geteuid());
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            for (const char* kind : {"Cell_", "Source_", "img_"})
                if (name.rfind(kind, 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".mem")
                    files[kind] = entry.path().string();
        }
        return files;
    }
    tess::test::TTempFolder temp_{"tess-cli-cache"};
    std::string dir_;
};

TEST_F(CliDamagedCache, ADamagedCacheIsMeasuredAgainAndRewritten) {
    const CliRun cold = Render("clean.png");
    ASSERT_EQ(cold.status, 0) << cold.err;
    const std::string clean = ReadAll(dir_ + "/clean.png");
    const std::map<std::string, std::string> caches = CacheFiles();
    ASSERT_EQ(caches.size(), 3u) << "every cache kind is written";
    std::map<std::string, std::string> good;
    for (const auto& [kind, path] : caches) good[kind] = ReadAll(path);

    // Damage done to a cache file's bytes; the record caches have the item name at 20 and the
    // first record right after it, the picture cache its names at 8.
    struct Damage {
        const char* what;
        std::function<void(const std::string& kind, std::string& bytes)> edit;
    };
    const Damage damages[] = {
        {"a changed sample or pixel", [](const std::string&, std::string& b) { b[b.size() * 7 / 10] ^= 0x21; }},
        {"a changed name", [](const std::string& kind, std::string& b) { b[kind == "img_" ? 10 : 22] ^= 0x02; }},
        {"a changed last record", [](const std::string&, std::string& b) { b[b.size() - 30] ^= 0x40; }},
        {"truncated", [](const std::string&, std::string& b) { b.resize(b.size() * 2 / 3); }},
        {"a huge use count",
         [](const std::string& kind, std::string& b) {
             if (kind == "img_") SetLe32(b, 0, 0x7FFFFFFF); // the entry count
             else SetLe32(b, 20 + Le32(b, 16) + 14, 0x7FFFFFFF);
         }},
    };
    for (const auto& [kind, path] : caches) {
        for (const Damage& d : damages) {
            SCOPED_TRACE(kind + ": " + d.what);
            std::string bytes = good[kind];
            d.edit(kind, bytes);
            WriteAll(path, bytes);
            const CliRun r = Render("again.png");
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(ReadAll(dir_ + "/again.png") == clean) << "the render is the clean one";
            EXPECT_TRUE(ReadAll(path) == good[kind]) << "the damaged file is replaced by a good one";
        }
        // A FIFO in the cache's place must neither hang the render nor stay.
        SCOPED_TRACE(kind + ": a FIFO");
        fs::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        const CliRun r = Render("again.png");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(ReadAll(dir_ + "/again.png") == clean) << "the render is the clean one";
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_TRUE(ReadAll(path) == good[kind]) << "a good file replaces the FIFO";
    }
}

} // namespace
