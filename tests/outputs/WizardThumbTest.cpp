#include "GalleryPage.h"

#include "imaging/ImageRead.h"
#include "outputs/Gallery.h"
#include "windows/tools/GalleryForm.h"
#include "windows/tools/fm_Gallery.h"
#include "windows/tools/fm_WizardThumb.h"
#include "workspace/MainMosaicFixture.h"
#include "windows/main/RenderCommand.h"
#include "workspace/TestPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::ParsePage;
using test::ReadWholeFile;
using test::TPage;
using test::TTag;

// The quality a JPEG file was saved at: the q whose luminance table, scaled from the standard
// one as the JPEG library scales it, holds the numbers of the file's first quantization
// table. 0 when none does.
int JpegQualityOf(const std::string& file) {
    static const int standard[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    const std::string data = ReadWholeFile(file);
    const std::size_t dqt = data.find("\xFF\xDB");
    if (dqt == std::string::npos || dqt + 5 + 64 > data.size() || (data[dqt + 4] & 0xF0) != 0) return 0;
    std::vector<int> table;
    for (int i = 0; i < 64; ++i) table.push_back(static_cast<unsigned char>(data[dqt + 5 + i]));
    std::sort(table.begin(), table.end());
    for (int q = 1; q <= 100; ++q) {
        const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
        std::vector<int> expected;
        for (int v : standard) expected.push_back(std::clamp((v * scale + 50) / 100, 1, 255));
        std::sort(expected.begin(), expected.end());
        if (expected == table) return q;
    }
    return 0;
}

std::vector<const TTag*> TagsNamed(const TPage& page, const std::string& name) {
    std::vector<const TTag*> out;
    for (const TTag& t : page.Tags)
        if (t.Name == name) out.push_back(&t);
    return out;
}

// A main window with its Render command, the gallery and its windows wired as the desktop
// wires them, and the thumbnail wizard over it. Pages the wizard opens are recorded.
struct WizardScene {
    test::MainMosaicFixture fx;
    test::ScopedEnv home{"TESSARION_HOME", fx.home / "work"};
    TfmMainMosaic& f = *fx;
    TGallery gallery;
    TfmComment comment{[this] { return f.CellImageFiles(); }};
    TfmFooter footer{fx.work + "footer.txt"};
    TfmLink link;
    TfmBorders borders;
    TfmWater water;
    TWizardRender run{gallery};
    std::unique_ptr<TRenderCommand> command;
    std::unique_ptr<TfmWizardThumb> wizard;
    std::vector<std::string> opened, templatesLoaded;

    WizardScene() {
        fs::create_directories(fx.work);
        TRenderEnvironment env;
        env.Dialogs = &fx.dialogs;
        env.Options = fx.options.get();
        AttachGallery(env, f, gallery, [this](TGallerySettings& s) {
            TGalleryWindows{&comment, &footer, &link, &borders, &water}.Apply(s);
        });
        run.Attach(env);
        run.OpenPage = [this](const std::string& page) { opened.push_back(page); };
        command = std::make_unique<TRenderCommand>(f, env);
        command->WireMenu();

        TWizardThumbEnvironment w;
        w.WorkFolder = fx.work;
        w.Templates = [] { return std::vector<std::string>{"Black_frames", "Plain"}; };
        w.LoadTemplate = [this](const std::string& name) { templatesLoaded.push_back(name); };
        w.AddPictures = [this](const std::string& folder) {
            std::vector<std::string> files = f.CellImageFiles();
            std::vector<std::string> found;
            for (const auto& e : fs::directory_iterator(folder)) found.push_back(e.path().string());
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
            f.mFileImages.SetItems(files);
        };
        w.StartRender = [this](int quality) { return run.Start(f, *command, quality); };
        w.ScreenWidth = [] { return 1280; };
        wizard = std::make_unique<TfmWizardThumb>(f, std::move(w));
    }
};

TEST(WizardThumb, FivePagesThenGenerateWriteTheGalleryAndOpenItsFirstPage) {
    WizardScene s;
    TfmWizardThumb& w = *s.wizard;
    const std::string pictures = s.fx.home / "pictures";
    for (int i = 0; i < 9; ++i)
        test::Picture(pictures + "/p" + std::to_string(i) + ".bmp", 60, 45,
                      [i](int x, int y) { return MakePixel(i * 28, 200 - x * 2, 40 + y * 3); });
    const std::string source = s.fx.home / "source.bmp";
    test::Picture(source, 90, 60, [](int x, int y) { return MakePixel(x * 2, y * 4, 120); });
    s.f.eSource.SetText(source);
    s.f.eTarget.SetText(s.fx.home / "out/mosaic.png");
    s.f.mFileImages.SetItems({s.fx.home / "old.bmp"});
    const std::string dest = s.fx.home / "web/";

    // Showing the wizard prepares the main window for a gallery; the user's cell list stays.
    w.Show();
    EXPECT_EQ(w.Page(), 0);
    EXPECT_EQ(s.f.CellImageFiles(), std::vector<std::string>{s.fx.home / "old.bmp"});
    EXPECT_EQ(w.lCount.Caption(), "1 files");
    EXPECT_EQ(s.f.eThumbDir.Text().rfind(s.fx.work + "Thumbnail", 0), 0u) << s.f.eThumbDir.Text();
    EXPECT_EQ(s.f.rgCellFillingType.ItemIndex(), 2); // "Cell image file name / Thumbnails"
    EXPECT_TRUE(s.f.cbCrop.Checked());
    EXPECT_FALSE(w.bBack.Enabled());

    // "Template": names shown with blanks, loaded by their file names.
    EXPECT_EQ(w.lbTemplates.Items(), (std::vector<std::string>{"Black frames", "Plain"}));
    w.lbTemplates.SetItemIndex(0);
    EXPECT_EQ(s.templatesLoaded, std::vector<std::string>{"Black_frames"});
    w.bNext.Click();
    // The gallery's mosaic is a JPEG of its own: the last mosaic is not written over.
    EXPECT_EQ(s.f.eTarget.Text(), s.fx.home / "out/Gallery.jpg");
    // A new list only when the user asks for one, and says Yes.
    s.fx.dialogs.YesNoAnswers = {false, true};
    w.bNewList.Click();
    EXPECT_EQ(s.f.CellImageFiles().size(), 1u);
    w.bNewList.Click();
    EXPECT_TRUE(s.f.CellImageFiles().empty());

    // "Images": Next waits for pictures.
    EXPECT_EQ(w.Page(), 1);
    EXPECT_FALSE(w.bNext.Enabled());
    w.eAdd.SetText(pictures);
    w.bAdd.Click();
    EXPECT_EQ(s.f.CellImageFiles().size(), 9u);
    EXPECT_EQ(w.lCount.Caption(), "9 files");
    ASSERT_TRUE(w.bNext.Enabled());
    w.bNext.Click();

    // "Size": the matrices for 25 pictures a page, and a user-defined one of 3 x 2 square cells
    // 240 / 3 pixels wide, so the nine pictures make two sheets.
    EXPECT_EQ(w.Page(), 2);
    EXPECT_EQ(w.rgMatrix.Items(), (std::vector<std::string>{"5 x 5", "6 x 5", "4 x 7", "User defined"}));
    EXPECT_EQ(w.seImageWidth.Value(), 800); // a screen wider than 1000 pixels starts at 800
    w.rgMatrix.SetItemIndex(3);
    w.eMatrixX.SetText("3");
    w.eMatrixY.SetText("2");
    w.seImageWidth.SetValue(240);
    w.rgAspect.SetItemIndex(0);
    w.bNext.Click();

    // "HTML options".
    EXPECT_EQ(w.Page(), 3);
    w.eTitle.SetText("Summer <2026>");
    w.eDir.SetText(dest);
    const std::vector<std::string>& names = w.cbIndex.Items();
    w.cbIndex.SetItemIndex(int(std::find(names.begin(), names.end(), "gallery.html") - names.begin()));
    w.cbResize.SetChecked(true);
    w.seWidth.SetValue(120);
    w.seHeight.SetValue(90);
    w.bNext.Click();

    // "Enhancements": JPEG compression 2 is quality 2 x 3 + 70.
    EXPECT_EQ(w.Page(), 4);
    EXPECT_FALSE(w.bNext.Enabled());
    w.tbJpegWizard.SetPosition(2);
    w.bGenerate.Click();
    ASSERT_TRUE(s.command->Result().Started) << (s.fx.dialogs.Log.empty() ? "" : s.fx.dialogs.Log.back().Text);
    EXPECT_EQ(s.run.Quality(), 76);
    const TRenderResult& r = s.command->Wait();
    ASSERT_FALSE(r.Failed) << r.Error;
    EXPECT_EQ(r.Sheets, 2);
    EXPECT_TRUE(s.opened.empty()); // only once the render is over
    s.run.Finished(r);
    EXPECT_EQ(s.run.Quality(), -1);

    // The main window took the wizard's choices.
    EXPECT_EQ(s.f.eCX.Text(), "3");
    EXPECT_EQ(s.f.eCY.Text(), "2");
    EXPECT_EQ(s.f.eCW.Text(), "80");
    EXPECT_EQ(s.f.eCH.Text(), "80");
    EXPECT_TRUE(s.f.cbGenerateThumbnail.Checked());
    EXPECT_TRUE(s.f.cbCopyMosaicImage.Checked());

    // The first index page of the series was opened; the second sheet has its own.
    ASSERT_EQ(s.opened.size(), 1u);
    EXPECT_EQ(s.opened[0], dest + "gallery.html");
    ASSERT_TRUE(test::Exists(s.opened[0]));
    EXPECT_TRUE(test::Exists(dest + "gallery_2.html"));
    const TPage index = ParsePage(ReadWholeFile(s.opened[0]));
    EXPECT_TRUE(index.Error.empty()) << index.Error;
    EXPECT_NE(index.Text.find("Summer <2026>"), std::string::npos);
    EXPECT_EQ(TagsNamed(index, "area").size(), 6u); // one area a cell of the first sheet

    // Nine picture pages; each shows a copy, kept in the gallery folder with the pages (where
    // the picture copies went before too), fitted to the 120 x 90 box at the wizard's quality.
    for (int n = 1; n <= 9; ++n) {
        const std::string pageFile = dest + "image_" + std::to_string(n) + ".html";
        ASSERT_TRUE(test::Exists(pageFile)) << pageFile;
        const TPage page = ParsePage(ReadWholeFile(pageFile));
        std::string copy;
        for (const TTag* img : TagsNamed(page, "img")) {
            const std::string src = img->Attributes.count("src") ? img->Attributes.at("src") : "";
            if (src.size() > 4 && src.substr(src.size() - 4) == ".jpg") copy = dest + src;
        }
        ASSERT_FALSE(copy.empty()) << pageFile;
        EXPECT_EQ(copy.find('/', dest.size()), std::string::npos) << copy; // inside the gallery folder
        const TProbedSize size = ProbeJpegSize(copy);
        EXPECT_TRUE(size.Ok && size.Width == 120 && size.Height == 90) << copy;
        EXPECT_EQ(JpegQualityOf(copy), 76) << copy;
    }
    // The mosaic and its copy in the gallery folder were written at the wizard's quality too.
    EXPECT_EQ(JpegQualityOf(s.fx.home / "out/Gallery.jpg"), 76);
    EXPECT_EQ(JpegQualityOf(dest + "Gallery.jpg"), 76);

    // A render from the window afterwards has the user's quality again (100, which a gallery
    // render writes at 90) and opens nothing.
    s.f.miFullSize.OnClick();
    ASSERT_TRUE(s.command->Result().Started);
    EXPECT_EQ(s.run.Quality(), -1);
    s.run.Finished(s.command->Wait());
    EXPECT_EQ(s.opened.size(), 1u);
    EXPECT_EQ(JpegQualityOf(s.fx.home / "out/Gallery.jpg"), 90);
    EXPECT_EQ(JpegQualityOf(dest + "Gallery.jpg"), 90);

    // The render writes a gallery only when "Generate thumbnail" asks for one.
    fs::remove_all(dest);
    s.f.cbGenerateThumbnail.SetChecked(false);
    s.f.miFullSize.OnClick();
    ASSERT_TRUE(s.command->Result().Started);
    EXPECT_FALSE(s.command->Wait().Failed);
    EXPECT_TRUE(test::Exists(s.fx.home / "out/Gallery.jpg"));
    EXPECT_FALSE(test::Exists(dest + "gallery.html"));

    // A start the window's checks refuse leaves the wizard's quality behind and opens nothing.
    s.f.eTarget.SetText("");
    EXPECT_FALSE(w.Generate());
    EXPECT_EQ(s.run.Quality(), -1);
    s.run.Finished(s.command->Result());
    EXPECT_EQ(s.opened.size(), 1u);
}

TEST(WizardThumb, GenerateCopiesTheLookIntoTheMainWindow) {
    struct Case {
        int scheme, background, position;
        bool stretchBack, stretchImages, aspectBorders;
        int gap;
        int quality;
    };
    const Case cases[] = {
        {1, 0, 0, false, true, false, 0, 70},  // colour: the scheme's background
        {3, 1, 5, true, false, true, 7, 85},   // a picture
        {0, 2, 10, true, true, true, 20, 100}, // a tiled picture
    };
    for (const Case& c : cases) {
        test::MainMosaicFixture fx;
        TfmMainMosaic& f = *fx;
        std::vector<int> started;
        TWizardThumbEnvironment env;
        env.StartRender = [&started](int quality) {
            started.push_back(quality);
            return true;
        };
        env.ScreenWidth = [] { return 1000; };
        TfmWizardThumb w(f, std::move(env));
        w.Show();
        f.mFileImages.SetItems({fx.home / "a.jpg"});
        w.GoTo(1);
        w.GoTo(2);
        EXPECT_EQ(w.seImageWidth.Value(), 600); // not wider than 1000 pixels: the default
        w.cbScheme.SetItemIndex(c.scheme);
        // A scheme brings its background colour.
        EXPECT_EQ(w.pBackground.Color(), GalleryColourScheme(c.scheme).Background);
        w.rgBackground.SetItemIndex(c.background);
        w.eBackgroundImage.SetText(fx.home / "paper.jpg");
        w.cbStretchBack.SetChecked(c.stretchBack);
        w.cbStretchImages.SetChecked(c.stretchImages);
        w.cbAspectBorders.SetChecked(c.aspectBorders);
        w.tbAspectGap.SetPosition(c.gap);
        w.tbJpegWizard.SetPosition(c.position);
        w.cbCodePage.SetItemIndex(1);
        w.bBox800.Click();
        w.cbResize.SetChecked(false);
        w.bBox700.Click(); // a preset also resizes
        w.bWidth1000.Click();
        EXPECT_EQ(w.seImageWidth.Value(), 1000);
        ASSERT_TRUE(w.Generate());
        EXPECT_EQ(started, std::vector<int>{c.quality});
        const TRadioButton* backs[] = {&f.rbBack0, &f.rbBack2, &f.rbBack3};
        EXPECT_TRUE(backs[c.background]->Checked()) << c.background;
        EXPECT_EQ(f.pBackgound.Color(), GalleryColourScheme(c.scheme).Background);
        EXPECT_EQ(f.pFontColor.Color(), GalleryColourScheme(c.scheme).Font);
        if (c.background > 0) {
            EXPECT_EQ(f.eBackgroundImage.Text(), fx.home / "paper.jpg");
        }
        EXPECT_EQ(f.cbStretchBackImage.Checked(), c.stretchBack);
        EXPECT_EQ(f.cbStretchCellImages.Checked(), c.stretchImages);
        EXPECT_EQ(f.cbCellAspectBorders.Checked(), c.aspectBorders);
        EXPECT_EQ(f.tbAspectGap.Position(), c.gap);
        EXPECT_EQ(f.cbCodePage.ItemIndex(), 1);
        EXPECT_EQ(f.seThumbWidth.Value(), 700);
        EXPECT_EQ(f.seThumbHeight.Value(), 450);
        EXPECT_TRUE(f.cbResizeThumbCells.Checked());
        EXPECT_EQ(f.eCW.Text(), "200"); // 1000 px over the first matrix's 5 columns
    }
}

} // namespace
} // namespace tess
