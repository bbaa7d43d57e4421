/*
 * Writes pictures to files band by band through TOutputImageFile, and offers whole-picture savers
 * built on it. Open checks the size, makes the folder and the temporary file, then either opens a
 * row codec (JPEG, PNG, TIFF) or, for any other format, writes a BMP header and sizes the file so
 * that bands can be placed by offset. WriteBand waits for the previous band, then writes at once
 * or hands a copy to std::async. WriteNow converts the band to 24 bits, shrinks it and routes it
 * to the BMP or the streaming path. The calls must come in the order Open, WriteBand for each
 * band, then Commit or CommitNew. The first failure is kept and ends the file.
 */
#include "imaging/ImageWrite.h"

#include "imaging/BmpCodec.h"
#include "base/Log.h"
#include "imaging/Resize.h"
#include "imaging/ScanlineWriter.h"
#include "base/Parallel.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace tess {

namespace {

// pwrite may write fewer bytes than asked, so the loop advances data, size and offset until all is
// written. EINTR is retried, and a zero-byte write counts as a failure so the loop cannot spin
// forever.
bool PWriteAll(int fd, const std::uint8_t* data, std::size_t size, off_t offset, std::string& error) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) {
            error = "cannot write the file";
            return false;
        }
        data += n;
        size -= std::size_t(n);
        offset += n;
    }
    return true;
}

// The band as it goes to the file: 24 bits, shrunk by the antialias factor. The caller's
// bitmap is never changed; a copy is made only when needed.
const TFastDIB& PrepareBand(const TFastDIB& band, int f, TFastDIB& scratch) {
    const TFastDIB* src = &band;
    // Any other depth is drawn into scratch as 24 bits, so the caller's bitmap is left untouched.
    if (band.Bpp() != 24) {
        scratch.SetSize(band.Width(), band.Height(), 24);
        band.DrawTo(scratch, 0, 0);
        src = &scratch;
    }
    if (f > 1) {
        // ResizeSmooth works in place, so it gets a copy: src may be the caller's band or scratch
        // itself. With f = 2, a 1000 x 64 band becomes 500 x 32, and no side drops below 1.
        TFastDIB copy = *src;
        ResizeSmooth(copy, std::max(1, band.Width() / f), std::max(1, band.Height() / f));
        scratch = std::move(copy);
        src = &scratch;
    }
    return *src;
}

} // namespace

TOutputImageFile::TOutputImageFile(bool background) : background_(background) {}

// Abandon waits for any background band first, because that task uses this object.
TOutputImageFile::~TOutputImageFile() { Abandon(); }

void TOutputImageFile::Wait() {
    // The background write is always waited for to its end: two writes never share the
    // codec state.
    if (pending_.valid()) pending_.get();
}

bool TOutputImageFile::Fail(const std::string& message) {
    // Only the first message is kept. Returning false lets callers write "return Fail(...)".
    if (!failed_) error_ = message;
    failed_ = true;
    return false;
}

void TOutputImageFile::Abandon() {
    // The background write uses codec_ and file_, so it must end before either is dropped.
    Wait();
    codec_.reset();
    file_.Abandon();
    kind_ = TImageFormat::Other;
}

