// `render --control` reaches every engine-wide option of the main window: the pattern options
// change the picture, a merged grid cell is drawn whole, and "Fix aspect ratio" answered with
// --yes keeps the source's aspect (the window has started and loaded its source).
#include "CliRun.h"

#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"
#include "patterns/Container.h"
#include "patterns/FillingGrid.h"
#include "patterns/GridFile.h"
#include "workspace/TestHome.h"
#include "workspace/TestPicture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::Picture;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A 1.25:1 source and flat cell pictures, none of them white (the background).
struct Inputs {
    test::TempHome home;
    std::string source = home / "src.bmp";
    std::string cells = home / "cells";
    Inputs() {
        Picture(source, 80, 64, [](int x, int y) { return MakePixel(x * 3, y * 4, (x * y) % 200); });
        for (int i = 0; i < 9; ++i)
            Picture(cells + "/c" + std::to_string(i) + ".bmp", 16, 16,
                    [i](int, int) { return MakePixel(20 + i * 25, 200 - i * 20, (i * 57) % 200); });
    }
    CliRun Render(const std::vector<std::string>& controls, const std::string& target,
                  const std::string& extra = {}) const {
        std::string args = "render -q --yes --cells " + Quote(cells) + " --source " + Quote(source) + " --target " +
                           Quote(target);
        for (const std::string& c : controls) args += " --control " + Quote(c);
        return RunCli(args + " " + extra, home.Path());
    }
};

TEST(CliWindowControls, PatternOptionsChangeThePicture) {
    Inputs in;
    const std::vector<std::string> base = {"eCX=10", "eCY=8", "eCW=16", "eCH=16", "tbRepetition=7"};
    const CliRun plain = in.Render(base, in.home / "plain.png");
    ASSERT_EQ(plain.status, 0) << plain.out;
    const std::string plainBytes = ReadAll(in.home / "plain.png");
    const std::vector<std::vector<std::string>> options = {
        {"cbRotate=Fixed left", "TrackBarRotate=30"},
        {"cbRotate=Circle", "TrackBarRotate=180"},
        {"tbCompressCells=120"},         // a gap between the cells
        {"TrackBarPos=30"},              // position jitter
        {"tbCompressCells=120", "cbShadows=True", "tbShadowX=40", "tbShadowY=40"}, // shadows in the gap
        {"rbSeam2=True"},
        {"rbSeam4=True"},
    };
    std::set<std::string> pictures{plainBytes};
    for (const std::vector<std::string>& option : options) {
        SCOPED_TRACE(option.front());
        std::vector<std::string> controls = base;
        controls.insert(controls.end(), option.begin(), option.end());
        const std::string target = in.home / "option.png";
        const CliRun r = in.Render(controls, target);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string bytes = ReadAll(target);
        EXPECT_NE(bytes, plainBytes) << "the option left the picture as it was";
        pictures.insert(bytes);
    }
    EXPECT_EQ(pictures.size(), options.size() + 1);
}

TEST(CliWindowControls, AMergedGridCellIsDrawnWhole) {
    Inputs in;
    TFillingGrid grid(10, 8);
    ASSERT_TRUE(grid.Merge(2, 3, 4, 3)); // 4 x 3 cells from row 2, column 3
    const TGridSaveResult written = SaveGridFile(grid, in.home / "merged.grid", DefaultLockKeys().Project);
    ASSERT_TRUE(written.Ok) << written.Error;
    const std::string target = in.home / "merged.png";
    const CliRun r = in.Render({"eCX=10", "eCY=8", "eCW=16", "eCH=16"}, target, "--grid " + Quote(written.Path));
    ASSERT_EQ(r.status, 0) << r.out;
    TFastDIB p;
    ASSERT_TRUE(TryReadImage(target, p));
    ASSERT_EQ(p.Width(), 160);
    ASSERT_EQ(p.Height(), 128);
    // One flat picture fills the whole 64 x 48 area, every band row of it.
    const auto at = [&p](int x, int y) { return p.GetPixel(p.Height() - 1 - y, x) & 0xFFFFFF; };
    const std::uint32_t colour = at(3 * 16 + 32, 2 * 16 + 24);
    EXPECT_NE(colour, 0xFFFFFFu);
    int off = 0;
    for (int y = 2 * 16 + 1; y < 5 * 16 - 1; ++y)
        for (int x = 3 * 16 + 1; x < 7 * 16 - 1; ++x) off += at(x, y) != colour;
    EXPECT_EQ(off, 0);
}

TEST(CliWindowControls, FixAspectRatioAnsweredYesKeepsTheSourcesAspect) {
    Inputs in;
    // 40 x 20 cells of 8 pixels make 2:1; the source is 1.25:1, so the rows become 32.
    const std::string target = in.home / "aspect.png";
    const CliRun r = in.Render({"eCX=40", "eCY=20", "eCW=8", "eCH=8"}, target);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Yes: Try to fix aspect ratio"), std::string::npos) << r.out;
    TFastDIB p;
    ASSERT_TRUE(TryReadImage(target, p));
    EXPECT_EQ(p.Width(), 320);
    EXPECT_EQ(p.Height(), 256);
}

} // namespace
} // namespace tess
