/*
 * Computes, for one cell, a bound per candidate image, kept just below the double-precision result
 * by small slack factors, and picks an AVX-512, AVX2 or scalar kernel at run time. Build sorts
 * images by interleaved mean colour and packs their samples channel-major into blocks of 16 lanes.
 * CellBounds first takes a cheap bound from averages and sample means for every block. It then
 * runs the full per-sample sums on the most promising blocks, keeping the smallest complete bounds
 * in a heap whose largest sets a level. Blocks whose cheap minimum reaches the level are passed
 * over, and sums stop early once all valid lanes reach it.
 */
#include "engine/match/CandidateBounds.h"

#include "imaging/ColourDistance.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 reports its own AVX-512 headers' placeholder values as uninitialised, and notes that
// vector arguments pass differently where AVX is not enabled (these functions are internal).
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wpsabi"
#include <immintrin.h>
// All SIMD kernels and their dispatch exist only when this is defined; elsewhere every call takes
// the scalar path.
#define TESS_X86_KERNELS 1
#endif

namespace tess {

namespace {

// One AVX-512 float vector, or two AVX2 ones. Per-channel byte rows are 16 wide, so channels sit
// at offsets 0, 16 and 32, and one pair takes 48 bytes.
constexpr int kLanes = 16; // layout positions per block
constexpr double kPriorityScale = 0.0013071895;
// Marks invalid lanes in block minima, and as a level it means no level yet, which also turns off
// early stopping.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Allowances that keep float results below the double results of the loop: a few roundings
// of 2^-24 each, far inside these.
constexpr float kAverageSlack = 1.0f - 0x1p-18f;
// Applied to the whole bound after the pattern and average terms are added.
constexpr float kFinalSlack = 1.0f - 0x1p-20f;
// Shrinks the root of the sample-mean term before MeanOffset is taken off.
constexpr float kMeanSlack = 1.0f - 0x1p-19f;

// One block's data and the cell's values, as the kernels read them.
struct TBlock {
    const std::uint8_t* Samples; // [pair][channel][16]
    const std::uint8_t* Average; // [channel][16]
    const std::int32_t* Sums;    // [channel][16]
    const float* AverageWeight;  // [16]
    const float* PatternWeight;  // [16]
};
// The cell's per-pair colours and multipliers, filled once per CellBounds call and read by every
// block's kernels.
struct TCellValues {
    // Indexed by pair j, which matches pair j of each block's Samples.
    const std::int32_t* R; // per pair
    const std::int32_t* G;
    const std::int32_t* B;
    // Can be fewer than the images' pair count when the cell has fewer samples.
    int Pairs = 0;
    // The cell's average colour, set against each image's Average by the average term.
    std::int32_t AvgR = 0, AvgG = 0, AvgB = 0;
    // Channel sums of the cell over its Pairs, set against each image's Sums by the mean bound.
    std::int32_t SumR = 0, SumG = 0, SumB = 0;
    // When false, the mean kernels use a zero pattern term, so the cheap bound is the average term
    // alone.
    bool MeanBound = false;
    // Carry the cell's priority mask and the multiRes/bordersOnly factors, each already shrunk by
    // kAverageSlack.
    float AverageMul = 1, PatternMul = 1;
    float SumSlack = 1;  // float sums of `Pairs` roots below their double sums
    float MeanOffset = 0; // Pairs x sqrt(2), rounded up, plus a margin
};

// ---- Scalar code: the reference the vector code follows step by step --------------------

float AverageTermScalar(const TBlock& b, const TCellValues& c, int l) {
    // Image colour first, cell colour second; the distance is an integer that is rooted as a
    // float.
    const int d = ColourDistance(b.Average[l], b.Average[16 + l], b.Average[32 + l], c.AvgR, c.AvgG, c.AvgB);
    // Multiplied left to right in the same order as the vector kernels, so all three kernels round
    // to the same float.
    return std::sqrt(float(d)) * b.AverageWeight[l] * c.AverageMul * kAverageSlack;
}

// Floors the scaled sum, with the same multiplication order as Bound16 and Bound8, so scalar and
// vector bounds agree bit for bit.
float PatternBound(float sum, const TBlock& b, const TCellValues& c, int l) {
    return std::floor(sum * c.SumSlack * b.PatternWeight[l] * c.PatternMul);
}

// Returns the least bound of the valid lanes.
float MeanBlockScalar(const TBlock& b, const TCellValues& c, unsigned valid, float* out, float* average) {
    float least = kInfinity;
    // All 16 lanes are computed; padding lanes have zero weights and give 0, so only valid lanes
    // may set the minimum.
    for (int l = 0; l < kLanes; ++l) {
        average[l] = AverageTermScalar(b, c, l);
        float pattern = 0;
        if (c.MeanBound) {
            // Differences of integer sums, converted to float for the root.
            const float dR = float(c.SumR - b.Sums[l]), dG = float(c.SumG - b.Sums[16 + l]),
                        dB = float(c.SumB - b.Sums[32 + l]);
            // With equal sums this is -MeanOffset, which the clamp below turns into a zero pattern
            // term.
            const float mean = std::sqrt(2 * dR * dR + 4 * dG * dG + 2 * dB * dB) * kMeanSlack - c.MeanOffset;
            pattern = PatternBound(std::max(0.0f, mean), b, c, l);
        }
        // Holds the cheap bound; FullBlock later raises it with a max.
        out[l] = (pattern + average[l]) * kFinalSlack;
        if ((valid >> l) & 1) least = std::min(least, out[l]);
    }
    return least;
}

// Full (or partial, when every lane reaches `level` early) sums; true when complete.
bool FullBlockScalar(const TBlock& b, const TCellValues& c, const float* average, float level, unsigned valid,
                     float* out) {
    // Per-lane sum of rooted distances over the cell's pairs.
    float sum[kLanes] = {};
    bool complete = true;
    for (int j = 0; j < c.Pairs; ++j) {
        // Pair j: red at bytes 0..15, green at 16..31, blue at 32..47.
        const std::uint8_t* s = b.Samples + std::size_t(j) * 48;
        for (int l = 0; l < kLanes; ++l)
            sum[l] += std::sqrt(float(ColourDistance(s[l], s[16 + l], s[32 + l], c.R[j], c.G[j], c.B[j])));
        // Checked after every fourth pair (j = 3, 7, 11, ...), never after the last one, and only
        // with a finite level. Roots are non-negative, so a lane's partial bound only grows and a
        // lane that reaches the level stays there.
        if ((j & 3) == 3 && j + 1 < c.Pairs && level < kInfinity) {
            bool all = true;
            for (int l = 0; l < kLanes && all; ++l)
                if ((valid >> l) & 1) all = (PatternBound(sum[l], b, c, l) + average[l]) * kFinalSlack >= level;
            if (all) {
                // Tells the caller the sums stopped early and the lane values are partial.
                complete = false;
                break;
            }
        }
    }
    // Keeps, per lane, the larger of the cheap bound already in out and the (possibly partial)
    // pattern bound.
    for (int l = 0; l < kLanes; ++l) out[l] = std::max(out[l], (PatternBound(sum[l], b, c, l) + average[l]) * kFinalSlack);
    return complete;
}

#ifdef TESS_X86_KERNELS

// ---- AVX-512: 16 images per instruction -------------------------------------------------------

#define TESS_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))

// Zero-extends 16 bytes into 16 32-bit lanes.
TESS_AVX512 inline __m512i Load16(const std::uint8_t* p) {
    return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The program's colour metric of 16 image colours against one cell colour.
TESS_AVX512 inline __m512i Distance16(__m512i r, __m512i g, __m512i b, __m512i cr, __m512i cg, __m512i cb) {
    // Worked example: image (0,0,0) against cell (10,10,10) gives d = 10 per channel and m = 5, so
    // t1 = 517·100>>8 = 201, t2 = 400, t3 = 762·100>>8 = 297 and s = 0, for 898.
    const __m512i dR = _mm512_sub_epi32(cr, r), dG = _mm512_sub_epi32(cg, g), dB = _mm512_sub_epi32(cb, b);
    // m is the rounded mean of the two reds; red's weight (512 + m) grows with it and blue's
    // weight (767 − m) shrinks.
    const __m512i m = _mm512_srli_epi32(_mm512_add_epi32(_mm512_add_epi32(r, cr), _mm512_set1_epi32(1)), 1);
    const __m512i t1 = _mm512_srli_epi32(
        _mm512_mullo_epi32(_mm512_add_epi32(_mm512_set1_epi32(512), m), _mm512_mullo_epi32(dR, dR)), 8);
    const __m512i t2 = _mm512_slli_epi32(_mm512_mullo_epi32(dG, dG), 2);
    const __m512i t3 = _mm512_srli_epi32(
        _mm512_mullo_epi32(_mm512_sub_epi32(_mm512_set1_epi32(767), m), _mm512_mullo_epi32(dB, dB)), 8);
    // s = dR + dG + dB − 3·min, which is zero when all three differences are equal; its square
    // over 16 is added.
    const __m512i lo = _mm512_min_epi32(_mm512_min_epi32(dR, dG), dB);
    const __m512i s = _mm512_sub_epi32(_mm512_add_epi32(_mm512_add_epi32(dR, dG), dB),
                                       _mm512_add_epi32(lo, _mm512_add_epi32(lo, lo)));
    return _mm512_add_epi32(_mm512_add_epi32(_mm512_add_epi32(t1, t2), t3),
                            _mm512_srli_epi32(_mm512_mullo_epi32(s, s), 4));
}

// Vector form of PatternBound plus the average term and kFinalSlack; rounding toward negative
// infinity is the floor.
TESS_AVX512 inline __m512 Bound16(__m512 sum, const TBlock& b, const TCellValues& c, __m512 average) {
    __m512 p = _mm512_mul_ps(_mm512_mul_ps(sum, _mm512_set1_ps(c.SumSlack)), _mm512_loadu_ps(b.PatternWeight));
    p = _mm512_roundscale_ps(_mm512_mul_ps(p, _mm512_set1_ps(c.PatternMul)), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    return _mm512_mul_ps(_mm512_add_ps(p, average), _mm512_set1_ps(kFinalSlack));
}

// Does all 16 lanes at once and stores the average terms for FullBlock512 to reuse.
TESS_AVX512 float MeanBlock512(const TBlock& b, const TCellValues& c, unsigned valid, float* out, float* average) {
    const __m512i d = Distance16(Load16(b.Average), Load16(b.Average + 16), Load16(b.Average + 32),
                                 _mm512_set1_epi32(c.AvgR), _mm512_set1_epi32(c.AvgG), _mm512_set1_epi32(c.AvgB));
    __m512 a = _mm512_mul_ps(_mm512_sqrt_ps(_mm512_cvtepi32_ps(d)), _mm512_loadu_ps(b.AverageWeight));
    a = _mm512_mul_ps(_mm512_mul_ps(a, _mm512_set1_ps(c.AverageMul)), _mm512_set1_ps(kAverageSlack));
    _mm512_storeu_ps(average, a);
    __m512 pattern = _mm512_setzero_ps();
    if (c.MeanBound) {
        const __m512 dR = _mm512_cvtepi32_ps(_mm512_sub_epi32(_mm512_set1_epi32(c.SumR), _mm512_loadu_si512(b.Sums)));
        const __m512 dG = _mm512_cvtepi32_ps(_mm512_sub_epi32(_mm512_set1_epi32(c.SumG), _mm512_loadu_si512(b.Sums + 16)));
        const __m512 dB = _mm512_cvtepi32_ps(_mm512_sub_epi32(_mm512_set1_epi32(c.SumB), _mm512_loadu_si512(b.Sums + 32)));
        // Same order of operations as the scalar code: 2 dR² + 4 dG² + 2 dB².
        __m512 q = _mm512_mul_ps(_mm512_mul_ps(_mm512_set1_ps(2), dR), dR);
        q = _mm512_add_ps(q, _mm512_mul_ps(_mm512_mul_ps(_mm512_set1_ps(4), dG), dG));
        q = _mm512_add_ps(q, _mm512_mul_ps(_mm512_mul_ps(_mm512_set1_ps(2), dB), dB));
        __m512 mean = _mm512_sub_ps(_mm512_mul_ps(_mm512_sqrt_ps(q), _mm512_set1_ps(kMeanSlack)), _mm512_set1_ps(c.MeanOffset));
        mean = _mm512_max_ps(mean, _mm512_setzero_ps());
        __m512 p = _mm512_mul_ps(_mm512_mul_ps(mean, _mm512_set1_ps(c.SumSlack)), _mm512_loadu_ps(b.PatternWeight));
        pattern = _mm512_roundscale_ps(_mm512_mul_ps(p, _mm512_set1_ps(c.PatternMul)), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    }
    const __m512 bound = _mm512_mul_ps(_mm512_add_ps(pattern, a), _mm512_set1_ps(kFinalSlack));
    _mm512_storeu_ps(out, bound);
    // Padding lanes become infinity before the reduction, and bit l of valid is lane l; with no
    // valid lanes the result is infinity.
    return _mm512_reduce_min_ps(_mm512_mask_blend_ps(__mmask16(valid), _mm512_set1_ps(kInfinity), bound));
}

TESS_AVX512 bool FullBlock512(const TBlock& b, const TCellValues& c, const float* averageIn, float level, unsigned valid,
                              float* out) {
    // Average terms from the MeanBlock call that just ran on this same block.
    const __m512 average = _mm512_loadu_ps(averageIn);
    const __m512 lvl = _mm512_set1_ps(level);
    __m512 sum = _mm512_setzero_ps();
    bool complete = true;
    const std::uint8_t* s = b.Samples;
    for (int j = 0; j < c.Pairs; ++j, s += 48) {
        const __m512i d = Distance16(Load16(s), Load16(s + 16), Load16(s + 32), _mm512_set1_epi32(c.R[j]),
                                     _mm512_set1_epi32(c.G[j]), _mm512_set1_epi32(c.B[j]));
        sum = _mm512_add_ps(sum, _mm512_sqrt_ps(_mm512_cvtepi32_ps(d)));
        if ((j & 3) == 3 && j + 1 < c.Pairs && level < kInfinity) {
            // An ordered compare, so a NaN bound never counts as reached.
            const __mmask16 reached = _mm512_cmp_ps_mask(Bound16(sum, b, c, average), lvl, _CMP_GE_OQ);
            // Only valid lanes need to reach the level; padding lanes are ignored.
            if ((reached & valid) == valid) {
                complete = false;
                break;
            }
        }
    }
    // Same max against the cheap bound as the scalar code.
    _mm512_storeu_ps(out, _mm512_max_ps(_mm512_loadu_ps(out), Bound16(sum, b, c, average)));
    return complete;
}

// ---- AVX2: 8 images per instruction, a block in two halves ---------------------------------------

#define TESS_AVX2 __attribute__((target("avx2,fma")))

// Reads only 8 bytes, for one half-block.
TESS_AVX2 inline __m256i Load8(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Same integer metric as Distance16, on 8 lanes.
TESS_AVX2 inline __m256i Distance8(__m256i r, __m256i g, __m256i b, __m256i cr, __m256i cg, __m256i cb) {
    const __m256i dR = _mm256_sub_epi32(cr, r), dG = _mm256_sub_epi32(cg, g), dB = _mm256_sub_epi32(cb, b);
    const __m256i m = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(r, cr), _mm256_set1_epi32(1)), 1);
    const __m256i t1 = _mm256_srli_epi32(
        _mm256_mullo_epi32(_mm256_add_epi32(_mm256_set1_epi32(512), m), _mm256_mullo_epi32(dR, dR)), 8);
    const __m256i t2 = _mm256_slli_epi32(_mm256_mullo_epi32(dG, dG), 2);
    const __m256i t3 = _mm256_srli_epi32(
        _mm256_mullo_epi32(_mm256_sub_epi32(_mm256_set1_epi32(767), m), _mm256_mullo_epi32(dB, dB)), 8);
    const __m256i lo = _mm256_min_epi32(_mm256_min_epi32(dR, dG), dB);
    const __m256i s = _mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(dR, dG), dB),
                                       _mm256_add_epi32(lo, _mm256_add_epi32(lo, lo)));
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(t1, t2), t3),
                            _mm256_srli_epi32(_mm256_mullo_epi32(s, s), 4));
}

