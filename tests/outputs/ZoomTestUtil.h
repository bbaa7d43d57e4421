// Fixtures of the zoom tests: a fresh folder and pictures made in the test.
#pragma once

#include "imaging/FastDIB.h"

#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

// A fresh folder for each test; TearDown() and SetUp() again give a case a fresh one too.
class ZoomFolder : public ::testing::Test {
protected:
    void SetUp() override {
        temp_.emplace("tess-zoom");
        dir_ = temp_->Path();
    }
    void TearDown() override { temp_.reset(); }
    std::optional<tess::test::TTempFolder> temp_;
    std::string dir_;
};

// A picture whose every pixel differs from its neighbours, so tiles and halvings show.
inline tess::TFastDIB ZoomPicture(int width, int height) {
    tess::TFastDIB p(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.SetPixel(height - 1 - y, x, tess::MakePixel((x * 7 + y) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255));
    return p;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
