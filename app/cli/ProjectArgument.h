// `render --project FILE`: a project or template loaded into the headless main window before
// its Render command runs.
#pragma once

#include "workspace/Settings.h"
#include "workspace/fm_Ascii.h"
#include "workspace/fm_AutoSizeRender.h"
#include "workspace/fm_ColorMaskList.h"
#include "workspace/fm_MainMosaic.h"
#include "workspace/fm_Options.h"
#include "workspace/fm_SourceCorrect.h"
#include "workspace/fm_Text.h"

#include <optional>
#include <string>
#include <vector>

namespace tess {
class IDialogs;
class TfmMainMosaic;
class TfmOptions;
class TForm;
class TMosaic;
struct TDerivationInputs;
} // namespace tess

namespace tess::cli {

// The main window's satellite windows whose values a project carries and every render takes,
// wired as the desktop wires them, so a project renders the same from either program.
struct TRenderForms {
    TRenderForms(TfmMainMosaic& main, IDialogs& dialogs);
    TRenderForms(const TRenderForms&) = delete;
    TRenderForms& operator=(const TRenderForms&) = delete;

    TfmText Text;
    TfmAscii Ascii;
    TfmSourceCorrect SourceCorrect;
    TfmAutoSizeRender AutoSize;
    TfmColorMaskList ColorMaskList;

    // The forms `--control NAME=VALUE` looks in, the main window and the options first.
    std::vector<TForm*> ControlForms(TfmMainMosaic& main, TfmOptions& options);
    // What the render environment's hooks of the same names add.
    void CompleteInputs(TDerivationInputs& in) const;
    void BeforeExecute(TMosaic& mosaic);
};

// The main window with its options and satellites, made without a screen for one run of the
// command line. Its settings store is private to the run (`purpose` names it) and removed at
// the end, so nothing the window does changes the user's settings.
class THeadlessMainWindow {
public:
    THeadlessMainWindow(const std::string& purpose, IDialogs& dialogs);
    THeadlessMainWindow(const THeadlessMainWindow&) = delete;
    THeadlessMainWindow& operator=(const THeadlessMainWindow&) = delete;

private:
    // Declared first so that it goes last, after the store has written its file.
    struct TScratchFile {
        std::string Path;
        ~TScratchFile();
    } settings_;
    TSettingsStore store_;

public:
    TfmOptions Options;
    TfmMainMosaic Form;
    TRenderForms Satellites;
};

struct TProjectArgument {
    std::string File;
    bool Trusted = false;     // --trust-project: its output places are used wherever they are
    bool TargetGiven = false; // --target replaces the project's target
};

// Loads the project into the window as the window's Open does. A file that cannot be read, a
// load that stopped early, or an output place outside the work folder and the project's own
// folder (unless trusted, or replaced by --target) gives the reason; values the load could
// not use are added to `notes`.
std::optional<std::string> LoadProjectArgument(const TProjectArgument& project, TfmMainMosaic& form,
                                               TfmOptions& options, TRenderForms& forms, IDialogs& dialogs,
                                               std::vector<std::string>& notes);

} // namespace tess::cli
