/*
 * Builds a run-private copy of the program's windows for headless commands and loads a project
 * into it the way the desktop's Open does. The constructor picks a per-process settings file,
 * opens a store on it, and builds a platform that carries the command's hooks and does not change
 * priority or start outside programs. It then starts the windows without a screen.
 * LoadProjectArgument lets OpenFile ask about each output outside the work folder and turns the
 * load report into one error line or into notes.
 */
#include "ProjectArgument.h"

#include "base/AtomicFile.h"
#include "base/WorkFolder.h"
#include "workspace/Platform.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace tess::cli {

namespace {

// The name carries the purpose and this process id, so two runs at the same time get separate
// files.
std::string ScratchSettingsPath(const std::string& purpose) {
    std::string folder = PrivateCacheFolder();
    if (folder.empty()) folder = TempFolder() + "/";
    // Runs that were killed before they could remove theirs leave them behind.
    RemoveDeadProcessFiles(folder, "cli-", ".conf");
    return folder + "cli-" + purpose + "-" + std::to_string(::getpid()) + ".conf";
}

TProgramPlatform HeadlessPlatform(TSettingsStore& store, IDialogs& dialogs, THeadlessHooks hooks) {
    // A run of the command line never registers the desktop's file types.
    store.Set(setting::RegAssociate, "0");
    TProgramPlatform p;
    p.Dialogs = &dialogs;
    p.Settings = &store;
    p.CacheFolder = PrivateCacheFolder();
    // Memory is capped at 2,000,000 KB whatever the machine has.
    p.MemoryKB = std::min<std::int64_t>(PhysicalMemoryKB(), 2'000'000);
    // Priority changes report success and outside programs are not started; both return at once.
    p.Options.SetPriority = [](int) { return true; };
    p.Options.Run = [](const std::vector<std::string>&) { return 0; };
    p.RenderProgress = hooks.Progress;
    p.BeforeExecute = std::move(hooks.BeforeExecute);
    p.AdjustGallery = std::move(hooks.AdjustGallery);
    p.DontOverwrite = hooks.DontOverwrite;
    return p;
}

} // namespace

THeadlessProgram::THeadlessProgram(const std::string& purpose, IDialogs& dialogs, THeadlessHooks hooks)
    : settings_{ScratchSettingsPath(purpose)}, store_(settings_.Path),
      Windows(HeadlessPlatform(store_, dialogs, std::move(hooks))), Form(Windows.Main), Options(Windows.Options) {
    Windows.Start(false);
}

THeadlessProgram::TScratchFile::~TScratchFile() { std::remove(Path.c_str()); }

std::optional<std::string> LoadProjectArgument(const TProjectArgument& project, THeadlessProgram& program,
                                               std::vector<std::string>& notes) {
    TProjectCommands& commands = program.Windows.Projects;
    std::vector<TOutsideOutput> refused;
    // An outside output is accepted only for a trusted project, or for the target when --target
    // replaces it; every other one is refused and kept for the message.
    const bool complete = commands.OpenFile(project.File, [&](const TOutsideOutput& out) {
        if (project.Trusted || (out.Key == "target" && project.TargetGiven)) return true;
        refused.push_back(out);
        return false;
    });
    const TProjectLoadReport& report = commands.LastReport();
    if (!report.Read) return project.File + ": " + commands.LastReadError();
    if (!complete)
        return project.File + ": the project could be read only up to \"" + report.StoppedAt + "\"";
    for (const std::string& problem : report.Problems) notes.push_back(problem);
    // Only the first refused place is named, even when several were refused.
    if (!refused.empty())
        return project.File + ": the project writes to " + refused.front().Path +
               ", outside the work folder and its own folder; give --target OUT, or --trust-project to use it";
    // A refused target is an error only when no --target replaces it.
    if (!report.TargetRefused.empty() && !project.TargetGiven)
        return project.File + ": " + report.TargetRefused + "; give --target OUT";
    return std::nullopt;
}

} // namespace tess::cli
