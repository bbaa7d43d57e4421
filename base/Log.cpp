/*
 * Holds one process-wide sink behind a mutex that Log and SetLogSink both take, so lines from many
 * threads reach the sink one at a time and the sink is never swapped during a line. The scope and
 * capture classes put a sink in on construction and restore the earlier one on destruction.
 */
#include "base/Log.h"

#include <cstdio>
#include <mutex>

namespace tess {

namespace {
std::mutex& LogMutex() {
    static std::mutex m;
    return m;
}
// A function-local static is built on first use, so logging works even from other statics'
// construction.
LogSink& CurrentSink() {
    static LogSink sink;
    return sink;
}
} // namespace

LogSink SetLogSink(LogSink sink) {
    std::lock_guard lock(LogMutex());
    LogSink old = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return old;
}

void Log(std::string_view line) {
    std::lock_guard lock(LogMutex());
    // The sink runs while the mutex is held, so a sink that itself calls Log would block on the
    // mutex.
    if (CurrentSink()) CurrentSink()(line);
}

void LogError(std::string_view step, std::string_view message) {
    std::string line = "ERROR ";
    line.append(step).append(", ").append(message);
    Log(line);
}

LogSink FileLogSink(std::string path, std::shared_ptr<std::atomic<bool>> failed) {
    return [path = std::move(path), failed = std::move(failed)](std::string_view line) {
        bool written = false;
        // Opening in append mode for each line and closing after it hands every line to the system
        // before the next call; "b" keeps the CR LF as written.
        if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
            written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
            written = std::fwrite("\r\n", 1, 2, f) == 2 && written;
            // A full disk shows at the latest when the buffered bytes go out.
            written = std::fclose(f) == 0 && written;
        }
        if (!written && failed) failed->store(true);
    };
}

TLogSinkScope::TLogSinkScope(LogSink sink) : previous_(SetLogSink(std::move(sink))) {}

TLogSinkScope::~TLogSinkScope() { SetLogSink(std::move(previous_)); }

TLogCapture::TLogCapture() : scope_([this](std::string_view line) { lines.emplace_back(line); }) {}

TLogCapture::~TLogCapture() = default;

bool TLogCapture::Has(std::string_view part) const {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

} // namespace tess
