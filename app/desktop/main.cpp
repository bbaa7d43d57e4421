// tessarion: the desktop program.
#include "base/Log.h"
#include "layout/ShippedPatterns.h"
#include "ui/qt/QtDesktopShell.h"
#include "ui/qt/QtDialogs.h"
#include "ui/qt/QtForm.h"
#include "ui/qt/QtPictureWindow.h"
#include "ui/qt/ReportPrint.h"
#include "outputs/MovieWindowRenderer.h"
#include "outputs/fm_Avi.h"
#include "outputs/fm_BatchConvert.h"
#include "outputs/fm_Movie.h"
#include "outputs/fm_HTMLAscii.h"
#include "tiles/fm_Calculator.h"
#include "tiles/fm_Material.h"
#include "tiles/fm_Price.h"
#include "tiles/TileHost.h"
#include "base/DataFolder.h"
#include "workspace/Language.h"
#include "workspace/LogFile.h"
#include "workspace/ProjectCommands.h"
#include "workspace/ShippedTemplates.h"
#include "workspace/Settings.h"
#include "base/WorkFolder.h"
#include "workspace/fm_MainMosaic.h"
#include "workspace/ImageLists.h"
#include "workspace/fm_Ascii.h"
#include "workspace/fm_CellGroups.h"
#include "workspace/fm_ColorMaskList.h"
#include "workspace/fm_Gradient.h"
#include "workspace/fm_AutoSizeRender.h"
#include "workspace/fm_Grid.h"
#include "workspace/fm_Text.h"
#include "workspace/fm_Options.h"
#include "workspace/fm_Progress.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "workspace/EditorWindows.h"
#include "workspace/fm_DefMosaic.h"
#include "workspace/fm_SourceCorrect.h"
#include "workspace/fm_Test.h"
#include "workspace/RenderCommand.h"
#include "workspace/UndoHistory.h"
#include "workspace/fm_Image.h"
#include "outputs/Gallery.h"
#include "outputs/GalleryForm.h"
#include "outputs/fm_Gallery.h"
#include "outputs/fm_WizardThumb.h"

#include <QApplication>
#include <QCursor>
#include <QToolBar>
#include <QMetaObject>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <atomic>
#include <QUrl>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef TESS_VERSION
#error "TESS_VERSION (the project's version) comes from the build"
#endif

namespace {

// --help and --version are answered before Qt starts, so they work without a display.
bool AnswerHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tessarion %s\n", TESS_VERSION);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: tessarion [OPTIONS] [PROJECT.mos|TEMPLATE.mot [render|fast]]\n"
                        "\n"
                        "Builds mosaic pictures: opens the main window, where a source picture and\n"
                        "a folder of cell images become a photo, tile, text or ASCII art mosaic.\n"
                        "tessarion-cli renders the same mosaics without a window.\n"
                        "\n"
                        "A project or template file is opened; with \"render\" (or \"fast\", a quick\n"
                        "render) it is rendered and the program ends.\n"
                        "\n"
                        "options:\n"
                        "  --screenshot DIR   save a picture of every page of the main window into\n"
                        "                     DIR and end\n"
                        "  --english-file FILE  write every window's English texts and the messages\n"
                        "                     as a language file FILE (a start for a translation)\n"
                        "                     and end\n"
                        "  --help             this text\n"
                        "  --version          the program's version\n"
                        "Qt's own options (-platform, -style, ...) are accepted too.\n"
                        "\n"
                        "files:\n"
                        "  ~/Documents/Tessarion/   the work folder: patterns, templates, grids,\n"
                        "                           results and the log (TESSARION_HOME moves it)\n"
                        "  ~/.config/Quorvane/Tessarion.conf   the settings\n"
                        "  PREFIX/share/tessarion/  the shipped data (TESSARION_DATA_DIR moves it)\n");
            return true;
        }
    }
    return false;
}

// As large as the window wants, but never larger than the screen (a 1366 × 768 laptop shows
// every page whole).
void FitToScreen(QWidget& window) {
    QSize size = window.sizeHint().expandedTo(QSize(1360, 732));
    if (QScreen* screen = window.screen()) {
        const QRect free = screen->availableGeometry();
        // Room for the window manager's frame and title bar.
        size = size.boundedTo(QSize(free.width() - 6, free.height() - 36));
    }
    window.resize(size);
}

// The pages and boxes that the modes hide and show.
void FollowModeLayout(tess::TfmMainMosaic& form, QWidget& window) {
    auto apply = [&form, &window] {
        if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("PageControl")))
            for (int i = 0; i < tabs->count(); ++i)
                tabs->setTabVisible(i, form.PageVisible(tabs->tabBar()->tabData(i).toString().toStdString()));
        // Boxes of a page carry their group's name (their title may be a translation).
        for (QGroupBox* box : window.findChildren<QGroupBox*>())
            if (const QVariant group = box->property("tessGroup"); group.isValid())
                box->setVisible(form.GroupVisible(group.toString().toStdString()));
    };
    const int id = form.LayoutChanged().Connect(apply);
    QObject::connect(&window, &QObject::destroyed, [&form, id] { form.LayoutChanged().Disconnect(id); });
    apply();
}