bool TOutputImageFile::Open(const std::string& fileName, int width, int height, const TImageIoOptions& options,
                            TImageFormat format, mode_t createMode, TAtomicTarget how) {
    // A previous file is abandoned and every flag reset, so one object can be opened again.
    Abandon();
    fileName_ = fileName;
    error_.clear();
    failed_ = false;
    stopped_ = false;
    finished_ = false;
    width_ = width;
    height_ = height;
    rowsWritten_ = 0;
    if (format == TImageFormat::Other) format = WriteFormatOfName(fileName);
    if (fileName.empty()) return Fail("no file name");
    if (const std::string why = CheckImageFileSize(format, width, height); !why.empty()) return Fail(why);
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(fileName).parent_path();
    if (!parent.empty() && !std::filesystem::exists(parent, ec)) {
        std::filesystem::create_directories(parent, ec);
        if (ec) return Fail("cannot create the folder: " + ec.message());
    }
    if (!file_.Open(fileName, createMode, how)) return Fail(file_.Error());
    file_.SetSync(options.SyncToDisk);
    std::string error;
    switch (format) {
    case TImageFormat::Jpeg: {
        TJpegWriteSettings s;
        s.Quality = options.JpegQuality;
        s.Progressive = options.JpegProgressive;
        // The product is taken in 64 bits; 100000 x 100000 pixels would overflow int.
        if (s.Progressive && std::uint64_t(width) * std::uint64_t(height) > options.MaxProgressivePixels) {
            s.Progressive = false;
            Log("JPEG " + fileName + " is written baseline: a progressive file this large would need the whole picture in memory");
        }
        s.Dpi = options.Dpi;
        codec_ = OpenJpegWriter(file_.Fd(), width, height, s, error, options.Threads);
        break;
    }
    case TImageFormat::Png: codec_ = OpenPngWriter(file_.Fd(), width, height, options.Dpi, error, options.Threads); break;
    case TImageFormat::Tiff:
        codec_ = OpenTiffWriter(file_.Fd(), fileName, width, height, options.TiffCompression, options.Dpi, error);
        break;
    default: {
        const int ppm = BmpPelsPerMeterForDpi(options.Dpi);
        const auto header = MakeBmpHeader(width, height, 24, ppm, ppm);
        // The file's final length is the header plus one padded stride per row.
        const off_t total = off_t(kBmpHeaderSize) + off_t(TFastDIB::StrideFor(width, 24)) * off_t(height);
        // The pixel area reads as zeros until its band arrives; no zeros are written. A device
        // written in place cannot be sized, and needs not be.
        if (!PWriteAll(file_.Fd(), header.data(), header.size(), 0, error)) return Fail(error);
        // A sizing failure counts only when there is a temporary file; with no TempPath the target
        // is written in place.
        if (::ftruncate(file_.Fd(), total) != 0 && !file_.TempPath().empty()) return Fail(std::strerror(errno));
        // BMP has no codec; kind_ alone sends its bands to WriteBmpBand.
        kind_ = TImageFormat::Bmp;
        return true;
    }
    }
    if (!codec_) {
        // A codec that failed to open leaves no temporary file behind.
        file_.Abandon();
        return Fail(error);
    }
    kind_ = format;
    return true;
}

bool TOutputImageFile::WriteBmpBand(const TFastDIB& band, int n, int N) {
    const std::int64_t stride = TFastDIB::StrideFor(width_, 24);
    const std::int64_t areaEnd = kBmpHeaderSize + stride * std::int64_t(height_);
    // Band 1 lands at the end of the file; 64-bit offsets throughout.
    const std::int64_t offset = kBmpHeaderSize + std::int64_t(N - n) * std::int64_t(band.Height()) * stride;
    // Rows that would fall beyond the declared height (a first band taller than the rows
    // left for it) are cut off at the top instead of growing the file.
    std::int64_t rows = band.Height();
    // A band that lies wholly outside the pixel area is skipped without error.
    if (offset >= areaEnd || offset < kBmpHeaderSize) return true;
    rows = std::min<std::int64_t>(rows, (areaEnd - offset) / stride);
    std::string error;
    // When strides match, the band's memory is already in file layout and goes out in one write.
    if (band.Stride() == stride) {
        if (!PWriteAll(file_.Fd(), band.Bits(), std::size_t(rows * stride), off_t(offset), error)) return Fail(error);
        return true;
    }
    std::vector<std::uint8_t> buf;
    // Rows are copied through a buffer of about 256 KiB, for example 87 rows at a stride of 3000.
    // Only width_ * 3 bytes of each row are kept, so a wider band is cut at the right, and assign
    // zeroes the padding.
    const std::int64_t chunkRows = std::max<std::int64_t>(1, (256 * 1024) / stride);
    for (std::int64_t r0 = 0; r0 < rows; r0 += chunkRows) {
        const std::int64_t k = std::min(chunkRows, rows - r0);
        buf.assign(std::size_t(k * stride), 0);
        for (std::int64_t r = 0; r < k; ++r)
            std::memcpy(buf.data() + r * stride, band.Row(int(r0 + r)), std::size_t(width_) * 3);
        if (!PWriteAll(file_.Fd(), buf.data(), buf.size(), off_t(offset + r0 * stride), error)) return Fail(error);
    }
    return true;
}

