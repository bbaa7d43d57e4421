#include "imaging/Rotate.h"

#include "base/Log.h"
#include "imaging/Masks.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace tess {

namespace {

// Destination pixels are visited in surface coordinates (y down). The source position of each
// row's first pixel is computed directly and the row is walked in 32.32 fixed point, which
// stays within a millionth of a pixel of the exact position across any picture; quarter
// turns therefore land exactly on source pixels.
constexpr int kFrac = 32;

inline long long ToFixed(double v) { return std::llround(std::ldexp(v, kFrac)); }

template <int N>
void RotateBytes(const TFastDIB& src, TFastDIB& dst, double c, double s, bool smooth) {
    const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
    const double cxs = (sw - 1) / 2.0, cys = (sh - 1) / 2.0;
    const double cxd = (dw - 1) / 2.0, cyd = (dh - 1) / 2.0;
    const long long half = 1LL << (kFrac - 1);
    // Covered: the position lies within the source's pixel area [-0.5, size - 0.5).
    const long long maxX = (static_cast<long long>(sw) << kFrac) - half;
    const long long maxY = (static_cast<long long>(sh) << kFrac) - half;
    const long long lastX = static_cast<long long>(sw - 1) << kFrac;
    const long long lastY = static_cast<long long>(sh - 1) << kFrac;
    const long long stepX = ToFixed(c), stepY = ToFixed(-s);
    const std::uint8_t* base = src.Bits();
    const std::ptrdiff_t stride = src.Stride();
    // The destination is walked in vertical strips: a strip's rows read a small band of source
    // rows that stays in cache from one destination row to the next.
    constexpr int kStrip = 128;
    for (int x0 = 0; x0 < dw; x0 += kStrip) {
    const int x1 = std::min(dw, x0 + kStrip);
    for (int y = 0; y < dh; ++y) {
        const double v = y - cyd, u = x0 - cxd;
        long long px = ToFixed(cxs + c * u + s * v);
        long long py = ToFixed(cys - s * u + c * v);
        std::uint8_t* out = dst.Line(y);
        for (int x = x0; x < x1; ++x, px += stepX, py += stepY) {
            if (px < -half || py < -half || px >= maxX || py >= maxY) continue;
            std::uint8_t* o = out + std::size_t(x) * N;
            if (!smooth) {
                const int ix = int(std::min((px + half) >> kFrac, static_cast<long long>(sw - 1)));
                const int iy = int(std::min((py + half) >> kFrac, static_cast<long long>(sh - 1)));
                const std::uint8_t* p = base + (sh - 1 - iy) * stride + std::ptrdiff_t(ix) * N;
                for (int ch = 0; ch < N; ++ch) o[ch] = p[ch];
                continue;
            }
            const long long qx = std::clamp(px, 0LL, lastX), qy = std::clamp(py, 0LL, lastY);
            const int ix = int(qx >> kFrac), iy = int(qy >> kFrac);
            const unsigned fx = unsigned(qx >> (kFrac - 8)) & 255u, fy = unsigned(qy >> (kFrac - 8)) & 255u;
            const std::ptrdiff_t dx = ix + 1 < sw ? N : 0;
            // Surface line iy is bitmap row sh - 1 - iy; the line below it is one row lower.
            const std::uint8_t* p00 = base + (sh - 1 - iy) * stride + std::ptrdiff_t(ix) * N;
            const std::uint8_t* p10 = iy + 1 < sh ? p00 - stride : p00;
            for (int ch = 0; ch < N; ++ch) {
                const unsigned top = p00[ch] * (256 - fx) + p00[ch + dx] * fx;
                const unsigned bottom = p10[ch] * (256 - fx) + p10[ch + dx] * fx;
                o[ch] = std::uint8_t((top * (256 - fy) + bottom * fy + 32768) >> 16);
            }
        }
    }
    }
}

// Exact quarter turns onto a canvas of exactly the turned size are plain pixel moves (the
// sampling would land on pixel centres anyway): the cell variants take this path.
template <int N>
bool QuarterTurn(const TFastDIB& src, TFastDIB& dst, double angleDegrees) {
    const double q = angleDegrees / 90.0;
    if (q != std::floor(q) || std::fabs(q) > 1e9) return false;
    const int k = int(((static_cast<long long>(q) % 4) + 4) % 4); // clockwise quarter turns
    const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
    const bool swaps = k % 2 == 1;
    if (swaps ? (dw != sh || dh != sw) : (dw != sw || dh != sh)) return false;
    for (int y = 0; y < dh; ++y) {
        std::uint8_t* out = dst.Line(y);
        for (int x = 0; x < dw; ++x) {
            int sx = x, sy = y;
            switch (k) {
            case 1: sx = y; sy = sh - 1 - x; break;
            case 2: sx = sw - 1 - x; sy = sh - 1 - y; break;
            case 3: sx = sw - 1 - y; sy = x; break;
            default: break;
            }
            const std::uint8_t* p = src.Line(sy) + std::size_t(sx) * N;
            for (int ch = 0; ch < N; ++ch) out[std::size_t(x) * N + ch] = p[ch];
        }
    }
    return true;
}

void RotateGeneric(const TFastDIB& src, TFastDIB& dst, double c, double s) {
    const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
    const double cxs = (sw - 1) / 2.0, cys = (sh - 1) / 2.0;
    const double cxd = (dw - 1) / 2.0, cyd = (dh - 1) / 2.0;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            const double u = x - cxd, v = y - cyd;
            const double sx = cxs + c * u + s * v, sy = cys - s * u + c * v;
            const long long ix = std::llround(sx), iy = std::llround(sy);
            if (ix < 0 || iy < 0 || ix >= sw || iy >= sh) continue;
            const int srow = sh - 1 - int(iy), drow = dh - 1 - y;
            if (src.Bpp() <= 8 && dst.Bpp() <= 8) dst.SetIndex(drow, x, src.GetIndex(srow, int(ix)));
            else dst.SetPixel(drow, x, src.GetPixel(srow, int(ix)));
        }
}

} // namespace

