#include "base/Text.h"

namespace tess {

std::vector<std::string> SplitLines(std::string_view text, bool keepTrailingEmpty) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        std::string_view line = text.substr(start, last ? std::string_view::npos : end - start);
        if (last && line.empty() && !keepTrailingEmpty) break;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (last) break;
        start = end + 1;
    }
    return lines;
}

} // namespace tess
