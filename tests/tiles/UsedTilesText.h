// The text of a used-tiles list ("Img_Used.txt") as a render writes it, for the tile windows'
// tests.
#pragma once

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

} // namespace tess::testing_tiles
