// Every shipped template renders what its name says, the same picture byte for byte through the
// window's Open and Render (the program's windows in this process) and through
// `tessarion-cli render --project`, whatever the window held before.
#include "CliRun.h"

#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"
#include "windows/ProgramFixture.h"
#include "workspace/TestPicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::Picture;

std::string Quote(const std::string& s) { return "'" + s + "'"; }
std::string Template(const std::string& name) { return std::string(TESS_SOURCE_DIR) + "/data/templates/" + name; }

// A source with a dark, a mid and a light part, and cell pictures of many colours; none of them
// holds pure white, pure black or the grout grey of the tile template, so background shows.
struct Inputs {
    test::TempHome home;
    std::string source = home / "src.bmp";
    std::string cells = home / "cells";
    Inputs() {
        Picture(source, 160, 120, [](int x, int y) { return MakePixel(20 + x, 30 + y, 200 - x / 2); });
        // Flat pictures: a cell's outline is where one colour meets another.
        for (int i = 0; i < 24; ++i)
            Picture(cells + "/c" + std::to_string(10 + i) + ".bmp", 32, 32, [i](int, int) {
                return MakePixel(10 + (i * 37) % 230, 10 + (i * 71) % 230, 10 + (i * 13) % 230);
            });
    }
    std::vector<std::string> CellFiles() const {
        std::vector<std::string> files;
        for (int i = 0; i < 24; ++i) files.push_back(cells + "/c" + std::to_string(10 + i) + ".bmp");
        return files;
    }
};

struct Kind {
    const char* file;
    bool withSource; // a gradient mosaic makes its own
    std::function<void(const TFastDIB&)> check;
};

// The share of pixels of exactly this colour (window colour form 0xBBGGRR).
double Share(const TFastDIB& p, std::uint32_t colour) {
    std::int64_t n = 0;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) n += (p.GetPixel(y, x) & 0xFFFFFF) == colour;
    return double(n) / (double(p.Width()) * p.Height());
}

std::uint32_t ToPixel(std::uint32_t windowColour) {
    return ((windowColour & 0xFF) << 16) | (windowColour & 0xFF00) | ((windowColour >> 16) & 0xFF);
}

const Kind kKinds[] = {
    {"Photo mosaics/Photo mosaic.mot", true,
     [](const TFastDIB& p) {
         // Rectangular cells cover everything: no background between them.
         EXPECT_EQ(Share(p, ToPixel(0xFFFFFF)), 0.0);
     }},
    {"Basic/_new_mosaic.mot", true, [](const TFastDIB& p) { EXPECT_EQ(Share(p, ToPixel(0xFFFFFF)), 0.0); }},
    {"TileMosaic/Hexagon tiles.mot", true,
     [](const TFastDIB& p) {
         // Hexagons of 30 pixels: every other row of cells is shifted by half a cell, so along
         // the middle of such a row the colour changes half-way between the columns of a
         // square grid. Squares would change colour on multiples of 30 only.
         int halfway = 0, onGrid = 0;
         for (int y = 0; y < p.Height(); ++y)
             for (int x = 1; x < p.Width(); ++x) {
                 if (p.GetPixel(y, x) == p.GetPixel(y, x - 1)) continue;
                 (x % 30 == 15 ? halfway : onGrid) += x % 30 == 15 || x % 30 == 0;
             }
         EXPECT_GT(halfway, p.Height() / 4) << "no row of cells is shifted by half a cell";
         EXPECT_GT(onGrid, p.Height() / 4);
     }},
    {"TextMosaic/Text mosaic.mot", true,
     [](const TFastDIB& p) {
         // Letters cut out of the pictures on a white page: neither blank nor solid.
         const double white = Share(p, ToPixel(0xFFFFFF));
         EXPECT_GT(white, 0.4);
         EXPECT_LT(white, 0.95);
     }},
    {"AsciiArt/ASCII art.mot", true,
     [](const TFastDIB& p) {
         // Black characters on white.
         const double white = Share(p, ToPixel(0xFFFFFF));
         EXPECT_GT(white, 0.4);
         EXPECT_LT(white, 0.98);
         EXPECT_GT(1.0 - white, 0.02);
     }},
    {"Basic/Gradient mosaic.mot", false,
     [](const TFastDIB& p) {
         // A radial gradient from blue in the middle to yellow at the edges.
         const std::uint32_t middle = p.GetPixel(p.Height() / 2, p.Width() / 2);
         const std::uint32_t corner = p.GetPixel(2, 2);
         const auto blue = [](std::uint32_t c) { return int(c & 0xFF); };
         const auto red = [](std::uint32_t c) { return int((c >> 16) & 0xFF); };
         EXPECT_GT(blue(middle), blue(corner));
         EXPECT_GT(red(corner), red(middle));
     }},
    {"Thumbnails/Thumbnail gallery.mot", true, [](const TFastDIB& p) { EXPECT_GT(p.Width(), 0); }},
};

