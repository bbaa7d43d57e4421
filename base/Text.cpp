/*
 * Trimming, splitting a text in memory into lines, and reading a stream line by line with a bound
 * on each line. The bounded reader collects a line's first 256 bytes before asking maxLengthOf,
 * then keeps at most one byte past the bound.
 */
#include "base/Text.h"

#include <algorithm>
#include <cstdint>

namespace tess {

std::string_view TrimView(std::string_view text, std::string_view chars) {
    const std::size_t first = text.find_first_not_of(chars);
    // When the text holds only characters of chars, or is empty, the result is empty.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

std::string Trim(std::string_view text, std::string_view chars) { return std::string(TrimView(text, chars)); }

std::vector<std::string> SplitLines(std::string_view text, bool keepTrailingEmpty) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        std::string_view line = text.substr(start, last ? std::string_view::npos : end - start);
        // Without keepTrailingEmpty, the empty piece after a final LF or an empty text gives no
        // line: "a\n" is one line and "" is none.
        if (last && line.empty() && !keepTrailingEmpty) break;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (last) break;
        start = end + 1;
    }
    return lines;
}

bool ReadLines(std::FILE* in, std::size_t maxLength,
               const std::function<bool(std::string_view line, bool cut)>& line) {
    // The fixed bound is the per-line form with a function that ignores the line's start.
    return ReadLines(in, [maxLength](std::string_view) { return maxLength; }, line);
}

bool ReadLines(std::FILE* in, const std::function<std::size_t(std::string_view start)>& maxLengthOf,
               const std::function<bool(std::string_view line, bool cut)>& line) {
    // The bound of a line is asked for once its first bytes are there.
    constexpr std::size_t kStart = 256;
    std::string current;
    std::size_t limit = 0;
    bool limitKnown = false, overflow = false, first = true, pending = false;
    auto learnLimit = [&] {
        limit = maxLengthOf(current);
        limitKnown = true;
    };
    auto deliver = [&] {
        if (!limitKnown) learnLimit();
        // The "\r" is taken off only when nothing was skipped: after an overflow, the line's last
        // byte was dropped and the kept one is text.
        if (!overflow && !current.empty() && current.back() == '\r') current.pop_back();
        // With a bound of 5, "hello\r" keeps 6 bytes, loses its "\r" and is not cut; "hello!\r"
        // overflows, keeps "hello!" and is cut to "hello".
        const bool cut = overflow || current.size() > limit;
        if (cut) current.resize(std::min(current.size(), limit));
        const bool go = line(current, cut);
        current.clear();
        // Resetting limitKnown makes the next line ask maxLengthOf again.
        overflow = pending = limitKnown = false;
        return go;
    };
    char buffer[65536];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, in)) {
        std::string_view chunk(buffer, n);
        if (first) {
            first = false;
            if (chunk.substr(0, 3) == "\xEF\xBB\xBF") chunk.remove_prefix(3);
        }
        while (!chunk.empty()) {
            const std::size_t end = chunk.find('\n');
            std::string_view piece = chunk.substr(0, end);
            pending = true;
            // Until 256 bytes are collected the bound is unknown, so bytes are taken unchecked; a
            // shorter line learns its bound in deliver and is cut there.
            if (!limitKnown && current.size() < kStart) {
                const std::size_t take = std::min(piece.size(), kStart - current.size());
                current.append(piece.substr(0, take));
                piece.remove_prefix(take);
                if (current.size() >= kStart) learnLimit();
            }
            if (limitKnown) {
                // One byte beyond the bound is kept: it may be the "\r" of the line's end.
                const std::size_t keep = limit < SIZE_MAX ? limit + 1 : limit;
                const std::size_t room = keep > current.size() ? keep - current.size() : 0;
                if (piece.size() > room) overflow = true;
                current.append(piece.substr(0, room));
            }
            if (end == std::string_view::npos) break;
            // A false answer from line stops reading and still counts as success.
            if (!deliver()) return true;
            chunk.remove_prefix(end + 1);
        }
    }
    if (std::ferror(in)) return false;
    // A last line with no line break is delivered here; after a final "\n" pending is false, so no
    // empty line follows.
    if (pending) deliver();
    return true;
}

} // namespace tess

