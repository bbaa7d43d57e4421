// Placement refinement on small mosaics: every rule of the fill still holds afterwards, checked
// here from the choices themselves, and the placement error never rises.
#include "MatchingFixtures.h"

#include "engine/match/MaterialPriorities.h"
#include "engine/match/Matching.h"
#include "engine/match/RefinePlacement.h"
#include "imaging/ColourDistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tess {
namespace {

using matching_test::AddItem;
using matching_test::TMatchMosaic;

// Every third file is not used; the rest are preferred by their index.
class ThirdsUnused : public IMaterialPriorities {
public:
    bool IsDefault() const override { return false; }
    int PriorityOfRow(int i) const override { return i % 3 == 2 ? 0 : 60 + (i * 7) % 41; }
    int PriorityOfFile(const std::string&) const override { return 100; }
};

struct Case {
    const char* name;
    int cellsX = 6, cellsY = 5, images = 12;
    double minDistance = 0, minDistance2 = 0;
    int maxRepeat = 5000;
    int force = 0;
    int duplicates = 1;       // images that count as one for distance and repetition
    bool groups = false;      // a column of cells takes only group 3, whose images are few
    bool emptyCells = false;  // a few cells are left empty by the filling grid
    bool materials = false;
    bool borders = false;
    double repetition = 1;    // repetition penalty, distance 3
    bool global = false;
    int fillOrder = 0;
};

// A deterministic spread of colours: cells follow a gradient with texture, images are
// scattered over the same range, so the fill has choices to regret.
std::uint32_t Colour(std::uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) & 0xFFFFFF;
}

void Build(TMatchMosaic& t, const Case& c, ThirdsUnused* material) {
    std::uint32_t state = 7;
    const int n = t.Samples();
    for (int g = 0; g < c.cellsX * c.cellsY; ++g) {
        const int x = g % c.cellsX, y = g / c.cellsX;
        std::vector<std::uint32_t> samples;
        for (int i = 0; i < n; ++i) {
            const int v = std::clamp(40 + 25 * x + 10 * y + int(Colour(state) % 50) - 25, 0, 255);
            samples.push_back(MakePixel(v, std::clamp(255 - v + int(Colour(state) % 40), 0, 255), (v * 3) % 256));
        }
        std::int64_t r = 0, gr = 0, b = 0;
        for (std::uint32_t s : samples) r += PixelR(s), gr += PixelG(s), b += PixelB(s);
        AddItem(*t.M.SourceCells, "src", MakePixel(int(r / n), int(gr / n), int(b / n)), samples);
    }
    for (int k = 0; k < c.images; ++k) {
        std::vector<std::uint32_t> samples;
        const int v = int(Colour(state) % 256);
        for (int i = 0; i < n; ++i)
            samples.push_back(MakePixel(std::clamp(v + int(Colour(state) % 60) - 30, 0, 255),
                                        std::clamp(255 - v + int(Colour(state) % 40) - 20, 0, 255), (v * 3) % 256));
        std::int64_t r = 0, gr = 0, b = 0;
        for (std::uint32_t s : samples) r += PixelR(s), gr += PixelG(s), b += PixelB(s);
        const int group = c.groups && k % 4 == 0 ? 3 : 0;
        AddItem(*t.M.CellImages, "img" + std::to_string(k) + ".jpg", MakePixel(int(r / n), int(gr / n), int(b / n)),
                samples, group);
    }
    t.M.MinCellDistance = c.minDistance;
    t.M.MinCellDistance2 = c.minDistance2;
    t.M.MaxCellImageRepeat = c.maxRepeat;
    t.M.ForceCells = c.force;
    t.M.FillingOrderMode = c.fillOrder;
    t.M.Context().Run.DuplicateGroupSize = c.duplicates;
    t.M.Context().Run.VariantsPerFile = c.duplicates;
    t.M.CalculateBordersDistance = c.borders;
    t.M.CellRepetition = c.repetition;
    t.M.RepetitionDistance = 3;
    t.M.UseGlobalRepetitionDistance = c.global;
    if (c.groups)
        for (int y = 0; y < c.cellsY; ++y) t.Grid.SetValue(y, 1, 3);
    if (c.emptyCells) {
        t.Grid.SetValue(0, 0, 1);
        t.Grid.SetValue(2, 3, 1);
        t.Grid.SetValue(c.cellsY - 1, c.cellsX - 1, 1);
    }
    if (c.materials) {
        t.M.Context().MaterialPriorities = material;
        t.M.UsedCellPriority = true;
    }
}

