// Galleries from the command line: the gallery windows of a project reach the pages, a gallery
// folder changed alone keeps the picture copies inside it, and more pictures than cells make a
// series of sheets numbered as one.
#include "CliRun.h"

#include "windows/ProgramFixture.h"
#include "workspace/ProjectFile.h"
#include "workspace/TestPicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::Picture;

// Wraps an argument in single quotes so that a path with spaces, such as the template "Thumbnail
// gallery.mot", reaches the command as one argument.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A temporary home holding one 80 by 60 source picture and `pictures` cell pictures in its "cells"
// folder; `home` is declared first, so it exists before `source` and `cells` are built from it.
struct Inputs {
    test::TempHome home;
    std::string source = home / "src.bmp";
    std::string cells = home / "cells";
    explicit Inputs(int pictures) {
        // A smooth gradient, so every part of the source differs a little from its neighbours.
        Picture(source, 80, 60, [](int x, int y) { return MakePixel(x * 3, y * 4, 90); });
        // Names run p100, p101 and so on, so file-name order is the same as the index `i`, and
        // each picture gets its own colour from `i`.
        for (int i = 0; i < pictures; ++i)
            Picture(cells + "/p" + std::to_string(100 + i) + ".bmp", 24, 18,
                    [i](int x, int y) { return MakePixel((i * 37) % 256, (i * 11 + y) % 256, x * 8); });
    }
};

// Every "image N/M" the pages of a folder show.
std::set<std::string> Numbering(const std::string& folder) {
    // A set, so a number shown on several pages, or twice on one page, is counted once.
    std::set<std::string> seen;
    const std::regex numbered("image ([0-9]+)/([0-9]+)");
    // Only the .html pages are read; the picture copies in the same folder are skipped.
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".html") continue;
        const std::string page = ReadAll(e.path().string());
        for (std::sregex_iterator it(page.begin(), page.end(), numbered), end; it != end; ++it)
            seen.insert((*it)[1].str() + "/" + (*it)[2].str());
    }
    return seen;
}

// With a 3 by 2 grid a sheet holds 6 cells, so 14 pictures need ceil(14 / 6) = 3 sheets, and each
// picture is numbered out of 14 across all of them.
TEST(CliGallery, MorePicturesThanCellsMakeASeriesNumberedAsOne) {
    Inputs in(14);
    const std::string web = in.home / "web";
    // The plain render, as the README shows it, and the window's thumbnail template.
    const CliRun plain = RunCli("render -q --source " + Quote(in.source) + " --cells " + Quote(in.cells) +
                                    " --target " + Quote(in.home / "out/m.jpg") +
                                    " --set CellCountX=3 --set CellCountY=2 --set UseFileNameOrder=True"
                                    " --set MaxCellImageRepeat=1 --gallery " + Quote(web),
                                in.home.Path());
    // MaxCellImageRepeat=1 lets each picture fill only one cell, and UseFileNameOrder=True fills
    // the cells in file-name order.
    ASSERT_EQ(plain.status, 0) << plain.out;
    // The same 3 by 2 grid, set here through the template's eCX and eCY controls; the template
    // writes its pages to home/Thumbnail.
    const CliRun window = RunCli("render -q --yes --project " +
                                     Quote(std::string(TESS_SOURCE_DIR) + "/data/templates/Thumbnails/Thumbnail gallery.mot") +
                                     " --source " + Quote(in.source) + " --cells " + Quote(in.cells) +
                                     " --control eCX=3 --control eCY=2 --target " + Quote(in.home / "out/w.jpg"),
                                 in.home.Path());
    ASSERT_EQ(window.status, 0) << window.out;
    // Both renders must give the same series: the --gallery folder and the template's own folder.
    for (const std::string& folder : {web, in.home / "home/Thumbnail"}) {
        SCOPED_TRACE(folder);
        // 14 pictures on sheets of 6: three index pages, every picture once, all "n/14".
        for (const char* page : {"thumb.html", "thumb_2.html", "thumb_3.html"}) EXPECT_TRUE(fs::exists(folder + "/" + page));
        // A fourth index page would mean the series ran past its 14 pictures.
        EXPECT_FALSE(fs::exists(folder + "/thumb_4.html"));
        std::set<std::string> expected;
        for (int n = 1; n <= 14; ++n) expected.insert(std::to_string(n) + "/14");
        EXPECT_EQ(Numbering(folder), expected);
    }
    // Each sheet's render gets a numbered name, so the third sheet of m.jpg is m_3.jpg, and the
    // same holds for w.jpg.
    EXPECT_TRUE(fs::exists(in.home / "out/m_3.jpg"));
    EXPECT_TRUE(fs::exists(in.home / "out/w_3.jpg"));
}

// Only eThumbDir is changed; the picture copies must still land in that folder, and its pages must
// point at them there.
TEST(CliGallery, AGalleryFolderChangedAloneHoldsItsPictureCopies) {
    Inputs in(6);
    const std::string pub = in.home / "pub";
    const CliRun r = RunCli("render -q --yes --project " +
                                Quote(std::string(TESS_SOURCE_DIR) + "/data/templates/Thumbnails/Thumbnail gallery.mot") +
                                " --source " + Quote(in.source) + " --cells " + Quote(in.cells) +
                                " --control eCX=3 --control eCY=2 --control eThumbDir=" + Quote(pub + "/") +
                                " --target " + Quote(in.home / "out/g.jpg"),
                            in.home.Path());
    ASSERT_EQ(r.status, 0) << r.out;
    int copies = 0;
    // The bool adds 1 for each .jpg.
    for (const auto& e : fs::directory_iterator(pub)) copies += e.path().extension() == ".jpg";
    // At least one copy for each of the 6 cell pictures; other .jpg files in the folder may raise
    // the count.
    EXPECT_GE(copies, 6);
    for (const auto& e : fs::directory_iterator(pub)) {
        if (e.path().extension() != ".html") continue;
        const std::string page = ReadAll(e.path().string());
        // No link climbs out of the folder, so the pages point only at the copies inside it.
        EXPECT_EQ(page.find("src=\"../"), std::string::npos) << e.path();
        EXPECT_EQ(page.find("href=\"../"), std::string::npos) << e.path();
    }
}

// Settings saved in a project from the gallery windows (an own footer, a link) have to appear in
// the index page the command line writes.
TEST(CliGallery, AProjectsGalleryWindowsReachThePages) {
    Inputs in(6);
    const std::string project = in.home / "gallery.mos";
    {
        test::ProgramFixture fx;
        ASSERT_TRUE(fx->Projects.OpenFile(std::string(TESS_SOURCE_DIR) + "/data/templates/Thumbnails/Thumbnail gallery.mot"));
        fx->Footer.rbOwnFooter.SetChecked(true);
        fx->Footer.mFooter.SetText("<p id=\"own-footer\">made by us</p>");
        fx->Link.eLink.SetText("https://example.org/home");
        ASSERT_TRUE(SaveProject(fx->Projects.Host(), project, false));
    }
    const CliRun r = RunCli("render -q --yes --project " + Quote(project) + " --source " + Quote(in.source) +
                                " --cells " + Quote(in.cells) + " --control eCX=3 --control eCY=2 --target " +
                                Quote(in.home / "g.jpg"),
                            in.home.Path());
    ASSERT_EQ(r.status, 0) << r.out;
    // The template's own folder under the temporary home.
    const std::string index = ReadAll(in.home / "home/Thumbnail/thumb.html");
    EXPECT_NE(index.find("own-footer"), std::string::npos);
    EXPECT_NE(index.find("https://example.org/home"), std::string::npos);
}

} // namespace
} // namespace tess
