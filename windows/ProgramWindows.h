// Every window of the program, made once and wired together once: the project commands and
// undo see every window's controls, the Render command takes the satellites' values, the
// menus lead to every window. The desktop shows these forms as Qt windows; the command line
// and the tests use the same object without a screen, after the same start-up, so the two
// programs cannot drift apart.
#pragma once

#include "engine/RenderContext.h"
#include "outputs/Gallery.h"
#include "windows/tools/GalleryForm.h"
#include "windows/tools/MovieWindowRenderer.h"
#include "windows/tools/fm_Avi.h"
#include "windows/tools/fm_BatchConvert.h"
#include "windows/tools/fm_Gallery.h"
#include "windows/tools/fm_HTMLAscii.h"
#include "windows/tools/fm_Movie.h"
#include "windows/tools/fm_WizardThumb.h"
#include "windows/tools/TileHost.h"
#include "windows/tools/fm_Calculator.h"
#include "windows/tools/fm_Material.h"
#include "windows/tools/fm_Price.h"
#include "windows/main/ImageListCommands.h"
#include "workspace/Language.h"
#include "windows/main/ProjectCommands.h"
#include "windows/main/RenderCommand.h"
#include "windows/main/UndoCommands.h"
#include "windows/tools/fm_Ascii.h"
#include "windows/main/fm_AutoSizeRender.h"
#include "windows/editors/fm_CellGroups.h"
#include "windows/tools/fm_ColorMaskList.h"
#include "windows/editors/fm_DefMosaic.h"
#include "windows/tools/fm_Gradient.h"
#include "windows/editors/fm_Grid.h"
#include "windows/main/fm_Image.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"
#include "windows/main/fm_Progress.h"
#include "windows/main/fm_SourceCorrect.h"
#include "windows/editors/fm_Test.h"
#include "windows/tools/fm_Text.h"
#include "windows/tools/fm_WizardPhoto.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tess {

class IDesktopShell;
class TSettingsStore;

// What the windows ask of the program they run in. The desktop answers with Qt; the command
// line and tests leave most of it empty, which means "no screen".
struct TProgramPlatform {
    IDialogs* Dialogs = nullptr;       // required
    IDesktopShell* Shell = nullptr;    // none: nothing is opened
    TSettingsStore* Settings = nullptr; // required
    TOptionsEnvironment Options;       // the options window's (its Settings and Dialogs are set here)
    std::string WorkFolder;            // ends with "/"
    std::string CacheFolder;           // the private cache folder, ends with "/"
    std::string DataFolder;            // the shipped data (templates, languages)
    std::int64_t MemoryKB = 0;         // 0: the machine's

    // Lets pending window events run (a long step keeps the window alive).
    std::function<void()> ProcessMessages;
    // Makes a function that, called from any thread, has `call` run soon on the window thread,
    // with at most one call waiting at a time (`posted` tells). Empty: the worker's news are
    // read at the end.
    std::function<std::function<void()>(std::atomic<bool>& posted, std::function<void()> call)> PostToWindow;
    // Shows a form as a modal window and returns when it is closed (headless: returns at once).
    std::function<void(TForm&)> ShowModal;
    // The screen's width in pixels (0: unknown).
    std::function<int()> ScreenWidth;
    // Shows a written page in the user's browser.
    std::function<void(const std::string& page)> OpenPage;
    // Shows an HTML report in a print preview.
    std::function<void(const std::string& title, const std::string& html)> PrintReport;
    // Powers the computer off after a render, when the user ticked the box.
    std::function<bool()> Shutdown;
    // The hourglass while a long step runs, and the sound at its end.
    std::function<void(bool busy)> Busy;
    std::function<void()> Beep;
    // The undo buttons' hover preview: is the main window active, where is the pointer.
    std::function<bool()> MainWindowActive;
    std::function<std::optional<TUndoEnvironment::TPoint>(const TControl&)> PointerOn;

