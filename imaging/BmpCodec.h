// Windows bitmap (BMP) files, read and written by the program itself.
#pragma once

#include "imaging/FastDIB.h"
#include "imaging/ImageOptions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tess {

constexpr int kBmpHeaderSize = 54; // 14-byte file header + 40-byte info header

// Pixels per metre written for a resolution in dots per inch: only 1 < dpi < 1500 is
// written; anything else leaves the value of a fresh bitmap (0).
int BmpPelsPerMeterForDpi(int dpi);

// The 54-byte header of an uncompressed bottom-up bitmap (24 or 32 bits: no colour table;
// 1/4/8 bits: followed by paletteEntries * 4 bytes). Sizes that do not fit the 32-bit
// fields (pictures above 4 GiB) are written as 0, which readers accept for BI_RGB.
std::array<std::uint8_t, kBmpHeaderSize> MakeBmpHeader(int width, int height, int bpp,
                                                       int xPelsPerMeter, int yPelsPerMeter,
                                                       int paletteEntries = 0);

// Decodes a complete BMP file image. 1, 4, 8, 16, 24 and 32 bits, RLE4/RLE8, bit fields,
// OS/2 core headers, top-down and bottom-up rows. The result is 24 bits unless keepDepth
// is set and the file is uncompressed (then the file's depth and palette are kept).
// Pictures above maxPixels are refused. On failure returns false and sets *error.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, TFastDIB& out, std::uint64_t maxPixels,
               bool keepDepth, std::string* error);

// The bitmap's "save to / load from a memory stream": a complete BMP file image in its
// own depth. Loading keeps the depth of uncompressed files; it fails on anything that is
// not a well-formed BMP or above options.MaxPixels (the bitmap is then left unchanged).
void SaveBmpToStream(const TFastDIB& bmp, std::vector<std::uint8_t>& stream);
bool LoadBmpFromStream(const std::uint8_t* data, std::size_t size, TFastDIB& bmp,
                       const TImageIoOptions& options = {});
inline bool LoadBmpFromStream(const std::vector<std::uint8_t>& stream, TFastDIB& bmp,
                              const TImageIoOptions& options = {}) {
    return LoadBmpFromStream(stream.data(), stream.size(), bmp, options);
}
bool SaveBmpFile(const TFastDIB& bmp, const std::string& fileName);

// Header probe on a file image's first bytes (at least 26 are needed).
bool ProbeBmpHeader(const std::uint8_t* data, std::size_t size, int& width, int& height);

} // namespace tess
