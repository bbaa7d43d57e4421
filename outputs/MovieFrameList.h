// The movie window's list of frame pictures: kept sorted by name, filled from files and folders
// and by repeating one picture.
#pragma once

#include <string>
#include <vector>

namespace tess {

// The extensions "Add Dir" takes (compared without case).
const std::vector<std::string>& MovieFrameExtensions();
bool IsMovieFrameName(const std::string& name);

class TMovieFrameList {
public:
    const std::vector<std::string>& Items() const { return items_; }
    int Count() const { return int(items_.size()); }
    // "{n} frames".
    std::string CountText() const;

    // "Add File(s)": the files as chosen.
    void AddFiles(const std::vector<std::string>& files);
    // "Add Dir": the pictures of a folder and its sub-folders; how many were added.
    int AddFolder(const std::string& folder);
    // "Remove": the item at `index` (nothing when there is none).
    void Remove(int index);
    // "Remove all".
    void Clear() { items_.clear(); }
    // "Use the same": the picture at `index` (the first when index is -1) is added until it
    // occurs `times` times in all.
    void UseTheSame(int index, int times);

    // A list file: one picture a line (blank lines skipped). False when it cannot be read.
    bool AddListFile(const std::string& listFile);

private:
    void Sort();
    std::vector<std::string> items_;
};

} // namespace tess
