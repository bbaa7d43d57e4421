/*
 * Checks two scopes that each put back what was in place before them when they end:
 * TStopSignalScope sends SIGINT and SIGTERM to its handler, and TLogSinkScope sends tess::Log
 * lines to its sink. Nesting one scope in another shows that each scope restores the one outside
 * it.
 */
#include "base/Log.h"
#include "base/SignalScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace {

// std::raise returns only after the handler has run, so the counts can be checked straight after
// each raise.
std::atomic<int> gOuter{0}, gInner{0};
extern "C" void OnOuter(int) { ++gOuter; }
extern "C" void OnInner(int) { ++gInner; }

// Both signals reach the scope's handler while it lives, and the handler before it afterwards.
TEST(StopSignalScope, HandlesBothSignalsAndPutsTheOldHandlersBack) {
    tess::TStopSignalScope outer(OnOuter);
    {
        tess::TStopSignalScope inner(OnInner);
        std::raise(SIGINT);
        std::raise(SIGTERM);
        EXPECT_EQ(gInner.load(), 2);
        EXPECT_EQ(gOuter.load(), 0);
    }
    // With inner gone, both signals reach OnOuter again; gInner staying at 2 shows that inner's
    // handler is no longer installed.
    std::raise(SIGTERM);
    std::raise(SIGINT);
    EXPECT_EQ(gInner.load(), 2);
    EXPECT_EQ(gOuter.load(), 2);
}

TEST(LogSinkScope, RoutesTheLogWhileItLivesAndPutsTheOldSinkBack) {
    tess::TLogCapture outer;
    std::vector<std::string> inner;
    {
        tess::TLogSinkScope scope([&](std::string_view line) { inner.emplace_back(line); });
        tess::Log("inside");
        {
            // An empty sink swallows lines, so "dropped" reaches neither inner nor the capture.
            tess::TLogSinkScope quiet({});
            tess::Log("dropped");
        }
        tess::Log("inside again");
    }
    tess::Log("outside");
    EXPECT_EQ(inner, (std::vector<std::string>{"inside", "inside again"}));
    // The capture sees only the line logged after every sink scope has ended.
    EXPECT_EQ(outer.lines, std::vector<std::string>{"outside"});
}

} // namespace
