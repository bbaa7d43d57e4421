// Pictures of the thumbnail wizard on its last page and of the watermark window after a font
// was chosen in the font dialog, and the gallery the wizard then renders (its pages are left in
// TESS_SCREENSHOT_DIR/wizard-gallery/ for a browser to show). Runs only with
// TESS_SCREENSHOT_DIR set.
#include "ui/qt/QtForm.h"

#include "outputs/Gallery.h"
#include "windows/tools/GalleryForm.h"
#include "windows/tools/fm_Gallery.h"
#include "windows/tools/fm_WizardThumb.h"
#include "workspace/MainMosaicFixture.h"
#include "windows/main/RenderCommand.h"
#include "workspace/TestPicture.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tess {
namespace {

namespace fs = std::filesystem;

TEST(QtWizardShots, LastWizardPageWatermarkFontAndTheGallery) {
    const char* dir = std::getenv("TESS_SCREENSHOT_DIR");
    // The test is skipped, not failed, when TESS_SCREENSHOT_DIR is unset.
    if (!dir) GTEST_SKIP() << "set TESS_SCREENSHOT_DIR to save the windows and the gallery";
    const std::string out = dir;
    const std::string dest = out + "/wizard-gallery/";
    fs::create_directories(out);
    // Clearing the gallery folder first means the pages checked at the end come from this run.
    fs::remove_all(dest);

    test::MainMosaicFixture fx;
    // TESSARION_HOME points at the fixture's work folder only while `home` lives.
    test::ScopedEnv home{"TESSARION_HOME", fx.home / "work"};
    fs::create_directories(fx.work);
    TfmMainMosaic& f = *fx;
    // Twelve pictures: rings in darker tones, so a white watermark shows on every one.
    const std::string pictures = fx.home / "pictures";
    // Twelve 320 × 240 pictures, photo_10 to photo_21; picture i has rings 12 + i pixels wide,
    // alternating by int(r / (12 + i)) % 2, and a ring of 1 adds 60 to red and 40 to blue.
    for (int i = 0; i < 12; ++i)
        test::Picture(pictures + "/photo_" + std::to_string(i + 10) + ".bmp", 320, 240, [i](int x, int y) {
            const double r = std::hypot(x - 160.0, y - 120.0);
            const int ring = int(r / (12 + i)) % 2;
            return MakePixel(40 + i * 12 + ring * 60, 30 + (x * 90) / 320, 140 - i * 8 + ring * 40);
        });
    const std::string source = fx.home / "source.bmp";
    test::Picture(source, 160, 120, [](int x, int y) { return MakePixel(x + 60, y * 2, 200 - x); });
    f.eSource.SetText(source);
    f.eTarget.SetText(fx.home / "out/mosaic.png");

    TGallery gallery;
    // The comment window reads the cell files through the lambda, so it sees the list the wizard
    // fills later.
    TfmComment comment([&f] { return f.CellImageFiles(); });
    TfmFooter footer(fx.work + "footer.txt");
    TfmLink link;
    TfmBorders borders;
    TfmWater water({}, {}, &fx.dialogs);
    TWizardRender run(gallery);
    std::string opened;
    // OpenPage only records the page it is handed, which the last check compares with the
    // gallery's index.
    run.OpenPage = [&opened](const std::string& page) { opened = page; };
    TRenderEnvironment env;
    env.Dialogs = &fx.dialogs;
    env.Options = fx.options.get();
    // The callback copies the extra windows' settings (comment, footer, link, borders, watermark)
    // into the gallery settings.
    AttachGallery(env, f, gallery, [&](TGallerySettings& s) {
        TGalleryWindows{&comment, &footer, &link, &borders, &water}.Apply(s);
    });
    run.Attach(env);
    TRenderCommand command(f, env);
    command.WireMenu();

    // The watermark: a text in a serif face chosen in the font dialog.
    {
        // The Qt window lives only inside this block, so the grab is taken while the watermark
        // window is shown.
        TQtFormWindow window(water);
        water.Show();
        water.cbAddWatermark.SetChecked(true);
        water.eText.SetText("Tessarion \xC2\xA9 2026");
        TFontChoice font;
        font.Name = "DejaVu Serif";
        font.Size = 26;
        font.Bold = true;
        font.Italic = true;
        // The scripted dialogs answer the next font dialog with this choice, which the click on
        // bFont then takes.
        fx.dialogs.FontAnswers = {font};
        water.bFont.Click();
        water.rgPosition.SetItemIndex(6); // bottom right
        // Processing events paints the changes before the window is grabbed.
        QApplication::processEvents();
        window.grab().save(QString::fromStdString(out + "/gallery-watermark-window.png"));
        water.Close();
    }
    borders.cbAddBorders.SetChecked(true);
    borders.seWidth.SetValue(3);

    TWizardThumbEnvironment wizardEnv;
    wizardEnv.WorkFolder = fx.work;
    wizardEnv.Templates = [] { return std::vector<std::string>{"Black_frames", "Plain", "Green_garden"}; };
    // Directory iteration has no fixed order, so the files are sorted before they become the cell
    // list.
    wizardEnv.AddPictures = [&f](const std::string& folder) {
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        f.mFileImages.SetItems(files);
    };
    wizardEnv.StartRender = [&](int quality) { return run.Start(f, command, quality); };
    TfmWizardThumb wizard(f, std::move(wizardEnv));
    TQtFormWindow window(wizard);
    window.resize(640, 480);
    wizard.Show();
    // Page walk: add the pictures, set a user-defined 4 × 3 matrix 800 wide, set title, folder and
    // a 480 × 360 page size, then reach the last page for the picture.
    wizard.bNext.Click();
    wizard.eAdd.SetText(pictures);
    wizard.bAdd.Click();
    wizard.bNext.Click();
    wizard.rgMatrix.SetItemIndex(3); // "User defined"
    wizard.eMatrixX.SetText("4");
    wizard.eMatrixY.SetText("3");
    wizard.seImageWidth.SetValue(800);
    wizard.bNext.Click();
    wizard.eTitle.SetText("Rings & circles");
    wizard.eDir.SetText(dest);
    wizard.seWidth.SetValue(480);
    wizard.seHeight.SetValue(360);
    wizard.bNext.Click();
    wizard.cbScheme.SetItemIndex(1); // "black"
    wizard.tbJpegWizard.SetPosition(7);
    QApplication::processEvents();
    window.grab().save(QString::fromStdString(out + "/wizard-thumb-enhancements.png"));

    // Generate starts the render through StartRender; Wait blocks for its result, and Finished
    // then hands the gallery's index page to OpenPage.
    ASSERT_TRUE(wizard.Generate());
    const TRenderResult& r = command.Wait();
    ASSERT_FALSE(r.Failed) << r.Error;
    run.Finished(r);
    EXPECT_EQ(opened, dest + "index.html");
    EXPECT_TRUE(fs::exists(dest + "image_1.html"));
}

} // namespace
} // namespace tess
