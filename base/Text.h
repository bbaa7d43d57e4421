// Text helpers every layer shares.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tess {

// The lines of a text split at LF, a CR before the LF dropped (files made on Windows read the
// same). Without keepTrailingEmpty the text reads as std::getline reads it: an empty text has
// no lines and a final LF ends the last line. With it, every piece counts: "" is one empty
// line and "a\n" is "a" and "".
std::vector<std::string> SplitLines(std::string_view text, bool keepTrailingEmpty = false);

} // namespace tess
