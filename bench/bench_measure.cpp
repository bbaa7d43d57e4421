// Measuring a cell image library: 2,000 photographs of 640 x 480 at a 5 x 5 sample grid,
// cold (measured and the cache written) and warm (the cache read back), on one core and on
// two, next to the floor: decoding the same files with libjpeg's 1/8 scaled decode alone.
//
// The pictures are made once into $TMPDIR/tess-bench-measure/jpeg640 and kept for later
// runs; the benchmark's cache files go to its own private folder below that directory.
// TESS_MEASURE_FOLDER=DIR measures the JPEG files of DIR instead (bench/compare_metapixel.sh
// uses it for its 100,000-picture library); the floor then decodes at the scale measuring
// uses for a 5 x 5 grid on those files' size.
#include "engine/EngineOptions.h"
#include "engine/library/MeasureCellImages.h"
#include "engine/U_MosaicComp.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageWrite.h"
#include "imaging/MappedFile.h"
#include "base/WorkFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <jpeglib.h>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFiles = 2000;
constexpr int kWidth = 640, kHeight = 480;

std::string Root() {
    static const std::string root = [] {
        const char* t = std::getenv("TMPDIR");
        std::string base = t && *t == '/' ? t : "/tmp";
        std::string r = base + "/tess-bench-measure";
        std::filesystem::create_directories(r + "/jpeg640");
        // The engine's private cache folder goes below the benchmark's own directory.
        setenv("TMPDIR", r.c_str(), 1);
        return r;
    }();
    return root;
}

// A photograph-like picture: smooth light, a few shapes and fine texture, different per seed.
tess::TFastDIB Photo(int seed) {
    tess::TFastDIB bmp(kWidth, kHeight, 24);
    unsigned state = 2166136261u ^ unsigned(seed) * 16777619u;
    auto rnd = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const int cx = int(rnd() % kWidth), cy = int(rnd() % kHeight), radius = 60 + int(rnd() % 140);
    const int baseR = int(rnd() % 200), baseG = int(rnd() % 200), baseB = int(rnd() % 200);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = bmp.Line(y);
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - cx, dy = y - cy;
            const bool inside = dx * dx + dy * dy < radius * radius;
            const int noise = int(rnd() % 17) - 8;
            int r = baseR + x * 55 / kWidth + noise + (inside ? 40 : 0);
            int g = baseG + y * 55 / kHeight + noise + ((x / 40 + y / 40) % 2) * 12;
            int b = baseB + (x + y) * 40 / (kWidth + kHeight) + noise - (inside ? 30 : 0);
            row[3 * x] = std::uint8_t(std::clamp(b, 0, 255));
            row[3 * x + 1] = std::uint8_t(std::clamp(g, 0, 255));
            row[3 * x + 2] = std::uint8_t(std::clamp(r, 0, 255));
        }
    }
    return bmp;
}

const std::vector<std::string>& Library() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> list;
        if (const char* folder = std::getenv("TESS_MEASURE_FOLDER"); folder && *folder) {
            Root();
            for (const auto& e : std::filesystem::directory_iterator(folder))
                if (e.path().extension() == ".jpg") list.push_back(e.path().string());
            std::sort(list.begin(), list.end());
            return list;
        }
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

std::string CachePath() {
    const std::string id = tess::CellCacheFileName(
        tess::CacheCrc(tess::CellCacheIdentifierText(Library(), false, false)), 5, 5, false, 0, 0);
    return tess::PrivateCacheFolder() + id;
}

// One measuring of the library as a render pass does it.
tess::TCellMeasureReport MeasureOnce(int threads) {
    tess::TMosaic m;
    m.CellImageFiles = Library();
    m.SampleCountX = 5;
    m.SampleCountY = 5;
    m.CellImages = m.NewList();
    tess::TCellMeasureReport report;
    tess::MeasureCellImages(m, threads, &report);
    return report;
}

void Cold(benchmark::State& state) {
    const int threads = int(state.range(0));
    Library();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(CachePath());
        state.ResumeTiming();
        const tess::TCellMeasureReport r = MeasureOnce(threads);
        if (r.CacheReused || r.Items != int(Library().size())) state.SkipWithError("the library was not measured");
    }
    state.counters["files/s"] = benchmark::Counter(double(Library().size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void Warm(benchmark::State& state) {
    const int threads = int(state.range(0));
    Library();
    MeasureOnce(threads); // makes sure the cache exists
    for (auto _ : state) {
        const tess::TCellMeasureReport r = MeasureOnce(threads);
        if (!r.CacheReused || r.Items != int(Library().size())) state.SkipWithError("the cache was not reused");
    }
    state.counters["files/s"] = benchmark::Counter(double(Library().size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The floor: each file decoded by libjpeg at the scale measuring asks for (1/8 of a 640
// pixel picture for a 5 x 5 grid), every scanline read, nothing else; files shared out
// between the threads as measuring shares them.
long DecodeScaled(const std::string& f) {
    tess::TMappedFile file(f);
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.Data(), (unsigned long)file.Size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    const int side = int(std::max(cinfo.image_width, cinfo.image_height));
    int denom = 1;
    while (denom < 8 && (side + 2 * denom - 1) / (2 * denom) >= 5) denom *= 2;
    cinfo.scale_denom = unsigned(denom);
    jpeg_start_decompress(&cinfo);
    std::vector<JSAMPLE> line(std::size_t(cinfo.output_width) * std::size_t(cinfo.output_components));
    JSAMPROW rows[1] = {line.data()};
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    const long pixels = long(cinfo.output_width) * long(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

void JpegScaledDecodeFloor(benchmark::State& state) {
    const std::vector<std::string>& files = Library();
    const int threads = int(state.range(0));
    for (auto _ : state) {
        std::vector<long> pixels(static_cast<std::size_t>(threads), 0);
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                for (std::size_t i = std::size_t(t); i < files.size(); i += std::size_t(threads))
                    pixels[std::size_t(t)] += DecodeScaled(files[i]);
            });
        for (std::thread& t : pool) t.join();
        benchmark::DoNotOptimize(pixels);
    }
    state.counters["files/s"] = benchmark::Counter(double(files.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(Cold)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Warm)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(JpegScaledDecodeFloor)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