// A debugging aid: a picture of every page of the main window, then the program ends.
void SaveScreenshots(QWidget& window, const QString& dir) {
    QDir().mkpath(dir);
    auto* tabs = window.findChild<QTabWidget*>("PageControl");
    const int pages = tabs ? tabs->count() : 1;
    for (int i = 0; i < pages; ++i) {
        if (tabs) {
            if (!tabs->isTabVisible(i)) continue;
            tabs->setCurrentIndex(i);
        }
        QApplication::processEvents();
        QString name = tabs ? tabs->tabBar()->tabData(i).toString().toLower().replace('&', "").replace(' ', '-')
                            : QStringLiteral("window");
        window.grab().save(QStringLiteral("%1/main-%2-%3.png").arg(dir).arg(i, 2, 10, QChar('0')).arg(name));
    }
    QApplication::quit();
}

// The undo buttons in the tool bar: each covers its "No" button, resting the pointer on one
// starts the preview timer, moving over the bar itself ends the preview; the preview window.
void AttachUndoView(tess::TfmMainMosaic& form, tess::TUndoCommands& undo, tess::TfmImage& preview,
                    tess::TQtMainWindow& window) {
    auto* bar = window.findChild<QToolBar*>(QStringLiteral("ToolBar"));
    tess::StackToolBarButtons(bar, window.WidgetOf(form.sbUndo), form.sbUndo, window.WidgetOf(form.sbUndod));
    tess::StackToolBarButtons(bar, window.WidgetOf(form.sbRedo), form.sbRedo, window.WidgetOf(form.sbRedoD));
    tess::OnPointerOver(window.WidgetOf(form.sbUndo), [&undo] { undo.sbUndoMouseMove(); });
    tess::OnPointerOver(window.WidgetOf(form.sbRedo), [&undo] { undo.sbRedoMouseMove(); });
    if (bar) {
        // Moves over the buttons reach the bar too: only the bar's own room ends the preview.
        QWidget* onUndo = window.WidgetOf(form.sbUndo);
        QWidget* onRedo = window.WidgetOf(form.sbRedo);
        tess::OnPointerOver(bar, [&undo, bar, onUndo, onRedo] {
            QWidget* under = bar->childAt(bar->mapFromGlobal(QCursor::pos()));
            if (under && (under == onUndo || under == onRedo || onUndo->isAncestorOf(under) ||
                          onRedo->isAncestorOf(under)))
                return;
            undo.Panel10MouseMove();
        });
    }
    tess::TQtPictureWindow::TSource source;
    source.Canvas = [&preview] { return preview.Canvas(); };
    source.Geometry = [&preview] { return QRect(preview.Left(), preview.Top(), preview.Width(), preview.Height()); };
    source.Placed = &preview.Placed();
    source.PointerMoved = [&preview] { preview.PointerMoved(); };
    source.Clicked = [&preview] { preview.Clicked(); };
    auto* popup = new tess::TQtPictureWindow(preview, std::move(source));
    QObject::connect(&window, &QObject::destroyed, popup, [popup] { delete popup; });
}

} // namespace

