// The program's log: one line per call. Where the lines go is set by the program
// (the desktop program and the CLI append to "log.txt" in the work folder; tests collect them).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tess {

using LogSink = std::function<void(std::string_view line)>;

// Replaces the sink; returns the previous one. An empty sink drops every line.
LogSink SetLogSink(LogSink sink);
void Log(std::string_view line);
// "ERROR " + step + ", " + message, the shape every failing step logs.
void LogError(std::string_view step, std::string_view message);

// A sink that appends each line, with CR LF, to a file.
LogSink FileLogSink(std::string path);

} // namespace tess
