#include "CellFiles.h"

#include "base/AtomicFile.h"
#include "base/CellFolderScan.h"
#include "base/Text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tess::cli {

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
        std::string text;
        char buf[65536];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, in)) text.append(buf, n);
        std::fclose(in);
        for (std::string& line : SplitLines(text))
            if (!line.empty()) files.push_back(std::move(line));
    }
    if (files.empty()) {
        error = "no cell image files in \"" + source + "\"";
        return false;
    }
    return true;
}

} // namespace tess::cli
