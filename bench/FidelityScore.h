// How closely a mosaic shows its source: both pictures scaled to the cell grid x 4 (every cell
// becomes 4 x 4 pixels, averaged by the filtered resample), then the PSNR over the three
// channels and the mean distance of the cells' average colours. Cells are taken as square:
// rows below the grid's proportion are left out on both sides.
#pragma once

#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"
#include "imaging/Resize.h"

#include <cmath>
#include <string>

namespace tess::bench {

struct TFidelity {
    bool Ok = false;
    double Psnr = 0;           // dB over R, G and B of the scaled pictures
    double MeanCellError = 0;  // mean Euclidean RGB distance (0..441) of the cells' average colours
    std::string Error;
};

// The top part of a picture that a grid of square cells as wide as the picture covers: a
// program that pads its last cell row (metapixel rounds the rows up) is compared on the
// rows both programs show. A picture already shorter is used whole.
inline TFastDIB SquareCellArea(const TFastDIB& picture, int cellsX, int cellsY) {
    const int rows = int((long long)picture.Width() * cellsY / cellsX);
    if (rows >= picture.Height()) return picture;
    TFastDIB top(picture.Width(), rows, 24);
    picture.CopyRectTo(top, 0, 0, 0, 0, picture.Width(), rows);
    return top;
}

inline TFidelity ScoreFidelity(const TFastDIB& mosaic, const TFastDIB& source, int cellsX, int cellsY) {
    TFidelity f;
    if (mosaic.Empty() || source.Empty() || cellsX < 1 || cellsY < 1) {
        f.Error = "empty picture or grid";
        return f;
    }
    const int w = cellsX * 4, h = cellsY * 4;
    TFastDIB a(w, h, 24), b(w, h, 24);
    ResampleInto(SquareCellArea(mosaic, cellsX, cellsY), a, kFilterTriangle);
    ResampleInto(SquareCellArea(source, cellsX, cellsY), b, kFilterTriangle);
    long double squared = 0;
    long double cellError = 0;
    for (int cy = 0; cy < cellsY; ++cy)
        for (int cx = 0; cx < cellsX; ++cx) {
            long double sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
            for (int y = cy * 4; y < cy * 4 + 4; ++y) {
                const std::uint8_t* pa = a.Line(y) + cx * 12;
                const std::uint8_t* pb = b.Line(y) + cx * 12;
                for (int k = 0; k < 12; ++k) {
                    const long double d = (long double)pa[k] - pb[k];
                    squared += d * d;
                    sa[k % 3] += pa[k];
                    sb[k % 3] += pb[k];
                }
            }
            long double d2 = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const long double d = (sa[ch] - sb[ch]) / 16;
                d2 += d * d;
            }
            cellError += std::sqrt(d2);
        }
    const long double mse = squared / ((long double)w * h * 3);
    f.Psnr = mse == 0 ? 99.0 : double(10 * std::log10(255.0L * 255.0L / mse));
    f.MeanCellError = double(cellError / ((long double)cellsX * cellsY));
    f.Ok = true;
    return f;
}

inline TFidelity ScoreFidelityFiles(const std::string& mosaicFile, const std::string& sourceFile, int cellsX,
                                    int cellsY) {
    TFastDIB mosaic, source;
    ReadImage(mosaicFile, mosaic);
    ReadImage(sourceFile, source);
    if (mosaic.Width() <= 1 || source.Width() <= 1) {
        TFidelity f;
        f.Error = "cannot read " + (mosaic.Width() <= 1 ? mosaicFile : sourceFile);
        return f;
    }
    return ScoreFidelity(mosaic, source, cellsX, cellsY);
}

} // namespace tess::bench
