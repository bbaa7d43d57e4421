/*
 * Reduces a 24- or 32-bit picture to an 8-bit bitmap of palette indexes, either by taking each
 * pixel's nearest colour or by error diffusion with a kernel from KernelFor. ReduceToPalette does
 * the work and assigns its result only on success. DitherInPlace runs it and then writes each
 * chosen palette colour back over the source pixels. Diffusion keeps undivided weighted error sums
 * in a ring of row buffers, one per row the kernel reaches, and divides by the kernel's divisor
 * only when a pixel is read.
 */
#include "imaging/Dither.h"

#include <algorithm>
#include <vector>

namespace tess {

namespace {

// One spread target: the offset right (Dx) and down (Dy) from the current pixel, and its share of
// the error before division.
struct TTap {
    int Dx, Dy, Weight;
};

struct TKernel {
    std::vector<TTap> Taps;
    // In every kernel below this is the sum of its tap weights (7 + 3 + 5 + 1 = 16 for
    // Floyd-Steinberg), so at most the whole error is passed on.
    int Divisor = 1;
    int Rows = 1; // rows the error reaches, the current one included
};

// kDitherExperimental shares the Floyd-Steinberg taps and differs only in walk direction; any
// other mode gets an empty kernel with no taps.
TKernel KernelFor(int mode) {
    switch (mode) {
    case kDitherFloydSteinberg:
    case kDitherExperimental:
        return {{{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}, 16, 2};
    case kDitherStucki:
        return {{{1, 0, 8}, {2, 0, 4},
                 {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
                 {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}},
                42, 3};
    case kDitherSierra:
        return {{{1, 0, 5}, {2, 0, 3},
                 {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2},
                 {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}},
                32, 3};
    case kDitherJarvisJudiceNinke:
        return {{{1, 0, 7}, {2, 0, 5},
                 {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},
                 {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}},
                48, 3};
    case kDitherStevensonArce:
        return {{{2, 0, 32},
                 {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30}, {3, 1, 16},
                 {-2, 2, 12}, {0, 2, 26}, {2, 2, 12},
                 {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}},
                200, 4};
    case kDitherBurkes:
        return {{{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}, 32, 2};
    default:
        return {};
    }
}

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

} // namespace

bool ReduceToPalette(const TFastDIB& src, const TPaletteColours& palette, int mode, TFastDIB& indexed) {
    if (src.Empty() || (src.Bpp() != 24 && src.Bpp() != 32) || palette.empty() || mode < 0 ||
        mode >= kDitherModeCount)
        return false;
    const int w = src.Width(), h = src.Height(), n = src.Bpp() / 8;
    TNearestColour nearest(palette);
    // Indexes from nearest refer to this palette, so it is the one copied into the output and used
    // to measure error.
    const TPaletteColours& pal = nearest.Palette();

    TFastDIB out(w, h, 8);
    out.Palette.fill(0);
    std::copy(pal.begin(), pal.end(), out.Palette.begin());

    if (mode == kDitherNearest) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* p = src.Line(y);
            std::uint8_t* o = out.Line(y);
            for (int x = 0; x < w; ++x, p += n) o[x] = std::uint8_t(nearest.Index(p[2], p[1], p[0]));
        }
        indexed = std::move(out);
        return true;
    }

    const TKernel kernel = KernelFor(mode);
    // Weighted error sums per row the kernel reaches (rolling), three channels per pixel.
    // Error that would leave the picture is dropped.
    const std::size_t rowLen = std::size_t(w) * 3;
    std::vector<std::vector<int>> err(std::size_t(kernel.Rows), std::vector<int>(rowLen, 0));
    for (int y = 0; y < h; ++y) {
        // Ring slot for this row: with Rows = 3, row 5 uses slot 2 and its Dy = 2 taps land in
        // slot 7 % 3 = 1. Every Dy is below Rows, so a tap never lands in the slot being read.
        std::vector<int>& cur = err[std::size_t(y % kernel.Rows)];
        // Odd rows of the experimental mode run right to left, and tap offsets are mirrored so
        // error still moves ahead of the walk.
        const bool reverse = mode == kDitherExperimental && (y & 1);
        const std::uint8_t* p = src.Line(y);
        std::uint8_t* o = out.Line(y);
        for (int i = 0; i < w; ++i) {
            const int x = reverse ? w - 1 - i : i;
            const std::uint8_t* px = p + std::size_t(x) * std::size_t(n);
            int* e = cur.data() + std::size_t(x) * 3;
            // Stored sums are divided here, truncating toward zero: a red error of 20 with weight
            // 7 adds 140, read as 140 / 16 = 8.
            const int r = Clamp255(px[2] + e[0] / kernel.Divisor);
            const int g = Clamp255(px[1] + e[1] / kernel.Divisor);
            const int b = Clamp255(px[0] + e[2] / kernel.Divisor);
            const int index = nearest.Index(r, g, b);
            o[x] = std::uint8_t(index);
            const PixelColour chosen = pal[std::size_t(index)];
            // Error is taken from the clamped value, so what clamping cut off is not passed on.
            const int dr = r - PixelR(chosen), dg = g - PixelG(chosen), db = b - PixelB(chosen);
            for (const TTap& t : kernel.Taps) {
                const int tx = x + (reverse ? -t.Dx : t.Dx);
                if (tx < 0 || tx >= w || y + t.Dy >= h) continue;
                int* d = err[std::size_t((y + t.Dy) % kernel.Rows)].data() + std::size_t(tx) * 3;
                d[0] += dr * t.Weight;
                d[1] += dg * t.Weight;
                d[2] += db * t.Weight;
            }
        }
        std::fill(cur.begin(), cur.end(), 0); // this row's slot becomes the kernel's last row
    }
    indexed = std::move(out);
    return true;
}

// Both bitmaps share height and row order, so row r maps directly; on failure bmp is left as it
// was.
bool DitherInPlace(TFastDIB& bmp, const TPaletteColours& palette, int mode) {
    TFastDIB indexed;
    if (!ReduceToPalette(bmp, palette, mode, indexed)) return false;
    const int n = bmp.Bpp() / 8;
    for (int r = 0; r < bmp.Height(); ++r) {
        const std::uint8_t* in = indexed.Row(r);
        std::uint8_t* p = bmp.Row(r);
        for (int c = 0; c < bmp.Width(); ++c, p += n) {
            const PixelColour colour = indexed.Palette[in[c]];
            p[0] = std::uint8_t(PixelB(colour));
            p[1] = std::uint8_t(PixelG(colour));
            p[2] = std::uint8_t(PixelR(colour));
        }
    }
    return true;
}

} // namespace tess