// Takes the weight pointer directly so the upper half can pass PatternWeight + 8.
TESS_AVX2 inline __m256 Bound8(__m256 sum, const float* patternWeight, const TCellValues& c, __m256 average) {
    __m256 p = _mm256_mul_ps(_mm256_mul_ps(sum, _mm256_set1_ps(c.SumSlack)), _mm256_loadu_ps(patternWeight));
    p = _mm256_floor_ps(_mm256_mul_ps(p, _mm256_set1_ps(c.PatternMul)));
    return _mm256_mul_ps(_mm256_add_ps(p, average), _mm256_set1_ps(kFinalSlack));
}

// The cell sum minus 8 image sums, as floats.
TESS_AVX2 inline __m256 Delta8(std::int32_t cell, const std::int32_t* sums) {
    return _mm256_cvtepi32_ps(
        _mm256_sub_epi32(_mm256_set1_epi32(cell), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums))));
}

TESS_AVX2 float MeanBlock256(const TBlock& b, const TCellValues& c, unsigned valid, float* out, float* average) {
    __m256 least = _mm256_set1_ps(kInfinity);
    // Two passes, lanes 0–7 (h = 0) and lanes 8–15 (h = 8).
    for (int h = 0; h < kLanes; h += 8) {
        const __m256i d = Distance8(Load8(b.Average + h), Load8(b.Average + 16 + h), Load8(b.Average + 32 + h),
                                    _mm256_set1_epi32(c.AvgR), _mm256_set1_epi32(c.AvgG), _mm256_set1_epi32(c.AvgB));
        __m256 a = _mm256_mul_ps(_mm256_sqrt_ps(_mm256_cvtepi32_ps(d)), _mm256_loadu_ps(b.AverageWeight + h));
        a = _mm256_mul_ps(_mm256_mul_ps(a, _mm256_set1_ps(c.AverageMul)), _mm256_set1_ps(kAverageSlack));
        _mm256_storeu_ps(average + h, a);
        __m256 pattern = _mm256_setzero_ps();
        if (c.MeanBound) {
            const __m256 dR = Delta8(c.SumR, b.Sums + h), dG = Delta8(c.SumG, b.Sums + 16 + h),
                         dB = Delta8(c.SumB, b.Sums + 32 + h);
            __m256 q = _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2), dR), dR);
            q = _mm256_add_ps(q, _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(4), dG), dG));
            q = _mm256_add_ps(q, _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2), dB), dB));
            __m256 mean = _mm256_sub_ps(_mm256_mul_ps(_mm256_sqrt_ps(q), _mm256_set1_ps(kMeanSlack)),
                                        _mm256_set1_ps(c.MeanOffset));
            mean = _mm256_max_ps(mean, _mm256_setzero_ps());
            __m256 p = _mm256_mul_ps(_mm256_mul_ps(mean, _mm256_set1_ps(c.SumSlack)), _mm256_loadu_ps(b.PatternWeight + h));
            pattern = _mm256_floor_ps(_mm256_mul_ps(p, _mm256_set1_ps(c.PatternMul)));
        }
        const __m256 bound = _mm256_mul_ps(_mm256_add_ps(pattern, a), _mm256_set1_ps(kFinalSlack));
        _mm256_storeu_ps(out + h, bound);
        // Lanes past the last image count as infinitely far.
        const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        // Example: valid = 0x0FFF at h = 8 gives 0x0F, so lanes 0–3 of this half are on and lanes
        // 4–7 turn to infinity.
        const __m256i on = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int(valid >> h) & 0xFF), lane), lane);
        least = _mm256_min_ps(least, _mm256_blendv_ps(_mm256_set1_ps(kInfinity), bound, _mm256_castsi256_ps(on)));
    }
    // Folds the eight lane minima into one: 8 to 4, 4 to 2, 2 to 1.
    __m128 m = _mm_min_ps(_mm256_castps256_ps128(least), _mm256_extractf128_ps(least, 1));
    m = _mm_min_ps(m, _mm_movehl_ps(m, m));
    m = _mm_min_ss(m, _mm_shuffle_ps(m, m, 1));
    return _mm_cvtss_f32(m);
}

