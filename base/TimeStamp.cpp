/*
 * Formats a time as local time through strftime.
 */
#include "base/TimeStamp.h"

namespace tess {

std::string LocalTimeText(const char* format, std::time_t when) {
    std::tm local{};
    if (!localtime_r(&when, &local)) return {};
    char text[256];
    // strftime gives 0 when the text does not fit in 256 bytes, so an overlong result comes out as
    // "".
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

std::string LocalTimeText(const char* format) { return LocalTimeText(format, std::time(nullptr)); }

std::string LocalTimeStamp() { return LocalTimeText("%Y-%m-%d %H:%M:%S"); }

} // namespace tess
