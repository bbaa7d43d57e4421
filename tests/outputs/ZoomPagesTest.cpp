/*
 * Checks the web pages and helpers of the zoom export. It covers the colour and escape helpers,
 * the filling of an OpenZoom page template, the pages written for both formats, the listing of a
 * folder's pictures, and a tile-by-tile comparison with the vips tool. The tests built on
 * ZoomFolder write into its folder `dir_` and read back what was made.
 */
#include "ZoomTestUtil.h"

#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "outputs/ZoomExport.h"
#include "outputs/ZoomPages.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

using namespace tess;
namespace fs = std::filesystem;

namespace {

TEST(ZoomPages, ColoursAndEscapes) {
    // The colour value holds red in its low byte, so 0x00332211 comes out with its bytes reversed
    // as #112233.
    EXPECT_EQ(HtmlColour(0x00332211), "#112233");
    EXPECT_EQ(TextColourFor(0), "#FFFFFF");          // black: the inverse
    EXPECT_EQ(TextColourFor(0x00FFFFFF), "#0F0F0F"); // white: dark text
    // The inverse of red 0x40, green 0x0F, blue 0x0F is BF, F0, F0, which is what this colour
    // gets. White does not get its inverse #000000 but the dark #0F0F0F.
    EXPECT_EQ(TextColourFor(0x000F0F40), "#BFF0F0"); // red 64 is within 50 of 15
    EXPECT_EQ(HtmlEscape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
    // Space, slash, colon and '<' are encoded, and so is each UTF-8 byte of the accented letter
    // (C3 A9), so a name stays one path segment.
    EXPECT_EQ(PercentEncodeSegment("a b/c:d<é"), "a%20b%2Fc%3Ad%3C%C3%A9");
}

TEST(ZoomPages, OpenZoomTemplateOfThePublishingToolIsCut) {
    TZoomPageOptions page;
    page.ViewSize = 0;
    // The expected text shows three things. Everything before the doctype is dropped, a view size
    // of 0 gives 400 x 300, and the tile path and XML file name come from the base name "n". The
    // tail after </p> is reduced to a single '$'.
    const std::string text = FillOpenZoomTemplate(
        "junk<!DOCTYPE html><p>$%$(BrowserWidth)x$%$(BrowserHeight) $%$(TilePath) $xmlfilename$</p>$%$[tail $%$.html",
        "n", 10, 10, 256, false, page);
    EXPECT_EQ(text, "<!DOCTYPE html><p>400x300 n_files n.xml</p>$");
}

// An empty subclass that gives these tests their own suite name over the ZoomFolder fixture.
class ZoomPageFolder : public ZoomFolder {};

TEST_F(ZoomPageFolder, NamesWithMarkupAreEscapedInBothPages) {
    // The name holds each of the five characters HTML escapes, and it is used both as the folder
    // name and as the page name.
    const std::string name = "a<b>&\"c'd";
    for (const TZoomFormat format : {TZoomFormat::DeepZoom, TZoomFormat::OpenZoom}) {
        SCOPED_TRACE(format == TZoomFormat::DeepZoom ? "deep zoom" : "openzoom");
        TZoomOptions zoom;
        zoom.Format = format;
        TZoomPageOptions page;
        page.PageBackground = 0x00FFFFFF;
        std::string why;
        const std::string folder = dir_ + "/" + name;
        fs::create_directories(folder);
        const std::string path = WriteZoomPage(folder, name, 1000, 600, zoom, page, why);
        ASSERT_FALSE(path.empty()) << why;
        EXPECT_TRUE(why.empty()) << why;
        const std::string html = ReadText(path);
        // A raw "<b>" or "c'd" anywhere in the page would mean the name went in unescaped
        // somewhere.
        EXPECT_EQ(html.find("<b>"), std::string::npos);
        EXPECT_EQ(html.find("c'd"), std::string::npos);
        EXPECT_NE(html.find("<title>a&lt;b&gt;&amp;&quot;c&#39;d</title>"), std::string::npos);
        // In the attribute the tile folder is percent-encoded, not HTML-escaped.
        EXPECT_NE(html.find("data-tiles=\"a%3Cb%3E%26%22c%27d_files"), std::string::npos);
        EXPECT_EQ(html.find('$'), std::string::npos) << "a placeholder is left";
        EXPECT_NE(html.find("#FFFFFF"), std::string::npos);
        // The script files go into a folder named by the format, not by the picture, so a name
        // with markup does not change their paths.
        const std::string files = folder + (format == TZoomFormat::DeepZoom ? "/deepzoom_files/" : "/openzoom_files/");
        EXPECT_TRUE(fs::exists(files + "leaflet.js"));
        EXPECT_TRUE(fs::exists(files + "leaflet.css"));
        EXPECT_TRUE(fs::exists(files + (format == TZoomFormat::DeepZoom ? "leaflet-deepzoom.js" : "leaflet-openzoom.js")));
        if (format == TZoomFormat::OpenZoom) {
            EXPECT_NE(html.find("width: 700px; height: 500px"), std::string::npos);
            EXPECT_NE(html.find("data-levels=\"1,1,1,1;"), std::string::npos);
        } else {
            EXPECT_NE(html.find("data-width=\"1000\" data-height=\"600\""), std::string::npos);
        }
    }
}

TEST_F(ZoomPageFolder, FolderSourcesListEveryPictureButPyramidOnlySomeFormats) {
    // d.gif holds only the six signature bytes, yet it is still counted among the four sources;
    // notes.txt is not counted.
    const TFastDIB picture = ZoomPicture(40, 30);
    for (const char* n : {"b.png", "a.jpg", "c.JPEG", "d.gif"}) {
        if (std::string(n) == "d.gif") { std::ofstream(dir_ + "/" + n) << "GIF89a"; continue; }
        ASSERT_TRUE(WriteImageFileInBands(picture, dir_ + "/" + n, 10, nullptr, {}));
    }
    std::ofstream(dir_ + "/notes.txt") << "x";
    const auto files = ZoomSourceFiles(dir_);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(fs::path(files[0]).filename(), "a.jpg");
    fs::create_directories(dir_ + "/out");
    // a.jpg is made into a pyramid. c.JPEG, listed as a source all the same, is reported Skipped
    // and gets no output folder.
    EXPECT_TRUE(MakeZoomForFile(dir_ + "/a.jpg", dir_ + "/out", {}, nullptr).Made);
    const TZoomResult jpeg = MakeZoomForFile(dir_ + "/c.JPEG", dir_ + "/out", {}, nullptr);
    EXPECT_TRUE(jpeg.Skipped);
    EXPECT_FALSE(fs::exists(dir_ + "/out/c"));
}

// Peak signal-to-noise ratio over every byte of two pictures of the same size, three bytes a
// pixel. Identical pictures give 99 rather than dividing by zero. A mean squared error of 1 gives
// 10 × log10(65025) ≈ 48.1 dB, and the 40 dB bar used below allows a mean squared error of about
// 6.5.
double Psnr(const TFastDIB& a, const TFastDIB& b) {
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width() * 3; ++x) {
            const double d = double(a.Line(y)[x]) - double(b.Line(y)[x]);
            sum += d * d;
        }
    const double mse = sum / (double(a.Width()) * a.Height() * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(ZoomPageFolder, MatchesVipsTileForTile) {
    // The test runs only where the vips command is on the path.
    if (std::system("command -v vips >/dev/null 2>&1") != 0) GTEST_SKIP() << "vips is not installed";
    // 701 x 433 leaves part tiles at the right and bottom of most levels.
    const TFastDIB picture = ZoomPicture(701, 433);
    ASSERT_TRUE(SavePng(picture, dir_ + "/v.png"));
    fs::create_directories(dir_ + "/out");
    TZoomOptions zoom;
    zoom.Png = true;
    ASSERT_TRUE(MakeZoomForFile(dir_ + "/v.png", dir_ + "/out", zoom, nullptr).Made);
    // Overlap 0, tiles of 256 and PNG tiles match the options used for our pyramid above, so both
    // trees should name the same tiles. Running from dir_ puts vips's ref_files beside out.
    const std::string command = "cd '" + dir_ + "' && vips dzsave v.png ref --overlap 0 --tile-size 256 --suffix .png";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Lists the PNG tiles by their path below the tile root, "level/column_row.png", so the two
    // trees compare by name.
    auto tiles = [](const std::string& root) {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && e.path().extension() == ".png") names.insert(fs::relative(e.path(), root).string());
        return names;
    };
    const auto ours = tiles(dir_ + "/out/v/v_files"), theirs = tiles(dir_ + "/ref_files");
    ASSERT_EQ(ours, theirs);
    for (const std::string& t : ours) {
        TFastDIB a, b;
        ReadImage(dir_ + "/out/v/v_files/" + t, a);
        ReadImage(dir_ + "/ref_files/" + t, b);
        ASSERT_EQ(a.Width(), b.Width()) << t;
        ASSERT_EQ(a.Height(), b.Height()) << t;
        // Tiles of the same name need only be close, not equal; the PSNR must stay above 40 dB.
        EXPECT_GT(Psnr(a, b), 40.0) << t;
    }
}

} // namespace
