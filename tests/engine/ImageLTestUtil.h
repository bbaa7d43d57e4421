// Helpers of the cell image list tests: a scratch folder, small generated pictures and
// comparison of two lists item by item.
#pragma once

#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "engine/library/U_ImageL.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageWrite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tess::test {

using ScratchFolder = TTempFolder;

// A picture whose every pixel is given by f(x, y) with y counted from the top.
inline TFastDIB Picture(int w, int h, const std::function<PixelColour(int x, int y)>& f) {
    // SetPixel takes the row first, and the row is flipped as h - 1 - y so that y counts from the
    // top: with h = 10 the top row y = 0 goes to stored row 9.
    TFastDIB bmp(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bmp.SetPixel(h - 1 - y, x, f(x, y));
    return bmp;
}

inline TFastDIB Plain(int w, int h, PixelColour c) {
    TFastDIB bmp(w, h, 24);
    bmp.Fill(c);
    return bmp;
}

// A smooth picture with some structure, different for every seed.
inline TFastDIB Photo(int w, int h, int seed) {
    // The lambda captures w, h and seed by reference, which holds because Picture calls it only
    // while Photo is still running.
    return Picture(w, h, [&](int x, int y) {
        // Each channel is masked with & 255 so it wraps instead of leaving the byte range;
        // std::max(1, ...) keeps a one-pixel width or height from dividing by zero, e.g. w = 1
        // gives x * 255 / 1 = 0.
        const int r = (x * 255 / std::max(1, w - 1) + seed * 37) & 255;
        const int g = (y * 255 / std::max(1, h - 1) + seed * 91) & 255;
        // The parity of x / 16 + y / 16 adds 60 on alternate 16-pixel squares, laying a
        // checkerboard over the diagonal ramp.
        const int b = ((x + y) * 7 + seed * 13 + ((x / 16 + y / 16) % 2) * 60) & 255;
        return MakePixel(r, g, b);
    });
}

inline std::string WriteBmp(const std::string& path, const TFastDIB& bmp) {
    // The band height equals the image height, so the picture is written in one band; a failed
    // write records a non-fatal failure and the path is still returned.
    EXPECT_TRUE(WriteImageFileInBands(bmp, path, bmp.Height())) << path;
    return path;
}

inline std::string WriteJpeg(const std::string& path, const TFastDIB& bmp, int quality = 90) {
    EXPECT_TRUE(SaveJpeg(bmp, quality, path)) << path;
    return path;
}

inline std::vector<std::uint32_t> SamplesOf(const TImageL& list, int i) {
    const TImageLItem* item = list.GetItem(i);
    const std::uint32_t* s = list.Samples(i);
    // A missing item or sample pointer gives an empty vector, so two lists that both lack samples
    // at i compare equal.
    return item && s ? std::vector<std::uint32_t>(s, s + item->SampleCount) : std::vector<std::uint32_t>{};
}

// Every field of the record, one expectation each (samples are compared by the caller).
inline void ExpectSameFields(const TImageLItem& x, const TImageLItem& y) {
    EXPECT_EQ(x.Index, y.Index);
    EXPECT_EQ(x.Assigned, y.Assigned);
    EXPECT_EQ(x.SampleCount, y.SampleCount);
    EXPECT_EQ(x.UseCount, y.UseCount);
    EXPECT_EQ(x.Left, y.Left);
    EXPECT_EQ(x.Top, y.Top);
    EXPECT_EQ(x.Width, y.Width);
    EXPECT_EQ(x.Height, y.Height);
    EXPECT_EQ(x.Average, y.Average);
    EXPECT_EQ(x.MeasuredAverage, y.MeasuredAverage);
    EXPECT_EQ(x.WorkA, y.WorkA);
    EXPECT_EQ(x.WorkB, y.WorkB);
    EXPECT_EQ(x.CharCode, y.CharCode);
    EXPECT_EQ(x.WorkFlag, y.WorkFlag);
    EXPECT_EQ(x.Group, y.Group);
    EXPECT_EQ(x.AspectPercent, y.AspectPercent);
    EXPECT_EQ(x.Variant, y.Variant);
}

inline void ExpectSameItems(const TImageL& a, const TImageL& b, const std::string& what) {
    // ASSERT_EQ leaves the function on a count mismatch, so the loop below never indexes past the
    // shorter list.
    ASSERT_EQ(a.Count(), b.Count()) << what;
    for (int i = 0; i < a.Count(); ++i) {
        const TImageLItem& x = *a.GetItem(i);
        const TImageLItem& y = *b.GetItem(i);
        // SCOPED_TRACE tags every failure raised in this iteration with the label and the item
        // number.
        SCOPED_TRACE(what + ", item " + std::to_string(i));
        EXPECT_EQ(a.Name(i), b.Name(i));
        ExpectSameFields(x, y);
        EXPECT_EQ(SamplesOf(a, i), SamplesOf(b, i));
    }
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file into the string; a file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    // trunc discards any earlier contents, so the file ends up holding exactly these bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace tess::test
