// What the tile windows' tests give them: a cell image list of the test's own, and the text of
// a used-tiles list ("Img_Used.txt") as a render writes it.
#pragma once

#include "windows/tools/TileHost.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tess::testing_tiles {

// The title, the total and one "{count} - {path}" line per tile.
inline std::string UsedList(const std::vector<std::pair<int, std::string>>& rows) {
    int total = 0;
    for (const auto& r : rows) total += r.first;
    std::string s = "List of used tiles\r\n\r\nTotal tiles count - " + std::to_string(total) + "\r\n\r\n";
    for (const auto& [n, p] : rows) s += std::to_string(n) + " - " + p + "\r\n";
    return s;
}

// Points the host at `list` as the main window's cell image list; removing a file takes its
// first entry, as the main window does.
inline void UseList(TTileHost& host, std::vector<std::string>& list) {
    host.CellImages = [&list] { return list; };
    host.RemoveCellImage = [&list](const std::string& p) {
        auto it = std::find(list.begin(), list.end(), p);
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    };
}

} // namespace tess::testing_tiles
