// The percentage mix used by every drawing step, and its tables.
//
// The blend product is Trunc(d * (p * 0.01)) evaluated in 80-bit extended precision, where
// 0.01 is held as the nearest extended value (just below 1/100). Some products that are exact
// integers in exact arithmetic therefore come out one smaller in magnitude (d = 10, p = 10
// gives 0), and pictures rendered by earlier versions depend on that, so the tables are built
// exactly that way (at compile time, with the compiler's extended arithmetic).
#pragma once

#include <cstdint>

namespace tess {

struct BlendTableSet {
    // Pct255[i] = Trunc(i * 0.39218): a byte 0..255 as a percentage 0..100.
    int pct255[256];
    // product[p][d + 255] for d = -255..255 and p = 0..100 (stored percent-major so that a
    // loop with a fixed percent reads one contiguous row).
    std::int16_t product[101][511];
    // clamp[s + 255][v] = s + v clamped to 0..255, for s = -255..255.
    std::uint8_t clamp[511][256];
};

// Built before any code runs (constant initialisation); read-only and safe from any thread.
extern const BlendTableSet kBlendTables;

inline int Pct255(int byteValue) { return kBlendTables.pct255[byteValue & 255]; }

// The product for a difference d (-255..255) at percent p (0..100).
inline int BlendProduct(int d, int p) { return kBlendTables.product[p][d + 255]; }
// The 511 products of one percent, indexed by d + 255.
inline const std::int16_t* BlendProductRow(int p) { return kBlendTables.product[p]; }
inline std::uint8_t BlendClamp(int s, int v) { return kBlendTables.clamp[s + 255][v]; }

// base + product(value - base, percent), clamped to 0..255. With percent 0 the result is base,
// with 100 it is value. Arguments are bytes; percent 0..100.
// The product never exceeds |value - base| and has its sign, so base + product always lies
// between base and value: the clamp can never act and is left out of the hot path (a test
// checks every input against the clamp table).
inline std::uint8_t Blend(int base, int value, int percent) {
    return std::uint8_t(base + kBlendTables.product[percent][value - base + 255]);
}

// Blend with a row fetched once by the caller (hot loops with a fixed percent).
inline std::uint8_t BlendWithRow(const std::int16_t* row, int base, int value) {
    return std::uint8_t(base + row[value - base + 255]);
}

// The literal definition through the clamp table, for checks.
inline std::uint8_t BlendThroughClamp(int base, int value, int percent) {
    return kBlendTables.clamp[kBlendTables.product[percent][value - base + 255] + 255][base];
}

} // namespace tess
