// Lower bounds of candidate scores, many candidates at a time.
//
// Matching must score candidates one after another in list order with double sums, because
// the best score so far decides which later candidates are compared at all. Most candidates
// lose by far, though, and for those any number below their score is enough to pass them
// over. This computes such numbers for every cell image against one cell, with vector code
// (16 or 8 images per instruction, the signatures laid out channel by channel), so that the
// loop only compares in full the few candidates whose bound comes below the best score.
//
// A bound never exceeds what the loop would compute for the candidate without its
// repetition factor: trunc(weighted pattern sum / divisor) + average term. Float sums stay
// below the double sums by the rounding allowance they carry, and candidates far from the
// cell's colour get a cheaper bound from the sample means alone. The bounds may only be
// lower than needed, never higher, so the choices stay exactly those of the plain loop.
#pragma once

#include "imaging/FastDIB.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tess {

// The images' side, built once for a matching run.
struct TBoundImages {
    const std::uint32_t* Samples = nullptr; // image k's samples at Samples + k * Stride
    std::size_t Stride = 0;
    const int* SampleCounts = nullptr;      // per image, already capped at Stride
    const PixelColour* Averages = nullptr;  // per image
    const double* Priority = nullptr;       // per image weight of both terms, or null
    int Count = 0;
    bool Fast = false;        // FastRender: pairs with index mod 3 = 1 are left out
    bool MultiRes = false;    // the average term is halved
    bool BordersOnly = false; // the pattern term is weighted by 0.833333333
};

// The cell's side of one search.
struct TBoundCell {
    const std::uint32_t* Samples = nullptr;
    int SampleCount = 0;
    PixelColour Average = 0;
    double PriorityMask = -1; // (R + G + B) of the priority mask over the cell, or -1
};

class TCandidateBounds {
public:
    void Build(const TBoundImages& images);
    bool Empty() const { return count_ == 0; }
    int Count() const { return count_; }

    // Per-search scratch memory; one per thread.
    struct TScratch {
        std::vector<float> Sorted;   // bounds in the layout order
        std::vector<float> BlockMin; // the smallest mean bound of every block
        std::vector<std::pair<float, int>> Order;
        std::vector<float> Best;     // heap of the smallest full bounds
    };
    // out[k] for every image k: a lower bound of its score without the repetition factor.
    // `keep` is how many of the smallest full bounds set the level below which candidates
    // are compared in full (a matter of speed only).
    void CellBounds(const TBoundCell& cell, float* out, TScratch& scratch, int keep = 64) const;

    // The first index in [from, count) whose bound is below `level`, or count.
    static int NextBelow(const float* bounds, int from, int count, float level);

    // Which vector code runs: "avx512", "avx2" or "scalar".
    static const char* Kernel();
    // For tests: forces the scalar code (true) or the best the processor has (false).
    static void ForceScalar(bool scalar);

private:
    int count_ = 0;
    int blocks_ = 0;
    int pairs_ = 0;                    // sample pairs compared per candidate
    std::vector<int> pairIndex_;       // the sample index of each pair
    std::vector<std::int32_t> image_;  // image index at each layout position (-1: padding)
    // Per block of 16 layout positions:
    std::vector<std::uint8_t> samples_; // [block][pair][channel][16]
    std::vector<std::uint8_t> average_; // [block][channel][16]
    std::vector<std::int32_t> sums_;    // [block][channel][16] sums of each channel over the pairs
    std::vector<float> averageWeight_;  // [block][16]
    std::vector<float> patternWeight_;  // [block][16] weight / divisor
    bool multiRes_ = false;
    bool bordersOnly_ = false;
};

} // namespace tess
