// The fuzz input as a file for readers that take a path: an anonymous in-memory file
// (memfd) rewritten for every input and named through /proc/self/fd, so no disk is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// A folder of the temporary folder for a target's work files ("/tmp/tess-fuzz-NAME-work/").
inline std::string FuzzWorkFolder(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/tess-fuzz-" + name + "-work/";
}

class TFuzzFile {
public:
    TFuzzFile() : fd_(memfd_create("tess-fuzz", MFD_CLOEXEC)), path_("/proc/self/fd/" + std::to_string(fd_)) {}
    ~TFuzzFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The path of a file holding exactly these bytes.
    const std::string& Hold(const std::uint8_t* data, std::size_t size) {
        if (::ftruncate(fd_, 0) != 0) std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd_, data + done, size - done, off_t(done));
            if (n <= 0) std::abort();
            done += std::size_t(n);
        }
        return path_;
    }

private:
    int fd_;
    std::string path_;
};
