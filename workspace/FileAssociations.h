// Opening ".mos" and ".mot" files with the program, as a Linux desktop does it: a desktop
// entry "tessarion.desktop", two MIME types described in a shared-mime-info file, and the
// entry made their default application in the user's "mimeapps.list". Everything is written
// for the user only; the desktop's caches are refreshed with update-mime-database and
// update-desktop-database when those programs exist.
#pragma once

#include "workspace/Platform.h"

#include <string>

namespace tess {

struct TDesktopFolders {
    std::string DataHome;   // $XDG_DATA_HOME
    std::string ConfigHome; // $XDG_CONFIG_HOME
};
TDesktopFolders UserDesktopFolders();

inline constexpr const char* MosaicMimeType = "application/x-tessarion-mosaic";
inline constexpr const char* TemplateMimeType = "application/x-tessarion-template";
inline constexpr const char* DesktopEntryName = "tessarion.desktop";

std::string DesktopEntryPath(const TDesktopFolders& f);   // DataHome/applications/tessarion.desktop
std::string MimePackagePath(const TDesktopFolders& f);    // DataHome/mime/packages/tessarion.xml
std::string MimeAppsListPath(const TDesktopFolders& f);   // ConfigHome/mimeapps.list

// The texts of the two files for a program path.
std::string DesktopEntryText(const std::string& programPath);
std::string MimePackageText();
// A program path quoted for the Exec key of a desktop entry.
std::string QuoteExecArgument(const std::string& path);

// True when the program lies beside an installed desktop entry of its own
// (PREFIX/bin/tessarion with PREFIX/share/applications/tessarion.desktop): a package's.
bool InstalledWithItsDesktopEntry(const std::string& programPath);
// Associates both extensions with the program; false (and logged) when a file could not be
// written or the program path cannot be used. An installed program writes nothing: its
// package associates the types.
bool AssociateFiles(const TDesktopFolders& f, const std::string& programPath, const TCommandRunner& run = RunCommand);
// Removes what AssociateFiles wrote: our entries in mimeapps.list (other applications'
// entries stay), then the MIME description and the desktop entry.
bool RemoveFileAssociations(const TDesktopFolders& f, const TCommandRunner& run = RunCommand);
// True when the desktop entry and the MIME description are in place.
bool FilesAssociated(const TDesktopFolders& f);

} // namespace tess
