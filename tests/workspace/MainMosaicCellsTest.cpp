// The main window's cell image commands: files, folders, tile palettes and colour palettes.
#include "MainMosaicFixture.h"

#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tess {
namespace {

using test::MainMosaicFixture;
using Kind = TScriptedDialogs::Kind;

// Only the file's existence and extension matter to the folder scans below; the one-character
// content is never read as an image.
void Touch(const std::string& path) { test::WriteAll(path, "x"); }

// A picture whose pixel at (column x, row y counted from the top) is colour(x, y).
template <class F>
std::string Picture(const std::string& path, int w, int h, F colour) {
    // A 24-bit picture, saved below as BMP, so that palette loading reads real pixels.
    TFastDIB bmp(w, h, 24);
    // SetPixel takes the row first, and its rows count from the bottom, so a top-based y becomes h
    // - 1 - y: with h = 2 the top row y = 0 is written to row 1.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bmp.SetPixel(h - 1 - y, x, colour(x, y));
    // Tests pass paths under a fresh temporary home whose folders don't exist yet.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; a failed save is still reported and the path is still returned.
    EXPECT_TRUE(SaveBmpFile(bmp, path));
    return path;
}

TEST(MainMosaicCells, AddFilesAppendsOnlyNewFiles) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // Each click takes the next scripted answer in turn; the second answer repeats a.jpg and b.jpg
    // around the new c.png.
    fx.dialogs.MultiPathAnswers.push_back(std::vector<std::string>{"/p/a.jpg", "/p/b.jpg"});
    fx.dialogs.MultiPathAnswers.push_back(std::vector<std::string>{"/p/b.jpg", "/q/c.png", "/p/a.jpg"});
    int changes = 0;
    f.CellListChanged().Connect([&] { ++changes; });
    f.BAddImages.Click();
    f.BAddImages.Click();
    // Files already listed are skipped without moving, so c.png is the only addition and it lands
    // at the end.
    EXPECT_EQ(f.CellImageFiles(), (std::vector<std::string>{"/p/a.jpg", "/p/b.jpg", "/q/c.png"}));
    EXPECT_EQ(f.lCellCount.Caption(), "3 files");
    // The list sends one notification per click that changed it, not one per file: two files come
    // from the first click and one from the second.
    EXPECT_EQ(changes, 2);
    fx.dialogs.MultiPathAnswers.push_back(std::nullopt); // cancelled
    // A cancelled picker leaves the three files untouched.
    f.BAddImages.Click();
    EXPECT_EQ(f.CellImageFiles().size(), 3u);
}

TEST(MainMosaicCells, AddDirScansTheChosenFolder) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    const std::string dir = fx.home / "cells";
    // The folder mixes images, a text file, a .mos file and a sub folder; readme.txt is the only
    // file the scan leaves out.
    for (const char* rel : {"b.jpg", "a.png", "readme.txt", "sub/c.gif", "old.mos"}) Touch(dir + "/" + rel);
    // b.jpg is listed before the scan, so the scan must not add it again.
    f.AddCellFiles({dir + "/b.jpg"});
    fx.dialogs.PathAnswers.push_back(dir);
    f.bAddDir.Click();
    // The kept b.jpg stays first; the scan adds the folder's own files (a.png before old.mos) and
    // then sub/c.gif.
    EXPECT_EQ(f.CellImageFiles(), (std::vector<std::string>{dir + "/b.jpg", dir + "/a.png", dir + "/old.mos",
                                                            dir + "/sub/c.gif"}));
    EXPECT_EQ(f.lCellCount.Caption(), "4 files");
    // Only the folder picker was shown, and its logged text is the folder it opened in.
    ASSERT_EQ(fx.dialogs.Log.size(), 1u);
    EXPECT_EQ(fx.dialogs.Log[0].Text, fx.work + "Images/Sample cell images/") << "the first scan starts there";
    // With sub folders switched off, a rescan of the cleared list finds b.jpg, a.png and old.mos
    // but not sub/c.gif.
    f.cbIncludeSubDirs.SetChecked(false);
    f.RemoveAllCellImages();
    fx.dialogs.PathAnswers.push_back(dir);
    f.bAddDir.Click();
    EXPECT_EQ(f.CellImageFiles().size(), 3u);
    EXPECT_EQ(fx.dialogs.Log.back().Text, dir) << "then in the folder used last";
}