// The rules of the fill, checked from the finished choices. `fill` is the same mosaic filled
// without refinement.
void ExpectRulesHold(const Case& c, const TMatchMosaic& t, const TMatchMosaic& fill, const ThirdsUnused& material) {
    const auto a = t.Assigned(), f = fill.Assigned();
    const auto uses = t.UseCounts();
    const int cells = c.cellsX * c.cellsY;
    std::vector<int> counted(std::size_t(c.images), 0);
    for (int g = 0; g < cells; ++g) {
        const int k = a[std::size_t(g)];
        const int x = g % c.cellsX, y = g / c.cellsX;
        // Cells the fill left empty stay empty, and filled cells stay filled.
        EXPECT_EQ(k < 0, f[std::size_t(g)] < 0) << c.name << " cell " << g;
        if (t.Grid.Value(y, x) == 1) { EXPECT_EQ(k, -1) << c.name << " cell " << g; }
        if (k < 0) continue;
        ++counted[std::size_t(k)];
        if (c.groups && x == 1) { EXPECT_EQ(t.M.CellImages->GetItem(k)->Group, 3) << c.name << " cell " << g; }
        if (c.materials) { EXPECT_NE(material.PriorityOfRow(k / c.duplicates), 0) << c.name << " cell " << g; }
        // No equal image (or variant of it) nearer than the minimum distance.
        if (c.minDistance > 0)
            for (int h = g + 1; h < cells; ++h) {
                if (a[std::size_t(h)] < 0 || a[std::size_t(h)] / c.duplicates != k / c.duplicates) continue;
                const double dx = h % c.cellsX - x, dy = h / c.cellsX - y;
                const double limit = c.minDistance2 == 0 ? c.minDistance : c.minDistance - 1;
                EXPECT_GE(std::sqrt(dx * dx + dy * dy), limit) << c.name << " cells " << g << ", " << h;
            }
    }
    // The use counts are the cells' choices and within the repeat limit.
    for (int k = 0; k < c.images; ++k) {
        EXPECT_EQ(uses[std::size_t(k)], counted[std::size_t(k)]) << c.name << " image " << k;
        EXPECT_LE(counted[std::size_t(k)], c.maxRepeat) << c.name << " image " << k;
    }
    // Forced and even use: every image keeps the uses the fill gave it.
    if (c.force != 0) { EXPECT_EQ(uses, fill.UseCounts()) << c.name; }
}

const Case kCases[] = {
    {"free choice"},
    {"minimum distance 2", 6, 5, 12, 2},
    {"minimum distance 3 with many images", 8, 6, 40, 3},
    {"ring of the minimum distance", 6, 5, 14, 2.5, 0.5},
    {"repeat limit 3", 6, 5, 12, 0, 0, 3},
    {"repeat limit 1", 5, 4, 30, 0, 0, 1},
    {"distance and repeat limit", 6, 5, 20, 2, 0, 2},
    {.name = "forced use", .images = 10, .minDistance = 1.5, .force = 1, .fillOrder = 4},
    {.name = "even use", .images = 8, .force = 2, .fillOrder = 4},
    {.name = "variants count as one", .images = 16, .minDistance = 2, .duplicates = 2},
    {.name = "cell groups", .images = 16, .minDistance = 1.5, .groups = true},
    {.name = "empty cells", .minDistance = 2, .emptyCells = true},
    {.name = "materials", .images = 15, .minDistance = 2, .materials = true},
    {.name = "border compare", .minDistance = 2, .borders = true},
    {.name = "repetition penalty", .images = 10, .repetition = 2},
    {.name = "global repetition penalty", .images = 10, .minDistance = 1.5, .repetition = 1.5, .global = true},
};

