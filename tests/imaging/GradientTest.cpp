// Gradient styles against hand-computed table indexes at the corners and the centre of a
// 101 x 101 area (black to white, so a pixel's grey level is its index).
#include "imaging/BmpCodec.h"
#include "imaging/Gradient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tess {
namespace {

struct StyleCase {
    TGradientStyle style;
    int tl, tr, bl, br, centre;
};

int GreyAt(const TFastDIB& b, int x, int y) { return int(b.GetPixel(b.Height() - 1 - y, x) & 255); }

TEST(Gradient, EveryStyleAtCornersAndCentre) {
    using S = TGradientStyle;
    // Radial distances are relative to the farthest corner: from the top edge's middle the
    // top corners are 50 / hypot(50, 100) away (index 114), from a corner the neighbouring
    // corners 100 / hypot(100, 100) (index 180) and the centre half way (index 128).
    const StyleCase cases[] = {
        {S::RadialC, 255, 255, 255, 255, 0},     {S::RadialT, 114, 114, 255, 255, 114},
        {S::RadialB, 255, 255, 114, 114, 114},   {S::RadialL, 114, 255, 114, 255, 114},
        {S::RadialR, 255, 114, 255, 114, 114},   {S::RadialTL, 0, 180, 180, 255, 128},
        {S::RadialTR, 180, 0, 255, 180, 128},    {S::RadialBL, 180, 255, 0, 180, 128},
        {S::RadialBR, 255, 180, 180, 0, 128},    {S::LinearH, 0, 255, 0, 255, 128},
        {S::LinearV, 0, 0, 255, 255, 128},       {S::ReflectedH, 255, 255, 255, 255, 0},
        {S::ReflectedV, 255, 255, 255, 255, 0},  {S::DiagonalLF, 0, 128, 128, 255, 128},
        {S::DiagonalLB, 128, 0, 255, 128, 128},  {S::DiagonalRF, 255, 0, 0, 255, 0},
        {S::DiagonalRB, 0, 255, 255, 0, 0},      {S::ArrowL, 128, 255, 128, 255, 64},
        {S::ArrowR, 255, 128, 255, 128, 64},     {S::ArrowU, 128, 128, 255, 255, 64},
        {S::ArrowD, 255, 255, 128, 128, 64},     {S::Diamond, 255, 255, 255, 255, 0},
        {S::Butterfly, 0, 0, 0, 0, 0},
    };
    ASSERT_EQ(std::size(cases) + 1, std::size_t(GradientStyleCount)); // all but Custom
    for (const auto& c : cases) {
        SCOPED_TRACE(GradientStyleNames()[int(c.style)]);
        TFastDIB b(101, 101, 24);
        DrawGradient(b, c.style, 0x000000, 0xFFFFFF);
        EXPECT_EQ(GreyAt(b, 0, 0), c.tl);
        EXPECT_EQ(GreyAt(b, 100, 0), c.tr);
        EXPECT_EQ(GreyAt(b, 0, 100), c.bl);
        EXPECT_EQ(GreyAt(b, 100, 100), c.br);
        EXPECT_EQ(GreyAt(b, 50, 50), c.centre);
    }
    // The butterfly's wings: the middles of the edges take the end colour.
    TFastDIB b(101, 101, 24);
    DrawGradient(b, TGradientStyle::Butterfly, 0x000000, 0xFFFFFF);
    EXPECT_EQ(GreyAt(b, 50, 0), 255);
    EXPECT_EQ(GreyAt(b, 0, 50), 255);
}

TEST(Gradient, CustomPatternDrawnOneToOneOnItsOwnSize) {
    TFastDIB b(256, 129, 24);
    DrawGradient(b, TGradientStyle::Custom, 0x000000, 0xFFFFFF);
    EXPECT_EQ(GreyAt(b, 0, 0), 255);     // 255 - 0 - 0
    EXPECT_EQ(GreyAt(b, 127, 0), 128);   // 255 - 0 - 127
    EXPECT_EQ(GreyAt(b, 255, 0), 255);   // 255 - 0
    EXPECT_EQ(GreyAt(b, 128, 64), 64);   // 128 - 64
    EXPECT_EQ(GreyAt(b, 100, 100), 55);  // 255 - 100 - 100
    EXPECT_EQ(GreyAt(b, 0, 128), 0);     // the last row's left half: j div 2
    EXPECT_EQ(GreyAt(b, 127, 128), 63);
    EXPECT_EQ(GreyAt(b, 255, 128), 127); // 255 - 128
}

TEST(Gradient, ColourTableRunsFromBeginToEnd) {
    const auto t = GradientColourTable(0xFF0000, 0x0000FF);
    EXPECT_EQ(t[0], 0xFF0000u);
    EXPECT_EQ(t[255], 0x0000FFu);
    EXPECT_EQ(t[128], MakePixel(127, 0, 128));
}

TEST(Gradient, SourcePictureIsAlways256Square) {
    const auto dir = std::filesystem::temp_directory_path() / ("tess-gradient-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (auto [w, h] : {std::pair{40, 30}, std::pair{500, 300}, std::pair{1, 1}}) {
        const std::string file = (dir / "gradient.bmp").string();
        ASSERT_TRUE(WriteGradientSource(file, TGradientStyle::LinearH, 0x000000, 0xFFFFFF, w, h));
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        TFastDIB back;
        ASSERT_TRUE(LoadBmpFromStream(bytes, back));
        EXPECT_EQ(back.Width(), 256);
        EXPECT_EQ(back.Height(), 256);
        if (w > 1) {
            EXPECT_LT(GreyAt(back, 0, 128), 16);
            EXPECT_GT(GreyAt(back, 255, 128), 239);
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace tess
