// A mosaic with its lists made in memory, for the drawing and cell picture tests: plain-colour
// cell image files written to a scratch folder, source cells assigned by hand, and the private
// cache folder moved into the scratch folder.
#pragma once

#include "ImageLTestUtil.h"
#include "engine/draw/DrawCell.h"
#include "engine/library/U_ImageL.h"
#include "engine/U_MosaicComp.h"
#include "imaging/BmpCodec.h"
#include "imaging/ColourTables.h"
#include "imaging/FastDIB.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tess::test {

class DrawScene {
public:
    explicit DrawScene(int cellW = 4, int cellH = 4, int countX = 1, int countY = 1)
        : tmp_("TMPDIR", folder_.Path()), home_("TESSARION_HOME", folder_.Path() + "/home") {
        m.CellWidth = cellW;
        m.CellHeight = cellH;
        m.CellCountX = countX;
        m.CellCountY = countY;
        m.ProcessCellSaturation = 255; // neutral, as the window sets it
        m.UseBorders = false;
        m.SampleCountX = 2;
        m.SampleCountY = 2;
        m.SourceCells = m.NewList();
        m.CellImages = m.NewList();
    }

    // A cell image file of the picture, measured as `average`; returns its CellImages index.
    int AddImage(const TFastDIB& picture, PixelColour average, int variant = 0) {
        const std::string path = folder_ / ("cell" + std::to_string(files_++) + ".bmp");
        EXPECT_TRUE(SaveBmpFile(picture, path));
        m.CellImageFiles.push_back(path);
        TImageLItem item;
        item.Average = item.MeasuredAverage = average;
        item.Variant = variant;
        m.CellImages->Append(path, item);
        return m.CellImages->Count() - 1;
    }
    int AddPlainImage(PixelColour c) { return AddImage(Plain(m.CellWidth, m.CellHeight, c), c); }

    // A source cell with its average and every sample `sample` (the source's own colour when 0).
    int AddCell(PixelColour average, int assigned, PixelColour sample = 0xFFFFFFFF) {
        TImageLItem item;
        item.Average = average;
        item.Assigned = assigned;
        item.SampleCount = std::uint32_t(m.SampleCountX * m.SampleCountY);
        TImageLItem& added = m.SourceCells->Append("source", item);
        std::uint32_t* s = m.SourceCells->Samples(added.Index);
        for (std::uint32_t k = 0; k < item.SampleCount; ++k) s[k] = sample == 0xFFFFFFFF ? average : sample;
        return added.Index;
    }

    std::string Path(const std::string& name) const { return folder_ / name; }
    const std::string& Folder() const { return folder_.Path(); }

    TMosaic m;

private:
    ScratchFolder folder_;
    ScopedEnv tmp_, home_;
    int files_ = 0;
};

// Every pixel of the bitmap, or of a rectangle of it (surface coordinates), has colour c.
inline ::testing::AssertionResult AllPixels(const TFastDIB& b, PixelColour c, int x0 = 0, int y0 = 0, int w = -1,
                                            int h = -1) {
    if (w < 0) w = b.Width() - x0;
    if (h < 0) h = b.Height() - y0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const PixelColour p = b.GetPixel(b.Height() - 1 - y, x);
            if (p != c) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "pixel (%d, %d) is %06X, not %06X", x, y, unsigned(p), unsigned(c));
                return ::testing::AssertionFailure() << buf;
            }
        }
    return ::testing::AssertionSuccess();
}

// Pixel at surface (x, y).
inline PixelColour At(const TFastDIB& b, int x, int y) { return b.GetPixel(b.Height() - 1 - y, x); }

inline PixelColour BlendPixel(PixelColour base, PixelColour value, int percent) {
    return MakePixel(Blend(PixelR(base), PixelR(value), percent), Blend(PixelG(base), PixelG(value), percent),
                     Blend(PixelB(base), PixelB(value), percent));
}

} // namespace tess::test
