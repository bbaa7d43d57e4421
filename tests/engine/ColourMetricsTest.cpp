// The colour metrics matching chooses between.
#include "engine/match/ColourMetrics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tess {
namespace {

TEST(ColourMetrics, DefaultMetricCasesAndItsAsymmetry) {
    EXPECT_EQ(ColourDistance(MakePixel(0, 0, 0), MakePixel(255, 255, 255)), 584970);
    EXPECT_EQ(ColourDistance(MakePixel(0, 0, 0), MakePixel(255, 0, 0)), 166626);
    EXPECT_EQ(ColourDistance(MakePixel(255, 0, 0), MakePixel(0, 0, 0)), 178818);
}

TEST(ColourMetrics, WeightedMetricChannelsOffsetsAndGrey) {
    const PixelColour a = MakePixel(10, 20, 30), b = MakePixel(40, 10, 90);
    // All four boxes cleared: the default metric.
    EXPECT_EQ(WeightedDistance(a, b, -127, -127, -127, -127), ColourDistance(a, b));
    // No offsets, grey off: the weighted base without the hue term.
    const unsigned m = (10 + 40 + 1) / 2;
    const int base = int((((512u + m) * 900u) >> 8) + 4u * 100u + (((767u - m) * 3600u) >> 8));
    EXPECT_EQ(WeightedDistance(a, b, 0, 0, 0, -127), base);
    // A cleared channel drops out.
    EXPECT_EQ(WeightedDistance(a, b, 0, -127, 0, -127), base - 400);
    // An offset moves the channel difference: red 40 + (-30) - 10 = 0.
    EXPECT_EQ(WeightedDistance(a, b, -30, 0, 0, -127), base - int(((512u + m) * 900u) >> 8));
    // Grey on with offset 0: + trunc(sqrt(|yb^2 - ya^2|)), then the hue term of the channel differences.
    const int ya = (10 + 20 + 30) / 3, yb = (40 + 10 + 90) / 3;
    const int t = int(std::sqrt(double(std::abs(yb * yb - ya * ya))));
    const int s = 30 + (-10) + 60 - 3 * (-10);
    EXPECT_EQ(WeightedDistance(a, b, 0, 0, 0, 0), base + t + ((s * s) >> 4));
    // A strongly negative grey offset cannot take the result below 0 before the hue term.
    EXPECT_EQ(WeightedDistance(a, a, 0, 0, 0, -200), 0);
}

TEST(ColourMetrics, LabConversionAndItsCache) {
    TLabCache cache;
    // f(0) = 0.138 gives black an L just above 0.
    EXPECT_NEAR(PixelToLab(0).L, 0.008, 1e-9);
    const TLab grey = PixelToLab(MakePixel(119, 119, 119));
    EXPECT_NEAR(grey.L, 50.0, 0.2);
    // The first use answers the exact values, later uses the cached ones (hundredths).
    const PixelColour c = MakePixel(12, 200, 77);
    const TLab exact = PixelToLab(c);
    const TLab first = cache.Lab(c), second = cache.Lab(c);
    EXPECT_DOUBLE_EQ(first.L, exact.L);
    EXPECT_DOUBLE_EQ(first.A, exact.A);
    EXPECT_DOUBLE_EQ(second.L, std::nearbyint(exact.L * 100) / 100);
    EXPECT_NEAR(second.A, exact.A, 0.005 + 1e-9);
    EXPECT_NEAR(second.B, exact.B, 0.005 + 1e-9);
    EXPECT_NEAR(cache.Lab(0).L, 0.008, 1e-9);
    EXPECT_DOUBLE_EQ(cache.Lab(0).L, 0.01);
    EXPECT_EQ(LabDistance(cache, c, c), 0);
    cache.Lab(0xFFFFFF);
    const TLab w = cache.Lab(0xFFFFFF), k = cache.Lab(0);
    EXPECT_EQ(LabDistance(cache, 0, 0xFFFFFF),
              int(std::nearbyint(4.5 * ((w.L - k.L) * (w.L - k.L) + (w.A - k.A) * (w.A - k.A) + (w.B - k.B) * (w.B - k.B)))));
}

TEST(ColourMetrics, Ciede2000KnownPairs) {
    // Published test pairs of the CIEDE2000 formula.
    const struct {
        TLab x, y;
        double dE;
    } cases[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{50, 2.5, 0}, {50, 0, -2.5}, 4.3065},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(Ciede2000(c.x, c.y), c.dE, 1e-4);
        EXPECT_NEAR(Ciede2000(c.y, c.x), c.dE, 1e-4);
    }
    TLabCache cache;
    EXPECT_EQ(Ciede2000Distance(cache, MakePixel(5, 6, 7), MakePixel(5, 6, 7)), 0);
}

TEST(ColourMetrics, AverageDistanceFollowsTheOptions) {
    TEngineOptions o;
    const PixelColour a = MakePixel(200, 30, 10), b = MakePixel(20, 90, 160);
    TLabCache cache;
    cache.Lab(a); // both colours in the cache, so every call below sees the same numbers
    cache.Lab(b);
    EXPECT_EQ(AverageDistance(o, cache, a, b), ColourDistance(a, b));
    o.ColourMetric = TColourMetric::Fast;
    EXPECT_EQ(AverageDistance(o, cache, a, b), LabDistance(cache, a, b));
    o.ColourMetric = TColourMetric::Slow;
    EXPECT_EQ(AverageDistance(o, cache, a, b), Ciede2000Distance(cache, a, b));
    o.ColourMetric = TColourMetric::Weighted;
    o.ChannelOffsetG = -127;
    EXPECT_EQ(AverageDistance(o, cache, a, b), WeightedDistance(a, b, 0, -127, 0, -127));
}

} // namespace
} // namespace tess
