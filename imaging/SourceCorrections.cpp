/*
 * Turns the crop sliders' preview-box positions back into picture pixels and applies the user's
 * source corrections. FitPreview gives the scale and offsets of the preview, and FitTo puts the
 * sliders on that extent. FileCropRegion and BitmapCropRegion undo the same fit, and ApplyCrop
 * cuts with the bitmap form. ApplySourceAdjustments runs the colour steps in a fixed order and may
 * finish with dithering to a palette from BuildDitherPalette.
 */
#include "imaging/SourceCorrections.h"

#include "imaging/Dither.h"
#include "imaging/Filters.h"
#include "imaging/ImageRead.h"
#include "imaging/Masks.h"
#include "imaging/Resize.h"

#include <algorithm>
#include <cstdint>

namespace tess {

namespace {

// trunc(a / b x size), in extended precision.
int ScaledTrunc(long double a, long double b, int size) { return int(static_cast<long long>(a / b * size)); }
// trunc(size x a / b), the product taken in integers first.
int ProductTrunc(int size, int a, int b) {
    return int(static_cast<long long>(static_cast<long double>(std::int64_t(size) * a) / b));
}

} // namespace

bool FitPreview(int width, int height, int boxWidth, int boxHeight, TPreviewFit& fit) {
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return false;
    // Example: a 1000 x 500 picture in a 500 x 300 box gives factor max(2, 1.667) = 2, a 500 x 250
    // preview and offsets 0 and 25.
    const long double factor = std::max(static_cast<long double>(width) / boxWidth,
                                        static_cast<long double>(height) / boxHeight);
    TPreviewFit f;
    f.ScaledWidth = int(static_cast<long long>(width / factor));
    f.ScaledHeight = int(static_cast<long long>(height / factor));
    f.OffsetX = (boxWidth - f.ScaledWidth) / 2;
    f.OffsetY = (boxHeight - f.ScaledHeight) / 2;
    fit = f;
    return true;
}

void TCropSliders::FitTo(const TPreviewFit& fit) {
    HorzMin = fit.OffsetX;
    HorzMax = fit.OffsetX + fit.ScaledWidth;
    VertMin = fit.OffsetY;
    VertMax = fit.OffsetY + fit.ScaledHeight;
}

TCropRect FileCropRegion(const TCropSliders& s, const TPreviewFit& fit, int fileWidth, int fileHeight) {
    if (fit.ScaledWidth <= 0 || fit.ScaledHeight <= 0) return {0, 0, fileWidth, fileHeight};
    // Slider positions are made relative to the preview's corner and scaled by file size over
    // preview size. Example: with the fit above, HorzMin 100 and HorzMax 400 on a 1000-wide file
    // give left 200, right 800 and width 600.
    const int left = ScaledTrunc(s.HorzMin - fit.OffsetX, fit.ScaledWidth, fileWidth);
    const int top = ScaledTrunc(s.VertMin - fit.OffsetY, fit.ScaledHeight, fileHeight);
    const int right = ScaledTrunc(s.HorzMax - fit.OffsetX, fit.ScaledWidth, fileWidth);
    const int bottom = ScaledTrunc(s.VertMax - fit.OffsetY, fit.ScaledHeight, fileHeight);
    return {left, top, right - left, bottom - top};
}

TCropRect BitmapCropRegion(const TCropSliders& s, const TPreviewFit& fit, int width, int height) {
    if (fit.ScaledWidth <= 0 || fit.ScaledHeight <= 0) return {0, 0, width, height};
    TCropRect r;
    r.Left = ScaledTrunc(s.HorzMin - fit.OffsetX, fit.ScaledWidth, width);
    r.Top = ScaledTrunc(s.VertMin - fit.OffsetY, fit.ScaledHeight, height);
    r.Width = ProductTrunc(width, s.HorzMax - fit.OffsetX, fit.ScaledWidth) - r.Left;
    r.Height = ProductTrunc(height, s.VertMax - fit.OffsetY, fit.ScaledHeight) - r.Top;
    return r;
}

void ApplyCrop(const TCropSliders& sliders, const TPreviewFit& fit, TFastDIB& bmp) {
    const int w = bmp.Width(), h = bmp.Height();
    // Returns only when both sides are below 2, so a 1 x 50 bitmap still goes on to the crop.
    if (w < 2 && h < 2) return;
    if (sliders.FullRange()) return;
    const TCropRect r = BitmapCropRegion(sliders, fit, w, h);
    if (r.Width == w && r.Height == h) return;
    // Sliders dragged past each other or off the picture must not give an empty bitmap.
    TFastDIB cropped(std::max(r.Width, 1), std::max(r.Height, 1), 24);
    bmp.CopyRectTo(cropped, 0, 0, r.Left, r.Top, cropped.Width(), cropped.Height());
    bmp = std::move(cropped);
}

void GreyscaleBitmap(TFastDIB& bmp) {
    if (bmp.Empty() || (bmp.Bpp() != 24 && bmp.Bpp() != 32)) return;
    const int n = bmp.Bpp() / 8, w = bmp.Width();
    for (int r = 0; r < bmp.Height(); ++r) {
        std::uint8_t* p = bmp.Row(r);
        for (int c = 0; c < w; ++c, p += n) {
            // Byte 0 is blue and byte 2 red. Pure red (0, 0, 255) becomes 299 x 255 / 1000 = 76 in
            // all three bytes; a 32-bit pixel's fourth byte is left alone.
            const std::uint8_t g = std::uint8_t((299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000);
            p[0] = p[1] = p[2] = g;
        }
    }
}

void ApplySourceAdjustments(TFastDIB& bmp, const TSourceAdjustments& a, int gridWidth, int gridHeight,
                            const TPaletteColours& palette) {
    if (bmp.Empty()) return;
    if (a.Grayscale) GreyscaleBitmap(bmp);
    if (a.Negative) InvertBytes(bmp);
    if (a.Flip) bmp.Mirror();
    if (a.Sharpen > 0) Sharpen(bmp, a.Sharpen);
    // Shifted by 255, so the filter's neutral value is 255 and the user's -255..255 range becomes
    // 0..510.
    if (a.Saturation != 0) Saturation(bmp, a.Saturation + 255);
    if (a.Contrast != 0) {
        // Contrast, gamma and brightness use one table for all three channels; only the colour
        // balance uses a table per channel.
        const ColourTable t = ContrastTable(a.Contrast);
        ApplyColourTables(bmp, t, t, t);
    }
    if (a.Gamma != 100) {
        const ColourTable t = GammaTable(a.Gamma / 100.0);
        ApplyColourTables(bmp, t, t, t);
    }
    if (a.Brightness != 0) {
        const ColourTable t = LightnessTable(a.Brightness);
        ApplyColourTables(bmp, t, t, t);
    }
    if (a.Red != 0 || a.Green != 0 || a.Blue != 0)
        ApplyColourTables(bmp, AddTable(a.Red), AddTable(a.Green), AddTable(a.Blue));

    if (a.Dither < 0 || a.Dither >= kDitherModeCount || palette.empty()) return;
    // The dither works on a copy, so a failed DitherInPlace returns with bmp as the earlier steps
    // left it.
    TFastDIB work = bmp;
    ResizeSmooth(work, gridWidth, gridHeight);
    if (!DitherInPlace(work, palette, a.Dither)) return;
    // Example: an 800 x 600 picture on a 40 x 30 grid is dithered at 40 x 30 and scaled back, each
    // grid colour covering about 20 x 20 pixels.
    ResizeNearest(work, bmp.Width(), bmp.Height());
    bmp = std::move(work);
}

int DitherPaletteSize(int collected) {
    if (collected <= 0) return 2;
    if (collected > 256) return 255;
    return collected;
}

TPaletteColours BuildDitherPalette(const std::vector<std::string>& files,
                                   const std::function<bool(const std::string&)>& isUsed,
                                   const TImageIoOptions& options) {
    // The average-or-shrink choice counts every file in the list, including those isUsed later
    // skips.
    const bool useAverage = files.size() > 99;
    const std::size_t limit = std::min<std::size_t>(files.size(), 1000);
    std::vector<PixelColour> colours;
    for (std::size_t i = 0; i < limit; ++i) {
        if (isUsed && !isUsed(files[i])) continue;
        TFastDIB picture;
        ReadImage(files[i], picture, options);
        if (useAverage) {
            colours.push_back(AverageColour(picture));
        } else {
            // Shrinking smoothly to a single pixel gives a colour that stands for the whole
            // picture.
            ResizeSmooth(picture, 1, 1);
            colours.push_back(picture.GetPixel(0, 0));
        }
    }
    return BuildOptimisedPalette(colours, DitherPaletteSize(int(colours.size())));
}

} // namespace tess
