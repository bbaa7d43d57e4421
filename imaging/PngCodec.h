// PNG through libpng: the header probe and the streaming writer (see ScanlineWriter.h).
// Decoding PNG pictures goes through FreeImage.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tess {

bool ProbePngHeader(const std::uint8_t* data, std::size_t size, int& width, int& height);

} // namespace tess
