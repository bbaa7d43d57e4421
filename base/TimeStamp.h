// The local time as text: the stamps of logs, lists, reports and picture tags.
#pragma once

#include <ctime>
#include <string>

namespace tess {

// The local time `when` in strftime's `format` ("" when it cannot be converted).
std::string LocalTimeText(const char* format, std::time_t when);
// The same for now.
std::string LocalTimeText(const char* format);
// Now as "YYYY-MM-DD hh:mm:ss", the stamp of lists, logs and exports.
std::string LocalTimeStamp();

} // namespace tess
