/*
 * Keeps the settings file as an in-memory map of names to unescaped values, and reloads it in
 * Refresh only when the file's inode, size or nanosecond modification time differ from the stamp
 * of the last read or write. Get and both Set overloads call Refresh before they use the map, so
 * each sees values another process wrote. Set changes the map and rewrites the whole file through
 * WriteAll only when the map actually changed, and it restores the earlier map if the write fails.
 * TUserSettings reads each value through Get and turns missing or out-of-range text into a
 * default.
 */
#include "workspace/Settings.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "base/WorkFolder.h"
#include "base/ReadFile.h"
#include "base/Numbers.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <sys/stat.h>

namespace tess {

namespace {

// The backslash is doubled first, so Unescape can tell a written backslash from an escape: a value
// made of a backslash and the letter n is written as three characters and reads back unchanged.
std::string Escape(const std::string& v) {
    std::string out;
    for (char c : v) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A backslash as the last character has nothing to escape and is kept as it is. Any
        // escaped character other than n or r stands for itself, so a doubled backslash gives one.
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        char n = v[++i];
        out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return out;
}

// Refresh could not read such a name back: a '#' line is skipped as a comment, the first '=' ends
// the name, and a line break splits the line. So Set refuses the name.
bool ValidName(const std::string& name) {
    if (name.empty() || name[0] == '#') return false;
    for (char c : name)
        if (c == '=' || c == '\n' || c == '\r') return false;
    return true;
}

void RegistryError(const char* what, const std::string& name) {
    Log(std::string("REGISTRY ERROR: ") + what + ", " + name);
}

} // namespace

TSettingsStore::TSettingsStore(std::string path) : path_(std::move(path)) {}

TSettingsStore::LoadResult TSettingsStore::Refresh() {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) {
        // Only a missing file counts as an empty store. Any other stat error keeps the old map and
        // stamp and reports Failed.
        if (errno != ENOENT) return LoadResult::Failed;
        values_.clear();
        // The default stamp has mtimeNs -1, so a file that is created later never matches it and
        // is read.
        stamp_ = {};
        return LoadResult::Missing;
    }
    // The atomic rename changes the inode, and the time is in nanoseconds: tv_sec 10 and tv_nsec 5
    // give 10000000005.
    Stamp now{std::uint64_t(st.st_ino), std::uint64_t(st.st_size),
              std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    if (now == stamp_) return LoadResult::Loaded;

    const TFileText file = ReadWholeFile(path_);
    if (!file) return LoadResult::Failed;
    const std::string& text = file.Text;

    // The map is replaced as a whole, so a name removed from the file disappears. A failed read
    // just above keeps the old map.
    values_.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::size_t eq = line.find('=');
        // Only the first '=' splits the line, so a value may hold '='. Of duplicate names, the
        // last line wins.
        if (eq == std::string::npos || eq == 0) continue;
        values_[line.substr(0, eq)] = Unescape(line.substr(eq + 1));
    }
    stamp_ = now;
    return LoadResult::Loaded;
}

std::string TSettingsStore::Get(const std::string& name) {
    LoadResult r = Refresh();
    if (r == LoadResult::Failed) {
        RegistryError("GetRegPrem", name);
        return {};
    }
    if (r == LoadResult::Missing) {
        // Reading creates the place the values live in, as the first write will need it.
        auto slash = path_.find_last_of('/');
        // Skips a path with no folder or one directly below the root (slash at 0). A folder that
        // cannot be made is logged and gives the empty string.
        if (slash != std::string::npos && slash > 0 && !MakeFolders(path_.substr(0, slash))) {
            RegistryError("GetRegPrem", name);
            return {};
        }
    }
    auto it = values_.find(name);
    // An unknown name, like a failed read, gives the empty string, so "!= \"0\"" settings read as
    // on.
    return it == values_.end() ? std::string() : it->second;
}

bool TSettingsStore::Set(const std::string& name, const std::string& value) { return Set({{name, value}}); }

