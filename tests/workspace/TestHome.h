// A throw-away folder per test, and small file helpers.
#pragma once

#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tess::test {

using TempHome = TTempFolder;

// Reads the whole file as raw bytes; a missing file gives an empty string.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates the parent folders first; binary mode keeps line endings exactly as given.
inline void WriteAll(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// symlink_status makes a link count as existing even when its target is gone.
inline bool Exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

} // namespace tess::test
