// TIFF through libtiff: the size probe, decoding to 24 bits, the streaming writer
// (see ScanlineWriter.h).
#pragma once

#include "imaging/FastDIB.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tess {

bool ProbeTiffHeader(const std::uint8_t* data, std::size_t size, int& width, int& height);

// First directory of the file, any layout libtiff's RGBA interface reads. Transparent
// pictures are composited over `background` (a pixel colour).
bool DecodeTiff(const std::uint8_t* data, std::size_t size, TFastDIB& out, std::uint64_t maxPixels,
                PixelColour background, std::string* error);

// TIFF compression tag and rows per strip for the writer's compression code; false for
// codes the writer does not know.
bool TiffCompressionTags(int code, int& compressionTag, int& rowsPerStrip);

} // namespace tess
