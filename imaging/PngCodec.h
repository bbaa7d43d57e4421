// PNG through libpng: the header probe and the streaming writer (see ScanlineWriter.h).
// Decoding PNG pictures goes through FreeImage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/FastDIB.h"

namespace tess {

bool ProbePngHeader(const std::uint8_t* data, std::size_t size, int& width, int& height);

// Decodes a non-interlaced PNG row by row straight into an outWidth x outHeight 24-bit picture,
// each output pixel the mean of its box of source pixels (transparent pixels laid over the
// background, 0xRRGGBB). Memory is one source row and one output picture, whatever the
// picture's size. False with a reason for interlaced or damaged files.
bool DecodePngReduced(const std::uint8_t* data, std::size_t size, int outWidth, int outHeight, std::uint32_t background,
                      TFastDIB& out, std::string* error);

} // namespace tess
