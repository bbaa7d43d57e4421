// The parts of a path's name, and what stands at a path.
//
// A name's extension starts at the last "." of its own name (never of a folder): "/a/my.photos/
// mosaic" has none. A name's leading dot marks a hidden file, not an extension: ".profile" has
// none either. Both "/" and "\" separate folders (lists made on Windows keep "\").
#pragma once

#include <string>
#include <string_view>

namespace tess {

// The name after the last folder separator (the whole path when there is none).
std::string FileNameOf(std::string_view path);
// The extension with its dot, as written ("" when the name has none).
std::string ExtensionOf(std::string_view path);
// The path without its extension: folders and the name's stem.
std::string WithoutExtension(std::string_view path);
// The name without folders and extension.
std::string StemOf(std::string_view path);

// Something exists at the path (a file, a folder, a device; a link is followed).
bool FileExists(const std::string& path);
// A regular file is at the path (a link to one counts); false for a folder, a FIFO, nothing.
bool IsRegularFile(const std::string& path);
// A folder is at the path (a link to one counts).
bool IsFolder(const std::string& path);

} // namespace tess