int main(int argc, char** argv) {
    if (AnswerHelpOrVersion(argc, argv)) return 0;
    QApplication app(argc, argv);
    // --screenshot DIR: saves a picture of each page and ends.
    QString screenshotDir;
    const QStringList arguments = QApplication::arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--screenshot")); at >= 0 && at + 1 < arguments.size())
        screenshotDir = arguments[at + 1];
    // --english-file FILE: writes the English language file, as a translator's start, and ends.
    QString englishFile;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--english-file")); at >= 0 && at + 1 < arguments.size())
        englishFile = arguments[at + 1];
    QApplication::setApplicationName(QStringLiteral("Tessarion"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessarion"));
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    // Qt takes the user's locale for everything; numbers in our files are always written
    // and read with a "." (dates in the log keep the user's format).
    std::setlocale(LC_NUMERIC, "C");

    const std::string work = tess::WorkFolder();
    tess::CreateWorkFolders(work);
    tess::InstallWorkLog(work);
    // The sample pattern definitions are written on first start; a user's edited copy stays.
    if (std::string error; !tess::WriteShippedPatterns(work + "Pat", &error)) tess::LogError("ShippedPatterns", error);
    if (std::string error; !tess::InstallShippedTemplates(work, &error)) tess::LogError("ShippedTemplates", error);

    tess::TSettingsStore settings(tess::SettingsFilePath());
    tess::SetSettingsStore(&settings);
    tess::TQtDialogs dialogs;

    try {
        tess::TOptionsEnvironment env = tess::SystemOptionsEnvironment(settings, dialogs);
        const std::string cacheFolder = env.CacheFolder;
        tess::TfmOptions fmOptions(std::move(env));
        tess::TQtDesktopShell shell;
        tess::TMainMosaicServices services;
        services.Dialogs = &dialogs;
        services.Shell = &shell;
        tess::TfmMainMosaic fmMainMosaic(fmOptions, settings, cacheFolder, services);
        // The undo history follows the options from the moment they are read.
        tess::TProjectCommands* projectsForUndo = nullptr;
        tess::TQtMainWindow* undoWindow = nullptr;
        tess::TfmImage fmImage;
        tess::TUndoEnvironment undoEnv;
        undoEnv.Dialogs = &dialogs;
        undoEnv.Host = [&projectsForUndo] { return projectsForUndo->Host(); };
        undoEnv.ProcessMessages = [] { QApplication::processEvents(); };
        undoEnv.MainWindowActive = [&undoWindow] { return undoWindow && undoWindow->isActiveWindow(); };
        undoEnv.PointerOn = [&undoWindow](const tess::TControl& c) -> std::optional<tess::TUndoEnvironment::TPoint> {
            QWidget* w = undoWindow ? undoWindow->WidgetOf(c) : nullptr;
            if (!w || !w->isVisible()) return std::nullopt;
            const QPoint at = QCursor::pos();
            if (!w->rect().contains(w->mapFromGlobal(at))) return std::nullopt;
            return tess::TUndoEnvironment::TPoint{at.x(), at.y()};
        };
        tess::TUndoCommands undoCommands(fmMainMosaic, fmOptions, fmImage, undoEnv);
        fmOptions.FormCreate();
        fmMainMosaic.FormCreate();
        tess::TProjectCommands projects(fmMainMosaic, dialogs, &settings, &fmOptions);
        projects.Attach();
        projectsForUndo = &projects;
        undoCommands.Startup();
        // The mode buttons' arrow menus.
        for (tess::TControl* c : fmMainMosaic.Controls())
            if (c->Kind() == tess::TControlKind::SpeedButton) {
                auto* button = static_cast<tess::TSpeedButton*>(c);
                if (!button->DropDownMenu) button->DropDownMenu = fmMainMosaic.PopupMenuOf(*button);
            }

        // The render: the main window's Render command on a worker thread, watched by the
        // progress window. The worker's news reach the window as one queued call at a time.
        tess::TfmProgress* progressForm = nullptr;
        std::atomic<bool> pumpPosted{false};
        tess::TProgressEnvironment progressEnv;
        progressEnv.Dialogs = &dialogs;
        progressEnv.Shell = &shell;
        progressEnv.Settings = &settings;
        progressEnv.Wake = tess::QueuedOnce(pumpPosted, [&] {
            if (progressForm) progressForm->Pump();
        });
        progressEnv.Shutdown = [&dialogs] { return tess::ShutdownComputer(dialogs); };
        tess::TfmProgress fmProgress(fmMainMosaic, progressEnv);
        progressForm = &fmProgress;
        // Text mosaic and ASCII art options feed every render.
        tess::TfmText fmText(&dialogs);
        tess::TfmAscii fmAscii(fmText);
        // The automatic division of merged cells that every render takes.
        tess::TfmAutoSizeRender fmAutoSizeRender(fmMainMosaic);
        // The tile production windows; the material table weights every render's matching.
        tess::TTileHost tileHost;
        tileHost.Dialogs = &dialogs;
        // The cell list, the Render command (the progress window shows the run) and the
        // cell-ID switch are the main window's.
        tess::ConnectMainWindow(tileHost, fmMainMosaic);
        tess::TImageListCommands* imageListsForTiles = nullptr;
        tileHost.ShowImageList = [&imageListsForTiles] {
            if (imageListsForTiles) imageListsForTiles->ShowList();
        };
        tileHost.Separator = [&settings] { return tess::TUserSettings(settings).Delimiter(); };
        tileHost.GridSize = [&settings] { return tess::TUserSettings(settings).GridSize(); };
        tileHost.Open = [](const std::string& path) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
        };
        QWidget* reportParent = nullptr;
        tileHost.PrintReport = [&reportParent](const std::string& title, const std::string& html) {
            tess::ShowReportPreview(title, html, reportParent);
        };
        tess::TfmPrice fmPrice(tileHost);
        tess::TfmMaterial fmMaterial(tileHost);
        tess::TRenderEnvironment renderEnv;
        // The colour mask's own cell images; the project file keeps them.
        tess::TfmColorMaskList fmColorMaskList(fmMainMosaic, &dialogs);
        projects.AddWindow(tess::TProjectWindow::ColorMaskList, fmColorMaskList);
        renderEnv.CompleteInputs = [&fmText, &fmAscii, &fmAutoSizeRender,
                                    &fmColorMaskList](tess::TDerivationInputs& in) {
            tess::FillTextMosaicSettings(fmText, fmAscii, in);
            in.AutoDivide = fmAutoSizeRender.Settings();
            tess::FillColorMaskSettings(fmColorMaskList, in);
        };
        // The source corrections: shown from the source page, applied by every render while on.
        tess::TfmSourceCorrect fmSourceCorrect;
        tess::AttachSourceCorrectWindow(fmMainMosaic, fmSourceCorrect);
        fmSourceCorrect.Environment().FileUsed = [&fmMaterial](const std::string& file) {
            return fmMaterial.IsDefault() || fmMaterial.PriorityOfFile(file) > 0;
        };
        projects.AddWindow(tess::TProjectWindow::SourceCorrect, fmSourceCorrect);
        // The material window is not edited while a render runs: its commands wait for the end.
        renderEnv.BeforeExecute = [&fmMaterial, &fmSourceCorrect](tess::TMosaic& mosaic) {
            fmMaterial.ApplyTo(mosaic);
            mosaic.Context().SourceCorrection = &fmSourceCorrect;
        };
        renderEnv.Dialogs = &dialogs;
        renderEnv.Options = &fmOptions;
        renderEnv.Progress = &fmProgress;
        renderEnv.Host = &fmProgress;
        // Every render start is an undo step; its picture is the progress window's preview.
        renderEnv.History = &undoCommands;
        renderEnv.ResultPicture = [&fmProgress] {
            // A render that drew no preview (a text page, a gallery sheet) leaves the target's own.
            return fmProgress.PreviewStripsDone() > 0 ? fmProgress.PreviewCopy() : tess::TFastDIB();
        };
        // The web gallery ("Generate thumbnail") and the windows that feed it.
        tess::TfmComment fmComment([&fmMainMosaic] { return fmMainMosaic.CellImageFiles(); });
        tess::TfmFooter fmFooter(tess::WorkFolder() + "footer.txt");
        tess::TfmLink fmLink;
        tess::TfmBorders fmBorders;
        tess::TfmWater fmWater([&settings] { return settings.Get("WaterMarkText"); },
                               [&settings](const std::string& text) { settings.Set("WaterMarkText", text); }, &dialogs);
        projects.AddWindow(tess::TProjectWindow::Link, fmLink);
        projects.AddWindow(tess::TProjectWindow::Borders, fmBorders);
        tess::TGallery gallery;
        tess::AttachGallery(renderEnv, fmMainMosaic, gallery,
                            [&fmComment, &fmFooter, &fmLink, &fmBorders, &fmWater](tess::TGallerySettings& s) {
                                tess::TGalleryWindows{&fmComment, &fmFooter, &fmLink, &fmBorders, &fmWater}.Apply(s);
                            });
        // A render the thumbnail wizard starts saves at the wizard's JPEG quality and then shows
        // the gallery's first index page in the user's browser.
        tess::TWizardRender wizardRender(gallery);
        wizardRender.Attach(renderEnv);
        wizardRender.OpenPage = [](const std::string& page) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page)));
        };
        fmMainMosaic.cbColorScheme.OnChange = [&fmMainMosaic, &fmBorders] {
            tess::TColor border = fmBorders.pBorderColor.Color();
            tess::ApplyColourScheme(fmMainMosaic, fmMainMosaic.cbColorScheme.ItemIndex(), &border);
            fmBorders.pBorderColor.SetColor(border);
        };
        tess::TRenderCommand renderCommand(fmMainMosaic, renderEnv);
        renderCommand.WireMenu();
        fmProgress.Attach(renderCommand);
        tess::TfmGradient fmGradient(dialogs, work + "Images/gradient.bmp");
        tess::AttachGradientWindow(fmMainMosaic, fmGradient);

        // The interface language: its menu exists before the window shows the menu bar.
        tess::TLanguage language(work);
        language.Install();
        tess::InstallShippedLanguages(language, tess::DataFolder() + "/lang");
        tess::FillLanguageMenu(fmMainMosaic.miLanguage, fmMainMosaic.EnglishLanguage, language, settings);
        tess::FollowLanguage(language, fmMainMosaic);
        fmOptions.SetUpdateLanguageHandler([&language] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            language.UpdateFiles();
            QApplication::restoreOverrideCursor();
            QApplication::beep();
        });

        tess::TQtMainWindow mainWindow(fmMainMosaic);
        FitToScreen(mainWindow);
        FollowModeLayout(fmMainMosaic, mainWindow);
        undoWindow = &mainWindow;
        AttachUndoView(fmMainMosaic, undoCommands, fmImage, mainWindow);
        tess::TQtFormWindow optionsWindow(fmOptions, &mainWindow);
        tess::TQtFormWindow progressWindow(fmProgress, &mainWindow);
        tess::TQtFormWindow gradientWindow(fmGradient, &mainWindow);
        tess::TQtFormWindow sourceCorrectWindow(fmSourceCorrect, &mainWindow);

        // The pattern definition editor and the pattern test window.
        tess::TfmDefMosaic fmDefMosaic(dialogs, work + "Pat/");
        tess::TPatternTestEnvironment testEnv;
        testEnv.Dialogs = &dialogs;
        testEnv.PatternFolder = work + "Pat/";
        tess::TfmTest fmTest(testEnv);
        tess::AttachPatternWindows(fmMainMosaic, fmDefMosaic, fmTest);
        tess::TQtMainWindow defMosaicWindow(fmDefMosaic, &mainWindow);
        defMosaicWindow.resize(900, 700);
        tess::TQtFormWindow testWindow(fmTest, &mainWindow);
        testWindow.setWindowState(Qt::WindowMaximized);
        dialogs.SetParent(&mainWindow);

        reportParent = &mainWindow;
        tess::TfmCalculator fmCalculator(dialogs);
        fmCalculator.OnApply = [&fmMainMosaic](const tess::TCalculatorResult& r) {
            fmMainMosaic.eCX.SetText(r.CountX);
            fmMainMosaic.eCY.SetText(r.CountY);
            if (r.CellWidth > 0) fmMainMosaic.eCW.SetText(std::to_string(r.CellWidth));
            if (r.CellHeight > 0) fmMainMosaic.eCH.SetText(std::to_string(r.CellHeight));
            if (r.ResolutionIndex >= 0) fmMainMosaic.cbResolutions.SetItemIndex(r.ResolutionIndex);
        };
        tess::TQtFormWindow priceWindow(fmPrice, &mainWindow);
        tess::TQtFormWindow materialWindow(fmMaterial, &mainWindow);
        tess::TQtFormWindow calculatorWindow(fmCalculator, &mainWindow);
        for (tess::TMenuItem* item : {&fmMainMosaic.miPriceCalculation, &fmMainMosaic.miTilePriceCalculation})
            tess::AttachCommand(*item, [&fmPrice] { fmPrice.Show(); });
        for (tess::TMenuItem* item : {&fmMainMosaic.miMaterialEditor, &fmMainMosaic.miTileMaterialEditor})
            tess::AttachCommand(*item, [&fmMaterial] { fmMaterial.Show(); });
        tess::AttachCommand(fmMainMosaic.miCalculator, [&fmCalculator] { fmCalculator.Show(); });
        tess::AttachCommand(fmMainMosaic.miPhotoCalculator, [&fmCalculator] {
            fmCalculator.ShowPage(true);
            fmCalculator.Show();
        });
        tess::AttachCommand(fmMainMosaic.miTileCalculator, [&fmCalculator] {
            fmCalculator.ShowPage(false);
            fmCalculator.Show();
        });
        // The modes only turn the calculator to their page; "User defined" paper opens it.
        fmMainMosaic.OnShowCalculator = [&fmCalculator](int page) {
            if (page >= 0)
                fmCalculator.ShowPage(page == 0);
            else
                fmCalculator.Show();
        };

        // Text, ASCII art and HTML ASCII art windows.
        tess::THtmlAsciiEnvironment htmlAscii;
        htmlAscii.Dialogs = &dialogs;
        htmlAscii.SourceFile = [&fmMainMosaic] { return fmMainMosaic.eSource.Text(); };
        htmlAscii.OpenPage = [&shell](const std::string& page) { shell.OpenFile(page); };
        tess::TfmHTMLAscii fmHTMLAscii(std::move(htmlAscii));
        tess::TQtFormWindow textWindow(fmText, &mainWindow);
        tess::TQtFormWindow asciiWindow(fmAscii, &mainWindow);
        tess::TQtFormWindow htmlAsciiWindow(fmHTMLAscii, &mainWindow);
        for (tess::TMenuItem* item : {&fmMainMosaic.miTextOptions, &fmMainMosaic.miInsertText})
            tess::AttachCommand(*item, [&fmText] { fmText.Show(); });
        for (tess::TMenuItem* item : {&fmMainMosaic.miAsciiOptions, &fmMainMosaic.miAsciiArtOptions})
            tess::AttachCommand(*item, [&fmAscii] { fmAscii.Show(); });
        for (tess::TMenuItem* item : {&fmMainMosaic.miHtmlAscii, &fmMainMosaic.miRenderHtmlAscii})
            tess::AttachCommand(*item, [&fmHTMLAscii] { fmHTMLAscii.Show(); });
        // With the mosaic type "HTML ASCII Art" every Render command writes the page instead.
        for (tess::TMenuItem* item : {&fmMainMosaic.miFullSize, &fmMainMosaic.miFastRender, &fmMainMosaic.miHalfSize,
                                      &fmMainMosaic.miQuarterSize, &fmMainMosaic.miEighthSize,
                                      &fmMainMosaic.miSixteenthSize}) {
            auto render = item->OnClick;
            item->OnClick = [render, &fmMainMosaic, &fmHTMLAscii] {
                if (fmMainMosaic.rgCellFillingType.ItemIndex() == 6)
                    fmHTMLAscii.Render();
                else if (render)
                    render();
            };
        }

        // Gallery windows, from the Tools menu and the thumbnail wizard.
        tess::TQtFormWindow commentWindow(fmComment, &mainWindow);
        tess::TQtFormWindow footerWindow(fmFooter, &mainWindow);
        tess::TQtFormWindow linkWindow(fmLink, &mainWindow);
        tess::TQtFormWindow bordersWindow(fmBorders, &mainWindow);
        tess::TQtFormWindow waterWindow(fmWater, &mainWindow);
        fmMainMosaic.miTools.Add("miGalleryComments", "Gallery comments...").OnClick = [&fmComment] { fmComment.Show(); };
        fmMainMosaic.miTools.Add("miGalleryFooter", "Gallery footer...").OnClick = [&fmFooter] { fmFooter.Show(); };
        fmMainMosaic.miTools.Add("miGalleryLink", "Gallery home link...").OnClick = [&fmLink] { fmLink.Show(); };
        fmMainMosaic.miTools.Add("miGalleryBorders", "Gallery image borders...").OnClick = [&fmBorders] {
            fmBorders.Show();
        };
        fmMainMosaic.miTools.Add("miGalleryWatermark", "Gallery watermark...").OnClick = [&fmWater] { fmWater.Show(); };
        tess::TWizardThumbEnvironment wizardEnv;
        wizardEnv.WorkFolder = tess::WorkFolder();
        wizardEnv.Templates = [] {
            std::vector<std::string> names;
            QDir dir(QString::fromStdString(tess::DataFolder() + "/templates/Thumbnails"));
            for (const QString& f : dir.entryList({"*.mot"}, QDir::Files, QDir::Name))
                names.push_back(f.left(f.size() - 4).toStdString());
            return names;
        };
        wizardEnv.LoadTemplate = [&projects, &fmMainMosaic](const std::string& name) {
            projects.OpenFile(tess::DataFolder() + "/templates/Thumbnails/" + name + ".mot");
            // A template starts a new project: Save asks for a name instead of writing over it.
            fmMainMosaic.SetProjectFileName("");
        };
        wizardEnv.ScreenWidth = [] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            return screen ? screen->geometry().width() : 0;
        };
        wizardEnv.AddPictures = [&fmMainMosaic](const std::string& path) {
            std::vector<std::string> files = fmMainMosaic.CellImageFiles();
            QDir dir(QString::fromStdString(path));
            if (dir.exists()) {
                for (const QString& f : dir.entryList(QDir::Files, QDir::Name))
                    files.push_back(dir.filePath(f).toStdString());
            } else {
                files.push_back(path);
            }
            fmMainMosaic.mFileImages.SetItems(files);
        };
        wizardEnv.OpenComments = [&fmComment] { fmComment.Show(); };
        wizardEnv.OpenWatermark = [&fmWater] { fmWater.Show(); };
        wizardEnv.OpenFooter = [&fmFooter] { fmFooter.Show(); };
        wizardEnv.OpenBorders = [&fmBorders] { fmBorders.Show(); };
        wizardEnv.StartRender = [&fmMainMosaic, &renderCommand, &wizardRender](int jpegQuality) {
            return wizardRender.Start(fmMainMosaic, renderCommand, jpegQuality);
        };
        tess::TfmWizardThumb fmWizardThumb(fmMainMosaic, std::move(wizardEnv));
        tess::TQtFormWindow wizardThumbWindow(fmWizardThumb, &mainWindow);
        for (tess::TMenuItem* item : {&fmMainMosaic.miThumbWizard, &fmMainMosaic.miThumbWizardPopup})
            tess::AttachCommand(*item, [&fmWizardThumb] { fmWizardThumb.Show(); });

        // Saved image lists and cell groups.
        tess::TImageListCommands imageLists(fmMainMosaic, &dialogs, &shell, &settings);
        imageLists.Attach();
        imageListsForTiles = &imageLists;
        tess::TfmCellGroups fmCellGroups(fmMainMosaic);
        tess::TQtFormWindow cellGroupsWindow(fmCellGroups, &mainWindow);
        fmMainMosaic.miTools.Add("miCellGroups", "Cell groups...").OnClick = [&fmCellGroups] { fmCellGroups.Show(); };
        tess::TQtFormWindow colorMaskListWindow(fmColorMaskList, &mainWindow);
        fmMainMosaic.miTools.Add("miColorMaskList", "Color mask list...").OnClick = [&fmColorMaskList] {
            fmColorMaskList.Show();
        };

        // The filling grid editor paints the grid the render fills by.
        tess::TGridEnvironment gridEnv;
        gridEnv.Dialogs = &dialogs;
        gridEnv.LastRenderedImage = [&undoCommands] { return undoCommands.History().LastPictureFile(); };
        gridEnv.Corrections = &fmSourceCorrect;
        tess::TfmGrid fmGrid(fmMainMosaic, gridEnv);
        tess::AttachGridWindows(fmMainMosaic, fmGrid, fmAutoSizeRender, fmCellGroups);
        projects.AddWindow(tess::TProjectWindow::GridEditor, fmGrid);
        projects.AddWindow(tess::TProjectWindow::AutoDivide, fmAutoSizeRender);
        tess::TQtFormWindow gridWindow(fmGrid, &mainWindow);
        tess::TQtFormWindow autoSizeWindow(fmAutoSizeRender, &mainWindow);

        // Zoomable web pictures and slicing, batch-wise.
        tess::TfmBatchConvert* batchForm = nullptr;
        std::atomic<bool> batchPosted{false};
        tess::TBatchConvertEnvironment batchEnv;
        batchEnv.Shell = &shell;
        batchEnv.Wake = tess::QueuedOnce(batchPosted, [&] {
            if (batchForm) batchForm->Pump();
        });
        tess::TfmBatchConvert fmBatchConvert(batchEnv);
        batchForm = &fmBatchConvert;
        tess::TQtFormWindow batchWindow(fmBatchConvert, &mainWindow);
        fmMainMosaic.miTools.Add("miBatchConvert", "Batch conversion (zoom pyramids, slicing)...").OnClick =
            [&fmBatchConvert] { fmBatchConvert.Show(); };

        // Movie sequences: the frames render with the main window's settings on the movie
        // window's worker thread; its news reach the window as one queued call at a time.
        tess::TfmMovie* movieForm = nullptr;
        std::atomic<bool> moviePosted{false};
        tess::TMovieWindowEnvironment movieEnv;
        movieEnv.Options = &fmOptions;
        movieEnv.CompleteInputs = renderEnv.CompleteInputs;
        movieEnv.BeforeExecute = renderEnv.BeforeExecute;
        movieEnv.History = &undoCommands;
        // The progress window shows every frame as it grows.
        movieEnv.Host = &fmProgress;
        movieEnv.Wake = tess::QueuedOnce(moviePosted, [&] {
            if (movieForm) movieForm->Pump();
        });
        tess::TWindowFrameRenderer movieRenderer(fmMainMosaic, movieEnv);
        tess::TfmAvi fmAvi;
        tess::TQtFormWindow* aviWindowPointer = nullptr;
        struct {
            bool Thumbnail = false;
            std::string Target;
        } movieSaved;
        tess::TMovieHost movieHost;
        movieHost.LoadDefinition = [&projects](const std::string& file) { return projects.OpenFile(file); };
        movieHost.CellImageCount = [&fmMainMosaic] { return fmMainMosaic.CellImageFiles().size(); };
        movieHost.MosaicSize = [&fmMainMosaic](std::int64_t& width, std::int64_t& height) {
            width = std::int64_t(tess::EditInteger(fmMainMosaic.eCW.Text())) * tess::EditInteger(fmMainMosaic.eCX.Text());
            height = std::int64_t(tess::EditInteger(fmMainMosaic.eCH.Text())) * tess::EditInteger(fmMainMosaic.eCY.Text());
        };
        movieHost.ShowModal = [&aviWindowPointer](tess::TfmAvi&) {
            if (aviWindowPointer) aviWindowPointer->exec();
        };
        movieHost.SaveWindowState = [&fmMainMosaic, &movieSaved] {
            movieSaved.Thumbnail = fmMainMosaic.cbGenerateThumbnail.Checked();
            movieSaved.Target = fmMainMosaic.eTarget.Text();
            fmMainMosaic.cbGenerateThumbnail.SetChecked(false);
        };
        movieHost.RestoreWindowState = [&fmMainMosaic, &movieSaved] {
            fmMainMosaic.cbGenerateThumbnail.SetChecked(movieSaved.Thumbnail);
            fmMainMosaic.eTarget.SetText(movieSaved.Target);
        };
        movieHost.Renderer = &movieRenderer;
        movieHost.Wake = movieEnv.Wake;
        // The main window's own renders wait while a sequence runs; the progress window shows
        // the sequence, and its Stop stops it.
        movieHost.Running = [&fmMainMosaic, &fmProgress, &movieForm](bool running) {
            if (running)
                fmProgress.BeginSequence([&movieForm] {
                    if (movieForm) movieForm->StopClick();
                });
            else
                fmProgress.EndSequence();
            for (tess::TMenuItem* item : {&fmMainMosaic.miFullSize, &fmMainMosaic.miFastRender,
                                          &fmMainMosaic.miHalfSize, &fmMainMosaic.miQuarterSize,
                                          &fmMainMosaic.miEighthSize, &fmMainMosaic.miSixteenthSize})
                if (item->OnClick) item->SetEnabled(!running);
            if (fmMainMosaic.sbStart.OnClick) fmMainMosaic.sbStart.SetEnabled(!running);
        };
        movieHost.Progress = [&fmProgress](int frame, int frames, int position) {
            fmProgress.SequenceProgress(frame, frames, position);
        };
        tess::TfmMovie fmMovie(dialogs, fmAvi, movieHost);
        movieForm = &fmMovie;
        tess::TQtFormWindow movieWindow(fmMovie, &mainWindow);
        tess::TQtFormWindow aviWindow(fmAvi, &movieWindow);
        aviWindowPointer = &aviWindow;
        tess::AttachCommand(fmMainMosaic.miTools.Add("miMovie", "Movie sequence..."), [&fmMovie, &fmProgress, &dialogs] {
            if (fmProgress.Rendering())
                dialogs.ShowError("Please wait until the render is finished");
            else
                fmMovie.Show();
        });
        // Closing the main window ends a running sequence with the frames made so far; during a
        // render it asks, stops it and waits for the worker.
        fmMainMosaic.OnCloseQuery = [&fmProgress, &fmMovie] {
            if (fmMovie.Running()) {
                fmMovie.StopClick();
                fmMovie.Wait();
            }
            return fmProgress.MainWindowMayClose();
        };

        // Every window exists now: the English texts are known and the language is applied.
        // The windows go in reverse order; nothing may call back into one already gone.
        auto forgetWindows = [&] {
            undoWindow = nullptr;
            progressForm = nullptr;
            batchForm = nullptr;
            movieForm = nullptr;
            imageListsForTiles = nullptr;
            tess::SetSettingsStore(nullptr);
        };
        if (!englishFile.isEmpty()) {
            std::string error;
            const bool written = language.Write(englishFile.toStdString(), true, &error);
            if (!written)
                std::fprintf(stderr, "tessarion: cannot write %s: %s\n", englishFile.toUtf8().constData(), error.c_str());
            forgetWindows();
            return written ? 0 : 1;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        tess::StartLanguage(language, settings);
        QApplication::restoreOverrideCursor();
        fmMainMosaic.Show();
        // "tessarion FILE.mos [render|fast]": the project opens, then the render starts.
        std::vector<std::string> words;
        for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
        const tess::TProjectCommandLine commandLine = tess::ParseProjectCommandLine(words);
        std::vector<tess::TMenuItem*> commandLineRenders;
        bool commandLineRendered = false;
        auto startNextCommandLineRender = [&] {
            while (!commandLineRenders.empty()) {
                tess::TMenuItem* next = commandLineRenders.front();
                commandLineRenders.erase(commandLineRenders.begin());
                next->Click();
                if (fmProgress.Rendering()) {
                    commandLineRendered = true;
                    return;
                }
            }
            if (commandLineRendered) QTimer::singleShot(0, qApp, &QApplication::quit);
        };
        fmProgress.OnFinished = [&] {
            // A render started from the price window (or any other) renews its table.
            if (fmPrice.Visible()) fmPrice.LoadTable();
            wizardRender.Finished(renderCommand.Result());
            if (commandLineRendered) QTimer::singleShot(0, qApp, [&] { startNextCommandLineRender(); });
        };
        if (!commandLine.File.empty())
            QTimer::singleShot(100, &mainWindow, [&] {
                projects.OpenFile(commandLine.File);
                if (!screenshotDir.isEmpty()) return;
                // "fast" and "render" run one after the other; the program ends after them.
                if (commandLine.Fast) commandLineRenders.push_back(&fmMainMosaic.miFastRender);
                if (commandLine.Render) commandLineRenders.push_back(&fmMainMosaic.miFullSize);
                startNextCommandLineRender();
            });
        if (!screenshotDir.isEmpty())
            QTimer::singleShot(300, &mainWindow, [&] {
                QDir().mkpath(screenshotDir);
                mainWindow.grab().save(screenshotDir + QStringLiteral("/main-start.png")); // as the user first sees it
                fmMainMosaic.sbPhotoMode.Click(); // the photo mode hides the gallery pages
                QApplication::processEvents();
                mainWindow.grab().save(screenshotDir + QStringLiteral("/main-photo-mode.png"));
                fmMainMosaic.sbExpert.Click(); // every page shown
                SaveScreenshots(mainWindow, screenshotDir);
            });
        const int rc = QApplication::exec();
        forgetWindows();
        return rc;
    } catch (const std::exception& e) {
        tess::LogError("main", e.what());
        dialogs.ShowError(e.what());
        return 1;
    }
}
