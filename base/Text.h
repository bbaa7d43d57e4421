// Text helpers every layer shares.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// Every ASCII white space, what std::isspace answers for in the "C" locale: the default of Trim.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
// The blanks within one line, spaces and tabs: for texts whose line breaks mean something.
inline constexpr std::string_view kBlanks = " \t";

// The text without the characters of `chars` at its start and end.
std::string_view TrimView(std::string_view text, std::string_view chars = kWhiteSpace);
std::string Trim(std::string_view text, std::string_view chars = kWhiteSpace);

// The lines of a text split at LF, a CR before the LF dropped (files made on Windows read the
// same). Without keepTrailingEmpty the text reads as std::getline reads it: an empty text has
// no lines and a final LF ends the last line. With it, every piece counts: "" is one empty
// line and "a\n" is "a" and "".
std::vector<std::string> SplitLines(std::string_view text, bool keepTrailingEmpty = false);

// Reads a text stream line by line without holding it whole. Each line, its "\n" or "\r\n"
// taken off, goes to `line` (a last line without a line break too); a line longer than
// maxLength is handed on cut to that length with cut = true, and the rest of it is skipped.
// A UTF-8 byte order mark at the very start is not part of the first line. `line` returns
// false to stop early. False when the stream could not be read to its end.
bool ReadLines(std::FILE* in, std::size_t maxLength,
               const std::function<bool(std::string_view line, bool cut)>& line);
// The same with a bound of each line's own: maxLengthOf gets the line's first bytes (up to
// 256, fewer for a shorter line) and answers how long that line may be.
bool ReadLines(std::FILE* in, const std::function<std::size_t(std::string_view start)>& maxLengthOf,
               const std::function<bool(std::string_view line, bool cut)>& line);

} // namespace tess
