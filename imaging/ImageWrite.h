// Writing pictures band by band: a file is started with its final size, bands arrive from
// the top of the picture down (each one the same bitmap height), and the file is finished
// at the end. The extension chooses the format: .jpg JPEG, .png PNG, .tif/.tiff TIFF,
// anything else a Windows bitmap (BMP) written by us.
//
// Failures (no space, unwritable folder, a name that is a directory, a codec error) are
// logged as "ERROR <step>, <file>: <reason>" and returned as false; LastImageWriteError()
// gives the reason. A failed file stays failed until the next BeginImageFile.
#pragma once

#include "imaging/FastDIB.h"
#include "imaging/ImageOptions.h"

#include <future>
#include <memory>
#include <string>

namespace tess {

class TScanlineWriter;

// One file in progress. Bands may be written on a background thread, one at a time;
// every entry point first waits for the band still being written.
class TBandFileWriter {
public:
    explicit TBandFileWriter(bool background = false);
    ~TBandFileWriter();
    TBandFileWriter(const TBandFileWriter&) = delete;
    TBandFileWriter& operator=(const TBandFileWriter&) = delete;

    void SetBackground(bool on) { background_ = on; }
    bool Background() const { return background_; }

    // Creates the file's folder when missing and starts the file. Settings (JPEG quality
    // and progressive mode, TIFF compression, DPI) are taken from `options` now.
    bool Begin(const std::string& fileName, int width, int height, const TImageIoOptions& options);
    // Band n of N (1 = top) at antialias factor f: the band is shrunk by f first.
    bool WriteBand(const TFastDIB& band, int n, int f, int N);
    bool End();
    // Closes a file without finishing it (the file is left as far as it was written).
    void Abandon();

    // Waits for the band being written in the background.
    void WaitIdle() { Wait(); }

    bool InProgress() const { return kind_ != Kind::None; }
    const std::string& FileName() const { return fileName_; }
    const std::string& Error() const { return error_; }
    bool Failed() const { return failed_; }

private:
    enum class Kind { None, Bmp, Jpeg, Png, Tiff };
    void Wait();
    bool Fail(const std::string& message);
    bool WriteNow(const TFastDIB& band, int n, int f, int N);
    bool WriteBmpBand(const TFastDIB& band, int n, int N);
    bool WriteStreamBand(const TFastDIB& band, int n, int N);
    void CloseBmp();

    bool background_ = false;
    Kind kind_ = Kind::None;
    std::string fileName_;
    int width_ = 0;
    int height_ = 0;       // declared total rows
    int rowsWritten_ = 0;  // streaming formats
    int bmpFd_ = -1;
    std::unique_ptr<TScanlineWriter> codec_;
    std::future<void> pending_;
    std::string error_;
    bool failed_ = false;
};

// Empty when a file of that name (its extension) can hold a width x height picture;
// otherwise the reason, so a render can refuse such a target before any work.
std::string CheckImageFileSize(const std::string& fileName, int width, int height);

// The program's writer: one file at a time, process-wide.
bool BeginImageFile(const TFastDIB& band, const std::string& fileName, int width, int height);
bool WriteBand(const TFastDIB& band, const std::string& fileName, int bandNumber, int antialias, int bandCount);
bool EndImageFile(const std::string& fileName);
// Closes the file being written without finishing it (a stopped render): nothing is logged and
// the file stays as far as it was written.
void AbandonImageFile(const std::string& fileName);
std::string LastImageWriteError();

// Band writes on a background thread: on by default with two or more processors.
void SetBandWriteInBackground(bool on);
bool BandWriteInBackground();

// Writes a picture in memory band by band through BeginImageFile / WriteBand /
// EndImageFile, bandRows rows per band (the first band is the short one when the height
// is not a multiple). Used by the command line and the benchmarks.
bool WriteImageFileInBands(const TFastDIB& picture, const std::string& fileName, int bandRows);

// A whole picture in one band. They use a writer of their own, so a file the program is
// writing band by band is not disturbed. quality 1..100.
bool SaveJpeg(const TFastDIB& bmp, int quality, const std::string& fileName);
bool SavePng(const TFastDIB& bmp, const std::string& fileName);

} // namespace tess
