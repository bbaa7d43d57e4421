#include "imaging/ImageWrite.h"

#include "imaging/BmpCodec.h"
#include "base/Log.h"
#include "imaging/Resize.h"
#include "imaging/ScanlineWriter.h"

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

std::string UpperExtension(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = name.substr(dot);
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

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
    if (band.Bpp() != 24) {
        scratch.SetSize(band.Width(), band.Height(), 24);
        band.DrawTo(scratch, 0, 0);
        src = &scratch;
    }
    if (f > 1) {
        TFastDIB copy = *src;
        ResizeSmooth(copy, std::max(1, band.Width() / f), std::max(1, band.Height() / f));
        scratch = std::move(copy);
        src = &scratch;
    }
    return *src;
}

} // namespace

TBandFileWriter::TBandFileWriter(bool background) : background_(background) {}

TBandFileWriter::~TBandFileWriter() { Abandon(); }

void TBandFileWriter::Wait() {
    // The background write is always waited for to its end: two writes never share the
    // codec state.
    if (pending_.valid()) pending_.get();
}

bool TBandFileWriter::Fail(const std::string& message) {
    if (!failed_) error_ = message;
    failed_ = true;
    return false;
}

void TBandFileWriter::CloseBmp() {
    if (bmpFd_ >= 0) ::close(bmpFd_);
    bmpFd_ = -1;
}

void TBandFileWriter::Abandon() {
    Wait();
    codec_.reset();
    CloseBmp();
    kind_ = Kind::None;
}

bool TBandFileWriter::Begin(const std::string& fileName, int width, int height, const TImageIoOptions& options) {
    Abandon();
    fileName_ = fileName;
    error_.clear();
    failed_ = false;
    width_ = width;
    height_ = height;
    rowsWritten_ = 0;
    if (fileName.empty()) return Fail("no file name");
    if (const std::string why = CheckImageFileSize(fileName, width, height); !why.empty()) return Fail(why);
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(fileName).parent_path();
    if (!parent.empty() && !std::filesystem::exists(parent, ec)) {
        std::filesystem::create_directories(parent, ec);
        if (ec) return Fail("cannot create the folder: " + ec.message());
    }
    const std::string ext = UpperExtension(fileName);
    std::string error;
    if (ext == ".JPG") {
        TJpegWriteSettings s;
        s.Quality = options.JpegQuality;
        s.Progressive = options.JpegProgressive;
        if (s.Progressive && std::uint64_t(width) * std::uint64_t(height) > options.MaxProgressivePixels) {
            s.Progressive = false;
            Log("JPEG " + fileName + " is written baseline: a progressive file this large would need the whole picture in memory");
        }
        s.Dpi = options.Dpi;
        codec_ = OpenJpegWriter(fileName, width, height, s, error);
        kind_ = Kind::Jpeg;
    } else if (ext == ".PNG") {
        codec_ = OpenPngWriter(fileName, width, height, options.Dpi, error);
        kind_ = Kind::Png;
    } else if (ext == ".TIF" || ext == ".TIFF") {
        codec_ = OpenTiffWriter(fileName, width, height, options.TiffCompression, options.Dpi, error);
        kind_ = Kind::Tiff;
    } else {
        kind_ = Kind::Bmp;
        bmpFd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (bmpFd_ < 0) {
            kind_ = Kind::None;
            return Fail(std::strerror(errno));
        }
        const int ppm = BmpPelsPerMeterForDpi(options.Dpi);
        const auto header = MakeBmpHeader(width, height, 24, ppm, ppm);
        const off_t total = off_t(kBmpHeaderSize) + off_t(TFastDIB::StrideFor(width, 24)) * off_t(height);
        // The pixel area reads as zeros until its band arrives; no zeros are written.
        if (!PWriteAll(bmpFd_, header.data(), header.size(), 0, error)) return Fail(error);
        if (::ftruncate(bmpFd_, total) != 0) return Fail(std::strerror(errno));
        return true;
    }
    if (!codec_) {
        kind_ = Kind::None;
        return Fail(error);
    }
    return true;
}

