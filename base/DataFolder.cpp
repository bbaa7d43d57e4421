/*
 * Picks the data folder by trying candidate places in a fixed order, the first that applies
 * winning. DataFolder gathers the places from the environment, the running program's path and the
 * build's macros; ChooseDataFolder only decides between them, so any set of places can be handed
 * to it.
 */
#include "base/DataFolder.h"

#include "base/WorkFolder.h"

#include <cstdlib>
#include <filesystem>

// Set by the build for this file only; a build that does not set them (the fuzz targets) has
// no source tree to prefer and looks in the usual prefix.
#ifndef TESS_BUILD_BIN_DIR
#define TESS_BUILD_BIN_DIR ""
#endif
#ifndef TESS_SOURCE_DATA_DIR
#define TESS_SOURCE_DATA_DIR ""
#endif
#ifndef TESS_INSTALL_DATA_DIR
#define TESS_INSTALL_DATA_DIR "/usr/share/tessarion"
#endif
#ifndef TESS_INSTALL_DATA_FROM_BIN
#define TESS_INSTALL_DATA_FROM_BIN "../share/tessarion"
#endif

namespace tess {

namespace fs = std::filesystem;

namespace {

// A lone "/" is kept: "/usr/share/" becomes "/usr/share", "/" stays "/".
std::string WithoutTrailingSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool SameFolder(const std::string& a, const std::string& b) {
    // Empty paths never count as the same folder, so a build whose build folder is empty never
    // prefers the source tree.
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

} // namespace

std::string ChooseDataFolder(const TDataFolderPlaces& places) {
    if (!places.Override.empty()) return WithoutTrailingSlash(places.Override);
    if (!places.SourceDataFolder.empty() && SameFolder(places.ProgramFolder, places.BuildProgramFolder))
        return WithoutTrailingSlash(places.SourceDataFolder);
    if (!places.ProgramFolder.empty() && !places.InstalledRelative.empty()) {
        // For example "/opt/t/bin" with "../share/tessarion" gives "/opt/t/share/tessarion", taken
        // only if that folder exists.
        const fs::path beside = (fs::path(places.ProgramFolder) / places.InstalledRelative).lexically_normal();
        if (IsFolder(beside.string())) return WithoutTrailingSlash(beside.string());
    }
    return WithoutTrailingSlash(places.InstalledAbsolute);
}

std::string DataFolder() {
    TDataFolderPlaces places;
    if (const char* env = std::getenv("TESSARION_DATA_DIR")) places.Override = env;
    const std::string program = ProgramPath();
    // Everything before the last "/"; a path with no "/" is kept whole.
    places.ProgramFolder = program.substr(0, program.find_last_of('/'));
    places.BuildProgramFolder = TESS_BUILD_BIN_DIR;
    places.SourceDataFolder = TESS_SOURCE_DATA_DIR;
    places.InstalledRelative = TESS_INSTALL_DATA_FROM_BIN;
    places.InstalledAbsolute = TESS_INSTALL_DATA_DIR;
    return ChooseDataFolder(places);
}

} // namespace tess
