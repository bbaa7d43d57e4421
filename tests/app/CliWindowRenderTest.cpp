// `tessarion-cli render --control NAME=VALUE` runs the main window's own Render command: the
// same controls give the same picture, byte for byte, as the window rendering in this process.
#include "CliRun.h"

#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "layout/Container.h"
#include "layout/GridFile.h"
#include "ui/ControlText.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "workspace/EditorWindows.h"
#include "windows/ProgramFixture.h"
#include "workspace/TestPicture.h"
#include "workspace/fm_AutoSizeRender.h"
#include "workspace/fm_SourceCorrect.h"
#include "workspace/ProjectCommands.h"
#include "workspace/ProjectFile.h"
#include "workspace/RenderCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::Picture;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A source, a few generated cell pictures and a work folder for both renders.
struct Inputs {
    test::TempHome home;
    std::string source = home / "src.bmp";
    std::string cells = home / "cells";
    Inputs() {
        Picture(source, 80, 64, [](int x, int y) { return MakePixel(x * 3, y * 4, (x * y) % 256); });
        for (int i = 0; i < 7; ++i)
            Picture(cells + "/c" + std::to_string(i) + ".bmp", 16, 16,
                    [i](int x, int y) { return MakePixel(i * 36, 250 - i * 30 + y, i * 17 + x * 4); });
    }
    std::vector<std::string> CellFiles() const {
        std::vector<std::string> files;
        for (int i = 0; i < 7; ++i) files.push_back(cells + "/c" + std::to_string(i) + ".bmp");
        return files;
    }
};

// Renders in this process through the program's windows, as the desktop does: the same
// composition and start-up as the command line's, the Render command on its worker.
std::string RenderInProcess(const Inputs& in, const std::vector<std::string>& controls, const std::string& target,
                            const std::string& grid = {}) {
    test::ProgramFixture fx;
    TfmMainMosaic& f = fx.Main();
    f.mFileImages.SetItems(in.CellFiles());
    f.ChooseSource(in.source);
    f.eTarget.SetText(target);
    const std::vector<TForm*> forms = fx->ControlForms();
    for (const std::string& c : controls) {
        const auto error = SetFormControl(std::span<TForm* const>(forms), c);
        EXPECT_FALSE(error) << *error;
    }
    fx.dialogs.DefaultYesNo = true;
    if (!grid.empty()) {
        EXPECT_FALSE(OpenFillingGrid(f, grid, fx.dialogs));
    }
    EXPECT_TRUE(fx->Render.Start(1));
    const TRenderResult& r = fx->Render.Wait();
    EXPECT_FALSE(r.Failed) << r.Error;
    return ReadAll(target);
}

CliRun RenderWithCli(const Inputs& in, const std::vector<std::string>& controls, const std::string& target,
                     const std::string& extra = {}) {
    std::string args = "render -q --yes --cells " + Quote(in.cells) + " --source " + Quote(in.source) + " --target " +
                       Quote(target);
    for (const std::string& c : controls) args += " --control " + Quote(c);
    return RunCli(args + " " + extra, in.home.Path());
}

TEST(CliWindowRender, SameControlsSamePicture) {
    const std::vector<std::vector<std::string>> cases = {
        {"eCX=10", "eCY=8", "eCW=8", "eCH=8"},
        {"eCX=10", "eCY=8", "eCW=12", "eCH=10", "tbRepetition=7", "eMinCellDistance=2,5", "tbCellImageRandomize=40",
         "chColorizeDetail=True", "tbColorInt=30", "cbUseBorders=True", "tbBorderWidth=2", "pBorderColor=#336699",
         "cbCellModification=2", "rbColorFast=True", "eRandomSeed=12345"},
        {"eCX=10", "eCY=8", "eCW=8", "eCH=8", "cbAntialias=True", "chColorizeSingle=True", "tbColorIntSingle=60",
         "cbForce=True", "cbFillingOrder=3", "eMaxCellRepeat=15", "seMulti=2"},
        {"eCX=10", "eCY=8", "eCW=24", "eCH=24", "cbDisplayCellID=True"}, // every cell numbered
    };
    std::string plain; // the first case's picture: the controls of the second must change it
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        Inputs in;
        const std::string window = in.home / "window.png";
        const std::string headless = in.home / "cli.png";
        const bool strips = i == 2;
        const std::string windowBytes = RenderInProcess(in, cases[i], window);
        const CliRun r = RenderWithCli(in, cases[i], headless);
        ASSERT_EQ(r.status, 0) << r.out;
        if (!strips) {
            ASSERT_FALSE(windowBytes.empty());
            EXPECT_TRUE(ReadAll(headless) == windowBytes);
            if (i == 0) {
                plain = windowBytes;
            } else {
                EXPECT_NE(windowBytes, plain);
            }
        } else {
            for (int s = 1; s <= 2; ++s) {
                const std::string a = ReadAll(in.home / ("window_part_" + std::to_string(s) + ".png"));
                ASSERT_FALSE(a.empty());
                EXPECT_TRUE(ReadAll(in.home / ("cli_part_" + std::to_string(s) + ".png")) == a) << s;
            }
        }
    }
}

