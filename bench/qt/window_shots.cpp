// Pictures of the program's windows with real content, for the documentation and for looking
// at a window after a change: the options pages and the main window; the thumbnail wizard on
// its last page, the watermark window after a font was chosen, and the gallery the wizard
// renders (left in OUT/wizard-gallery/ for a browser); with --cells and --source the cell
// groups, the colour-mask list and the price window after "Remove selected tile"; with
// --tiles-work (a folder holding a render's Img_Used.txt and Img_matrix.txt) the price,
// material and calculator windows and the two printed reports.
//
//   scripts/window_shots.sh OUT                  (makes the cells, source and tile work itself)
//   QT_QPA_PLATFORM=offscreen build/bin/window_shots --out OUT [--cells DIR --source PICTURE]
//       [--tiles-work DIR]
#include "base/CellFolderScan.h"
#include "imaging/BmpCodec.h"
#include "outputs/Gallery.h"
#include "windows/tools/GalleryForm.h"
#include "windows/tools/fm_Gallery.h"
#include "windows/tools/fm_WizardThumb.h"
#include "tiles/PriceList.h"
#include "windows/tools/TileHost.h"
#include "windows/tools/fm_Calculator.h"
#include "windows/tools/fm_Material.h"
#include "windows/tools/fm_Price.h"
#include "ui/qt/QtForm.h"
#include "ui/qt/ReportPrint.h"
#include "workspace/MainMosaicFixture.h"
#include "windows/main/RenderCommand.h"
#include "windows/editors/fm_CellGroups.h"
#include "windows/tools/fm_ColorMaskList.h"

