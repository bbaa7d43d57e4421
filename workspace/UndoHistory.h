// The undo history: every render start records the state of the main window as a project file
// in the work folder's "Undo" folder ("u_<n>.mos"); when the render has assembled its target a
// small JPEG of it goes beside ("u_<n>.mos.jpg"), and the used cell images list, compressed,
// too ("u_<n>.mos_f.cmp"). Undo and Redo load the previous or next step into the main window;
// resting the pointer on either button shows the picture of the render it would bring back.
// The history lives on disk and survives a restart; it only grows: stepping back and
// rendering again adds the new step after the newest one.
//
// A step file is a complete project file that any Open reads; below the project's own keys
// it holds the value of every main window control as "window:" lines (values that no project
// key keeps, such as the strip count or the presets), so that a step brings the window back
// exactly as it was.
//
// TUndoHistory is the files and the numbers; TUndoCommands binds it to the main window, the
// options window and the preview window.
#pragma once

#include "imaging/FastDIB.h"
#include "workspace/ProjectFile.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tess {


// The highest step number tried when looking for a free or the last number.
constexpr int kUndoMaxNumber = 20000;
constexpr int kUndoPictureQuality = 92;
// How far Step looks past missing numbers.
constexpr int kUndoGapSearch = 20;

// "<folder>u_<n>.mos", its picture "<...>.mos.jpg" and its cell usage "<...>.mos_f.cmp".
std::string UndoSnapshotFile(const std::string& folder, int n);
std::string UndoPictureFile(const std::string& folder, int n);
std::string UndoCellUsageFile(const std::string& folder, int n);
// A name the history writes: "u_<n>.mos", "u_<n>.mos.jpg" or "u_<n>.mos_f.cmp" with n a
// number without leading zeros, or the temporary name an interrupted write of one of them
// left (".<name>.<pid>.<six characters>").
bool IsUndoHistoryFileName(const std::string& name);

class TUndoHistory {
public:
    // `folder` ends with "/" (the work folder's "Undo/").
    explicit TUndoHistory(std::string folder);

    const std::string& Folder() const { return folder_; }
    std::string SnapshotFile(int n) const { return UndoSnapshotFile(folder_, n); }
    std::string PictureFile(int n) const { return UndoPictureFile(folder_, n); }
    std::string CellUsageFile(int n) const { return UndoCellUsageFile(folder_, n); }

    // The step the main window's state belongs to; -1 when there is none.
    int Position() const { return position_; }
    void SetPosition(int n) { position_ = n; }
    // Whether the history records and steps (the options' "Enable Undo/Redo").
    bool Recording() const { return recording_; }
    void SetRecording(bool on) { recording_ = on; }
    // Set while a step is recorded or loaded; both return at once while it is set.
    bool Busy() const { return busy_; }
    bool BeginBusy() {
        if (busy_) return false;
        busy_ = true;
        return true;
    }
    void EndBusy() { busy_ = false; }

    // The lowest number from 0 whose step file does not exist (kUndoMaxNumber + 1 when all do).
    int FirstFreeNumber() const;
    // The position becomes the last number of the unbroken run of steps from 0 (-1: none).
    void FindPosition();
    // Deletes every file the history made in its folder, gaps and cell usage files included;
    // other files stay. Returns the number deleted; names that could not be deleted are added
    // to *failed.
    int Clear(std::vector<std::string>* failed = nullptr);

    // Records a step at the lowest free number when recording is on: the position becomes
    // that number and `write` writes the file. Nothing while busy. The written file's name, or
    // nothing (with the reason in *error when the write failed).
    std::optional<std::string> Record(const std::function<bool(const std::string& path, std::string* error)>& write,
                                      std::string* error = nullptr);
    // The picture of the render of the current step, kept and written at JPEG quality 92 (a
    // failed write is ignored). Only while recording.
    void CapturePicture(const TFastDIB& picture);
    // The used cell images text of the render of the current step, compressed. Only while
    // recording and when `matrixOn`.
    void StoreCellUsage(const std::string& text, bool matrixOn);

    // The last captured picture and the file it was written to (the grid editor's background).
    const TFastDIB& LastPicture() const { return lastPicture_; }
    const std::string& LastPictureFile() const { return lastPictureFile_; }

private:
    std::string folder_;
    int position_ = -1;
    bool recording_ = true;
    bool busy_ = false;
    TFastDIB lastPicture_;
    std::string lastPictureFile_;
};

} // namespace tess
