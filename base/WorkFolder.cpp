/*
 * Works out the program's folders from environment variables, falling back to the home folder, and
 * creates them. Absolute XDG values and $TMPDIR are used with trailing slashes trimmed, and
 * relative ones are ignored. MakeFolders builds parents first by recursion. EnsurePrivateFolder
 * adds ownership and mode checks on the last folder, and PrivateCacheFolder applies these to two
 * candidates in turn.
 */
#include "base/WorkFolder.h"

#include "base/Log.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable and an empty one both give "", which callers treat as unset.
    return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    // With $HOME empty the password database is asked, and /tmp is the last resort.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string WithoutTrailingSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string WithTrailingSlash(std::string p) {
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}

// XDG base folders must be absolute; a relative value is ignored.
std::string XdgFolder(const char* var, const char* fallbackBelowHome) {
    std::string v = Env(var);
    if (!v.empty() && v[0] == '/') return WithoutTrailingSlash(v);
    return HomeFolder() + "/" + fallbackBelowHome;
}

} // namespace

std::string WorkFolder() {
    std::string home = Env("TESSARION_HOME");
    // $TESSARION_HOME is taken as written, even when relative; only a "/" is added.
    if (!home.empty()) return WithTrailingSlash(home);
    std::string docs = Env("XDG_DOCUMENTS_DIR");
    if (docs.empty() || docs[0] != '/') docs = HomeFolder() + "/Documents";
    return WithTrailingSlash(WithoutTrailingSlash(docs)) + "Tessarion/";
}

const std::vector<std::string>& WorkSubFolders() {
    static const std::vector<std::string> folders = {"Data", "Pat", "Images", "Images/chars",
                                                     "Out",  "Undo", "Grids", "Template"};
    return folders;
}

bool CreateWorkFolders(const std::string& workFolder) {
    bool ok = MakeFolders(workFolder);
    // MakeFolders runs before "&& ok", so every sub-folder is still tried after a failure.
    for (const std::string& sub : WorkSubFolders()) ok = MakeFolders(WithTrailingSlash(workFolder) + sub) && ok;
    return ok;
}

std::string SettingsFilePath() { return UserConfigHome() + "/Quorvane/Tessarion.conf"; }
std::string UserConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string UserDataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string TempFolder() {
    std::string t = Env("TMPDIR");
    if (t.empty() || t[0] != '/') return "/tmp";
    return WithoutTrailingSlash(t);
}

bool MakeFolders(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    std::string p = WithoutTrailingSlash(path);
    struct stat st {};
    // An existing path answers at once: true only for a folder, so a file in the way fails.
    if (stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    auto slash = p.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(p.substr(0, slash))) return false;
    if (mkdir(p.c_str(), mode_t(mode)) == 0) return true;
    // Another process making the folder between stat and mkdir still counts as success.
    return errno == EEXIST && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EnsurePrivateFolder(const std::string& path) {
    std::string p = WithoutTrailingSlash(path);
    auto slash = p.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(p.substr(0, slash))) return false;
    if (mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat does not follow links, so a link at the path is refused, as is a folder owned by
    // another user.
    if (lstat(p.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
    // Group and other bits are removed; a mode already limited to the owner is left as is.
    if ((st.st_mode & 0077) != 0 && chmod(p.c_str(), 0700) != 0) return false;
    return true;
}

std::string PrivateCacheFolder() {
    const std::string candidates[] = {
        TempFolder() + "/tessarion-" + std::to_string(geteuid()),
        XdgFolder("XDG_CACHE_HOME", ".cache") + "/tessarion",
    };
    for (const std::string& c : candidates)
        if (EnsurePrivateFolder(c)) return c + "/";
    LogError("PrivateCacheFolder", "no private cache folder can be used: " + candidates[0] + ", " + candidates[1]);
    return {};
}

std::string ProgramPath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink does not end the text with a NUL, so its length n builds the string.
    if (n <= 0) return {};
    return std::string(buf, std::size_t(n));
}

} // namespace tess
