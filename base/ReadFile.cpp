/*
 * Reads a regular file into a TFileText in reads of up to 64 KiB, stopping as soon as more than
 * maxBytes have arrived.
 */
#include "base/ReadFile.h"

#include "base/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tess {

TFileText ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    TFileText r;
    std::FILE* f = OpenRegularFileStream(path, &r.Error);
    if (!f) return r;
    char buffer[65536];
    for (;;) {
        // room is what may still be kept, and min keeps it from going below zero. With maxBytes 10
        // and a 10-byte file, want is 11, fread gives 10 and the file is Ok; an 11-byte file gives
        // 11 > 10 and is TooLarge.
        const std::size_t room = maxBytes - std::min(maxBytes, r.Text.size());
        // One byte beyond the bound tells a file of exactly maxBytes from a larger one.
        const std::size_t want = room < sizeof buffer ? room + 1 : sizeof buffer;
        const std::size_t n = std::fread(buffer, 1, want, f);
        if (n > room) {
            r.TooLarge = true;
            r.Error = "larger than " + std::to_string(maxBytes) + " bytes";
            r.Text.clear();
            break;
        }
        r.Text.append(buffer, n);
        if (n < want) {
            if (std::ferror(f)) {
                r.Error = std::strerror(errno);
                r.Text.clear();
            } else {
                r.Ok = true;
            }
            break;
        }
    }
    std::fclose(f);
    return r;
}

} // namespace tess
