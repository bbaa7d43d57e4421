// The one folder scan that turns a folder into cell image files, used by the main window's
// " Add Dir" and "Load Tile palette" and by tessarion-cli's --cells DIR.
#pragma once

#include <string>
#include <vector>

namespace tess {

// Whether the scan takes a file by its extension (upper-cased): the picture formats of the
// program's own loader and of the camera, raw and FreeImage lists. ".MOS" is among the camera
// formats, so project files in a scanned folder are taken as well.
bool IsCellImageExtension(const std::string& fileName);

// The cell image files of a folder: its files in name order, then, when subFolders is set,
// each sub-folder in name order the same way (a folder's files before its sub-folders').
// Links to folders are never followed, so a link loop cannot make the scan endless; links
// to files are taken like files. A folder that cannot be read adds nothing.
std::vector<std::string> ScanCellImageFolder(const std::string& folder, bool subFolders);

} // namespace tess