// Two accumulators, one for lanes 0–7 and one for lanes 8–15, share each pair's cell broadcasts.
TESS_AVX2 bool FullBlock256(const TBlock& b, const TCellValues& c, const float* averageIn, float level, unsigned valid,
                            float* out) {
    const __m256 average0 = _mm256_loadu_ps(averageIn), average1 = _mm256_loadu_ps(averageIn + 8);
    const __m256 lvl = _mm256_set1_ps(level);
    __m256 sum0 = _mm256_setzero_ps(), sum1 = _mm256_setzero_ps();
    bool complete = true;
    const std::uint8_t* s = b.Samples;
    for (int j = 0; j < c.Pairs; ++j, s += 48) {
        const __m256i cr = _mm256_set1_epi32(c.R[j]), cg = _mm256_set1_epi32(c.G[j]), cb = _mm256_set1_epi32(c.B[j]);
        sum0 = _mm256_add_ps(sum0, _mm256_sqrt_ps(_mm256_cvtepi32_ps(Distance8(Load8(s), Load8(s + 16), Load8(s + 32), cr, cg, cb))));
        sum1 = _mm256_add_ps(sum1, _mm256_sqrt_ps(_mm256_cvtepi32_ps(Distance8(Load8(s + 8), Load8(s + 24), Load8(s + 40), cr, cg, cb))));
        if ((j & 3) == 3 && j + 1 < c.Pairs && level < kInfinity) {
            const unsigned lo = unsigned(_mm256_movemask_ps(_mm256_cmp_ps(Bound8(sum0, b.PatternWeight, c, average0), lvl, _CMP_GE_OQ)));
            const unsigned hi = unsigned(_mm256_movemask_ps(_mm256_cmp_ps(Bound8(sum1, b.PatternWeight + 8, c, average1), lvl, _CMP_GE_OQ)));
            // Joins the two 8-bit masks into the same 16-lane layout as valid.
            if (((lo | hi << 8) & valid) == valid) {
                complete = false;
                break;
            }
        }
    }
    _mm256_storeu_ps(out, _mm256_max_ps(_mm256_loadu_ps(out), Bound8(sum0, b.PatternWeight, c, average0)));
    _mm256_storeu_ps(out + 8, _mm256_max_ps(_mm256_loadu_ps(out + 8), Bound8(sum1, b.PatternWeight + 8, c, average1)));
    return complete;
}

