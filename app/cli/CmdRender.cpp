#include "CmdRender.h"
#include "CliLanguage.h"
#include "CmdZoom.h"
#include "outputs/Gallery.h"
#include "windows/tools/GalleryForm.h"
#include "outputs/ZoomExport.h"

#include "Args.h"

#include "CellFiles.h"
#include "ProgressBar.h"
#include "SetOptions.h"
#include "engine/draw/AssembleTarget.h"
#include "engine/EngineOptions.h"
#include "engine/MemoryEstimate.h"
#include "engine/MosaicProperties.h"
#include "engine/reports/Reports.h"
#include "engine/text/TextMosaic.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ImageRead.h"
#include "base/Translate.h"
#include "base/Log.h"
#include "base/WorkFolder.h"
#include "patterns/Container.h"
#include "patterns/GridFile.h"
#include "ProjectArgument.h"

#include "patterns/ShippedPatterns.h"
#include "ui/ControlText.h"
#include "windows/tools/fm_Ascii.h"
#include "windows/tools/fm_Text.h"
#include "ui/Dialogs.h"
#include "workspace/Platform.h"
#include "windows/main/RenderCommand.h"
#include "workspace/Settings.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include "base/AtomicFile.h"
#include "base/SignalScope.h"

#include <csignal>
#include <cstdio>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tess::cli {

namespace {

std::atomic<TMosaic*> gRunning{nullptr};

extern "C" void OnInterrupt(int) {
    // Only the lock-free stop flag is touched here; the run ends at its next check.
    if (TMosaic* m = gRunning.load()) m->Stop();
}

// The choice of every cell written to a file after each matching pass (the last pass's
// choice stays): one line per cell, "index image score", -1 for none.
class TChoiceDump {
public:
    explicit TChoiceDump(std::string path) : path_(std::move(path)) {}
    // Dumps the choices of `mosaic`'s passes; the dump must outlive its render.
    void Watch(TMosaic& mosaic) {
        mosaic.FOnStageDone = [this](const TMosaic& m, TStageDone stage) {
            if (stage == TStageDone::CellsMatched && !m.StopRequested()) Dump(m);
        };
    }

    bool Written() const { return written_; }
    const std::string& Error() const { return error_; }

private:
    void Dump(const TMosaic& m) {
        std::string text;
        const int cells = m.SourceCells ? m.SourceCells->Count() : 0;
        for (int g = 0; g < cells; ++g) {
            const std::int32_t score = std::size_t(g) < m.CellScores.size() ? m.CellScores[std::size_t(g)] : 0;
            text += std::to_string(g) + " " + std::to_string(m.SourceCells->GetItem(g)->Assigned) + " " +
                    std::to_string(score) + "\n";
        }
        std::string why;
        written_ = WriteFileAtomic(path_, text, &why);
        if (!written_) error_ = "cannot write \"" + path_ + "\": " + why;
    }

    std::string path_;
    bool written_ = false;
    std::string error_;
};

// Why the source cannot be used (empty when it can): missing, not a file, unreadable, or a
// picture of a common format whose header does not read.
std::string CheckSource(const std::string& name, int* probedWidth = nullptr, int* probedHeight = nullptr) {
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) return "the source image \"" + name + "\" does not exist";
    if (!std::filesystem::is_regular_file(name, ec)) return "the source image \"" + name + "\" is not a file";
    std::ifstream in(name, std::ios::binary);
    if (!in) return "the source image \"" + name + "\" cannot be read: " + std::strerror(errno);
    // Pictures of the common formats are checked by their header here; others when read.
    const TImageFormat format = ImageFormatOfName(name);
    const bool probed = format != TImageFormat::Other;
    const TProbedSize size = ProbeImageSize(name, format);
    if (probed && (!size.Ok || size.Width <= 0 || size.Height <= 0))
        return "the source image \"" + name + "\" is not a readable picture";
    if (probed && probedWidth && probedHeight) {
        *probedWidth = size.Width;
        *probedHeight = size.Height;
    }
    return {};
}

