/*
 * Keeps the movie window's frame list as path strings in byte order: every method that adds
 * entries sorts the whole vector afterwards, while Remove and Clear keep the existing order and so
 * need no sort. AddFolder and AddListFile only gather paths and hand them to AddFiles. Extensions
 * are matched by upper-casing a copy and looking it up in the fixed list.
 */
#include "outputs/MovieFrameList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace tess {

namespace fs = std::filesystem;

const std::vector<std::string>& MovieFrameExtensions() {
    static const std::vector<std::string> list = {".EMF", ".WMF", ".BMP", ".PNG", ".JPG", ".JPEG", ".AFI",
                                                  ".VST", ".TGA", ".PCC", ".PCX", ".TIF", ".TIFF", ".GIF"};
    return list;
}

bool IsMovieFrameName(const std::string& name) {
    std::string ext = fs::path(name).extension().string();
    // Upper-casing goes through unsigned char so bytes above 127 stay valid for std::toupper;
    // "a.png" gives ".PNG" and matches. A name with no extension gives "" and never matches.
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    const auto& list = MovieFrameExtensions();
    return std::find(list.begin(), list.end(), ext) != list.end();
}

std::string TMovieFrameList::CountText() const { return std::to_string(items_.size()) + " frames"; }

void TMovieFrameList::Sort() { std::stable_sort(items_.begin(), items_.end()); }

void TMovieFrameList::AddFiles(const std::vector<std::string>& files) {
    items_.insert(items_.end(), files.begin(), files.end());
    Sort();
}

int TMovieFrameList::AddFolder(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    // The error_code overloads make an unreadable folder, or an error partway through the walk,
    // end it quietly with what was found so far; unreadable sub-folders are skipped.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && IsMovieFrameName(it->path().string())) found.push_back(it->path().string());
    }
    AddFiles(found);
    return int(found.size());
}

void TMovieFrameList::Remove(int index) {
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
}

void TMovieFrameList::UseTheSame(int index, int times) {
    if (items_.empty()) return;
    // Any index out of range, including -1, falls back to the first item.
    if (index < 0 || index >= Count()) index = 0;
    const std::string picture = items_[std::size_t(index)];
    // Only the missing copies are added: a picture that occurs twice with times 5 gets 3 more, and
    // times at or below the current count adds none and removes none.
    const int have = int(std::count(items_.begin(), items_.end(), picture));
    if (times > have) items_.insert(items_.end(), std::size_t(times - have), picture);
    Sort();
}

bool TMovieFrameList::AddListFile(const std::string& listFile) {
    std::ifstream in(listFile);
    if (!in) return false;
    std::vector<std::string> files;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (!line.empty()) files.push_back(line);
    }
    AddFiles(files);
    return true;
}

} // namespace tess
