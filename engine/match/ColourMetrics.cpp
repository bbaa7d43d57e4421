/*
 * Converts pixel colours to L*a*b* and measures the distances matching uses between two average
 * colours. PixelToLab linearises each sRGB channel, maps it through a matrix to XYZ, divides by
 * the white point and applies the Lab curve. TLabCache keeps those results for each 24-bit colour
 * in one table allocated on first use, so repeated colours skip the powers and cube roots.
 * AverageDistance picks the metric from the options, and only the two L*a*b* metrics go through
 * the cache.
 */
#include "engine/match/ColourMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace tess {

namespace {

double Linear(int channel) {
    const double c = channel / 255.0;
    // The sRGB transfer curve: a linear piece up to 0.04045, then the 2.4 power.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double LabF(double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 0.138; }

std::uint16_t Packed(double v) {
    // Stores hundredths, so L = 53.24 packs to 5324; the clamp keeps the value inside 16 bits.
    const double r = std::nearbyint(v * 100.0);
    return std::uint16_t(std::clamp(r, 0.0, 65535.0));
}

} // namespace

TLab PixelToLab(PixelColour c) {
    const double r = Linear(PixelR(c)), g = Linear(PixelG(c)), b = Linear(PixelB(c));
    const double x = 100.0 * (0.4124 * r + 0.3576 * g + 0.1805 * b);
    const double y = 100.0 * (0.2126 * r + 0.7152 * g + 0.0722 * b);
    const double z = 100.0 * (0.0193 * r + 0.1192 * g + 0.9505 * b);
    const double fx = LabF(x / 96.422), fy = LabF(y / 100.0), fz = LabF(z / 82.521);
    TLab lab;
    lab.L = std::clamp(116.0 * fy - 16.0, 0.0, 100.0);
    lab.A = std::clamp(500.0 * (fx - fy), -128.0, 127.0);
    lab.B = std::clamp(200.0 * (fy - fz), -128.0, 127.0);
    return lab;
}

TLabCache::~TLabCache() { std::free(table_); }

TLab TLabCache::Lab(PixelColour c) {
    // 16,777,216 colours x 3 numbers, zero-filled by the system.
    if (!table_) {
        table_ = static_cast<std::uint16_t*>(std::calloc(std::size_t(1) << 24, 3 * sizeof(std::uint16_t)));
        // If the table cannot be allocated, every call converts afresh and nothing is cached.
        if (!table_) return PixelToLab(c);
    }
    // Only the low 24 bits index the table, so colours differing only in higher bits share one
    // entry.
    std::uint16_t* e = table_ + std::size_t(c & 0xFFFFFF) * 3;
    // A first number of 0 marks an empty slot, so a colour whose L rounds to 0 is recomputed on
    // every call.
    if (e[0] != 0) return {e[0] / 100.0, e[1] / 100.0 - 128.0, e[2] / 100.0 - 128.0};
    const TLab lab = PixelToLab(c);
    e[0] = Packed(lab.L);
    e[1] = Packed(lab.A + 128.0);
    e[2] = Packed(lab.B + 128.0);
    return lab;
}

void TLabCache::Clear() {
    std::free(table_);
    table_ = nullptr;
}

int LabDistance(TLabCache& cache, PixelColour a, PixelColour b) {
    const TLab x = cache.Lab(a), y = cache.Lab(b);
    const double dl = x.L - y.L, da = x.A - y.A, db = x.B - y.B;
    // nearbyint rounds halves to even in the default rounding mode: dl = 1, da = db = 0 gives 4.5,
    // which becomes 4.
    return int(std::nearbyint(4.5 * (dl * dl + da * da + db * db)));
}

double Ciede2000(const TLab& x, const TLab& y) {
    constexpr double kPi = 3.14159265358979323846;
    const auto deg = [](double r) { return r * 180.0 / kPi; };
    const auto rad = [](double d) { return d * kPi / 180.0; };
    const double c1 = std::hypot(x.A, x.B), c2 = std::hypot(y.A, y.B);
    const double cm = (c1 + c2) / 2.0;
    const double cm7 = std::pow(cm, 7.0);
    const double g = 0.5 * (1.0 - std::sqrt(cm7 / (cm7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * x.A, a2 = (1.0 + g) * y.A;
    const double c1p = std::hypot(a1, x.B), c2p = std::hypot(a2, y.B);
    auto hue = [&](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        double h = deg(std::atan2(b, a));
        return h < 0 ? h + 360.0 : h;
    };
    const double h1 = hue(x.B, a1), h2 = hue(y.B, a2);
    const double dL = y.L - x.L, dC = c2p - c1p;
    double dh = 0;
    // When either chroma is 0 the hue difference stays 0; otherwise it is wrapped into -180..180.
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        else if (dh < -180) dh += 360;
    }
    const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(rad(dh / 2.0));
    const double lm = (x.L + y.L) / 2.0, cpm = (c1p + c2p) / 2.0;
    double hm = h1 + h2;
    // With a zero chroma the mean hue is the plain sum h1 + h2, not halved.
    if (c1p * c2p != 0) {
        if (std::fabs(h1 - h2) <= 180) hm = (h1 + h2) / 2.0;
        else hm = (h1 + h2 < 360) ? (h1 + h2 + 360) / 2.0 : (h1 + h2 - 360) / 2.0;
    }
    const double t = 1 - 0.17 * std::cos(rad(hm - 30)) + 0.24 * std::cos(rad(2 * hm)) +
                     0.32 * std::cos(rad(3 * hm + 6)) - 0.20 * std::cos(rad(4 * hm - 63));
    const double dTheta = 30.0 * std::exp(-((hm - 275) / 25) * ((hm - 275) / 25));
    const double cpm7 = std::pow(cpm, 7.0);
    const double rc = 2.0 * std::sqrt(cpm7 / (cpm7 + std::pow(25.0, 7.0)));
    const double l50 = (lm - 50) * (lm - 50);
    const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sc = 1 + 0.045 * cpm;
    const double sh = 1 + 0.015 * cpm * t;
    const double rt = -std::sin(rad(2 * dTheta)) * rc;
    const double tl = dL / sl, tc = dC / sc, th = dH / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

int Ciede2000Distance(TLabCache& cache, PixelColour a, PixelColour b) {
    return int(std::nearbyint(Ciede2000(cache.Lab(a), cache.Lab(b))));
}

int WeightedDistance(PixelColour a, PixelColour b, int oR, int oG, int oB, int oY) {
    constexpr int kOff = -127;
    // All four channels switched off gives exactly the default metric.
    if (oR == kOff && oG == kOff && oB == kOff && oY == kOff) return ColourDistance(a, b);
    auto channel = [](int av, int bv, int o) {
        if (o == kOff) return 0;
        // Channel error is the cell value plus its offset minus the image value, clamped to
        // -255..255: image 100, cell 120 and offset 0 give 20.
        const int d = std::max(bv + o - av, -255);
        return std::min(d, 255);
    };
    const int ar = PixelR(a), ag = PixelG(a), ab = PixelB(a);
    const int br = PixelR(b), bg = PixelG(b), bb = PixelB(b);
    const int eR = channel(ar, br, oR), eG = channel(ag, bg, oG), eB = channel(ab, bb, oB);
    // m is the rounded mean red, which shifts weight between red and blue: with m = 255 red counts
    // (512 + 255) / 256, about 3, and blue 512 / 256 = 2, while green always counts 4.
    const unsigned m = unsigned(ar + br + 1) >> 1;
    std::int64_t r = std::int64_t((((512u + m) * unsigned(eR * eR)) >> 8) + 4u * unsigned(eG * eG) +
                                  (((767u - m) * unsigned(eB * eB)) >> 8));
    if (oY != kOff) {
        const int ya = (ar + ag + ab) / 3, yb = (br + bg + bb) / 3;
        // The grey term is the root of the difference of squared greys plus the offset, clamped to
        // ±255. The sum is floored at 0 before the spread of the three channel errors is added.
        const int t = std::clamp(int(std::sqrt(double(std::abs(yb * yb - ya * ya)))) + oY, -255, 255);
        r = std::max<std::int64_t>(0, r + t);
        const int lo = std::min({eR, eG, eB});
        const unsigned s = unsigned(eR + eG + eB - 3 * lo);
        r += (s * s) >> 4;
    }
    return int(r);
}

int AverageDistance(const TEngineOptions& options, TLabCache& labs, PixelColour a, PixelColour b) {
    switch (options.ColourMetric) {
    case TColourMetric::Fast: return LabDistance(labs, a, b);
    case TColourMetric::Slow: return Ciede2000Distance(labs, a, b);
    case TColourMetric::Weighted:
        return WeightedDistance(a, b, options.ChannelOffsetR, options.ChannelOffsetG, options.ChannelOffsetB,
                                options.ChannelOffsetY);
    case TColourMetric::Default: break;
    }
    // Default, and any value the switch does not name, uses the program's integer metric.
    return ColourDistance(a, b);
}

} // namespace tess
