#include "ProjectArgument.h"

#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "workspace/EditorWindows.h"
#include "workspace/MosaicDerivation.h"
#include "workspace/ProjectCommands.h"
#include "workspace/ProjectFile.h"
#include "workspace/fm_MainMosaic.h"
#include "workspace/fm_Options.h"

namespace tess::cli {

TRenderForms::TRenderForms(TfmMainMosaic& main, IDialogs& dialogs) : Text(&dialogs), Ascii(Text), AutoSize(main) {
    AttachSourceCorrectWindow(main, SourceCorrect);
}

std::vector<TForm*> TRenderForms::ControlForms(TfmMainMosaic& main, TfmOptions& options) {
    return {&main, &options, &Text, &Ascii, &SourceCorrect, &AutoSize};
}

void TRenderForms::CompleteInputs(TDerivationInputs& in) const {
    FillTextMosaicSettings(Text, Ascii, in);
    in.AutoDivide = AutoSize.Settings();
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
    form.LoadSourceImage();
    form.CalculateMosaicSize();
    form.ResizeFillingGrid();
    return std::nullopt;
}

} // namespace tess::cli
