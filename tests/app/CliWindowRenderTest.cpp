// `tessarion-cli render --control NAME=VALUE` runs the main window's own Render command: the
// same controls give the same picture, byte for byte, as the window rendering in this process.
#include "CliRun.h"

#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "patterns/Container.h"
#include "patterns/GridFile.h"
#include "ui/ControlText.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "windows/editors/EditorWindows.h"
#include "windows/ProgramFixture.h"
#include "workspace/TestPicture.h"
#include "windows/main/fm_AutoSizeRender.h"
#include "windows/main/fm_SourceCorrect.h"
#include "windows/main/ProjectCommands.h"
#include "workspace/ProjectFile.h"
#include "windows/main/RenderCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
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
        // A value is taken as it is or refused, never cut back until it parses.
        {{"eCX=-5"}, "", 2, "control eCX cannot take \"-5\": give a whole number from 1 to 20000"},
        {{"eCX=1e308"}, "", 2, "control eCX cannot take \"1e308\""},
        {{"eCX=NaN"}, "", 2, "control eCX cannot take \"NaN\""},
        {{"eCX="}, "", 2, "control eCX cannot take \"\""},
        {{"eCX=0"}, "", 2, "control eCX cannot take \"0\""},
        {{"eCY=2147483647", "eCX=2147483647"}, "", 2, "control eCY cannot take \"2147483647\""},
        {{"eCW=0"}, "", 2, "control eCW cannot take \"0\": give a whole number from 1 to 10000"},
        {{"eCW=-1"}, "", 2, "control eCW cannot take \"-1\""},
        {{"eCH=" + std::string(20000, '1')}, "", 2, "control eCH cannot take \"111111111111111111111111...\""},
        {{"cbRotate=NoSuchItem"}, "", 2, "control cbRotate has no item \"NoSuchItem\""},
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

// The plain text of a project the window saves: the inputs, 10 x 8 cells of 10 x 8 px and
// the target given.
std::string ProjectText(const Inputs& in, const std::string& target) {
    test::ProgramFixture fx;
    TfmMainMosaic& f = fx.Main();
    f.mFileImages.SetItems(in.CellFiles());
    f.eSource.SetText(in.source);
    f.eTarget.SetText(target);
    for (const char* c : {"eCX=10", "eCY=8", "eCW=10", "eCH=8"}) {
        TForm* forms[] = {&f};
        EXPECT_FALSE(SetFormControl(std::span<TForm* const>(forms), c));
    }
    return ProjectPlainText(fx->Projects.Host(), false);
}

// The project text with one key's value replaced.
std::string WithValue(std::string text, const std::string& key, const std::string& value) {
    const std::string line = "\r\n" + key + "=";
    const auto at = text.find(line);
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return text;
    const auto end = text.find("\r\n", at + line.size());
    text.replace(at + line.size(), end - at - line.size(), value);
    return text;
}

