// Preparing and measuring a 6000 x 4000 source for a 120 x 80 cell mosaic (5 x 5 samples per
// cell): the working size is chosen, the JPEG decoded and resampled to 600 x 400, and the 9600
// source cells measured. "Cold" measures every time (the cache removed before each run);
// "Cached" reads the source cells back from the cache file a run before wrote. The source size
// is given as the main window gives it, so the picture is decoded once per run; "ReadsSize"
// lets PrepareSource read it for its size first, as a render without a window does.
#include "engine/EngineOptions.h"
#include "engine/source/PrepareSource.h"
#include "engine/library/U_ImageL.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ImageOptions.h"
#include "imaging/ImageWrite.h"
#include "base/WorkFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

const std::filesystem::path& BenchFolder() {
    static const std::filesystem::path folder = [] {
        const auto f = std::filesystem::temp_directory_path() / ("tess_bench_source_" + std::to_string(getpid()));
        std::filesystem::create_directories(f);
        setenv("TMPDIR", f.string().c_str(), 1); // the private cache folder goes below it
        return f;
    }();
    return folder;
}

const std::string& SourceFile() {
    static const std::string name = [] {
        const std::string n = (BenchFolder() / "source.jpg").string();
        tess::TFastDIB pic(6000, 4000, 24);
        for (int y = 0; y < 4000; ++y) {
            std::uint8_t* row = pic.Row(y);
            for (int x = 0; x < 6000; ++x) {
                const unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 27;
                row[3 * x] = std::uint8_t(x / 24 + noise);
                row[3 * x + 1] = std::uint8_t(y / 16 + noise);
                row[3 * x + 2] = std::uint8_t((x + y) / 40 + noise);
            }
        }
        tess::TImageIoOptions baseline;
        baseline.JpegProgressive = false;
        tess::SaveJpeg(pic, 90, n, nullptr, baseline);
        return n;
    }();
    return name;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        std::filesystem::remove_all(BenchFolder(), ec); // the private cache folder is inside
    }
};

std::unique_ptr<tess::TMosaic> Mosaic(bool sizeGiven) {
    auto m = std::make_unique<tess::TMosaic>();
    m->SourceImageFileName = SourceFile();
    if (sizeGiven) {
        m->SourceImageWidth = 6000;
        m->SourceImageHeight = 4000;
    }
    m->CellCountX = 120;
    m->CellCountY = 80;
    m->ColorizeDetail = 5;
    m->UseColorSpaceFixing = false;
    m->SourceCells = m->NewList();
    m->CellImages = m->NewList();
    m->PriorityCells = m->NewList();
    return m;
}

void RemoveCaches() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(tess::PrivateCacheFolder(), ec))
        if (entry.path().filename().string().rfind("Source_", 0) == 0) std::filesystem::remove(entry.path(), ec);
}

void Run(benchmark::State& state, bool sizeGiven, bool cached) {
    SourceFile();
    static Cleanup cleanup; // made after the folder and file names, so it ends before them
    tess::TSourceMeasureReport report;
    if (cached) {
        auto warm = Mosaic(sizeGiven);
        tess::PrepareSource(*warm);
        tess::MeasureSourceCells(*warm, &report);
    }
    int items = 0;
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            RemoveCaches();
            state.ResumeTiming();
        }
        auto m = Mosaic(sizeGiven);
        tess::PrepareSource(*m);
        tess::MeasureSourceCells(*m, &report);
        items = m->SourceCells->Count();
        benchmark::DoNotOptimize(m->SourceCells->SampleData());
    }
    state.counters["cells"] = items;
    state.counters["from_cache"] = report.CacheReused ? 1 : 0;
}

void BM_PrepareSourceCold(benchmark::State& state) { Run(state, true, false); }
void BM_PrepareSourceReadsSize(benchmark::State& state) { Run(state, false, false); }
void BM_PrepareSourceCached(benchmark::State& state) { Run(state, true, true); }

} // namespace

BENCHMARK(BM_PrepareSourceCold)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PrepareSourceReadsSize)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PrepareSourceCached)->Unit(benchmark::kMillisecond);
