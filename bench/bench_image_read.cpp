// Reading a 4000 x 3000 JPEG at full size against ReadImageForSize with a 40 x 40 hint
// (mode 1): the hint lets the decoder work at 1/8 scale.
#include "imaging/ImageOptions.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// The 4000 x 3000 picture is built and saved once per process as a baseline (non-progressive) JPEG
// at quality 90. Its name carries the process id, so separate runs do not share the file.
const std::string& PhotoFile() {
    static const std::string name = [] {
        const std::string n =
            (std::filesystem::temp_directory_path() / ("tess_bench_photo_" + std::to_string(getpid()) + ".jpg")).string();
        tess::TFastDIB pic(4000, 3000, 24);
        for (int y = 0; y < 3000; ++y) {
            std::uint8_t* row = pic.Row(y);
            for (int x = 0; x < 4000; ++x) {
                // The hash's top five bits give noise of 0..31. Added to the gradients, sums above
                // 255 wrap when cast to a byte.
                const unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 27;
                row[3 * x] = std::uint8_t(x / 16 + noise);
                row[3 * x + 1] = std::uint8_t(y / 12 + noise);
                row[3 * x + 2] = std::uint8_t((x + y) / 28 + noise);
            }
        }
        tess::TImageIoOptions baseline;
        baseline.JpegProgressive = false;
        tess::SaveJpeg(pic, 90, n, nullptr, baseline);
        return n;
    }();
    return name;
}

// Each benchmark holds its own static instance, destroyed at program exit. The second removal
// finds no file, and the error_code keeps that from throwing.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        std::filesystem::remove(PhotoFile(), ec);
    }
};

void BM_ReadImageFull(benchmark::State& state) {
    static Cleanup cleanup;
    tess::TFastDIB out;
    for (auto _ : state) {
        tess::ReadImage(PhotoFile(), out);
        benchmark::DoNotOptimize(out.Bits());
    }
    // The counters show the size of the last decode, so the full read and the scaled reads can be
    // compared.
    state.counters["width"] = out.Width();
    state.counters["height"] = out.Height();
}

void BM_ReadImageForSize40(benchmark::State& state) {
    static Cleanup cleanup;
    tess::TFastDIB out;
    for (auto _ : state) {
        // The arguments are 24 bits, a 40 x 40 hint and the mode from the benchmark argument (1, 2
        // or 3).
        tess::ReadImageForSize(PhotoFile(), out, 24, 40, 40, int(state.range(0)));
        benchmark::DoNotOptimize(out.Bits());
    }
    state.counters["width"] = out.Width();
    state.counters["height"] = out.Height();
}

BENCHMARK(BM_ReadImageFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImageForSize40)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace
