/*
 * Resizes TFastDIB bitmaps in three ways: nearest neighbour, bilinear in 16.16 fixed point, and a
 * separable two-pass resample with integer filter weights. Each resampler first builds per-axis
 * tables of source indexes and weights (NearestMap, BilinearMap, MakeContributions) once, then
 * walks the destination rows. The *Into functions call MatchDepth first so the destination has the
 * source's depth. They then dispatch on bits per pixel and fall back to nearest neighbour for
 * depths without whole-byte channels. The whole-bitmap helpers build a fresh bitmap with NewLike,
 * fill it, and move it over the argument.
 */
#include "imaging/Resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tess {

namespace {

// SetSize keeps the caller's width and height. The palette is copied only for indexed depths,
// because index bytes are copied verbatim and must name the same colours.
void MatchDepth(const TFastDIB& src, TFastDIB& dst) {
    if (dst.Bpp() != src.Bpp()) dst.SetSize(dst.Width(), dst.Height(), src.Bpp());
    if (src.Bpp() <= 8) dst.Palette = src.Palette;
}

// Only these depths can be handled as N whole bytes per pixel by the bilinear and filtered paths.
bool ByteChannels(int bpp) { return bpp == 8 || bpp == 24 || bpp == 32; }

// Nearest source index of every destination index: the source pixel under the destination
// pixel's centre.
std::vector<int> NearestMap(int srcSize, int dstSize) {
    std::vector<int> map(std::size_t(dstSize), 0);
    for (int i = 0; i < dstSize; ++i) {
        // Centre of destination pixel i, mapped into source pixels and truncated. For source 10
        // and destination 4, this gives 10/8=1, 30/8=3, 50/8=6 and 70/8=8.
        const long long s = ((2LL * i + 1) * srcSize) / (2LL * dstSize);
        map[std::size_t(i)] = int(std::min<long long>(s, srcSize - 1));
    }
    return map;
}

// --- bilinear -------------------------------------------------------------------------------

struct LinearMap {
    // i0 is the left or upper source pixel and i1 its neighbour. f is how far the sample lies from
    // i0 toward i1, as a fraction of 65536.
    std::vector<int> i0, i1; // source indexes
    std::vector<std::uint32_t> f; // weight of i1, 0..65535
};

LinearMap BilinearMap(int srcSize, int dstSize) {
    LinearMap m;
    m.i0.resize(std::size_t(dstSize));
    m.i1.resize(std::size_t(dstSize));
    m.f.resize(std::size_t(dstSize));
    // Step is source pixels per destination pixel in 16.16. Subtracting half a pixel measures
    // positions from source pixel centres. For source 4 and destination 2, step is 131072: sample
    // 0 is at 32768 (pixel 0, f=0.5) and sample 1 at 163840 (pixel 2, f=0.5).
    const long long step = (static_cast<long long>(srcSize) << 16) / dstSize;
    long long pos = step / 2 - 32768;
    for (int i = 0; i < dstSize; ++i, pos += step) {
        const long long p = pos < 0 ? 0 : pos;
        int a = int(p >> 16);
        std::uint32_t frac = std::uint32_t(p & 0xFFFF);
        // At or beyond the last pixel the sample is pinned to it with zero weight on i1, so the
        // edge repeats.
        if (a >= srcSize - 1) {
            a = srcSize - 1;
            frac = 0;
        }
        m.i0[std::size_t(i)] = a;
        m.i1[std::size_t(i)] = std::min(a + 1, srcSize - 1);
        m.f[std::size_t(i)] = frac;
    }
    return m;
}

// One source row interpolated horizontally into 16.16 values (dw * N entries).
template <int N>
void BilinearRow(const std::uint8_t* src, const int* off0, const int* off1, const std::uint32_t* f,
                 int dw, std::uint32_t* out) {
    for (int x = 0; x < dw; ++x) {
        const std::uint8_t* a = src + off0[x];
        const std::uint8_t* b = src + off1[x];
        const std::uint32_t wb = f[x], wa = 65536u - wb;
        // Results stay at byte scale times 65536: at most 255*65536, which fits in 32 bits.
        for (int c = 0; c < N; ++c) out[x * N + c] = a[c] * wa + b[c] * wb;
    }
}

template <int N>
void BilinearImpl(const TFastDIB& src, TFastDIB& dst) {
    const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
    const LinearMap mx = BilinearMap(sw, dw), my = BilinearMap(sh, dh);
    std::vector<int> off0(std::size_t(dw), 0), off1(std::size_t(dw), 0);
    for (int x = 0; x < dw; ++x) {
        // Offsets are premultiplied by N, so BilinearRow indexes bytes directly.
        off0[std::size_t(x)] = mx.i0[std::size_t(x)] * N;
        off1[std::size_t(x)] = mx.i1[std::size_t(x)] * N;
    }
    const std::size_t rowLen = std::size_t(dw) * N;
    std::vector<std::uint32_t> bufA(rowLen), bufB(rowLen);
    // Tags record which source row each buffer holds (-1 means none). Because i0 never decreases
    // with y, stepping down one source row lets the old lower row become the upper one by a swap
    // rather than recomputing it.
    int rowA = -1, rowB = -1;
    auto fetch = [&](int srcRow, std::vector<std::uint32_t>& buf, int& tag) {
        BilinearRow<N>(src.Row(srcRow), off0.data(), off1.data(), mx.f.data(), dw, buf.data());
        tag = srcRow;
    };
    for (int y = 0; y < dh; ++y) {
        const int r0 = my.i0[std::size_t(y)], r1 = my.i1[std::size_t(y)];
        if (rowA != r0) {
            if (rowB == r0) {
                std::swap(bufA, bufB);
                std::swap(rowA, rowB);
            } else {
                fetch(r0, bufA, rowA);
            }
        }
        if (rowB != r1) fetch(r1, bufB, rowB);
        // Held in 64 bits because a buffer value (up to about 2^24) times a weight up to 65536
        // overflows 32 bits.
        const std::uint64_t wb = my.f[std::size_t(y)], wa = 65536u - wb;
        std::uint8_t* out = dst.Row(y);
        const std::uint32_t* a = bufA.data();
        const std::uint32_t* b = bufB.data();
        for (std::size_t i = 0; i < rowLen; ++i) {
            // Shifting by 16 brings the vertical blend back to byte times 65536. Adding half then
            // rounds: values of 100 and 101 with f=32768 give 100.5*65536, which rounds up to 101.
            const std::uint64_t sum = (a[i] * wa + b[i] * wb) >> 16; // 16.16
            out[i] = std::uint8_t((sum + 32768u) >> 16);
        }
    }
}

// --- filtered resample ----------------------------------------------------------------------

constexpr int kWeightBits = 14;
// Weights are fixed point with 14 fractional bits, so 16384 stands for 1.0.
constexpr int kWeightOne = 1 << kWeightBits;

double Sinc(double x) {
    if (x == 0.0) return 1.0;
    const double px = M_PI * x;
    return std::sin(px) / px;
}

double FilterValue(int filter, double t) {
    t = std::fabs(t);
    // Lanczos is sinc windowed by a sinc three times wider; any other filter number gets the
    // triangle.
    if (filter == kFilterLanczos3) return t < 3.0 ? Sinc(t) * Sinc(t / 3.0) : 0.0;
    return t < 1.0 ? 1.0 - t : 0.0;
}

double FilterSupport(int filter) { return filter == kFilterLanczos3 ? 3.0 : 1.0; }

// Integer weights of every destination index; each list sums to exactly kWeightOne so that a
// flat picture stays flat. Normalised weights of both filters stay below 1.1, so every weight
// fits in 16 bits (the column pass multiplies in 16 bits).
struct Contributions {
    std::vector<int> start, count, offset;
    std::vector<int> weights;
};

Contributions MakeContributions(int srcSize, int dstSize, int filter) {
    Contributions c;
    c.start.resize(std::size_t(dstSize));
    c.count.resize(std::size_t(dstSize));
    c.offset.resize(std::size_t(dstSize));
    // When shrinking, fscale below 1 widens the support and compresses the filter argument. For
    // 1000 to 250, scale is 0.25, so the triangle reaches 4 source pixels each way and Lanczos
    // reaches 12.
    const double scale = double(dstSize) / double(srcSize);
    const double fscale = scale < 1.0 ? scale : 1.0;
    const double width = FilterSupport(filter) / fscale;
    std::vector<double> w;
    for (int i = 0; i < dstSize; ++i) {
        const double centre = (i + 0.5) / scale; // in source pixel units, pixel j spans [j, j+1)
        // For centre 2.0 and width 4, taps run from floor(-2.5)=-3 to ceil(5.5)=6, and lo/hi clip
        // these to the picture.
        const int left = int(std::floor(centre - width - 0.5));
        const int right = int(std::ceil(centre + width - 0.5));
        const int lo = std::max(left, 0), hi = std::min(right, srcSize - 1);
        w.assign(std::size_t(hi - lo + 1), 0.0);
        double total = 0.0;
        for (int j = left; j <= right; ++j) {
            const double v = FilterValue(filter, (j + 0.5 - centre) * fscale);
            if (v == 0.0) continue;
            // Taps beyond an edge add their weight to the edge pixel rather than being dropped, so
            // weights still total the filter's full area.
            w[std::size_t(std::clamp(j, lo, hi) - lo)] += v; // edges repeat
            total += v;
        }
        if (total == 0.0) { // cannot happen for the filters above; keep the nearest pixel
            std::fill(w.begin(), w.end(), 0.0);
            w[std::size_t(std::clamp(int(centre), lo, hi) - lo)] = 1.0;
            total = 1.0;
        }
        // Trim zero weights at both ends.
        int a = 0, b = int(w.size()) - 1;
        while (a < b && w[std::size_t(a)] == 0.0) ++a;
        while (b > a && w[std::size_t(b)] == 0.0) --b;
        // start, count and offset describe the trimmed run, and offset points into the flat
        // weights vector shared by all indexes.
        c.start[std::size_t(i)] = lo + a;
        c.count[std::size_t(i)] = b - a + 1;
        c.offset[std::size_t(i)] = int(c.weights.size());
        int sum = 0, biggest = 0;
        for (int k = a; k <= b; ++k) {
            // Each weight is rounded separately, so the sum can miss kWeightOne by a few units.
            const int iw = int(std::lround(w[std::size_t(k)] / total * kWeightOne));
            c.weights.push_back(iw);
            sum += iw;
            if (std::abs(iw) > std::abs(c.weights[std::size_t(c.offset[std::size_t(i)] + biggest)]))
                biggest = k - a;
        }
        // The rounding shortfall goes to the largest-magnitude weight, where it changes that
        // weight the least relative to its size.
        c.weights[std::size_t(c.offset[std::size_t(i)] + biggest)] += kWeightOne - sum;
    }
    return c;
}

inline std::uint8_t ClampWeighted(int acc) {
    // Rounds away the 14 weight bits. Lanczos lobes can push results below 0 or above 255, so they
    // are clamped.
    const int v = (acc + kWeightOne / 2) >> kWeightBits;
    return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// A block of rows: row y starts at base + y * stride.
struct Rows {
    const std::uint8_t* base;
    std::size_t stride;
    // Stride is in bytes, so a packed intermediate buffer and a padded bitmap are read the same
    // way.
    const std::uint8_t* operator[](int y) const { return base + std::size_t(y) * stride; }
};
struct OutRows {
    std::uint8_t* base;
    std::size_t stride;
    std::uint8_t* operator[](int y) const { return base + std::size_t(y) * stride; }
};

// Horizontal pass: every one of `rows` rows, `dw` output pixels each.
template <int N>
void ResampleRows(Rows in, OutRows out, int rows, int dw, const Contributions& cx) {
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* src = in[y];
        std::uint8_t* dst = out[y];
        for (int x = 0; x < dw; ++x) {
            const int* w = cx.weights.data() + cx.offset[std::size_t(x)];
            const std::uint8_t* p = src + std::size_t(cx.start[std::size_t(x)]) * N;
            const int n = cx.count[std::size_t(x)];
            int acc[N] = {};
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < N; ++c) acc[c] += w[k] * p[k * N + c];
            for (int c = 0; c < N; ++c) dst[x * N + c] = ClampWeighted(acc[c]);
        }
    }
}

// Vertical pass: `dh` output rows of `rowLen` bytes; runs along whole rows so it vectorises.
// Built twice, for AVX2 and for plain x86-64, and chosen when the program starts.
__attribute__((target_clones("avx2", "default")))
void ResampleColumns(Rows in, OutRows out, std::size_t rowLen, int dh, const Contributions& cy) {
    // One accumulator per output byte, reused for every output row.
    std::vector<int> acc(rowLen);
    for (int y = 0; y < dh; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        const int* w = cy.weights.data() + cy.offset[std::size_t(y)];
        const int n = cy.count[std::size_t(y)], s = cy.start[std::size_t(y)];
        int* __restrict a = acc.data();
        for (int k = 0; k < n; ++k) {
            const std::uint8_t* __restrict src = in[s + k];
            // 16-bit operands with a 32-bit product: the compiler's widening multiply.
            const std::int16_t wk = std::int16_t(w[k]);
            for (std::size_t i = 0; i < rowLen; ++i) a[i] += int(wk) * int(std::int16_t(src[i]));
        }
        std::uint8_t* __restrict dst = out[y];
        for (std::size_t i = 0; i < rowLen; ++i) dst[i] = ClampWeighted(a[i]);
    }
}

// The vertical pass runs along whole rows and vectorises; the horizontal one does not. So the
// pass order is chosen to give the horizontal pass the fewer rows: columns first when the
// picture gets lower, rows first otherwise. Both orders round the intermediate to bytes.
template <int N>
void ResampleImpl(const TFastDIB& src, TFastDIB& dst, int filter) {
    const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
    const Contributions cx = MakeContributions(sw, dw, filter);
    const Contributions cy = MakeContributions(sh, dh, filter);
    const Rows in{src.Bits(), std::size_t(src.Stride())};
    const OutRows out{dst.Bits(), std::size_t(dst.Stride())};
    // For 4000x3000 to 400x300, columns first leaves 300 rows of 4000 pixels, so the horizontal
    // pass runs over 300 rows instead of 3000.
    if (dh < sh) {
        const std::size_t rowLen = std::size_t(sw) * N;
        std::vector<std::uint8_t> tmp(rowLen * std::size_t(dh));
        ResampleColumns(in, OutRows{tmp.data(), rowLen}, rowLen, dh, cy);
        ResampleRows<N>(Rows{tmp.data(), rowLen}, out, dh, dw, cx);
    } else {
        const std::size_t rowLen = std::size_t(dw) * N;
        std::vector<std::uint8_t> tmp(rowLen * std::size_t(sh));
        ResampleRows<N>(in, OutRows{tmp.data(), rowLen}, sh, dw, cx);
        ResampleColumns(Rows{tmp.data(), rowLen}, out, rowLen, dh, cy);
    }
}

TFastDIB NewLike(const TFastDIB& bmp, int width, int height) {
    // Sizes are clamped to 1 here, which is how ResizeNearest and ResizeLanczos apply the rule
    // that 0 or less means 1.
    TFastDIB out(std::max(width, 1), std::max(height, 1), bmp.Bpp());
    out.Palette = bmp.Palette;
    out.XPelsPerMeter = bmp.XPelsPerMeter;
    out.YPelsPerMeter = bmp.YPelsPerMeter;
    return out;
}

} // namespace

void ResizeNearestInto(const TFastDIB& src, TFastDIB& dst) {
    MatchDepth(src, dst);
    if (src.Empty() || dst.Empty()) return;
    const int dw = dst.Width(), dh = dst.Height();
    const std::vector<int> mx = NearestMap(src.Width(), dw), my = NearestMap(src.Height(), dh);
    const int bpp = src.Bpp();
    // Whole-byte pixels are copied n bytes at a time through a precomputed column offset table.
    if (bpp >= 8) {
        const int n = bpp / 8;
        std::vector<int> off(std::size_t(dw), 0);
        for (int x = 0; x < dw; ++x) off[std::size_t(x)] = mx[std::size_t(x)] * n;
        for (int y = 0; y < dh; ++y) {
            const std::uint8_t* in = src.Row(my[std::size_t(y)]);
            std::uint8_t* out = dst.Row(y);
            for (int x = 0; x < dw; ++x)
                std::memcpy(out + std::size_t(x) * n, in + off[std::size_t(x)], std::size_t(n));
        }
        return;
    }
    // Sub-byte depths go through index reads and writes, one pixel at a time.
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) dst.SetIndex(y, x, src.GetIndex(my[std::size_t(y)], mx[std::size_t(x)]));
}

