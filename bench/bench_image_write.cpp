// Band-wise writing of a 20000 x 20000 target (1.2 GB of pixels) in bands of 200 rows, to
// every output format. Counters: MB/s of picture pixels and the peak resident memory of
// the run (the process peak is reset before each run, so each format reports its own).
//
//   build-img/bin/bench_image_write                      all formats
//   build-img/bin/bench_image_write --benchmark_filter=jpg
//   TESS_BENCH_SIZE=4000 build-img/bin/bench_image_write  a smaller target
//   /usr/bin/time -v build-img/bin/bench_image_write --benchmark_filter=Bmp   the same peak
//                                                         from outside, one format per run
//   TESS_BENCH_PPM=/tmp/target.ppm ...                    also writes the same picture as
//                                                         one PPM file, the input for the
//                                                         command-line reference encoders
#include "imaging/ImageOptions.h"
#include "imaging/ImageWrite.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

int TargetSize() {
    const char* s = std::getenv("TESS_BENCH_SIZE");
    return s ? std::max(200, std::atoi(s)) : 20000;
}
constexpr int kBandRows = 200;

// Photo-like content: smooth gradients with fine texture, different in every band.
void FillBand(tess::TFastDIB& band, int bandIndex, int totalHeight) {
    const int w = band.Width(), h = band.Height();
    for (int y = 0; y < h; ++y) {
        const int gy = bandIndex * h + y;
        std::uint8_t* row = band.Line(y);
        for (int x = 0; x < w; ++x) {
            const unsigned noise = ((unsigned(x) * 73856093u) ^ (unsigned(gy) * 19349663u)) * 2654435761u >> 28; // 0..15
            row[3 * x] = std::uint8_t((x * 255 / w + noise) & 255);
            row[3 * x + 1] = std::uint8_t((gy * 255 / totalHeight + noise) & 255);
            row[3 * x + 2] = std::uint8_t(((x + gy) * 255 / (w + totalHeight) + 2 * noise) & 255);
        }
    }
}

// Peak resident set since the last reset, in MB.
void ResetPeak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}
double PeakMB() {
    std::ifstream s("/proc/self/status");
    std::string key;
    while (s >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            s >> kb;
            return kb / 1024.0;
        }
        s.ignore(1 << 20, '\n');
    }
    return 0;
}

void WriteTarget(benchmark::State& state, const char* ext, int tiffCompression, bool progressive = true) {
    const int size = TargetSize();
    const int bands = size / kBandRows;
    const std::string name =
        (std::filesystem::temp_directory_path() / ("tess_bench_target_" + std::to_string(getpid()) + ext)).string();
    tess::TImageIoOptions options;
    options.TiffCompression = tiffCompression;
    options.JpegQuality = 100;
    options.JpegProgressive = progressive;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        ResetPeak();
        // One band bitmap, as the program draws it; the writer takes a private copy, so
        // drawing the next band overlaps writing this one.
        tess::TFastDIB band(size, kBandRows, 24);
        tess::TOutputImageFile out(true);
        if (!out.Open(name, size, size, options)) state.SkipWithError(out.Error().c_str());
        for (int n = 1; n <= bands; ++n) {
            FillBand(band, n - 1, size);
            if (!out.WriteBand(band, n, 1, bands)) {
                state.SkipWithError(out.Error().c_str());
                break;
            }
        }
        if (!out.Commit()) state.SkipWithError(out.Error().c_str());
        state.counters["peak_MB"] = PeakMB();
        bytes = std::filesystem::file_size(name);
        std::filesystem::remove(name);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size) * size * 3);
    state.counters["file_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["picture_MB"] = double(size) * size * 3 / (1024.0 * 1024.0);
}

void BM_WriteBmp(benchmark::State& s) { WriteTarget(s, ".bmp", 1); }
void BM_WriteJpg(benchmark::State& s) { WriteTarget(s, ".jpg", 1); }
// Progressive JPEG keeps every coefficient of the picture until the end; baseline streams.
void BM_WriteJpgBaseline(benchmark::State& s) { WriteTarget(s, ".jpg", 1, false); }
void BM_WritePng(benchmark::State& s) { WriteTarget(s, ".png", 1); }
void BM_WriteTifPackBits(benchmark::State& s) { WriteTarget(s, ".tif", 1); }
void BM_WriteTifZip(benchmark::State& s) { WriteTarget(s, ".tif", 5); }
void BM_WriteTifJpeg(benchmark::State& s) { WriteTarget(s, ".tif", 6); }
void BM_WriteTifNone(benchmark::State& s) { WriteTarget(s, ".tif", 0); }

// Drawing the bands alone, without a file: the part of every figure above that is not
// the writer's.
void BM_DrawBandsOnly(benchmark::State& state) {
    const int size = TargetSize();
    for (auto _ : state) {
        tess::TFastDIB band(size, kBandRows, 24);
        for (int n = 1; n <= size / kBandRows; ++n) {
            FillBand(band, n - 1, size);
            benchmark::DoNotOptimize(band.Bits());
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size) * size * 3);
}

#define TARGET_BENCH(fn) BENCHMARK(fn)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime()
TARGET_BENCH(BM_DrawBandsOnly);
TARGET_BENCH(BM_WriteBmp);
TARGET_BENCH(BM_WriteJpg);
TARGET_BENCH(BM_WriteJpgBaseline);
TARGET_BENCH(BM_WritePng);
TARGET_BENCH(BM_WriteTifPackBits);
TARGET_BENCH(BM_WriteTifZip);
TARGET_BENCH(BM_WriteTifJpeg);
TARGET_BENCH(BM_WriteTifNone);

// The same picture as one PPM file for the reference encoders (written once, rows in
// order, not timed).
struct PpmExport {
    PpmExport() {
        const char* path = std::getenv("TESS_BENCH_PPM");
        if (!path) return;
        const int size = TargetSize();
        std::FILE* f = std::fopen(path, "wb");
        if (!f) return;
        std::fprintf(f, "P6\n%d %d\n255\n", size, size);
        tess::TFastDIB band(size, kBandRows, 24);
        std::vector<std::uint8_t> rgb(std::size_t(size) * 3);
        for (int b = 0; b < size / kBandRows; ++b) {
            FillBand(band, b, size);
            for (int y = 0; y < kBandRows; ++y) {
                const std::uint8_t* s = band.Line(y);
                for (int x = 0; x < size; ++x) {
                    rgb[3 * std::size_t(x)] = s[3 * x + 2];
                    rgb[3 * std::size_t(x) + 1] = s[3 * x + 1];
                    rgb[3 * std::size_t(x) + 2] = s[3 * x];
                }
                std::fwrite(rgb.data(), 1, rgb.size(), f);
            }
        }
        std::fclose(f);
    }
} ppmExport;

} // namespace
