/*
 * Turns a gradient style into colours by mapping each pixel position to an index 0..255 into a
 * table mixed from the begin colour to the end colour. Geometric styles derive the index from
 * coordinates normalised to 0..1, while Custom reads a fixed 256 x 129 pattern stretched over the
 * picture. WriteGradientSource draws at the requested size, scales the result to 256 x 256 and
 * saves it as a BMP file.
 */
#include "imaging/Gradient.h"

#include "imaging/BmpCodec.h"
#include "imaging/Resize.h"

#include <algorithm>
#include <cmath>

namespace tess {

const std::vector<std::string>& GradientStyleNames() {
    static const std::vector<std::string> names = {
        "Custom - OnCustom event (gsCustom)",
        "Radial - Central (gsRadialC)",
        "Radial - Top (gsRadialT)",
        "Radial - Bottom (gsRadialB)",
        "Radial - Left (gsRadialL)",
        "Radial - Right (gsRadialR)",
        "Radial - Top Left (gsRadialTL)",
        "Radial - Top Right (gsRadialTR)",
        "Radial - Bottom Left (gsRadialBL)",
        "Radial - Bottom Right (gsRadialBR)",
        "Linear - Horizontal (gsLinearH)",
        "Linear - Vertical (gsLinearV)",
        "Reflected - Horizontal (gsReflectedH)",
        "Reflected - Vertical (gsReflectedV)",
        "Diagonal - Linear Forward (gsDiagonalLF)",
        "Diagonal - Linear Backward (gsDiagonalLB)",
        "Diagonal - Reflected Forward (gsDiagonalRF)",
        "Diagonal - Reflected Backward (gsDiagonalRB)",
        "Arrow - Left (gsArrowL)",
        "Arrow - Right (gsArrowR)",
        "Arrow - Up (gsArrowU)",
        "Arrow - Down (gsArrowD)",
        "Diamond (gsDiamond)",
        "Butterfy (gsButterfly)",
    };
    return names;
}

// Rounded linear mix per channel: k = 0 gives begin exactly and k = 255 gives end exactly. Red 0
// to 255 at k = 128 gives (255 * 128 + 127) / 255 = 128.
std::array<PixelColour, 256> GradientColourTable(PixelColour begin, PixelColour end) {
    std::array<PixelColour, 256> table{};
    auto channel = [](PixelColour c, int shift) { return int((c >> shift) & 255); };
    for (int k = 0; k < 256; ++k) {
        auto mix = [&](int shift) {
            return (channel(begin, shift) * (255 - k) + channel(end, shift) * k + 127) / 255;
        };
        table[k] = MakePixel(mix(16), mix(8), mix(0));
    }
    return table;
}

namespace {

// Rounds t * 255 and clamps, so values outside 0..1 go to the nearer end.
int IndexOf(double t) { return std::clamp(int(std::lround(t * 255.0)), 0, 255); }

// Distance from a point of the area, relative to the farthest corner from that point.
double Radial(double x, double y, double cx, double cy, double w1, double h1) {
    // far is the distance to the corner farthest from the centre, so that corner maps to 1. On a
    // 101 x 101 area centred at (50, 50), far ≈ 70.7 and (0, 50) gives 0.707, index 180.
    double far = 0;
    for (double px : {0.0, w1})
        for (double py : {0.0, h1}) far = std::max(far, std::hypot(px - cx, py - cy));
    return far > 0 ? std::hypot(x - cx, y - cy) / far : 0.0;
}

} // namespace

int GradientIndexAt(TGradientStyle style, int x, int y, int width, int height) {
    // u and v run from 0 at the left / top edge to 1 at the right / bottom edge.
    const double w1 = std::max(width - 1, 1), h1 = std::max(height - 1, 1);
    const double u = x / w1, v = y / h1;
    const double su = std::fabs(2 * u - 1), sv = std::fabs(2 * v - 1); // 0 on the centre line
    const double mx = w1 / 2, my = h1 / 2;
    switch (style) {
    case TGradientStyle::Custom: return 0;
    case TGradientStyle::RadialC: return IndexOf(Radial(x, y, mx, my, w1, h1));
    case TGradientStyle::RadialT: return IndexOf(Radial(x, y, mx, 0, w1, h1));
    case TGradientStyle::RadialB: return IndexOf(Radial(x, y, mx, h1, w1, h1));
    case TGradientStyle::RadialL: return IndexOf(Radial(x, y, 0, my, w1, h1));
    case TGradientStyle::RadialR: return IndexOf(Radial(x, y, w1, my, w1, h1));
    case TGradientStyle::RadialTL: return IndexOf(Radial(x, y, 0, 0, w1, h1));
    case TGradientStyle::RadialTR: return IndexOf(Radial(x, y, w1, 0, w1, h1));
    case TGradientStyle::RadialBL: return IndexOf(Radial(x, y, 0, h1, w1, h1));
    case TGradientStyle::RadialBR: return IndexOf(Radial(x, y, w1, h1, w1, h1));
    case TGradientStyle::LinearH: return IndexOf(u);
    case TGradientStyle::LinearV: return IndexOf(v);
    // su and sv are 0 on the centre line, so reflected styles put the begin colour in the middle
    // and the end colour on both edges.
    case TGradientStyle::ReflectedH: return IndexOf(su);
    case TGradientStyle::ReflectedV: return IndexOf(sv);
    case TGradientStyle::DiagonalLF: return IndexOf((u + v) / 2);
    case TGradientStyle::DiagonalLB: return IndexOf((1 - u + v) / 2);
    // 0 along u + v = 1, the bottom-left to top-right diagonal; DiagonalRB is 0 along u = v.
    case TGradientStyle::DiagonalRF: return IndexOf(std::fabs(u + v - 1));
    case TGradientStyle::DiagonalRB: return IndexOf(std::fabs(v - u));
    // Averages the position along one axis with the distance from the other axis's centre line,
    // which gives chevron-shaped bands.
    case TGradientStyle::ArrowL: return IndexOf((u + sv) / 2);
    case TGradientStyle::ArrowR: return IndexOf((1 - u + sv) / 2);
    case TGradientStyle::ArrowU: return IndexOf((v + su) / 2);
    case TGradientStyle::ArrowD: return IndexOf((1 - v + su) / 2);
    case TGradientStyle::Diamond: return IndexOf((su + sv) / 2);
    // Zero where |2u - 1| equals |2v - 1|, largest at the middle of each edge.
    case TGradientStyle::Butterfly: return IndexOf(std::fabs(su - sv));
    }
    // Reached only for a value outside the enumeration.
    return 0;
}

// Built once. Rows 0..127 fall from 255 at the top left corner across the left half and rise to
// 255 at the top right corner across the right half, always staying within 0..255.
const std::vector<unsigned char>& CustomGradientPattern() {
    static const std::vector<unsigned char> pattern = [] {
        constexpr int W = 256, H = 129;
        std::vector<unsigned char> p(std::size_t(W) * H);
        for (int i = 0; i < H; ++i)
            for (int j = 0; j < W; ++j) p[std::size_t(i) * W + j] = (unsigned char)(j < 128 ? 255 - i - j : j - i);
        // The last row's left half repeats the table at half speed.
        for (int j = 0; j < 128; ++j) p[std::size_t(H - 1) * W + j] = (unsigned char)(j / 2);
        return p;
    }();
    return pattern;
}

void DrawGradient(TFastDIB& bmp, TGradientStyle style, PixelColour begin, PixelColour end) {
    const auto table = GradientColourTable(begin, end);
    const int w = bmp.Width(), h = bmp.Height();
    const auto& pattern = CustomGradientPattern();
    for (int y = 0; y < h; ++y) {
        // Pixel rows are stored bottom-up, so surface y is converted.
        const int row = bmp.Height() - 1 - y;
        for (int x = 0; x < w; ++x) {
            int k;
            if (style == TGradientStyle::Custom)
                k = pattern[std::size_t(std::int64_t(y) * 129 / h) * 256 + std::size_t(std::int64_t(x) * 256 / w)];
            else
                k = GradientIndexAt(style, x, y, w, h);
            bmp.SetPixel(row, x, table[k]);
        }
    }
}

// Zero or negative sizes become 1; error is written only on failure and only when it is non-null.
bool WriteGradientSource(const std::string& fileName, TGradientStyle style, PixelColour begin,
                         PixelColour end, int width, int height, std::string* error) {
    TFastDIB area(std::max(width, 1), std::max(height, 1), 24);
    DrawGradient(area, style, begin, end);
    TFastDIB square(256, 256, 24);
    ResizeBilinearInto(area, square);
    if (SaveBmpFile(square, fileName)) return true;
    if (error) *error = "Cannot write " + fileName;
    return false;
}

} // namespace tess