bool TBandFileWriter::WriteBmpBand(const TFastDIB& band, int n, int N) {
    const std::int64_t stride = TFastDIB::StrideFor(width_, 24);
    const std::int64_t areaEnd = kBmpHeaderSize + stride * std::int64_t(height_);
    // Band 1 lands at the end of the file; 64-bit offsets throughout.
    const std::int64_t offset = kBmpHeaderSize + std::int64_t(N - n) * std::int64_t(band.Height()) * stride;
    // Rows that would fall beyond the declared height (a first band taller than the rows
    // left for it) are cut off at the top instead of growing the file.
    std::int64_t rows = band.Height();
    if (offset >= areaEnd || offset < kBmpHeaderSize) return true;
    rows = std::min<std::int64_t>(rows, (areaEnd - offset) / stride);
    std::string error;
    if (band.Stride() == stride) {
        if (!PWriteAll(bmpFd_, band.Bits(), std::size_t(rows * stride), off_t(offset), error)) return Fail(error);
        return true;
    }
    std::vector<std::uint8_t> buf;
    const std::int64_t chunkRows = std::max<std::int64_t>(1, (256 * 1024) / stride);
    for (std::int64_t r0 = 0; r0 < rows; r0 += chunkRows) {
        const std::int64_t k = std::min(chunkRows, rows - r0);
        buf.assign(std::size_t(k * stride), 0);
        for (std::int64_t r = 0; r < k; ++r)
            std::memcpy(buf.data() + r * stride, band.Row(int(r0 + r)), std::size_t(width_) * 3);
        if (!PWriteAll(bmpFd_, buf.data(), buf.size(), off_t(offset + r0 * stride), error)) return Fail(error);
    }
    return true;
}

bool TBandFileWriter::WriteStreamBand(const TFastDIB& band, int n, int N) {
    const int h = band.Height();
    if (h <= 0) return true;
    // When the bands hold more rows than the file, the surplus is cut from the top of the
    // picture: band 1 loses its first rows (or more bands when the surplus is larger).
    const std::int64_t surplus = std::max<std::int64_t>(0, std::int64_t(h) * N - height_);
    const std::int64_t skip = std::clamp<std::int64_t>(surplus - std::int64_t(n - 1) * h, 0, h);
    const std::uint8_t* last = nullptr;
    for (int y = int(skip); y < h && rowsWritten_ < height_; ++y) {
        last = band.Line(y);
        if (!codec_->WriteRow(last)) return Fail(codec_->Error());
        ++rowsWritten_;
    }
    if (n == N && rowsWritten_ < height_) {
        // Missing rows at the bottom: PNG repeats the band's top row, the others the last
        // row written.
        const std::uint8_t* fill = (kind_ == Kind::Png || !last) ? band.Line(0) : last;
        while (rowsWritten_ < height_) {
            if (!codec_->WriteRow(fill)) return Fail(codec_->Error());
            ++rowsWritten_;
        }
    }
    return true;
}

bool TBandFileWriter::WriteNow(const TFastDIB& input, int n, int f, int N) {
    TFastDIB scratch;
    const TFastDIB& band = PrepareBand(input, f, scratch);
    if (band.Width() < width_) return Fail("the band is narrower than the picture");
    if (n < 1 || N < 1 || n > N) return Fail("bad band number " + std::to_string(n) + " of " + std::to_string(N));
    return kind_ == Kind::Bmp ? WriteBmpBand(band, n, N) : WriteStreamBand(band, n, N);
}

