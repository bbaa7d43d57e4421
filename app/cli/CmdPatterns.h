#pragma once

namespace tess::cli {

// `patterns [FOLDER] [--overwrite]`: writes the shipped pattern definitions into FOLDER
// (default: the work folder's "Pat" folder) and lists the files.
int RunPatterns(int argc, char** argv);

} // namespace tess::cli
