#include "imaging/BmpCodec.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tess;
using namespace tess::testing;

namespace {

// A hand-made BMP: 14-byte file header, an info header of `infoSize` bytes (40 unless
// given), then `extra` (bit fields or colour table) and the pixel bytes.
std::vector<std::uint8_t> MakeBmp(int w, int h, int bpp, int compression, const std::vector<std::uint8_t>& extra,
                                  const std::vector<std::uint8_t>& pixels, int colorsUsed = 0) {
    std::vector<std::uint8_t> f(54, 0);
    auto put16 = [&](std::size_t at, int v) { f[at] = std::uint8_t(v); f[at + 1] = std::uint8_t(v >> 8); };
    auto put32 = [&](std::size_t at, std::int64_t v) {
        for (int i = 0; i < 4; ++i) f[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(10, 54 + std::int64_t(extra.size()));
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    put16(26, 1);
    put16(28, bpp);
    put32(30, compression);
    put32(46, colorsUsed);
    f.insert(f.end(), extra.begin(), extra.end());
    f.insert(f.end(), pixels.begin(), pixels.end());
    put32(2, std::int64_t(f.size()));
    return f;
}

std::vector<std::uint8_t> Palette(std::initializer_list<PixelColour> colours) {
    std::vector<std::uint8_t> p;
    for (PixelColour c : colours) {
        p.push_back(std::uint8_t(PixelB(c)));
        p.push_back(std::uint8_t(PixelG(c)));
        p.push_back(std::uint8_t(PixelR(c)));
        p.push_back(0);
    }
    return p;
}

// Pixels of a decoded picture as displayed, top row first.
std::vector<PixelColour> Surface(const TFastDIB& b) {
    std::vector<PixelColour> v;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) v.push_back(b.GetPixel(b.Height() - 1 - y, x));
    return v;
}

constexpr PixelColour R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0;

} // namespace

TEST(BmpCodec, StreamRoundTripKeepsEveryDepth) {
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        TFastDIB b(7, 5, bpp);
        if (bpp <= 8) {
            for (int i = 0; i < b.PaletteSize(); ++i) b.Palette[std::size_t(i)] = MakePixel(i * 3, 255 - i, i);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x) b.SetIndex(y, x, (x + y * 7) % b.PaletteSize());
        } else {
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x) b.SetPixel(y, x, MakePixel(x * 30, y * 50, x * y * 8));
        }
        b.XPelsPerMeter = 3937;
        b.YPelsPerMeter = 2834;
        std::vector<std::uint8_t> stream;
        SaveBmpToStream(b, stream);
        TFastDIB back;
        ASSERT_TRUE(LoadBmpFromStream(stream, back)) << bpp;
        EXPECT_EQ(back, b) << bpp;
        EXPECT_EQ(back.XPelsPerMeter, 3937);
        EXPECT_EQ(back.YPelsPerMeter, 2834);
        if (bpp <= 8) {
            EXPECT_EQ(back.Palette, b.Palette) << bpp;
        }
    }
}

TEST(BmpCodec, DecodesTheFileVariants) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::vector<PixelColour> expected; // 3 x 2, top row first
    };
    const auto pal = Palette({K, R, G, B});
    // Rows are stored bottom-up unless the height is negative.
    std::vector<Case> cases = {
        {"24 bits bottom-up",
         MakeBmp(3, 2, 24, 0, {}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0,  // bottom: B G R + pad
                                   255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0}), // top: W K B
         {W, K, B, B, G, R}},
        {"24 bits top-down",
         MakeBmp(3, -2, 24, 0, {}, {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0,
                                    255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}),
         {W, K, B, B, G, R}},
        {"8 bits with palette", MakeBmp(3, 2, 8, 0, pal, {3, 2, 1, 0, 0, 1, 2, 0}, 4), {K, R, G, B, G, R}},
        {"4 bits", MakeBmp(3, 2, 4, 0, pal, {0x32, 0x10, 0, 0, 0x01, 0x20, 0, 0}, 4), {K, R, G, B, G, R}},
        {"1 bit", MakeBmp(3, 2, 1, 0, Palette({K, W}), {0xA0, 0, 0, 0, 0x40, 0, 0, 0}, 2), {K, W, K, W, K, W}},
        {"RLE8 with run, absolute run and end of line",
         MakeBmp(3, 2, 8, 1, pal, {3, 2, 0, 0, 0, 3, 0, 1, 3, 0, 0, 1}, 4), // bottom: G G G; top: K R B
         {K, R, B, G, G, G}},
        {"RLE4 with delta and end of bitmap",
         MakeBmp(3, 2, 4, 2, pal, {3, 0x12, 0, 0, 0, 2, 1, 0, 2, 0x33, 0, 1}, 4), // bottom: R G R; top: K B B
         {K, B, B, R, G, R}},
        {"16 bits 5-6-5 bit fields",
         MakeBmp(1, 1, 16, 3, {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}, {0x1F, 0xF8, 0, 0}), {0xFF00FF}},
        {"16 bits 5-5-5", MakeBmp(1, 1, 16, 0, {}, {0xE0, 0x03, 0, 0}), {G}},
        {"32 bits", MakeBmp(1, 1, 32, 0, {}, {1, 2, 3, 0}), {0x030201}},
    };
    for (const Case& c : cases) {
        TFastDIB out;
        std::string error;
        ASSERT_TRUE(DecodeBmp(c.file.data(), c.file.size(), out, 1000, false, &error)) << c.name << ": " << error;
        EXPECT_EQ(out.Bpp(), 24) << c.name;
        EXPECT_EQ(Surface(out), c.expected) << c.name;
    }
}

