// The pattern layout of a large render (300 x 200 cells) and the pattern test drawing, for the
// shipped patterns: sequences, positions, bounds and shape records, then compositing cells.
#include "engine/layout/CellShapes.h"
#include "engine/layout/U_Layout.h"
#include "patterns/ShippedPatterns.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace tess;

namespace {

const char* const kNames[] = {"RECTANGLE", "BRICKS", "HEXAGON", "TRIANGLE", "DIAMOND", "PUZZLE"};

const std::string& PatternFolder() {
    static const std::string folder = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("tess_bench_layout_" + std::to_string(getpid()));
        WriteShippedPatterns(dir.string());
        return dir.string();
    }();
    return folder;
}

// Everything PrepareLayout does for a 300 x 200 grid of 40-pixel cells with jitter and
// rotation on.
void BM_PrepareLayout(benchmark::State& state) {
    const std::string file = PatternFolder() + "/" + kNames[state.range(0)] + ".MPD";
    TLayoutSettings s;
    s.CellCountX = 300;
    s.CellCountY = 200;
    s.CellWidth = s.CellHeight = 40;
    s.PatternName = file;
    s.BorderSize = 2;
    s.Options.PositionJitter = 10;
    s.Options.RotationAngle = 10;
    TLayout l;
    for (auto _ : state) {
        l.Initialise(s, 1);
        l.BuildCellTables();
        l.LoadPattern();
        l.NormaliseCellSize();
        l.FillPositions();
        l.ComputeBounds();
        l.BuildShapes();
        benchmark::DoNotOptimize(l.Bounds());
        l.Release();
    }
    state.SetLabel(kNames[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * 300 * 200);
}
BENCHMARK(BM_PrepareLayout)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The pattern test window's picture: 15 x 15 cells of 50 pixels, 2-pixel border; items are
// cells composited.
void BM_PatternTest(benchmark::State& state) {
    TPatternTestSettings t;
    t.PatternFile = PatternFolder() + "/" + kNames[state.range(0)] + ".MPD";
    t.Base.Options.RotationAngle = state.range(1);
    for (auto _ : state) benchmark::DoNotOptimize(DrawPatternTest(t).Drawn);
    state.SetLabel(std::string(kNames[state.range(0)]) + (state.range(1) ? " turned" : ""));
    state.SetItemsProcessed(state.iterations() * 15 * 15);
}
BENCHMARK(BM_PatternTest)->ArgsProduct({{0, 5}, {0, 15}})->Unit(benchmark::kMillisecond);

} // namespace
