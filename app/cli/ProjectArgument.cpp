#include "ProjectArgument.h"

#include "workspace/ProjectCommands.h"
#include "workspace/ProjectFile.h"
#include "workspace/fm_Ascii.h"
#include "workspace/fm_MainMosaic.h"
#include "workspace/fm_Text.h"

namespace tess::cli {

std::optional<std::string> LoadProjectArgument(const TProjectArgument& project, TfmMainMosaic& form,
                                               TfmOptions& options, TfmText& text, TfmAscii& ascii,
                                               IDialogs& dialogs, std::vector<std::string>& notes) {
    TProjectCommands commands(form, dialogs, nullptr, &options);
    commands.AddWindow(TProjectWindow::Text, text);
    commands.AddWindow(TProjectWindow::Ascii, ascii);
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
    form.LoadSourceImage();
    form.CalculateMosaicSize();
    form.ResizeFillingGrid();
    return std::nullopt;
}

} // namespace tess::cli