// Why the target cannot be written (empty when it can): a folder by that name, a file that
// cannot be overwritten, or a folder that cannot be made or written to (tried with a scratch
// file, so permissions and read-only file systems answer alike).
std::string CheckTarget(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(name);
    if (fs::is_directory(target, ec)) return "the target \"" + name + "\" is a folder";
    if (fs::exists(target, ec) && ::access(name.c_str(), W_OK) != 0)
        return "the target \"" + name + "\" cannot be overwritten: " + std::strerror(errno);
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return "the target folder \"" + folder.string() + "\" cannot be made: " + ec.message();
    }
    std::string probe = (folder / ".tessarion-write-check-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return "the target folder \"" + folder.string() + "\" is not writable: " + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

// Why a file the render writes besides the target (the log, the assignments) cannot be
// written (empty when it can): a folder by that name, a file that cannot be written, or a
// folder that is missing or not writable. Checked before the render so that an hour's run
// does not end in a lost report.
std::string CheckOutputFile(const std::string& name, const char* what) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file(name);
    const std::string cannot = std::string("cannot write ") + what + " \"" + name + "\": ";
    if (fs::is_directory(file, ec)) return cannot + "it is a folder";
    const bool exists = fs::exists(file, ec);
    if (exists && ::access(name.c_str(), W_OK) != 0) return cannot + std::strerror(errno);
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec)) return cannot + "its folder does not exist";
    if (!exists && ::access(folder.c_str(), W_OK | X_OK) != 0) return cannot + std::strerror(errno);
    return {};
}

} // namespace

// The filling grid named by --grid. It is read before the mosaic is made because a mosaic
// takes its grid for life; its size must then match the cell counts.
std::unique_ptr<TFillingGrid> LoadGridArgument(const std::string& file, std::string& error) {
    auto grid = std::make_unique<TFillingGrid>(1, 1);
    const TGridLoadResult loaded = LoadGridFile(*grid, file, DefaultLockKeys().Project, [] { return true; });
    if (loaded.Status != TGridLoadStatus::Loaded) {
        error = file + ": " + kNotValidGridFile + " " + loaded.Detail;
        return nullptr;
    }
    return grid;
}

