// Drawing 4,800 cells of 40 x 40 (an 80 x 60 grid) from 2,000 JPEG photographs of 640 x 480,
// every picture shown by two or three cells, band by band as the assembly draws them:
//
//   Cold            no cache files: every picture decoded once, the persistent cache file written
//   WarmPersistent  the persistent cache file exists: nothing is decoded
//   Private         the memory cache switched off (as variants or a fixed aspect make it); the
//                   pictures made recently are still reused
//
// (The JPEG decoder already shrinks these photographs to 80 x 60 through the size hint, so no
// cell-sized JPEG copies are made: those serve large pictures of other formats.)
//
// Argument: 0 draws on one thread, 1 also decodes the next band's pictures on a second one.
// The photographs are those of bench_measure ($TMPDIR/tess-bench-measure/jpeg640, made on
// first use); cache files go to the private folder below that directory.
#include "engine/draw/DrawCell.h"
#include "engine/library/U_ImageL.h"
#include "engine/U_MosaicComp.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageWrite.h"
#include "base/WorkFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 2000;
constexpr int kCountX = 80, kCountY = 60, kCell = 40;

std::string Root() {
    static const std::string root = [] {
        const char* t = std::getenv("TMPDIR");
        std::string base = t && *t == '/' ? t : "/tmp";
        std::string r = base + "/tess-bench-measure";
        std::filesystem::create_directories(r + "/jpeg640");
        setenv("TMPDIR", r.c_str(), 1);
        return r;
    }();
    return root;
}

// A smooth picture with a disc and a checker texture, different per seed.
tess::TFastDIB Photo(int seed) {
    tess::TFastDIB bmp(640, 480, 24);
    const int cx = (seed * 97) % 640, cy = (seed * 57) % 480, radius = 60 + seed % 140;
    for (int y = 0; y < 480; ++y) {
        std::uint8_t* row = bmp.Line(y);
        for (int x = 0; x < 640; ++x) {
            const bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius;
            row[3 * x] = std::uint8_t((seed * 13 + (x + y) / 8 - (inside ? 30 : 0)) & 255);
            row[3 * x + 1] = std::uint8_t((seed * 29 + y / 4 + ((x / 40 + y / 40) % 2) * 12) & 255);
            row[3 * x + 2] = std::uint8_t((seed * 7 + x / 5 + (inside ? 40 : 0)) & 255);
        }
    }
    return bmp;
}

const std::vector<std::string>& Library() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> list;
        const std::string folder = Root() + "/jpeg640";
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/photo%04d.jpg", i);
            const std::string path = folder + name;
            if (!std::filesystem::exists(path)) tess::SaveJpeg(Photo(i), 85, path);
            list.push_back(path);
        }
        return list;
    }();
    return files;
}

// The mosaic with its lists as matching leaves them: cell q shows file (q * 7) mod 2000.
std::unique_ptr<tess::TMosaic> Scene(bool privatePictures) {
    auto m = std::make_unique<tess::TMosaic>();
    m->CellCountX = kCountX;
    m->CellCountY = kCountY;
    m->CellWidth = m->CellHeight = kCell;
    m->Crop = true;
    m->ProcessCellSaturation = 255;
    m->UseBorders = false;
    m->DisableImageCaching = privatePictures;
    m->CellImageFiles = Library();
    m->CellImages = m->NewList();
    m->SourceCells = m->NewList();
    for (const std::string& f : Library()) m->CellImages->Append(f);
    for (int q = 0; q < kCountX * kCountY; ++q) {
        tess::TImageLItem cell;
        cell.Assigned = (q * 7) % kFiles;
        m->SourceCells->Append("source", cell);
    }
    return m;
}

void RemoveCaches(bool copiesToo) {
    const std::string folder = tess::PrivateCacheFolder();
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("img_single_", 0) == 0 ? copiesToo : name.rfind("img_", 0) == 0)
            std::filesystem::remove(e.path());
    }
}

// The assembly's order: one band per cell row; before each band the next band's pictures are
// asked for ahead.
void DrawAll(tess::TMosaic& m, bool ahead) {
    tess::TCellDrawer drawer(m, ahead);
    drawer.LoadPictureCache();
    tess::TFastDIB band(kCountX * kCell, kCell, 24);
    std::vector<int> cells;
    for (int row = 0; row < kCountY; ++row) {
        if (ahead) {
            cells.clear();
            if (row + 1 < kCountY)
                for (int q = (row + 1) * kCountX; q < (row + 2) * kCountX; ++q) cells.push_back(q);
            drawer.PrefetchCells(cells);
        }
        for (int col = 0; col < kCountX; ++col) drawer.DrawMosaicCell(row * kCountX + col, {&band, col * kCell});
    }
    benchmark::DoNotOptimize(band.Bits());
    drawer.SavePictureCache();
}

void Report(benchmark::State& state) {
    state.counters["cells/s"] =
        benchmark::Counter(double(kCountX * kCountY) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void Cold(benchmark::State& state) {
    Library();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveCaches(true);
        auto m = Scene(false);
        state.ResumeTiming();
        DrawAll(*m, state.range(0) != 0);
    }
    Report(state);
}

void WarmPersistent(benchmark::State& state) {
    Library();
    {
        RemoveCaches(false);
        auto m = Scene(false);
        DrawAll(*m, true); // writes the persistent cache file
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto m = Scene(false);
        state.ResumeTiming();
        DrawAll(*m, state.range(0) != 0);
    }
    Report(state);
}

void Private(benchmark::State& state) {
    Library();
    for (auto _ : state) {
        state.PauseTiming();
        auto m = Scene(true);
        state.ResumeTiming();
        DrawAll(*m, state.range(0) != 0);
    }
    Report(state);
}

} // namespace

BENCHMARK(Cold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(WarmPersistent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Private)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
