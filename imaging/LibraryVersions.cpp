/*
 * Gathers the names and versions of the linked picture libraries, asking each library at run time
 * where it has a call and, for the JPEG library, using its build-time macros instead.
 */
#include "imaging/LibraryVersions.h"

#include <FreeImage.h>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

namespace tess {

namespace {

// libtiff answers with a banner ("LIBTIFF, Version 4.5.0\nCopyright ..."): the number only.
std::string TiffVersion() {
    const std::string banner = TIFFGetVersion();
    const std::string key = "Version ";
    const std::size_t at = banner.find(key);
    // Without the "Version " key, the whole first line of the banner is returned.
    if (at == std::string::npos) return banner.substr(0, banner.find('\n'));
    const std::size_t from = at + key.size();
    // The number ends at the next space or newline; when neither follows, the length wraps and
    // substr takes the rest.
    return banner.substr(from, banner.find_first_of(" \n", from) - from);
}

std::string JpegVersion() {
#ifdef LIBJPEG_TURBO_VERSION_NUMBER
    const int v = LIBJPEG_TURBO_VERSION_NUMBER; // MMMmmmppp
    char text[48];
    // For example, 3000002 with JPEG_LIB_VERSION 80 gives "3.0.2 (libjpeg 8.0 API)".
    std::snprintf(text, sizeof text, "%d.%d.%d (libjpeg %d.%d API)", v / 1000000, v / 1000 % 1000, v % 1000,
                  JPEG_LIB_VERSION / 10, JPEG_LIB_VERSION % 10);
    return text;
#else
    return "libjpeg " + std::to_string(JPEG_LIB_VERSION / 10) + "." + std::to_string(JPEG_LIB_VERSION % 10) + " API";
#endif
}

} // namespace

std::vector<std::pair<std::string, std::string>> ImageLibraryVersions() {
    return {
        {"libjpeg-turbo", JpegVersion()},
        {"libpng", png_get_libpng_ver(nullptr)},
        {"libtiff", TiffVersion()},
        {"zlib", zlibVersion()},
        {"FreeImage", FreeImage_GetVersion()},
    };
}

} // namespace tess
