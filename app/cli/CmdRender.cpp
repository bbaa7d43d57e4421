#include "CmdRender.h"

#include "ProgressBar.h"
#include "SetOptions.h"
#include "engine/MosaicProperties.h"
#include "engine/U_MosaicComp.h"
#include "imaging/Log.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace tess::cli {

namespace {

std::atomic<TMosaic*> gRunning{nullptr};

extern "C" void OnInterrupt(int) {
    // Only the lock-free stop flag is touched here; the run ends at its next check.
    if (TMosaic* m = gRunning.load()) m->Stop();
}

int Usage(const char* message) {
    std::fprintf(stderr, "tessarion-cli render: %s\n", message);
    std::fprintf(stderr, "usage: tessarion-cli render [--set Name=Value ...] [--log FILE] [--verbose]\n");
    return 2;
}

} // namespace

int RunProperties(int argc, char** argv) {
    (void)argv;
    if (argc > 1) {
        std::fprintf(stderr, "tessarion-cli properties: takes no arguments\n");
        return 2;
    }
    TMosaic fresh;
    for (const TPropertyInfo& p : MosaicProperties()) {
        std::string value = GetPropertyText(fresh, p);
        if (p.Type == TPropertyType::String) value = "\"" + value + "\"";
        std::printf("%s %s %s\n", std::string(p.Name).c_str(), std::string(PropertyTypeName(p.Type)).c_str(),
                    value.c_str());
    }
    return 0;
}

int RunRender(int argc, char** argv) {
    TMosaic mosaic;
    std::string logFile;
    bool verbose = false;

    // Every argument is checked before anything runs.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--set") {
            if (i + 1 >= argc) return Usage("--set needs Name=Value");
            if (auto error = ApplySetArgument(mosaic, argv[++i])) {
                std::fprintf(stderr, "tessarion-cli render: %s\n", error->c_str());
                return 2;
            }
        } else if (arg == "--log") {
            if (i + 1 >= argc) return Usage("--log needs a file");
            logFile = argv[++i];
        } else if (arg == "--verbose" || arg == "-v") {
            verbose = true;
        } else {
            return Usage(("unknown argument \"" + arg + "\"").c_str());
        }
    }

    // Errors always reach the user; everything else only with --verbose or into --log.
    LogSink file = logFile.empty() ? LogSink() : FileLogSink(logFile);
    SetLogSink([file, verbose](std::string_view line) {
        if (file) file(line);
        if (verbose || line.rfind("ERROR ", 0) == 0)
            std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
    });

    TProgressBar bar(stderr, isatty(fileno(stderr)) != 0);
    mosaic.FOnProgress = [&bar](TMosaic&, int position, bool&) { bar.Show(position); };

    const auto started = std::chrono::steady_clock::now();
    gRunning.store(&mosaic);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    sigaction(SIGINT, &action, &previous);

    int status = 0;
    try {
        mosaic.Execute();
    } catch (const std::exception& e) {
        bar.Finish();
        std::fprintf(stderr, "tessarion-cli render: %s\n", e.what());
        status = 1;
    }
    sigaction(SIGINT, &previous, nullptr);
    gRunning.store(nullptr);
    bar.Finish();
    SetLogSink({});

    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (status == 0 && mosaic.StopRequested()) {
        std::fprintf(stderr, "Stopped after %s\n", FormatElapsed(elapsed).c_str());
        return 130;
    }
    if (status == 0) std::fprintf(stderr, "Finished in %s\n", FormatElapsed(elapsed).c_str());
    return status;
}

} // namespace tess::cli
