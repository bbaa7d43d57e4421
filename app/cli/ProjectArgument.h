// The program's windows without a screen, for one run of the command line: `render --control`,
// `render --project` and `movie --project` use the same composition and start-up as the
// desktop program, so a project or a control renders the same picture in both.
#pragma once

#include "windows/ProgramWindows.h"
#include "workspace/Settings.h"

#include <optional>
#include <string>
#include <vector>

namespace tess {
class IDialogs;
class TForm;
} // namespace tess

namespace tess::cli {

// What a command adds to the headless windows: it watches the render itself, changes each
// mosaic last (--set, the thread count), and may move the gallery.
struct THeadlessHooks {
    IRenderProgress* Progress = nullptr;
    std::function<void(TMosaic&)> BeforeExecute;
    std::function<void(TGallerySettings&)> AdjustGallery;
    bool DontOverwrite = false;
};

// The windows with their own settings store, private to the run (`purpose` names it) and
// removed at the end, so nothing the windows do changes the user's settings.
class THeadlessProgram {
public:
    THeadlessProgram(const std::string& purpose, IDialogs& dialogs, THeadlessHooks hooks = {});
    THeadlessProgram(const THeadlessProgram&) = delete;
    THeadlessProgram& operator=(const THeadlessProgram&) = delete;

private:
    // Declared first so that it goes last, after the store has written its file.
    struct TScratchFile {
        std::string Path;
        ~TScratchFile();
    } settings_;
    TSettingsStore store_;

public:
    TProgramWindows Windows;
    TfmMainMosaic& Form;
    TfmOptions& Options;
};

struct TProjectArgument {
    std::string File;
    bool Trusted = false;     // --trust-project: its output places are used wherever they are
    bool TargetGiven = false; // --target replaces the project's target
};

// Opens the project as the window's Open does. A file that cannot be read, a load that stopped
// early, or an output place outside the work folder and the project's own folder (unless
// trusted, or replaced by --target) gives the reason; values the load could not use are added
// to `notes`.
std::optional<std::string> LoadProjectArgument(const TProjectArgument& project, THeadlessProgram& program,
                                               std::vector<std::string>& notes);

} // namespace tess::cli