// Returns the first index in [from, count) whose bound is below level, or count if none is. The
// lowest set mask bit is the earliest lane, and a scalar loop covers the tail.
TESS_AVX512 int NextBelow512(const float* bounds, int from, int count, float level) {
    const __m512 lvl = _mm512_set1_ps(level);
    int i = from;
    for (; i + 16 <= count; i += 16) {
        // An ordered compare, so NaN bounds are never reported as below.
        const __mmask16 below = _mm512_cmp_ps_mask(_mm512_loadu_ps(bounds + i), lvl, _CMP_LT_OQ);
        if (below) return i + __builtin_ctz(unsigned(below));
    }
    for (; i < count; ++i)
        if (bounds[i] < level) return i;
    return count;
}

TESS_AVX2 int NextBelow256(const float* bounds, int from, int count, float level) {
    const __m256 lvl = _mm256_set1_ps(level);
    int i = from;
    for (; i + 8 <= count; i += 8) {
        const int below = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(bounds + i), lvl, _CMP_LT_OQ));
        if (below) return i + __builtin_ctz(unsigned(below));
    }
    for (; i < count; ++i)
        if (bounds[i] < level) return i;
    return count;
}

#endif // TESS_X86_KERNELS

enum class TKernel { Scalar, Avx2, Avx512 };

