// What the progress window's live preview costs a render, and how long the window thread is
// kept busy by one delivery of the worker's news (Pump plus a repaint of the preview box).
//
//   build/bin/bench_progress_preview --benchmark_filter=.
// Arguments: target width, target height, preview on (1) or off (0). Counters: the render's
// wall time (real_time), ui_step_max_ms (the longest Pump + repaint), ui_steps.
#include "imaging/ImageWrite.h"
#include "windows/main/RenderCommand.h"
#include "workspace/Settings.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"
#include "windows/main/fm_Progress.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tess {
namespace {

namespace fs = std::filesystem;

// Made once per process. The source and all 200 cells are written again on every start, even when
// the files already exist.
const fs::path& Workload() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "tess-bench-progress";
        fs::create_directories(d / "cells");
        TFastDIB source(1600, 1200, 24);
        for (int y = 0; y < 1200; ++y)
            for (int x = 0; x < 1600; ++x) source.SetPixel(y, x, MakePixel(x * 255 / 1599, y * 255 / 1199, (x ^ y) & 255));
        SavePng(source, (d / "source.png").string());
        for (int i = 0; i < 200; ++i) {
            TFastDIB c(40, 40, 24);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    c.SetPixel(y, x, MakePixel((i * 37 + x) & 255, (i * 91 + y) & 255, (i * 13 + x + y) & 255));
            SavePng(c, (d / "cells" / ("c" + std::to_string(i) + ".png")).string());
        }
        return d;
    }();
    return dir;
}

void BM_RenderWithPreview(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const bool preview = state.range(2) != 0;
    const fs::path dir = Workload();
    // Each width gets its own home folder. It is removed at the end, so the preview on and off
    // runs of the same size don't see each other's settings or output.
    const fs::path home = dir / ("home-" + std::to_string(width));
    fs::create_directories(home / "work");
    TSettingsStore store((home / "Tessarion.conf").string());
    TScriptedDialogs dialogs;
    dialogs.DefaultYesNo = true;
    TOptionsEnvironment oenv;
    oenv.Settings = &store;
    oenv.Dialogs = &dialogs;
    oenv.CacheFolder = (home / "cache/").string();
    oenv.MemoryKB = 2'000'000;
    // These stubs report success and do nothing.
    oenv.SetPriority = [](int) { return true; };
    oenv.Run = [](const std::vector<std::string>&) { return 0; };
    TfmOptions options(std::move(oenv));
    TMainMosaicServices services;
    services.Dialogs = &dialogs;
    services.WorkFolder = (home / "work/").string();
    services.MemoryKB = 2'000'000;
    TfmMainMosaic form(options, store, (home / "cache/").string(), services);
    TProgressEnvironment penv;
    penv.SetPriority = [](int) { return true; };
    TfmProgress progress(form, penv);
    TRenderEnvironment renv;
    renv.Dialogs = &dialogs;
    renv.Options = &options;
    renv.Progress = &progress;
    // The preview host is set only when the third argument is 1. This is the one difference
    // between the paired runs.
    if (preview) renv.Host = &progress;
    TRenderCommand command(form, renv);
    // The menu must be wired before miFullSize.Click can start the render in the loop below.
    command.WireMenu();
    progress.Attach(command);

    std::vector<std::string> cells;
    for (int i = 0; i < 200; ++i) cells.push_back((dir / "cells" / ("c" + std::to_string(i) + ".png")).string());
    form.eSource.SetText((dir / "source.png").string());
    form.mFileImages.SetItems(cells);
    // Cell counts come from the target size over 40 pixel cells. 3200 x 2400 gives 80 x 60 = 4,800
    // cells. 20000 x 20000 gives 500 x 500 = 250,000 cells, which means about 1,250 uses of each
    // of the 200 images, well under the repeat limit.
    form.eCX.SetText(std::to_string(width / 40));
    form.eCY.SetText(std::to_string(height / 40));
    form.eCW.SetText("40");
    form.eCH.SetText("40");
    form.eMaxCellRepeat.SetText("100000");
    form.eTarget.SetText((home / "out.jpg").string());

    double worst = 0;
    std::int64_t steps = 0;
    TPaintCanvas canvas;
    for (auto _ : state) {
        form.miFullSize.Click();
        // Only Pump plus the repaint counts toward worst. The 20 ms sleep spaces out the
        // deliveries, but it is still part of the render's wall time.
        while (progress.Rendering()) {
            const auto t0 = std::chrono::steady_clock::now();
            progress.Pump();
            canvas.Resize(progress.pbPreview.Width(), progress.pbPreview.Height());
            progress.pbPreview.Paint(canvas);
            worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            ++steps;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The result is checked once, after the single iteration. The dialog texts are added to the
    // error so a failed render shows why.
    const TRenderResult& result = command.Result();
    if (!result.Started || result.Failed || result.Stopped) {
        std::string why = result.Error;
        for (const auto& shown : dialogs.Log) why += " | " + shown.Text;
        state.SkipWithError(("the render did not finish: " + why).c_str());
    }
    state.counters["ui_step_max_ms"] = worst;
    state.counters["ui_steps"] = double(steps);
    fs::remove_all(home);
}

// Real time is reported because this thread mostly sleeps while the render works, so its CPU time
// would not show the render's cost.
BENCHMARK(BM_RenderWithPreview)
    ->Args({3200, 2400, 0})
    ->Args({3200, 2400, 1})
    ->Args({20000, 20000, 0})
    ->Args({20000, 20000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
} // namespace tess
