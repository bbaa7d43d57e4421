#pragma once

#include <string>
#include <vector>

namespace tess::cli {

// The cell image files of a folder in name order (the window's folder scan, no sub-folders), or the non-empty lines of a list file.
// False with a readable reason when there is nothing to use.
bool CellFiles(const std::string& source, std::vector<std::string>& files, std::string& error);

} // namespace tess::cli