TEST(RefinePlacement, RulesHoldAndTheErrorNeverRises) {
    bool improvedSomewhere = false;
    for (const Case& c : kCases) {
        ThirdsUnused material;
        TMatchMosaic fill(c.cellsX, c.cellsY, 2, 2), refined(c.cellsX, c.cellsY, 2, 2);
        Build(fill, c, &material);
        Build(refined, c, &material);
        refined.M.RefinePlacement = true;
        refined.M.RefineStrength = 10;
        MatchCells(fill.M);
        TMatchReport report;
        MatchCells(refined.M, &report);
        ASSERT_TRUE(report.Refinement.Ran) << c.name;
        ExpectRulesHold(c, refined, fill, material);
        const double before = PlacementError(fill.M), after = PlacementError(refined.M);
        EXPECT_DOUBLE_EQ(report.Refinement.ErrorBefore, before) << c.name;
        EXPECT_DOUBLE_EQ(report.Refinement.ErrorAfter, after) << c.name;
        EXPECT_LE(after, before) << c.name;
        if (after < before) improvedSomewhere = true;
        // The same settings give the same choices.
        TMatchMosaic again(c.cellsX, c.cellsY, 2, 2);
        Build(again, c, &material);
        again.M.RefinePlacement = true;
        again.M.RefineStrength = 10;
        MatchCells(again.M);
        EXPECT_EQ(again.Assigned(), refined.Assigned()) << c.name;
    }
    EXPECT_TRUE(improvedSomewhere);
}

TEST(RefinePlacement, TradesWhatTheFillGaveAwayTooEarly) {
    // Row order, minimum distance 2 on a 2 x 1 strip: both cells want image 0, the left one
    // comes first and takes it, though the right one needs it far more. Refinement trades.
    for (bool refine : {false, true}) {
        TMatchMosaic t(2, 1);
        t.Cell(MakePixel(100, 100, 100));
        t.Cell(MakePixel(140, 140, 140));
        t.Image(MakePixel(118, 118, 118)); // 18 levels off on the left, 22 on the right
        t.Image(MakePixel(60, 60, 60));    // 40 levels off on the left, 80 on the right
        t.M.UseRandomSource = true;        // plain row order
        t.M.MinCellDistance = 2;
        t.M.RefinePlacement = refine;
        TMatchReport report;
        MatchCells(t.M, &report);
        EXPECT_EQ(t.Assigned(), refine ? (std::vector<int>{1, 0}) : (std::vector<int>{0, 1}));
        EXPECT_EQ(t.UseCounts(), (std::vector<int>{1, 1}));
        if (!refine) continue;
        EXPECT_EQ(report.Refinement.Swaps, 1);
        EXPECT_DOUBLE_EQ(report.Refinement.ErrorBefore, 3.0 * (18 * 18 + 80 * 80));
        EXPECT_DOUBLE_EQ(report.Refinement.ErrorAfter, 3.0 * (40 * 40 + 22 * 22));
        // The cells that changed carry the fill's score of their new image.
        const double r = std::sqrt(double(ColourDistance(MakePixel(118, 118, 118), MakePixel(140, 140, 140))));
        EXPECT_EQ(t.M.CellScores[1], std::int32_t(std::trunc(r) + r));
    }
}

TEST(RefinePlacement, StaysOutOfFillsThatAreNotChosenByComparing) {
    struct Off {
        const char* name;
        void (*set)(TMosaic&);
    } cases[] = {
        {"setting off", [](TMosaic& m) { m.RefinePlacement = false; }},
        {"file name order", [](TMosaic& m) { m.UseFileNameOrder = true; }},
        {"random noise", [](TMosaic& m) { m.RandomFillNoise = 20; }},
        {"text mosaic", [](TMosaic& m) { m.UseChars = true; }},
        {"movie", [](TMosaic& m) { m.VideoRendering = true; }},
    };
    for (const Off& c : cases) {
        TMatchMosaic t(2, 1);
        t.Cells(MakePixel(100, 100, 100));
        t.Image(MakePixel(100, 100, 100));
        t.M.RefinePlacement = true;
        c.set(t.M);
        EXPECT_FALSE(RefinementApplies(t.M)) << c.name;
    }
}

} // namespace
} // namespace tess
