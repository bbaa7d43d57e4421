#include "base/AtomicFile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

// True when the process is gone (not merely someone else's).
bool ProcessGone(long pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

// The umask without changing it: Linux shows it in /proc; elsewhere it is read once by
// setting and restoring it, before any other thread of ours creates files.
mode_t ProcessUmask() {
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Umask:", 0) == 0) return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links (a chain of them, dangling or not) to the path a plain open() would
// write to.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0) return path;
        link.resize(std::size_t(n));
        path = link.front() == '/' ? link : ParentOf(path) + "/" + link;
    }
    return path;
}

// True for a name of our temporary files' shape, ".<target>.<pid>.XXXXXX"; pid gets the id.
bool TemporaryName(const std::string& entry, long& pid) {
    if (entry.size() < 11 || entry[0] != '.' || entry[entry.size() - 7] != '.') return false;
    for (std::size_t i = entry.size() - 6; i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    const std::size_t digitsEnd = entry.size() - 7;
    std::size_t digits = digitsEnd;
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(entry[digits - 1]))) --digits;
    if (digits == digitsEnd || digitsEnd - digits > 9 || digits < 3 || entry[digits - 1] != '.') return false;
    pid = std::strtol(entry.c_str() + digits, nullptr, 10);
    return pid > 0;
}

// Removes the temporary files earlier writers left in `folder` when they were killed before
// they could remove them themselves (SIGKILL, a crash, a power cut): only names of our own
// shape, only regular files this user owns, and only when the process that made them is gone,
// so a writer that is still running keeps its file. Each folder is looked through once a
// process, so writing thousands of files into one folder costs one listing.
void RemoveStaleTemporaries(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard lock(mutex);
        if (!swept.insert(folder).second) return;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(dir)) {
        long pid = 0;
        if (!TemporaryName(e->d_name, pid) || pid == self) continue;
        if (!ProcessGone(pid)) continue; // alive, or not ours to ask
        struct stat st {};
        const std::string path = folder + "/" + e->d_name;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        ::unlink(path.c_str());
    }
    ::closedir(dir);
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot sync a folder; the rename itself has happened either way.
    ::fsync(fd);
    ::close(fd);
}

} // namespace

TAtomicFile::TAtomicFile(const std::string& target, mode_t createMode, TAtomicTarget how) {
    Open(target, createMode, how);
}

TAtomicFile::~TAtomicFile() { Abandon(); }

TAtomicFile::TAtomicFile(TAtomicFile&& other) noexcept { *this = std::move(other); }

TAtomicFile& TAtomicFile::operator=(TAtomicFile&& other) noexcept {
    if (this == &other) return *this;
    Abandon();
    target_ = std::move(other.target_);
    final_ = std::move(other.final_);
    temp_ = std::move(other.temp_);
    fd_ = std::exchange(other.fd_, -1);
    stream_ = std::exchange(other.stream_, nullptr);
    inPlace_ = other.inPlace_;
    committed_ = other.committed_;
    failed_ = other.failed_;
    nameTaken_ = other.nameTaken_;
    error_ = std::move(other.error_);
    other.temp_.clear();
    return *this;
}

void TAtomicFile::Reset() {
    target_.clear();
    final_.clear();
    temp_.clear();
    inPlace_ = false;
    committed_ = false;
    failed_ = false;
    nameTaken_ = false;
    error_.clear();
}

bool TAtomicFile::SetError(const std::string& what) {
    if (error_.empty()) error_ = what;
    failed_ = true;
    return false;
}

void TAtomicFile::Fail(const std::string& reason) { SetError(reason.empty() ? "the file could not be written" : reason); }

bool TAtomicFile::Open(const std::string& target, mode_t createMode, TAtomicTarget how) {
    Abandon();
    Reset();
    target_ = target;
    if (target.empty()) return SetError("no file name");
    const bool follow = how == TAtomicTarget::Follow;
    final_ = follow ? FollowLinks(target) : target;

    mode_t mode = createMode & ~ProcessUmask() & 07777;
    struct stat st {};
    if (follow && ::stat(final_.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode)) {
            // A device cannot be replaced by a rename: it is written as it is.
            fd_ = ::open(final_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0) return SetError(std::strerror(errno));
            inPlace_ = true;
            return true;
        }
        if (!S_ISREG(st.st_mode)) return SetError("not a regular file");
        mode = st.st_mode & 07777;
    }

    // A hidden name beside the target, so the rename stays inside one file system. Long names
    // are shortened to keep the temporary name within the file system's limit. The process id
    // in the name tells a later writer whether a leftover's maker is still running.
    std::string name = NameOf(final_);
    if (name.size() > 200) name.resize(200);
    RemoveStaleTemporaries(ParentOf(final_));
    temp_ = ParentOf(final_) + "/." + name + "." + std::to_string(::getpid()) + ".XXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int e = errno;
        temp_.clear();
        return SetError(std::strerror(e));
    }
    if (::fchmod(fd_, mode) != 0) {
        const int e = errno;
        Abandon();
        return SetError(std::strerror(e));
    }
    return true;
}

