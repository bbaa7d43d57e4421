// Throughput of the pixel operations on large pictures, in megapixels per second of output
// (or of input for the shrinking resizes, which is what dominates their cost).
#include "imaging/ColourTables.h"
#include "imaging/Composite.h"
#include "imaging/Filters.h"
#include "imaging/Resize.h"
#include "imaging/Rotate.h"

#include <benchmark/benchmark.h>

#include <cstdint>

using namespace tess;

namespace {

// A busy picture: gradients with a few hard edges, so no path is trivially flat.
TFastDIB MakePicture(int w, int h) {
    // Three channels that never go flat: channel 0 rises across the width, channel 1 down the
    // height, and channel 2 switches between 220 and 30 on a grid of 37 x 23 blocks. For example,
    // c = 37, r = 0 gives (1 ^ 0) & 1 = 1, so 220. Since c < w, c * 255 / w stays within 0..254.
    TFastDIB b(w, h, 24);
    for (int r = 0; r < h; ++r) {
        std::uint8_t* p = b.Row(r);
        for (int c = 0; c < w; ++c) {
            p[c * 3] = std::uint8_t(c * 255 / w);
            p[c * 3 + 1] = std::uint8_t(r * 255 / h);
            p[c * 3 + 2] = std::uint8_t(((c / 37) ^ (r / 23)) & 1 ? 220 : 30);
        }
    }
    return b;
}

// kIsRate divides the total over all iterations by the elapsed time, so the counter reads pixels
// per second.
void SetRate(benchmark::State& state, double pixelsPerIteration) {
    state.counters["pixels"] =
        benchmark::Counter(pixelsPerIteration * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Built once, on the first call, as a function-local static. All benchmarks share this
// 12-million-pixel picture, so those that change it work on a copy.
const TFastDIB& Big() {
    static const TFastDIB picture = MakePicture(4000, 3000);
    return picture;
}

// Blend of a tile onto a picture through a grey mask (the per-pixel percentage mix).
void BM_BlendMasked(benchmark::State& state) {
    // A copy, because CompositeMasked writes into dest. The mask gives all three bytes of a pixel
    // the same value, (pixel index + row) % 255, so it stays in 0..254. For example, row 0, pixel
    // 300 gives 45.
    TFastDIB dest = Big();
    const TFastDIB tile = MakePicture(4000, 3000);
    TFastDIB mask(4000, 3000, 24);
    for (int r = 0; r < mask.Height(); ++r) {
        std::uint8_t* p = mask.Row(r);
        for (int i = 0; i < mask.Width() * 3; ++i) p[i] = std::uint8_t((i / 3 + r) % 255);
    }
    for (auto _ : state) {
        CompositeMasked(dest, tile, mask, 0, 0);
        benchmark::DoNotOptimize(dest.Bits());
    }
    SetRate(state, 4000.0 * 3000.0);
}
BENCHMARK(BM_BlendMasked)->Unit(benchmark::kMillisecond);

// The Blend function itself over every byte of a picture at a fixed percent.
void BM_BlendBytes(benchmark::State& state) {
    const TFastDIB a = Big();
    TFastDIB b = MakePicture(4000, 3000);
    // Mirroring keeps b from being byte-identical to a, so Blend sees two different inputs.
    b.Mirror();
    TFastDIB out(4000, 3000, 24);
    for (auto _ : state) {
        const std::uint8_t* pa = a.Bits();
        const std::uint8_t* pb = b.Bits();
        std::uint8_t* po = out.Bits();
        // The loop runs over every byte of the buffer, but the rate is still counted per pixel.
        const std::size_t n = out.Size();
        for (std::size_t i = 0; i < n; ++i) po[i] = Blend(pa[i], pb[i], 37);
        benchmark::DoNotOptimize(out.Bits());
    }
    SetRate(state, 4000.0 * 3000.0);
}
BENCHMARK(BM_BlendBytes)->Unit(benchmark::kMillisecond);

// Two-picture alpha blend of the bitmap.
void BM_BlendBitmaps(benchmark::State& state) {
    const TFastDIB a = Big();
    TFastDIB b = MakePicture(4000, 3000);
    b.Flip();
    TFastDIB out;
    for (auto _ : state) {
        BlendBitmaps(out, a, b, 100);
        benchmark::DoNotOptimize(out.Bits());
    }
    SetRate(state, 4000.0 * 3000.0);
}
BENCHMARK(BM_BlendBitmaps)->Unit(benchmark::kMillisecond);

void BM_Resample(benchmark::State& state) {
    const int filter = int(state.range(0));
    TFastDIB out(400, 300, 24);
    for (auto _ : state) {
        // The source is 12 million pixels and the output 120,000. The rate counts source pixels,
        // and the Arg picks the filter.
        Resample(Big(), out, filter);
        benchmark::DoNotOptimize(out.Bits());
    }
    SetRate(state, 4000.0 * 3000.0);
    state.SetLabel(filter == kFilterLanczos3 ? "4000x3000 -> 400x300, Lanczos 3" : "4000x3000 -> 400x300, triangle");
}
BENCHMARK(BM_Resample)->Arg(kFilterTriangle)->Arg(kFilterLanczos3)->Unit(benchmark::kMillisecond);

void BM_ResampleEnlarge(benchmark::State& state) {
    const TFastDIB small = MakePicture(400, 300);
    TFastDIB out(4000, 3000, 24);
    for (auto _ : state) {
        // When enlarging, the 12 million pixels counted are output pixels.
        Resample(small, out, int(state.range(0)));
        benchmark::DoNotOptimize(out.Bits());
    }
    SetRate(state, 4000.0 * 3000.0);
    state.SetLabel("400x300 -> 4000x3000 (output pixels)");
}
BENCHMARK(BM_ResampleEnlarge)->Arg(kFilterTriangle)->Arg(kFilterLanczos3)->Unit(benchmark::kMillisecond);

void BM_Bilinear(benchmark::State& state) {
    TFastDIB out(400, 300, 24);
    for (auto _ : state) {
        ResizeBilinearInto(Big(), out);
        benchmark::DoNotOptimize(out.Bits());
    }
    SetRate(state, 4000.0 * 3000.0);
    // The rate is given both ways: source pixels above, and here the 400 x 300 = 120,000 output
    // pixels of each iteration.
    state.counters["out_pixels"] = benchmark::Counter(400.0 * 300.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("4000x3000 -> 400x300 (samples 2 source rows per output row)");
}
BENCHMARK(BM_Bilinear)->Unit(benchmark::kMillisecond);

void BM_BilinearEnlarge(benchmark::State& state) {
    const TFastDIB small = MakePicture(400, 300);
    TFastDIB out(4000, 3000, 24);
    for (auto _ : state) {
        ResizeBilinearInto(small, out);
        benchmark::DoNotOptimize(out.Bits());
    }
    SetRate(state, 4000.0 * 3000.0);
    state.SetLabel("400x300 -> 4000x3000 (output pixels)");
}
BENCHMARK(BM_BilinearEnlarge)->Unit(benchmark::kMillisecond);

void BM_RotateFilled30(benchmark::State& state) {
    int cw = 0, ch = 0;
    // The canvas size is worked out once, outside the loop, because the rate counts the pixels of
    // the rotated canvas, not of the 4000 x 3000 input.
    RotatedCanvasSize(4000, 3000, 30, cw, ch);
    for (auto _ : state) {
        // RotateFilled changes b in place, so every iteration needs a fresh copy of Big. The copy
        // is kept out of the timing.
        state.PauseTiming();
        TFastDIB b = Big();
        state.ResumeTiming();
        RotateFilled(b, 30, RotateFill::Corner);
        benchmark::DoNotOptimize(b.Bits());
    }
    SetRate(state, double(cw) * double(ch));
    state.SetLabel("4000x3000 by 30 degrees (canvas pixels)");
}
BENCHMARK(BM_RotateFilled30)->Unit(benchmark::kMillisecond);

// The cell variants' quarter turn, on a cell-sized picture.
void BM_RotateFilled90Cell(benchmark::State& state) {
    const TFastDIB cell = MakePicture(300, 200);
    for (auto _ : state) {
        // Unlike the 30-degree case, the copy is timed here, as the label says.
        TFastDIB b = cell;
        RotateFilled(b, 90, RotateFill::Corner);
        benchmark::DoNotOptimize(b.Bits());
    }
    SetRate(state, 300.0 * 200.0);
    state.SetLabel("300x200 by 90 degrees, copy included");
}
BENCHMARK(BM_RotateFilled90Cell)->Unit(benchmark::kMicrosecond);

} // namespace
