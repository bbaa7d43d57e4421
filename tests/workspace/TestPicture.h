// A small generated picture written as a BMP file: sources and cell images for tests.
#pragma once

#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace tess::test {

// Writes a w x h picture whose pixel (x, y), counted from the top left, is colour(x, y).
inline void Picture(const std::string& path, int w, int h, const std::function<PixelColour(int x, int y)>& colour) {
    TFastDIB dib(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) dib.SetPixel(h - 1 - y, x, colour(x, y));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(SaveBmpFile(dib, path));
}

} // namespace tess::test