bool TSettingsStore::Set(const std::vector<std::pair<std::string, std::string>>& values) {
    // Every name is checked before anything is read or changed, so one bad name rejects the whole
    // batch.
    for (const auto& [name, value] : values)
        if (!ValidName(name)) {
            RegistryError("SetRegPrem", name);
            return false;
        }
    if (Refresh() == LoadResult::Failed) {
        for (const auto& [name, value] : values) RegistryError("SetRegPrem", name);
        return false;
    }
    // The copy serves both to detect a no-op and to roll back after a failed write.
    const std::map<std::string, std::string> before = values_;
    for (const auto& [name, value] : values) values_[name] = value;
    // Unchanged values skip the write and still count as stored.
    if (values_ == before || WriteAll()) return true;
    values_ = before;
    for (const auto& [name, value] : values) RegistryError("SetRegPrem", name);
    return false;
}

bool TSettingsStore::WriteAll() {
    auto slash = path_.find_last_of('/');
    // A path with no slash is written in the current folder.
    const std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash);
    if (!MakeFolders(folder)) return false;

    // Refresh skips this line because it starts with '#'.
    std::string text = "# Tessarion settings: one Name=Value line each; \\\\, \\n and \\r are escaped.\n";
    for (const auto& [name, value] : values_) text += name + "=" + Escape(value) + "\n";

    // The values may name the user's folders and files: a new file is for this user only.
    if (!WriteFileAtomic(path_, text, nullptr, 0600)) return false;
    // Stamping our own write keeps the next Refresh from reading it back. If stat fails, the old
    // stamp stays and the file is simply read again.
    struct stat st {};
    if (stat(path_.c_str(), &st) == 0)
        stamp_ = {std::uint64_t(st.st_ino), std::uint64_t(st.st_size),
                  std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return true;
}

std::string setting::SourceImage(int index) { return "Source_Image_" + std::to_string(index); }

const std::vector<std::string>& DelimiterItems() {
    static const std::vector<std::string> items = {",", ";", ":", "TAB", "-", "+", "|", "~", "#"};
    return items;
}

char DelimiterChar(int index) {
    const auto& items = DelimiterItems();
    // An index outside the list gives ';', the same character as the default index 1.
    if (index < 0 || index >= int(items.size())) return ';';
    return items[std::size_t(index)] == "TAB" ? '\t' : items[std::size_t(index)][0];
}

namespace {
int IntInRange(TSettingsStore& s, const char* name, int lo, int hi, int fallback) {
    const auto v = ParseInteger<int>(s.Get(name));
    // A value ParseInteger rejects, or one outside [lo, hi], gives the fallback.
    return v && *v >= lo && *v <= hi ? *v : fallback;
}
} // namespace

int TUserSettings::Priority() { return IntInRange(store, setting::Priority, 1, 3, 2); }
bool TUserSettings::UseExternalView() { return store.Get(setting::UseExternalView) != "0"; }
bool TUserSettings::UsePreviewProgress() {
    std::string v = store.Get(setting::UsePreviewProgress);
    // Unlike its neighbours, any text other than empty or "1" turns this off, so "yes" is off.
    return v.empty() || v == "1";
}
int TUserSettings::TiffCompressIndex() { return IntInRange(store, setting::TiffCompress, 0, 3, 0); }
int TUserSettings::JpegQuality() { return IntInRange(store, setting::JpegCompress, 1, 100, 100); }
bool TUserSettings::JpegProgressive() { return store.Get(setting::JpegProgressive) != "0"; }
bool TUserSettings::ClearCacheOnExit() { return store.Get(setting::ClearJpegCache) == "1"; }
bool TUserSettings::UndoRedo() { return store.Get(setting::RegUndoRedo) != "0"; }
bool TUserSettings::UndoRedoReset() { return store.Get(setting::RegUndoRedoReset) == "1"; }
bool TUserSettings::UndoRedoPreview() { return store.Get(setting::RegUndoRedoPreview) != "0"; }
bool TUserSettings::Associate() { return store.Get(setting::RegAssociate) != "0"; }
bool TUserSettings::InMemoryRender() { return store.Get(setting::InMemoryRender) != "0"; }
int TUserSettings::DelimiterIndex() {
    // The upper bound follows the list: nine items allow 0 to 8.
    return IntInRange(store, setting::Delimiter, 0, int(DelimiterItems().size()) - 1, 1);
}
char TUserSettings::Delimiter() { return DelimiterChar(DelimiterIndex()); }
int TUserSettings::GridSize() { return IntInRange(store, setting::GridSize, 5, 30, 15); }
bool TUserSettings::ShowWizard() { return store.Get(setting::ShowWizard) != "0"; }

} // namespace tess