    // A program that watches its renders itself (the command line): the progress window
    // stays out of them, and nothing is recorded in the undo history.
    IRenderProgress* RenderProgress = nullptr;
    // Runs on the worker after the windows' own steps, before each render's Execute.
    std::function<void(TMosaic&)> BeforeExecute;
    // Last word on a gallery's settings, after the gallery windows'.
    std::function<void(TGallerySettings&)> AdjustGallery;
    bool DontOverwrite = false;
};

class TProgramWindows {
public:
    explicit TProgramWindows(TProgramPlatform platform);
    ~TProgramWindows();
    TProgramWindows(const TProgramWindows&) = delete;
    TProgramWindows& operator=(const TProgramWindows&) = delete;

    // The start-up every program runs before a window is used: the work folder with its
    // shipped patterns and templates, the options and the main window's own start (pattern
    // list, default target, recent source), the project commands, the undo history, the
    // image lists. `chooseLanguage` also loads the interface language the settings name
    // (the command line keeps the English item texts its --control values name).
    void Start(bool chooseLanguage);
    // The desktop's second start: the window as the user left it (the undo history's newest
    // step). The command line never does this: its renders start from the defaults.
    bool RestoreLastSession();

    // Every window but the main one and the undo preview (a picture over the main window),
    // each once, a window before the ones it owns: what the desktop shows as Qt windows.
    std::vector<TForm*> Satellites();
    // The forms a control is looked up in by name (`--control`, tests): the main window and
    // the options first, then the others.
    std::vector<TForm*> ControlForms();
    // Releases the hooks that reach a window's program (the end of the message loop).
    void Forget();

    // "tessarion FILE [render|fast]": opens the file, then runs the renders it asks for one
    // after the other through `next`; returns the menu items to click, in order.
    std::vector<TMenuItem*> CommandLineRenders(const TProjectCommandLine& line);

    const TProgramPlatform& Platform() const { return platform_; }
    // A render watched by the progress window has finished (on the window thread).
    std::function<void()> OnRenderFinished;

private:
    TProgramPlatform platform_;
    std::atomic<bool> progressPosted_{false}, batchPosted_{false}, moviePosted_{false};
    struct TMovieSaved {
        bool Thumbnail = false;
        std::string Target;
    } movieSaved_;

    static TMainMosaicServices ServicesOf(const TProgramPlatform& platform);
    std::function<void()> Posted(std::atomic<bool>& posted, std::function<void()> call);
    TProgressEnvironment ProgressEnvironment();
    TUndoEnvironment UndoEnvironment();
    TRenderEnvironment RenderEnvironment();
    TWizardThumbEnvironment WizardEnvironment();
    TMovieWindowEnvironment MovieEnvironment();
    TMovieHost MovieHost();
    void WireMenus();
    void WireTiles();
    void WireMovie();

public:
    // The windows, in the order they are made: each may name the ones above it.
    TfmOptions Options;
    TfmMainMosaic Main;
    TfmImage UndoPreview;
    TUndoCommands Undo;
    TProjectCommands Projects;
    TfmProgress Progress;
    TfmText Text;
    TfmAscii Ascii;
    TfmAutoSizeRender AutoSize;
    TTileHost TileHost;
    TfmPrice Price;
    TfmMaterial Material;
    TfmColorMaskList ColorMaskList;
    TfmSourceCorrect SourceCorrect;
    TfmComment Comment;
    TfmFooter Footer;
    TfmLink Link;
    TfmBorders Borders;
    TfmWater Water;
    TGallery Gallery;
    TWizardRender WizardRender;
    TfmGradient Gradient;
    TfmHTMLAscii HtmlAscii;
    // The Render command: made once every hook of a render is known.
    TRenderCommand Render;
    TLanguage Language;
    TfmDefMosaic PatternEditor;
    TfmTest PatternTest;
    TfmCalculator Calculator;
    TfmWizardThumb WizardThumb;
    TfmWizardPhoto WizardPhoto;
    TImageListCommands ImageLists;
    TfmCellGroups CellGroups;
    TfmGrid Grid;
    TfmBatchConvert BatchConvert;
    TWindowFrameRenderer MovieRenderer;
    TfmAvi Avi;
    TfmMovie Movie;
};

} // namespace tess
