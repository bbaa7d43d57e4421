// Writing a file so that readers see either the old file or the whole new one, never a part.
//
// The bytes go to a fresh temporary file in the target's folder (a unique name made by
// mkstemp, given the permissions the file would get: those of the file it replaces, else
// 0666 less the umask). Commit() flushes it to disk, renames it over the target and flushes
// the folder. An object destroyed before Commit() removes its temporary file and leaves the
// target untouched, so a failure, an exception or a stop loses nothing.
//
// A target that is a symbolic link is followed: the file it points to is replaced and the link
// stays. A target that exists and is a character device (/dev/null, a terminal) is written in
// place, since it cannot be replaced; any other existing target that is not a regular file (a
// folder, a FIFO, a socket, a block device) is refused. Nothing but our own temporary files is
// ever removed: the one of this object, and (once a process for each folder) those a writer
// that was killed before it could clean up left behind, known by their name ".<target>.<pid>.
// XXXXXX", their owner and their process being gone.
//
// Files of the private cache folder (mode 0700, only this user's) are opened with
// TAtomicTarget::ReplaceName instead: the name itself takes the new file whatever stands there
// (a damaged file, a link, a FIFO), and the file always gets the mode asked for.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace tess {

enum class TAtomicTarget {
    Follow,      // links are followed, a device is written in place, other odd files refused
    ReplaceName, // whatever stands at the name is replaced (private cache files)
};

class TAtomicFile {
public:
    TAtomicFile() = default;
    // Opens at once; check IsOpen() / Error().
    explicit TAtomicFile(const std::string& target, mode_t createMode = 0666,
                         TAtomicTarget how = TAtomicTarget::Follow);
    ~TAtomicFile();
    TAtomicFile(TAtomicFile&& other) noexcept;
    TAtomicFile& operator=(TAtomicFile&& other) noexcept;
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Starts a new temporary file for `target` (abandoning any file this object had open).
    // createMode is the mode of a new file before the umask; an existing file keeps its mode
    // (except with ReplaceName).
    bool Open(const std::string& target, mode_t createMode = 0666, TAtomicTarget how = TAtomicTarget::Follow);

    bool IsOpen() const { return fd_ >= 0; }
    // The descriptor of the temporary file (read and write). Owned by this object: close it
    // only through Commit() or Abandon(); a codec that closes what it is given gets a dup().
    int Fd() const { return fd_; }
    // A stdio stream on the temporary file, made on first use and owned by this object.
    std::FILE* Stream();
    // Appends bytes (through the stream when one was made). False on failure (see Error()).
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }

    // Flushes, syncs and renames the temporary file over the target. False, with Error(), when
    // any step failed; the temporary file is then removed and the target is as it was.
    bool Commit();
    // The same, except that the file takes the target's name only when nothing has that name
    // by then: what is there is kept, the temporary file is removed, and false is returned with
    // NameTaken() true. For caches whose files, once made, are never replaced.
    bool CommitNew();
    // Closes and removes the temporary file; the target is untouched. Safe to call twice.
    void Abandon();

    // Whether Commit() waits for the file and its folder to reach the disk (the default). Files
    // that are cheap to make again (thousands of small web pages) may skip the wait; readers
    // still never see a part of a file.
    void SetSync(bool sync) { sync_ = sync; }

    // Marks the file failed (a codec reported an error): Commit() will refuse.
    void Fail(const std::string& reason);

    const std::string& Target() const { return target_; }   // the name the caller gave
    const std::string& TempPath() const { return temp_; }   // empty when written in place
    const std::string& Error() const { return error_; }
    bool Committed() const { return committed_; }
    // CommitNew() found the target's name taken.
    bool NameTaken() const { return nameTaken_; }

private:
    bool SetError(const std::string& what);
    void Reset();
    bool Finish(bool replace);

    std::string target_;
    std::string final_; // the target with symbolic links followed
    std::string temp_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    bool inPlace_ = false;
    bool committed_ = false;
    bool sync_ = true;
    bool failed_ = false;
    bool nameTaken_ = false;
    std::string error_;
};

// Replaces the file `target` by `data` in one atomic step. False, with the reason in *error
// when given, when it could not; the previous file then stays as it was.
bool WriteFileAtomic(const std::string& target, std::string_view data, std::string* error = nullptr,
                     mode_t createMode = 0666);

// Removes the files a run of the program keeps while it lives and removes at its end, named
// prefix + anything + "-" + process id + suffix ("cli-settings-4711.conf"), when the process
// that made them is gone (killed or crashed before it could): only regular files this user
// owns, and never a living process's, as the atomic writer sweeps its temporary files. Returns
// how many were removed.
int RemoveDeadProcessFiles(const std::string& folder, const std::string& prefix, const std::string& suffix);

// Opens an existing file for reading only when it is a regular file: a FIFO, a device or a
// folder is refused at once instead of blocking or reading forever. Returns the descriptor
// (close it yourself) or -1 with the reason in *error.
int OpenRegularFileForReading(const std::string& path, std::string* error = nullptr);
// The same as a stdio stream ("rb"); nullptr with the reason.
std::FILE* OpenRegularFileStream(const std::string& path, std::string* error = nullptr);

} // namespace tess
