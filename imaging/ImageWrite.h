// Writing pictures band by band: a file is opened with its final size, bands arrive from
// the top of the picture down (each one the same bitmap height), and the file is committed
// at the end. The extension chooses the format through the one format table: JPEG, PNG,
// TIFF, and a Windows bitmap (BMP) written by us for any other name.
//
// The picture is written to a temporary file beside the target; only Commit() puts it in the
// target's place. An output file destroyed or abandoned before that removes its temporary
// file, so a stop, a failure or an exception leaves the previous file as it was and nothing
// partial. Failures (no space, unwritable folder, a name that is a folder, a codec error) are
// returned as false with the reason in Error(); a failed file stays failed.
#pragma once

#include "base/AtomicFile.h"
#include "base/ImageFormats.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageOptions.h"

#include <atomic>
#include <future>
#include <memory>
#include <string>

namespace tess {

class TScanlineWriter;

// One output picture file. Bands may be written on a background thread, one at a time;
// every entry point first waits for the band still being written.
class TOutputImageFile {
public:
    explicit TOutputImageFile(bool background = false);
    // Abandons a file that was not committed.
    ~TOutputImageFile();
    TOutputImageFile(const TOutputImageFile&) = delete;
    TOutputImageFile& operator=(const TOutputImageFile&) = delete;

    void SetBackground(bool on) { background_ = on; }
    bool Background() const { return background_; }
    // A flag that, once set, ends the writing of the current band between two rows; the file
    // then fails with Stopped() true. The flag must outlive the file.
    void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

    // Creates the file's folder when missing and starts the file in `format` (by default the
    // one its name gives). Settings (JPEG quality and progressive mode, TIFF compression, DPI)
    // are taken from `options` now. createMode and how: as TAtomicFile takes them.
    bool Open(const std::string& fileName, int width, int height, const TImageIoOptions& options,
              TImageFormat format = TImageFormat::Other, mode_t createMode = 0666,
              TAtomicTarget how = TAtomicTarget::Follow);
    // Band n of N (1 = top) at antialias factor f: the band is shrunk by f first.
    bool WriteBand(const TFastDIB& band, int n, int f, int N);
    // Completes the picture in its temporary file, not yet in the target's place.
    bool Finish();
    // Finishes when needed and puts the file in the target's place.
    bool Commit();
    // The same, but only when nothing has the target's name by then; NameTaken() tells.
    bool CommitNew();
    bool NameTaken() const { return file_.NameTaken(); }
    // Closes the file and removes its temporary file; the target stays as it was.
    void Abandon();

    // Waits for the band being written in the background.
    void WaitIdle() { Wait(); }

    bool InProgress() const { return kind_ != TImageFormat::Other; }
    const std::string& FileName() const { return fileName_; }
    const std::string& Error() const { return error_; }
    bool Failed() const { return failed_; }
    bool Stopped() const { return stopped_; }
    bool Committed() const { return file_.Committed(); }

private:
    void Wait();
    bool Fail(const std::string& message);
    bool WriteNow(const TFastDIB& band, int n, int f, int N);
    bool WriteBmpBand(const TFastDIB& band, int n, int N);
    bool WriteStreamBand(const TFastDIB& band, int n, int N);
    bool StopRequested() const { return stop_ && stop_->load(std::memory_order_relaxed); }
    bool Place(bool replace);

    bool background_ = false;
    const std::atomic<bool>* stop_ = nullptr;
    TImageFormat kind_ = TImageFormat::Other; // Other: no file in progress
    std::string fileName_;
    int width_ = 0;
    int height_ = 0;       // declared total rows
    int rowsWritten_ = 0;  // streaming formats
    TAtomicFile file_;
    std::unique_ptr<TScanlineWriter> codec_;
    std::future<void> pending_;
    std::string error_;
    bool failed_ = false;
    bool stopped_ = false;
    bool finished_ = false;
};

// Empty when a file of that name (its extension) can hold a width x height picture;
// otherwise the reason, so a render can refuse such a target before any work.
std::string CheckImageFileSize(const std::string& fileName, int width, int height);
std::string CheckImageFileSize(TImageFormat format, int width, int height);

// Writes a picture in memory band by band through an output file of its own, bandRows rows
// per band (the first band is the short one when the height is not a multiple), with the
// settings of `options`; bands are written on a background thread unless options.Threads
// allows only one. Failures are logged and their reason is put in *error when given. Used by
// the command line and tests.
bool WriteImageFileInBands(const TFastDIB& picture, const std::string& fileName, int bandRows,
                           std::string* error = nullptr, const TImageIoOptions& options = {});

// A whole picture in one band, in that format whatever the name, with the settings of
// `options` (SaveJpeg: at `quality` 1..100 instead of the options' own). Failures are logged
// and their reason is put in *error when given.
bool SaveJpeg(const TFastDIB& bmp, int quality, const std::string& fileName, std::string* error = nullptr,
              const TImageIoOptions& options = {});
bool SavePng(const TFastDIB& bmp, const std::string& fileName, std::string* error = nullptr,
             const TImageIoOptions& options = {});
// A JPEG for a private cache folder: a new file gets mode 0600, and it takes the name only when
// no file has it by then (a cache file, once made, is never replaced). False when the name was
// taken meanwhile; only a failure to write is logged.
bool SaveJpegToCache(const TFastDIB& bmp, int quality, const std::string& fileName, std::string* error = nullptr,
                     const TImageIoOptions& options = {});

} // namespace tess
