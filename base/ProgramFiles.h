// Which existing files a render may replace, and where a path really lies.
//
// A render writes its picture under a name the user, a project or the command line gives. An
// existing file at that name is replaced only when its name is a picture's that the program
// writes (".bmp", ".jpg", ".png", ".tif" and their variants) and it is not one of the program's
// own files (settings, language files, templates, undo snapshots, caches, the shipped data),
// whoever named it: a downloaded project must not be able to turn "German.lng" or a notes file
// into a BMP.
//
// Folder checks compare canonical paths (absolute, "." and ".." resolved, links followed as far
// as the path exists), so "proj/x.mos" and "/home/u/proj/x.mos" lie in the same folder, and a
// link cannot make a file elsewhere look as if it were inside.
#pragma once

#include <string>

namespace tess {

// The canonical form of a path: absolute, links of its existing part followed, "." and ".."
// resolved, no trailing "/". Empty for an empty path.
std::string CanonicalPath(const std::string& path);

// True when `path` is `folder` itself or lies below it, both compared canonically.
bool PathInsideFolderCanonical(const std::string& path, const std::string& folder);

// True when the name's extension is that of a picture format the program writes.
bool IsWrittenPictureName(const std::string& fileName);

// True when the path (canonically) is one of the program's own files: anything in the
// settings folder, the private cache folders, the shipped data folder, or the work folder's
// "Undo", "Data", "Template", "Pat", "Grids" and "Images/chars" folders; a language file,
// project, template, pattern, grid, image list or cache file anywhere; the work folder's log.
bool IsProgramOwnFile(const std::string& path);

// Why a render must not write its picture at `path` (empty when it may): an existing file is
// replaced only when both its name and, for a link, the name of the file it leads to are a
// written picture's, and it is not one of the program's own files. A missing file may always
// be made.
std::string WhyNotReplace(const std::string& path);

} // namespace tess
