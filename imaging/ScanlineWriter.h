// One streaming writer per file format: rows go out from the top of the picture down.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace tess {

class TScanlineWriter {
public:
    virtual ~TScanlineWriter() = default;
    // One row of Width() pixels, bytes blue, green, red. False on failure (see Error()).
    virtual bool WriteRow(const std::uint8_t* bgr) = 0;
    // Completes and closes the file. False when anything could not be written.
    virtual bool Finish() = 0;
    const std::string& Error() const { return error_; }
    // The threads that code the file (the caller's included).
    virtual int Threads() const { return 1; }

protected:
    std::string error_;
};

// A stdio stream of its own on the file `fd` (a duplicate: closing it leaves `fd` open).
inline std::FILE* OpenDuplicate(int fd) {
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    std::FILE* f = ::fdopen(own, "wb");
    if (!f) ::close(own);
    return f;
}

struct TJpegWriteSettings {
    int Quality = 100;
    bool Progressive = true;
    int Dpi = 0;
};

// Progressive JPEGs of this many pixels are coded on two threads when `threads` allows
// (0: one per core), which costs 2 more bytes a pixel until the file is written.
inline constexpr std::uint64_t kSplitJpegMinPixels = 1'000'000, kSplitJpegMaxPixels = 32'000'000;

// Each writes to the open file `fd` (from its current position; the writer works on a
// duplicate and leaves `fd` open) and returns nullptr with error set when it cannot start.
// The file is the same whatever the number of threads.
std::unique_ptr<TScanlineWriter> OpenJpegWriter(int fd, int width, int height, const TJpegWriteSettings& settings,
                                                std::string& error, int threads = 1);
// Large PNGs have their picture data compressed on up to `threads` threads (0: one per core).
std::unique_ptr<TScanlineWriter> OpenPngWriter(int fd, int width, int height, int dpi, std::string& error,
                                               int threads = 1);
std::unique_ptr<TScanlineWriter> OpenTiffWriter(int fd, const std::string& fileName, int width, int height,
                                                int compression, int dpi, std::string& error);

} // namespace tess