#include <QApplication>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tess {
namespace {

namespace fs = std::filesystem;

// A step that must hold for the pictures to show what they should.
void Need(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

void Save(QWidget& window, const std::string& file) {
    QApplication::processEvents();
    Need(window.grab().save(QString::fromStdString(file)), "cannot save " + file);
    std::printf("%s\n", file.c_str());
}

// A w x h picture whose pixel (x, y), counted from the top left, is colour(x, y).
void Picture(const std::string& path, int w, int h, const std::function<PixelColour(int x, int y)>& colour) {
    TFastDIB dib(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) dib.SetPixel(h - 1 - y, x, colour(x, y));
    fs::create_directories(fs::path(path).parent_path());
    Need(SaveBmpFile(dib, path), "cannot write " + path);
}

// The pages of the options window, and the main window beside it.
void OptionsAndMain(const std::string& out) {
    test::MainMosaicFixture fx;
    fx.options->FormCreate();
    TQtMainWindow mainWindow(*fx);
    mainWindow.resize(800, 500);
    TQtFormWindow window(*fx.options, &mainWindow);
    fx->Show();
    fx.options->Show();
    auto* tabs = window.findChild<QTabWidget*>();
    Need(tabs, "the options window has no pages");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        Save(window, out + "/options_" + std::to_string(i) + ".png");
    }
    Save(mainWindow, out + "/main.png");
}

// The thumbnail wizard on its last page, the watermark window after a font was chosen, and
// the gallery the wizard then renders.
void WizardWatermarkAndGallery(const std::string& out) {
    const std::string dest = out + "/wizard-gallery/";
    fs::remove_all(dest);
    test::MainMosaicFixture fx;
    test::ScopedEnv home{"TESSARION_HOME", fx.home / "work"};
    fs::create_directories(fx.work);
    TfmMainMosaic& f = *fx;
    // Twelve pictures: rings in darker tones, so a white watermark shows on every one.
    const std::string pictures = fx.home / "pictures";
    for (int i = 0; i < 12; ++i)
        Picture(pictures + "/photo_" + std::to_string(i + 10) + ".bmp", 320, 240, [i](int x, int y) {
            const double r = std::hypot(x - 160.0, y - 120.0);
            const int ring = int(r / (12 + i)) % 2;
            return MakePixel(40 + i * 12 + ring * 60, 30 + (x * 90) / 320, 140 - i * 8 + ring * 40);
        });
    const std::string source = fx.home / "source.bmp";
    Picture(source, 160, 120, [](int x, int y) { return MakePixel(x + 60, y * 2, 200 - x); });
    f.eSource.SetText(source);
    f.eTarget.SetText(fx.home / "out/mosaic.png");

    TGallery gallery;
    TfmComment comment([&f] { return f.CellImageFiles(); });
    TfmFooter footer(fx.work + "footer.txt");
    TfmLink link;
    TfmBorders borders;
    TfmWater water({}, {}, &fx.dialogs);
    TWizardRender run(gallery);
    std::string opened;
    run.OpenPage = [&opened](const std::string& page) { opened = page; };
    TRenderEnvironment env;
    env.Dialogs = &fx.dialogs;
    env.Options = fx.options.get();
    AttachGallery(env, f, gallery, [&](TGallerySettings& s) {
        TGalleryWindows{&comment, &footer, &link, &borders, &water}.Apply(s);
    });
    run.Attach(env);
    TRenderCommand command(f, env);
    command.WireMenu();

    // The watermark: a text in a serif face chosen in the font dialog.
    {
        TQtFormWindow window(water);
        water.Show();
        water.cbAddWatermark.SetChecked(true);
        water.eText.SetText("Tessarion \xC2\xA9 2026");
        TFontChoice font;
        font.Name = "DejaVu Serif";
        font.Size = 26;
        font.Bold = true;
        font.Italic = true;
        fx.dialogs.FontAnswers = {font};
        water.bFont.Click();
        water.rgPosition.SetItemIndex(6); // bottom right
        Save(window, out + "/gallery-watermark-window.png");
        water.Close();
    }
    borders.cbAddBorders.SetChecked(true);
    borders.seWidth.SetValue(3);

    TWizardThumbEnvironment wizardEnv;
    wizardEnv.WorkFolder = fx.work;
    wizardEnv.Templates = [] { return std::vector<std::string>{"Black_frames", "Plain", "Green_garden"}; };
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
    Save(window, out + "/wizard-thumb-enhancements.png");

    Need(wizard.Generate(), "the wizard did not start its render");
    const TRenderResult& r = command.Wait();
    Need(!r.Failed, "the wizard's render failed: " + r.Error);
    run.Finished(r);
    Need(opened == dest + "index.html" && fs::exists(dest + "image_1.html"), "the gallery was not made in " + dest);
    std::printf("%s\n", opened.c_str());
}

// The cell groups with two filled groups, the colour-mask list, and the price window after
// "Remove selected tile" (the tile left the main window's list and the mosaic was rendered again).
void Satellites(const std::string& out, const std::string& cellsDir, const std::string& source) {
    test::MainMosaicFixture fx;
    test::ScopedEnv home{"TESSARION_HOME", fx.home / "work"};
    fs::create_directories(fx.home / "work");
    TfmMainMosaic& f = *fx;
    std::vector<std::string> cells = ScanCellImageFolder(cellsDir, false);
    Need(cells.size() >= 22, "--cells needs at least 22 pictures");
    if (cells.size() > 40) cells.resize(40);
    f.mFileImages.SetItems(cells);
    f.UpdateCellCount();

    // Cell groups: the first five pictures in group 1, the next three in group 2.
    {
        TfmCellGroups groups(f);
        TQtFormWindow window(groups);
        window.resize(760, 560);
        groups.Show();
        groups.SetActiveGroup(0);
        groups.Select(groups.ListBoxD, {0, 1, 2, 3, 4});
        groups.MoveToGroup();
        groups.SetActiveGroup(1);
        groups.Select(groups.ListBoxD, {0, 1, 2});
        groups.MoveToGroup();
        groups.SetActiveGroup(0);
        groups.Group(0).SetItemIndex(1);
        groups.ShowPreview(groups.Group(0).SelectedText());
        Save(window, out + "/cell_groups.png");
    }

    // The colour-mask list with a dozen pictures, ordered picking and vertical flips.
    {
        TfmColorMaskList masks(f, &fx.dialogs);
        TQtFormWindow window(masks);
        window.resize(620, 480);
        masks.Show();
        masks.AddFiles(std::vector<std::string>(cells.begin() + 10, cells.begin() + 22));
        masks.mFileImages.SetItemIndex(3);
        masks.rgColorMaskType.SetItemIndex(0);
        masks.cbColorMaskRandomFlip2.SetChecked(true);
        Save(window, out + "/color_mask_list.png");
    }

    // A tile mosaic of 24 x 18 cells, then "Remove selected tile" on the second row.
    f.eSource.SetText(source);
    f.eTarget.SetText(fx.home / "out/tiles.png");
    f.eCX.SetText("24");
    f.eCY.SetText("18");
    f.eCW.SetText("20");
    f.eCH.SetText("20");
    f.cbGenerateThumbnailInfo.SetChecked(true);
    fx.dialogs.DefaultYesNo = true;
    TRenderEnvironment env;
    env.Dialogs = &fx.dialogs;
    env.Options = fx.options.get();
    TRenderCommand command(f, env);
    command.WireMenu();
    f.sbStart.Click();
    Need(command.Result().Started, "the tile mosaic did not start");
    Need(!command.Wait().Failed, "the tile mosaic failed");
    TTileHost host;
    host.Dialogs = &fx.dialogs;
    ConnectMainWindow(host, f);
    TfmPrice price(host);
    TQtFormWindow window(price);
    window.resize(1100, 700);
    price.Show();
    Need(price.Rows().size() >= 3, "the price window lists fewer than three tiles");
    const std::size_t before = price.Rows().size();
    price.StringGrid.Select(2, 2);
    price.bRemoveSelected.Click();
    Need(!command.Wait().Failed, "the render after the removal failed");
    Need(price.LoadTable() && price.Rows().size() == before - 1, "the removed tile is still listed");
    price.StringGrid.Select(2, 2);
    Save(window, out + "/price_after_remove.png");
}

// The price, material and calculator windows over a render's tile reports, and the two
// printed reports as PDF.
void Tiles(const std::string& out, std::string folder) {
    if (folder.back() != '/') folder += '/';
    auto used = ReadUsedTiles(folder + "Img_Used.txt");
    Need(bool(used), "no Img_Used.txt in " + folder);
    std::vector<std::string> list;
    for (const TPriceRow& r : used->Rows) list.push_back(r.Path.substr(1));

    TScriptedDialogs dialogs;
    TTileHost host;
    host.Dialogs = &dialogs;
    host.WorkFolder = [&] { return folder; };
    host.CellImages = [&] { return list; };
    host.GridSize = [] { return 15; };

    TfmPrice price(host);
    TQtFormWindow priceWindow(price);
    priceWindow.resize(1100, 700);
    price.Show();
    price.StringGrid.Select(2, 2);
    Save(priceWindow, out + "/tiles_price.png");
    std::string error;
    Need(WriteReportPdf(price.PriceReportHtml(), out + "/tiles_price_report.pdf", &error), error);
    Need(WriteReportPdf(price.MatrixReportHtml(), out + "/tiles_matrix_report.pdf", &error), error);

    TfmMaterial material(host);
    TQtFormWindow materialWindow(material);
    materialWindow.resize(1000, 700);
    material.Show();
    material.SetUse(3, false);
    material.ChoosePriority(4, "50");
    material.ChoosePriority(5, "25");
    Save(materialWindow, out + "/tiles_material.png");

    TfmCalculator calc(dialogs);
    TQtFormWindow calcWindow(calc);
    calcWindow.resize(640, 720);
    calc.Show();
    calc.ShowPage(false);
    calc.cbPresets.SetItemIndex(0);
    calc.eWidth.SetText("10.2");
    calc.eHeight.SetText("20.2");
    calc.CalculatePhysical();
    Save(calcWindow, out + "/tiles_calculator_physical.png");
    calc.ShowPage(true);
    calc.SwitchPaperUnits(4); // cm
    calc.eWidth2.SetText("20");
    calc.eHeight2.SetText("30");
    calc.cbTileWidth2.SetText("5 mm");
    calc.cbTileHeight2.SetText("5 mm");
    calc.CalculatePaper();
    Save(calcWindow, out + "/tiles_calculator_paper.png");
}

} // namespace
} // namespace tess

int main(int argc, char** argv) {
    std::string out, cells, source, tilesWork;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--out") out = value;
        else if (flag == "--cells") cells = value;
        else if (flag == "--source") source = value;
        else if (flag == "--tiles-work") tilesWork = value;
        else {
            std::fprintf(stderr, "window_shots: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    if (out.empty() || (argc - 1) % 2 != 0 || cells.empty() != source.empty()) {
        std::fprintf(stderr, "usage: window_shots --out DIR [--cells DIR --source PICTURE] [--tiles-work DIR]\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    try {
        std::filesystem::create_directories(out);
        tess::OptionsAndMain(out);
        tess::WizardWatermarkAndGallery(out);
        if (!cells.empty()) tess::Satellites(out, cells, source);
        if (!tilesWork.empty()) tess::Tiles(out, tilesWork);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_shots: %s\n", e.what());
        return 1;
    }
    return 0;
}
