// The score bounds matching passes candidates over with: never above the score the loop
// would compute (without its repetition factor), whichever vector code runs, whether a
// block gets its full sums, sums cut short at the level, or only the bound of its means.
#include "engine/match/CandidateBounds.h"
#include "engine/match/Matching.h"
#include "imaging/ColourDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace tess {
namespace {

// One run of the matcher's switches: Samples is the sample count n shared by every image and cell,
// PriorityMask set to -1 leaves both LoopScore and the cell's mask weight out, and Keep is passed
// straight to CellBounds.
struct TBoundCase {
    std::string Name;
    int Samples;
    bool Fast, MultiRes, BordersOnly, Priority;
    double PriorityMask; // -1: none
    int Keep;            // smallest full bounds kept: small values leave most blocks on their means
};

// What the loop adds up before the repetition factor, from its own building blocks.
double LoopScore(const std::uint32_t* cell, const std::uint32_t* image, int n, PixelColour cellAvg,
                 PixelColour imageAvg, const TBoundCase& c, double priority) {
    // The colour term is the square root of the distance between the two averages, scaled by the
    // same priority and mask factors as the sample sum, then halved in multi-resolution mode.
    double a = std::sqrt(double(ColourDistance(imageAvg, cellAvg)));
    if (c.Priority) a = a * priority;
    if (c.PriorityMask >= 0) a = a * c.PriorityMask * 0.0013071895;
    if (c.MultiRes) a = a / 2;
    // With 1e300 as its level the comparison is taken to the end, so s is the full sum that a
    // bound must stay under.
    double s = CompareSignatures(cell, image, n, false, 1e300, c.Fast);
    if (c.Priority) s = s * priority;
    if (c.PriorityMask >= 0) s = s * c.PriorityMask * 0.0013071895;
    if (c.BordersOnly) s = s * 0.833333333;
    // Divisor by sample count: 25 samples give 1, 49 give 2, 120 give 3, and 300 would give 75.
    // For example, n = 120 and s = 1000 gives trunc(1000 / 3) = 333.
    const int d = n < 37 ? 1 : n < 101 ? 2 : n < 256 ? 3 : std::max(1, n / 4);
    // Only the sample part is truncated; the colour term is added after the division.
    return std::trunc(s / d) + a;
}

TEST(CandidateBounds, NeverAboveTheLoopsScore) {
    const std::vector<TBoundCase> cases = {
        {"plain 5x5", 25, false, false, false, false, -1, 64},
        {"means only mostly", 25, false, false, false, false, -1, 1},
        {"fast 4x4", 16, true, false, false, false, -1, 8},
        {"multi-resolution, borders", 9, false, true, true, false, -1, 16},
        {"priorities and mask", 49, false, false, false, true, 300, 4},
        {"mask weight 0", 25, false, false, false, false, 0, 4},
        {"large grid, divisor 4", 120, false, false, false, false, -1, 2},
        {"one sample", 1, false, false, false, false, -1, 1},
    };
    // A fixed seed makes every run draw the same images and cells, so a failure can be reproduced.
    std::mt19937 rng(77);
    // Each case runs twice, once with the scalar code forced and once with whichever vector kernel
    // Kernel() reports; the trace names which one failed.
    for (const bool scalar : {true, false}) {
        TCandidateBounds::ForceScalar(scalar);
        for (const TBoundCase& c : cases) {
            SCOPED_TRACE(c.Name + (scalar ? " scalar" : std::string(" ") + TCandidateBounds::Kernel()));
            const int K = 700, n = c.Samples;
            // Images around a few base colours (ties and near ties), some extreme.
            auto channel = [&](int base) {
                // One pick in ten gives 0 and one in ten gives 255; the rest fall within 40 of the
                // base, clamped to 0..255. This yields near ties as well as extremes.
                const int pick = std::uniform_int_distribution<int>(0, 9)(rng);
                if (pick == 0) return 0;
                if (pick == 1) return 255;
                return std::clamp(base + std::uniform_int_distribution<int>(-40, 40)(rng), 0, 255);
            };
            std::vector<std::uint32_t> samples(std::size_t(K) * std::size_t(n));
            std::vector<PixelColour> averages(static_cast<std::size_t>(K));
            std::vector<int> counts(static_cast<std::size_t>(K), n);
            std::vector<double> priority(static_cast<std::size_t>(K));
            for (int k = 0; k < K; ++k) {
                const int br = std::uniform_int_distribution<int>(0, 255)(rng), bg = std::uniform_int_distribution<int>(0, 255)(rng),
                          bb = std::uniform_int_distribution<int>(0, 255)(rng);
                for (int i = 0; i < n; ++i) samples[std::size_t(k) * n + i] = MakePixel(channel(br), channel(bg), channel(bb));
                averages[std::size_t(k)] = MakePixel(br, bg, bb);
                // (100 - u) * 0.01 + 1 with u in 0..100 spreads priorities over 1.0 to 2.0. For
                // example, u = 25 gives 1.75.
                priority[std::size_t(k)] = (100 - std::uniform_int_distribution<int>(0, 100)(rng)) * 0.01 + 1;
            }
            TBoundImages images;
            images.Samples = samples.data();
            images.Stride = std::size_t(n);
            images.SampleCounts = counts.data();
            images.Averages = averages.data();
            // The array is handed over only when the case uses priorities. LoopScore is always
            // given it but ignores it when c.Priority is false.
            images.Priority = c.Priority ? priority.data() : nullptr;
            images.Count = K;
            images.Fast = c.Fast;
            images.MultiRes = c.MultiRes;
            images.BordersOnly = c.BordersOnly;
            TCandidateBounds bounds;
            // Build reads the whole image set once, before any cell is scored; every CellBounds
            // call below relies on it.
            bounds.Build(images);
            // A single scratch object serves all twelve cells of a case, so reuse between calls is
            // covered too.
            TCandidateBounds::TScratch scratch;
            std::vector<float> out(static_cast<std::size_t>(K));
            for (int cellNo = 0; cellNo < 12; ++cellNo) {
                // Cells: copies of an image (score near 0), or free colours.
                std::vector<std::uint32_t> cell(static_cast<std::size_t>(n));
                PixelColour cellAvg;
                // Every third cell (cells 0, 3, 6 and 9) copies an existing image, so at least one
                // candidate scores near zero.
                if (cellNo % 3 == 0) {
                    const int k = std::uniform_int_distribution<int>(0, K - 1)(rng);
                    std::copy_n(samples.begin() + std::ptrdiff_t(k) * n, n, cell.begin());
                    cellAvg = averages[std::size_t(k)];
                } else {
                    const int br = std::uniform_int_distribution<int>(0, 255)(rng);
                    // Free cells use red = green = br and blue = 255 - br around a random br, with
                    // the same noise as the images.
                    for (auto& v : cell) v = MakePixel(channel(br), channel(br), channel(255 - br));
                    cellAvg = MakePixel(br, br, 255 - br);
                }
                TBoundCell bc;
                bc.Samples = cell.data();
                bc.SampleCount = n;
                bc.Average = cellAvg;
                bc.PriorityMask = c.PriorityMask;
                // Fills out with one bound per image, in image order.
                bounds.CellBounds(bc, out.data(), scratch, c.Keep);
                int tight = 0;
                for (int k = 0; k < K; ++k) {
                    const double want = LoopScore(cell.data(), samples.data() + std::size_t(k) * n, n, cellAvg,
                                                  averages[std::size_t(k)], c, priority[std::size_t(k)]);
                    ASSERT_LE(double(out[std::size_t(k)]), want) << "image " << k << " cell " << cellNo;
                    ASSERT_GE(out[std::size_t(k)], 0.0f);
                    // A bound counts as tight when it reaches the loop's score within 0.1 % less
                    // one unit, which absorbs float rounding and the truncation.
                    tight += double(out[std::size_t(k)]) >= want * 0.999 - 1;
                }
                // The bounds are of use: the nearest candidates get their full sums.
                if (c.PriorityMask != 0) {
                    EXPECT_GT(tight, 0);
                }
            }
        }
    }
    // ForceScalar is set for the whole class, so it is reset here; otherwise later tests would
    // inherit the scalar setting from the last pass.
    TCandidateBounds::ForceScalar(false);
}

} // namespace
} // namespace tess
