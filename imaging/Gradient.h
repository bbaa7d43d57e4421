// The two-colour gradients a "Gradient mosaic" uses as its source picture.
//
// Every style maps a pixel to a position t in [0, 1] between the begin colour (t = 0) and the
// end colour (t = 1); t is quantised into a table of 256 colours running from begin to end,
// so all styles blend alike. The custom style draws a fixed 256 x 129 pattern of that table
// stretched over the area.
#pragma once

#include "imaging/FastDIB.h"

#include <array>
#include <string>
#include <vector>

namespace tess {

enum class TGradientStyle : int {
    Custom,
    RadialC, RadialT, RadialB, RadialL, RadialR, RadialTL, RadialTR, RadialBL, RadialBR,
    LinearH, LinearV,
    ReflectedH, ReflectedV,
    DiagonalLF, DiagonalLB, DiagonalRF, DiagonalRB,
    ArrowL, ArrowR, ArrowU, ArrowD,
    Diamond, Butterfly,
};
constexpr int GradientStyleCount = 24;

// The style list's item texts, in style order.
const std::vector<std::string>& GradientStyleNames();

// 256 colours from `begin` (entry 0) to `end` (entry 255), each channel rounded.
std::array<PixelColour, 256> GradientColourTable(PixelColour begin, PixelColour end);

// The table index of the pixel at column x, row y (0 at the top) of a width x height area.
// Not used by the custom style.
int GradientIndexAt(TGradientStyle style, int x, int y, int width, int height);

// The custom style's pattern: 256 x 129 table indexes, row by row from the top.
const std::vector<unsigned char>& CustomGradientPattern();

// Draws the gradient over the whole 24-bit bitmap (which keeps its size).
void DrawGradient(TFastDIB& bmp, TGradientStyle style, PixelColour begin, PixelColour end);

// Draws the gradient at width x height, stretches it onto a 256 x 256 picture and saves that
// as a BMP file. False (with *error) when the file cannot be written.
bool WriteGradientSource(const std::string& fileName, TGradientStyle style, PixelColour begin,
                         PixelColour end, int width, int height, std::string* error = nullptr);

} // namespace tess