// AVX-512 needs all four features that TESS_AVX512 compiles for, and AVX2 also needs fma, as
// TESS_AVX2 does.
TKernel DetectKernel() {
#ifdef TESS_X86_KERNELS
    // Must run before the __builtin_cpu_supports checks that read its data.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl"))
        return TKernel::Avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return TKernel::Avx2;
#endif
    return TKernel::Scalar;
}

// A process-wide switch, read with relaxed order on every dispatch.
std::atomic<bool> forceScalar{false};

TKernel ActiveKernel() {
    // A function-local static, so detection runs once per process even when scalar is forced.
    static const TKernel best = DetectKernel();
    return forceScalar.load(std::memory_order_relaxed) ? TKernel::Scalar : best;
}

// Each kernel fills out and average for all 16 lanes and returns the least valid bound.
float MeanBlock(TKernel k, const TBlock& b, const TCellValues& c, unsigned valid, float* out, float* average) {
#ifdef TESS_X86_KERNELS
    if (k == TKernel::Avx512) return MeanBlock512(b, c, valid, out, average);
    if (k == TKernel::Avx2) return MeanBlock256(b, c, valid, out, average);
#endif
    (void)k;
    return MeanBlockScalar(b, c, valid, out, average);
}

bool FullBlock(TKernel k, const TBlock& b, const TCellValues& c, const float* average, float level, unsigned valid,
               float* out) {
#ifdef TESS_X86_KERNELS
    if (k == TKernel::Avx512) return FullBlock512(b, c, average, level, valid, out);
    if (k == TKernel::Avx2) return FullBlock256(b, c, average, level, valid, out);
#endif
    (void)k;
    return FullBlockScalar(b, c, average, level, valid, out);
}

