/*
 * Registers this program with the user's desktop for its two file types, through three files under
 * the given data and config folders. A shared-mime-info package names the types and their globs, a
 * desktop entry names the program and the types it opens, and mimeapps.list makes that entry the
 * default for them. AssociateFiles writes all three, and RemoveFileAssociations takes the entry
 * back out of mimeapps.list and unlinks the other two. Both then run the desktop's cache tools
 * through the given command runner.
 */
#include "workspace/FileAssociations.h"
#include "base/Text.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "base/WorkFolder.h"
#include "base/ReadFile.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace tess {

namespace {

// The two types this program registers; IsOurMimeType and the mimeapps.list edit look only at
// these.
const char* const kMimeTypes[] = {MosaicMimeType, TemplateMimeType};

// Everything before the last '/' of the path.
std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// Replaces a whole file in its folder, made when missing. The desktop reads these files: a new
// one is readable by all, not writable by others.
bool WriteDesktopFile(const std::string& path, const std::string& text) {
    return MakeFolders(Folder(path)) && WriteFileAtomic(path, text, nullptr, 0644);
}

bool IsOurMimeType(const std::string& key) {
    for (const char* t : kMimeTypes)
        if (key == t) return true;
    return false;
}

// Rewrites mimeapps.list: in [Default Applications] our MIME types get (adding) or lose
// (removing) our desktop entry; every other line stays as it was.
bool EditMimeAppsList(const std::string& path, bool add) {
    const TFileText file = ReadWholeFile(path);
    const bool exists = file.Ok;
    const std::string& text = file.Text;
    // A missing file has nothing to remove, and adding starts from an empty list.
    if (!exists && !add) return true;
    std::vector<std::string> lines = exists ? SplitLines(text) : std::vector<std::string>{};

    std::vector<std::string> out;
    bool inDefaults = false;
    bool sawDefaults = false;
    // Appends one "type=entry;" line for each of our types, only when adding; it runs at the end
    // of every [Default Applications] section.
    auto addOurs = [&] {
        if (!add) return;
        for (const char* t : kMimeTypes) out.push_back(std::string(t) + "=" + DesktopEntryName + ";");
    };
    for (const std::string& line : lines) {
        // A section header closes the one before it, so our lines go at the end of a defaults
        // section, just before the next header.
        if (!line.empty() && line[0] == '[') {
            if (inDefaults) addOurs();
            inDefaults = line == "[Default Applications]";
            if (inDefaults) sawDefaults = true;
            out.push_back(line);
            continue;
        }
        auto eq = line.find('=');
        if (inDefaults && eq != std::string::npos && IsOurMimeType(line.substr(0, eq))) {
            // When adding, a line already naming our type is dropped whatever it lists, so the
            // section ends with exactly one line per type.
            if (add) continue; // replaced by our entry at the end of the section
            // Keep other applications named for the type.
            std::string rest;
            // e.g. "type=other.desktop;ours;" keeps "type=other.desktop;", and a line that named
            // only our entry is left out.
            std::istringstream apps(line.substr(eq + 1));
            std::string app;
            while (std::getline(apps, app, ';'))
                if (!app.empty() && app != DesktopEntryName) rest += app + ";";
            if (!rest.empty()) out.push_back(line.substr(0, eq + 1) + rest);
            continue;
        }
        out.push_back(line);
    }
    if (inDefaults) addOurs();
    // With no defaults section at all, one is appended holding our lines.
    if (!sawDefaults && add) {
        out.push_back("[Default Applications]");
        addOurs();
    }
    std::string result;
    for (const std::string& l : out) result += l + "\n";
    // The rebuilt text ends every line with "\n"; when it equals the file exactly, nothing is
    // written.
    if (exists && result == text) return true;
    return WriteDesktopFile(path, result);
}

// Escapes the four characters that matter in element text and in double-quoted attributes; an
// apostrophe passes unchanged.
std::string XmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

void RefreshDesktopCaches(const TDesktopFolders& f, const TCommandRunner& run) {
    // Each tool runs only when it is found in PATH, and its outcome is not checked.
    if (!FindInPath("update-mime-database").empty()) run({"update-mime-database", f.DataHome + "/mime"});
    if (!FindInPath("update-desktop-database").empty())
        run({"update-desktop-database", f.DataHome + "/applications"});
}

} // namespace

TDesktopFolders UserDesktopFolders() { return {UserDataHome(), UserConfigHome()}; }

