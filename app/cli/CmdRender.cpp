#include "CmdRender.h"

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
#include "base/Log.h"
#include "base/WorkFolder.h"
#include "layout/Container.h"
#include "layout/GridFile.h"

#include <atomic>
#include <chrono>
#include "base/AtomicFile.h"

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
#include <string>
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

// The program's stages, with the choice of every cell written to a file after each matching
// pass (the last pass's choice stays): one line per cell, "index image score", -1 for none.
class TDumpingStages final : public IMosaicStages {
public:
    explicit TDumpingStages(std::string path) : path_(std::move(path)) {}
    void PrepareSource(TMosaic& m) override { inner_->PrepareSource(m); }
    void PrepareLayout(TMosaic& m) override { inner_->PrepareLayout(m); }
    void FreeLayout(TMosaic& m) override { inner_->FreeLayout(m); }
    void PrepareImages(TMosaic& m) override { inner_->PrepareImages(m); }
    void MatchCells(TMosaic& m) override {
        inner_->MatchCells(m);
        if (!m.StopRequested()) Dump(m);
    }
    void ResetDrawingCounters(TMosaic& m) override { inner_->ResetDrawingCounters(m); }
    void FillMosaic(TMosaic& m) override { inner_->FillMosaic(m); }
    void WriteThumbnailPage(TMosaic& m) override { inner_->WriteThumbnailPage(m); }
    void WriteMatrixFile(TMosaic& m) override { inner_->WriteMatrixFile(m); }
    void ResetMatrixList(TMosaic& m) override { inner_->ResetMatrixList(m); }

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

    std::unique_ptr<IMosaicStages> inner_ = MakeMosaicStages();
    std::string path_;
    bool written_ = false;
    std::string error_;
};

std::string LowerExtension(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Why the source cannot be used (empty when it can): missing, not a file, unreadable, or a
// picture of a common format whose header does not read.
std::string CheckSource(const std::string& name, int* probedWidth = nullptr, int* probedHeight = nullptr) {
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) return "the source image \"" + name + "\" does not exist";
    if (!std::filesystem::is_regular_file(name, ec)) return "the source image \"" + name + "\" is not a file";
    std::ifstream in(name, std::ios::binary);
    if (!in) return "the source image \"" + name + "\" cannot be read: " + std::strerror(errno);
    const std::string ext = LowerExtension(name);
    TProbedSize size;
    bool probed = true;
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif") {
        const TJpegHeaderSize j = ReadJpegHeaderSize(name);
        size = {j.Found, j.Width, j.Height};
    } else if (ext == ".png") {
        size = ProbePngSize(name);
    } else if (ext == ".bmp" || ext == ".dib") {
        size = ProbeBmpSize(name);
    } else if (ext == ".tif" || ext == ".tiff") {
        size = ProbeTiffSize(name);
    } else {
        probed = false;
    }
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