// A key that puts images of similar sample means next to each other: the bits of the three
// mean channels interleaved.
std::uint32_t SpreadBits(std::uint32_t v) {
    // Keeps the low 8 bits and moves bit k to bit 3k, so three values shifted by 0, 1 and 2
    // interleave; for example 5 (bits 0 and 2) becomes 65 (bits 0 and 6).
    v &= 0xFF;
    v = (v | (v << 8)) & 0x0F00F;
    v = (v | (v << 4)) & 0x0C30C3;
    v = (v | (v << 2)) & 0x249249;
    return v;
}

} // namespace

// Reports the kernel in use now, which reflects ForceScalar.
const char* TCandidateBounds::Kernel() {
    switch (ActiveKernel()) {
    case TKernel::Avx512: return "avx512";
    case TKernel::Avx2: return "avx2";
    default: return "scalar";
    }
}

// Takes effect at the next dispatch through ActiveKernel.
void TCandidateBounds::ForceScalar(bool scalar) { forceScalar.store(scalar); }

int TCandidateBounds::NextBelow(const float* bounds, int from, int count, float level) {
#ifdef TESS_X86_KERNELS
    const TKernel k = ActiveKernel();
    if (k == TKernel::Avx512) return NextBelow512(bounds, from, count, level);
    if (k == TKernel::Avx2) return NextBelow256(bounds, from, count, level);
#endif
    // Scalar fallback with the same result as the vector scans.
    for (int i = from; i < count; ++i)
        if (bounds[i] < level) return i;
    return count;
}

