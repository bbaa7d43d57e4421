// What one frame of the filling grid editor costs on a 300 x 200 grid over a source picture,
// with merged cells, empty cells and groups: a full repaint of the box, and a drag across the
// grid (one brush application and one repaint per mouse event).
//
//   build/bin/bench_grid_editor --benchmark_filter=.
// Arguments: zoom (pixels per unit), box width, box height. The whole grid is in the box at
// zoom 6 (1800 x 1200); the editor's own box is 660 x 480. Goal: under 16 ms a frame.
#include "imaging/ImageWrite.h"
#include "workspace/Settings.h"
#include "windows/editors/fm_Grid.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace tess {
namespace {

namespace fs = std::filesystem;

// A main window of 300 x 200 cells over a 1600 x 1200 source, and the editor shown on it.
struct Editor {
    fs::path home = fs::temp_directory_path() / "tess-bench-grid";
    TSettingsStore store{(home / "Tessarion.conf").string()};
    TScriptedDialogs dialogs;
    std::unique_ptr<TfmOptions> options;
    std::unique_ptr<TfmMainMosaic> main;
    std::unique_ptr<TfmGrid> grid;

    Editor(int zoom, int width, int height) {
        fs::create_directories(home / "work");
        const fs::path source = home / "source.png";
        if (!fs::exists(source)) {
            TFastDIB picture(1600, 1200, 24);
            for (int y = 0; y < 1200; ++y)
                for (int x = 0; x < 1600; ++x) picture.SetPixel(y, x, MakePixel(x * 255 / 1599, y * 255 / 1199, (x ^ y) & 255));
            SavePng(picture, source.string());
        }
        TOptionsEnvironment oenv;
        oenv.Settings = &store;
        oenv.Dialogs = &dialogs;
        oenv.CacheFolder = (home / "cache/").string();
        oenv.MemoryKB = 2'000'000;
        oenv.SetPriority = [](int) { return true; };
        oenv.Run = [](const std::vector<std::string>&) { return 0; };
        options = std::make_unique<TfmOptions>(std::move(oenv));
        TMainMosaicServices services;
        services.Dialogs = &dialogs;
        services.WorkFolder = (home / "work/").string();
        services.MemoryKB = 2'000'000;
        main = std::make_unique<TfmMainMosaic>(*options, store, (home / "cache/").string(), services);
        main->eSource.SetText(source.string());
        main->eCX.SetText("300");
        main->eCY.SetText("200");
        main->mFileImages.SetItems({"/a.jpg", "/b.jpg"});
        TGridEnvironment env;
        env.Dialogs = &dialogs;
        grid = std::make_unique<TfmGrid>(*main, env);
        grid->pbGrid.SetSize(width, height);
        grid->Show();
        grid->tbZoom.SetPosition(zoom);
        // Content: prefilled squares of 4, some of them divided, a band of empty units, groups.
        TFillingGrid& g = main->FillingGrid;
        grid->Model().Prefill(4);
        for (int r = 0; r < 200; r += 16)
            for (int c = 0; c < 300; c += 12)
                if (g.Span(r + 1, c + 1).W == 4) g.SplitCell(r + 1, c + 1);
        for (int r = 40; r < 60; ++r)
            for (int c = 0; c < 300; ++c)
                if (!g.Span(r, c).Covered()) g.SetValue(r, c, 1);
        for (int r = 100; r < 200; r += 7)
            for (int c = 0; c < 300; c += 5)
                if (!g.Span(r, c).Covered()) g.SetValue(r, c, 2 + (c / 5) % 5);
    }
    ~Editor() {
        grid.reset();
        main.reset();
    }
};

void BM_FullRepaint(benchmark::State& state) {
    Editor e(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    TPaintCanvas canvas;
    for (auto _ : state) {
        e.grid->pbGrid.Paint(canvas);
        benchmark::DoNotOptimize(canvas.Pixels.data());
    }
    state.counters["frame_ms"] = benchmark::Counter(double(state.iterations()) / 1000.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A left-button drag along one row across the whole visible grid, one unit per mouse event,
// each event followed by the repaint the view would do; every iteration starts from the same
// grid. Reported per event.
void BM_DragAcross(benchmark::State& state) {
    Editor e(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    TfmGrid& f = *e.grid;
    f.sbAll.Click();
    const TFillingGrid start = e.main->FillingGrid;
    const int z = f.Zoom();
    const int units = std::min(300, f.pbGrid.Width() / z);
    TPaintCanvas canvas;
    std::int64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.main->FillingGrid = start;
        state.ResumeTiming();
        const int y = 25 * z + z / 2;
        f.pbGrid.OnMouseDown(TMouseButton::Left, z / 2, y);
        f.pbGrid.Paint(canvas);
        for (int c = 1; c < units; ++c) {
            f.pbGrid.OnMouseMove(c * z + z / 2, y);
            f.pbGrid.Paint(canvas);
        }
        f.pbGrid.OnMouseUp(TMouseButton::Left, (units - 1) * z + z / 2, y);
        f.pbGrid.Paint(canvas);
        events += units + 1;
    }
    state.counters["event_ms"] = benchmark::Counter(double(events) / 1000.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_FullRepaint)->Args({6, 1800, 1200})->Args({10, 660, 480})->Args({30, 660, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragAcross)->Args({6, 1800, 1200})->Args({10, 660, 480})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tess
