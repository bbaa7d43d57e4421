// The main window's project commands: New (from the shipped "_new_mosaic.mot"), Open, Save,
// Save As, Save As template, Load template, Select template and the recent projects, with the
// window caption following the open project and the messages shown through IDialogs.
#pragma once

#include "ui/Dialogs.h"
#include "workspace/ProjectFile.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tess {

class TForm;
class TfmMainMosaic;
class TfmOptions;
class TSettingsStore;
class TMenuItem;

// The sample template folders below the work folder.
inline constexpr const char* kNewMosaicTemplate = "Data/Samples/Basic/_new_mosaic.mot";
inline constexpr const char* kSamplesFolder = "Data/Samples/";
inline constexpr const char* kPhotoTemplates = "Data/Samples/Photo mosaics/";
inline constexpr const char* kTileTemplates = "Data/Samples/TileMosaic/";
inline constexpr const char* kTextTemplates = "Data/Samples/TextMosaic/";
inline constexpr const char* kAsciiTemplates = "Data/Samples/AsciiArt/";
inline constexpr const char* kThumbnailTemplates = "Data/Samples/Thumbnails/";
// How many recently used projects the File menu offers.
constexpr int kRecentProjects = 8;

// The program's command line: a project or template file, and "render" or "fast" (also with
// a leading "-", any case) as the first or second word, which render it once it is open.
struct TProjectCommandLine {
    std::string File; // empty when the arguments name no existing ".mos" or ".mot" file
    bool Render = false;
    bool Fast = false;
};
TProjectCommandLine ParseProjectCommandLine(const std::vector<std::string>& arguments);

class TProjectCommands {
public:
    // `settings` keeps the recent projects and the recent sources (none: not kept).
    TProjectCommands(TfmMainMosaic& main, IDialogs& dialogs, TSettingsStore* settings = nullptr,
                     TfmOptions* options = nullptr);

    // A satellite window whose controls the project saves, registered once it exists; until
    // then its values live in Extras.
    void AddWindow(TProjectWindow kind, TForm& form);
    TProjectExtras Extras;
    TProjectHost Host();

    // Gives the main window's menu items, tool buttons and mode pop-ups their actions.
    void Attach();

    void New();
    // The open dialog, then OpenFile.
    void Open();
    // Opens a project or template as the Open command does after its dialog: New, the project
    // name, the load, the size. Outputs outside the work folder and the project's folder are
    // confirmed (`confirmOutputs`) or, without confirmation, left as they were. False when
    // the file could not be read or the load stopped early.
    bool OpenFile(const std::string& path, bool confirmOutputs = true);
    // The same, with `useOutput` deciding for each such place (false: the previous one stays).
    using TOutputDecision = std::function<bool(const TOutsideOutput&)>;
    bool OpenFile(const std::string& path, const TOutputDecision& useOutput);
    void Save();
    void SaveAs();
    void SaveAsTemplate();
    void LoadTemplate();
    // Load template from one sample folder (below the work folder); `fixAspect` runs the
    // main window's "Fix aspect ratio" afterwards.
    void SelectTemplate(const std::string& folder, bool fixAspect);

    const std::vector<std::string>& RecentProjects() const { return recent_; }
    // What the last load read and what it left out.
    const TProjectLoadReport& LastReport() const { return report_; }
    // Why the last file could not be read (empty when it could).
    const std::string& LastReadError() const { return readError_; }

    // The main window's own steps, run when set: the mosaic size calculation, "Fix aspect
    // ratio" (default: the window's button), and the state before and after the keys.
    std::function<void()> CalculateSize;
    // The end of every load (a project, a template, an undo step), before the size: what the
    // loaded values make of other windows (the gradient source).
    std::function<void()> Loaded;
    std::function<void()> FixAspectRatio;
    std::function<void()> ClearCellPresets;
    std::function<void(bool on, int level)> SeamlessMerging;

private:
    bool SaveTo(const std::string& path, bool asTemplate);
    void Remember(const std::string& path);
    void RefreshRecentMenu();
    void ResizeGridToCells();
    void DecideOutputs(const TOutputDecision& useOutput);

    TfmMainMosaic& main_;
    IDialogs& dialogs_;
    TSettingsStore* settings_;
    TfmOptions* options_;
    std::map<TProjectWindow, TForm*> windows_;
    TProjectLoadReport report_;
    std::string readError_;
    std::vector<std::string> recent_;
    std::vector<TMenuItem*> recentItems_;
    std::string definitionsFolder_;
};

} // namespace tess