void ResizeBilinearInto(const TFastDIB& src, TFastDIB& dst) {
    MatchDepth(src, dst);
    if (src.Empty() || dst.Empty()) return;
    switch (src.Bpp()) {
    case 8: BilinearImpl<1>(src, dst); break;
    case 24: BilinearImpl<3>(src, dst); break;
    case 32: BilinearImpl<4>(src, dst); break;
    default: ResizeNearestInto(src, dst); break;
    }
}

void ResampleInto(const TFastDIB& src, TFastDIB& dst, int filter) {
    MatchDepth(src, dst);
    if (src.Empty() || dst.Empty()) return;
    switch (src.Bpp()) {
    case 8: ResampleImpl<1>(src, dst, filter); break;
    case 24: ResampleImpl<3>(src, dst, filter); break;
    case 32: ResampleImpl<4>(src, dst, filter); break;
    default: ResizeNearestInto(src, dst); break;
    }
}

void ResizeSmooth(TFastDIB& bmp, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Only this helper skips work at equal size; ResizeNearest and ResizeLanczos always rebuild
    // the bitmap.
    if (bmp.Width() == width && bmp.Height() == height) return;
    TFastDIB out = NewLike(bmp, width, height);
    if (bmp.Bpp() == 1) {
        // This is set before resizing so an empty source still yields a black-and-white bitmap. It
        // is set again afterwards because ResizeNearestInto's MatchDepth copies the source palette
        // over it.
        out.SetBWPalette();
        if (!bmp.Empty()) ResizeNearestInto(bmp, out);
        out.SetBWPalette();
    } else if (!bmp.Empty()) {
        ResizeBilinearInto(bmp, out);
    }
    // The old pixels are released and replaced by the new bitmap.
    bmp = std::move(out);
}

