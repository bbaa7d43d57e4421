/*
 * Tests for the work log: a header line built from a clock in the current locale and time zone, a
 * sink that starts a new file with that header and appends each line with CR LF, "..." starting
 * the file afresh, and installation as the program's log sink. FixedClock keeps every header
 * identical, so expected contents are built from LogHeaderLine.
 */
#include "TestHome.h"

#include "workspace/LogFile.h"

#include <gtest/gtest.h>

#include <clocale>

namespace tess {
namespace {

using test::ReadAll;
using test::TempHome;

std::time_t FixedClock() { return 1700000000; }

TEST(LogFile, HeaderLineUsesTheLocalesDateAndTime) {
    // The C locale and UTC make the formatted date the same on every machine.
    std::setlocale(LC_TIME, "C");
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(LogHeaderLine(FixedClock()), "------------------ LOG - Tessarion - 11/14/23 22:13:20------------------");
}

TEST(LogFile, NewLogStartsWithTheHeaderAndLaterLinesAppend) {
    TempHome home;
    const std::string path = home / "log.txt";
    LogSink sink = WorkLogSink(path, FixedClock);
    sink("ERROR LoadBackImage3, cannot read");
    sink("second");
    const std::string header = LogHeaderLine(FixedClock());
    EXPECT_EQ(ReadAll(path), header + "\r\nERROR LoadBackImage3, cannot read\r\nsecond\r\n");
}

TEST(LogFile, ThreeDotsStartAFreshLog) {
    TempHome home;
    const std::string path = home / "log.txt";
    test::WriteAll(path, "old line\r\n");
    LogSink sink = WorkLogSink(path, FixedClock);
    sink("kept");
    // An existing file gets no header; lines are only appended.
    EXPECT_EQ(ReadAll(path), "old line\r\nkept\r\n");
    sink("...");
    sink("after");
    // "..." empties the file and starts it with a fresh header.
    EXPECT_EQ(ReadAll(path), LogHeaderLine(FixedClock()) + "\r\n...\r\nafter\r\n");
}

TEST(LogFile, InstalledSinkReceivesTheProgramsLogAndFailuresStayQuiet) {
    TempHome home;
    LogSink previous = InstallWorkLog(home.Path());
    LogError("main", "boom");
    // The previous sink is put back so that later tests do not log into this temporary folder.
    SetLogSink(previous);
    EXPECT_NE(ReadAll(home / "log.txt").find("\r\nERROR main, boom\r\n"), std::string::npos);

    LogSink nowhere = WorkLogSink(home / "missing/folder/log.txt", FixedClock);
    EXPECT_NO_THROW(nowhere("lost"));
    // A failed write neither throws nor creates the missing folder.
    EXPECT_FALSE(test::Exists(home / "missing"));
}

} // namespace
} // namespace tess
