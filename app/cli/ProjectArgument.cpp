#include "ProjectArgument.h"

#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "workspace/EditorWindows.h"
#include "workspace/MosaicDerivation.h"
#include "workspace/ProjectCommands.h"
#include "workspace/ProjectFile.h"
#include "workspace/fm_MainMosaic.h"
#include "workspace/fm_Options.h"
#include "base/AtomicFile.h"
#include "base/WorkFolder.h"
#include "workspace/Platform.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace tess::cli {

namespace {

std::string ScratchSettingsPath(const std::string& purpose) {
    std::string folder = PrivateCacheFolder();
    if (folder.empty()) folder = TempFolder() + "/";
    // Runs that were killed before they could remove theirs leave them behind.
    RemoveDeadProcessFiles(folder, "cli-", ".conf");
    return folder + "cli-" + purpose + "-" + std::to_string(::getpid()) + ".conf";
}

TOptionsEnvironment HeadlessOptions(TSettingsStore& store, IDialogs& dialogs) {
    TOptionsEnvironment env;
    env.Settings = &store;
    env.Dialogs = &dialogs;
    env.MemoryKB = std::min<std::int64_t>(PhysicalMemoryKB(), 2'000'000);
    env.SetPriority = [](int) { return true; };
    env.Run = [](const std::vector<std::string>&) { return 0; };
    return env;
}

TMainMosaicServices HeadlessServices(IDialogs& dialogs) {
    TMainMosaicServices services;
    services.Dialogs = &dialogs;
    services.WorkFolder = WorkFolder();
    services.MemoryKB = std::min<std::int64_t>(PhysicalMemoryKB(), 2'000'000);
    return services;
}

} // namespace

THeadlessMainWindow::THeadlessMainWindow(const std::string& purpose, IDialogs& dialogs)
    : settings_{ScratchSettingsPath(purpose)}, store_(settings_.Path), Options(HeadlessOptions(store_, dialogs)),
      Form(Options, store_, PrivateCacheFolder(), HeadlessServices(dialogs)), Satellites(Form, dialogs) {}

THeadlessMainWindow::TScratchFile::~TScratchFile() { std::remove(Path.c_str()); }

TRenderForms::TRenderForms(TfmMainMosaic& main, IDialogs& dialogs) : Text(&dialogs), Ascii(Text), AutoSize(main), ColorMaskList(main, &dialogs) {
    AttachSourceCorrectWindow(main, SourceCorrect);
}

std::vector<TForm*> TRenderForms::ControlForms(TfmMainMosaic& main, TfmOptions& options) {
    return {&main, &options, &Text, &Ascii, &SourceCorrect, &AutoSize, &ColorMaskList};
}

void TRenderForms::CompleteInputs(TDerivationInputs& in) const {
    FillTextMosaicSettings(Text, Ascii, in);
    in.AutoDivide = AutoSize.Settings();
    FillColorMaskSettings(ColorMaskList, in);
}

void TRenderForms::BeforeExecute(TMosaic& mosaic) { mosaic.Context().SourceCorrection = &SourceCorrect; }

std::optional<std::string> LoadProjectArgument(const TProjectArgument& project, TfmMainMosaic& form,
                                               TfmOptions& options, TRenderForms& forms, IDialogs& dialogs,
                                               std::vector<std::string>& notes) {
    TProjectCommands commands(form, dialogs, nullptr, &options);
    commands.AddWindow(TProjectWindow::Text, forms.Text);
    commands.AddWindow(TProjectWindow::Ascii, forms.Ascii);
    commands.AddWindow(TProjectWindow::SourceCorrect, forms.SourceCorrect);
    commands.AddWindow(TProjectWindow::AutoDivide, forms.AutoSize);
    commands.AddWindow(TProjectWindow::ColorMaskList, forms.ColorMaskList);
    forms.SourceCorrect.ReinitCrop = true;
    TProjectHost host = commands.Host();
    form.Loading = true;
    std::string why;
    const TProjectLoadReport report = LoadProject(host, project.File, &why);
    form.Loading = false;
    if (!report.Read) return project.File + ": " + why;
    if (!report.Complete)
        return project.File + ": the project could be read only up to \"" + report.StoppedAt + "\"";
    for (const std::string& problem : report.Problems)
        if (report.StoppedAt.empty()) notes.push_back(problem);
    for (const TOutsideOutput& out : report.OutsideOutputs) {
        if (out.Key == "target" && project.TargetGiven) continue;
        if (!project.Trusted)
            return project.File + ": the project writes to " + out.Path +
                   ", outside the work folder and its own folder; give --target OUT, or --trust-project to use it";
    }
    if (!report.TargetRefused.empty() && !project.TargetGiven)
        return project.File + ": " + report.TargetRefused + "; give --target OUT";
    form.LoadSourceImage();
    form.CalculateMosaicSize();
    form.ResizeFillingGrid();
    return std::nullopt;
}

} // namespace tess::cli
