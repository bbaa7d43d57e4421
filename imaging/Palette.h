// Colour palettes of up to 256 entries: building an optimised palette from a set of colours,
// and finding the palette entry nearest to a colour.
#pragma once

#include "imaging/FastDIB.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tess {

using TPaletteColours = std::vector<PixelColour>;

// An optimised palette of `size` entries (1..256) for the colours given, each counted as often
// as it occurs. When the colours hold no more distinct values than `size`, the palette is
// exactly those values in the order they first occur (so it may be shorter); otherwise
// the colour set is split by median cut into `size` boxes and every entry is refined by a few
// rounds of moving it to the mean of the colours nearest to it. An empty colour set gives
// black and white (black alone for size 1). Deterministic: the same input gives the same palette.
TPaletteColours BuildOptimisedPalette(const std::vector<PixelColour>& colours, int size);

// Nearest palette entry under the program's colour distance (ColourDistance, palette colour
// first); ties go to the lower index. Remembers recent answers, so one instance serves one
// picture at a time and is not shared between threads.
class TNearestColour {
public:
    explicit TNearestColour(const TPaletteColours& palette);
    int Index(int r, int g, int b);
    int Index(PixelColour c) { return Index(PixelR(c), PixelG(c), PixelB(c)); }
    const TPaletteColours& Palette() const { return palette_; }

private:
    static constexpr std::size_t kCacheSize = 1u << 14;
    TPaletteColours palette_;
    std::array<std::uint32_t, kCacheSize> cacheKey_;  // colour | 1 << 24 when filled
    std::array<std::uint8_t, kCacheSize> cacheIndex_{};
};

// Mean of every pixel's channels, each truncated; black for an empty bitmap. 24 and 32 bits.
PixelColour AverageColour(const TFastDIB& bmp);

} // namespace tess
