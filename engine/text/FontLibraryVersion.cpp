/*
 * Reports the FreeType version by starting a library instance and asking it. When the library
 * cannot start, it reports the version of the headers it was built with instead.
 */
#include "engine/text/FontLibraryVersion.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace tess {

std::string FreeTypeVersion() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return std::to_string(FREETYPE_MAJOR) + "." + std::to_string(FREETYPE_MINOR) + "." +
               std::to_string(FREETYPE_PATCH);
    }
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    FT_Done_FreeType(library);
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

} // namespace tess
