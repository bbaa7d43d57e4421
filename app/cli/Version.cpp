/*
 * Builds the --version text: the program line, then the image libraries' name and version pairs
 * followed by FreeType, one per line.
 */
#include "Version.h"

#include "engine/text/FontLibraryVersion.h"
#include "imaging/LibraryVersions.h"

#ifndef TESS_VERSION
#error "TESS_VERSION (the project's version) comes from the build"
#endif

namespace tess::cli {

std::string VersionText() {
    std::string text = std::string("tessarion-cli ") + TESS_VERSION + "\n";
    auto libraries = ImageLibraryVersions();
    libraries.emplace_back("FreeType", FreeTypeVersion());
    for (const auto& [name, version] : libraries) text += name + " " + version + "\n";
    return text;
}

} // namespace tess::cli
