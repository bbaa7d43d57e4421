// The matching loop against a plain reading of its rules: every candidate scored in full,
// lists searched one by one, nothing skipped early except where the rules say so. The
// program's loop takes shortcuts; on random lists both must choose the same images, give the
// same scores and leave the generator in the same state.
#include "MatchingFixtures.h"

#include "engine/match/CandidateBounds.h"
#include "engine/match/ColourMetrics.h"
#include "engine/match/Matching.h"
#include "imaging/ColourDistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <climits>
#include <random>

namespace tess {
namespace {

using matching_test::AddItem;
using matching_test::TMatchMosaic;

// Scores past what the fields hold saturate (repetition factors reach a million).
std::int32_t Saturated(double v) { return v >= 2147483647.0 ? INT32_MAX : std::int32_t(v); }
// Maps a negative score to 0xFFFFFFFF. A cell that finds no candidate keeps best at -1, so its
// error reads 0xFFFFFFFF, the same value the cell loop records for a cell with no candidate.
std::uint32_t SaturatedError(double v) { return v < 0 ? 0xFFFFFFFFu : v >= 4294967295.0 ? 0xFFFFFFFFu : std::uint32_t(v); }

// Everything the plain loop leaves behind. Each field is compared one by one with what MatchCells
// leaves in the mosaic.
struct TReferenceResult {
    std::vector<int> Assigned, UseCount, Scores;
    std::vector<std::uint32_t> Errors;
    TEngineRandom::State Random = 0;
    int ForceCells = 0;
};

// Visits cells in fill order, or in row order when BuildFillOrder returns an empty list. Each
// candidate in the cell's list is scored in full, and the lowest score wins. Assignments, use
// counts and f build up as cells are filled, so later cells see earlier choices.
TReferenceResult ReferenceMatch(TMosaic& m) {
    TRenderContext& context = m.Context();
    const TEngineOptions& opt = context.Options;
    TEngineRandom& random = context.Random;
    TImageL& src = *m.SourceCells;
    TImageL& img = *m.CellImages;
    const int K = img.Count(), X = m.CellCountX, Y = m.CellCountY, cells = X * Y;
    // Images k and k' belong to the same duplicate group when k / D equals k' / D. Distance
    // refusals and repetition compare groups, not single images.
    const int D = std::max(1, context.Run.DuplicateGroupSize);
    std::vector<int> assigned(std::size_t(cells), -1), use(std::size_t(K), 0);
    std::vector<std::int32_t> scores(std::size_t(cells), 0);
    std::vector<std::uint32_t> errors(std::size_t(cells), 0);

    const std::vector<std::int32_t> order = BuildFillOrder(m);
    const TBrightnessBuckets buckets = BuildBrightnessBuckets(m);
    const bool ordered = !order.empty();
    // Average filter factor: with fewer than 500 images a candidate's average term may not exceed
    // the leader's; from 500 on it may be up to four times larger.
    const double multiplier = K < 500 ? 1 : 4;
    // Counts the cells that received an image. The forced-use rules measure it against the
    // candidate count C.
    std::int64_t f = 0;
    auto rgb = [](PixelColour c) { return PixelR(c) + PixelG(c) + PixelB(c); };

    for (int t = 0; t < cells; ++t) {
        const int g = ordered ? order[std::size_t(t)] : t;
        const int x = g % X, y = g / X;
        scores[std::size_t(g)] = 0;
        // A best of -1 means no candidate yet. The first limit passed to CompareSignatures is
        // 999999999 x 1.5, so the first candidate is never cut short.
        double best = -1, bestAverage = -1, limit = 999999999.0;
        int chosen = -1;
        std::vector<std::int32_t> all(static_cast<std::size_t>(K));
        for (int k = 0; k < K; ++k) all[std::size_t(k)] = k;
        const PixelColour cellAvg = src.GetItem(g)->Average;
        const std::vector<std::int32_t>& list =
            buckets.Used ? buckets.Candidates[std::size_t(buckets.BucketOf(rgb(cellAvg) / 3) - 1)] : all;
        const std::int64_t C = std::int64_t(list.size());
        // This writes a member of the mosaic on every cell. The filter below and the 0.8333 factor
        // both read it.
        m.CalculateBordersOnly = m.CalculateBordersDistance;

        // The window of a radius around the cell: rows above only in plain row order.
        auto window = [&](int r, auto&& visit) {
            // In plain row order, rows below are never filled yet, so only rows up to y are
            // scanned. Cells to the right on row y are still unassigned and are skipped at the -1
            // check.
            for (int yy = std::max(0, y - r); yy <= (ordered ? std::min(Y - 1, y + r) : y); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(X - 1, x + r); ++xx) {
                    if (xx == x && yy == y) continue;
                    const int a = assigned[std::size_t(yy * X + xx)];
                    if (a == -1) continue;
                    // Euclidean distance in cells: 1 for a side neighbour, sqrt 2 for a diagonal
                    // one.
                    visit(a, std::sqrt(double((xx - x) * (xx - x) + (yy - y) * (yy - y))));
                }
        };
        std::vector<int> nearList, ringList;
        if (m.MinCellDistance > 0) {
            const double R = m.MinCellDistance, R2 = m.MinCellDistance2;
            window(int(R), [&](int a, double dist) {
                // With no second distance, every group used closer than R is refused. Otherwise
                // only groups closer than R - 1 are refused outright, and neighbours on the ring
                // just under R + 0.001 draw one random number each. That draw is why the generator
                // state must match. Example with R = 2 and R2 = 1: distance 1 is neither below 1
                // nor above 1, so it refuses nothing.
                if (R2 == 0) {
                    if (dist < R) nearList.push_back(a / D);
                } else if (dist < R - 1) {
                    nearList.push_back(a / D);
                } else if (R - 1 < dist && dist < R + 0.001) {
                    if (R2 * 100 > random.Next(100)) ringList.push_back(a / D);
                }
            });
        }
        auto contains = [](const std::vector<int>& v, int value) { return std::find(v.begin(), v.end(), value) != v.end(); };
        double pm = 0;
        // pm is the channel sum of the priority mask cell. Times 0.0013071895, a white mask (765)
        // gives a factor of about 1, and darker masks shrink both terms.
        if (m.PriorityMaskColor) pm = rgb(m.PriorityCells->GetItem(g)->Average);

        for (std::int64_t i = 0; i < C; ++i) {
            const int k = list[std::size_t(i)];
            const TImageLItem* item = img.GetItem(k);
            if (use[std::size_t(k)] == m.MaxCellImageRepeat) continue;
            // Modes 1 and 3: while f is at most C - 1, only images with no use yet are allowed.
            // After that the mode is switched off on the mosaic itself. Example with 10 images:
            // the first 10 cells take distinct images, and at f = 10 the forcing ends. With
            // groups, only the first image of each group competes, and q counts groups.
            if (m.ForceCells == 1 || m.ForceCells == 3) {
                if (D == 1) {
                    if (f > C - 1) m.ForceCells = 0;
                    else if (use[std::size_t(k)] > 0) continue;
                } else {
                    const std::int64_t q = (C - 1) / D;
                    if (f > q) m.ForceCells = 0;
                    else if (k % D > 0 || (f <= q && use[std::size_t(k)] > 0)) continue;
                }
            }
            // Modes 2 and 4 refuse images already used f / C + 1 times. Example with C = 2: for f
            // = 0 or 1, images used once are refused, so two images alternate.
            if ((m.ForceCells == 2 || m.ForceCells == 4) && use[std::size_t(k)] == f / C + 1) continue;
            if (m.MinCellDistance > 0 && (contains(nearList, k / D) || (m.MinCellDistance2 != 0 && contains(ringList, k / D))))
                continue;
            // a0 keeps the average term before noise and multi-resolution. The filter compares
            // against the leader's a0.
            double a = std::sqrt(double(AverageDistance(opt, context.LabCache, item->Average, cellAvg)));
            if (m.PriorityMaskColor) a = a * pm * 0.0013071895;
            const double a0 = a;
            // RandomNoise draws from the generator, so candidates must be visited in the same
            // order as in the fast loop.
            if (m.RandomFillNoise != 0) a = RandomNoise(random, m.RandomFillNoise, a);
            // Skipped only when scoring borders alone is off and forcing is inactive. Either of
            // those makes every candidate reach a full comparison.
            if (bestAverage != -1 && a > bestAverage * multiplier && !m.CalculateBordersOnly && m.ForceCells == 0)
                continue;
            // The limit is 1.5 times the leader's raw signature cost. A candidate that passes it
            // on a checked pair returns -1 and is dropped.
            double c = CompareSignatures(src.Samples(g), img.Samples(k), int(item->SampleCount), m.UseCellAlphaMask,
                                         limit * 1.5, m.FastRender);
            if (c == -1) continue;
            const double c0 = c;
            if (m.PriorityMaskColor) c = c * pm * 0.0013071895;
            if (m.CalculateBordersOnly) c = c * 0.833333333;
            if (m.CalculateBordersDistance) {
                double e = 0;
                const int sx = m.SampleCountX, sy = m.SampleCountY;
                const bool raw = m.FastRender;
                // Edge costs against each filled neighbour. Kind 1 joins cells g - X and g, or g
                // and g + X. Kind 2 joins g - 1 and g, or g and g + 1. The first argument is
                // always the lower-indexed cell.
                if (y > 0 && assigned[std::size_t(g - X)] != -1)
                    e += CompareEdge(img.Samples(assigned[std::size_t(g - X)]), img.Samples(k), raw, 1, sy, sx);
                if (x > 0 && assigned[std::size_t(g - 1)] != -1)
                    e += CompareEdge(img.Samples(assigned[std::size_t(g - 1)]), img.Samples(k), raw, 2, sy, sx);
                if (g < cells - X && assigned[std::size_t(g + X)] != -1)
                    e += CompareEdge(img.Samples(k), img.Samples(assigned[std::size_t(g + X)]), raw, 1, sy, sx);
                if (x < X - 1 && assigned[std::size_t(g + 1)] != -1)
                    e += CompareEdge(img.Samples(k), img.Samples(assigned[std::size_t(g + 1)]), raw, 2, sy, sx);
                c += e;
            }
            if (m.RandomFillNoise != 0) c = RandomNoise(random, m.RandomFillNoise, c);
            // Without the mask, the signature cost is divided by a step of the sample count and
            // truncated. For example, 25 samples divide by 1, 50 by 2, 200 by 3, and 400 by 100.
            if (!m.UseCellAlphaMask) {
                const int s = int(item->SampleCount);
                const int d = s < 37 ? 1 : s < 101 ? 2 : s < 256 ? 3 : std::max(1, s / 4);
                c = std::trunc(c / d);
            }
            // Halved after the filter and after a0 is taken, so only the score changes.
            if (opt.MultiResolutionCompare) a = a / 2;
            double score = c + a;
            // The factor starts at CellRepetition even when n is 0. Each same-group neighbour
            // within RD adds round(RD - dist) to n, and the global switch adds use + 1. Example
            // with 2 x 1 cells, RD 3 and factor 2: cell 1 sees cell 0 at distance 1, so n = 2 and
            // the factor is 4. With the global switch, n = 4 and the factor is 16.
            if (m.CellRepetition > 1) {
                std::int64_t n = 0;
                const double RD = m.RepetitionDistance;
                window(int(RD), [&](int a2, double dist) {
                    if (a2 / D == k / D && dist < RD) n += std::int64_t(std::nearbyint(RD - dist));
                });
                if (m.UseGlobalRepetitionDistance) n += use[std::size_t(k)] + 1;
                double factor = m.CellRepetition;
                if (n >= 2)
                    for (std::int64_t j = 0; j < n - 1; ++j) {
                        factor *= m.CellRepetition;
                        // Stops multiplying once the factor passes a million. Saturated then caps
                        // the stored score.
                        if (factor > 1000000) break;
                    }
                score = score * factor;
            }
            // The strict < keeps the first of equal scores, so ties go to the earlier list entry.
            if (score < best || best < 0) {
                best = score;
                chosen = k;
                bestAverage = a0;
                limit = c0;
            }
        }
        // Written for every visited cell, whether or not an image was chosen.
        errors[std::size_t(g)] = SaturatedError(best);
        if (chosen >= 0) {
            assigned[std::size_t(g)] = chosen;
            ++use[std::size_t(chosen)];
            scores[std::size_t(g)] = Saturated(best);
            ++f;
        }
    }
    TReferenceResult r;
    r.Assigned = assigned;
    r.UseCount = use;
    r.Scores = scores;
    r.Errors = errors;
    // The fast loop must draw exactly as many numbers for this state to match.
    r.Random = random.SaveState();
    // Mode 1 or 3 may have been switched off during the run.
    r.ForceCells = m.ForceCells;
    return r;
}

// A random mosaic: cells and images from either free colours or a coarse palette (ties).
struct TRandomCase {
    int X, Y, SX, SY, K;
    bool Palette, Background;
    double MinDistance, MinDistance2, Repetition, RepetitionDistance;
    bool Global, Fast, Mask, Borders, Multi, PriorityColor, RandomSource;
    int MaxRepeat, Noise, Order, Force, Group, Metric;
};

// Each pick is uniform over its listed values, so repeated values weight the draw. For example,
// MinDistance is 0 in two cases out of six.
TRandomCase MakeCase(std::mt19937& rng) {
    auto pick = [&](auto... v) {
        const std::array values{v...};
        return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(rng)];
    };
    TRandomCase c{};
    c.X = pick(1, 3, 5, 8, 11);
    c.Y = pick(1, 2, 4, 7);
    c.SX = pick(1, 2, 3, 5);
    c.SY = pick(1, 3, 5);
    c.Fast = pick(false, true);
    // Libraries of 500 or more come only together with fast rendering; they reach the multiplier
    // of 4.
    c.K = c.Fast && pick(false, true) ? pick(500, 700) : pick(1, 2, 5, 17, 60, 150);
    c.Palette = pick(false, true);
    c.Background = pick(false, true);
    c.MinDistance = pick(0.0, 0.0, 1.0, 1.5, 2.0, 3.0);
    c.MinDistance2 = pick(0.0, 0.0, 0.5, 1.0);
    c.Repetition = pick(1.0, 1.0, 1.5, 2.0);
    c.RepetitionDistance = pick(1.0, 2.0, 3.5);
    c.Global = pick(false, true);
    c.Mask = pick(false, false, true);
    c.Borders = pick(false, false, true);
    c.Multi = pick(false, true);
    c.PriorityColor = pick(false, false, true);
    c.RandomSource = pick(false, true);
    c.MaxRepeat = pick(1, 2, 3, 5000);
    c.Noise = pick(0, 0, 0, 7);
    c.Order = pick(0, 1, 2, 3, 4, 5, 6, 7);
    c.Force = pick(0, 0, 1, 2, 3, 4);
    c.Group = pick(1, 1, 2, 3);
    c.Metric = pick(0, 0, 0, 1, 2, 3);
    return c;
}

// Each item has a base colour, and each sample keeps that base three times in four. The palette
// limits channels to 0, 85, 170 and 255 so that ties occur.
void Fill(TMatchMosaic& t, const TRandomCase& c, std::mt19937& rng) {
    auto channel = [&] {
        return c.Palette ? std::uniform_int_distribution<int>(0, 3)(rng) * 85 : std::uniform_int_distribution<int>(0, 255)(rng);
    };
    auto colour = [&] { return MakePixel(channel(), channel(), channel()); };
    const int n = c.SX * c.SY;
    auto item = [&](TImageL& list, bool image) {
        std::vector<std::uint32_t> s(static_cast<std::size_t>(n));
        const PixelColour base = colour();
        for (auto& v : s) {
            v = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? colour() : base;
            // Marks about one image sample in five with the bit that the mask treats as
            // background.
            if (image && c.Background && std::uniform_int_distribution<int>(0, 4)(rng) == 0) v |= 0x1000000u;
        }
        // The item's average is its base colour, not the mean of its samples.
        AddItem(list, "x", base, s);
    };
    for (int g = 0; g < c.X * c.Y; ++g) item(*t.M.SourceCells, false);
    for (int k = 0; k < c.K; ++k) item(*t.M.CellImages, true);
    if (c.PriorityColor)
        for (int g = 0; g < c.X * c.Y; ++g) matching_test::AddPlain(*t.M.PriorityCells, "p", colour(), 1);
}

// AutodivideCells and an error list sized to the cells make both loops record per-cell errors for
// comparison.
void Configure(TMosaic& m, const TRandomCase& c) {
    m.MinCellDistance = c.MinDistance;
    m.MinCellDistance2 = c.MinDistance2;
    m.CellRepetition = c.Repetition;
    m.RepetitionDistance = c.RepetitionDistance;
    m.UseGlobalRepetitionDistance = c.Global;
    m.FastRender = c.Fast;
    m.UseCellAlphaMask = c.Mask;
    m.CalculateBordersDistance = c.Borders;
    m.PriorityMaskColor = c.PriorityColor;
    m.UseRandomSource = c.RandomSource;
    m.MaxCellImageRepeat = c.MaxRepeat;
    m.RandomFillNoise = c.Noise;
    m.FillingOrderMode = c.Order;
    m.ForceCells = c.Force;
    m.AutodivideCells = 1;
    m.AutodivideErrors.assign(std::size_t(c.X * c.Y), 0);
    TRenderContext& context = m.Context();
    context.Options.MultiResolutionCompare = c.Multi;
    context.Run.DuplicateGroupSize = c.Group;
    context.Run.VariantsPerFile = c.Group;
    context.Options.ColourMetric = TColourMetric(c.Metric);
    context.Options.ChannelOffsetR = 12;
    context.Options.ChannelOffsetG = -127;
    context.Options.ChannelOffsetB = 0;
    context.Options.ChannelOffsetY = c.Metric == 3 ? 5 : -127;
}

// Both mosaics are filled from one seed, so their lists are identical, and each has its own render
// context and generator.
TEST(MatchingReference, FastLoopEqualsThePlainLoopOnRandomLists) {
    std::mt19937 rng(20261213);
    int bucketCases = 0;
    for (int round = 0; round < 400; ++round) {
        const TRandomCase c = MakeCase(rng);
        const std::uint32_t seed = rng();
        TMatchMosaic fast(c.X, c.Y, c.SX, c.SY);
        std::mt19937 fillRng(seed);
        Fill(fast, c, fillRng);
        TMatchMosaic plain(c.X, c.Y, c.SX, c.SY);
        fillRng.seed(seed);
        Fill(plain, c, fillRng);

        // Each mosaic's render context starts with an empty L*a*b* cache, so both runs see the
        // same first uses.
        Configure(plain.M, c);
        plain.M.Context().Random.Seed(std::int32_t(seed));
        const TReferenceResult want = ReferenceMatch(plain.M);

        Configure(fast.M, c);
        fast.M.Context().Random.Seed(std::int32_t(seed));
        TMatchReport report;
        MatchCells(fast.M, &report);
        // Counts rounds in which the fast loop used brightness buckets; the check at the end
        // requires at least 11.
        bucketCases += report.BucketsUsed;

        SCOPED_TRACE("round " + std::to_string(round) + " K " + std::to_string(c.K) + " grid " + std::to_string(c.X) +
                     "x" + std::to_string(c.Y) + " samples " + std::to_string(c.SX) + "x" + std::to_string(c.SY));
        // ASSERT ends the test at the first differing round, and the trace names its size.
        ASSERT_EQ(fast.Assigned(), want.Assigned);
        ASSERT_EQ(fast.UseCounts(), want.UseCount);
        ASSERT_EQ(fast.M.CellScores, want.Scores);
        ASSERT_EQ(fast.M.AutodivideErrors, want.Errors);
        ASSERT_EQ(fast.M.Context().Random.SaveState(), want.Random);
        ASSERT_EQ(fast.M.EffectiveForceCells(), want.ForceCells);
    }
    EXPECT_GT(bucketCases, 10); // the brightness buckets were exercised too
}

// Libraries large enough for the score bounds to be worked out ahead on the pool: the same
// choices on any thread count and with the vector code or without it.
TEST(MatchingReference, BoundedLoopEqualsThePlainLoopOnAnyThreadCount) {
    std::mt19937 rng(4242);
    for (int round = 0; round < 24; ++round) {
        TRandomCase c = MakeCase(rng);
        // Library sizes of 900 or 1600 cross the 500-image threshold.
        c.K = std::uniform_int_distribution<int>(0, 1)(rng) ? 900 : 1600;
        c.SX = c.SY = 5; // enough work per cell for the pool
        c.X = 12;
        c.Y = 9;
        c.Noise = 0;
        c.Mask = false;
        if (round % 3 == 0) c.Metric = 0; // the bounds need the default metric; others take the plain route
        // Thread counts cycle through 1, 2 and 3; rounds 1, 5, 9 and so on use the scalar path.
        const int threads = 1 + round % 3;
        const bool scalar = round % 4 == 1;
        const std::uint32_t seed = rng();
        TMatchMosaic fast(c.X, c.Y, c.SX, c.SY);
        std::mt19937 fillRng(seed);
        Fill(fast, c, fillRng);
        TMatchMosaic plain(c.X, c.Y, c.SX, c.SY);
        fillRng.seed(seed);
        Fill(plain, c, fillRng);

        Configure(plain.M, c);
        plain.M.Context().Random.Seed(std::int32_t(seed));
        const TReferenceResult want = ReferenceMatch(plain.M);

        Configure(fast.M, c);
        fast.M.Context().Random.Seed(std::int32_t(seed));
        fast.M.Context().Options.Threads = threads;
        TCandidateBounds::ForceScalar(scalar);
        MatchCells(fast.M);
        // ForceScalar is set on the class, not the mosaic, so it is reset before the next round or
        // test.
        TCandidateBounds::ForceScalar(false);

        SCOPED_TRACE("round " + std::to_string(round) + " K " + std::to_string(c.K) + " threads " +
                     std::to_string(threads) + (scalar ? " scalar" : ""));
        ASSERT_EQ(fast.Assigned(), want.Assigned);
        ASSERT_EQ(fast.UseCounts(), want.UseCount);
        ASSERT_EQ(fast.M.CellScores, want.Scores);
        ASSERT_EQ(fast.M.AutodivideErrors, want.Errors);
        ASSERT_EQ(fast.M.Context().Random.SaveState(), want.Random);
        ASSERT_EQ(fast.M.EffectiveForceCells(), want.ForceCells);
    }
}

} // namespace
} // namespace tess
