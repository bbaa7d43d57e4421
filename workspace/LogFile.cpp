/*
 * Builds a log sink that appends each line, with CR LF, to "log.txt" in the work folder, opening
 * and closing the file for every line. InstallWorkLog passes that sink to SetLogSink and returns
 * its result.
 */
#include "workspace/LogFile.h"

#include "base/TimeStamp.h"

#include <cstdio>
#include <sys/stat.h>

namespace tess {

std::string LogHeaderLine(std::time_t when) {
    return "------------------ LOG - Tessarion - " + LocalTimeText("%x %X", when) + "------------------";
}

LogSink WorkLogSink(std::string path, std::function<std::time_t()> clock) {
    return [path = std::move(path), clock = std::move(clock)](std::string_view line) {
        struct stat st {};
        const bool exists = stat(path.c_str(), &st) == 0;
        std::string text;
        const char* mode = "ab";
        // A missing file, or the line "...", truncates the file and starts it with a header line.
        if (!exists || line == "...") {
            mode = "wb";
            // Without a clock, the header uses the current time.
            text = LogHeaderLine(clock ? clock() : std::time(nullptr)) + "\r\n";
        }
        text.append(line).append("\r\n");
        if (std::FILE* f = std::fopen(path.c_str(), mode)) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    };
}

LogSink InstallWorkLog(const std::string& workFolder) {
    std::string folder = workFolder;
    // "work" becomes "work/log.txt"; an empty folder gives a bare "log.txt".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return SetLogSink(WorkLogSink(folder + "log.txt"));
}

} // namespace tess