std::string DesktopEntryPath(const TDesktopFolders& f) { return f.DataHome + "/applications/" + DesktopEntryName; }
std::string MimePackagePath(const TDesktopFolders& f) { return f.DataHome + "/mime/packages/tessarion.xml"; }
std::string MimeAppsListPath(const TDesktopFolders& f) { return f.ConfigHome + "/mimeapps.list"; }

// e.g. the path /p$q first becomes "/p\$q" in quotes, then the backslash is doubled to "/p\\$q";
// /a%b becomes "/a%%b".
std::string QuoteExecArgument(const std::string& path) {
    // Exec quoting: inside double quotes, '"', '`', '$' and '\' take a backslash; '%' is
    // doubled. Then the desktop file's own string escaping doubles every backslash.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string DesktopEntryText(const std::string& programPath) {
    std::string text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Tessarion\n";
    text += "Comment=Build mosaic pictures\n";
    // The %f field code passes the opened file's path as one argument.
    text += "Exec=" + QuoteExecArgument(programPath) + " %f\n";
    text += "Icon=tessarion\n"; // the installed package's icon
    text += "Terminal=false\n";
    text += "Categories=Graphics;\n";
    text += std::string("MimeType=") + MosaicMimeType + ";" + TemplateMimeType + ";\n";
    return text;
}

std::string MimePackageText() {
    struct Type {
        const char* mime;
        const char* comment;
        const char* glob;
    };
    const Type types[] = {{MosaicMimeType, "Tessarion mosaic File", "*.mos"},
                          {TemplateMimeType, "Tessarion template File", "*.mot"}};
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const Type& t : types) {
        text += std::string("  <mime-type type=\"") + t.mime + "\">\n";
        text += "    <comment>" + XmlEscape(t.comment) + "</comment>\n";
        text += std::string("    <glob pattern=\"") + t.glob + "\"/>\n";
        text += "  </mime-type>\n";
    }
    text += "</mime-info>\n";
    return text;
}

// e.g. "/usr/bin/tessarion" checks "/usr/share/applications/" plus the entry name; a program
// directly below "/" gives false.
bool InstalledWithItsDesktopEntry(const std::string& programPath) {
    const auto slash = programPath.find_last_of('/');
    if (slash == std::string::npos) return false;
    const std::string bin = programPath.substr(0, slash);
    const auto up = bin.find_last_of('/');
    if (up == std::string::npos) return false;
    return FileExists(bin.substr(0, up) + "/share/applications/" + DesktopEntryName);
}

bool AssociateFiles(const TDesktopFolders& f, const std::string& programPath, const TCommandRunner& run) {
    // Only an absolute path without line breaks can go into the entry's Exec line.
    if (programPath.empty() || programPath[0] != '/' || programPath.find_first_of("\n\r") != std::string::npos) {
        LogError("AssociateFiles", "the program path cannot be used: " + programPath);
        return false;
    }
    // An installed program has its menu entry and file types from its package: a copy for one
    // user would hide the package's and outlive its removal.
    if (InstalledWithItsDesktopEntry(programPath)) return true;
    // Written in the order package, entry, list; the first failure stops the rest, and files
    // already written stay in place.
    bool ok = WriteDesktopFile(MimePackagePath(f), MimePackageText()) &&
              WriteDesktopFile(DesktopEntryPath(f), DesktopEntryText(programPath)) &&
              EditMimeAppsList(MimeAppsListPath(f), true);
    if (!ok) {
        LogError("AssociateFiles", "cannot write the file associations below " + f.DataHome);
        return false;
    }
    RefreshDesktopCaches(f, run);
    return true;
}

bool RemoveFileAssociations(const TDesktopFolders& f, const TCommandRunner& run) {
    bool ok = EditMimeAppsList(MimeAppsListPath(f), false);
    for (const std::string& p : {MimePackagePath(f), DesktopEntryPath(f)})
        if (unlink(p.c_str()) != 0 && FileExists(p)) ok = false;
    if (!ok) LogError("RemoveFileAssociations", "cannot remove the file associations below " + f.DataHome);
    // The caches are refreshed even after a failure, so the desktop sees whatever was removed.
    RefreshDesktopCaches(f, run);
    return ok;
}

bool FilesAssociated(const TDesktopFolders& f) {
    // mimeapps.list is not consulted: both written files existing counts as associated.
    return FileExists(DesktopEntryPath(f)) && FileExists(MimePackagePath(f));
}

} // namespace tess
