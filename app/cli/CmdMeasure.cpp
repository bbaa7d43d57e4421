#include "CmdMeasure.h"

#include "CellFiles.h"
#include "ProgressBar.h"
#include "engine/EngineOptions.h"
#include "engine/library/MeasureCellImages.h"
#include "engine/MosaicProperties.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ImageRead.h"
#include "base/Log.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tess::cli {

namespace {

constexpr int kMaxGridSide = 256;

std::atomic<TMosaic*> gMeasuring{nullptr};

extern "C" void OnMeasureInterrupt(int) {
    if (TMosaic* m = gMeasuring.load()) m->Stop();
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "tessarion-cli measure: %s\n", message.c_str());
    std::fprintf(stderr,
                 "usage: tessarion-cli measure --cells DIR|LISTFILE --grid X Y [--set Name=Value ...]\n"
                 "       [--multi-resolution] [--threads N] [--log FILE] [--verbose]\n");
    return 2;
}

bool ParseInt(const std::string& text, int low, int high, int& out) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const int v = std::stoi(text);
    if (v < low || v > high) return false;
    out = v;
    return true;
}

} // namespace

int RunMeasure(int argc, char** argv) {
    TMosaic mosaic;
    std::string cells, logFile;
    int gridX = 0, gridY = 0, threads = 0;
    bool verbose = false, multiResolution = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cells") {
            if (i + 1 >= argc) return Usage("--cells needs a folder or a list file");
            cells = argv[++i];
        } else if (arg == "--grid") {
            if (i + 2 >= argc) return Usage("--grid needs X and Y");
            if (!ParseInt(argv[i + 1], 1, kMaxGridSide, gridX) || !ParseInt(argv[i + 2], 1, kMaxGridSide, gridY))
                return Usage("--grid needs two whole numbers from 1 to " + std::to_string(kMaxGridSide) + ", got \"" +
                             std::string(argv[i + 1]) + " " + argv[i + 2] + "\"");
            i += 2;
        } else if (arg == "--set") {
            if (i + 1 >= argc) return Usage("--set needs Name=Value");
            const std::string assignment = argv[++i];
            const auto eq = assignment.find('=');
            if (eq == std::string::npos || eq == 0) return Usage("--set needs Name=Value, got \"" + assignment + "\"");
            const TPropertyInfo* p = FindMosaicProperty(assignment.substr(0, eq));
            if (!p) return Usage("unknown property \"" + assignment.substr(0, eq) + "\" (see tessarion-cli properties)");
            if (auto error = SetPropertyText(mosaic, *p, assignment.substr(eq + 1))) return Usage(*error);
        } else if (arg == "--threads") {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], 1, 1024, threads)) return Usage("--threads needs a number from 1 to 1024");
            ++i;
        } else if (arg == "--multi-resolution") {
            multiResolution = true;
        } else if (arg == "--log") {
            if (i + 1 >= argc) return Usage("--log needs a file");
            logFile = argv[++i];
        } else if (arg == "--verbose" || arg == "-v") {
            verbose = true;
        } else {
            return Usage("unknown argument \"" + arg + "\"");
        }
    }
    if (cells.empty()) return Usage("--cells is required");
    if (gridX == 0) return Usage("--grid is required");

    std::string error;
    if (!CellFiles(cells, mosaic.CellImageFiles, error)) {
        std::fprintf(stderr, "tessarion-cli measure: %s\n", error.c_str());
        return 1;
    }

    LogSink file = logFile.empty() ? LogSink() : FileLogSink(logFile);
    SetLogSink([file, verbose](std::string_view line) {
        if (file) file(line);
        if (verbose || line.rfind("ERROR ", 0) == 0) std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
    });

    // What the render driver sets before a pass measures its cell images.
    mosaic.SampleCountX = gridX;
    mosaic.SampleCountY = gridY;
    TRenderContext& context = mosaic.Context();
    context.Options.MultiResolutionCompare = multiResolution;
    mosaic.CellImages = mosaic.NewList();
    context.Run.VariantsPerFile = VariantsPerFileFor(mosaic.CellModificationType);
    context.Run.DuplicateGroupSize = mosaic.ModificationDuplicates ? context.Run.VariantsPerFile : 1;

    TProgressBar bar(stderr, isatty(fileno(stderr)) != 0);
    mosaic.FOnProgress = [&bar](TMosaic&, int position, bool&) { bar.Show(position); };
    gMeasuring.store(&mosaic);
    struct sigaction action {};
    action.sa_handler = OnMeasureInterrupt;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    sigaction(SIGINT, &action, &previous);

    const auto started = std::chrono::steady_clock::now();
    TCellMeasureReport report;
    const bool completed = MeasureCellImages(mosaic, threads, &report);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    sigaction(SIGINT, &previous, nullptr);
    gMeasuring.store(nullptr);
    bar.Finish();
    SetLogSink({});

    if (!completed) {
        std::fprintf(stderr, "Stopped after %d of %d files\n",
                     report.Items / std::max(1, int(1 + CellVariantIds(mosaic.CellModificationType).size())),
                     report.Files);
        return 130;
    }
    std::printf("files: %d\n", report.Files);
    std::printf("items: %d\n", report.Items);
    std::printf("seconds: %.3f\n", seconds);
    std::printf("files per second: %.1f\n", seconds > 0 ? report.Files / seconds : 0.0);
    std::printf("cache reused: %s\n", report.CacheReused ? "yes" : "no");
    std::printf("cache file: %s\n", report.CachePath.empty() ? "(none)" : report.CachePath.c_str());
    if (!report.CacheReused && !report.CacheWritten) {
        std::fprintf(stderr, "tessarion-cli measure: the cache file could not be written\n");
        return 1;
    }
    return 0;
}

} // namespace tess::cli
