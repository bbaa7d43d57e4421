// A small source picture and a set of small cell pictures written as PNGs: enough for a real
// render in a window test, generated so nothing large lives in the repository.
#pragma once

#include "imaging/FastDIB.h"
#include "imaging/ImageWrite.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tess::test {

struct TSmallPictures {
    std::string Source;             // "<dir>source.png", a gradient of width x height
    std::vector<std::string> Cells; // "<dir>cell_<i>.png", 20 x 20, each its own colours
};

inline TSmallPictures WriteSmallPictures(const std::string& dir, int width, int height, int cellCount) {
    std::filesystem::create_directories(dir);
    TSmallPictures p;
    TFastDIB source(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) source.SetPixel(y, x, MakePixel(x * 255 / (width - 1), y, (x + y) & 255));
    p.Source = dir + "source.png";
    if (!SavePng(source, p.Source)) throw std::runtime_error("cannot write " + p.Source);
    for (int i = 0; i < cellCount; ++i) {
        TFastDIB c(20, 20, 24);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) c.SetPixel(y, x, MakePixel((i * 23 + x * 3) & 255, (i * 61 + y * 5) & 255, (i * 7) & 255));
        p.Cells.push_back(dir + "cell_" + std::to_string(i) + ".png");
        if (!SavePng(c, p.Cells.back())) throw std::runtime_error("cannot write " + p.Cells.back());
    }
    return p;
}

} // namespace tess::test
