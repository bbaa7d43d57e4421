// `render --project FILE`: a project or template loaded into the headless main window before
// its Render command runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tess {
class IDialogs;
class TfmMainMosaic;
class TfmOptions;
class TfmText;
class TfmAscii;
} // namespace tess

namespace tess::cli {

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
                                               TfmOptions& options, TfmText& text, TfmAscii& ascii,
                                               IDialogs& dialogs, std::vector<std::string>& notes);

} // namespace tess::cli
