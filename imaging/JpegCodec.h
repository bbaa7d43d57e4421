// JPEG through libjpeg: the marker walk that finds the frame size, header probes,
// decoding with DCT scaling, and the streaming writer (see ScanlineWriter.h).
#pragma once

#include "imaging/FastDIB.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct jpeg_compress_struct;

namespace tess {

// What every JPEG we write shares: the size, rows of blue, green, red, the library's defaults
// and the resolution in dots per inch (0: none given).
void SetJpegCompressDefaults(jpeg_compress_struct& c, int width, int height, int dpi);

struct TJpegHeaderSize {
    bool Found = false;
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0; // 8 x components
};

// Walks the markers of a JPEG file image up to the first baseline/extended/progressive/
// lossless frame header (SOF0..SOF3).
TJpegHeaderSize WalkJpegMarkers(const std::uint8_t* data, std::size_t size);

// Size from the library's own header read (no pixel data).
bool ProbeJpegHeader(const std::uint8_t* data, std::size_t size, int& width, int& height);

// Decodes to 24 bits. scaleDenom 1, 2, 4 or 8 lets the decoder skip detail. Grey, RGB,
// YCbCr, CMYK and YCCK pictures. Refuses pictures whose decoded size is above maxPixels.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, TFastDIB& out, int scaleDenom,
                std::uint64_t maxPixels, std::string* error);

// The largest denominator (1, 2, 4, 8) whose scaled picture still has a side >= hint.
int JpegScaleDenomForHint(int width, int height, int hint);

// Why a JPEG's coded data cannot be trusted: cut short or damaged somewhere (empty when every
// block decodes cleanly, or when the file is no JPEG the decoder starts on). The data is
// decoded at an eighth of its size, which reads every coded block at little cost; for a
// picture whose decoder stopped at the first warning it gave.
std::string JpegDataProblem(const std::uint8_t* data, std::size_t size);

} // namespace tess
