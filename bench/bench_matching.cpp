// Matching 4,800 cells (80 x 60) against 10,000 cell images at a 5 x 5 sample grid, with the
// program's default settings (minimum distance 5, no repetition penalty), normal and
// FastRender. Reports candidate comparisons per second: every candidate the loop looks at
// for every cell, whether the rules, the average filter or the pixel comparison decide it.
//
//   cmake --build build --target bench_matching && ./build/bin/bench_matching
#include "engine/EngineOptions.h"
#include "engine/match/Matching.h"
#include "engine/library/U_ImageL.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "base/EngineRandom.h"
#include "patterns/FillingGrid.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

using namespace tess;

constexpr int kCellsX = 80, kCellsY = 60, kImages = 10000, kGrid = 5;

int Clamp(double v) { return std::clamp(int(v), 0, 255); }

// Photographs stand-in: a base colour per picture with a gentle gradient and some noise over
// its 5 x 5 samples. Source cells: a smooth picture sampled cell by cell.
void AddItem(TImageL& list, const std::string& name, double r, double g, double b, double slope, std::mt19937& rng) {
    std::normal_distribution<double> noise(0, 12);
    TImageLItem item;
    item.SampleCount = kGrid * kGrid;
    const int i = list.Count();
    list.Append(name, item);
    std::uint32_t* s = list.Samples(i);
    double sr = 0, sg = 0, sb = 0;
    for (int c = 0; c < kGrid; ++c)
        for (int row = 0; row < kGrid; ++row) {
            const double t = (c + row - kGrid + 1) * slope;
            const int R = Clamp(r + t + noise(rng)), G = Clamp(g + t + noise(rng)), B = Clamp(b + t + noise(rng));
            s[c * kGrid + row] = MakePixel(R, G, B);
            sr += R;
            sg += G;
            sb += B;
        }
    const double n = kGrid * kGrid;
    list.GetItem(i)->Average = MakePixel(int(sr / n), int(sg / n), int(sb / n));
}

struct TWorkload {
    TFillingGrid Grid{kCellsX, kCellsY};
    std::unique_ptr<TMosaic> M;
    TWorkload() {
        M = std::make_unique<TMosaic>(&Grid);
        M->CellCountX = kCellsX;
        M->CellCountY = kCellsY;
        M->SampleCountX = M->SampleCountY = kGrid;
        M->SourceCells = M->NewList();
        M->CellImages = M->NewList();
        M->PriorityCells = M->NewList();
        std::mt19937 rng(42);
        std::uniform_real_distribution<double> u(0, 255), slope(-6, 6);
        for (int k = 0; k < kImages; ++k) AddItem(*M->CellImages, "img" + std::to_string(k) + ".jpg", u(rng), u(rng), u(rng), slope(rng), rng);
        for (int y = 0; y < kCellsY; ++y)
            for (int x = 0; x < kCellsX; ++x) {
                const double r = 128 + 100 * std::sin(x * 0.07), g = 128 + 90 * std::cos(y * 0.09),
                             b = 128 + 80 * std::sin((x + y) * 0.05);
                AddItem(*M->SourceCells, "source", r, g, b, 2, rng);
            }
        M->CellScores.assign(std::size_t(kCellsX * kCellsY), 0);
    }
    void Reset() {
        for (int g = 0; g < M->SourceCells->Count(); ++g) M->SourceCells->GetItem(g)->Assigned = -1;
        for (int k = 0; k < M->CellImages->Count(); ++k) M->CellImages->GetItem(k)->UseCount = 0;
        M->Context().Random.Seed(1);
    }
};

TWorkload& Workload() {
    static TWorkload w;
    return w;
}

void Match(benchmark::State& state, bool fast) {
    TWorkload& w = Workload();
    w.M->Context().Options = TEngineOptions{};
    w.M->FastRender = fast;
    std::int64_t candidates = 0, compares = 0;
    TMatchReport report;
    for (auto _ : state) {
        state.PauseTiming();
        w.Reset();
        state.ResumeTiming();
        MatchCells(*w.M, &report);
        candidates += report.Candidates;
        compares += report.PixelCompares;
    }
    state.counters["candidates/s"] = benchmark::Counter(double(candidates), benchmark::Counter::kIsRate);
    state.counters["candidates"] = benchmark::Counter(double(report.Candidates));
    state.counters["avg_passed"] = benchmark::Counter(double(report.AverageFilterPassed));
    state.counters["pixel_compares"] = benchmark::Counter(double(report.PixelCompares));
    state.counters["buckets"] = report.BucketsUsed ? 1 : 0;
}

void BM_MatchNormal(benchmark::State& state) { Match(state, false); }
void BM_MatchFastRender(benchmark::State& state) { Match(state, true); }

BENCHMARK(BM_MatchNormal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MatchFastRender)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