TEST(CliWindowRender, GridFileAndMergedCells) {
    Inputs in;
    TFillingGrid grid(10, 8);
    ASSERT_TRUE(grid.Merge(2, 2, 3, 2));
    grid.SetValue(0, 0, 1); // left empty
    const TGridSaveResult written = SaveGridFile(grid, in.home / "merged.grid", DefaultLockKeys().Project);
    ASSERT_TRUE(written.Ok) << written.Error;
    const std::string saved = written.Path;
    const std::vector<std::string> controls = {"eCX=5", "eCY=5", "eCW=8", "eCH=8"};
    const std::string window = in.home / "window.png";
    const std::string windowBytes = RenderInProcess(in, controls, window, saved);
    ASSERT_FALSE(windowBytes.empty());
    const CliRun r = RenderWithCli(in, controls, in.home / "cli.png", "--grid " + Quote(saved));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(ReadAll(in.home / "cli.png") == windowBytes);
}

TEST(CliWindowRender, RefusalsNameWhatWasWrong) {
    Inputs in;
    struct Case {
        std::vector<std::string> controls;
        std::string extra;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"eCX=10", "NoSuchControl=3"}, "", 2, "unknown control \"NoSuchControl\""},
        {{"rgCellFillingType=Spiral mosaic"}, "", 2, "has no item \"Spiral mosaic\""},
        {{"tbRepetition=99"}, "", 2, "tbRepetition"},
        {{"eMaxCellRepeat=0"}, "", 2, "Please set max cell image repetition parameter"},
        {{"eCX=10", "eCY=8"}, "--set NoSuchProperty=1", 2, "NoSuchProperty"},
    };
    for (const Case& c : cases) {
        std::string args = "render -q --cells " + Quote(in.cells) + " --source " + Quote(in.source) + " --target " +
                           Quote(in.home / "x.png");
        for (const std::string& control : c.controls) args += " --control " + Quote(control);
        const CliRun r = RunCli(args + " " + c.extra, in.home.Path());
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_FALSE(test::Exists(in.home / "x.png"));
    }
    // A question without --yes: refused with its text.
    std::string args = "render -q --cells " + Quote(in.cells) + " --source " + Quote(in.source) + " --target " +
                       Quote(in.home / "x.png") + " --control eCX=30 --control eCY=8";
    const CliRun asked = RunCli(args, in.home.Path());
    EXPECT_EQ(asked.status, 2) << asked.out;
    EXPECT_NE(asked.out.find("Try to fix aspect ratio of target Mosaic Image?"), std::string::npos) << asked.out;
    EXPECT_FALSE(test::Exists(in.home / "x.png"));
    // With --yes it renders, and says which question it answered.
    const CliRun yes = RunCli(args + " --yes", in.home.Path());
    EXPECT_EQ(yes.status, 0) << yes.out;
    EXPECT_NE(yes.out.find("Yes: Try to fix aspect ratio"), std::string::npos) << yes.out;
    EXPECT_TRUE(test::Exists(in.home / "x.png"));
}

// Renders in this process as the desktop's Open and Render do: the project opened by the
// window's Open command, then the target set and the full-size render.
std::string RenderProjectInProcess(const std::string& project, const std::string& target) {
    test::ProgramFixture fx;
    fx.dialogs.DefaultYesNo = true;
    EXPECT_TRUE(fx->Projects.OpenFile(project));
    fx.Main().eTarget.SetText(target);
    EXPECT_TRUE(fx->Render.Start(1));
    const TRenderResult& r = fx->Render.Wait();
    EXPECT_FALSE(r.Failed) << r.Error;
    return ReadAll(target);
}

