// Reading a whole file into memory.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace tess {

struct TFileText {
    bool Ok = false;
    bool TooLarge = false; // the file holds more than the bound: nothing was kept
    std::string Text;
    std::string Error; // why it could not be read
    explicit operator bool() const { return Ok; }
};

// The bytes of a regular file, at most maxBytes of them. A FIFO, a device or a folder is
// refused at once (reading one could block or never end); a file larger than the bound is
// refused with TooLarge, so a damaged or hostile file cannot take all memory.
TFileText ReadWholeFile(const std::string& path, std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

} // namespace tess
