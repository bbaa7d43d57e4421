/*
 * Pins TZ to UTC so that LocalTimeText gives a known text for a fixed time_t, then checks two
 * formats and an empty format. LocalTimeStamp is checked only for its length.
 */
#include "base/TimeStamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(TimeStamp, WritesTheLocalTimeInTheFormatAsked) {
    const char* old = std::getenv("TZ");
    const std::string kept = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t when = 1700000000; // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(tess::LocalTimeText("%Y-%m-%d %H:%M:%S", when), "2023-11-14 22:13:20");
    EXPECT_EQ(tess::LocalTimeText("%Y:%m:%d %H:%M:%S", when), "2023:11:14 22:13:20");
    EXPECT_EQ(tess::LocalTimeText("", when), "");
    EXPECT_EQ(tess::LocalTimeStamp().size(), std::string("2023-11-14 22:13:20").size());
    // The caller's TZ is put back, or unset if it was unset, and tzset rereads it so that later
    // code sees the original zone.
    if (old) setenv("TZ", kept.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

} // namespace