// Rebuilds every member from images; each later CellBounds call reads this layout.
void TCandidateBounds::Build(const TBoundImages& images) {
    // A negative count is treated as no images.
    count_ = std::max(0, images.Count);
    multiRes_ = images.MultiRes;
    bordersOnly_ = images.BordersOnly;
    int samples = INT32_MAX;
    // Uses the smallest sample count, so every pair index exists in every image; this is reset to
    // 0 when there are no images.
    for (int k = 0; k < count_; ++k) samples = std::min(samples, images.SampleCounts[k]);
    if (count_ == 0) samples = 0;
    pairIndex_.clear();
    for (int i = 0; i < samples; ++i)
        if (!(images.Fast && i % 3 == 1)) pairIndex_.push_back(i);
    pairs_ = int(pairIndex_.size());

    // Images with similar sample means side by side, so that whole blocks can be passed over.
    std::vector<std::array<std::int32_t, 3>> sums(static_cast<std::size_t>(count_));
    std::vector<std::pair<std::uint32_t, std::int32_t>> keyed(static_cast<std::size_t>(count_));
    for (int k = 0; k < count_; ++k) {
        // Image k's samples start Stride words into the array.
        const std::uint32_t* s = images.Samples + std::size_t(k) * images.Stride;
        std::int32_t r = 0, g = 0, b = 0;
        for (int i : pairIndex_) {
            r += PixelR(s[i]);
            g += PixelG(s[i]);
            b += PixelB(s[i]);
        }
        sums[std::size_t(k)] = {r, g, b};
        // At least 1, so an empty pair list does not divide by zero.
        const int n = std::max(1, pairs_);
        // Green takes the top bit of each interleaved triple, then red, then blue.
        keyed[std::size_t(k)] = {SpreadBits(std::uint32_t(g / n)) << 2 | SpreadBits(std::uint32_t(r / n)) << 1 |
                                     SpreadBits(std::uint32_t(b / n)),
                                 k};
    }
    // Stable, so images with equal keys keep their input order and the layout is repeatable.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // Rounded up; for example 40 images give 3 blocks, or 48 positions, the last 8 of them
    // padding.
    blocks_ = (count_ + kLanes - 1) / kLanes;
    const std::size_t positions = std::size_t(blocks_) * kLanes;
    // Padding positions keep image −1 and zero samples and weights.
    image_.assign(positions, -1);
    samples_.assign(positions * std::size_t(pairs_) * 3, 0);
    average_.assign(positions * 3, 0);
    sums_.assign(positions * 3, 0);
    averageWeight_.assign(positions, 0);
    patternWeight_.assign(positions, 0);
    for (std::size_t p = 0; p < std::size_t(count_); ++p) {
        const int k = keyed[p].second;
        const std::size_t block = p / kLanes, lane = p % kLanes;
        image_[p] = k;
        const std::uint32_t* s = images.Samples + std::size_t(k) * images.Stride;
        // Byte for pair j, channel ch, lane l: block·pairs_·48 + j·48 + ch·16 + l.
        std::uint8_t* dst = samples_.data() + block * std::size_t(pairs_) * 48 + lane;
        for (int j = 0; j < pairs_; ++j, dst += 48) {
            const std::uint32_t v = s[pairIndex_[std::size_t(j)]];
            dst[0] = std::uint8_t(PixelR(v));
            dst[16] = std::uint8_t(PixelG(v));
            dst[32] = std::uint8_t(PixelB(v));
        }
        const PixelColour avg = images.Averages[k];
        // Averages and sums use one 48-entry stripe per block in the same channel-major order.
        average_[block * 48 + lane] = std::uint8_t(PixelR(avg));
        average_[block * 48 + 16 + lane] = std::uint8_t(PixelG(avg));
        average_[block * 48 + 32 + lane] = std::uint8_t(PixelB(avg));
        for (int ch = 0; ch < 3; ++ch) sums_[block * 48 + std::size_t(ch) * 16 + lane] = sums[std::size_t(k)][std::size_t(ch)];
        // The loop's divisor of the pattern sum, by the image's sample count.
        const int n = images.SampleCounts[k];
        // Follows the image's own sample count, not pairs_; for example 50 samples give 2 and 300
        // give 75.
        const int divisor = n < 37 ? 1 : n < 101 ? 2 : n < 256 ? 3 : std::max(1, n / 4);
        // A null Priority array counts as 1.0 for every image.
        const double priority = images.Priority ? images.Priority[k] : 1.0;
        averageWeight_[p] = float(priority) * kAverageSlack;
        patternWeight_[p] = float(priority / divisor) * kAverageSlack;
    }
}