// A project saved by the window renders the same picture in the window and through
// `render --project`; a project writing outside its folder needs --target or --trust-project.
TEST(CliWindowRender, ProjectRendersTheSameInTheWindowAndHeadless) {
    Inputs in;
    const std::string project = in.home / "p.mos";
    {
        test::ProgramFixture fx;
        TfmMainMosaic& f = fx.Main();
        f.mFileImages.SetItems(in.CellFiles());
        f.ChooseSource(in.source);
        f.eTarget.SetText(in.home / "project-target.png");
        const std::vector<TForm*> forms = fx->ControlForms();
        for (const char* c : {"eCX=10", "eCY=8", "eCW=10", "eCH=8", "tbRepetition=9", "chColorizeDetail=True"})
            EXPECT_FALSE(SetFormControl(std::span<TForm* const>(forms), c));
        ASSERT_TRUE(SaveProject(fx->Projects.Host(), project, false));
    }
    const std::string windowBytes = RenderProjectInProcess(project, in.home / "window.png");
    ASSERT_FALSE(windowBytes.empty());
    const CliRun r = RunCli("render -q --yes --project " + Quote(project) + " --target " + Quote(in.home / "cli.png"),
                            in.home.Path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(ReadAll(in.home / "cli.png") == windowBytes);

    // Its own target lies in the project's folder: used as it is.
    const CliRun own = RunCli("render -q --yes --project " + Quote(project), in.home.Path());
    ASSERT_EQ(own.status, 0) << own.out;
    EXPECT_TRUE(ReadAll(in.home / "project-target.png") == windowBytes);

    // Moved elsewhere, the project's target is outside both folders: refused unless told.
    test::TempHome elsewhere;
    std::filesystem::copy_file(project, elsewhere / "p.mos");
    const CliRun refused = RunCli("render -q --yes --project " + Quote(elsewhere / "p.mos"), in.home.Path());
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.out.find("--trust-project"), std::string::npos) << refused.out;
}

// The source corrections and the automatic division travel in the project: the headless
// render applies them as the window does.
TEST(CliWindowRender, AProjectsSourceCorrectionsReachTheHeadlessRender) {
    Inputs in;
    const auto saveProject = [&in](const std::string& path, bool corrected) {
        test::ProgramFixture fx;
        TfmMainMosaic& f = fx.Main();
        f.mFileImages.SetItems(in.CellFiles());
        f.ChooseSource(in.source);
        const std::vector<TForm*> forms = fx->ControlForms();
        for (const char* c : {"eCX=10", "eCY=8", "eCW=10", "eCH=8"})
            EXPECT_FALSE(SetFormControl(std::span<TForm* const>(forms), c));
        fx->SourceCorrect.cbNegative.SetChecked(corrected);
        fx->SourceCorrect.SetCorrectionsOn(corrected);
        fx->AutoSize.tbDividelimit.SetPosition(70);
        ASSERT_TRUE(SaveProject(fx->Projects.Host(), path, false));
    };
    const std::string plainProject = in.home / "plain.mos";
    const std::string correctedProject = in.home / "negative.mos";
    saveProject(plainProject, false);
    saveProject(correctedProject, true);
    {
        test::ProgramFixture fx;
        ASSERT_TRUE(fx->Projects.OpenFile(correctedProject));
        EXPECT_TRUE(fx->SourceCorrect.CorrectionsOn());
        EXPECT_EQ(fx->AutoSize.tbDividelimit.Position(), 70);
    }
    const std::string windowBytes = RenderProjectInProcess(correctedProject, in.home / "window.png");
    ASSERT_FALSE(windowBytes.empty());
    const CliRun corrected = RunCli("render -q --yes --project " + Quote(correctedProject) + " --target " +
                                        Quote(in.home / "corrected.png"),
                                    in.home.Path());
    ASSERT_EQ(corrected.status, 0) << corrected.out;
    EXPECT_TRUE(ReadAll(in.home / "corrected.png") == windowBytes);
    const CliRun plain =
        RunCli("render -q --yes --project " + Quote(plainProject) + " --target " + Quote(in.home / "plain.png"),
               in.home.Path());
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_NE(ReadAll(in.home / "plain.png"), windowBytes);
}

TEST(CliWindowRender, EveryShippedTemplateRenders) {
    Inputs in;
    int rendered = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(TESS_SOURCE_DIR) + "/data/templates")) {
        if (entry.path().extension() != ".mot") continue;
        SCOPED_TRACE(entry.path().string());
        const std::string target = in.home / ("t" + std::to_string(rendered) + ".png");
        const CliRun r = RunCli("render -q --yes --project " + Quote(entry.path().string()) + " --source " +
                                    Quote(in.source) + " --cells " + Quote(in.cells) +
                                    " --control eCX=12 --control eCY=10 --target " + Quote(target),
                                in.home.Path());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(std::filesystem::exists(target));
        ++rendered;
    }
    EXPECT_GE(rendered, 6);
}

} // namespace
} // namespace tess
