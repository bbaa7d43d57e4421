#pragma once

#include <string>
#include <vector>

namespace tess::cli {

// Whether a file name has an extension the picture readers take.
bool IsPictureName(const std::string& name);

// The picture files of a folder in name order, or the non-empty lines of a list file.
// False with a readable reason when there is nothing to use.
bool CellFiles(const std::string& source, std::vector<std::string>& files, std::string& error);

} // namespace tess::cli
