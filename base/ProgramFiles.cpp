/*
 * Decides whether a render may overwrite an existing file. WhyNotReplace stats the path and checks
 * the picture extension of both the given name and its canonical target. It then asks
 * IsProgramOwnFile, which matches the own extensions, the work folder's log and the folders from
 * OwnFolders. Folder tests go through CanonicalPath, so relative paths, "." and ".." and links
 * compare as one path.
 */
#include "base/ProgramFiles.h"

#include "base/DataFolder.h"
#include "base/ImageFormats.h"
#include "base/WorkFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace fs = std::filesystem;

namespace {

std::string CacheHome() {
    const char* v = std::getenv("XDG_CACHE_HOME");
    if (v && *v == '/') return v;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.cache";
}

// The folders whose files all belong to the program.
std::vector<std::string> OwnFolders() {
    // WorkFolder ends with "/", so the sub-folder names are appended directly; the temporary entry
    // is the same path PrivateCacheFolder tries first.
    const std::string work = WorkFolder();
    std::vector<std::string> folders = {
        UserConfigHome() + "/Quorvane",
        TempFolder() + "/tessarion-" + std::to_string(::geteuid()),
        CacheHome() + "/tessarion",
        DataFolder(),
    };
    for (const char* sub : {"Undo", "Data", "Template", "Pat", "Grids", "Images/chars"}) folders.push_back(work + sub);
    return folders;
}

// Extensions of the program's own files (none of them a picture's).
constexpr std::string_view kOwnExtensions[] = {".lng", ".mos", ".mot", ".mpd", ".grid", ".il", ".mem", ".cmp", ".conf"};

} // namespace

std::string CanonicalPath(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    // Each step falls back instead of failing: a path that cannot be made absolute is used as
    // given, and when weakly_canonical fails the path is only normalised lexically, without
    // following links.
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = fs::path(path);
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    if (ec) canonical = absolute.lexically_normal();
    // Trailing separators are dropped but a lone "/" is kept, so "/a/b/" and "/a/b" compare equal.
    std::string out = canonical.string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool PathInsideFolderCanonical(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    const std::string p = CanonicalPath(path), f = CanonicalPath(folder);
    if (f.empty() || p.empty()) return false;
    if (p == f) return true;
    // The separator stops "/a/bc" from counting as inside "/a/b"; the root is its own prefix
    // because "//" would never match a canonical path.
    const std::string prefix = f == "/" ? f : f + "/";
    return p.compare(0, prefix.size(), prefix) == 0;
}

bool IsWrittenPictureName(const std::string& fileName) { return ImageFormatOfName(fileName) != TImageFormat::Other; }

bool IsProgramOwnFile(const std::string& path) {
    // The extension test needs no file system access and catches own files anywhere, before any
    // path is resolved.
    const std::string ext = LowerFileExtension(path);
    for (std::string_view own : kOwnExtensions)
        if (ext == own) return true;
    const std::string canonical = CanonicalPath(path);
    if (canonical == CanonicalPath(WorkFolder() + "log.txt")) return true;
    for (const std::string& folder : OwnFolders())
        if (PathInsideFolderCanonical(canonical, folder)) return true;
    return false;
}

std::string WhyNotReplace(const std::string& path) {
    struct stat st {};
    // A missing path, one stat cannot reach, or a folder gives no reason: only an existing
    // non-folder can be refused here.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return {};
    const std::string real = CanonicalPath(path);
    // stat followed links, so both the link's own name and its target's name must be picture
    // names: "out.png" leading to "notes.txt" is refused.
    if (!IsWrittenPictureName(path) || !IsWrittenPictureName(real))
        return "\"" + path + "\" exists and is not a picture: a render replaces only .bmp, .jpg, .png and .tif files";
    if (IsProgramOwnFile(real))
        return "\"" + path + "\" is one of the program's own files: a render does not replace it";
    return {};
}

} // namespace tess