namespace {

// What the render command was given besides the settings --set, --source and --target
// apply to the mosaic.
struct TRenderArguments {
    std::string LogFile, Cells, DumpFile, GridFile, Source, Target;
    std::vector<std::string> Settings;
    std::vector<std::string> Controls; // --control: the main window's Render command runs
    std::string Project;               // --project: loaded into the window before the controls
    bool TrustProject = false;
    bool Yes = false, DontOverwrite = false;
    bool Verbose = false, Bands = false, Reports = false, Quiet = false;
    int Threads = 0;
    // The options whose values apply in the order given.
    const CLI::Option* SourceOption = nullptr;
    const CLI::Option* TargetOption = nullptr;
    const CLI::Option* SetOption = nullptr;
    const CLI::Option* ControlOption = nullptr;
    TRenderZoomArguments Zoom;
    std::string Gallery; // --gallery: the web gallery's folder
};

void DeclareRenderOptions(TCommandLine& cli, TRenderArguments& a) {
    a.SourceOption =
        cli.Option("--source", a.Source, "IMG", "the source picture (or --set UseRandomSource=True)", "a picture file");
    cli.Option("--cells", a.Cells, "DIR|LISTFILE", "a folder of cell pictures, or a file naming one a line",
               "a folder or a list file");
    a.TargetOption = cli.Option("--target", a.Target, "OUT",
                                "the result; its extension chooses the format (.jpg, .png, .tif, anything else BMP)",
                                "a file name");
    a.SetOption = cli.Repeated("--set", a.Settings, "Name=Value", "any render setting by name (see properties)");
    a.ControlOption = cli.Repeated("--control", a.Controls, "NAME=VALUE",
                                   "set a control of the main window by its name (eCX=80, cbFastRender=True, "
                                   "tbRepetition=7, cbRotate=Circle) and run the window's Render command; "
                                   "--set then changes the settings it made");
    cli.Option("--project", a.Project, "FILE.mos",
               "a project or template loaded into the main window, then --control, --source and --target, then "
               "the window's Render command", "a project file");
    cli.Flag("--trust-project", a.TrustProject,
             "with --project: write where the project says even outside the work folder and the project's folder");
    cli.Flag("--yes", a.Yes, "with --control: answer Yes to the window's questions (without it a question ends the "
                             "command with exit status 2)");
    cli.Flag("--dont-overwrite", a.DontOverwrite,
             "with --control: an existing target gets the first free name target_0001 ... instead");
    cli.Option("--grid", a.GridFile, "FILE.grid",
               "a filling grid of merged cells, as large as the mosaic (with --control: opened as the grid editor "
               "opens it, the cell counts follow the file)");
    cli.Flag("--bands", a.Bands, "assemble the target one cell row at a time even when it would fit in memory");
    cli.Option("--threads", a.Threads, "N",
               "threads of our own: 0 one per core, 1 none; the picture is the same either way", "a value")
        ->check(WholeNumber(0, 256));
    cli.Flag("--reports", a.Reports,
             "also write Img_Used.txt and Img_matrix.txt in the work folder and <target>_mosaic_export.csv");
    cli.Option("--dump-assignments", a.DumpFile, "FILE",
               "write what matching chose, one line per cell: \"index image score\", image -1 for none",
               "a file");
    cli.Option("--log", a.LogFile, "FILE", "append the log to FILE", "a file");
    cli.Flag("-v,--verbose", a.Verbose, "show the log on stderr");
    cli.Flag("-q,--quiet", a.Quiet, "show no progress");
    DeclareRenderZoomOptions(cli, a.Zoom);
    cli.Option("--gallery", a.Gallery, "DIR",
               "also write a web gallery into DIR: the mosaic with a clickable area per cell, a page and a copy "
               "per picture",
               "a folder");
}

// The arguments applied to the mosaic; an exit status when one of them cannot be.
std::optional<int> ApplyRenderArguments(TCommandLine& cli, const TRenderArguments& a, TMosaic& mosaic) {
    // The main window's neutral cell picture settings; --set still chooses others.
    SetNeutralCellProcessing(mosaic);
    // --source and --target name settings that --set can name too: all apply in the order given.
    for (const auto& [option, value] : cli.InOrder()) {
        if (option == a.SetOption) {
            if (auto error = ApplySetArgument(mosaic, value)) return cli.UsageError(*error);
        } else if (option == a.SourceOption) {
            mosaic.SourceImageFileName = value;
        } else if (option == a.TargetOption) {
            if (value.empty()) return cli.UsageError("--target needs a file name");
            mosaic.TargetImageFileName = value;
        }
    }
    // A text mosaic cuts its letters out of the pictures through the glyphs, as the window's
    // text mosaic does, unless the mask was set by name.
    const bool maskNamed = std::any_of(a.Settings.begin(), a.Settings.end(), [](const std::string& s) {
        return s.size() > 13 && strncasecmp(s.c_str(), "UseAlphaMask=", 13) == 0;
    });
    if (mosaic.UseChars && !mosaic.UseAscii && !mosaic.UseCharsText.empty() && !maskNamed) mosaic.UseAlphaMask = true;
    // A pattern named as in the work folder ("Pat/HEXAGON.MPD") or by its shipped name is found
    // from any current folder.
    mosaic.PatternName = FindPatternFile(mosaic.PatternName, WorkFolder());
    if (a.Bands) mosaic.Context().Options.InMemoryRender = false;
    mosaic.Context().Options.Threads = a.Threads;
    if (a.Reports) {
        // "Generate cell image matrix" and "Generate detailed export file".
        mosaic.Context().Options.MatrixFile = true;
        mosaic.Context().Reports.DetailedExport = true;
        // The used-images list and the matrix go to the work folder.
        if (!MakeFolders(WorkFolder())) return cli.Failure("cannot create the work folder " + WorkFolder());
    }
    return std::nullopt;
}

int Refuse(int status, const std::string& why) {
    Complain("render", TranslateMessage(why));
    return status;
}

// A render that writes a target needs a source and cell images; what the user named must
// exist. (Without a target the stages run as a dry run and write nothing.) The probed size
// of the source, when its header tells it, goes to sourceWidth and sourceHeight.
std::string CheckSourceAndTarget(const TMosaic& mosaic, int& sourceWidth, int& sourceHeight) {
    if (mosaic.TargetImageFileName.empty()) {
        if (!mosaic.SourceImageFileName.empty() && !mosaic.UseRandomSource) return CheckSource(mosaic.SourceImageFileName);
        return {};
    }
    std::string why;
    if (!mosaic.UseRandomSource && mosaic.SourceImageFileName.empty())
        why = "no source image: give --source IMG (or --set UseRandomSource=True)";
    else if (!mosaic.UseRandomSource)
        why = CheckSource(mosaic.SourceImageFileName, &sourceWidth, &sourceHeight);
    // ASCII art draws with the glyphs of its character ramp, made by the render itself.
    if (why.empty() && mosaic.CellImageFiles.empty() && !mosaic.UseAscii) why = "no cell images: give --cells DIR|LISTFILE";
    if (why.empty()) why = CheckTarget(mosaic.TargetImageFileName);
    if (why.empty()) why = CheckTargetSize(mosaic);
    if (why.empty()) why = CheckTargetReplaceable(mosaic);
    return why;
}

// Everything that can be known to fail is refused before the render starts: an exit status
// then, with the reason on stderr.
std::optional<int> CheckBeforeRender(TMosaic& mosaic, const TRenderArguments& a, const TFillingGrid* grid) {
    if (grid && (grid->Columns() != mosaic.CellCountX || grid->Rows() != mosaic.CellCountY)) {
        Complain("render", Translated("the grid is %d x %d but the mosaic has %d x %d cells", grid->Columns(),
                                      grid->Rows(), mosaic.CellCountX, mosaic.CellCountY));
        return 2;
    }
    // Settings that came together (the window's defaults, every --set) are checked as a whole.
    if (auto why = CheckMosaicSettings(mosaic)) return Refuse(2, *why);
    if (!a.Cells.empty()) {
        std::string error;
        if (!CellFiles(a.Cells, mosaic.CellImageFiles, error)) return Refuse(1, error);
    }
    int sourceWidth = 0, sourceHeight = 0;
    if (const std::string why = CheckSourceAndTarget(mosaic, sourceWidth, sourceHeight); !why.empty())
        return Refuse(1, why);
    // A render that cannot fit in memory is refused now, with the figure, rather than
    // failing after minutes of work.
    if (mosaic.UseRandomSource) sourceWidth = mosaic.CellCountX, sourceHeight = mosaic.CellCountY;
    const TMemoryEstimate memory = EstimateRenderMemory(mosaic, sourceWidth, sourceHeight, mosaic.CellImageFiles.size(),
                                                        mosaic.Context().Options.InMemoryRender);
    if (auto why = CheckRenderMemory(memory, UsableMemory())) return Refuse(2, *why);
    for (const auto& [file, what] : {std::pair{a.LogFile, "the log file"}, std::pair{a.DumpFile, "the assignments file"}}) {
        if (file.empty()) continue;
        if (const std::string why = CheckOutputFile(file, what); !why.empty()) return Refuse(1, why);
    }
    return std::nullopt;
}

// The errors of a render, kept to be shown when it ends, and whether --log lost lines.
struct TRenderErrors {
    std::vector<std::string> Lines;
    std::mutex Mutex;
    std::shared_ptr<std::atomic<bool>> LogFailed = std::make_shared<std::atomic<bool>>(false);
};

// Errors always reach the user; everything else only with --verbose or into --log. A failed
// render says why in one line; the errors that led to it stay in the log. The errors of a
// render that goes on are shown when it ends.
LogSink RenderLogSink(const TRenderArguments& a, TRenderErrors& errors) {
    LogSink file = a.LogFile.empty() ? LogSink() : FileLogSink(a.LogFile, errors.LogFailed);
    return [file, verbose = a.Verbose, &errors](std::string_view line) {
        if (file) file(line);
        if (verbose) {
            std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
        } else if (line.rfind("ERROR ", 0) == 0) {
            std::lock_guard lock(errors.Mutex);
            if (errors.Lines.size() < 100) errors.Lines.emplace_back(line);
        }
    };
}

// Runs the render with its log going to `log`; Ctrl-C and a polite kill (SIGTERM) both stop
// it, and its files are then left as they were before it started. 0, or 1 when it failed
// (said on stderr).
int ExecuteInterruptibly(TMosaic& mosaic, TProgressBar& bar, LogSink log) {
    gRunning.store(&mosaic);
    int status = 0;
    {
        TLogSinkScope logRoute(std::move(log));
        TStopSignalScope stopSignals(OnInterrupt);
        try {
            mosaic.Execute();
        } catch (const std::exception& e) {
            bar.Finish();
            Complain("render", TranslateMessage(e.what()));
            status = 1;
        }
        // ASCII art's font colour tile is only needed while the render draws.
        if (mosaic.UseAscii) RemoveFontColourTile();
    }
    gRunning.store(nullptr);
    return status;
}

// Why a gallery is missing (when one was asked for) or incomplete; empty when it was all
// written, or when there is none to check.
std::string GalleryProblem(const TGallery* gallery, bool required) {
    if (!gallery) return {};
    if (gallery->IndexPage().empty()) {
        if (!required) return {};
        return gallery->Error().empty() ? TranslateMessage("no gallery written")
                                        : Translated("no gallery written: %s", TranslateMessage(gallery->Error()).c_str());
    }
    // Its index page is the gallery: one left alone (not ours) means none was written.
    const auto& kept = gallery->PagesKept();
    if (std::find(kept.begin(), kept.end(), gallery->IndexPage()) != kept.end())
        return Translated("no gallery written: \"%s\" was not written by this program and was left as it is",
                          gallery->IndexPage().c_str());
    if (gallery->FilesNotWritten().empty()) return {};
    return Translated("the gallery is incomplete: %zu of its files could not be written (\"%s\" ...)",
                      gallery->FilesNotWritten().size(), gallery->FilesNotWritten().front().c_str());
}

// What a render wrote besides its picture that was lost (a full disk, an unwritable
// folder): the log, the reports, the gallery, the zoom pyramid. One line each; a render with
// any of them is not finished.
std::vector<std::string> LostOutputs(const TMosaic& mosaic, const TRenderArguments& a, const TRenderErrors& errors,
                                     const TGallery* gallery, const TZoomRenderSink* zoom) {
    std::vector<std::string> lost;
    if (mosaic.StopRequested()) return lost;
    if (errors.LogFailed->load()) lost.push_back(Translated("cannot write the log file \"%s\"", a.LogFile.c_str()));
    std::vector<std::string> reports = mosaic.Context().Run.ReportsNotWritten;
    std::sort(reports.begin(), reports.end());
    reports.erase(std::unique(reports.begin(), reports.end()), reports.end());
    for (const std::string& file : reports) lost.push_back(Translated("cannot write \"%s\"", file.c_str()));
    if (const std::string why = GalleryProblem(gallery, true); !why.empty()) lost.push_back(why);
    if (const std::string why = RenderZoomProblem(zoom); !why.empty()) lost.push_back(why);
    return lost;
}

// Pages of a gallery folder this program did not write are left alone: the render says so,
// and goes on as finished when everything else was written.
void ReportKeptPages(const TGallery* gallery) {
    if (!gallery || gallery->PagesKept().empty()) return;
    Complain("render", Translated("pages of the gallery folder this program did not write were left as they are: %zu "
                                  "(\"%s\" ...)",
                                  gallery->PagesKept().size(), gallery->PagesKept().front().c_str()));
}

// What a render that ran says at its end, and its exit status.
int ReportRender(int status, TMosaic& mosaic, const TRenderArguments& a, const TRenderErrors& errors,
                 const TChoiceDump* dumping, const std::string& target, std::size_t strips,
                 std::chrono::steady_clock::time_point started, const std::vector<std::string>& lost) {
    if (status == 0)
        for (const std::string& line : errors.Lines) std::fprintf(stderr, "%s\n", line.c_str());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (status == 0 && dumping && !mosaic.StopRequested() && !dumping->Written()) {
        Complain("render", TranslateMessage(dumping->Error().empty() ? "no cells were matched, nothing to dump"
                                                                     : dumping->Error()));
        status = 1;
    }
    // The run went on without the cell images it could not read: say how many here, which in the log.
    if (status == 0 && !mosaic.Context().Run.UnreadableCellImages.empty()) {
        Complain("render", Translated("%zu of %d cell images could not be read and were left out",
                                      mosaic.Context().Run.UnreadableCellImages.size(),
                                      mosaic.Context().Run.CellImageFilesTried) +
                               TranslateMessage(a.LogFile.empty() ? " (--log FILE lists them)" : " (the log lists them)"));
    }
    if (status == 0 && mosaic.StopRequested()) {
        std::fprintf(stderr, "%s\n", Translated("Stopped after %s", FormatElapsed(elapsed).c_str()).c_str());
        return 130;
    }
    // Never "Finished" over a file that was lost.
    if (status == 0 && !lost.empty()) {
        for (const std::string& line : lost) Complain("render", line);
        status = 1;
    }
    if (status == 0) {
        std::fprintf(stderr, "%s\n", Translated("Finished in %s", FormatElapsed(elapsed).c_str()).c_str());
        if (strips > 1)
            std::printf("%s ... %s\n", StripFileName(target, 1, int(strips)).c_str(),
                        StripFileName(target, int(strips), int(strips)).c_str());
        else if (!target.empty())
            std::printf("%s\n", target.c_str());
        if (mosaic.Context().Options.MatrixFile) {
            const std::string& folder = mosaic.Context().OutputFolder;
            std::printf("%sImg_Used.txt\n%sImg_matrix.txt\n", folder.c_str(), folder.c_str());
            if (!target.empty()) std::printf("%s_mosaic_export.csv\n", target.c_str());
        }
    }
    return status;
}


// ---- The main window's Render command, without a screen -------------------------------------

// A question of the window that --yes did not allow.
struct TQuestionRefused {
    std::string Text;
};

// The window's message boxes on a terminal: messages are kept to be printed, questions are
// answered Yes with --yes and otherwise end the command.
class TCliDialogs final : public IDialogs {
public:
    explicit TCliDialogs(bool yes) : yes_(yes) {}
    void ShowError(const std::string& text) override { Messages.push_back(TranslateMessage(text)); }
    void ShowInformation(const std::string& text) override { Messages.push_back(TranslateMessage(text)); }
    bool AskYesNo(const std::string& text) override {
        if (!yes_) throw TQuestionRefused{TranslateMessage(text)};
        Answered.push_back(TranslateMessage(text));
        return true;
    }
    std::optional<std::string> OpenFile(const TFileDialogOptions&) override { return std::nullopt; }
    std::optional<std::vector<std::string>> OpenFiles(const TFileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> SaveFile(const TFileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> SelectFolder(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<std::uint32_t> PickColor(std::uint32_t) override { return std::nullopt; }

    std::vector<std::string> Messages;
    std::vector<std::string> Answered;

private:
    bool yes_;
};

// A message box's text on one line: its line breaks become blanks.
std::string OneLine(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::atomic<bool> gWindowInterrupted{false};
extern "C" void OnWindowInterrupt(int) { gWindowInterrupted.store(true); }

// Progress of the window's render on stderr; an interrupt stops it.
class TCliRenderProgress final : public IRenderProgress {
public:
    TCliRenderProgress(TProgressBar& bar, bool quiet) : bar_(bar), quiet_(quiet) {}
    void Progress(int position) override {
        if (!quiet_) bar_.Show(position);
        if (gWindowInterrupted.load() && Command) Command->Stop();
    }
    TRenderCommand* Command = nullptr;

private:
    TProgressBar& bar_;
    bool quiet_;
};

int RunWindowRender(TCommandLine& cli, const TRenderArguments& a) {
    // --set values are checked before anything runs.
    {
        TMosaic scratch;
        for (const std::string& assignment : a.Settings)
            if (auto error = ApplySetArgument(scratch, assignment)) return cli.UsageError(*error);
    }
    TCliDialogs dialogs(a.Yes);
    TProgressBar bar(stderr, isatty(fileno(stderr)) != 0);
    TCliRenderProgress progress(bar, a.Quiet);
    THeadlessHooks hooks;
    hooks.Progress = &progress;
    hooks.DontOverwrite = a.DontOverwrite;
    hooks.BeforeExecute = [&a](TMosaic& m) {
        for (const std::string& assignment : a.Settings) ApplySetArgument(m, assignment);
        m.PatternName = FindPatternFile(m.PatternName, WorkFolder());
        if (a.Bands) m.Context().Options.InMemoryRender = false;
        m.Context().Options.Threads = a.Threads;
    };
    // The gallery of the window's thumbnail pages goes into --gallery DIR when given.
    hooks.AdjustGallery = [&a](TGallerySettings& s) {
        if (!a.Gallery.empty()) s.DestDir = a.Gallery;
    };
    THeadlessProgram program("settings", dialogs, std::move(hooks));
    TfmMainMosaic& form = program.Form;
    const std::vector<TForm*> forms = program.Windows.ControlForms();

    try {
        if (!a.Project.empty()) {
            TProjectArgument project{a.Project, a.TrustProject, !a.Target.empty()};
            std::vector<std::string> notes;
            if (auto error = LoadProjectArgument(project, program, notes)) return Refuse(2, *error);
            for (const std::string& note : notes)
                std::fprintf(stderr, "%s: %s\n", a.Project.c_str(), TranslateMessage(note).c_str());
        }
        if (!a.Cells.empty()) {
            std::vector<std::string> files;
            std::string error;
            if (!CellFiles(a.Cells, files, error)) return Refuse(1, error);
            form.mFileImages.SetItems(files);
        }
        // Controls, --source and --target apply in the order given.
        for (const auto& [option, value] : cli.InOrder()) {
            if (option == a.ControlOption) {
                if (auto error = SetFormControl(std::span<TForm* const>(forms), value)) return cli.UsageError(*error);
            } else if (option == a.SourceOption) {
                form.ChooseSource(value);
            } else if (option == a.TargetOption) {
                form.eTarget.SetText(value);
            }
        }
        if (!a.GridFile.empty())
            if (auto error = OpenFillingGrid(form, a.GridFile, dialogs)) return cli.UsageError(*error);
        if (!a.Gallery.empty()) form.cbGenerateThumbnail.SetChecked(true);
        // A project's number the window would refuse is refused here by its control's name.
        if (auto refused = RefusedWholeNumberField(form)) return cli.UsageError(*refused);
        // A source that was read and found damaged fails as an unreadable input does.
        if (const std::string problem = form.SourceProblem(); !problem.empty() && !form.cbUseRandomSource.Checked())
            return Refuse(1, problem);

        TRenderErrors errors;
        TRenderCommand& command = program.Windows.Render;
        progress.Command = &command;

        bool started = false;
        const TRenderResult& result = [&]() -> const TRenderResult& {
            TLogSinkScope logRoute(RenderLogSink(a, errors));
            TStopSignalScope stopSignals(OnWindowInterrupt);
            started = command.Start(1);
            return command.Wait();
        }();
        bar.Finish();

        for (const std::string& text : dialogs.Answered)
            std::fprintf(stderr, "%s\n", Translated("Yes: %s", OneLine(text).c_str()).c_str());
        if (!started) {
            const std::string why = dialogs.Messages.empty() ? "the render did not start" : dialogs.Messages.back();
            return Refuse(2, OneLine(why));
        }
        for (const std::string& line : errors.Lines) std::fprintf(stderr, "%s\n", line.c_str());
        if (result.Failed) return Refuse(1, result.Error);
        if (result.Stopped) {
            std::fprintf(stderr, "%s\n", Translated("Stopped after %s", result.Elapsed.c_str()).c_str());
            return kExitStopped;
        }
        // Never "Finished" over a lost log or gallery file.
        std::vector<std::string> lost;
        if (errors.LogFailed->load()) lost.push_back(Translated("cannot write the log file \"%s\"", a.LogFile.c_str()));
        const TGallery& gallery = program.Windows.Gallery;
        if (const std::string why = GalleryProblem(&gallery, form.cbGenerateThumbnail.Checked()); !why.empty())
            lost.push_back(why);
        if (!lost.empty()) {
            for (const std::string& line : lost) Complain("render", line);
            return kExitFailed;
        }
        ReportKeptPages(&gallery);
        if (!result.UnreadableCellImages.empty())
            Complain("render", Translated("%zu of %d cell images could not be read and were left out",
                                          result.UnreadableCellImages.size(), result.CellImageFilesTried) +
                                   TranslateMessage(a.LogFile.empty() ? " (--log FILE lists them)" : " (the log lists them)"));
        std::fprintf(stderr, "%s\n", Translated("Finished in %s", result.Elapsed.c_str()).c_str());
        const int strips = std::max(1, form.seMulti.Value());
        for (const std::string& target : result.Targets) {
            if (strips > 1)
                std::printf("%s ... %s\n", StripFileName(target, 1, strips).c_str(),
                            StripFileName(target, strips, strips).c_str());
            else
                std::printf("%s\n", target.c_str());
        }
        return kExitDone;
    } catch (const TQuestionRefused& q) {
        Complain("render", Translated("the window asks (give --yes to answer Yes): %s", OneLine(q.Text).c_str()));
        return kExitUsage;
    }
}

} // namespace

int RunRender(int argc, char** argv) {
    TRenderArguments a;
    TCommandLine cli("render", "--source IMG --cells DIR|LISTFILE --target OUT [--set Name=Value ...] [OPTIONS]",
                     "Renders a mosaic. Every setting starts from the main window's defaults; --set changes any "
                     "of them by name. Without --target the stages run as a dry run that writes nothing.");
    DeclareRenderOptions(cli, a);
    // Every argument is checked before anything runs.
    if (auto status = cli.Parse(argc, argv)) return *status;
    // --control: the main window's own Render command.
    if (!a.Controls.empty() || !a.Project.empty()) return RunWindowRender(cli, a);

    // A mosaic takes its grid for life: the grid is read first.
    std::unique_ptr<TFillingGrid> grid;
    if (!a.GridFile.empty()) {
        std::string gridError;
        grid = LoadGridArgument(a.GridFile, gridError);
        if (!grid) return cli.Failure(gridError);
    }
    // A gallery of pictures in file-name order with more pictures than cells is a series of
    // sheets, as the window makes it: each sheet shows the next pictures until all are shown.
    // Every sheet is a fresh mosaic of the same arguments.
    int sheets = 1, perSheet = 0, usedSoFar = 0, status = kExitDone;
    std::unique_ptr<TZoomRenderSink> zoom;
    // One gallery for the series: its pages are numbered on from sheet to sheet.
    TGallery gallery;
    for (int sheet = 1; sheet <= sheets && status == kExitDone; ++sheet) {
        TMosaic mosaic(grid.get());
        if (auto refused = ApplyRenderArguments(cli, a, mosaic)) return *refused;
        if (auto refused = CheckBeforeRender(mosaic, a, grid.get())) return *refused;
        if (sheet == 1 && !a.Gallery.empty() && mosaic.UseFileNameOrder &&
            std::int64_t(mosaic.CellImageFiles.size()) > mosaic.CellCount()) {
            perSheet = int(std::min<std::int64_t>(mosaic.CellCount(), INT32_MAX));
            sheets = SheetCount(std::int64_t(mosaic.CellImageFiles.size()), perSheet);
        }
        if (perSheet > 0) {
            mosaic.ImageLimit = perSheet;
            mosaic.ImageLimitStart = usedSoFar;
            mosaic.ImageNumber = sheet - 1;
            mosaic.ImageCountTotal = sheets;
            mosaic.TargetImageFileName = SheetFileName(mosaic.TargetImageFileName, sheet);
        }
        const std::string target = mosaic.TargetImageFileName;
        const std::vector<int> strips = StripRows(mosaic.CellCountY, mosaic.NumberOfParts);

        // The pyramid and the assignment dump are of the first sheet.
        if (sheet == 1) {
            std::string zoomError;
            zoom = StartRenderZoom(a.Zoom, mosaic, zoomError);
            if (!zoomError.empty()) return cli.UsageError(zoomError);
        }

        // The web gallery: fed by every cell drawn, written when the render is done.
        if (!a.Gallery.empty()) {
            gallery.Settings.DestDir = a.Gallery;
            mosaic.Context().Options.HtmlThumbnail = true;
            mosaic.Context().Gallery = &gallery;
        }

        std::unique_ptr<TChoiceDump> dumping;
        if (!a.DumpFile.empty() && sheet == 1) {
            dumping = std::make_unique<TChoiceDump>(a.DumpFile);
            dumping->Watch(mosaic);
        }
        TRenderErrors errors;
        TProgressBar bar(stderr, isatty(fileno(stderr)) != 0);
        if (!a.Quiet) mosaic.FOnProgress = [&bar](TMosaic&, int position, bool&) { bar.Show(position); };

        const auto started = std::chrono::steady_clock::now();
        const int executed = ExecuteInterruptibly(mosaic, bar, RenderLogSink(a, errors));
        bar.Finish();
        const TGallery* galleryMade = a.Gallery.empty() ? nullptr : &gallery;
        const std::vector<std::string> lost =
            executed == kExitDone ? LostOutputs(mosaic, a, errors, galleryMade, sheet == 1 ? zoom.get() : nullptr)
                                  : std::vector<std::string>{};
        status = ReportRender(executed, mosaic, a, errors, dumping.get(), target, strips.size(), started, lost);
        if (status != kExitDone) break;
        ReportKeptPages(galleryMade);
        if (galleryMade) std::printf("%s\n", gallery.IndexPage().c_str());
        // After the first sheet the series counts the pictures a sheet really took.
        const int used = mosaic.Context().Run.CellsAssigned;
        usedSoFar += used;
        if (sheet == 1 && perSheet > 0 && used > 0) {
            perSheet = used;
            sheets = SheetCount(std::int64_t(mosaic.CellImageFiles.size()), used);
        }
    }
    if (status == kExitDone) PrintRenderZoom(zoom.get());
    return status;
}

} // namespace tess::cli
