/*
 * Renders a movie, one mosaic per frame picture, from the command line. RunMovie turns the options
 * into TMovieSettings: output kind, frame size, rate, sound, and a threshold preset with single
 * overrides. It then collects the frame and cell lists and validates every --set once. A --project
 * hands the frames to RunProjectMovie and the headless main window. Without one, a configure
 * lambda builds each frame's mosaic, and a probe mosaic made by it is checked first. RunSequence
 * drives both paths with a progress bar, a Ctrl-C handler fed through gMovie and gRenderer, a
 * summary line and the exit status.
 */
#include "CmdMovie.h"
#include "base/Translate.h"
#include "CliLanguage.h"
#include "CmdRender.h"

#include "Args.h"
#include "CellFiles.h"
#include "ProgressBar.h"
#include "SetOptions.h"

#include "base/Log.h"
#include "engine/MosaicProperties.h"
#include "engine/U_MosaicComp.h"
#include "patterns/FillingGrid.h"
#include "outputs/MovieFrameList.h"
#include "outputs/MovieSequence.h"
#include "windows/tools/MovieWindowRenderer.h"
#include "ProjectArgument.h"

#include "patterns/ShippedPatterns.h"
#include "base/WorkFolder.h"
#include "ui/Dialogs.h"
#include "workspace/Platform.h"
#include "windows/main/RenderCommand.h"
#include "workspace/Settings.h"
#include "windows/tools/fm_Ascii.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"
#include "windows/tools/fm_Text.h"
#include "base/SignalScope.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace tess::cli {

namespace {

// Both pointers are set only while RunSequence runs the movie. gRenderer stays null on the project
// path, where Ctrl-C only stops the sequence between frames.
std::atomic<TMovieSequence*> gMovie{nullptr};
std::atomic<TMosaicFrameRenderer*> gRenderer{nullptr};

extern "C" void OnMovieInterrupt(int) {
    // Only lock-free flags are set here: the frame stops at its next progress report, and the
    // movie is finished with the frames made so far.
    if (TMovieSequence* m = gMovie.load()) m->RequestStop();
    if (TMosaicFrameRenderer* r = gRenderer.load()) r->RequestStop();
}

// Fields bound directly to the options. GapGiven and RotationGiven are filled after parsing from
// the option counts, so a given 0 is told apart from an absent option.
struct TMovieArguments {
    std::string Frames, Cells, Out, Fps = "25", Size = "1920x1080", Wav, Preset, LogFile, GridFile, Project;
    bool GapGiven = false, RotationGiven = false;
    std::vector<std::string> Settings;
    int Gap = 0, Rotation = 0, GapStep = 0, RotationStep = 0;
    int LockFrames = 10, TestThreshold = 20, ForcedThreshold = 50;
    bool NoThreshold = false, CellSequence = false, ForceFirst = false, Full = false, Autoresize = false;
    bool Verbose = false, Quiet = false;
};

// Compares the last four characters ignoring case, so "CLIP.AVI" is a movie and a three-letter
// name never is.
bool EndsWithAvi(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".avi";
}

// The animation presets of the options window: threshold use, lock frames, test and forced
// thresholds.
bool ApplyPreset(const std::string& name, TVideoSettings& v) {
    // Names must match exactly, with case. An unknown name returns false and leaves v as it was.
    if (name == "Default") v = {true, 10, 20, 50};
    else if (name == "Strong color enhance on cells") v = {false, 10, 20, 50};
    else if (name == "Unterminated video streams") v = {true, 200, 300, 300};
    else return false;
    return true;
}

} // namespace

