/*
 * Measures a cell image library into its signature cache from the command line. It resolves the
 * cell files, then sets the sample grid and the run context as a render pass would before
 * measuring. MeasureCellImages runs with a progress bar, a log route and a stop-signal handler.
 * While it runs, the handler reaches the mosaic through gMeasuring. The report is printed as
 * "name: value" lines on stdout. The exit status tells apart a failure, a stop, unreadable files
 * and a cache that could not be written.
 */
#include "CmdMeasure.h"
#include "CliLanguage.h"

#include "Args.h"

#include "CellFiles.h"
#include "ProgressBar.h"
#include "SetOptions.h"
#include "engine/EngineOptions.h"
#include "engine/library/MeasureCellImages.h"
#include "engine/MosaicProperties.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ImageRead.h"
#include "base/Log.h"
#include "base/SignalScope.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <exception>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tess::cli {

namespace {

// Upper bound for each of the two --grid values.
constexpr int kMaxGridSide = 256;

// Read by the signal handler. It is non-null only while measuring runs, so a signal after that
// does nothing.
std::atomic<TMosaic*> gMeasuring{nullptr};

// Runs in signal context and only asks the mosaic to stop; measuring then returns false and the
// command reports how far it got.
extern "C" void OnMeasureInterrupt(int) {
    if (TMosaic* m = gMeasuring.load()) m->Stop();
}

} // namespace

int RunMeasure(int argc, char** argv) {
    TMosaic mosaic;
    std::string cells, logFile;
    std::vector<int> grid;
    std::vector<std::string> settings;
    int threads = 0;
    bool verbose = false, multiResolution = false, quiet = false;

    TCommandLine cli("measure", "--cells DIR|LISTFILE --grid X Y [--set Name=Value ...] [OPTIONS]",
                     "Measures a cell image library into its signature cache (or finds the cache already made) "
                     "and says how fast, whether the cache was reused, and where it is.");
    cli.Option("--cells", cells, "DIR|LISTFILE", "a folder of cell pictures, or a file naming one a line",
               "a folder or a list file")
        ->required();
    cli.Values("--grid", grid, 2, "X Y", "the grid of samples measured per cell image", "X and Y")
        ->required()
        ->check(WholeNumber(1, kMaxGridSide));
    cli.Repeated("--set", settings, "Name=Value", "a render setting that changes the measuring (see properties)");
    cli.Option("--threads", threads, "N", "threads to measure with; every core when not given")
        ->check(WholeNumber(1, 1024))
        ->default_str("");
    cli.Flag("--multi-resolution", multiResolution, "also measure the halved resolutions that multi-resolution matching compares");
    cli.Option("--log", logFile, "FILE", "append the log to FILE", "a file");
    cli.Flag("-v,--verbose", verbose, "show the log on stderr");
    cli.Flag("-q,--quiet", quiet, "show no progress");
    if (auto status = cli.Parse(argc, argv)) return *status;
    // Settings apply in the order given. The first one that fails ends the command before any file
    // is read.
    for (const std::string& assignment : settings)
        if (auto error = ApplySetArgument(mosaic, assignment)) return cli.UsageError(*error);
    const int gridX = grid[0], gridY = grid[1];

    std::string error;
    if (!CellFiles(cells, mosaic.CellImageFiles, error)) {
        return cli.Failure(error);
    }

    // What the render driver sets before a pass measures its cell images.
    mosaic.SampleCountX = gridX;
    mosaic.SampleCountY = gridY;
    TRenderContext& context = mosaic.Context();
    context.Options.MultiResolutionCompare = multiResolution;
    // A fresh list receives the measured items; the two run fields below set how many items each
    // file yields and how duplicates group.
    mosaic.CellImages = mosaic.NewList();
    context.Run.VariantsPerFile = VariantsPerFileFor(mosaic.CellModificationType);
    context.Run.DuplicateGroupSize = mosaic.ModificationDuplicates ? context.Run.VariantsPerFile : 1;

    // The bar is told whether stderr is a terminal.
    TProgressBar bar(stderr, isatty(fileno(stderr)) != 0);
    if (!quiet) mosaic.FOnProgress = [&bar](TMosaic&, int position, bool&) { bar.Show(position); };
    // Stored before the signal scope opens, so the handler always finds the mosaic while it is
    // installed.
    gMeasuring.store(&mosaic);
    const auto started = std::chrono::steady_clock::now();
    TCellMeasureReport report;
    bool completed = false;
    std::string failure;
    {
        TLogSinkScope logRoute(CommandLogSink(logFile, verbose));
        TStopSignalScope stopSignals(OnMeasureInterrupt);
        try {
            completed = MeasureCellImages(mosaic, threads, &report);
        } catch (const std::exception& e) {
            failure = e.what(); // no cell image could be read
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Cleared only after the signal scope has closed, so the handler can no longer run against a
    // mosaic that is going away.
    gMeasuring.store(nullptr);
    bar.Finish();

    if (!failure.empty()) return cli.Failure(failure);
    if (!completed) {
        // Each file yields one item plus one per variant id, so items divided by that count gives
        // files done. For example, 2 variant ids and 30 items give 10 files. The max guards
        // against a zero divisor.
        std::fprintf(stderr, "%s\n",
                     Translated("Stopped after %d of %d files",
                                report.Items /
                                    std::max(1, int(1 + CellVariantIds(mosaic.EffectiveCellModificationType()).size())),
                                report.Files)
                         .c_str());
        return kExitStopped;
    }
    std::printf("files: %d\n", report.Files);
    std::printf("items: %d\n", report.Items);
    std::printf("seconds: %.3f\n", seconds);
    // Guards against division by zero when the clock shows no time passed.
    std::printf("files per second: %.1f\n", seconds > 0 ? report.Files / seconds : 0.0);
    std::printf("cache reused: %s\n", report.CacheReused ? "yes" : "no");
    std::printf("cache file: %s\n", report.CachePath.empty() ? "(none)" : report.CachePath.c_str());
    // Files that could not be read are left out, and no cache is written for such a library.
    const std::size_t unreadable = mosaic.Context().Run.UnreadableCellImages.size();
    // Returns before the cache check below, since a library with unreadable files has no cache to
    // report.
    if (unreadable > 0) {
        std::printf("unreadable files: %zu\n", unreadable);
        Complain("measure", Translated("%zu of %d cell images could not be read and were left out", unreadable,
                                           mosaic.Context().Run.CellImageFilesTried));
        return kExitDone;
    }
    // A fresh measurement is expected to have written its cache; only a reused cache may skip
    // writing.
    if (!report.CacheReused && !report.CacheWritten) {
        return cli.Failure("the cache file could not be written");
    }
    return kExitDone;
}

} // namespace tess::cli