std::FILE* TAtomicFile::Stream() {
    if (!stream_ && fd_ >= 0) stream_ = ::fdopen(fd_, "w+b");
    return stream_;
}

bool TAtomicFile::Write(const void* data, std::size_t size) {
    if (fd_ < 0) return SetError(error_.empty() ? "the file is not open" : error_);
    if (failed_) return false;
    if (stream_) {
        if (size > 0 && std::fwrite(data, 1, size, stream_) != size) return SetError(std::strerror(errno));
        return true;
    }
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return SetError(std::strerror(errno));
        }
        if (n == 0) return SetError("cannot write the file");
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

bool TAtomicFile::Commit() { return Finish(true); }

bool TAtomicFile::CommitNew() { return Finish(false); }

bool TAtomicFile::Finish(bool replace) {
    if (committed_) return true;
    if (fd_ < 0) return SetError("the file is not open");
    bool ok = !failed_;
    if (ok && stream_ && (std::fflush(stream_) != 0 || std::ferror(stream_))) ok = SetError(std::strerror(errno));
    if (ok && !inPlace_ && sync_ && ::fsync(fd_) != 0) ok = SetError(std::strerror(errno));
    const int closed = stream_ ? std::fclose(stream_) : ::close(fd_);
    const int closeErrno = errno;
    stream_ = nullptr;
    fd_ = -1;
    if (ok && closed != 0) ok = SetError(std::strerror(closeErrno));
    if (inPlace_) {
        // A device stands at the name: it is not ours to keep apart from.
        if (ok && !replace) {
            nameTaken_ = true;
            ok = SetError("the file exists");
        }
        committed_ = ok;
        return ok;
    }
    if (ok && replace && std::rename(temp_.c_str(), final_.c_str()) != 0) ok = SetError(std::strerror(errno));
    // A second name for the finished file is made only where none exists, in one step; the
    // temporary name then goes below.
    if (ok && !replace && ::link(temp_.c_str(), final_.c_str()) != 0) {
        nameTaken_ = errno == EEXIST;
        ok = SetError(nameTaken_ ? "the file exists" : std::strerror(errno));
    }
    if (!ok || !replace) ::unlink(temp_.c_str());
    temp_.clear();
    if (!ok) return false;
    if (sync_) SyncFolder(ParentOf(final_));
    committed_ = true;
    return true;
}

void TAtomicFile::Abandon() {
    if (stream_) std::fclose(stream_);
    else if (fd_ >= 0) ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool WriteFileAtomic(const std::string& target, std::string_view data, std::string* error, mode_t createMode) {
    TAtomicFile file(target, createMode);
    const bool ok = file.IsOpen() && file.Write(data) && file.Commit();
    if (!ok && error) *error = file.Error();
    return ok;
}

int RemoveDeadProcessFiles(const std::string& folder, const std::string& prefix, const std::string& suffix) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const pid_t self = ::getpid();
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() <= prefix.size() + suffix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // The process id: the digits between the last "-" and the suffix.
        const std::string stem = name.substr(0, name.size() - suffix.size());
        const std::size_t dash = stem.rfind('-');
        if (dash == std::string::npos || dash + 1 < prefix.size() || dash + 1 >= stem.size() ||
            stem.size() - dash - 1 > 9 || stem.find_first_not_of("0123456789", dash + 1) != std::string::npos)
            continue;
        const long pid = std::strtol(stem.c_str() + dash + 1, nullptr, 10);
        if (pid == self || !ProcessGone(pid)) continue;
        struct stat st {};
        const std::string path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

int OpenRegularFileForReading(const std::string& path, std::string* error) {
    // A name with a NUL byte names no file: the system would open the part before it.
    if (path.find('\0') != std::string::npos) {
        if (error) *error = "the name holds a NUL character";
        return -1;
    }
    // Non-blocking, so that opening a FIFO with no writer returns at once; the flag is cleared
    // again for the regular file that remains.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file";
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* OpenRegularFileStream(const std::string& path, std::string* error) {
    const int fd = OpenRegularFileForReading(path, error);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        if (error) *error = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

} // namespace tess