// The sequence with a progress bar on stderr; Ctrl-C ends it after the frame's next progress
// report (`interruptible`) or after the frame, keeping the frames made so far.
int RunSequence(const TMovieArguments& a, const TMovieSettings& s, IMovieFrameRenderer& renderer,
                TMosaicFrameRenderer* interruptible) {
    TMovieSequence movie;
    TProgressBar bar(stderr, isatty(fileno(stderr)) != 0);
    // Starts at the frame count so the bar divides sensibly before the sequence reports its own
    // total.
    int current = 0, total = int(s.Frames.size());
    if (!a.Quiet) {
        movie.OnProgress = [&](int frame, int frames, int) { current = frame, total = frames; };
        renderer.OnProgress = [&](int position) {
            // Overall percent from frame and in-frame position, in 64 bits against overflow. For
            // example, frame 2 of 10 at position 50 gives (200 + 50) / 10 = 25. max(1, total)
            // avoids dividing by zero.
            bar.Show(int((std::int64_t(current) * 100 + position) / std::max(1, total)));
        };
    }
    // Stored before the signal scope opens inside the lambda and cleared after it has closed, so
    // the handler never sees a dead object.
    gMovie.store(&movie);
    gRenderer.store(interruptible);
    // The lambda closes the log route and the signal handler as soon as Run returns, before the
    // results are reported.
    const TMovieResult r = [&] {
        TLogSinkScope logRoute(CommandLogSink(a.LogFile, a.Verbose));
        TStopSignalScope stopSignals(OnMovieInterrupt);
        return movie.Run(s, renderer);
    }();
    gMovie.store(nullptr);
    gRenderer.store(nullptr);
    // The renderer outlives this function, and its callback captures this frame's bar and counters
    // by reference, so it is cleared here.
    renderer.OnProgress = nullptr;
    bar.Finish();

    // A missing sound track is only a complaint; the movie itself may still have succeeded.
    if (!r.AudioMessage.empty())
        Complain("movie", Translated("the sound track was left out: %s", TranslateMessage(r.AudioMessage).c_str()));
    const double perFrame = r.FramesRendered ? r.Seconds / r.FramesRendered : 0.0;
    // An error wins over the output path and summary, which are not printed then.
    if (!r.Error.empty()) {
        Complain("movie", TranslateMessage(r.Error));
        return kExitFailed;
    }
    if (!r.Output.empty()) std::printf("%s\n", r.Output.c_str());
    const std::string summary =
        r.Stopped ? Translated("Stopped after %d of %zu frames in %.1f s (%.2f s a frame)", r.FramesRendered,
                               s.Frames.size(), r.Seconds, perFrame)
                  : Translated("Finished %d of %zu frames in %.1f s (%.2f s a frame)", r.FramesRendered, s.Frames.size(),
                               r.Seconds, perFrame);
    std::fprintf(stderr, "%s\n", summary.c_str());
    return r.Stopped ? kExitStopped : kExitDone;
}

// The window's questions on a terminal: answered No (a movie asks none of its own).
class TMovieDialogs final : public TScriptedDialogs {};

// The frames' progress is the sequence's own; the windows only need to know someone watches.
class TCliMovieWatch final : public IRenderProgress {};

