// Matching rules on lists small enough to work the answer out by hand.
#include "MatchingFixtures.h"

#include "engine/match/Matching.h"
#include "engine/match/MaterialPriorities.h"
#include "imaging/ColourDistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace tess {
namespace {

using matching_test::AddItem;
using matching_test::TMatchMosaic;

constexpr PixelColour Grey(int v) { return MakePixel(v, v, v); }

// ---- Building blocks --------------------------------------------------------------------

TEST(MatchingBlocks, CompareSignaturesStopsAtTheLimitOnlyOnCheckedPairs) {
    // One pair of distance 584970 (black against white) at i = 0 is checked at once.
    const std::uint32_t black[3] = {0, 0, 0};
    const std::uint32_t white[3] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    const double one = std::sqrt(584970.0);
    EXPECT_EQ(CompareSignatures(white, black, 3, false, one - 1, false), -1);
    EXPECT_DOUBLE_EQ(CompareSignatures(white, black, 3, false, one, false), 3 * one);
    // Pairs 1 and 2 are not checked, so exceeding the limit there still answers the sum.
    const std::uint32_t mixed[3] = {0xFFFFFF, 0, 0};
    EXPECT_DOUBLE_EQ(CompareSignatures(white, mixed, 3, false, 1.0, false), 2 * one);
    // Fast: pair 1 is left out.
    EXPECT_DOUBLE_EQ(CompareSignatures(white, black, 3, false, 1e12, true), 2 * one);
}

TEST(MatchingBlocks, CompareSignaturesWithTheMaskLeavesBackgroundOutAndAverages) {
    const std::uint32_t cell[4] = {0, 0, 0, 0};
    const std::uint32_t image[4] = {0x1FFFFFF, MakePixel(0, 10, 0), MakePixel(0, 20, 0), 0x1000000};
    const double d1 = std::sqrt(double(ColourDistance(MakePixel(0, 10, 0), 0)));
    const double d2 = std::sqrt(double(ColourDistance(MakePixel(0, 20, 0), 0)));
    EXPECT_DOUBLE_EQ(CompareSignatures(cell, image, 4, true, 1e12, false), (d1 + d2) / 2);
    // Without the mask the marked samples count with their colour.
    EXPECT_DOUBLE_EQ(CompareSignatures(cell, image, 4, false, 1e12, false), std::sqrt(584970.0) + d1 + d2);
}

TEST(MatchingBlocks, CompareEdgeMeetsTheEdgesThatTouch) {
    // 2 columns x 3 rows, column order, row 0 at the bottom: index = column x 3 + row.
    std::uint32_t p[6], q[6];
    for (int i = 0; i < 6; ++i) {
        p[i] = MakePixel(10 * i, 0, 0);
        q[i] = MakePixel(0, 10 * i, 0);
    }
    auto d = [](std::uint32_t qs, std::uint32_t ps) { return double(ColourDistance(qs, ps)); };
    // Kind 1, P above Q: P's bottom row (indexes 0, 3) against Q's top row (2, 5).
    EXPECT_DOUBLE_EQ(CompareEdge(p, q, true, 1, 3, 2), d(q[2], p[0]) + d(q[5], p[3]));
    // Kind 2, P left of Q: P's right column (3, 4, 5) against Q's left column (0, 1, 2).
    EXPECT_DOUBLE_EQ(CompareEdge(p, q, true, 2, 3, 2), d(q[0], p[3]) + d(q[1], p[4]) + d(q[2], p[5]));
    EXPECT_DOUBLE_EQ(CompareEdge(p, q, false, 2, 3, 2),
                     std::sqrt(d(q[0], p[3])) + std::sqrt(d(q[1], p[4])) + std::sqrt(d(q[2], p[5])));
}

TEST(MatchingBlocks, CellDeviationTruncatesTheSumBeforeDividing) {
    const std::uint32_t s[2] = {MakePixel(110, 100, 100), MakePixel(110, 100, 100)};
    // sqrt(ColourDistance(grey 100, (110,100,100))) twice.
    const double one = std::sqrt(double(ColourDistance(Grey(100), MakePixel(110, 100, 100))));
    EXPECT_EQ(CellDeviation(s, 2, 1, Grey(100)), std::int64_t(2 * one));
    EXPECT_EQ(CellDeviation(s, 2, 3, Grey(100)), std::int64_t(2 * one) / 3);
}

TEST(MatchingBlocks, SpiralStartsInTheCentreAndWalksTheRings) {
    EXPECT_EQ(SpiralOrder(3, 3), (std::vector<std::int32_t>{4, 0, 2, 3, 5, 6, 8, 1, 7}));
    for (auto [x, y] : {std::pair{1, 1}, {4, 2}, {7, 3}, {2, 9}, {10, 10}}) {
        std::vector<std::int32_t> s = SpiralOrder(x, y);
        ASSERT_EQ(int(s.size()), x * y) << x << "x" << y;
        std::sort(s.begin(), s.end());
        for (int i = 0; i < x * y; ++i) EXPECT_EQ(s[std::size_t(i)], i);
    }
}

TEST(MatchingBlocks, ShufflesKeepTheEntriesAndLeaveShortListsAlone) {
    TEngineRandom random;
    random.Seed(7);
    std::vector<std::int32_t> two{0, 1};
    FullShuffle(random, two);
    LightShuffle(random, two);
    EXPECT_EQ(two, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(random.SaveState(), 7u); // no number drawn
    std::vector<std::int32_t> v(50);
    for (int i = 0; i < 50; ++i) v[std::size_t(i)] = i;
    std::vector<std::int32_t> full = v, light = v;
    FullShuffle(random, full);
    LightShuffle(random, light);
    EXPECT_NE(full, v);
    EXPECT_NE(light, v);
    std::sort(full.begin(), full.end());
    std::sort(light.begin(), light.end());
    EXPECT_EQ(full, v);
    EXPECT_EQ(light, v);
}

TEST(MatchingBlocks, MovieFirstFrameNames) {
    const struct {
        const char* name;
        bool ok;
    } cases[] = {{"/a/b/frame000.jpg", true}, {"frame001.jpg", false}, {"frame10.png", false}, {"frame_0.png", true},
                 {"frame19.png", false},      {"000.bmp", true},       {"x.jpg", true},
                 {"/a/b/.jpg", false},        {"", false},             {"7", false}};
    for (const auto& c : cases) EXPECT_EQ(MovieFirstFrameCandidate(c.name), c.ok) << c.name;
}

TEST(MatchingBlocks, RandomNoiseScalesByTheDrawnNumber) {
    TEngineRandom random;
    random.Seed(99);
    TEngineRandom copy;
    copy.Seed(99);
    const double r = copy.Next(1000000);
    EXPECT_DOUBLE_EQ(RandomNoise(random, 50, 10.0), 10.0 + 10.0 * (50 * 0.01) * 0.000001 * r);
}

// ---- Fill orders ----------------------------------------------------------------------------

TEST(MatchingFillOrder, ModesAndTheirConditions) {
    TMatchMosaic t(3, 3);
    t.Cells(Grey(10));
    t.M.FillingOrderMode = 0;
    EXPECT_EQ(BuildFillOrder(t.M), SpiralOrder(3, 3)); // the default order
    t.M.FillingOrderMode = 4;
    EXPECT_EQ(BuildFillOrder(t.M), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    t.M.FillingOrderMode = 5;
    EXPECT_EQ(BuildFillOrder(t.M), (std::vector<std::int32_t>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
    // Random source without enhanced compare: plain row order, no list.
    t.M.UseRandomSource = true;
    EXPECT_TRUE(BuildFillOrder(t.M).empty());
    // Enhanced compare sorts by the cells' deviation from their own average.
    t.M.EnhancedCellCompare = true;
    t.M.FillingOrderMode = 0;
    TMatchMosaic e(3, 1, 2, 1);
    e.M.EnhancedCellCompare = true;
    AddItem(*e.M.SourceCells, "s", Grey(100), {Grey(0), Grey(200)});
    AddItem(*e.M.SourceCells, "s", Grey(100), {Grey(100), Grey(100)});
    AddItem(*e.M.SourceCells, "s", Grey(100), {Grey(90), Grey(110)});
    EXPECT_EQ(BuildFillOrder(e.M), (std::vector<std::int32_t>{1, 2, 0}));
}

TEST(MatchingFillOrder, PriorityMaskOrdersByTheMaskBrightness) {
    TMatchMosaic t(2, 2);
    t.Cells(Grey(10));
    t.M.UsePriorityMask = true;
    for (int v : {200, 10, 90, 10}) matching_test::AddPlain(*t.M.PriorityCells, "p", Grey(v), 1);
    // Keys 198, 10, 89, 10; entries were made from the last cell to the first.
    EXPECT_EQ(BuildFillOrder(t.M), (std::vector<std::int32_t>{3, 1, 2, 0}));
}

// ---- Candidate buckets ------------------------------------------------------------------------

TEST(MatchingBuckets, SizesMinimumAndEnumerationOrder) {
    TMatchMosaic t(10, 10);
    t.M.FastRender = true;
    t.M.MinCellDistance = 1;    // r1 = 4, r2 = 25
    t.M.MaxCellImageRepeat = 5; // r3 = 5, minimum = 20
    // 600 images: 100 in each of buckets 1..6 (brightness 0, 32, 64, ...).
    for (int b = 0; b < 6; ++b)
        for (int i = 0; i < 100; ++i) t.Image(Grey(32 * b + 5));
    const TBrightnessBuckets buckets = BuildBrightnessBuckets(t.M);
    ASSERT_TRUE(buckets.Used);
    EXPECT_EQ(buckets.Count, 8);
    EXPECT_EQ(buckets.Width, 32);
    EXPECT_EQ(buckets.MinimumCandidates, 20);
    EXPECT_EQ(buckets.BucketOf(255), 8);
    // Bucket 1: itself and bucket 2.
    const auto& c1 = buckets.Candidates[0];
    ASSERT_EQ(c1.size(), 200u);
    EXPECT_EQ(c1.front(), 0);
    EXPECT_EQ(c1[100], 100);
    // Bucket 3: itself, then bucket 2, then bucket 4.
    const auto& c3 = buckets.Candidates[2];
    ASSERT_EQ(c3.size(), 300u);
    EXPECT_EQ(c3[0], 200);
    EXPECT_EQ(c3[100], 100);
    EXPECT_EQ(c3[200], 300);
    // Bucket 8 is empty and so is 7: the search widens until the minimum is met: 6 (i - 2).
    const auto& c8 = buckets.Candidates[7];
    ASSERT_EQ(c8.size(), 100u);
    EXPECT_EQ(c8[0], 500);

    t.M.MaxCellImageRepeat = 1; // minimum 100 > 50 cells: no buckets
    EXPECT_FALSE(BuildBrightnessBuckets(t.M).Used);
}

// ---- The cell loop --------------------------------------------------------------------------

TEST(MatchingCells, RepeatLimitLeavesTheRestEmpty) {
    TMatchMosaic t(2, 2);
    t.Cells(Grey(100));
    t.Image(Grey(100));
    t.M.MaxCellImageRepeat = 1;
    MatchCells(t.M);
    // The first visited cell (spiral: the centre, cell 3) gets it; the others find nothing.
    EXPECT_EQ(t.Assigned(), (std::vector<int>{-1, -1, -1, 0}));
    EXPECT_EQ(t.UseCounts(), (std::vector<int>{1}));
}

TEST(MatchingCells, TiesGoToTheFirstCandidate) {
    // Grey 90 and grey 110 are equally far from grey 100, and image 2 equals image 0.
    ASSERT_EQ(ColourDistance(Grey(90), Grey(100)), ColourDistance(Grey(110), Grey(100)));
    TMatchMosaic t(3, 1);
    t.Cells(Grey(100));
    t.Image(Grey(90));
    t.Image(Grey(110));
    t.Image(Grey(90));
    t.M.MaxCellImageRepeat = 1;
    MatchCells(t.M);
    // Spiral on 3 x 1: cell 1, then 0 and 2. Each tie goes to the lower index.
    EXPECT_EQ(t.Assigned(), (std::vector<int>{1, 0, 2}));
}

TEST(MatchingCells, AverageFilterSkipsFartherAveragesBelow500Images) {
    // Image 0 has the cell's average but bad samples; image 1 has perfect samples and an
    // average 5 levels off. Below 500 images the filter's multiplier is 1, so image 1 is
    // never compared once image 0 (average term 0) leads.
    for (bool imageZeroFirst : {true, false}) {
        TMatchMosaic t(1, 1, 2, 1);
        AddItem(*t.M.SourceCells, "s", Grey(100), {Grey(100), Grey(100)});
        auto poor = [&] { AddItem(*t.M.CellImages, "poor", Grey(100), {Grey(150), Grey(50)}); };
        auto fine = [&] { AddItem(*t.M.CellImages, "fine", Grey(105), {Grey(100), Grey(100)}); };
        if (imageZeroFirst) {
            poor();
            fine();
        } else {
            fine();
            poor();
        }
        MatchCells(t.M);
        EXPECT_EQ(t.Assigned()[0], imageZeroFirst ? 0 : 0) << imageZeroFirst;
        EXPECT_EQ(t.M.CellImages->Name(t.Assigned()[0]), imageZeroFirst ? "poor" : "fine");
    }
}

TEST(MatchingCells, ForcedUseGivesEveryImageOnceBeforeRepeating) {
    TMatchMosaic t(5, 5);
    t.Cells(Grey(100));
    for (int i = 0; i < 10; ++i) t.Image(Grey(100 + 3 * i));
    t.M.FillingOrderMode = 4;
    t.M.ForceCells = 1;
    MatchCells(t.M);
    const auto a = t.Assigned();
    std::set<int> first(a.begin(), a.begin() + 10);
    EXPECT_EQ(first.size(), 10u);
    for (int g = 10; g < 25; ++g) EXPECT_EQ(a[std::size_t(g)], 0) << g;
    EXPECT_EQ(t.M.EffectiveForceCells(), 0);
}

TEST(MatchingCells, EvenUseAlternates) {
    TMatchMosaic t(4, 1);
    t.Cells(Grey(100));
    t.Image(Grey(100));
    t.Image(Grey(140));
    t.M.FillingOrderMode = 4;
    t.M.ForceCells = 2;
    MatchCells(t.M);
    EXPECT_EQ(t.Assigned(), (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(t.M.EffectiveForceCells(), 2);
}

TEST(MatchingCells, SequentialFillingFromAStartImage) {
    for (int maxRepeat : {5000, 1}) {
        TMatchMosaic t(7, 1);
        t.Cells(Grey(100));
        for (int i = 0; i < 5; ++i) t.Image(Grey(20 * i));
        t.M.UseFileNameOrder = true;
        t.M.ImageLimitStart = 3;
        t.M.MaxCellImageRepeat = maxRepeat;
        MatchCells(t.M);
        if (maxRepeat == 1) EXPECT_EQ(t.Assigned(), (std::vector<int>{3, 4, -1, -1, -1, -1, -1}));
        else EXPECT_EQ(t.Assigned(), (std::vector<int>{3, 4, 0, 1, 2, 3, 4}));
    }
}

TEST(MatchingCells, MinimumDistanceRefusesNearUsesOnly) {
    // Row order; image 0 is best everywhere, image 1 second, image 2 third.
    struct Case {
        double r2;
        std::vector<int> expected;
    } cases[] = {
        // Near list m < 2: the neighbour (1) and the diagonal (sqrt 2) refuse, distance 2 does not.
        {0.0, {0, 1, 0, 2}},
        // Ring R - 1 < m < R + 0.001 always taken at probability 1; m < 1 near: distance 1 is neither.
        {1.0, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        TMatchMosaic t(3, 3);
        t.Cells(Grey(100));
        t.Image(Grey(100));
        t.Image(Grey(104));
        t.Image(Grey(108));
        t.M.FillingOrderMode = 4;
        t.M.MinCellDistance = 2;
        t.M.MinCellDistance2 = c.r2;
        MatchCells(t.M);
        const auto a = t.Assigned();
        EXPECT_EQ(std::vector<int>(a.begin(), a.begin() + 4), c.expected) << c.r2;
    }
}

TEST(MatchingCells, RepetitionPenaltyCountsEqualImagesInTheWindowButNotTheCellItself) {
    const double one = std::sqrt(266.0); // ColourDistance((110,100,100), grey 100)
    ASSERT_EQ(ColourDistance(MakePixel(110, 100, 100), Grey(100)), 266);
    const double base = std::trunc(one) + one;
    struct Case {
        bool global;
        double f0, f1;
    } cases[] = {{false, 2, 4}, {true, 2, 16}};
    for (const Case& c : cases) {
        TMatchMosaic t(2, 1);
        t.Cells(Grey(100));
        t.Image(MakePixel(110, 100, 100));
        t.M.UseRandomSource = true; // plain row order
        t.M.CellRepetition = 2;
        t.M.RepetitionDistance = 3;
        t.M.UseGlobalRepetitionDistance = c.global;
        MatchCells(t.M);
        EXPECT_EQ(t.Assigned(), (std::vector<int>{0, 0}));
        EXPECT_EQ(t.M.CellScores[0], std::int32_t(base * c.f0)) << c.global;
        EXPECT_EQ(t.M.CellScores[1], std::int32_t(base * c.f1)) << c.global;
    }
}

TEST(MatchingCells, GridValuesEmptyCellsAndGroups) {
    TMatchMosaic t(3, 1);
    t.Cells(Grey(100));
    t.Image(Grey(100), 0);
    t.Image(Grey(200), 3);
    t.M.UseRandomSource = true;
    t.Grid.SetValue(0, 0, 3);
    t.Grid.SetValue(0, 2, 1);
    MatchCells(t.M);
    EXPECT_EQ(t.Assigned(), (std::vector<int>{1, 0, -1}));
}

TEST(MatchingCells, AGroupWithoutImagesLeavesTheCellEmpty) {
    TMatchMosaic t(2, 1);
    t.Cells(Grey(100));
    t.Image(Grey(100), 2);
    t.M.UseRandomSource = true;
    t.Grid.SetValue(0, 1, 4);
    MatchCells(t.M);
    EXPECT_EQ(t.Assigned(), (std::vector<int>{0, -1}));
    EXPECT_EQ(t.UseCounts(), (std::vector<int>{1}));
}

TEST(MatchingCells, IgnoreSwitches) {
    TMatchMosaic t(4, 1);
    for (PixelColour c : {Grey(2), MakePixel(3, 0, 0), Grey(254), MakePixel(254, 254, 253)}) t.Cell(c);
    t.Image(0);          // exactly black
    t.Image(Grey(128));
    t.M.UseRandomSource = true;
    t.M.Context().Options.IgnoreBlackSource = true;
    t.M.Context().Options.IgnoreWhiteSource = true;
    t.M.Context().Options.IgnoreBlackCellImages = true;
    MatchCells(t.M);
    EXPECT_EQ(t.Assigned(), (std::vector<int>{-1, 1, -1, 1}));
}

TEST(MatchingCells, MultiResolutionHalvesTheAverageTerm) {
    for (bool multi : {false, true}) {
        TMatchMosaic t(1, 1);
        t.Cells(Grey(100));
        t.Image(MakePixel(110, 100, 100));
        t.M.Context().Options.MultiResolutionCompare = multi;
        MatchCells(t.M);
        const double one = std::sqrt(266.0);
        EXPECT_EQ(t.M.CellScores[0], std::int32_t(std::trunc(one) + (multi ? one / 2 : one)));
    }
}

TEST(MatchingCells, AutodivideErrorsAndRestoredCells) {
    TMatchMosaic t(3, 1);
    t.Cells(Grey(100));
    t.Image(Grey(100));
    t.Image(MakePixel(110, 100, 100));
    t.M.UseRandomSource = true;
    t.M.AutodivideCells = 1;
    t.M.AutodivideErrors.assign(3, 7);
    t.Grid.SetValue(0, 2, 4); // a group no image has
    // A later pass of iterated auto-divide starts from the previous pass's choices.
    t.M.AutodivideCellsIterate = true;
    t.M.UseDifferentCellSizes = true;
    t.M.PassIndex = 1;
    t.M.SavedAssignments = {1, -1, -1};
    t.M.SavedUseCounts = {0, 9};
    MatchCells(t.M);
    EXPECT_EQ(t.Assigned(), (std::vector<int>{1, 0, -1}));
    EXPECT_EQ(t.UseCounts(), (std::vector<int>{1, 9}));
    EXPECT_EQ(t.M.AutodivideErrors[0], 7u);         // kept, not searched
    EXPECT_EQ(t.M.AutodivideErrors[1], 0u);         // a perfect match
    EXPECT_EQ(t.M.AutodivideErrors[2], 0xFFFFFFFFu); // no candidate
}

TEST(MatchingCells, AStopDuringTheLoopLeavesTheRestEmpty) {
    TMatchMosaic t(10, 10);
    t.Cells(Grey(100));
    t.Image(Grey(100));
    t.M.UseRandomSource = true;
    t.M.FOnProgress = [](TMosaic&, int, bool& stop) { stop = true; };
    MatchCells(t.M);
    const auto a = t.Assigned();
    EXPECT_EQ(std::count(a.begin(), a.end(), 0), 10);
    EXPECT_EQ(a[10], -1);
    EXPECT_GT(t.M.Position(), 25);
}

class FixedPriorities : public IMaterialPriorities {
public:
    bool IsDefault() const override { return false; }
    int PriorityOfRow(int i) const override { return i == 0 ? 0 : (i == 1 ? 50 : 100); }
    int PriorityOfFile(const std::string& path) const override { return path == "img0.jpg" ? 0 : 100; }
};

TEST(MatchingCells, MaterialPrioritiesSkipUnusedFilesAndWeighTheRest) {
    FixedPriorities priorities;
    TMatchMosaic t(2, 1);
    t.M.Context().MaterialPriorities = &priorities;
    t.Cells(Grey(100));
    t.Image(Grey(100)); // not used
    t.Image(Grey(100)); // priority 50: its terms x 1.5
    t.Image(Grey(101)); // priority 100
    t.M.UseRandomSource = true;
    t.M.UsedCellPriority = true;
    MatchCells(t.M);
    EXPECT_EQ(t.Assigned(), (std::vector<int>{1, 1}));
    // In file name order an unavailable file is passed over.
    TMatchMosaic s(2, 1);
    s.M.Context().MaterialPriorities = &priorities;
    s.Cells(Grey(100));
    s.Image(Grey(100));
    s.Image(Grey(100));
    s.M.UseFileNameOrder = true;
    s.M.UsedCellPriority = true;
    MatchCells(s.M);
    EXPECT_EQ(s.Assigned(), (std::vector<int>{1, 1}));
    // Without a material list every image counts fully.
    TMatchMosaic n(1, 1);
    n.Cells(Grey(100));
    n.Image(Grey(100));
    n.M.UsedCellPriority = true;
    MatchCells(n.M);
    EXPECT_EQ(n.Assigned(), (std::vector<int>{0}));
}

TEST(MatchingCells, MovieFirstFramesRefuseNumberedFiles) {
    TMatchMosaic t(1, 1);
    t.Cells(Grey(100));
    t.Image(Grey(100), 0, "clip0001.jpg");
    t.Image(Grey(90), 0, "clip0000.jpg");
    t.M.VideoRendering = true;
    t.M.VideoCellImageSequenceFirst = true;
    MatchCells(t.M);
    EXPECT_EQ(t.Assigned(), (std::vector<int>{1}));
    t.M.Context().Movie.LaterFrame = true;
    t.M.CellImages->GetItem(1)->UseCount = 0;
    MatchCells(t.M);
    EXPECT_EQ(t.Assigned(), (std::vector<int>{0}));
}

} // namespace
} // namespace tess
