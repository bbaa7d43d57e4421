/*
 * Names and manages the numbered undo snapshots of one folder. Record writes a snapshot under the
 * first unused number and makes it the position. CapturePicture and StoreCellUsage then attach a
 * JPEG preview and the compressed cell-usage text to that number. Both do nothing while position_
 * is negative, so Record or FindPosition must set it first. Clear deletes only files whose names
 * these functions make, or that an interrupted atomic write of them leaves behind.
 */
#include "workspace/UndoHistory.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "base/WorkFolder.h"
#include "imaging/ImageWrite.h"
#include "patterns/Container.h"

#include <charconv>
#include <filesystem>
#include <string_view>

namespace tess {

namespace fs = std::filesystem;

// ---- Names -----------------------------------------------------------------------------------

std::string UndoSnapshotFile(const std::string& folder, int n) { return folder + "u_" + std::to_string(n) + ".mos"; }
// Appending to the snapshot name keeps all three files of one number together, which IsOwnName
// relies on.
std::string UndoPictureFile(const std::string& folder, int n) { return UndoSnapshotFile(folder, n) + ".jpg"; }
std::string UndoCellUsageFile(const std::string& folder, int n) { return UndoSnapshotFile(folder, n) + "_f.cmp"; }

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "u_<n>.mos", "u_<n>.mos.jpg", "u_<n>.mos_f.cmp" with n from 0 to one past the highest number.
bool IsOwnName(std::string_view name) {
    if (name.substr(0, 2) != "u_") return false;
    name.remove_prefix(2);
    std::size_t digits = 0;
    while (digits < name.size() && IsDigit(name[digits])) ++digits;
    // At most five digits and no leading zero except in "0" itself, so each number has one
    // spelling: "u_07.mos" is not ours.
    if (digits == 0 || digits > 5 || (digits > 1 && name[0] == '0')) return false;
    int n = 0;
    std::from_chars(name.data(), name.data() + digits, n);
    // One past the maximum, because FirstFreeNumber, and therefore Record, can use kUndoMaxNumber
    // + 1.
    if (n > kUndoMaxNumber + 1) return false;
    const std::string_view rest = name.substr(digits);
    return rest == ".mos" || rest == ".mos.jpg" || rest == ".mos_f.cmp";
}

} // namespace

bool IsUndoHistoryFileName(const std::string& name) {
    if (IsOwnName(name)) return true;
    // An atomic write that was interrupted: ".<name>.<pid>.<XXXXXX>".
    if (name.size() < 2 || name[0] != '.') return false;
    const std::string_view body = std::string_view(name).substr(1);
    const auto last = body.rfind('.');
    // For ".u_3.mos.1234.Ab9xYz", the body ends in six characters after its last dot, "1234" is
    // the process number, and "u_3.mos" must be one of our names.
    if (last == std::string_view::npos || body.size() - last - 1 != 6) return false;
    const auto pidDot = body.rfind('.', last - 1);
    if (pidDot == std::string_view::npos || pidDot + 1 == last) return false;
    for (std::size_t i = pidDot + 1; i < last; ++i)
        if (!IsDigit(body[i])) return false;
    return IsOwnName(body.substr(0, pidDot));
}

// ---- The files ---------------------------------------------------------------------------------

TUndoHistory::TUndoHistory(std::string folder) : folder_(std::move(folder)) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

int TUndoHistory::FirstFreeNumber() const {
    // Returns the first gap rather than one past the highest number, so a hole left by a deleted
    // snapshot is reused.
    for (int n = 0; n <= kUndoMaxNumber; ++n)
        if (!FileExists(SnapshotFile(n))) return n;
    return kUndoMaxNumber + 1;
}

// An empty folder gives position -1, which disables pictures and cell usage.
void TUndoHistory::FindPosition() { position_ = FirstFreeNumber() - 1; }

int TUndoHistory::Clear(std::vector<std::string>* failed) {
    int deleted = 0;
    std::error_code ec;
    std::vector<fs::path> doomed;
    // Names are collected before anything is removed, so the folder is not changed while it is
    // listed. A listing error simply ends the loop.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        // Only our own regular files: never a link, a folder or a name we did not make.
        if (!it->is_regular_file(e2) || it->is_symlink(e2)) continue;
        if (IsUndoHistoryFileName(it->path().filename().string())) doomed.push_back(it->path());
    }
    for (const fs::path& p : doomed) {
        std::error_code e3;
        // The result counts only the files removed. The paths of the others go to failed when it
        // is given.
        if (fs::remove(p, e3))
            ++deleted;
        else if (failed)
            failed->push_back(p.string());
    }
    return deleted;
}

std::optional<std::string> TUndoHistory::Record(
    const std::function<bool(const std::string& path, std::string* error)>& write, std::string* error) {
    // When BeginBusy refuses, nothing is written and no snapshot path is returned.
    if (!BeginBusy()) return std::nullopt;
    std::optional<std::string> written;
    try {
        if (recording_) {
            const int n = FirstFreeNumber();
            // The position moves before the write, so it points at the new number even when write
            // fails.
            position_ = n;
            const std::string path = SnapshotFile(n);
            // Its result is ignored: a missing folder shows up as a failing write.
            MakeFolders(folder_);
            if (write(path, error)) written = path;
        }
    } catch (...) {
        // The busy state is released before the exception goes on, so a throwing writer does not
        // leave the history busy.
        EndBusy();
        throw;
    }
    EndBusy();
    return written;
}

void TUndoHistory::CapturePicture(const TFastDIB& picture) {
    if (!recording_ || position_ < 0 || picture.Empty()) return;
    lastPicture_ = picture;
    const std::string file = PictureFile(position_);
    std::string ignored;
    // Save errors are ignored, and lastPictureFile_ names the file even when it was not written.
    SaveJpeg(lastPicture_, kUndoPictureQuality, file, &ignored);
    lastPictureFile_ = file;
}

void TUndoHistory::StoreCellUsage(const std::string& text, bool matrixOn) {
    // With the matrix off, no cell-usage file is written for this number.
    if (!recording_ || !matrixOn || position_ < 0) return;
    std::string error;
    if (!WriteFileAtomic(CellUsageFile(position_), CompressText(text, DefaultLockKeys().Project), &error))
        LogError("UndoCellUsage", error);
}

} // namespace tess
