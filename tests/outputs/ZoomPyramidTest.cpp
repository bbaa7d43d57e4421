/*
 * Checks the zoom pyramid. It covers the level sizes of the Deep Zoom convention, the descriptor
 * texts, the tiles written at every level, and their pixels at the top and halved levels. It also
 * covers a one-pixel picture, keeping or overwriting existing tiles, stopping midway, threading,
 * and reading rows from picture files. The fixture's Make must call Begin before FeedPyramid
 * streams a picture's rows through it, and Tile gives the path a tile of a level, column and row
 * should have.
 */
#include "ZoomTestUtil.h"
#include "imaging/PngChunks.h"

#include "imaging/ImageRead.h"
#include "imaging/JpegCodec.h"
#include "imaging/ImageWrite.h"
#include "outputs/ZoomPyramid.h"
#include "outputs/ZoomSource.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace tess;
namespace fs = std::filesystem;

namespace {

// `w` and `h` are the picture size, `t` the tile size, and `levels` the number of levels expected.
struct LevelCase {
    int w, h, t;
    std::size_t levels;
    // The top level and the one below it: width, height, columns, rows.
    TZoomLevel top, below;
};

TEST(ZoomLevels, FollowTheDeepZoomConvention) {
    // Each level halves the one above, rounding up, down to 1 x 1, so a side of 1000 needs 11
    // levels, 256 needs 9 and 257 needs 10. Tiles of 64 over 999 x 599 give 16 columns (999 / 64 =
    // 15.6) and 10 rows. The 500 x 300 level below gets 8 and 5.
    const LevelCase cases[] = {
        {1000, 600, 256, 11, {1000, 600, 4, 3}, {500, 300, 2, 2}},
        {1, 1, 256, 1, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {256, 256, 256, 9, {256, 256, 1, 1}, {128, 128, 1, 1}},
        {257, 3, 256, 10, {257, 3, 2, 1}, {129, 2, 1, 1}},
        {999, 599, 64, 11, {999, 599, 16, 10}, {500, 300, 8, 5}},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const auto levels = ZoomLevels(c.w, c.h, c.t);
        ASSERT_EQ(levels.size(), c.levels);
        const TZoomLevel& top = levels.back();
        EXPECT_EQ(top.Width, c.top.Width);
        EXPECT_EQ(top.Height, c.top.Height);
        EXPECT_EQ(top.Columns, c.top.Columns);
        EXPECT_EQ(top.Rows, c.top.Rows);
        // With a single level there is no level below, so the top stands in for it.
        const TZoomLevel& below = levels.size() > 1 ? levels[levels.size() - 2] : levels.back();
        EXPECT_EQ(below.Width, c.below.Width);
        EXPECT_EQ(below.Height, c.below.Height);
        EXPECT_EQ(below.Columns, c.below.Columns);
        EXPECT_EQ(below.Rows, c.below.Rows);
        EXPECT_EQ(levels.front().Width, 1);
        EXPECT_EQ(levels.front().Height, 1);
    }
}

TEST(ZoomDescriptors, DeepZoomAndOpenZoomText) {
    // The Deep Zoom text is compared whole, CRLF line ends included; a false last argument gives
    // Format "jpg".
    EXPECT_EQ(DeepZoomDescriptor(1000, 600, 256, false),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<Image xmlns=\"http://schemas.microsoft.com/deepzoom/2008\"\r\n"
              "TileSize=\"256\" Overlap=\"0\" Format=\"jpg\">\r\n"
              "  <Size Width=\"1000\" Height=\"600\"/>\r\n"
              "</Image>");
    const std::string open = OpenZoomDescriptor(1000, 600, 256, true);
    EXPECT_NE(open.find("<image xmlns=\"http://ns.openzoom.org/openzoom/2008\">\r\n"), std::string::npos);
    EXPECT_NE(open.find("<pyramid width=\"1000\" height=\"600\" type=\"image/png\"\r\n"), std::string::npos);
    // 1000 x 600 has 11 levels, so its full-size level is folder 10, cut 4 x 3 in tiles of 256.
    EXPECT_NE(open.find("<level width=\"1000\" height=\"600\" columns=\"4\" rows=\"3\">\r\n"
                        "   <uri template=\"10/{column}_{row}.png\"/>\r\n </level>\r\n"),
              std::string::npos);
    // PNG pyramids name their real tiles.
    EXPECT_EQ(open.find(".jpg"), std::string::npos);
    const std::string end = "  </pyramid>\r\n</image>\r\n";
    EXPECT_EQ(open.substr(open.size() - end.size()), end);
}

// The size of a tile file as its header says.
std::pair<int, int> TileSize(const std::string& path, bool png) {
    // A tile that is missing or unreadable gives (-1, -1), so it fails the size check instead of
    // stopping the test.
    const TProbedSize s = png ? ProbePngSize(path) : ProbeJpegSize(path);
    return s.Ok ? std::make_pair(s.Width, s.Height) : std::make_pair(-1, -1);
}

class ZoomPyramidTest : public ZoomFolder {
protected:
    bool Make(const TFastDIB& picture, const TZoomOptions& options, TZoomPyramid& pyramid) {
        // Make returns false when Begin refuses the picture or feeding its rows fails. The reason
        // from FeedPyramid is dropped, and callers read pyramid.Error().
        if (!pyramid.Begin(dir_ + "/pic", "pic", picture.Width(), picture.Height(), options)) return false;
        auto rows = PictureRowSource(picture);
        std::string why;
        return FeedPyramid(*rows, pyramid, why);
    }
    std::string Tile(int level, int c, int r, const char* ext = ".jpg") const {
        // Tiles lie at <dir>/pic/pic_files/<level>/<column>_<row><ext>, with JPEG as the default
        // extension.
        return dir_ + "/pic/pic_files/" + std::to_string(level) + "/" + std::to_string(c) + "_" + std::to_string(r) + ext;
    }
};

TEST_F(ZoomPyramidTest, EveryLevelHasItsTilesAtTheirSizes) {
    for (const bool png : {false, true}) {
        SCOPED_TRACE(png ? "png" : "jpeg");
        // The fixture's teardown and setup are run again so the PNG pass does not find the JPEG
        // pass's tiles.
        TearDown();
        SetUp();
        const TFastDIB picture = ZoomPicture(1000, 600);
        TZoomOptions options;
        options.Png = png;
        options.Threads = 2;
        TZoomPyramid pyramid;
        ASSERT_TRUE(Make(picture, options, pyramid)) << pyramid.Error();
        const auto levels = ZoomLevels(1000, 600, 256);
        std::set<std::string> expected;
        for (std::size_t k = 0; k < levels.size(); ++k)
            for (int c = 0; c < levels[k].Columns; ++c)
                for (int r = 0; r < levels[k].Rows; ++r) {
                    const std::string path = Tile(int(k), c, r, png ? ".png" : ".jpg");
                    expected.insert(path);
                    // A tile is 256 square except in the last column and row, which get what is
                    // left of the level.
                    const int w = std::min(256, levels[k].Width - c * 256), h = std::min(256, levels[k].Height - r * 256);
                    EXPECT_EQ(TileSize(path, png), std::make_pair(w, h)) << path;
                }
        std::set<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(dir_ + "/pic/pic_files"))
            if (e.is_regular_file() && e.path().filename() != "ImageProperties.xml") found.insert(e.path().string());
        EXPECT_EQ(found, expected);
        EXPECT_EQ(pyramid.TilesSaved(), int(expected.size()));
        // Level 10 is cut 4 x 3 with a last column 232 wide and a last row 88 high.
        EXPECT_EQ(TileSize(Tile(10, 3, 2, png ? ".png" : ".jpg"), png), std::make_pair(232, 88));
        EXPECT_EQ(ReadText(dir_ + "/pic/pic.dzi"), DeepZoomDescriptor(1000, 600, 256, png));
        EXPECT_EQ(ReadText(dir_ + "/pic/pic_files/ImageProperties.xml"), DeepZoomDescriptor(1000, 600, 256, png));
    }
}

TEST_F(ZoomPyramidTest, PngTilesHoldThePictureAndItsHalvings) {
    struct Case {
        int w, h, tile;
    };
    // An odd last column and row are averaged with themselves; wide rows are halved many
    // pixels at a time, with the rest one by one; an odd tile size ends bands on even rows.
    const Case cases[] = {{5, 3, 256}, {53, 19, 256}, {40, 6, 3}, {67, 9, 7}};
    // A fixed seed keeps the random pictures, and so any failing pixel, the same on every run.
    std::mt19937 random(11);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h) + " in tiles of " + std::to_string(k.tile));
        TearDown();
        SetUp();
        TFastDIB picture(k.w, k.h, 24);
        for (int y = 0; y < k.h; ++y)
            for (int x = 0; x < k.w; ++x)
                picture.SetPixel(y, x, MakePixel(int(random() & 255), int(random() & 255), int(random() & 255)));
        TZoomOptions options;
        options.Png = true;
        options.TileSize = k.tile;
        TZoomPyramid pyramid;
        ASSERT_TRUE(Make(picture, options, pyramid));
        const auto levels = ZoomLevels(k.w, k.h, k.tile);
        const int top = int(levels.size()) - 1;
        // A level put together from its tiles.
        auto level = [&](int n) {
            const TZoomLevel& l = levels[std::size_t(n)];
            TFastDIB whole(l.Width, l.Height, 24);
            for (int r = 0; r < l.Rows; ++r)
                for (int c = 0; c < l.Columns; ++c) {
                    TFastDIB tile;
                    ReadImage(Tile(n, c, r, ".png"), tile);
                    for (int y = 0; y < tile.Height(); ++y)
                        for (int x = 0; x < tile.Width(); ++x)
                            whole.SetPixel(l.Height - 1 - (r * k.tile + y), c * k.tile + x,
                                           tile.GetPixel(tile.Height() - 1 - y, x));
                }
            return whole;
        };
        // PNG is lossless, so the top level must equal the picture pixel for pixel.
        EXPECT_EQ(level(top), picture);
        // Every tile says its pixels are sRGB, so a browser shows them as it shows JPEG tiles.
        tess::testing::ExpectTaggedSrgb(Tile(top, 0, 0, ".png"));
        tess::testing::ExpectTaggedSrgb(Tile(0, 0, 0, ".png"));
        const TFastDIB half = level(top - 1);
        ASSERT_EQ(half.Width(), (k.w + 1) / 2);
        ASSERT_EQ(half.Height(), (k.h + 1) / 2);
        // Coordinates are clamped to the last column and row. With w = 5 the half level is 3 wide,
        // and its pixel x = 2 reads column 4 twice.
        auto at = [&](int x, int y) { return picture.GetPixel(k.h - 1 - std::min(y, k.h - 1), std::min(x, k.w - 1)); };
        int wrong = 0;
        for (int y = 0; y < half.Height(); ++y)
            for (int x = 0; x < half.Width(); ++x) {
                const PixelColour a = at(2 * x, 2 * y), b = at(2 * x + 1, 2 * y), c = at(2 * x, 2 * y + 1),
                                  d = at(2 * x + 1, 2 * y + 1);
                // Each halved channel is the mean of four with rounding: 1, 2, 2, 2 gives (7 + 2)
                // >> 2 = 2.
                const int r = (PixelR(a) + PixelR(b) + PixelR(c) + PixelR(d) + 2) >> 2;
                const int g = (PixelG(a) + PixelG(b) + PixelG(c) + PixelG(d) + 2) >> 2;
                const int bl = (PixelB(a) + PixelB(b) + PixelB(c) + PixelB(d) + 2) >> 2;
                // Every wrong pixel is counted, but only the first five are reported.
                if (half.GetPixel(half.Height() - 1 - y, x) != MakePixel(r, g, bl) && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ZoomPyramidTest, OnePixelGivesOneLevel) {
    TZoomPyramid pyramid;
    // A 1 x 1 picture gets a single 1 x 1 tile at level 0 and no level 1 folder.
    ASSERT_TRUE(Make(ZoomPicture(1, 1), {}, pyramid));
    EXPECT_EQ(pyramid.Levels().size(), 1u);
    EXPECT_EQ(TileSize(Tile(0, 0, 0), false), std::make_pair(1, 1));
    EXPECT_FALSE(fs::exists(dir_ + "/pic/pic_files/1"));
}

TEST_F(ZoomPyramidTest, ExistingTilesAreKeptUnlessOverwriting) {
    const TFastDIB picture = ZoomPicture(300, 200);
    fs::create_directories(dir_ + "/pic/pic_files/9");
    // 300 x 200 has 10 levels. At the top, level 9, column 1 is what is left past 256: 44 wide and
    // 200 high. This file stands in that tile's place before any run.
    const std::string kept = Tile(9, 1, 0);
    { std::ofstream(kept) << "mine"; }
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        std::vector<std::string> log;
        TZoomOptions options;
        options.Overwrite = overwrite;
        options.Threads = 2;
        options.Log = [&](const std::string& line) { log.push_back(line); };
        TZoomPyramid pyramid;
        ASSERT_TRUE(Make(picture, options, pyramid));
        // The log must name the pre-placed tile as skipped when keeping and as saved when
        // overwriting.
        const bool skippedLine = std::find(log.begin(), log.end(), "Image skipped (no rewrite): " + kept) != log.end();
        const bool savedLine = std::find(log.begin(), log.end(), "Image saved: " + kept) != log.end();
        if (!overwrite) {
            EXPECT_EQ(ReadText(kept), "mine");
            EXPECT_TRUE(skippedLine);
            EXPECT_FALSE(savedLine);
            EXPECT_EQ(pyramid.TilesSkipped(), 1);
        } else {
            EXPECT_EQ(TileSize(kept, false), std::make_pair(44, 200));
            EXPECT_TRUE(savedLine);
            // Every tile was there from the first run: all are written again.
            EXPECT_EQ(pyramid.TilesSkipped(), 0);
        }
        // One "Image saved: " log line is written for each tile counted as saved.
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("Image saved: ", 0) == 0; }),
                  pyramid.TilesSaved());
    }
}

