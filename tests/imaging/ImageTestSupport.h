// Small helpers shared by the image reading and writing tests.
#pragma once

#include "support/TempFolder.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageOptions.h"
#include "base/Log.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace tess::testing {

// A folder of its own for one test, removed afterwards.
using TempFolder = tess::test::TTempFolder;

// Collects log lines while alive.
using LogCapture = TLogCapture;

// A picture with detail in every pixel (so that row or column mix-ups show), 24 bits.
inline TFastDIB MakePattern(int w, int h, int seed = 1) {
    TFastDIB b(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned v = unsigned(x * 7 + y * 13 + seed * 31) ^ unsigned((x * y + seed) * 2654435761u >> 24);
            b.SetPixel(h - 1 - y, x, MakePixel(int(v & 255), (x * 255) / std::max(1, w - 1), (y * 255) / std::max(1, h - 1)));
        }
    return b;
}

// A smooth picture, for lossy formats.
inline TFastDIB MakeSmooth(int w, int h) {
    TFastDIB b(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(h - 1 - y, x, MakePixel((x * 255) / std::max(1, w - 1), (y * 255) / std::max(1, h - 1), 128));
    return b;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::uint32_t Le32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
           (std::uint32_t(b[at + 3]) << 24);
}

// Surface rows [y0, y0 + h) of a picture as a bitmap of its own.
inline TFastDIB Slice(const TFastDIB& src, int y0, int h) {
    TFastDIB b(src.Width(), h, 24);
    src.CopyRectTo(b, 0, 0, 0, y0, src.Width(), h);
    return b;
}

// Our PNG files carry a gamma chunk (0.5) that FreeImage applies when the program reads
// them; the pixels as stored are read here with the gamma ignored.
inline TFastDIB ReadPngAsStored(const std::string& name) {
    TFastDIB out;
    FIBITMAP* dib = FreeImage_Load(FIF_PNG, name.c_str(), PNG_IGNOREGAMMA);
    if (!dib) return out;
    if (FreeImage_GetBPP(dib) == 24) {
        const int w = int(FreeImage_GetWidth(dib)), h = int(FreeImage_GetHeight(dib));
        out.SetSize(w, h, 24);
        for (int y = 0; y < h; ++y) {
            const BYTE* s = FreeImage_GetScanLine(dib, y);
            for (int x = 0; x < w; ++x)
                out.SetPixel(y, x, MakePixel(s[3 * x + FI_RGBA_RED], s[3 * x + FI_RGBA_GREEN], s[3 * x + FI_RGBA_BLUE]));
        }
    }
    FreeImage_Unload(dib);
    return out;
}

// Largest difference of any channel of two pictures of the same size (-1: sizes differ).
inline int MaxDifference(const TFastDIB& a, const TFastDIB& b) {
    if (!a.SameSize(b)) return -1;
    int d = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const PixelColour p = a.GetPixel(y, x), q = b.GetPixel(y, x);
            d = std::max({d, std::abs(PixelR(p) - PixelR(q)), std::abs(PixelG(p) - PixelG(q)), std::abs(PixelB(p) - PixelB(q))});
        }
    return d;
}

} // namespace tess::testing
