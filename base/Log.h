// The program's log: one line per call. Where the lines go is set by the program
// (the desktop program and the CLI append to "log.txt" in the work folder; tests collect them).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

using LogSink = std::function<void(std::string_view line)>;

// Replaces the sink; returns the previous one. An empty sink drops every line. A command or a
// render routes its log with a TLogSinkScope instead, so the sink goes back however it ends.
LogSink SetLogSink(LogSink sink);
void Log(std::string_view line);
// "ERROR " + step + ", " + message, the shape every failing step logs.
void LogError(std::string_view step, std::string_view message);

// A sink that appends each line, with CR LF, to a file. A line that cannot be written (a
// full disk, a file that cannot be opened) sets `failed` when given, so that a run whose log
// was lost does not pass for a finished one.
LogSink FileLogSink(std::string path, std::shared_ptr<std::atomic<bool>> failed = nullptr);

// Sends the log to `sink` while it lives (an empty sink: nowhere) and puts the sink set before
// back when it goes.
class TLogSinkScope {
public:
    explicit TLogSinkScope(LogSink sink);
    ~TLogSinkScope();
    TLogSinkScope(const TLogSinkScope&) = delete;
    TLogSinkScope& operator=(const TLogSinkScope&) = delete;

private:
    LogSink previous_;
};

// Collects the log lines written while it lives (from any thread) instead of the sink set
// before, which it puts back when it goes; for reading what a step logged.
class TLogCapture {
public:
    TLogCapture();
    ~TLogCapture();
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    // True when a collected line contains `part`.
    bool Has(std::string_view part) const;

    std::vector<std::string> lines; // read them once the work that logs has ended

private:
    TLogSinkScope scope_;
};

} // namespace tess