void ResizeNearest(TFastDIB& bmp, int width, int height) {
    TFastDIB out = NewLike(bmp, width, height);
    ResizeNearestInto(bmp, out);
    bmp = std::move(out);
}

void ResizeLanczos(TFastDIB& bmp, int width, int height) {
    TFastDIB out = NewLike(bmp, width, height);
    if (bmp.Bpp() == 1) {
        // Same double palette setting as in ResizeSmooth, for the same reason.
        out.SetBWPalette();
        ResizeNearestInto(bmp, out);
        out.SetBWPalette();
    } else {
        Resample(bmp, out, kFilterLanczos3);
    }
    bmp = std::move(out);
}

void Resample(const TFastDIB& src, TFastDIB& dst, int filter) {
    // An empty bitmap on either side leaves dst untouched, not even depth-matched.
    if (src.Empty() || dst.Empty()) return;
    if (src.Width() == 1 || src.Height() == 1) {
        ResizeNearestInto(src, dst);
    } else if (src.SameSize(dst)) {
        // Copy assignment replaces dst entirely, depth and palette included.
        dst = src;
    } else if (ByteChannels(src.Bpp())) {
        ResampleInto(src, dst, filter);
    } else {
        ResizeNearestInto(src, dst);
    }
}

} // namespace tess
