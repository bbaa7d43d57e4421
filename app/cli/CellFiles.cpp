#include "CellFiles.h"

#include "base/AtomicFile.h"
#include "base/CellFolderScan.h"
#include "base/Text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tess::cli {

namespace {
// Longer than any path the system opens (PATH_MAX is 4096 with its terminating NUL).
constexpr std::size_t kMaxListEntry = 4096;
} // namespace

bool CellFiles(const std::string& source, std::vector<std::string>& files, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(source, ec)) {
        // The same scan as the window's " Add Dir", without sub-folders.
        files = ScanCellImageFolder(source, false);
    } else {
        // Only a regular file is read as a list: a FIFO would wait for a writer for ever.
        std::string why;
        std::FILE* in = OpenRegularFileStream(source, &why);
        if (!in) {
            error = "\"" + source + "\" is neither a folder nor a readable list file (" + why + ")";
            return false;
        }
        // Line by line: a list of a million names is never held twice. A name longer than any
        // path is kept cut (it names no file, so it is counted with the unreadable ones), as is
        // one holding a NUL byte (no file name can).
        const bool read = ReadLines(in, kMaxListEntry, [&files](std::string_view line, bool) {
            if (!line.empty()) files.emplace_back(line);
            return true;
        });
        std::fclose(in);
        if (!read) {
            error = "\"" + source + "\" could not be read to its end";
            files.clear();
            return false;
        }
        files.shrink_to_fit();
    }
    if (files.empty()) {
        error = "no cell image files in \"" + source + "\"";
        return false;
    }
    return true;
}

} // namespace tess::cli