TEST_F(ZoomPyramidTest, AStopEndsTheWorkBetweenTiles) {
    // The log callback raises the stop flag on the third saved tile. With one thread and tiles of
    // 64 the work ends right there, so exactly three tiles exist, no descriptor is written, and
    // the run counts as stopped, not failed.
    std::atomic<bool> stop{false};
    int saved = 0;
    TZoomOptions options;
    options.Threads = 1;
    options.TileSize = 64;
    options.Stop = &stop;
    options.Log = [&](const std::string&) {
        if (++saved == 3) stop = true;
    };
    TZoomPyramid pyramid;
    EXPECT_FALSE(Make(ZoomPicture(400, 300), options, pyramid));
    EXPECT_TRUE(pyramid.Stopped());
    EXPECT_FALSE(pyramid.Failed());
    EXPECT_EQ(pyramid.TilesSaved(), 3);
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir_ + "/pic"))
        if (e.is_regular_file()) ++files;
    EXPECT_EQ(files, 3);
    EXPECT_FALSE(fs::exists(dir_ + "/pic/pic.dzi"));
}

TEST_F(ZoomPyramidTest, StreamedFilesGiveThePixelsOfTheWholeReader) {
    const TFastDIB picture = ZoomPicture(123, 77);
    for (const char* name : {"/p.png", "/p.jpg", "/p.bmp"}) {
        SCOPED_TRACE(name);
        const std::string path = dir_ + name;
        // The picture is written to the file before the comparison decode reads it back.
        ASSERT_TRUE(WriteImageFileInBands(picture, path, 16));
        // JPEG against libjpeg's own whole decode (the ".jpg" reader may go through another
        // decoder whose rounding differs).
        TFastDIB whole;
        // Only JPEG is decoded with DecodeJpeg; PNG and BMP are read by ReadImage.
        if (std::string(name) == "/p.jpg") {
            const std::string bytes = ReadText(path);
            ASSERT_TRUE(DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), whole, 1,
                                   1u << 30, nullptr));
        } else {
            ReadImage(path, whole);
        }
        std::string why;
        auto rows = OpenRowSource(path, why);
        ASSERT_TRUE(rows) << why;
        ASSERT_EQ(rows->Width(), 123);
        ASSERT_EQ(rows->Height(), 77);
        // Each streamed row must equal the whole decode's row, 123 × 3 bytes, in the same
        // top-to-bottom order; after the last row NextRow gives null.
        for (int y = 0; y < 77; ++y) {
            const std::uint8_t* row = rows->NextRow();
            ASSERT_TRUE(row);
            ASSERT_EQ(std::memcmp(row, whole.Line(y), 123 * 3), 0) << "row " << y;
        }
        EXPECT_EQ(rows->NextRow(), nullptr);
    }
}

