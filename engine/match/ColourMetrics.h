// The colour metrics matching chooses from for the distance between two average colours:
// the program's integer metric, CIE L*a*b* distance, CIEDE2000 and the channel-weighted
// integer metric. The candidate image's colour always comes first, the cell's second.
#pragma once

#include "engine/EngineOptions.h"
#include "imaging/ColourDistance.h"
#include "imaging/FastDIB.h"

#include <cstdint>

namespace tess {

struct TLab {
    double L = 0, A = 0, B = 0;
};

// sRGB (D65 matrix) to L*a*b* against the white (96.422, 100, 82.521), L clamped to 0..100
// and a, b to -128..127; no cache.
TLab PixelToLab(PixelColour c);

// A render's cache of every 24-bit colour (L x 100, (a + 128) x 100, (b + 128) x 100,
// rounded, 16 bits each), allocated on first use. An entry counts as cached when its first
// number is not zero; the call that fills an entry answers the unrounded values.
class TLabCache {
public:
    TLabCache() = default;
    ~TLabCache();
    TLabCache(const TLabCache&) = delete;
    TLabCache& operator=(const TLabCache&) = delete;
    TLab Lab(PixelColour c);
    // Forgets every entry.
    void Clear();

private:
    std::uint16_t* table_ = nullptr;
};

// Round(4.5 x squared L*a*b* distance), through the cache.
int LabDistance(TLabCache& cache, PixelColour a, PixelColour b);
// Round(CIEDE2000 difference) with kL = kC = kH = 1, through the cache.
int Ciede2000Distance(TLabCache& cache, PixelColour a, PixelColour b);
double Ciede2000(const TLab& x, const TLab& y);

// The channel-offset metric; an offset of -127 ignores that channel (the grey offset
// switches the grey term off). With all four at -127 it is the default metric.
int WeightedDistance(PixelColour a, PixelColour b, int oR, int oG, int oB, int oY);

// The metric of the options; the L*a*b* metrics go through the cache.
int AverageDistance(const TEngineOptions& options, TLabCache& labs, PixelColour a, PixelColour b);

} // namespace tess
