#include "windows/ProgramWindows.h"

#include "base/DataFolder.h"
#include "base/Log.h"
#include "base/WorkFolder.h"
#include "patterns/ShippedPatterns.h"
#include "windows/editors/EditorWindows.h"
#include "windows/main/MosaicDerivation.h"
#include "workspace/Platform.h"
#include "workspace/Settings.h"
#include "workspace/ShippedTemplates.h"

#include <algorithm>
#include <filesystem>

namespace tess {

namespace fs = std::filesystem;

namespace {

// The Render menu's entries, which wait while a movie sequence runs.
std::vector<TMenuItem*> RenderMenuItems(TfmMainMosaic& main) {
    return {&main.miFullSize,   &main.miFastRender,  &main.miHalfSize,
            &main.miQuarterSize, &main.miEighthSize, &main.miSixteenthSize};
}

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The platform with its defaults filled in: the work folder, the data folder, the memory.
TProgramPlatform Completed(TProgramPlatform p) {
    if (p.WorkFolder.empty()) p.WorkFolder = WorkFolder();
    p.WorkFolder = WithSlash(p.WorkFolder);
    if (p.DataFolder.empty()) p.DataFolder = DataFolder();
    if (p.MemoryKB <= 0) p.MemoryKB = std::min<std::int64_t>(PhysicalMemoryKB(), 2'000'000);
    if (p.CacheFolder.empty()) p.CacheFolder = p.Options.CacheFolder;
    p.Options.Settings = p.Settings;
    p.Options.Dialogs = p.Dialogs;
    if (p.Options.CacheFolder.empty()) p.Options.CacheFolder = p.CacheFolder;
    if (p.Options.MemoryKB <= 0) p.Options.MemoryKB = p.MemoryKB;
    return p;
}

} // namespace

TMainMosaicServices TProgramWindows::ServicesOf(const TProgramPlatform& platform) {
    TMainMosaicServices services;
    services.Dialogs = platform.Dialogs;
    services.Shell = platform.Shell;
    services.WorkFolder = platform.WorkFolder;
    services.MemoryKB = platform.MemoryKB;
    return services;
}

std::function<void()> TProgramWindows::Posted(std::atomic<bool>& posted, std::function<void()> call) {
    if (!platform_.PostToWindow) return {};
    return platform_.PostToWindow(posted, std::move(call));
}

TUndoEnvironment TProgramWindows::UndoEnvironment() {
    TUndoEnvironment env;
    env.Dialogs = platform_.Dialogs;
    env.Host = [this] { return Projects.Host(); };
    env.ProcessMessages = platform_.ProcessMessages;
    env.MainWindowActive = platform_.MainWindowActive;
    env.PointerOn = platform_.PointerOn;
    return env;
}

TProgressEnvironment TProgramWindows::ProgressEnvironment() {
    TProgressEnvironment env;
    env.Dialogs = platform_.Dialogs;
    env.Shell = platform_.Shell;
    env.Settings = platform_.Settings;
    env.Wake = Posted(progressPosted_, [this] { Progress.Pump(); });
    env.Shutdown = platform_.Shutdown;
    return env;
}

TRenderEnvironment TProgramWindows::RenderEnvironment() {
    TRenderEnvironment env;
    env.Dialogs = platform_.Dialogs;
    env.Options = &Options;
    env.DontOverwrite = platform_.DontOverwrite;
    // Text mosaic and ASCII art options, the automatic division of merged cells and the colour
    // mask's own cell images feed every render.
    env.CompleteInputs = [this](TDerivationInputs& in) {
        FillTextMosaicSettings(Text, Ascii, in);
        in.AutoDivide = AutoSize.Settings();
        FillColorMaskSettings(ColorMaskList, in);
    };
    // The material table weights every render's matching; the source corrections apply while on.
    env.BeforeExecute = [this](TMosaic& mosaic) {
        Material.ApplyTo(mosaic);
        mosaic.Context().SourceCorrection = &SourceCorrect;
        if (platform_.BeforeExecute) platform_.BeforeExecute(mosaic);
    };
    env.HtmlAsciiArt = [this] { HtmlAscii.Render(); };
    if (platform_.RenderProgress) {
        env.Progress = platform_.RenderProgress;
    } else {
        env.Progress = &Progress;
        env.Host = &Progress;
        // Every render start is an undo step; its picture is the progress window's preview.
        env.History = &Undo;
        env.ResultPicture = [this] {
            // A render that drew no preview (a text page, a gallery sheet) leaves the target's own.
            return Progress.PreviewStripsDone() > 0 ? Progress.PreviewCopy() : TFastDIB();
        };
    }
    // The web gallery ("Generate thumbnail") with the windows that feed it.
    AttachGallery(env, Main, Gallery, [this](TGallerySettings& s) {
        TGalleryWindows{&Comment, &Footer, &Link, &Borders, &Water}.Apply(s);
        if (platform_.AdjustGallery) platform_.AdjustGallery(s);
    });
    // A render the thumbnail wizard starts saves at the wizard's JPEG quality.
    WizardRender.Attach(env);
    return env;
}

TWizardThumbEnvironment TProgramWindows::WizardEnvironment() {
    TWizardThumbEnvironment env;
    env.WorkFolder = platform_.WorkFolder;
    // The gallery templates the work folder holds (the shipped ones are copied there at start).
    env.Templates = [this] {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(platform_.WorkFolder + kThumbnailTemplates, ec), end; !ec && it != end;
             it.increment(ec)) {
            const fs::path& p = it->path();
            std::error_code e2;
            if (p.extension() == ".mot" && it->is_regular_file(e2)) names.push_back(p.stem().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    env.LoadTemplate = [this](const std::string& name) {
        // The wizard names a template with "_" for its blanks; a file saved with blanks in its
        // name (as the shipped "Thumbnail gallery.mot") is found as well.
        std::string file = platform_.WorkFolder + kThumbnailTemplates + name + ".mot";
        std::string blanks = name;
        std::replace(blanks.begin(), blanks.end(), '_', ' ');
        std::error_code ec;
        if (!fs::exists(file, ec)) file = platform_.WorkFolder + kThumbnailTemplates + blanks + ".mot";
        Projects.OpenFile(file);
        // A template starts a new project: Save asks for a name instead of writing over it.
        Main.SetProjectFileName("");
    };
    env.ScreenWidth = platform_.ScreenWidth;
    env.AddPictures = [this](const std::string& path) {
        std::vector<std::string> files = Main.CellImageFiles();
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::vector<std::string> found;
            for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
                std::error_code e2;
                if (it->is_regular_file(e2)) found.push_back(it->path().string());
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(path);
        }
        Main.mFileImages.SetItems(files);
    };
    env.OpenComments = [this] { Comment.Show(); };
    env.OpenWatermark = [this] { Water.Show(); };
    env.OpenFooter = [this] { Footer.Show(); };
    env.OpenBorders = [this] { Borders.Show(); };
    env.StartRender = [this](int jpegQuality) { return WizardRender.Start(Main, Render, jpegQuality); };
    return env;
}

TMovieWindowEnvironment TProgramWindows::MovieEnvironment() {
    TMovieWindowEnvironment env;
    const TRenderEnvironment render = RenderEnvironment();
    env.Options = &Options;
    env.CompleteInputs = render.CompleteInputs;
    env.BeforeExecute = render.BeforeExecute;
    if (!platform_.RenderProgress) {
        env.History = &Undo;
        // The progress window shows every frame as it grows.
        env.Host = &Progress;
    }
    env.Wake = Posted(moviePosted_, [this] { Movie.Pump(); });
    return env;
}

TMovieHost TProgramWindows::MovieHost() {
    TMovieHost host;
    host.LoadDefinition = [this](const std::string& file) { return Projects.OpenFile(file); };
    host.CellImageCount = [this] { return Main.CellImageFiles().size(); };
    host.MosaicSize = [this](std::int64_t& width, std::int64_t& height) {
        width = std::int64_t(EditInteger(Main.eCW.Text())) * EditInteger(Main.eCX.Text());
        height = std::int64_t(EditInteger(Main.eCH.Text())) * EditInteger(Main.eCY.Text());
    };
    host.ShowModal = [this](TfmAvi& avi) {
        if (platform_.ShowModal) platform_.ShowModal(avi);
    };
    host.SaveWindowState = [this] {
        movieSaved_.Thumbnail = Main.cbGenerateThumbnail.Checked();
        movieSaved_.Target = Main.eTarget.Text();
        Main.cbGenerateThumbnail.SetChecked(false);
    };
    host.RestoreWindowState = [this] {
        Main.cbGenerateThumbnail.SetChecked(movieSaved_.Thumbnail);
        Main.eTarget.SetText(movieSaved_.Target);
    };
    host.Renderer = &MovieRenderer;
    host.Wake = Posted(moviePosted_, [this] { Movie.Pump(); });
    // The main window's own renders wait while a sequence runs; the progress window shows the
    // sequence, and its Stop stops it.
    host.Running = [this](bool running) {
        if (running)
            Progress.BeginSequence([this] { Movie.StopClick(); });
        else
            Progress.EndSequence();
        for (TMenuItem* item : RenderMenuItems(Main))
            if (item->OnClick) item->SetEnabled(!running);
        if (Main.sbStart.OnClick) Main.sbStart.SetEnabled(!running);
    };
    host.Progress = [this](int frame, int frames, int position) { Progress.SequenceProgress(frame, frames, position); };
    return host;
}

namespace {

TTileHost TileHostFor(TfmMainMosaic& main, const TProgramPlatform& platform, std::function<void()> showImageList) {
    TTileHost host;
    host.Dialogs = platform.Dialogs;
    // The cell list, the Render command (the progress window shows the run) and the cell-ID
    // switch are the main window's.
    ConnectMainWindow(host, main);
    host.ShowImageList = std::move(showImageList);
    TSettingsStore* settings = platform.Settings;
    host.Separator = [settings] { return TUserSettings(*settings).Delimiter(); };
    host.GridSize = [settings] { return TUserSettings(*settings).GridSize(); };
    IDesktopShell* shell = platform.Shell;
    host.Open = [shell](const std::string& path) {
        if (shell) shell->OpenFile(path);
    };
    host.PrintReport = platform.PrintReport;
    return host;
}

TfmWater WatermarkWindow(TSettingsStore* settings, IDialogs* dialogs) {
    return TfmWater([settings] { return settings->Get("WaterMarkText"); },
                    [settings](const std::string& text) { settings->Set("WaterMarkText", text); }, dialogs);
}

THtmlAsciiEnvironment HtmlAsciiEnvironmentFor(TfmMainMosaic& main, const TProgramPlatform& platform) {
    THtmlAsciiEnvironment env;
    env.Dialogs = platform.Dialogs;
    env.SourceFile = [&main] { return main.eSource.Text(); };
    IDesktopShell* shell = platform.Shell;
    env.OpenPage = [shell](const std::string& page) {
        if (shell) shell->OpenFile(page);
    };
    return env;
}

TPatternTestEnvironment PatternTestEnvironmentFor(const TProgramPlatform& platform) {
    TPatternTestEnvironment env;
    env.Dialogs = platform.Dialogs;
    env.PatternFolder = platform.WorkFolder + "Pat/";
    return env;
}

} // namespace

TProgramWindows::TProgramWindows(TProgramPlatform platform)
    : platform_(Completed(std::move(platform))),
      Options(platform_.Options),
      Main(Options, *platform_.Settings, platform_.CacheFolder, ServicesOf(platform_)),
      Undo(Main, Options, UndoPreview, UndoEnvironment()),
      Projects(Main, *platform_.Dialogs, platform_.Settings, &Options),
      Progress(Main, ProgressEnvironment()),
      Text(platform_.Dialogs),
      Ascii(Text),
      AutoSize(Main),
      Price(TileHostFor(Main, platform_, [this] { ImageLists.ShowList(); })),
      Material(TileHostFor(Main, platform_, [this] { ImageLists.ShowList(); })),
      ColorMaskList(Main, platform_.Dialogs),
      Comment([this] { return Main.CellImageFiles(); }),
      Footer(platform_.WorkFolder + "footer.txt"),
      Water(WatermarkWindow(platform_.Settings, platform_.Dialogs)),
      WizardRender(Gallery),
      Gradient(*platform_.Dialogs, platform_.WorkFolder + "Images/gradient.bmp"),
      HtmlAscii(HtmlAsciiEnvironmentFor(Main, platform_)),
      Render(Main, RenderEnvironment()),
      Language(platform_.WorkFolder),
      PatternEditor(*platform_.Dialogs, platform_.WorkFolder + "Pat/"),
      PatternTest(PatternTestEnvironmentFor(platform_)),
      Calculator(*platform_.Dialogs),
      WizardThumb(Main, WizardEnvironment()),
      WizardPhoto(Main),
      ImageLists(Main, platform_.Dialogs, platform_.Shell, platform_.Settings),
      CellGroups(Main),
      Grid(Main, [this] {
          TGridEnvironment env;
          env.Dialogs = platform_.Dialogs;
          env.LastRenderedImage = [this] { return Undo.History().LastPictureFile(); };
          env.Corrections = &SourceCorrect;
          return env;
      }()),
      BatchConvert([this] {
          TBatchConvertEnvironment env;
          env.Shell = platform_.Shell;
          env.Wake = Posted(batchPosted_, [this] { BatchConvert.Pump(); });
          return env;
      }()),
      MovieRenderer(Main, MovieEnvironment()),
      Movie(*platform_.Dialogs, Avi, MovieHost()) {
    // Every window whose controls a project (and so an undo step) keeps.
    Projects.AddWindow(TProjectWindow::Text, Text);
    Projects.AddWindow(TProjectWindow::Ascii, Ascii);
    Projects.AddWindow(TProjectWindow::HtmlAscii, HtmlAscii);
    Projects.AddWindow(TProjectWindow::Gradient, Gradient);
    Projects.AddWindow(TProjectWindow::ColorMaskList, ColorMaskList);
    Projects.AddWindow(TProjectWindow::SourceCorrect, SourceCorrect);
    Projects.AddWindow(TProjectWindow::Comment, Comment);
    Projects.AddWindow(TProjectWindow::Footer, Footer);
    Projects.AddWindow(TProjectWindow::Watermark, Water);
    Projects.AddWindow(TProjectWindow::Link, Link);
    Projects.AddWindow(TProjectWindow::Borders, Borders);
    Projects.AddWindow(TProjectWindow::GridEditor, Grid);
    Projects.AddWindow(TProjectWindow::AutoDivide, AutoSize);
    Projects.AddWindow(TProjectWindow::WizardThumb, WizardThumb);

    // The source corrections: shown from the source page, applied by every render while on;
    // their "used files only" view follows the material table.
    AttachSourceCorrectWindow(Main, SourceCorrect);
    SourceCorrect.Environment().FileUsed = [this](const std::string& file) {
        return Material.IsDefault() || Material.PriorityOfFile(file) > 0;
    };
    WizardRender.OpenPage = platform_.OpenPage;
    Main.cbColorScheme.OnChange = [this] {
        TColor border = Borders.pBorderColor.Color();
        ApplyColourScheme(Main, Main.cbColorScheme.ItemIndex(), &border);
        Borders.pBorderColor.SetColor(border);
    };
    Render.WireMenu();
    Progress.Attach(Render);
    AttachGradientWindow(Main, Gradient);
    // A gradient mosaic's source is the gradient its project describes: made anew from the
    // loaded style and colours, never an older picture of another gradient.
    Projects.Loaded = [this] {
        if (Main.rgCellFillingType.ItemIndex() != 3) return;
        std::string error;
        if (!Gradient.WriteGradientSource(Gradient.GradientFile(), &error)) return LogError("Gradient", error);
        if (Main.eSource.Text() == Gradient.GradientFile())
            Main.LoadSourceImage();
        else
            Main.ChooseSource(Gradient.GradientFile());
    };
    AttachPatternWindows(Main, PatternEditor, PatternTest);
    AttachGridWindows(Main, Grid, AutoSize, CellGroups);
    ImageLists.Attach();

    Options.SetUpdateLanguageHandler([this] {
        if (platform_.Busy) platform_.Busy(true);
        Language.UpdateFiles();
        if (platform_.Busy) platform_.Busy(false);
        if (platform_.Beep) platform_.Beep();
    });

    WireMenus();
    WireMovie();

    // Closing the main window ends a running sequence with the frames made so far; during a
    // render it asks, stops it and waits for the worker.
    Main.OnCloseQuery = [this] {
        if (Movie.Running()) {
            Movie.StopClick();
            Movie.Wait();
        }
        return Progress.MainWindowMayClose();
    };
    Progress.OnFinished = [this] {
        // A render started from the price window (or any other) renews its table.
        if (Price.Visible()) Price.LoadTable();
        WizardRender.Finished(Render.Result());
        const TRenderResult& result = Render.Result();
        WizardPhoto.RenderFinished(result.Started && !result.Stopped && !result.Failed);
        if (OnRenderFinished) OnRenderFinished();
    };
}

TProgramWindows::~TProgramWindows() { Forget(); }

void TProgramWindows::WireMenus() {
    // The mode buttons' arrow menus.
    for (TControl* c : Main.Controls())
        if (c->Kind() == TControlKind::SpeedButton) {
            auto* button = static_cast<TSpeedButton*>(c);
            if (!button->DropDownMenu) button->DropDownMenu = Main.PopupMenuOf(*button);
        }

    // Tile production.
    for (TMenuItem* item : {&Main.miPriceCalculation, &Main.miTilePriceCalculation})
        AttachCommand(*item, [this] { Price.Show(); });
    for (TMenuItem* item : {&Main.miMaterialEditor, &Main.miTileMaterialEditor})
        AttachCommand(*item, [this] { Material.Show(); });
    AttachCommand(Main.miCalculator, [this] { Calculator.Show(); });
    AttachCommand(Main.miPhotoCalculator, [this] {
        Calculator.ShowPage(true);
        Calculator.Show();
    });
    AttachCommand(Main.miTileCalculator, [this] {
        Calculator.ShowPage(false);
        Calculator.Show();
    });
    Calculator.OnApply = [this](const TCalculatorResult& r) {
        Main.eCX.SetText(r.CountX);
        Main.eCY.SetText(r.CountY);
        if (r.CellWidth > 0) Main.eCW.SetText(std::to_string(r.CellWidth));
        if (r.CellHeight > 0) Main.eCH.SetText(std::to_string(r.CellHeight));
        if (r.ResolutionIndex >= 0) Main.cbResolutions.SetItemIndex(r.ResolutionIndex);
    };
    // The modes only turn the calculator to their page; "User defined" paper opens it.
    Main.OnShowCalculator = [this](int page) {
        if (page >= 0)
            Calculator.ShowPage(page == 0);
        else
            Calculator.Show();
    };

    // Text, ASCII art and HTML ASCII art.
    for (TMenuItem* item : {&Main.miTextOptions, &Main.miInsertText}) AttachCommand(*item, [this] { Text.Show(); });
    for (TMenuItem* item : {&Main.miAsciiOptions, &Main.miAsciiArtOptions})
        AttachCommand(*item, [this] { Ascii.Show(); });
    for (TMenuItem* item : {&Main.miHtmlAscii, &Main.miRenderHtmlAscii})
        AttachCommand(*item, [this] { HtmlAscii.Show(); });

    // The gallery windows and the thumbnail wizard.
    Main.miTools.Add("miGalleryComments", "Gallery comments...").OnClick = [this] { Comment.Show(); };
    Main.miTools.Add("miGalleryFooter", "Gallery footer...").OnClick = [this] { Footer.Show(); };
    Main.miTools.Add("miGalleryLink", "Gallery home link...").OnClick = [this] { Link.Show(); };
    Main.miTools.Add("miGalleryBorders", "Gallery image borders...").OnClick = [this] { Borders.Show(); };
    Main.miTools.Add("miGalleryWatermark", "Gallery watermark...").OnClick = [this] { Water.Show(); };
    for (TMenuItem* item : {&Main.miThumbWizard, &Main.miThumbWizardPopup})
        AttachCommand(*item, [this] { WizardThumb.Show(); });
    for (TMenuItem* item : {&Main.miPhotoWizard, &Main.miPhotoWizardPopup})
        AttachCommand(*item, [this] { WizardPhoto.Show(); });
    WizardPhoto.StartRender = [this] { Main.miFullSize.Click(); };

    // Cell groups and the colour mask's own cell images.
    Main.miTools.Add("miCellGroups", "Cell groups...").OnClick = [this] { CellGroups.Show(); };
    Main.miTools.Add("miColorMaskList", "Color mask list...").OnClick = [this] { ColorMaskList.Show(); };

    // Zoomable web pictures and slicing, batch-wise.
    Main.miTools.Add("miBatchConvert", "Batch conversion (zoom pyramids, slicing)...").OnClick = [this] {
        BatchConvert.Show();
    };
}

void TProgramWindows::WireMovie() {
    AttachCommand(Main.miTools.Add("miMovie", "Movie sequence..."), [this] {
        if (Progress.Rendering())
            platform_.Dialogs->ShowError("Please wait until the render is finished");
        else
            Movie.Show();
    });
}

void TProgramWindows::Start(bool chooseLanguage) {
    const std::string& work = platform_.WorkFolder;
    CreateWorkFolders(work);
    // The sample pattern definitions and templates are written on first start; a user's edited
    // copy stays.
    if (std::string error; !WriteShippedPatterns(work + "Pat", &error)) LogError("ShippedPatterns", error);
    if (std::string error; !InstallShippedTemplates(work, &error)) LogError("ShippedTemplates", error);
    // The interface languages: the shipped ones are copied into the work folder, where the
    // Language menu lists them.
    InstallShippedLanguages(Language, platform_.DataFolder + "/lang");
    FillLanguageMenu(Main.miLanguage, Main.EnglishLanguage, Language, *platform_.Settings);
    Options.FormCreate();
    Main.FormCreate();
    Projects.Attach();
    Undo.Startup();
    if (chooseLanguage) {
        Language.Install();
        FollowLanguage(Language, Main);
        if (platform_.Busy) platform_.Busy(true);
        StartLanguage(Language, *platform_.Settings);
        if (platform_.Busy) platform_.Busy(false);
    }
}

bool TProgramWindows::RestoreLastSession() { return Undo.RestoreNewest(); }

std::vector<TForm*> TProgramWindows::Satellites() {
    return {&Options,     &Progress,      &Gradient,      &SourceCorrect, &PatternEditor, &PatternTest,
            &Price,       &Material,      &Calculator,    &Text,          &Ascii,         &HtmlAscii,
            &Comment,     &Footer,        &Link,          &Borders,       &Water,         &WizardThumb,
            &WizardPhoto,
            &CellGroups,  &ColorMaskList, &Grid,          &AutoSize,      &BatchConvert,  &Movie,
            &Avi};
}

std::vector<TForm*> TProgramWindows::ControlForms() {
    std::vector<TForm*> forms{&Main, &Options};
    for (TForm* f : Satellites())
        if (f != &Options) forms.push_back(f);
    return forms;
}

void TProgramWindows::Forget() {
    Main.OnCloseQuery = nullptr;
    Progress.OnFinished = nullptr;
    OnRenderFinished = nullptr;
}

std::vector<TMenuItem*> TProgramWindows::CommandLineRenders(const TProjectCommandLine& line) {
    std::vector<TMenuItem*> renders;
    if (line.File.empty()) return renders;
    Projects.OpenFile(line.File);
    // "fast" and "render" run one after the other.
    if (line.Fast) renders.push_back(&Main.miFastRender);
    if (line.Render) renders.push_back(&Main.miFullSize);
    return renders;
}

} // namespace tess