void RotateInto(const TFastDIB& src, TFastDIB& dst, double angleDegrees, bool smooth) {
    if (dst.Bpp() != src.Bpp()) dst.SetSize(dst.Width(), dst.Height(), src.Bpp());
    if (src.Empty() || dst.Empty()) return;
    if (src.Bpp() <= 8) dst.Palette = src.Palette;
    const long double t = static_cast<long double>(angleDegrees) * 3.14159265358979323846264338327950288L / 180.0L;
    const double c = double(std::cos(t)), s = double(std::sin(t));
    switch (src.Bpp()) {
    case 8: if (!QuarterTurn<1>(src, dst, angleDegrees)) RotateBytes<1>(src, dst, c, s, smooth); break;
    case 24: if (!QuarterTurn<3>(src, dst, angleDegrees)) RotateBytes<3>(src, dst, c, s, smooth); break;
    case 32: if (!QuarterTurn<4>(src, dst, angleDegrees)) RotateBytes<4>(src, dst, c, s, smooth); break;
    default: RotateGeneric(src, dst, c, s); break;
    }
}

void RotatedCanvasSize(int w, int h, double angleDegrees, int& outW, int& outH) {
    // The angle is taken to single precision, as the canvas sizes of stored pictures were.
    const float theta = float(static_cast<long double>(angleDegrees) * 3.14159265358979323846264338327950288L / 180.0L);
    const long double c = std::cos(static_cast<long double>(theta));
    const long double s = std::sin(static_cast<long double>(theta));
    outW = int(std::nearbyint(std::fabs(w * c) + std::fabs(h * s)));
    outH = int(std::nearbyint(std::fabs(w * s) + std::fabs(h * c)));
    outW = std::max(outW, 1);
    outH = std::max(outH, 1);
}

void RotateFilled(TFastDIB& bmp, double angleDegrees, RotateFill mode) {
    if (bmp.Width() < 3 || bmp.Height() < 3) return;
    int cw = 0, ch = 0;
    RotatedCanvasSize(bmp.Width(), bmp.Height(), angleDegrees, cw, ch);
    if (mode == RotateFill::Mask && bmp.Bpp() == 1) {
        try {
            TFastDIB inverted = bmp;
            InvertIndexes(inverted);
            TFastDIB expanded(bmp.Width(), bmp.Height(), 24);
            for (int r = 0; r < bmp.Height(); ++r) {
                std::uint8_t* out = expanded.Row(r);
                for (int c = 0; c < bmp.Width(); ++c) {
                    const std::uint8_t v = inverted.GetIndex(r, c) ? 255 : 0;
                    out[c * 3] = out[c * 3 + 1] = out[c * 3 + 2] = v;
                }
            }
            TFastDIB canvas(cw, ch, 24); // black: nothing of the mask
            double a = -angleDegrees;
            if (a < 0) a += 360.0;
            RotateInto(expanded, canvas, a, true);
            InvertBytes(canvas);
            bmp = std::move(canvas);
        } catch (const std::exception& e) {
            LogError("RotateFilled", e.what());
        }
        return;
    }
    TFastDIB canvas(cw, ch, bmp.Bpp());
    canvas.Palette = bmp.Palette;
    canvas.XPelsPerMeter = bmp.XPelsPerMeter;
    canvas.YPelsPerMeter = bmp.YPelsPerMeter;
    canvas.Fill(mode == RotateFill::Corner ? bmp.GetPixel(0, 0) : PixelColour(0xFFFFFF));
    RotateInto(bmp, canvas, -angleDegrees, true);
    bmp = std::move(canvas);
}

} // namespace tess
