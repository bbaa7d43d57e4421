#pragma once

#include <string>

namespace tess {

// The version of the loaded FreeType library, which draws the glyphs of text mosaics.
std::string FreeTypeVersion();

} // namespace tess