TEST(MainMosaicCells, AddDirOfManyImagesAppliesAuto) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    const std::string dir = fx.home / "many";
    std::filesystem::create_directories(dir);
    // 501 image files; the scan by itself, with no click on Auto, sets the repetition fields.
    for (int i = 0; i < 501; ++i) Touch(dir + "/" + std::to_string(i) + ".jpg");
    fx.dialogs.PathAnswers.push_back(dir);
    f.bAddDir.Click();
    // The maximum repeat is set to the number of images found.
    EXPECT_EQ(f.eMaxCellRepeat.Text(), "501");
    EXPECT_EQ(f.eMinCellDistance.Text(), "4.6") << "m = 4.6: slider 18, 18 / 5 + 1";
}

TEST(MainMosaicCells, LoadTilePaletteReplacesTheList) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    const std::string tiles = fx.work + "Images/Tiles/Blue";
    // 2.png sits in a sub folder and sub folders are switched off below, yet the palette load
    // still takes it.
    Touch(tiles + "/1.png");
    Touch(tiles + "/deep/2.png");
    f.AddCellFiles({"/old/x.jpg"});
    int cleared = 0;
    f.OnClearCellGroups = [&] { ++cleared; };
    f.cbIncludeSubDirs.SetChecked(false);
    // It asks before the list is replaced; No keeps it.
    fx.dialogs.YesNoAnswers = {false, true};
    // The answer is No: no folder answer is queued, the list keeps /old/x.jpg and the group clear
    // callback doesn't run.
    f.miLoadTilePalette.Click();
    EXPECT_EQ(f.CellImageFiles(), (std::vector<std::string>{"/old/x.jpg"}));
    EXPECT_EQ(cleared, 0);
    fx.dialogs.PathAnswers.push_back(tiles);
    // The answer is Yes this time: the list is replaced rather than appended to, and the cell
    // groups are cleared once.
    f.miLoadTilePalette.Click();
    EXPECT_EQ(f.CellImageFiles(), (std::vector<std::string>{tiles + "/1.png", tiles + "/deep/2.png"}));
    EXPECT_EQ(cleared, 1);
    // The tile palette's folder picker opens in the work folder's Images/Tiles/.
    EXPECT_EQ(fx.dialogs.Texts(TScriptedDialogs::Kind::SelectFolder).front(), fx.work + "Images/Tiles/");
    // Neither remembered for Add Dir nor "Auto".
    fx.dialogs.PathAnswers.push_back(std::nullopt);
    // The picker is cancelled; only the folder it opened in is checked.
    f.bAddDir.Click();
    EXPECT_EQ(fx.dialogs.Log.back().Text, fx.work + "Images/Sample cell images/");
}

