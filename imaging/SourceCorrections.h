// The corrections a user may make to the source image before a photo or tile mosaic is
// rendered: a crop chosen with two range sliders over a fitted preview, and a chain of
// adjustments (grey, negative, mirror, sharpen, saturation, contrast, gamma, brightness,
// colour balance) optionally followed by dithering to a palette. These work on bitmaps of any
// size: the window's small preview, the full-size source and the progress preview.
#pragma once

#include "imaging/FastDIB.h"
#include "imaging/ImageOptions.h"
#include "imaging/Palette.h"

#include <functional>
#include <string>
#include <vector>

namespace tess {

// Where a preview of the source sits in the window's paint box.
struct TPreviewFit {
    int OffsetX = 0, OffsetY = 0;
    int ScaledWidth = 0, ScaledHeight = 0;
};

// Fits a width x height picture into a box: factor = the larger of width / box width and
// height / box height; scaled size = size / factor (truncated); offsets = (box - scaled) / 2
// (truncated). False, and `fit` unchanged, when the computation fails (an empty picture or box).
bool FitPreview(int width, int height, int boxWidth, int boxHeight, TPreviewFit& fit);

// The two range sliders, in paint-box pixels: the horizontal one runs 0..HorzLimit, the
// vertical one 0..VertLimit.
struct TCropSliders {
    int HorzMin = 0, HorzMax = 500;
    int VertMin = 0, VertMax = 300;
    int HorzLimit = 500, VertLimit = 300;

    // Both ranges at their full extent: no crop chosen.
    bool FullRange() const { return HorzMin == 0 && VertMin == 0 && HorzMax == HorzLimit && VertMax == VertLimit; }
    // The sliders on the fitted picture's extent.
    void FitTo(const TPreviewFit& fit);
};

struct TCropRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The region the sliders choose in a picture of fileWidth x fileHeight pixels (the working
// source size the main window is told): left = trunc((HorzMin - ox) / sw x W), right likewise
// from HorzMax, width = right - left; the same vertically.
TCropRect FileCropRegion(const TCropSliders& sliders, const TPreviewFit& fit, int fileWidth, int fileHeight);

// The region ApplyCrop cuts from a width x height bitmap: left as above, width = trunc(W x
// (HorzMax - ox) / sw) - left; the same vertically.
TCropRect BitmapCropRegion(const TCropSliders& sliders, const TPreviewFit& fit, int width, int height);

// Crops the bitmap to the sliders' region. Nothing for a bitmap below 2 x 2, when no crop is
// chosen or when the region is the whole bitmap. Otherwise the bitmap becomes a new 24-bit
// bitmap of the region's size (at least 1 x 1) holding the region's pixels; parts of the
// region outside the picture stay black.
void ApplyCrop(const TCropSliders& sliders, const TPreviewFit& fit, TFastDIB& bmp);

// "No dither" and the dither modes (TDitherMode) as the corrections window numbers them.
constexpr int kNoDither = -1;

struct TSourceAdjustments {
    bool Grayscale = false;
    bool Negative = false;
    bool Flip = false;     // mirrored left-right
    int Sharpen = 0;       // 0..2
    int Saturation = 0;    // -255..255
    int Contrast = 0;      // -50..50
    int Brightness = 0;    // -50..50
    int Gamma = 100;       // 50..150, gamma = Gamma / 100
    int Red = 0, Green = 0, Blue = 0; // -255..255
    int Dither = kNoDither; // kNoDither or a TDitherMode

    bool operator==(const TSourceAdjustments&) const = default;
};

// Every pixel grey (299 R + 587 G + 114 B) / 1000 in all three channels. 24 and 32 bits.
void GreyscaleBitmap(TFastDIB& bmp);

// Applies the adjustments in place, each only when away from its neutral value, in the order
// grey, negative, mirror, sharpen, saturation, contrast, gamma, brightness, colour balance,
// dithering. Dithering resizes the picture to gridWidth x gridHeight, reduces it to the
// palette and resizes it back nearest-neighbour, so every grid cell shows one palette colour;
// with an empty palette, or any failure on the way, the picture keeps what it had before the
// dithering.
void ApplySourceAdjustments(TFastDIB& bmp, const TSourceAdjustments& adjustments, int gridWidth, int gridHeight,
                            const TPaletteColours& palette);

// The palette dithering reduces to, made from the cell image files in list order, at most the
// first 1000, leaving out those `isUsed` rejects (none when it is empty). One colour per file:
// the picture's average colour when the list holds more than 99 files, otherwise the picture
// resized to 1 x 1. The palette has as many entries as colours were taken (at most 255 when
// more than 256 were taken; 2 when none was). The files are read with `options`.
TPaletteColours BuildDitherPalette(const std::vector<std::string>& files,
                                   const std::function<bool(const std::string&)>& isUsed = {},
                                   const TImageIoOptions& options = {});

// The palette size the rule above gives for a number of collected colours.
int DitherPaletteSize(int collected);

} // namespace tess
