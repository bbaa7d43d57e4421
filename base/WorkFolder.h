// Where the program keeps its files on this computer: the work folder in the user's documents,
// the per-user settings file, the private cache folder and the user's desktop data folders.
// Every layer needs some of these, so they live at the bottom.
#pragma once

#include "base/Paths.h"

#include <string>
#include <vector>

namespace tess {

// $TESSARION_HOME when set (tests and portable setups use it), else the documents folder
// ($XDG_DOCUMENTS_DIR, else ~/Documents) followed by "Tessarion". Ends with "/".
std::string WorkFolder();
// The sub-folders the program keeps below the work folder ("Data", "Pat", "Images",
// "Images/chars", "Out", "Undo", "Grids", "Template").
const std::vector<std::string>& WorkSubFolders();
// Creates the work folder and its sub-folders; false when one could not be made.
bool CreateWorkFolders(const std::string& workFolder);

// $XDG_CONFIG_HOME (else ~/.config) + "/Quorvane/Tessarion.conf".
std::string SettingsFilePath();
// $XDG_CONFIG_HOME, else ~/.config (no trailing "/").
std::string UserConfigHome();
// $XDG_DATA_HOME, else ~/.local/share (no trailing "/").
std::string UserDataHome();
// $TMPDIR, else /tmp (no trailing "/").
std::string TempFolder();

// A folder only this user can use, for the program's caches: "tessarion-<uid>" in the
// temporary folder, created with mode 0700. An existing one must be a real directory owned
// by this user (a wider mode is narrowed to 0700); when it is not, the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache) + "/tessarion" is used under the same rules. Ends with "/";
// empty (and logged) when neither can be used.
std::string PrivateCacheFolder();
// The rules above for one candidate path: creates it when missing and checks it.
bool EnsurePrivateFolder(const std::string& path);

// Creates a folder and its parents (mode 0777 before umask, or `mode` for the last one).
bool MakeFolders(const std::string& path, unsigned mode = 0777);
// The running program's full path (empty when unknown).
std::string ProgramPath();

} // namespace tess
