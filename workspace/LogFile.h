// The program's log file "log.txt" in the work folder, as a sink for tess::Log.
//
// A line is appended when the file exists and the line is not "..."; otherwise the file is
// started anew (replacing an old one) with the header line
// "------------------ LOG - Tessarion - <date> <time>------------------" and then the line.
// Lines end with CR LF. Any error while logging is ignored.
#pragma once

#include "base/Log.h"

#include <ctime>
#include <functional>
#include <string>

namespace tess {

// The header line for a moment, with the locale's short date and long time.
std::string LogHeaderLine(std::time_t when);

// `clock` gives the time for header lines (tests fix it); by default the current time.
LogSink WorkLogSink(std::string path, std::function<std::time_t()> clock = {});

// Sends tess::Log to workFolder + "log.txt"; returns the previous sink.
LogSink InstallWorkLog(const std::string& workFolder);

} // namespace tess
