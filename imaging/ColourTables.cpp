/*
 * Builds the percentage, blend-product and clamp tables with one constexpr function, so
 * kBlendTables is filled during constant initialisation.
 */
#include "imaging/ColourTables.h"

namespace tess {

namespace {

constexpr BlendTableSet BuildBlendTables() {
    BlendTableSet t{};
    // 0.39218 sends 255 to Trunc(100.006) = 100 and 128 to 50, so every percentage picks a valid
    // product row.
    for (int i = 0; i < 256; ++i) t.pct255[i] = int(static_cast<long double>(i) * 0.39218L);
    for (int p = 0; p <= 100; ++p) {
        const long double fraction = static_cast<long double>(p) * 0.01L;
        for (int d = -255; d <= 255; ++d)
            t.product[p][d + 255] = std::int16_t(static_cast<long double>(d) * fraction);
    }
    for (int s = -255; s <= 255; ++s)
        for (int v = 0; v < 256; ++v) {
            const int r = s + v;
            t.clamp[s + 255][v] = std::uint8_t(r < 0 ? 0 : (r > 255 ? 255 : r));
        }
    return t;
}

} // namespace

constinit const BlendTableSet kBlendTables = BuildBlendTables();

} // namespace tess