int RunRender(int argc, char** argv) {
    std::string logFile, cells, dumpFile, gridFile, sourceArgument, targetArgument;
    std::vector<std::string> settings;
    bool verbose = false, bands = false, reports = false, quiet = false;
    int threads = 0;

    TCommandLine cli("render", "--source IMG --cells DIR|LISTFILE --target OUT [--set Name=Value ...] [OPTIONS]",
                     "Renders a mosaic. Every setting starts from the main window's defaults; --set changes any "
                     "of them by name. Without --target the stages run as a dry run that writes nothing.");
    const CLI::Option* sourceOption =
        cli.Option("--source", sourceArgument, "IMG", "the source picture (or --set UseRandomSource=True)", "a picture file");
    cli.Option("--cells", cells, "DIR|LISTFILE", "a folder of cell pictures, or a file naming one a line",
               "a folder or a list file");
    const CLI::Option* targetOption =
        cli.Option("--target", targetArgument, "OUT",
                   "the result; its extension chooses the format (.jpg, .png, .tif, anything else BMP)",
                   "a file name");
    const CLI::Option* setOption =
        cli.Repeated("--set", settings, "Name=Value", "any render setting by name (see properties)");
    cli.Option("--grid", gridFile, "FILE.grid", "a filling grid of merged cells, as large as the mosaic");
    cli.Flag("--bands", bands, "assemble the target one cell row at a time even when it would fit in memory");
    cli.Option("--threads", threads, "N",
               "threads of our own: 0 one per core, 1 none; the picture is the same either way", "a value")
        ->check(WholeNumber(0, 256));
    cli.Flag("--reports", reports,
             "also write Img_Used.txt and Img_matrix.txt in the work folder and <target>_mosaic_export.csv");
    cli.Option("--dump-assignments", dumpFile, "FILE",
               "write what matching chose, one line per cell: \"index image score\", image -1 for none",
               "a file");
    cli.Option("--log", logFile, "FILE", "append the log to FILE", "a file");
    cli.Flag("-v,--verbose", verbose, "show the log on stderr");
    cli.Flag("-q,--quiet", quiet, "show no progress");
    // Every argument is checked before anything runs.
    if (auto status = cli.Parse(argc, argv)) return *status;

    std::unique_ptr<TFillingGrid> grid;
    if (!gridFile.empty()) {
        std::string gridError;
        grid = LoadGridArgument(gridFile, gridError);
        if (!grid) return cli.Failure(gridError);
    }
    TMosaic mosaic(grid.get());
    // The main window's neutral cell picture settings; --set still chooses others.
    ApplyWindowDefaults(mosaic);
    // --source and --target name settings that --set can name too: all apply in the order given.
    for (const auto& [option, value] : cli.InOrder()) {
        if (option == setOption) {
            if (auto error = ApplySetArgument(mosaic, value)) return cli.UsageError(*error);
        } else if (option == sourceOption) {
            mosaic.SourceImageFileName = value;
        } else if (option == targetOption) {
            if (value.empty()) return cli.UsageError("--target needs a file name");
            mosaic.TargetImageFileName = value;
        }
    }
    if (bands) mosaic.Context().Options.InMemoryRender = false;
    mosaic.Context().Options.Threads = threads;
    if (reports) {
        // "Generate cell image matrix" and "Generate detailed export file".
        mosaic.Context().Options.MatrixFile = true;
        mosaic.Context().Reports.DetailedExport = true;
        // The used-images list and the matrix go to the work folder.
        if (!MakeFolders(WorkFolder())) return cli.Failure("cannot create the work folder " + WorkFolder());
    }

    if (grid && (grid->Columns() != mosaic.CellCountX || grid->Rows() != mosaic.CellCountY)) {
        std::fprintf(stderr, "tessarion-cli render: the grid is %d x %d but the mosaic has %d x %d cells\n",
                     grid->Columns(), grid->Rows(), mosaic.CellCountX, mosaic.CellCountY);
        return 2;
    }
    // Settings that came together (the window's defaults, every --set) are checked as a whole.
    if (auto why = CheckMosaicSettings(mosaic)) {
        std::fprintf(stderr, "tessarion-cli render: %s\n", why->c_str());
        return 2;
    }
    if (!cells.empty()) {
        std::string error;
        if (!CellFiles(cells, mosaic.CellImageFiles, error)) {
            std::fprintf(stderr, "tessarion-cli render: %s\n", error.c_str());
            return 1;
        }
    }
    // A render that writes a target needs a source and cell images; what the user named must
    // exist. (Without a target the stages run as a dry run and write nothing.)
    int sourceWidth = 0, sourceHeight = 0;
    if (!mosaic.TargetImageFileName.empty()) {
        std::string why;
        if (!mosaic.UseRandomSource && mosaic.SourceImageFileName.empty())
            why = "no source image: give --source IMG (or --set UseRandomSource=True)";
        else if (!mosaic.UseRandomSource)
            why = CheckSource(mosaic.SourceImageFileName, &sourceWidth, &sourceHeight);
        // ASCII art draws with the glyphs of its character ramp, made by the render itself.
        if (why.empty() && mosaic.CellImageFiles.empty() && !mosaic.UseAscii)
            why = "no cell images: give --cells DIR|LISTFILE";
        if (why.empty()) why = CheckTarget(mosaic.TargetImageFileName);
        if (why.empty()) why = CheckTargetSize(mosaic);
        if (!why.empty()) {
            std::fprintf(stderr, "tessarion-cli render: %s\n", why.c_str());
            return 1;
        }
    } else if (!mosaic.SourceImageFileName.empty() && !mosaic.UseRandomSource) {
        if (const std::string why = CheckSource(mosaic.SourceImageFileName); !why.empty()) {
            std::fprintf(stderr, "tessarion-cli render: %s\n", why.c_str());
            return 1;
        }
    }
    // A render that cannot fit in memory is refused now, with the figure, rather than
    // failing after minutes of work.
    if (mosaic.UseRandomSource) sourceWidth = mosaic.CellCountX, sourceHeight = mosaic.CellCountY;
    const TMemoryEstimate memory = EstimateRenderMemory(mosaic, sourceWidth, sourceHeight, mosaic.CellImageFiles.size(),
                                                        mosaic.Context().Options.InMemoryRender);
    if (auto why = CheckRenderMemory(memory, UsableMemory())) {
        std::fprintf(stderr, "tessarion-cli render: %s\n", why->c_str());
        return 2;
    }
    for (const auto& [file, what] : {std::pair{logFile, "the log file"}, std::pair{dumpFile, "the assignments file"}}) {
        if (file.empty()) continue;
        if (const std::string why = CheckOutputFile(file, what); !why.empty()) {
            std::fprintf(stderr, "tessarion-cli render: %s\n", why.c_str());
            return 1;
        }
    }
    const std::string target = mosaic.TargetImageFileName;
    const std::vector<int> strips = StripRows(mosaic.CellCountY, mosaic.NumberOfParts);

    std::unique_ptr<TDumpingStages> dumping;
    if (!dumpFile.empty()) {
        dumping = std::make_unique<TDumpingStages>(dumpFile);
        mosaic.SetStages(dumping.get());
    }

    // Errors always reach the user; everything else only with --verbose or into --log.
    LogSink file = logFile.empty() ? LogSink() : FileLogSink(logFile);
    // A failed render says why in one line; the errors that led to it stay in the log. The
    // errors of a render that goes on are shown when it ends.
    std::vector<std::string> errorLines;
    std::mutex errorMutex;
    SetLogSink([file, verbose, &errorLines, &errorMutex](std::string_view line) {
        if (file) file(line);
        if (verbose) {
            std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
        } else if (line.rfind("ERROR ", 0) == 0) {
            std::lock_guard lock(errorMutex);
            if (errorLines.size() < 100) errorLines.emplace_back(line);
        }
    });

    TProgressBar bar(stderr, isatty(fileno(stderr)) != 0);
    if (!quiet) mosaic.FOnProgress = [&bar](TMosaic&, int position, bool&) { bar.Show(position); };

    const auto started = std::chrono::steady_clock::now();
    gRunning.store(&mosaic);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Ctrl-C and a polite kill (SIGTERM) both stop the render; its files are then left as
    // they were before it started.
    struct sigaction previous {}, previousTerm {};
    sigaction(SIGINT, &action, &previous);
    sigaction(SIGTERM, &action, &previousTerm);

    int status = 0;
    try {
        mosaic.Execute();
    } catch (const std::exception& e) {
        bar.Finish();
        std::fprintf(stderr, "tessarion-cli render: %s\n", e.what());
        status = 1;
    }
    // ASCII art's font colour tile is only needed while the render draws.
    if (mosaic.UseAscii) RemoveFontColourTile();
    sigaction(SIGINT, &previous, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    gRunning.store(nullptr);
    bar.Finish();
    SetLogSink({});

    if (status == 0)
        for (const std::string& line : errorLines) std::fprintf(stderr, "%s\n", line.c_str());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (status == 0 && dumping && !mosaic.StopRequested() && !dumping->Written()) {
        std::fprintf(stderr, "tessarion-cli render: %s\n",
                     dumping->Error().empty() ? "no cells were matched, nothing to dump" : dumping->Error().c_str());
        status = 1;
    }
    // The run went on without the cell images it could not read: say how many here, which in the log.
    if (status == 0 && !mosaic.Context().Run.UnreadableCellImages.empty()) {
        std::fprintf(stderr, "tessarion-cli render: %zu of %d cell images could not be read and were left out%s\n",
                     mosaic.Context().Run.UnreadableCellImages.size(), mosaic.Context().Run.CellImageFilesTried,
                     logFile.empty() ? " (--log FILE lists them)" : " (the log lists them)");
    }
    if (status == 0 && mosaic.StopRequested()) {
        std::fprintf(stderr, "Stopped after %s\n", FormatElapsed(elapsed).c_str());
        return 130;
    }
    if (status == 0) {
        std::fprintf(stderr, "Finished in %s\n", FormatElapsed(elapsed).c_str());
        if (strips.size() > 1)
            std::printf("%s ... %s\n", StripFileName(target, 1, int(strips.size())).c_str(),
                        StripFileName(target, int(strips.size()), int(strips.size())).c_str());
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

} // namespace tess::cli
