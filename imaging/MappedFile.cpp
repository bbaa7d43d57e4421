#include "imaging/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

TMappedFile::~TMappedFile() { Close(); }

void TMappedFile::Close() {
    if (mapped_) munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
    open_ = mapped_ = false;
}

bool TMappedFile::Open(const std::string& fileName) {
    Close();
    if (fileName.empty()) return false;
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
    if (st.st_size > 0) {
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
