#include "CellFiles.h"

#include "base/AtomicFile.h"
#include "base/Text.h"
#include "imaging/ImageRead.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tess::cli {

bool IsPictureName(const std::string& name) {
    static const char* own[] = {".bmp", ".dib", ".tif", ".tiff", ".jpe", ".jfif", ".gif", ".afi", ".vst", ".pcc"};
    std::string ext = std::filesystem::path(name).extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext.empty()) return false;
    for (const char* e : own)
        if (ext == e) return true;
    return IsFreeImageExtension(name);
}

bool CellFiles(const std::string& source, std::vector<std::string>& files, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(source, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(source, ec)) {
            if (entry.is_regular_file(ec) && IsPictureName(entry.path().filename().string()))
                files.push_back(entry.path().string());
        }
        if (ec) {
            error = "cannot read the folder \"" + source + "\": " + ec.message();
            return false;
        }
        std::sort(files.begin(), files.end());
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