// A project's size fields reach the window as they stand: a value the window's field does
// not take is refused by the control's name (exit 2) before anything renders, whatever its
// length. A field of 20,000 digits once overflowed the stack, -1 rendered 400 x 6000 pixels.
TEST(CliWindowRender, AProjectsNumbersTheFieldsDoNotTakeAreRefused) {
    Inputs in;
    const std::string plain = ProjectText(in, in.home / "never.png");
    ASSERT_NE(plain.find("\r\neCH=8\r\n"), std::string::npos);
    struct Case {
        std::string key, value;
        const char* says;
    };
    const Case cases[] = {
        {"eCX", std::string(20000, '1'), "control eCX: Cells across: \"111111111111111111111111...\""},
        {"eCY", std::string(20000, 'x'), "control eCY: Cells down:"},
        {"eCW", "0", "control eCW: Cell Width: \"0\" is not a whole number from 1 to 10000"},
        {"eCH", "-1", "control eCH: Cell Height: \"-1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string project = in.home / "hostile.mos";
        WriteAll(project, WithValue(plain, c.key, c.value));
        const CliRun render = RunCli("render -q --yes --project " + Quote(project), in.home.Path());
        EXPECT_EQ(render.status, 2) << render.out;
        EXPECT_NE(render.out.find(c.says), std::string::npos) << render.out;
        const CliRun movie = RunCli("movie -q --project " + Quote(project) + " --frames " + Quote(in.source) +
                                        " --out " + Quote(in.home / "frames/"),
                                    in.home.Path());
        EXPECT_EQ(movie.status, 2) << movie.out;
        EXPECT_NE(movie.out.find(c.says), std::string::npos) << movie.out;
        EXPECT_FALSE(test::Exists(in.home / "never.png"));
    }
}

// A project's target replaces an existing file only when it is a picture that is not one of
// the program's own files, whoever names it; a target the project cannot use is refused
// rather than rendered to the window's default target.
TEST(CliWindowRender, AProjectsTargetNeverReplacesFilesThatAreNoPicturesOrTheProgramsOwn) {
    Inputs in;
    const std::string work = in.home / "home/";
    std::filesystem::create_directories(work + "Data/Samples/Basic");
    std::filesystem::create_directories(work + "Undo");
    std::filesystem::create_directories(in.home / "proj");
    std::filesystem::create_directories(in.home / "elsewhere");
    struct Case {
        std::string target;     // as the project names it
        std::string file;       // the file it would replace
        std::string extra;
    };
    const Case cases[] = {
        {"./German.lng", work + "German.lng", ""},
        {"./Data/Samples/Basic/_new_mosaic.mot", work + "Data/Samples/Basic/_new_mosaic.mot", ""},
        {"./Undo/u_0.mos", work + "Undo/u_0.mos", ""},
        {"./Undo/u_0.mos.jpg", work + "Undo/u_0.mos.jpg", ""},
        {in.home / "proj/notes.txt", in.home / "proj/notes.txt", ""},
        {in.home / "elsewhere/victim.txt", in.home / "elsewhere/victim.txt", "--trust-project"},
        {"./../x.jpg", "", ""},                       // out of the work folder
        {in.home / "missing/x.jpg", "", ""},          // a folder that is not there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        if (!c.file.empty()) WriteAll(c.file, "old");
        const std::string project = in.home / "proj/p.mos";
        WriteAll(project, WithValue(ProjectText(in, in.home / "proj/t.png"), "target", c.target));
        const CliRun r = RunCli("render -q --yes --project " + Quote(project) + " " + c.extra, in.home.Path());
        EXPECT_NE(r.status, 0) << r.out;
        if (!c.file.empty()) {
            EXPECT_EQ(ReadAll(c.file), "old");
            EXPECT_NE(r.out.find(c.file), std::string::npos) << r.out;
        }
        EXPECT_FALSE(test::Exists(work + "Out/Mosaic.jpg")) << "the window's default target was written";
    }
    // An earlier picture is replaced as before.
    WriteAll(in.home / "proj/earlier.png", "old");
    const std::string project = in.home / "proj/p.mos";
    WriteAll(project, WithValue(ProjectText(in, in.home / "proj/t.png"), "target", in.home / "proj/earlier.png"));
    const CliRun r = RunCli("render -q --yes --project " + Quote(project), in.home.Path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadAll(in.home / "proj/earlier.png").substr(1, 3), "PNG");
}

// Whether a project's target lies in the project's own folder does not depend on how the
// project was named: by an absolute path, a relative one, or through a link.
TEST(CliWindowRender, AProjectsFolderIsTheSameHoweverTheProjectIsNamed) {
    Inputs in;
    std::filesystem::create_directories(in.home / "proj");
    std::filesystem::create_symlink(in.home / "proj", in.home / "link");
    const std::string target = std::filesystem::canonical(in.home / "proj").string() + "/own.png";
    WriteAll(in.home / "proj/p.mos", ProjectText(in, target));
    const std::string cli = std::string(TESS_BIN_DIR) + "/tessarion-cli render -q --yes --project ";
    const std::string env = "TMPDIR=" + Quote(in.home.Path()) + " TESSARION_HOME=" + Quote(in.home / "home/") + " ";
    for (const std::string& command :
         {env + cli + Quote(in.home / "proj/p.mos"), env + cli + Quote(in.home / "link/p.mos"),
          "cd " + Quote(in.home / "proj") + " && " + env + cli + "p.mos",
          "cd " + Quote(in.home / "link") + " && " + env + cli + "./p.mos",
          "cd " + Quote(in.home.Path()) + " && " + env + cli + "link/../proj/p.mos"}) {
        SCOPED_TRACE(command);
        std::filesystem::remove(target);
        const int status = std::system((command + " >/dev/null 2>&1").c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(test::Exists(target));
    }
}

// Cell entries of a project that are there but are no pictures (devices that never end, a FIFO
// no one writes) are kept and counted with the unreadable cell images, never read for ever and
// never dropped without a word.
TEST(CliWindowRender, AProjectsCellEntriesThatAreDevicesAreCountedWithTheUnreadable) {
    Inputs in;
    ASSERT_EQ(mkfifo((in.home / "fifo.bmp").c_str(), 0644), 0);
    std::string text = ProjectText(in, in.home / "t.png");
    text = WithValue(text, "IC4:", "/dev/zero");
    text = WithValue(text, "IC5:", in.home / "fifo.bmp");
    text = WithValue(text, "IC6:", "/dev/urandom");
    WriteAll(in.home / "p.mos", text);
    const CliRun r =
        RunCli("render -q --yes --project " + Quote(in.home / "p.mos") + " --target " + Quote(in.home / "t.png"),
               in.home.Path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("3 of 7 cell images could not be read"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("were not found"), std::string::npos) << r.out;
}

// The window's render keeps a settings file of its own in the private cache folder while it
// runs; one left by a run that was killed goes with the next run, its process being gone.
TEST(CliWindowRender, SettingsFilesOfKilledRunsAreSwept) {
    Inputs in;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string cache = in.home / ("tessarion-" + std::to_string(::geteuid()));
    std::filesystem::create_directories(cache);
    ::chmod(cache.c_str(), 0700);
    const std::string stale = cache + "/cli-settings-" + std::to_string(child) + ".conf";
    WriteAll(stale, "[General]\n");
    const CliRun r = RenderWithCli(in, {"eCX=4", "eCY=4", "eCW=8", "eCH=8"}, in.home / "t.png");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(test::Exists(stale));
    for (const auto& e : std::filesystem::directory_iterator(cache))
        EXPECT_EQ(e.path().filename().string().rfind("cli-", 0), std::string::npos) << e.path();
}

} // namespace
} // namespace tess