TEST(BmpCodec, ReadsOs2CoreHeaders) {
    // 12-byte info header with 16-bit sizes and a colour table of 3-byte entries.
    std::vector<std::uint8_t> f = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 8, 0,
                                   0, 0, 255, /*red*/ 0, 255, 0 /*green*/, 1, 0, 0, 0};
    TFastDIB out;
    ASSERT_TRUE(DecodeBmp(f.data(), f.size(), out, 1000, false, nullptr));
    EXPECT_EQ(Surface(out), (std::vector<PixelColour>{G, R}));
}

TEST(BmpCodec, RefusesHostileFilesWithoutCrashing) {
    const auto good = MakeBmp(5, 4, 24, 0, {}, std::vector<std::uint8_t>(16 * 4, 7));
    TFastDIB out;
    // Every truncation fails, except that the last row may lack its padding (5 x 3 = 15
    // bytes of a 16-byte row), which careless writers leave out.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(DecodeBmp(good.data(), n, out, 1000, false, nullptr), n == good.size() - 1) << n;
    // A header that claims 100000 x 100000 pixels is refused before any allocation.
    auto huge = MakeBmp(100000, 100000, 24, 0, {}, std::vector<std::uint8_t>(64, 0));
    std::string error;
    EXPECT_FALSE(DecodeBmp(huge.data(), huge.size(), out, 1'000'000'000ULL, false, &error));
    EXPECT_NE(error.find("too many pixels"), std::string::npos);
    // Under the pixel limit but far beyond the data: refused as truncated.
    auto big = MakeBmp(30000, 30000, 24, 0, {}, std::vector<std::uint8_t>(64, 0));
    EXPECT_FALSE(DecodeBmp(big.data(), big.size(), out, 1'000'000'000ULL, false, &error));
    // An RLE picture of 30000 x 30000 from a few bytes is allowed to be sparse but not to
    // overrun its index buffer when runs and deltas point outside.
    auto rle = MakeBmp(4, 4, 8, 1, Palette({K, R}), {255, 1, 0, 2, 255, 255, 0, 2, 200, 200, 9, 9});
    EXPECT_TRUE(DecodeBmp(rle.data(), rle.size(), out, 1000, false, nullptr));
    struct Bad { const char* name; std::vector<std::uint8_t> file; };
    for (const Bad& b : std::vector<Bad>{{"zero width", MakeBmp(0, 4, 24, 0, {}, std::vector<std::uint8_t>(64, 0))},
                                          {"bad depth", MakeBmp(2, 2, 7, 0, {}, std::vector<std::uint8_t>(64, 0))},
                                          {"RLE8 on 24 bits", MakeBmp(2, 2, 24, 1, {}, std::vector<std::uint8_t>(64, 0))},
                                          {"unknown compression", MakeBmp(2, 2, 24, 9, {}, std::vector<std::uint8_t>(64, 0))}})
        EXPECT_FALSE(DecodeBmp(b.file.data(), b.file.size(), out, 1000, false, nullptr)) << b.name;
}

TEST(BmpCodec, HeaderProbeByInfoHeaderSize) {
    struct Case { std::uint32_t infoSize; bool ok; };
    for (const Case c : {Case{12, true}, Case{40, true}, Case{108, true}, Case{124, true}, Case{56, false}, Case{64, false}}) {
        auto f = MakeBmp(321, -123, 24, 0, {}, {});
        f.resize(200, 0);
        f[14] = std::uint8_t(c.infoSize);
        if (c.infoSize == 12) { f[18] = 0x41; f[19] = 0x01; f[20] = 123; f[21] = 0; }
        int w = -1, h = -1;
        EXPECT_EQ(ProbeBmpHeader(f.data(), f.size(), w, h), c.ok) << c.infoSize;
        EXPECT_EQ(w, c.ok ? 321 : 0) << c.infoSize;
        EXPECT_EQ(h, c.ok ? 123 : 0) << c.infoSize; // without its sign
    }
}

TEST(BmpCodec, PixelsPerMetreOnlyForSaneResolutions) {
    struct Case { int dpi, ppm; };
    for (const Case c : {Case{100, 3937}, Case{300, 11811}, Case{2, 78}, Case{1499, 59015}, Case{1, 0}, Case{0, 0},
                         Case{-5, 0}, Case{1500, 0}, Case{5000, 0}})
        EXPECT_EQ(BmpPelsPerMeterForDpi(c.dpi), c.ppm) << c.dpi;
}