bool TBandFileWriter::WriteBand(const TFastDIB& band, int n, int f, int N) {
    Wait();
    if (failed_) return false;
    if (kind_ == Kind::None) return Fail("no file in progress");
    if (!background_) {
        try {
            return WriteNow(band, n, f, N);
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
    }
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

bool TBandFileWriter::End() {
    Wait();
    if (kind_ == Kind::None) return failed_ ? false : Fail("no file in progress");
    bool ok = !failed_;
    if (codec_) {
        if (ok) {
            if (!codec_->Finish()) ok = Fail(codec_->Error());
        }
        codec_.reset();
    }
    if (bmpFd_ >= 0) {
        if (::close(bmpFd_) != 0 && ok) ok = Fail(std::strerror(errno));
        bmpFd_ = -1;
    }
    kind_ = Kind::None;
    return ok;
}

std::string CheckImageFileSize(const std::string& fileName, int width, int height) {
    if (width <= 0 || height <= 0) return "bad picture size " + std::to_string(width) + " x " + std::to_string(height);
    if (UpperExtension(fileName) == ".JPG" && (width > 65500 || height > 65500))
        return "a JPEG picture cannot be wider or higher than 65500 pixels";
    return {};
}

// ---- The program's process-wide writer ----

namespace {

struct Module {
    std::mutex lock;
    TBandFileWriter writer{std::thread::hardware_concurrency() >= 2};
    std::string lastError;
};

Module& Writer() {
    static Module m;
    return m;
}

bool Report(Module& m, const char* step, const std::string& fileName, const std::string& error) {
    m.lastError = error;
    LogError(step, fileName + ": " + error);
    return false;
}

} // namespace

bool BeginImageFile(const TFastDIB& /*band*/, const std::string& fileName, int width, int height) {
    Module& m = Writer();
    std::lock_guard g(m.lock);
    if (!m.writer.Begin(fileName, width, height, ImageIoOptions()))
        return Report(m, "BeginImageFile", fileName, m.writer.Error());
    m.lastError.clear();
    return true;
}

bool WriteBand(const TFastDIB& band, const std::string& fileName, int bandNumber, int antialias, int bandCount) {
    Module& m = Writer();
    std::lock_guard g(m.lock);
    m.writer.WaitIdle();
    const bool wasFailed = m.writer.Failed();
    if (m.writer.InProgress() && fileName != m.writer.FileName())
        return Report(m, "WriteBand", fileName, "this file is not being written");
    if (!m.writer.WriteBand(band, bandNumber, antialias, bandCount)) {
        // A failure is logged once; later bands of the same file only return false.
        if (!wasFailed) return Report(m, "WriteBand", fileName, m.writer.Error());
        return false;
    }
    return true;
}

bool EndImageFile(const std::string& fileName) {
    Module& m = Writer();
    std::lock_guard g(m.lock);
    m.writer.WaitIdle();
    const bool wasFailed = m.writer.Failed();
    if (m.writer.InProgress() && fileName != m.writer.FileName())
        return Report(m, "EndImageFile", fileName, "this file is not being written");
    if (!m.writer.End()) {
        if (!wasFailed) return Report(m, "EndImageFile", fileName, m.writer.Error());
        m.lastError = m.writer.Error();
        return false;
    }
    return true;
}

void AbandonImageFile(const std::string& fileName) {
    Module& m = Writer();
    std::lock_guard g(m.lock);
    m.writer.WaitIdle();
    if (m.writer.InProgress() && fileName == m.writer.FileName()) m.writer.Abandon();
}

std::string LastImageWriteError() {
    Module& m = Writer();
    std::lock_guard g(m.lock);
    return m.lastError;
}

void SetBandWriteInBackground(bool on) {
    Module& m = Writer();
    std::lock_guard g(m.lock);
    m.writer.SetBackground(on);
}

bool BandWriteInBackground() {
    Module& m = Writer();
    std::lock_guard g(m.lock);
    return m.writer.Background();
}

bool WriteImageFileInBands(const TFastDIB& picture, const std::string& fileName, int bandRows) {
    const int w = picture.Width(), h = picture.Height();
    bandRows = std::clamp(bandRows, 1, std::max(1, h));
    const int count = (h + bandRows - 1) / bandRows;
    const int surplus = count * bandRows - h; // rows above the picture in band 1
    TFastDIB band(w, bandRows, 24);
    if (!BeginImageFile(band, fileName, w, h)) return false;
    bool ok = true;
    for (int n = 1; n <= count && ok; ++n) {
        const int top = (n - 1) * bandRows - surplus; // picture row of the band's first line
        picture.CopyRectTo(band, 0, 0, 0, top, w, bandRows);
        ok = WriteBand(band, fileName, n, 1, count);
    }
    return EndImageFile(fileName) && ok;
}

namespace {

bool SaveWhole(const TFastDIB& bmp, const std::string& fileName, const TImageIoOptions& options, const char* step) {
    TBandFileWriter w(false);
    const bool ok = w.Begin(fileName, bmp.Width(), bmp.Height(), options) && w.WriteBand(bmp, 1, 1, 1) && w.End();
    if (!ok) LogError(step, fileName + ": " + w.Error());
    return ok;
}

} // namespace

bool SaveJpeg(const TFastDIB& bmp, int quality, const std::string& fileName) {
    TImageIoOptions options = ImageIoOptions();
    options.JpegQuality = quality;
    if (UpperExtension(fileName) != ".JPG") {
        // The format follows the extension; a JPEG under another name is still JPEG.
        TBandFileWriter w(false);
        TJpegWriteSettings s{quality, options.JpegProgressive, options.Dpi};
        std::string error;
        auto codec = OpenJpegWriter(fileName, bmp.Width(), bmp.Height(), s, error);
        bool ok = codec != nullptr;
        TFastDIB scratch;
        const TFastDIB& b = ok ? PrepareBand(bmp, 1, scratch) : bmp;
        for (int y = 0; ok && y < b.Height(); ++y) ok = codec->WriteRow(b.Line(y));
        if (ok) ok = codec->Finish();
        if (!ok) LogError("SaveJpeg", fileName + ": " + (codec ? codec->Error() : error));
        return ok;
    }
    return SaveWhole(bmp, fileName, options, "SaveJpeg");
}

bool SavePng(const TFastDIB& bmp, const std::string& fileName) {
    if (UpperExtension(fileName) != ".PNG") {
        std::string error;
        auto codec = OpenPngWriter(fileName, bmp.Width(), bmp.Height(), ImageIoOptions().Dpi, error);
        bool ok = codec != nullptr;
        TFastDIB scratch;
        const TFastDIB& b = ok ? PrepareBand(bmp, 1, scratch) : bmp;
        for (int y = 0; ok && y < b.Height(); ++y) ok = codec->WriteRow(b.Line(y));
        if (ok) ok = codec->Finish();
        if (!ok) LogError("SavePng", fileName + ": " + (codec ? codec->Error() : error));
        return ok;
    }
    return SaveWhole(bmp, fileName, ImageIoOptions(), "SavePng");
}

} // namespace tess