bool TOutputImageFile::WriteStreamBand(const TFastDIB& band, int n, int N) {
    const int h = band.Height();
    if (h <= 0) return true;
    // When the bands hold more rows than the file, the surplus is cut from the top of the
    // picture: band 1 loses its first rows (or more bands when the surplus is larger).
    const std::int64_t surplus = std::max<std::int64_t>(0, std::int64_t(h) * N - height_);
    // With 100-row bands, N = 3 and height_ = 250, the surplus is 50: band 1 skips 50 rows and
    // band 2 skips none.
    const std::int64_t skip = std::clamp<std::int64_t>(surplus - std::int64_t(n - 1) * h, 0, h);
    const std::uint8_t* last = nullptr;
    // rowsWritten_ caps the total at the declared height, so extra rows in later bands are
    // dropped.
    for (int y = int(skip); y < h && rowsWritten_ < height_; ++y) {
        // A whole picture may take seconds to compress: a stop is seen between rows.
        if (StopRequested()) {
            stopped_ = true;
            return Fail("stopped");
        }
        last = band.Line(y);
        if (!codec_->WriteRow(last)) return Fail(codec_->Error());
        ++rowsWritten_;
    }
    if (n == N && rowsWritten_ < height_) {
        // Missing rows at the bottom: PNG repeats the band's top row, the others the last
        // row written.
        const std::uint8_t* fill = (kind_ == TImageFormat::Png || !last) ? band.Line(0) : last;
        while (rowsWritten_ < height_) {
            if (!codec_->WriteRow(fill)) return Fail(codec_->Error());
            ++rowsWritten_;
        }
    }
    return true;
}

bool TOutputImageFile::WriteNow(const TFastDIB& input, int n, int f, int N) {
    TFastDIB scratch;
    const TFastDIB& band = PrepareBand(input, f, scratch);
    // Only a narrower band is refused; a wider one is cut to width_.
    if (band.Width() < width_) return Fail("the band is narrower than the picture");
    if (n < 1 || N < 1 || n > N) return Fail("bad band number " + std::to_string(n) + " of " + std::to_string(N));
    return kind_ == TImageFormat::Bmp ? WriteBmpBand(band, n, N) : WriteStreamBand(band, n, N);
}