// Every file under folder, by its path below it, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadText(e.path().string());
    return files;
}

TEST_F(ZoomPyramidTest, AFileReadAheadOnAnotherThreadGivesTheSameTiles) {
    // 300 x 203 rows: the blocks read ahead do not divide the height.
    const TFastDIB picture = ZoomPicture(300, 203);
    for (const char* name : {"p.jpg", "p.png"}) {
        SCOPED_TRACE(name);
        const std::string path = dir_ + "/" + name;
        ASSERT_TRUE(WriteImageFileInBands(picture, path, 64));
        std::map<std::string, std::string> byThreads[2];
        for (const int threads : {1, 2}) {
            const std::string out = dir_ + "/t" + std::to_string(threads);
            TZoomOptions options;
            options.TileSize = 64;
            options.Threads = threads;
            std::string why;
            auto rows = OpenRowSource(path, why);
            ASSERT_TRUE(rows) << why;
            TZoomPyramid pyramid;
            // Begin is given the picture's size directly, and FeedPyramid then streams the file's
            // rows.
            ASSERT_TRUE(pyramid.Begin(out, "p", 300, 203, options));
            // Threaded() must be true exactly when more than one thread was asked for.
            EXPECT_EQ(pyramid.Threaded(), threads > 1);
            ASSERT_TRUE(FeedPyramid(*rows, pyramid, why)) << why;
            byThreads[threads - 1] = FilesUnder(out);
            fs::remove_all(out);
        }
        std::size_t tiles = 0;
        for (const TZoomLevel& l : ZoomLevels(300, 203, 64)) tiles += std::size_t(l.Columns * l.Rows);
        // The file count is each level's columns × rows in tiles, plus pic.dzi and
        // ImageProperties.xml.
        EXPECT_EQ(byThreads[0].size(), tiles + 2); // and the two descriptors
        // One thread and two must write the same files with the same bytes.
        EXPECT_TRUE(byThreads[0] == byThreads[1]);
    }
}

TEST_F(ZoomPyramidTest, AnUnreadablePictureIsRefused) {
    const std::string path = dir_ + "/broken.jpg";
    { std::ofstream(path, std::ios::binary) << std::string("\xFF\xD8\xFF\xE0garbage", 11); }
    std::string why;
    // A picture that cannot be read gives no row source, and `why` is filled in.
    EXPECT_EQ(OpenRowSource(path, why), nullptr);
    EXPECT_FALSE(why.empty());
}

} // namespace