// --project: the frames render as the movie window's "Load settings from file" renders them,
// with the project loaded into the headless main window.
int RunProjectMovie(TCommandLine& cli, const TMovieArguments& a, TMovieSettings& s,
                    const std::vector<std::string>& cells) {
    TMovieDialogs dialogs;
    THeadlessHooks hooks;
    // Runs on each mosaic before it executes. Return values are ignored because RunMovie has
    // already tried every --set on a scratch mosaic.
    hooks.BeforeExecute = [&a](TMosaic& m) {
        for (const std::string& set : a.Settings) ApplySetArgument(m, set);
        m.PatternName = FindPatternFile(m.PatternName, WorkFolder());
    };
    // The command line watches the frames itself: no progress window, no undo step.
    TCliMovieWatch watch;
    hooks.Progress = &watch;
    // The hooks hold pointers to watch and capture a; watch and dialogs are declared before
    // program, so both outlive it.
    THeadlessProgram program("movie-settings", dialogs, std::move(hooks));
    TfmMainMosaic& form = program.Form;

    // Every frame gets its own target: the project's is never written.
    TProjectArgument project{a.Project, false, true};
    std::vector<std::string> notes;
    if (auto error = LoadProjectArgument(project, program, notes)) return cli.UsageError(*error);
    // Loading notes go to stderr, each prefixed with the project file's name.
    for (const std::string& note : notes) std::fprintf(stderr, "%s: %s\n", a.Project.c_str(), TranslateMessage(note).c_str());
    // The project's own cell list is replaced only when --cells was given.
    if (!cells.empty()) form.mFileImages.SetItems(cells);
    if (!a.GridFile.empty())
        if (auto error = OpenFillingGrid(form, a.GridFile, dialogs)) return cli.UsageError(*error);
    if (auto refused = RefusedWholeNumberField(form)) return cli.UsageError(*refused);
    // Only options actually given override the project's trackbar positions.
    if (a.GapGiven) form.tbPatternErode.SetPosition(a.Gap);
    if (a.RotationGiven) form.TrackBarRotate.SetPosition(a.Rotation);

    // The product of the eCW and eCX fields' integers, and below of eCH and eCY, computed in 64
    // bits so large values cannot overflow int.
    const std::int64_t width = std::int64_t(EditInteger(form.eCW.Text())) * EditInteger(form.eCX.Text());
    const std::int64_t height = std::int64_t(EditInteger(form.eCH.Text())) * EditInteger(form.eCY.Text());
    const std::string why = CheckMovieSettings(s, form.CellImageFiles().size(), width, height);
    if (!why.empty()) return cli.Failure(why);

    TWindowFrameRenderer& renderer = program.Windows.MovieRenderer;
    // The window does not show a thumbnail page for frames.
    form.cbGenerateThumbnail.SetChecked(false);
    const std::string refused = renderer.Begin(s);
    if (!refused.empty()) return cli.UsageError(refused);
    // Passing no interruptible renderer means Ctrl-C stops only through the sequence. End runs
    // whatever status the sequence returned.
    const int status = RunSequence(a, s, renderer, nullptr);
    renderer.End();
    return status;
}

