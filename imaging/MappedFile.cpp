#include "imaging/MappedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

TMappedFile::~TMappedFile() { Close(); }

void TMappedFile::Close() {
    if (mapped_) munmap(const_cast<std::uint8_t*>(data_), size_);
    read_.reset();
    data_ = nullptr;
    size_ = 0;
    open_ = mapped_ = false;
}

bool TMappedFile::Open(const std::string& fileName) {
    Close();
    // A name with a NUL byte names no file: the system would open the part before it.
    if (fileName.empty() || fileName.find('\0') != std::string::npos) return false;
    // Not blocking: opening a FIFO for reading would otherwise wait for a writer forever.
    // Only regular files are read; the flag changes nothing for them.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    open_ = true;
    if (st.st_size > 0 && std::size_t(st.st_size) <= kReadLimit) {
        const std::size_t size = std::size_t(st.st_size);
        read_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd, read_.get() + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += std::size_t(n);
        }
        // A file that shrank while it was read is what was there.
        data_ = read_.get();
        size_ = got;
    } else if (st.st_size > 0) {
        void* p = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            open_ = false;
            return false;
        }
        data_ = static_cast<const std::uint8_t*>(p);
        size_ = std::size_t(st.st_size);
        mapped_ = true;
    }
    ::close(fd);
    return true;
}

} // namespace tess
