/*
 * Builds the stamp from stat's size and modification time in nanoseconds.
 */
#include "base/FileStamp.h"

#include <cstdio>
#include <sys/stat.h>

namespace tess {

std::string FileStamp(const std::string& path) {
    char stamp[64];
    struct stat st {};
    // %09ld pads the nanoseconds to nine digits: 5 ns after second 12 gives "12.000000005".
    if (!path.empty() && ::stat(path.c_str(), &st) == 0)
        std::snprintf(stamp, sizeof stamp, "|%lld|%lld.%09ld", (long long)st.st_size, (long long)st.st_mtim.tv_sec,
                      (long)st.st_mtim.tv_nsec);
    else
        std::snprintf(stamp, sizeof stamp, "|-1|0");
    return stamp;
}

} // namespace tess