bool TOutputImageFile::WriteBand(const TFastDIB& band, int n, int f, int N) {
    // Waiting first keeps one band in flight and makes a background failure visible here.
    Wait();
    if (failed_) return false;
    if (kind_ == TImageFormat::Other || finished_) return Fail("no file in progress");
    if (!background_) {
        try {
            return WriteNow(band, n, f, N);
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
    }
    // The copy is made before returning, so the caller may refill its band at once. In background
    // mode true means only that the band was queued; a failure shows at the next call or at
    // Finish.
    auto copy = std::make_shared<TFastDIB>(band);
    pending_ = std::async(std::launch::async, [this, copy, n, f, N] {
        try {
            WriteNow(*copy, n, f, N);
        } catch (const std::exception& e) {
            Fail(e.what());
        }
    });
    return true;
}

bool TOutputImageFile::Finish() {
    Wait();
    // A second Finish only repeats the result.
    if (finished_) return !failed_;
    // An already failed file is not failed again, so its first reason is kept.
    if (kind_ == TImageFormat::Other) return failed_ ? false : Fail("no file in progress");
    finished_ = true;
    // BMP has no codec; its bands are already in the file.
    if (codec_ && !failed_ && !codec_->Finish()) Fail(codec_->Error());
    codec_.reset();
    if (failed_) {
        // A failed file loses its temporary file and no longer counts as in progress.
        file_.Abandon();
        kind_ = TImageFormat::Other;
    }
    return !failed_;
}

bool TOutputImageFile::Commit() { return Place(true); }

bool TOutputImageFile::CommitNew() { return Place(false); }

bool TOutputImageFile::Place(bool replace) {
    if (!Finish()) return false;
    // The file stops counting as in progress whether or not placing it succeeds.
    kind_ = TImageFormat::Other;
    if (!(replace ? file_.Commit() : file_.CommitNew())) return Fail(file_.Error());
    return true;
}

std::string CheckImageFileSize(TImageFormat format, int width, int height) {
    if (width <= 0 || height <= 0) return "bad picture size " + std::to_string(width) + " x " + std::to_string(height);
    const int most = MaxImageSide(format);
    // A MaxImageSide of zero or less sets no limit on the sides.
    if (most > 0 && (width > most || height > most))
        return std::string("a ") + ImageFormatName(format) + " picture cannot be wider or higher than " +
               std::to_string(most) + " pixels";
    return {};
}

std::string CheckImageFileSize(const std::string& fileName, int width, int height) {
    return CheckImageFileSize(WriteFormatOfName(fileName), width, height);
}

bool WriteImageFileInBands(const TFastDIB& picture, const std::string& fileName, int bandRows, std::string* error,
                           const TImageIoOptions& options) {
    const int w = picture.Width(), h = picture.Height();
    // With h = 250 and bandRows = 100 there are 3 bands and a surplus of 50.
    bandRows = std::clamp(bandRows, 1, std::max(1, h));
    const int count = (h + bandRows - 1) / bandRows;
    const int surplus = count * bandRows - h; // rows above the picture in band 1
    // The background band writer is one of the program's threads: the thread setting decides.
    TOutputImageFile out(ResolveThreads(options.Threads) >= 2);
    auto failed = [&](const char* step) {
        LogError(step, fileName + ": " + out.Error());
        if (error) *error = out.Error();
        return false;
    };
    if (!out.Open(fileName, w, h, options)) return failed("BeginImageFile");
    // One band bitmap is reused for every band; WriteBand copies it when writing in the
    // background.
    TFastDIB band(w, bandRows, 24);
    for (int n = 1; n <= count; ++n) {
        // Band 1 starts at picture row -50 in the example above, band 2 at row 50 and band 3 at
        // row 150. The rows above the picture are cut by the writer.
        const int top = (n - 1) * bandRows - surplus; // picture row of the band's first line
        picture.CopyRectTo(band, 0, 0, 0, top, w, bandRows);
        // The band is copied for the background write before this returns.
        if (!out.WriteBand(band, n, 1, count)) return failed("WriteBand");
    }
    if (!out.Commit()) return failed("EndImageFile");
    return true;
}

namespace {

bool SaveWhole(const TFastDIB& bmp, const std::string& fileName, const TImageIoOptions& options, TImageFormat format,
               const char* step, std::string* error, bool forCache = false) {
    TOutputImageFile out(false);
    // A cache file is created with mode 0600 and ReplaceName, and is placed with CommitNew so that
    // an existing file is never replaced.
    const bool ok = (forCache ? out.Open(fileName, bmp.Width(), bmp.Height(), options, format, 0600,
                                         TAtomicTarget::ReplaceName)
                              : out.Open(fileName, bmp.Width(), bmp.Height(), options, format)) &&
                    out.WriteBand(bmp, 1, 1, 1) && (forCache ? out.CommitNew() : out.Commit());
    if (!ok) {
        // A cache file another writer put there first is no failure worth a log line.
        if (!out.NameTaken()) LogError(step, fileName + ": " + out.Error());
        if (error) *error = out.Error();
    }
    return ok;
}

} // namespace

bool SaveJpeg(const TFastDIB& bmp, int quality, const std::string& fileName, std::string* error,
              const TImageIoOptions& options) {
    // The caller's options are copied so that only the quality differs.
    TImageIoOptions withQuality = options;
    withQuality.JpegQuality = quality;
    return SaveWhole(bmp, fileName, withQuality, TImageFormat::Jpeg, "SaveJpeg", error);
}

bool SavePng(const TFastDIB& bmp, const std::string& fileName, std::string* error, const TImageIoOptions& options) {
    return SaveWhole(bmp, fileName, options, TImageFormat::Png, "SavePng", error);
}

bool SaveJpegToCache(const TFastDIB& bmp, int quality, const std::string& fileName, std::string* error,
                     const TImageIoOptions& options) {
    TImageIoOptions withQuality = options;
    withQuality.JpegQuality = quality;
    return SaveWhole(bmp, fileName, withQuality, TImageFormat::Jpeg, "SaveJpeg", error, true);
}

} // namespace tess
