#include "base/Log.h"

#include <cstdio>
#include <mutex>

namespace tess {

namespace {
std::mutex& LogMutex() {
    static std::mutex m;
    return m;
}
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
    if (CurrentSink()) CurrentSink()(line);
}

void LogError(std::string_view step, std::string_view message) {
    std::string line = "ERROR ";
    line.append(step).append(", ").append(message);
    Log(line);
}

LogSink FileLogSink(std::string path) {
    return [path = std::move(path)](std::string_view line) {
        if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
            std::fwrite(line.data(), 1, line.size(), f);
            std::fwrite("\r\n", 1, 2, f);
            std::fclose(f);
        }
    };
}

TLogCapture::TLogCapture() {
    previous_ = SetLogSink([this](std::string_view line) { lines.emplace_back(line); });
}

TLogCapture::~TLogCapture() { SetLogSink(std::move(previous_)); }

bool TLogCapture::Has(std::string_view part) const {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

} // namespace tess