int RunMovie(int argc, char** argv) {
    TMovieArguments a;
    TCommandLine cli("movie",
                     "--frames DIR|LIST --cells DIR|LIST --out OUT.avi|DIR [--fps 29.97] [--size 640x480] "
                     "[--wav SOUND.wav] [--project FILE.mos] [--set Name=Value ...] [OPTIONS]",
                     "Renders one mosaic per frame picture with the same cell images and settings, into numbered "
                     "JPEG files (--out DIR) or an uncompressed AVI movie (--out NAME.avi), optionally with a WAV "
                     "sound track. Cells keep their image from frame to frame where the picture changes little.");
    cli.Option("--frames", a.Frames, "DIR|LIST",
               "the frame pictures: a folder (with its sub-folders), one picture, or a file naming one a line; "
               "taken in name order",
               "a folder or a list file")
        ->required();
    cli.Option("--cells", a.Cells, "DIR|LIST",
               "a folder of cell pictures, or a file naming one a line (with --project: instead of the project's)",
               "a folder or a list file");
    cli.Option("--out", a.Out, "OUT.avi|DIR",
               "an AVI movie (a name ending in .avi; a free name is chosen when it is taken) or a folder for JPEG "
               "frames",
               "a file or folder name")
        ->required();
    cli.Option("--fps", a.Fps, "RATE", "frames per second (29.97 is written as exactly 30000/1001)", "a rate");
    cli.Option("--size", a.Size, "WxH", "the movie's frame size (default 1920x1080)", "a size");
    cli.Option("--wav", a.Wav, "SOUND.wav", "a sound track for the AVI movie", "a WAV file");
    cli.Repeated("--set", a.Settings, "Name=Value", "any render setting by name (see properties)");
    CLI::Option* gap = cli.Option("--gap", a.Gap, "N", "the cell gap (shape erosion) of the first frame's start")
                           ->check(WholeNumber(0, 50));
    CLI::Option* rotation = cli.Option("--rotation", a.Rotation, "N", "the cell rotation the sequence starts from")
                                ->check(WholeNumber(0, 360));
    cli.Option("--gap-step", a.GapStep, "N", "added to the cell gap for every frame")->check(WholeNumber(-20, 20));
    cli.Option("--rotation-step", a.RotationStep, "N", "added to the cell rotation for every frame")
        ->check(WholeNumber(-20, 20));
    CLI::Option* preset = cli.Option("--preset", a.Preset, "NAME",
                                     "\"Default\", \"Strong color enhance on cells\" or \"Unterminated video streams\"",
                                     "a preset name");
    CLI::Option* noThreshold = cli.Flag("--no-threshold", a.NoThreshold, "let every cell change freely from frame to frame");
    CLI::Option* lock = cli.Option("--lock-frames", a.LockFrames, "N", "frames a cell keeps its image at least (10)")
                            ->check(WholeNumber(0, 200));
    CLI::Option* test = cli.Option("--test-threshold", a.TestThreshold, "N", "the lower change threshold (20)")
                            ->check(WholeNumber(0, 300));
    CLI::Option* forced = cli.Option("--forced-threshold", a.ForcedThreshold, "N", "the upper change threshold (50)")
                              ->check(WholeNumber(0, 300));
    cli.Flag("--cell-sequence", a.CellSequence, "cells step through the cell image list from frame to frame");
    cli.Flag("--force-first", a.ForceFirst, "the first frame takes only cell images that start a numbered sequence");
    cli.Flag("--full", a.Full, "full render instead of the fast render mode");
    cli.Option("--project", a.Project, "FILE.mos",
               "every frame with a project's (or template's) settings, as the movie window's \"Load settings from "
               "file\"; --set then changes each frame's mosaic",
               "a project file");
    cli.Option("--grid", a.GridFile, "FILE.grid",
               "a filling grid of merged, empty or grouped cells, as large as the mosaic, for every frame");
    cli.Flag("--autoresize", a.Autoresize,
             "fit the filling grid to each frame's picture: large cells on plain areas, small ones on detail");
    cli.Option("--log", a.LogFile, "FILE", "append the log to FILE", "a file");
    cli.Flag("-v,--verbose", a.Verbose, "show the log on stderr");
    cli.Flag("-q,--quiet", a.Quiet, "show no progress");
    if (auto status = cli.Parse(argc, argv)) return *status;
    // Counts are read after parsing; the bound ints cannot show whether a value came from the
    // command line.
    a.GapGiven = gap->count() > 0;
    a.RotationGiven = rotation->count() > 0;

    TMovieSettings s;
    s.AviOutput = EndsWithAvi(a.Out);
    if (s.AviOutput) s.AviFile = a.Out;
    else s.JpegFolder = a.Out;
    {
        // "640x480" becomes "640 x 480" for FrameSizeFromText. Both halves are then checked for
        // digits and spaces only, and anything else is a usage error.
        std::string size = a.Size;
        const auto x = size.find_first_of("xX");
        if (x == std::string::npos) return cli.UsageError("--size needs WxH, got \"" + a.Size + "\"");
        FrameSizeFromText(size.substr(0, x) + " x " + size.substr(x + 1), s.Width, s.Height);
        if (size.substr(0, x).find_first_not_of("0123456789 ") != std::string::npos ||
            size.substr(x + 1).find_first_not_of("0123456789 ") != std::string::npos)
            return cli.UsageError("--size needs WxH, got \"" + a.Size + "\"");
    }
    const double fps = FrameRateFromText(a.Fps);
    s.Rate = ExactFrameRate(fps);
    // Sound is refused for a JPEG folder; only an AVI carries a track.
    if (!a.Wav.empty() && !s.AviOutput) return cli.UsageError("--wav needs an AVI movie (--out NAME.avi)");
    s.WavFile = a.Wav;
    s.FastRender = !a.Full;
    s.Autoresize = a.Autoresize;
    s.GapStep = a.GapStep;
    s.RotationStep = a.RotationStep;
    // The defaults come first, then the preset, then single options. Explicit values therefore
    // beat the preset: for example "Unterminated video streams" with --lock-frames 5 gives an
    // interval of 5 and thresholds 300 and 300.
    s.Video = {true, 10, 20, 50};
    if (preset->count() && !ApplyPreset(a.Preset, s.Video)) return cli.UsageError("unknown --preset \"" + a.Preset + "\"");
    if (noThreshold->count()) s.Video.UseThreshold = false;
    if (lock->count()) s.Video.MinChangeCellInterval = a.LockFrames;
    if (test->count()) s.Video.MinChangeCellChange = a.TestThreshold;
    if (forced->count()) s.Video.MaxChangeCellChange = a.ForcedThreshold;
    // Derived from the final lower threshold; it is true for the "Unterminated video streams"
    // preset's 300.
    s.Video.MinChangeAtMaximum = s.Video.MinChangeCellChange >= 300;
    s.Video.CellImageSequence = a.CellSequence;
    s.Video.CellImageSequenceFirst = a.ForceFirst;

    TMovieFrameList frames;
    std::error_code ec;
    // A folder is scanned, a single frame picture is taken as is, and anything else is read as a
    // list file. Passing ec keeps is_directory from throwing.
    if (std::filesystem::is_directory(a.Frames, ec)) frames.AddFolder(a.Frames);
    else if (IsMovieFrameName(a.Frames)) frames.AddFiles({a.Frames});
    else if (!frames.AddListFile(a.Frames)) return cli.Failure("cannot read the frame list \"" + a.Frames + "\"");
    s.Frames = frames.Items();

    // Every listed frame must exist as a regular file before anything renders.
    for (const std::string& f : s.Frames)
        if (!std::filesystem::is_regular_file(f, ec)) return cli.Failure("the frame picture \"" + f + "\" does not exist");
    std::vector<std::string> cells;
    if (!a.Cells.empty()) {
        std::string cellError;
        if (!CellFiles(a.Cells, cells, cellError)) return cli.Failure(cellError);
    } else if (a.Project.empty()) {
        return cli.UsageError("--cells is needed (or a --project that names its cell images)");
    }
    // Each assignment is tried once on a throwaway mosaic, so the later ApplySetArgument calls in
    // configure and in the project hook can ignore their results.
    for (const std::string& set : a.Settings) {
        TMosaic scratch;
        if (auto error = ApplySetArgument(scratch, set)) return cli.UsageError(*error);
    }
    if (!a.Project.empty()) return RunProjectMovie(cli, a, s, cells);

    // The settings every frame shares, checked once on a mosaic made like the frames'.
    auto configure = [&](TMosaic& m) {
        SetNeutralCellProcessing(m);
        for (const std::string& set : a.Settings) ApplySetArgument(m, set);
        m.PatternName = FindPatternFile(m.PatternName, WorkFolder());
        m.CellImageFiles = cells;
    };
    TMosaic probe;
    configure(probe);
    if (auto why = CheckMosaicSettings(probe)) return cli.UsageError(*why);
    const std::string why = CheckMovieSettings(s, cells.size(), probe.TargetWidth(), probe.TargetHeight());
    if (!why.empty()) return cli.Failure(why);

    // The grid every frame lays out by: the file's, or with --autoresize one of the mosaic's
    // cell counts that each frame fits anew.
    std::unique_ptr<TFillingGrid> grid;
    if (!a.GridFile.empty()) {
        std::string gridError;
        grid = LoadGridArgument(a.GridFile, gridError);
        if (!grid) return cli.Failure(gridError);
        // A loaded grid must match the probe's cell counts exactly; it is not refitted.
        if (grid->Columns() != probe.CellCountX || grid->Rows() != probe.CellCountY)
            return cli.UsageError("the grid is " + std::to_string(grid->Columns()) + " x " +
                                  std::to_string(grid->Rows()) + " but the mosaic has " +
                                  std::to_string(probe.CellCountX) + " x " + std::to_string(probe.CellCountY) + " cells");
    } else if (a.Autoresize) {
        // The counts are bounded before a grid is allocated for --autoresize.
        if (probe.CellCountX > kMaxGridSide || probe.CellCountY > kMaxGridSide ||
            std::int64_t(probe.CellCountX) * probe.CellCountY > kMaxGridCells)
            return cli.UsageError("--autoresize: too many cells for a filling grid");
        // max(1, …) keeps the grid at least 1 x 1 when the mosaic reports no cells.
        grid = std::make_unique<TFillingGrid>(std::max(1, probe.CellCountX), std::max(1, probe.CellCountY));
    }
    // grid is declared before renderer and so outlives it. It stays null when neither --grid nor
    // --autoresize was given.
    TMosaicFrameRenderer renderer(configure, a.Gap, a.Rotation, grid.get());
    return RunSequence(a, s, renderer, &renderer);
}

} // namespace tess::cli
