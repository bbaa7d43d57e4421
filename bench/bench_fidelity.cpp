// Fidelity of a mosaic to its source (FidelityScore.h), reported as counters.
//
// With TESS_SCORE_MOSAIC, TESS_SCORE_SOURCE and TESS_SCORE_GRID (for example "80x60") set, it
// scores those files (bench/compare_metapixel.sh does so for both programs' results):
//   TESS_SCORE_MOSAIC=out.jpg TESS_SCORE_SOURCE=src.jpg TESS_SCORE_GRID=80x60
//     build/bin/bench_fidelity --benchmark_filter=Files --benchmark_counters_tabular=true
// Without them it times the scoring of a generated 3200 x 2400 picture against a shifted copy.
#include "FidelityScore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace tess;

void Report(benchmark::State& state, const bench::TFidelity& f) {
    if (!f.Ok) {
        state.SkipWithError(f.Error.c_str());
        return;
    }
    state.counters["PSNR_dB"] = f.Psnr;
    state.counters["cell_error"] = f.MeanCellError;
}

void BM_ScoreFiles(benchmark::State& state) {
    const char* mosaic = std::getenv("TESS_SCORE_MOSAIC");
    const char* source = std::getenv("TESS_SCORE_SOURCE");
    const char* grid = std::getenv("TESS_SCORE_GRID");
    int cx = 0, cy = 0;
    if (!mosaic || !source || !grid || std::sscanf(grid, "%dx%d", &cx, &cy) != 2) {
        state.SkipWithError("set TESS_SCORE_MOSAIC, TESS_SCORE_SOURCE and TESS_SCORE_GRID=COLSxROWS");
        for (auto _ : state) {
        }
        return;
    }
    bench::TFidelity f;
    for (auto _ : state) f = bench::ScoreFidelityFiles(mosaic, source, cx, cy);
    Report(state, f);
}
BENCHMARK(BM_ScoreFiles)->Name("Files")->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScoreGenerated(benchmark::State& state) {
    TFastDIB a(3200, 2400, 24), b(3200, 2400, 24);
    for (int y = 0; y < 2400; ++y)
        for (int x = 0; x < 3200; ++x) {
            a.SetPixel(y, x, MakePixel(x / 13, y / 10, (x + y) / 22));
            b.SetPixel(y, x, MakePixel(x / 13 + 5, y / 10, (x + y) / 22));
        }
    bench::TFidelity f;
    for (auto _ : state) f = bench::ScoreFidelity(a, b, 80, 60);
    Report(state, f);
}
BENCHMARK(BM_ScoreGenerated)->Unit(benchmark::kMillisecond);

} // namespace
