/*
 * Splits paths into folder, name and extension on both "/" and "\", and asks stat what a path
 * names; every extension helper goes through ExtensionDot, so all agree on where an extension
 * starts.
 */
#include "base/Paths.h"

#include <sys/stat.h>

namespace tess {

namespace {

constexpr std::string_view kSeparators = "/\\";

// Where the extension's dot stands in the path; npos when the name has none.
std::size_t ExtensionDot(std::string_view path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot at the name's start or inside a folder is no extension: ".bashrc" and "a.d/file" have
    // none, "a.tar.gz" gives ".gz".
    if (dot == std::string_view::npos || dot <= nameStart) return std::string_view::npos;
    // ".." passes the test above, its second dot standing after the name's start.
    if (path.substr(nameStart) == "..") return std::string_view::npos; // the folder above
    return dot;
}

// An empty path is refused before stat, so every query answers false for it.
bool StatOf(const std::string& path, struct stat& st) { return !path.empty() && ::stat(path.c_str(), &st) == 0; }

} // namespace

std::string FileNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtensionOf(std::string_view path) {
    const std::size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

// With no extension, substr(0, npos) keeps the whole path.
std::string WithoutExtension(std::string_view path) { return std::string(path.substr(0, ExtensionDot(path))); }

std::string StemOf(std::string_view path) { return FileNameOf(WithoutExtension(path)); }

bool FileExists(const std::string& path) {
    struct stat st {};
    return StatOf(path, st);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return StatOf(path, st) && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return StatOf(path, st) && S_ISDIR(st.st_mode);
}

} // namespace tess