std::string RenderInWindow(const Inputs& in, const Kind& kind, const std::string& target) {
    test::ProgramFixture fx;
    fx.dialogs.DefaultYesNo = true;
    // Whatever the window held before: the tile template (or the text one, for the tiles).
    const bool tiles = std::string(kind.file).find("Hexagon") != std::string::npos;
    EXPECT_TRUE(fx->Projects.OpenFile(Template(tiles ? "TextMosaic/Text mosaic.mot" : "TileMosaic/Hexagon tiles.mot")));
    fx->Progress.Show();
    EXPECT_TRUE(fx->Projects.OpenFile(Template(kind.file)));
    fx.Main().mFileImages.SetItems(in.CellFiles());
    if (kind.withSource) fx.Main().ChooseSource(in.source);
    fx.Main().eTarget.SetText(target);
    EXPECT_TRUE(fx->Render.Start(1));
    const TRenderResult& r = fx->Render.Wait();
    EXPECT_FALSE(r.Failed) << r.Error;
    // A gallery's pages go to the work folder's gallery.
    if (std::string(kind.file).find("Thumbnail") != std::string::npos) {
        EXPECT_TRUE(fs::exists(fx.work + "Thumbnail/thumb.html"));
    }
    return ReadAll(target);
}

TEST(ShippedTemplates, EachRendersItsKindTheSameInTheWindowAndTheCommandLine) {
    int checked = 0;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.file);
        Inputs in;
        const std::string window = in.home / "window.png";
        const std::string windowBytes = RenderInWindow(in, kind, window);
        ASSERT_FALSE(windowBytes.empty());
        const std::string cli = in.home / "cli.png";
        const CliRun r = RunCli("render -q --yes --project " + Quote(Template(kind.file)) +
                                    (kind.withSource ? " --source " + Quote(in.source) : std::string()) +
                                    " --cells " + Quote(in.cells) + " --target " + Quote(cli),
                                in.home.Path());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(ReadAll(cli) == windowBytes) << "the command line's picture differs from the window's";
        TFastDIB picture;
        ASSERT_TRUE(TryReadImage(cli, picture));
        kind.check(picture);
        if (std::string(kind.file).find("Thumbnail") != std::string::npos) {
            // The gallery's pages are written in the work folder's gallery, as the window does.
            EXPECT_TRUE(fs::exists(in.home / "home/Thumbnail/thumb.html")) << r.out;
        }
        ++checked;
    }
    EXPECT_EQ(checked, int(std::size(kKinds)));
    // Every shipped template is in the table.
    int shipped = 0;
    for (const auto& e : fs::recursive_directory_iterator(std::string(TESS_SOURCE_DIR) + "/data/templates"))
        shipped += e.path().extension() == ".mot";
    EXPECT_EQ(shipped, int(std::size(kKinds)));
}

} // namespace
} // namespace tess