TEST(MainMosaicCells, PaletteMakesOneColourTilePerColour) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // Column 0 holds red at the bottom, green above it; column 1 blue over red again.
    const std::string pic = Picture(fx.home / "pal.bmp", 2, 2, [](int x, int y) {
        // The grid is indexed as grid[y][x] with y counted from the top: the top row holds green
        // and blue, and the bottom row holds red twice.
        const PixelColour grid[2][2] = {{MakePixel(0, 255, 0), MakePixel(0, 0, 255)},
                                        {MakePixel(255, 0, 0), MakePixel(255, 0, 0)}};
        return grid[y][x];
    });
    fx.dialogs.PathAnswers.push_back(pic);
    f.bLoadPallete.Click();
    // There is one tile per distinct colour, named by its hex RGB in the work folder; red appears
    // twice but gives one tile, and red, green, blue is the order met going up each column from
    // the bottom left.
    const std::vector<std::string> expected = {fx.work + "_color__FF0000.bmp", fx.work + "_color__00FF00.bmp",
                                               fx.work + "_color__0000FF.bmp"};
    EXPECT_EQ(f.CellImageFiles(), expected);
    TFastDIB tile;
    // expected[1] is the green tile.
    ASSERT_TRUE(TryReadImage(expected[1], tile));
    EXPECT_EQ(tile.Width(), 2);
    EXPECT_EQ(tile.Height(), 2);
    // The mask drops the byte above the 24 colour bits before the compare.
    EXPECT_EQ(tile.GetPixel(0, 0) & 0xFFFFFF, MakePixel(0, 255, 0));
    // The same palette again adds nothing; the dialog starts in its folder.
    fx.dialogs.PathAnswers.push_back(pic);
    f.bLoadPallete.Click();
    // Loading tiles that are already listed leaves the list as it was.
    EXPECT_EQ(f.CellImageFiles(), expected);
    EXPECT_EQ(fx.dialogs.Log[0].Text, "Load palette image");
}

TEST(MainMosaicCells, PaletteTakesAtMost256Colours) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // 20 x 20 pixels, 400 distinct colours numbered column by column from the bottom.
    const std::string pic = Picture(fx.home / "many.bmp", 20, 20,
                                    [](int x, int y) { return PixelColour(x * 20 + (19 - y) + 1); });
    fx.dialogs.PathAnswers.push_back(pic);
    f.bLoadPallete.Click();
    // Only the first 256 colours become tiles; the last one, named 000100, is colour 256, so the
    // colours are taken in that column order.
    ASSERT_EQ(f.CellImageFiles().size(), 256u);
    EXPECT_EQ(f.CellImageFiles().front(), fx.work + "_color__000001.bmp");
    EXPECT_EQ(f.CellImageFiles().back(), fx.work + "_color__000100.bmp");
}

TEST(MainMosaicCells, PalettePictureSizeLimit) {
    struct Case {
        int w, h;
        bool accepted;
    } cases[] = {{256, 1, false}, {1, 256, false}, {255, 255, true}};
    for (const Case& c : cases) {
        // Each case gets a fresh window so that tile counts and logged messages start empty.
        MainMosaicFixture fx;
        TfmMainMosaic& f = *fx;
        // The picture has a single colour, so an accepted load gives exactly one tile.
        fx.dialogs.PathAnswers.push_back(Picture(fx.home / "p.bmp", c.w, c.h, [](int, int) { return 0x336699u; }));
        f.bLoadPallete.Click();
        EXPECT_EQ(f.CellImageFiles().size(), c.accepted ? 1u : 0u) << c.w << " x " << c.h;
        const auto info = fx.dialogs.Texts(Kind::Information);
        EXPECT_EQ(info.size(), c.accepted ? 0u : 1u);
        // The guard keeps the index in range, so a missing message fails only the count check
        // above.
        if (!c.accepted && !info.empty()) {
            EXPECT_EQ(info[0], TfmMainMosaic::kPaletteTooLarge);
        }
    }
}

TEST(MainMosaicCells, GroutBecomesTheTiledBackground) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // Stretch is switched on beforehand so the test can see the grout command turn it off.
    f.cbStretchBackImage.SetChecked(true);
    fx.dialogs.PathAnswers.push_back(fx.home / "grout.png");
    f.miSelectGrout.Click();
    EXPECT_EQ(f.eBackgroundImage.Text(), fx.home / "grout.png");
    // The grout selects the fourth background option in place of the first and stops stretching,
    // so the image is laid as tiles.
    EXPECT_TRUE(f.rbBack3.Checked());
    EXPECT_FALSE(f.rbBack0.Checked());
    EXPECT_FALSE(f.cbStretchBackImage.Checked());
}

} // namespace
} // namespace tess