// Writes one bound per image into out[image index], reusing scratch's buffers across calls; keep
// is how many of the smallest complete bounds set the level. With no images nothing is written.
void TCandidateBounds::CellBounds(const TBoundCell& cell, float* out, TScratch& scratch, int keep) const {
    if (count_ == 0) return;
    // The cell's pairs: those of the images' pairs that the cell has.
    std::int32_t cr[4096], cg[4096], cb[4096];
    std::vector<std::int32_t> big;
    std::int32_t *R = cr, *G = cg, *B = cb;
    int pairs = 0;
    while (pairs < pairs_ && pairIndex_[std::size_t(pairs)] < cell.SampleCount) ++pairs;
    if (pairs > 4096) {
        big.resize(std::size_t(pairs) * 3);
        R = big.data();
        G = R + pairs;
        B = G + pairs;
    }
    TCellValues c;
    c.R = R;
    c.G = G;
    c.B = B;
    c.Pairs = pairs;
    for (int j = 0; j < pairs; ++j) {
        const std::uint32_t v = cell.Samples[pairIndex_[std::size_t(j)]];
        R[j] = PixelR(v);
        G[j] = PixelG(v);
        B[j] = PixelB(v);
        c.SumR += R[j];
        c.SumG += G[j];
        c.SumB += B[j];
    }
    // The means bound the sums only over the same pairs as the images' sums.
    c.MeanBound = pairs == pairs_;
    c.AvgR = PixelR(cell.Average);
    c.AvgG = PixelG(cell.Average);
    c.AvgB = PixelB(cell.Average);
    // A negative PriorityMask means a multiplier of 1.
    const double mask = cell.PriorityMask >= 0 ? cell.PriorityMask * kPriorityScale : 1.0;
    // multiRes_ halves the average term, and bordersOnly_ scales the pattern term by 0.833333333.
    c.AverageMul = float(mask * (multiRes_ ? 0.5 : 1.0)) * kAverageSlack;
    c.PatternMul = float(mask * (bordersOnly_ ? 0.833333333 : 1.0)) * kAverageSlack;
    // Each float root is within 2^-24 of the real one, and a sum of n of them in float within
    // about n x 2^-24 of the real sum, as is the double sum of the loop.
    c.SumSlack = float(1.0 - (double(pairs) + 32.0) * 0x1p-22);
    // For example 100 pairs give 141.44.
    c.MeanOffset = float(pairs) * 1.4143f + 0.01f;

    const TKernel kernel = ActiveKernel();
    const std::size_t positions = std::size_t(blocks_) * kLanes;
    // One bound per layout position, in sorted order, mapped back to image order at the end.
    scratch.Sorted.resize(positions);
    scratch.BlockMin.resize(std::size_t(blocks_));
    float average[kLanes];
    // Pointers to block b's slices; samples are pairs_ pairs wide even when the cell uses fewer.
    auto block = [&](int b) {
        const std::size_t p = std::size_t(b) * kLanes;
        return TBlock{samples_.data() + p * std::size_t(pairs_) * 3, average_.data() + p * 3, sums_.data() + p * 3,
                      averageWeight_.data() + p, patternWeight_.data() + p};
    };
    auto validLanes = [&](int b) {
        const int left = count_ - b * kLanes;
        // For example count_ = 40 and b = 2 leave 8 images, giving 0x00FF.
        return left >= kLanes ? 0xFFFFu : (1u << left) - 1u;
    };
    // The cheap bound from the sample means, for every block.
    for (int b = 0; b < blocks_; ++b) {
        float* o = scratch.Sorted.data() + std::size_t(b) * kLanes;
        // The first pass fills Sorted with cheap bounds and records each block's least valid one.
        scratch.BlockMin[std::size_t(b)] = MeanBlock(kernel, block(b), c, validLanes(b), o, average);
    }
    // The smallest full bounds: below the largest of them, candidates are compared in full.
    std::vector<float>& heap = scratch.Best;
    heap.clear();
    keep = std::max(1, keep);
    float level = kInfinity;
    auto full = [&](int b, float lvl) {
        const TBlock bl = block(b);
        float* o = scratch.Sorted.data() + std::size_t(b) * kLanes;
        // The average terms again (cheap), then the sums.
        float ignored[kLanes];
        const unsigned valid = validLanes(b);
        // The average buffer holds only the last block's terms, so they are recomputed; the bounds
        // are dropped since o already holds them.
        MeanBlock(kernel, bl, c, valid, ignored, average);
        // An early-stopped block adds nothing to the heap: each valid lane is already at least
        // lvl, which is above every kept value.
        if (!FullBlock(kernel, bl, c, average, lvl, valid, o)) return;
        for (int l = 0; l < kLanes; ++l) {
            if (!((valid >> l) & 1)) continue;
            const float v = o[l];
            if (int(heap.size()) < keep) {
                heap.push_back(v);
                std::push_heap(heap.begin(), heap.end());
            } else if (v < heap.front()) {
                std::pop_heap(heap.begin(), heap.end());
                heap.back() = v;
                std::push_heap(heap.begin(), heap.end());
            }
        }
        // Set only once the heap is full, and the front only falls after that, so the level never
        // rises; for example a front of 100 gives 102.01.
        if (int(heap.size()) == keep) level = heap.front() * 1.0001f + 2.0f;
    };
    // The blocks nearest the cell's colour first, so that the level falls early.
    const int first = std::min(blocks_, keep / kLanes + 4);
    scratch.Order.resize(std::size_t(blocks_));
    for (int b = 0; b < blocks_; ++b) scratch.Order[std::size_t(b)] = {scratch.BlockMin[std::size_t(b)], b};
    // Puts the blocks with the smallest BlockMin first, unsorted among themselves; the rest follow
    // in no set order.
    if (first < blocks_)
        std::nth_element(scratch.Order.begin(), scratch.Order.begin() + first, scratch.Order.end());
    for (int i = 0; i < first; ++i) full(scratch.Order[std::size_t(i)].second, kInfinity);
    for (int i = first; i < blocks_; ++i) {
        const int b = scratch.Order[std::size_t(i)].second;
        // Every valid lane's cheap bound is at least the current level.
        if (scratch.BlockMin[std::size_t(b)] >= level) continue;
        full(b, level);
    }
    // Only real images are written. Each value is either a complete bound or at least the level in
    // force when its block was passed over or stopped.
    for (std::size_t p = 0; p < std::size_t(count_); ++p) out[image_[p]] = scratch.Sorted[p];
}

} // namespace tess
