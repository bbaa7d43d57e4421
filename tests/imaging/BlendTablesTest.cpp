/*
 * Tests the integer blend helpers and the colour distance. Blend is checked against worked cases,
 * and the precomputed products against the same expression evaluated at run time. The whole of
 * Blend is compared with a clamped definition.
 */
#include "imaging/ColourDistance.h"
#include "imaging/ColourTables.h"

#include <gtest/gtest.h>

using namespace tess;

TEST(BlendTables, BlendCases) {
    struct Case { int base, value, percent, expected; };
    // Products are truncated: 3 x 50% = 1.5 gives 1. For base 255 and value 0 the difference -255
    // x 0.5 = -127.5 truncates to -127, so 255 - 127 = 128.
    const Case cases[] = {
        {100, 200, 50, 150}, {0, 1, 50, 0},     {0, 3, 50, 1},   {10, 7, 50, 9},  {0, 10, 10, 0},
        {250, 255, 100, 255}, {10, 0, 100, 0},  {77, 200, 0, 77}, {77, 200, 100, 200}, {255, 0, 50, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blend(c.base, c.value, c.percent), c.expected) << c.base << "," << c.value << "," << c.percent;
}

TEST(BlendTables, ProductsAreTruncatedExtendedPrecision) {
    // The products that an exact 1/100 would give as integers but extended 0.01 does not.
    EXPECT_EQ(BlendProduct(10, 10), 0);
    EXPECT_EQ(BlendProduct(5, 40), 1);
    EXPECT_EQ(BlendProduct(100, 50), 50);
    EXPECT_EQ(BlendProduct(-10, 10), 0);
    // The compile-time table equals the same expression evaluated at run time.
    for (int d = -255; d <= 255; ++d)
        for (int p = 0; p <= 100; ++p) {
            // Volatile keeps the compiler from folding the expression, so the table is compared
            // with a product computed at run time in long double.
            volatile long double vd = d, vp = p;
            const int expected = int(vd * (vp * 0.01L));
            ASSERT_EQ(BlendProduct(d, p), expected) << d << " " << p;
        }
}

TEST(BlendTables, FastBlendEqualsTheClampedDefinitionEverywhere) {
    for (int p = 0; p <= 100; ++p)
        for (int base = 0; base < 256; ++base)
            for (int value = 0; value < 256; ++value)
                ASSERT_EQ(Blend(base, value, p), BlendThroughClamp(base, value, p)) << base << " " << value << " " << p;
}

TEST(BlendTables, Pct255AndClamp) {
    EXPECT_EQ(Pct255(255), 100);
    EXPECT_EQ(Pct255(128), 50);
    EXPECT_EQ(Pct255(1), 0);
    EXPECT_EQ(Pct255(0), 0);
    // These cases fit a sum clamped to 0..255: -245 gives 0, 300 gives 255 and 5 stays 5.
    EXPECT_EQ(BlendClamp(-255, 10), 0);
    EXPECT_EQ(BlendClamp(100, 200), 255);
    EXPECT_EQ(BlendClamp(-5, 10), 5);
}

TEST(ColourDistance, Cases) {
    struct Case { PixelColour a, b; int expected; };
    const Case cases[] = {
        {MakePixel(9, 9, 9), MakePixel(9, 9, 9), 0},
        {MakePixel(0, 0, 0), MakePixel(255, 0, 0), 162562 + 4064},
        // The hue term makes the order matter: the same pair reversed.
        {MakePixel(255, 0, 0), MakePixel(0, 0, 0), 162562 + 16256},
        {MakePixel(10, 20, 30), MakePixel(13, 18, 40), 18 + 16 + 294 + 18},
    };
    // The distance is not symmetric: swapping black and red changes the second term from 4064 to
    // 16256.
    for (const Case& c : cases) EXPECT_EQ(ColourDistance(c.a, c.b), c.expected) << std::hex << c.a << " " << c.b;
}
