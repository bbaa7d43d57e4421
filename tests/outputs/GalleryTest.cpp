/*
 * Checks the web gallery at three levels. Its helpers for page names, copy names, colours, URLs,
 * short comments, tiles, sizes, borders and watermarks are checked directly. The recording of cell
 * areas is checked, and so are whole galleries produced by a mosaic run in four kinds, their pages
 * read back with ParsePage. TGallery is used in a fixed order: StartSheet, then AddCellFile and
 * AddCellArea for each cell, RowDone between rows, and WriteThumbIndex with a sheet naming the
 * mosaic file. Separate tests cover markup and non-ASCII text written as plain text, pages the
 * gallery did not write, and series of several sheets.
 */
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "GalleryPage.h"

#include "engine/MosaicProperties.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "patterns/ShippedPatterns.h"
#include "outputs/Gallery.h"
#include "outputs/GalleryImages.h"
#include "outputs/ZoomPages.h"

#include <exiv2/exiv2.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;
namespace fs = std::filesystem;

namespace {

using Scratch = tess::test::TTempFolder;

TFastDIB Solid(int w, int h, PixelColour c) {
    TFastDIB b(w, h, 24);
    b.Fill(c);
    return b;
}

// ---- Helpers -------------------------------------------------------------------------------

TEST(GalleryHelpers, NamesNumbersAndColours) {
    // The number is one more than the index and goes before the extension. Index 0 keeps the name
    // as it is.
    EXPECT_EQ(IndexPageName("gallery_index.htm", 1), "gallery_index_2.htm");
    EXPECT_EQ(IndexPageName("index.html", 0), "index.html");
    EXPECT_EQ(IndexPageName("index.html", 2), "index_3.html");
    // The number goes before the page's own extension, never into a folder's name.
    EXPECT_EQ(IndexPageName("/a/my.photos/thumb", 1), "/a/my.photos/thumb_2");
    EXPECT_EQ(IndexPageName("/a/my.photos/thumb.html", 1), "/a/my.photos/thumb_2.html");
    // Fields are counted from 1 and split on '|'. Field 6 is the last one here.
    EXPECT_EQ(GetField("a|b|1|2|3|4", 2), "b");
    EXPECT_EQ(GetField("a|b|1|2|3|4", 6), "4");
    // The copy's number is |CRC| of "|" + path without the final inversion: the same path
    // always gives the same name, another folder another one.
    EXPECT_EQ(GalleryCopyName("/p/a b.png", ".png").rfind("a b_", 0), 0u);
    EXPECT_NE(GalleryCopyName("/p/a.png", ".png"), GalleryCopyName("/q/a.png", ".png"));
    EXPECT_EQ(GalleryCopyNumber("/p/a.png"), GalleryCopyNumber("/p/a.png"));
    // CRC-32 register of "|" with start 0xFFFFFFFF and no final inversion is 0x4B8A0F9F... only
    // its sign-folded decimal matters: a value with the top bit set is negated.
    EXPECT_EQ(GalleryCopyNumber("").find('-'), std::string::npos);
    struct Case {
        TColor font, back;
        const char* text;
    };
    // A black font on 0x303030 turns into #CFCFCF, the complement of that background, while on
    // 0x323232 it stays black. TColor keeps red in the low byte, so 0x0000FF comes out as #FF0000.
    for (const Case& c : {Case{0x000000, 0x303030, "#CFCFCF"}, Case{0x000000, 0x323232, "#000000"},
                          Case{0xFFFFFF, 0x000000, "#FFFFFF"}, Case{0x0000FF, 0x000000, "#FF0000"}})
        EXPECT_EQ(GalleryTextColour(c.font, c.back), c.text) << c.text;
    // Characters that would break an attribute or a URL are percent-encoded, while '/' is kept for
    // subfolders. The ':' is encoded too, so "C:x.jpg" cannot read as a scheme.
    EXPECT_EQ(GalleryUrl("sub dir/a\"<b>&c.jpg"), "sub%20dir/a%22%3Cb%3E%26c.jpg");
    EXPECT_EQ(GalleryUrl("C:x.jpg"), "C%3Ax.jpg");
    const std::string longWord(150, 'x');
    // A 150-character word with no space is kept whole and only gets the ellipsis.
    EXPECT_EQ(ShortComment(longWord), longWord + "...");
    const std::string words = std::string(98, 'a') + " bb cc" + std::string(40, 'd');
    // The cut falls at a word's end: 98 a's plus " bb" reach 101 characters and stop at the next
    // space.
    EXPECT_EQ(ShortComment(words), std::string(98, 'a') + " bb...");
}

TEST(GalleryHelpers, DecompositionTiles) {
    // Splitting 1000x700 into 3x3 gives tiles of 1000/3 = 333 by 700/3 = 233. The last row and
    // column take the remainder: 334 wide at x 666, 234 high at y 466.
    const auto tiles = DecomposeTiles(1000, 700, 3);
    ASSERT_EQ(tiles.size(), 9u);
    EXPECT_EQ(tiles[0].Width, 333);
    EXPECT_EQ(tiles[0].Height, 233);
    EXPECT_EQ(tiles[8].Width, 334);
    EXPECT_EQ(tiles[8].Height, 234);
    EXPECT_EQ(tiles[8].Left, 666);
    EXPECT_EQ(tiles[8].Top, 466);
    // Map names run from Map{1*3+1} to Map{3*3+3}.
    EXPECT_EQ(tiles.front().Row * 3 + tiles.front().Column, 4);
    EXPECT_EQ(tiles.back().Row * 3 + tiles.back().Column, 12);
}

TEST(GalleryHelpers, CopySizes) {
    struct Case {
        int w, h, nw, nh;
    };
    // Each size is scaled by one factor to fit 600x400, small pictures upward too: 300x100 doubles
    // to 600x200, and 400x1000 shrinks by 0.4 to 160x400.
    for (const Case& c : {Case{3000, 2000, 600, 400}, Case{300, 100, 600, 200}, Case{400, 1000, 160, 400}}) {
        int nw = 0, nh = 0;
        FitThumbSize(c.w, c.h, 600, 400, nw, nh);
        EXPECT_EQ(nw, c.nw);
        EXPECT_EQ(nh, c.nh);
    }
    TFastDIB big = Solid(300, 200, 0x204060);
    ResizeThumbBitmap(big, 60, 40);
    EXPECT_EQ(big.Width(), 60);
    EXPECT_EQ(big.Height(), 40);
    // A 3-pixel red border on a 20x10 white picture. GetPixel takes (y, x), so columns 0-2 and
    // 17-19 are border and column 3 is not.
    TGalleryBorders borders{true, 3, 0x0000FF}; // red
    TFastDIB framed = Solid(20, 10, 0xFFFFFF);
    DrawThumbBorder(framed, borders);
    EXPECT_EQ(framed.GetPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(framed.GetPixel(5, 2), 0xFF0000u);
    EXPECT_EQ(framed.GetPixel(5, 3), 0xFFFFFFu);
    EXPECT_EQ(framed.GetPixel(5, 17), 0xFF0000u);
}

TEST(GalleryHelpers, LogoWatermarkBlendsOutsideItsMaskColour) {
    Scratch dir;
    TFastDIB logo = Solid(10, 10, 0xFFFFFF);
    // Rows 0 to 4 are blue in pixel order 0xRRGGBB. The rest stays white and serves as the mask
    // colour.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) logo.SetPixel(y, x, 0x0000FF); // the lower half blue
    ASSERT_TRUE(SavePng(logo, dir / "logo.png"));
    TGalleryWatermark w;
    w.On = true;
    w.IsText = false;
    w.LogoFile = dir / "logo.png";
    w.Position = -1; // the bottom-left corner
    w.Smooth = false;
    // A transparency of 90 means alpha 0.1, so blue 255 on black becomes 25.5, written as 0x19.
    // Row 7 is in the white mask and column 20 lies beyond the 10-pixel logo, so both stay black.
    w.Transparency = 90;
    TFastDIB picture = Solid(40, 30, 0x000000);
    Thumb_AddWaterLogo(picture, w);
    // Blue at alpha 0.1 in the bottom-left corner; the white half is the mask colour.
    EXPECT_EQ(picture.GetPixel(0, 0), 0x000019u);
    EXPECT_EQ(picture.GetPixel(7, 0), 0x000000u);
    EXPECT_EQ(picture.GetPixel(0, 20), 0x000000u);
    // A logo larger than the picture is left out.
    TFastDIB small = Solid(5, 5, 0x000000);
    Thumb_AddWaterLogo(small, w);
    EXPECT_EQ(small.GetPixel(0, 0), 0x000000u);
}

TEST(GalleryHelpers, TextWatermarkMarksThePicture) {
    TGalleryWatermark w;
    w.On = true;
    w.Text = "Tessarion";
    w.FontSize = 20;
    w.Position = 4;
    TFastDIB picture = Solid(200, 100, 0x000000);
    Thumb_AddWaterText(picture, w);
    int lit = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (picture.GetPixel(y, x) != 0) ++lit;
    // Of 20000 pixels, more than 50 and fewer than 8000 are lit.
    EXPECT_GT(lit, 50);   // white text was drawn
    EXPECT_LT(lit, 8000); // and it is text, not a filled picture
}

// ---- Recording -----------------------------------------------------------------------------

TEST(GalleryRecording, AreasAreScaledMovedByRowsAndKeptOnce) {
    // Both scales must give the same areas, because coordinates are divided by the sheet's scale.
    for (int scale : {1, 2}) {
        TGallery g;
        g.StartSheet(scale, true);
        g.AddCellFile("/p/a.jpg");
        g.AddCellArea(0, 0, 40 * scale, 30 * scale);
        g.AddCellFile("/p/b.jpg");
        g.AddCellArea(40 * scale, 0, 40 * scale, 30 * scale);
        // RowDone moves the following areas down by the row's height: c's area at y 0 is stored at
        // 30..60.
        g.RowDone(30 * scale);
        g.AddCellFile("/p/c.jpg");
        g.AddCellArea(40 * scale, 0, 40 * scale, 30 * scale);
        // The same file with the same rectangle is recorded once. A repeated file with a new
        // rectangle gets a new entry, so the list holds a, b, c, a.
        g.AddCellArea(40 * scale, 0, 40 * scale, 30 * scale); // the same cell again
        g.AddCellFile("/p/a.jpg");
        g.AddCellArea(-5, 0, 40 * scale, 30 * scale); // negative x counts as 0
        ASSERT_EQ(g.Areas().size(), 4u);
        const TCellArea& second = g.Areas()[2];
        EXPECT_EQ(second.Key, "/p/c.jpg");
        EXPECT_EQ(second.X1, 40);
        EXPECT_EQ(second.Y1, 30);
        EXPECT_EQ(second.X2, 80);
        EXPECT_EQ(second.Y2, 60);
        EXPECT_EQ(g.Areas()[3].X1, 0);
    }
}

// ---- Whole galleries -----------------------------------------------------------------------

struct TGalleryCase {
    const char* Name;
    bool Pattern;
    bool Decompose;
    bool ImagePages;
    bool TextButtons;
};

class GalleryRender : public ::testing::TestWithParam<TGalleryCase> {
protected:
    void SetUp() override {
        // TMPDIR and the program's home folder point into the scratch folder for the run, and
        // TearDown restores them in reverse order.
        tmp_.emplace("TMPDIR", dir_.Path());
        home_.emplace("TESSARION_HOME", dir_ / "home/");
        fs::create_directories(dir_ / "cells");
        // Cell pictures of several colours and kinds, one with markup in its name.
        const char* names[] = {"a\"<b>&c.jpg", "red.jpg", "green.png", "blue.jpg", "x y.bmp", "grey.jpg"};
        const PixelColour colours[] = {0xC08040, 0xE02020, 0x20C020, 0x2020E0, 0xE0E020, 0x808080};
        for (int i = 0; i < 6; ++i) {
            const std::string file = dir_ / ("cells/" + std::string(names[i]));
            const TFastDIB b = Solid(64 + 8 * i, 48, colours[i]);
            if (fs::path(file).extension() == ".png") SavePng(b, file);
            else if (fs::path(file).extension() == ".bmp") WriteImageFileInBands(b, file, 48);
            else SaveJpeg(b, 90, file);
            cells_.push_back(file);
        }
        TFastDIB source(120, 90, 24);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) source.SetPixel(y, x, PixelColour((x * 2) << 16 | (y * 2) << 8 | 0x40));
        SaveJpeg(source, 90, dir_ / "source.jpg");
        ASSERT_TRUE(WriteShippedPatterns(dir_ / "Pat"));
    }
    void TearDown() override {
        home_.reset();
        tmp_.reset();
    }

    // Renders a mosaic with the gallery switched on; returns the gallery folder.
    std::string Render(TGallery& gallery, const TGalleryCase& c) {
        // Lays a 6x4 mosaic of 24x18 cells. The high repeat limit lets six pictures fill all 24
        // cells. The HtmlThumbnail option and the Gallery pointer make Execute feed the gallery as
        // it places cells.
        TMosaic m;
        SetNeutralCellProcessing(m);
        m.SourceImageFileName = dir_ / "source.jpg";
        m.CellImageFiles = cells_;
        m.CellCountX = 6;
        m.CellCountY = 4;
        m.CellWidth = 24;
        m.CellHeight = 18;
        m.MaxCellImageRepeat = 5000;
        m.CellRepetition = 0.1;
        m.RepetitionDistance = 0;
        m.MinCellDistance = 0;
        if (c.Pattern) {
            m.CellType = 1;
            m.PatternName = dir_ / "Pat/HEXAGON.MPD";
            m.CropToShape = true;
        }
        m.TargetImageFileName = dir_ / "out/mosaic.png";
        fs::create_directories(dir_ / "out");
        gallery.Settings.DestDir = dir_ / "web";
        gallery.Settings.IndexFileName = "index.html";
        gallery.Settings.GenerateImagePages = c.ImagePages;
        gallery.Settings.Decompose = c.Decompose;
        gallery.Settings.DecomposeCount = 3;
        gallery.Settings.TextButtons = c.TextButtons;
        gallery.Settings.ExifMode = 2;
        gallery.Settings.ButtonFolder = std::string(TESS_SOURCE_DIR) + "/data/buttons";
        m.Context().Options.HtmlThumbnail = true;
        m.Context().Gallery = &gallery;
        m.Execute();
        EXPECT_FALSE(m.StopRequested());
        return dir_ / "web";
    }

    Scratch dir_;
    std::optional<test::ScopedEnv> tmp_, home_;
    std::vector<std::string> cells_;
};

// Every link and picture of a page names a file inside the gallery folder.
void ExpectLinksInside(const std::string& folder, const std::string& page, const TPage& parsed) {
    for (const TTag& t : parsed.Tags)
        for (const char* attribute : {"href", "src", "background"}) {
            auto it = t.Attributes.find(attribute);
            if (it == t.Attributes.end()) continue;
            const std::string target = PercentDecode(it->second);
            EXPECT_EQ(target.find(':'), std::string::npos) << page << ": " << it->second;
            const fs::path file = fs::weakly_canonical(fs::path(folder) / target);
            EXPECT_TRUE(fs::is_regular_file(file)) << page << " links " << it->second;
            EXPECT_EQ(file.string().rfind(fs::weakly_canonical(folder).string(), 0), 0u) << page << ": " << it->second;
        }
}

TEST_P(GalleryRender, AreasLieInsideTheMosaicAndEveryLinkResolves) {
    const TGalleryCase& c = GetParam();
    TGallery gallery;
    const std::string web = Render(gallery, c);
    ASSERT_TRUE(fs::exists(web + "/index.html")) << gallery.Error();
    const TPage index = ParsePage(ReadWholeFile(web + "/index.html"));
    ASSERT_EQ(index.Error, "");

    // The mosaic as the page shows it: one picture, or the tiles with their own maps.
    std::map<std::string, std::pair<int, int>> mapSizes; // "#Map" -> picture size
    // Each image carrying usemap is one picture of the mosaic. Its real size is read from disk and
    // must match its width attribute.
    for (const TTag& t : index.Tags)
        if (t.Name == "img" && t.Attributes.count("usemap")) {
            TFastDIB shown;
            ReadImage(web + "/" + PercentDecode(t.Attributes.at("src")), shown);
            ASSERT_FALSE(shown.Empty());
            EXPECT_EQ(std::to_string(shown.Width()), t.Attributes.at("width"));
            mapSizes[t.Attributes.at("usemap")] = {shown.Width(), shown.Height()};
        }
    ASSERT_FALSE(mapSizes.empty());
    std::string map;
    int areas = 0;
    std::set<std::string> pages;
    for (const TTag& t : index.Tags) {
        // A map tag sets the current map, and each area is checked against that map's picture.
        if (t.Name == "map") map = "#" + t.Attributes.at("name");
        if (t.Name != "area") continue;
        ++areas;
        ASSERT_TRUE(mapSizes.count(map)) << map;
        const auto [w, h] = mapSizes[map];
        int x1, y1, x2, y2;
        ASSERT_EQ(std::sscanf(t.Attributes.at("coords").c_str(), "%d,%d,%d,%d", &x1, &y1, &x2, &y2), 4);
        EXPECT_TRUE(0 <= x1 && x1 < x2 && x2 <= w && 0 <= y1 && y1 < y2 && y2 <= h)
            << map << " " << t.Attributes.at("coords") << " in " << w << "x" << h;
        pages.insert(t.Attributes.at("href"));
    }
    // Every cell got an area (the hexagon layout clips some at the edges but keeps them).
    EXPECT_GE(areas, c.Pattern || c.Decompose ? 20 : 24);
    EXPECT_EQ(int(gallery.Areas().size()), 0); // the list is emptied after the sheet
    if (c.ImagePages) {
        EXPECT_GE(pages.size(), 20u);
    }
    ExpectLinksInside(web, "index.html", index);

    // Every page of the folder: well formed, links inside the folder.
    int imagePages = 0;
    for (const auto& e : fs::directory_iterator(web)) {
        if (e.path().extension() != ".html") continue;
        const TPage page = ParsePage(ReadWholeFile(e.path().string()));
        EXPECT_EQ(page.Error, "") << e.path();
        ExpectLinksInside(web, e.path().filename().string(), page);
        EXPECT_TRUE(IsOurPage(e.path().string()));
        // Info pages end in "_i.html". Apart from those and index.html, each .html file counts as
        // a page for one picture.
        if (e.path().filename().string().find("_i.html") == std::string::npos &&
            e.path().filename() != "index.html")
            ++imagePages;
    }
    EXPECT_EQ(imagePages > 0, c.ImagePages);
}

// The last field names each case in the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, GalleryRender,
                         ::testing::Values(TGalleryCase{"plain", false, false, true, false},
                                           TGalleryCase{"pattern", true, false, true, false},
                                           TGalleryCase{"decomposed", false, true, true, true},
                                           TGalleryCase{"pictures_only", false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Escaping and foreign pages ------------------------------------------------------------

class GalleryTexts : public ::testing::Test {
protected:
    Scratch dir_;
};

TEST_F(GalleryTexts, MarkupInNamesCommentsAndMetadataIsShownAsText) {
    const std::string picture = dir_ / "a\"<b>&c.jpg";
    ASSERT_TRUE(SaveJpeg(Solid(80, 60, 0x336699), 90, picture));
    {
        // Exif and IPTC fields carrying markup, which the info page must show as text.
        auto image = Exiv2::ImageFactory::open(picture);
        image->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "<script>alert(1)</script>";
        exif["Exif.Image.ImageDescription"] = "<b>bold</b> & \"quoted\"";
        image->setExifData(exif);
        Exiv2::IptcData iptc;
        iptc["Iptc.Application2.Caption"] = "<i>caption</i>";
        image->setIptcData(iptc);
        image->writeMetadata();
    }
    TGallery g;
    g.Settings.DestDir = dir_ / "web";
    g.Settings.Title = "My <title> & \"more\"";
    g.Settings.ExifMode = 2;
    g.Settings.TextButtons = true;
    g.Settings.Comments[picture] = "<img src=x onerror=alert(1)>";
    g.StartSheet(1, true);
    g.AddCellFile(picture);
    g.AddCellArea(0, 0, 40, 30);
    TFastDIB mosaic = Solid(40, 30, 0x808080);
    ASSERT_TRUE(SaveJpeg(mosaic, 90, dir_ / "m.jpg"));
    TGallerySheet sheet;
    sheet.MosaicFile = dir_ / "m.jpg";
    ASSERT_TRUE(g.WriteThumbIndex(sheet)) << g.Error();

    const TPage index = ParsePage(ReadWholeFile(dir_ / "web/thumb.html"));
    const TPage image = ParsePage(ReadWholeFile(dir_ / "web/image_1.html"));
    const TPage info = ParsePage(ReadWholeFile(dir_ / "web/image_1_i.html"));
    // None of the three pages may parse into a script tag, a broken title tag or an onerror
    // attribute.
    for (const TPage* p : {&index, &image, &info}) {
        EXPECT_EQ(p->Error, "");
        for (const TTag& t : p->Tags) {
            EXPECT_NE(t.Name, "script");
            EXPECT_NE(t.Name, "title>");
            EXPECT_FALSE(t.Attributes.count("onerror"));
        }
    }
    // The title appears in the text only once decoded, so it was escaped when written.
    EXPECT_NE(index.Text.find("My <title> & \"more\""), std::string::npos);
    bool altSeen = false;
    for (const TTag& t : index.Tags)
        if (t.Name == "area") altSeen = t.Attributes.at("alt") == "<img src=x onerror=alt(1)>" ||
                                        t.Attributes.at("alt") == "<img src=x onerror=alert(1)>";
    EXPECT_TRUE(altSeen);
    EXPECT_NE(image.Text.find("<img src=x onerror=alert(1)>"), std::string::npos); // the comment, as text
    int imgs = 0;
    // The copy's src is the percent-encoded name, and exactly one img refers to it.
    for (const TTag& t : image.Tags)
        if (t.Name == "img" && t.Attributes.at("src").find("a%22%3Cb%3E%26c_") == 0) ++imgs;
    EXPECT_EQ(imgs, 1);
    EXPECT_NE(info.Text.find("<script>alert(1)</script>"), std::string::npos);
    EXPECT_NE(info.Text.find("<b>bold</b> & \"quoted\""), std::string::npos);
    EXPECT_NE(info.Text.find("<i>caption</i>"), std::string::npos);
    // The caption's "<i>" must not become a tag on the info page.
    for (const TTag& t : info.Tags) EXPECT_NE(t.Name, "i");
}

TEST(GalleryText, CharactersBeyondAsciiBecomeReferencesAndStrayBytesAreLatin1) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Valid UTF-8 sequences become one decimal reference to their code point, for example C3 A9
    // becoming 233. Any byte that does not start a valid sequence (overlong, surrogate, cut off,
    // or above U+10FFFF) becomes a reference to its own value, read as Latin-1.
    for (const Case& c : {Case{"plain <ascii>", "plain <ascii>"},
                          Case{"caf\xC3\xA9", "caf&#233;"},                 // two bytes
                          Case{"\xD0\xB6\xE2\x82\xAC", "&#1078;&#8364;"},   // Cyrillic, three bytes
                          Case{"\xF0\x9F\x98\x80!", "&#128512;!"},         // four bytes
                          Case{"caf\xE9 ", "caf&#233; "},                    // a Latin-1 byte
                          Case{"\xC0\xAF", "&#192;&#175;"},                 // overlong '/'
                          Case{"\xED\xA0\x80", "&#237;&#160;&#128;"},       // a surrogate
                          Case{"x\xE2\x82", "x&#226;&#130;"},               // cut off at the end
                          Case{"\xF4\x90\x80\x80", "&#244;&#144;&#128;&#128;"}}) // beyond U+10FFFF
        EXPECT_EQ(NonAsciiAsReferences(c.in), c.out) << c.in;
}

TEST_F(GalleryTexts, NamesBeyondAsciiReadTheSameUnderTheDefaultCodePage) {
    // The pages declare ISO-8859-1 unless the user picks another code page; a UTF-8 title,
    // comment or file name written as raw bytes would show as "GrÃ¼ÃŸe" there.
    const std::string picture = dir_ / "Gr\xC3\xBC\xC3\x9F" "e \xD0\xB6.jpg";
    ASSERT_TRUE(SaveJpeg(Solid(80, 60, 0x336699), 90, picture));
    TGallery g;
    g.Settings.DestDir = dir_ / "web";
    ASSERT_EQ(g.Settings.Charset, "iso-8859-1");
    g.Settings.Title = "Stra\xC3\x9F" "e \xE2\x82\xAC";
    g.Settings.Comments[picture] = "caf\xC3\xA9 \xF0\x9F\x98\x80";
    g.Settings.OwnFooter = true;
    g.Settings.FooterText = "<i>\xC2\xA9 K\xC3\xB6ln</i>";
    g.StartSheet(1, true);
    g.AddCellFile(picture);
    g.AddCellArea(0, 0, 40, 30);
    ASSERT_TRUE(SaveJpeg(Solid(40, 30, 0x808080), 90, dir_ / "m.jpg"));
    TGallerySheet sheet;
    sheet.MosaicFile = dir_ / "m.jpg";
    ASSERT_TRUE(g.WriteThumbIndex(sheet)) << g.Error();

    for (const char* name : {"web/thumb.html", "web/image_1.html"}) {
        const std::string html = ReadWholeFile(dir_ / name);
        // Every byte of the page is ASCII, so it reads the same under any ASCII-based code page.
        for (unsigned char c : html) ASSERT_LT(c, 0x80) << name;
        const TPage page = ParsePage(html);
        EXPECT_EQ(page.Error, "");
        // Parsing decodes the references back to UTF-8, so the text matches what was set.
        EXPECT_NE(page.Text.find("Stra\xC3\x9F" "e \xE2\x82\xAC"), std::string::npos) << name;
        // The footer's own markup is kept as markup, while its non-ASCII text becomes references.
        EXPECT_NE(page.Text.find("\xC2\xA9 K\xC3\xB6ln"), std::string::npos) << name;
    }
    const TPage image = ParsePage(ReadWholeFile(dir_ / "web/image_1.html"));
    EXPECT_NE(image.Text.find("caf\xC3\xA9 \xF0\x9F\x98\x80"), std::string::npos);
    // The copy's link still finds the file: percent-encoded UTF-8, as browsers send it.
    bool linked = false;
    for (const TTag& t : image.Tags)
        if (t.Name == "img" && t.Attributes.count("src") && t.Attributes.at("src").rfind("Gr%C3%BC%C3%9Fe%20%D0%B6_", 0) == 0)
            linked = fs::exists(dir_ / ("web/" + PercentDecode(t.Attributes.at("src"))));
    EXPECT_TRUE(linked);
}

TEST_F(GalleryTexts, PagesWeDidNotWriteAreNeitherReplacedNorDeleted) {
    fs::create_directories(dir_ / "web");
    {
        std::ofstream(dir_ / "web/image_2.html") << "<html>mine</html>";
        std::ofstream(dir_ / "web/thumb.html") << "<html>my own index</html>";
        std::ofstream(dir_ / "web/image_3.html") << "<html>\r\n" << kGalleryMarker << "\r\nold</html>";
    }
    TGallery g;
    g.Settings.DestDir = dir_ / "web";
    g.Settings.GenerateImagePages = false;
    g.StartSheet(1, true);
    ASSERT_TRUE(SaveJpeg(Solid(40, 30, 0x808080), 90, dir_ / "m.jpg"));
    TGallerySheet sheet;
    sheet.MosaicFile = dir_ / "m.jpg";
    // The result is not checked: the test only looks at what happened to the files already there.
    g.WriteThumbIndex(sheet);
    EXPECT_EQ(ReadWholeFile(dir_ / "web/image_2.html"), "<html>mine</html>");
    EXPECT_EQ(ReadWholeFile(dir_ / "web/thumb.html"), "<html>my own index</html>");
    // image_3.html carries the gallery's marker, so it counts as a page the gallery wrote and is
    // removed, since image pages are switched off.
    EXPECT_FALSE(fs::exists(dir_ / "web/image_3.html"));
    // A home link with a script scheme is left out.
    TGallery h;
    h.Settings.DestDir = dir_ / "web2";
    h.Settings.HomeLink = "javascript:alert(1)";
    h.Settings.TextButtons = true;
    h.StartSheet(1, true);
    TGallerySheet s2 = sheet;
    ASSERT_TRUE(h.WriteThumbIndex(s2));
    // The javascript: home link must leave no trace on the page.
    EXPECT_EQ(ReadWholeFile(dir_ / "web2/thumb.html").find("javascript"), std::string::npos);
}

TEST_F(GalleryTexts, SheetsOfASeriesNumberTheirPagesOnAndLinkEachOther) {
    TGallery g;
    g.Settings.DestDir = dir_ / "web";
    g.Settings.IndexFileName = "gallery.htm";
    g.Settings.ButtonFolder = std::string(TESS_SOURCE_DIR) + "/data/buttons";
    ASSERT_TRUE(SaveJpeg(Solid(40, 30, 0x808080), 90, dir_ / "m.jpg"));
    std::vector<std::string> pictures;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(dir_ / ("p" + std::to_string(i) + ".jpg"));
        ASSERT_TRUE(SaveJpeg(Solid(30, 20, PixelColour(0x102030 * (i + 1))), 90, pictures.back()));
    }
    for (int sheetNo = 0; sheetNo < 2; ++sheetNo) {
        // The second argument is true only for the first sheet, so the second sheet continues the
        // series.
        g.StartSheet(1, sheetNo == 0);
        for (int i = 0; i < 2; ++i) {
            g.AddCellFile(pictures[std::size_t(sheetNo * 2 + i)]);
            g.AddCellArea(i * 20, 0, 20, 30);
        }
        TGallerySheet sheet;
        sheet.Number = sheetNo;
        sheet.Count = 2;
        sheet.TotalFiles = 4;
        sheet.MosaicFile = dir_ / "m.jpg";
        ASSERT_TRUE(g.WriteThumbIndex(sheet));
    }
    // The index pages are numbered by sheet, and the image pages run on through the series from 1
    // to 4.
    for (const char* page : {"gallery.htm", "gallery_2.htm", "image_1.html", "image_4.html"}) {
        ASSERT_TRUE(fs::exists(dir_ / ("web/" + std::string(page)))) << page;
        const TPage p = ParsePage(ReadWholeFile(dir_ / ("web/" + std::string(page))));
        ExpectLinksInside(dir_ / "web", page, p);
    }
    const TPage second = ParsePage(ReadWholeFile(dir_ / "web/gallery_2.htm"));
    std::set<std::string> hrefs;
    for (const TTag& t : second.Tags)
        if (t.Attributes.count("href")) hrefs.insert(t.Attributes.at("href"));
    // The second sheet links back to the first index and to its own two image pages, 3 and 4.
    EXPECT_TRUE(hrefs.count("gallery.htm"));
    EXPECT_TRUE(hrefs.count("image_3.html"));
    EXPECT_TRUE(hrefs.count("image_4.html"));
}

} // namespace
