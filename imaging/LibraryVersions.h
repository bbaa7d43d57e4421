// The versions of the picture libraries this program runs with, for `--version` and bug reports.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tess {

// Name and version of libjpeg-turbo, libpng, libtiff, zlib and FreeImage, in that order.
// Versions are the loaded libraries' own where they can tell (libjpeg-turbo only says its
// version at build time).
std::vector<std::pair<std::string, std::string>> ImageLibraryVersions();

} // namespace tess
