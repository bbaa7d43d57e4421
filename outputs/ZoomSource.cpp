/*
 * Turns a picture file, or a picture already in memory, into a stream of blue-green-red rows,
 * three bytes per pixel, and feeds them to a zoom pyramid. OpenRowSource reads the first bytes of
 * the file to choose a reader. JPEGs and non-interlaced PNGs are decoded one row at a time, and
 * library errors come back through longjmp. CMYK JPEGs, interlaced PNGs and every other file are
 * read whole and brought to 24 bits. FeedPyramid passes the rows to AddRow, either on the caller's
 * thread or through ReadAhead, whose reader thread fills a ring of blocks, and it calls Finish on
 * every return path.
 */
#include "outputs/ZoomSource.h"

#include "imaging/ImageRead.h"
#include "outputs/ZoomPyramid.h"

#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace tess {

namespace {

// ---- JPEG, one scanline at a time ----------------------------------------------------------

struct JpegErrors {
    // pub must stay the first member, because JpegErrorExit casts the err pointer that libjpeg
    // holds back to the whole JpegErrors.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's error exit must not return, so this formats the message into the struct and jumps back
// to the setjmp in whichever member function made the failing call.
void JpegErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

// Warnings and trace messages are dropped, so only fatal errors produce a message.
void JpegQuiet(j_common_ptr, int) {}

// Every call into libjpeg sits in a member function whose locals are trivially destructible,
// so the jump back from an error skips no destructor.
class JpegRows final : public IRowSource {
public:
    // created_ is false when fopen failed, and destroying a decompressor that was never created is
    // not allowed.
    ~JpegRows() override {
        if (created_) jpeg_destroy_decompress(&cinfo_);
        if (file_) std::fclose(file_);
    }

    bool Open(const std::string& fileName) {
        file_ = std::fopen(fileName.c_str(), "rb");
        if (!file_) {
            error_ = "the file cannot be opened";
            return false;
        }
        // The handler is installed before any libjpeg call, because jpeg_create_decompress can
        // already raise an error.
        jpeg_std_error(&err_.pub);
        err_.pub.error_exit = JpegErrorExit;
        err_.pub.emit_message = JpegQuiet;
        err_.message[0] = 0;
        cinfo_.err = &err_.pub;
        if (!Start()) {
            // An empty message means Start returned false without a libjpeg error text, so a
            // generic reason is used.
            error_ = err_.message[0] ? err_.message : "not a JPEG picture";
            return false;
        }
        // For CMYK and YCCK, Start leaves the output space at JCS_CMYK and does not start
        // decompression. OpenRowSource checks for this exact text so it can fall back to the
        // whole-picture reader.
        if (cinfo_.out_color_space != JCS_EXT_BGR) {
            error_ = "CMYK";
            return false;
        }
        row_.resize(std::size_t(cinfo_.output_width) * 3);
        return true;
    }
    bool Decodes() const override { return true; }
    int Width() const override { return int(cinfo_.output_width); }
    int Height() const override { return int(cinfo_.output_height); }
    // The pointer returned points into row_ and stays valid only until the next call.
    const std::uint8_t* NextRow() override {
        if (!Read()) {
            if (error_.empty()) error_ = err_.message[0] ? err_.message : "the picture ends early";
            return nullptr;
        }
        return row_.data();
    }
    // Overrides the copying version in IRowSource: libjpeg writes straight into the caller's rows,
    // whose count pointers are spaced stride bytes apart.
    bool ReadRows(std::uint8_t* dest, std::size_t stride, int count) override {
        rows_.resize(std::size_t(count));
        for (int i = 0; i < count; ++i) rows_[std::size_t(i)] = dest + std::size_t(i) * stride;
        if (!Read(count)) {
            if (error_.empty()) error_ = err_.message[0] ? err_.message : "the picture ends early";
            return false;
        }
        return true;
    }

private:
    bool Start() {
        // A libjpeg error lands back here and makes Start return false. The function's locals need
        // no destructors, so the jump skips none.
        if (setjmp(err_.jump)) return false;
        jpeg_create_decompress(&cinfo_);
        created_ = true;
        jpeg_stdio_src(&cinfo_, file_);
        jpeg_read_header(&cinfo_, TRUE);
        const bool cmyk = cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK;
        // JCS_EXT_BGR makes libjpeg output blue-green-red bytes directly, the order the pyramid
        // takes.
        cinfo_.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
        if (cmyk) return true;
        cinfo_.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&cinfo_);
        return true;
    }
    bool Read() {
        if (setjmp(err_.jump)) return false;
        // Asking for a row past the last scanline returns false without calling libjpeg, and
        // NextRow reports this as an early end.
        if (cinfo_.output_scanline >= cinfo_.output_height) return false;
        JSAMPROW rows[1] = {row_.data()};
        return jpeg_read_scanlines(&cinfo_, rows, 1) == 1;
    }
    // Straight into the caller's rows, several to a call.
    bool Read(int count) {
        if (setjmp(err_.jump)) return false;
        for (int done = 0; done < count;) {
            if (cinfo_.output_scanline >= cinfo_.output_height) return false;
            // jpeg_read_scanlines may return fewer rows than requested, hence the loop. A return
            // of zero means no progress, so it counts as a failure instead of spinning forever.
            const JDIMENSION n = jpeg_read_scanlines(&cinfo_, rows_.data() + done, JDIMENSION(count - done));
            if (n == 0) return false;
            done += int(n);
        }
        return true;
    }

    std::FILE* file_ = nullptr;
    jpeg_decompress_struct cinfo_{};
    JpegErrors err_{};
    bool created_ = false;
    std::vector<std::uint8_t> row_;
    std::vector<JSAMPROW> rows_;
};

// ---- PNG, one row at a time ------------------------------------------------------------------

struct PngErrors {
    std::jmp_buf jump;
    char message[200];
};

// libpng's error callback must not return. It copies the message, cut to fit the 200-byte buffer,
// then jumps back to Start or Read.
void PngError(png_structp png, png_const_charp msg) {
    auto* e = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(e->message, sizeof e->message, "%s", msg);
    std::longjmp(e->jump, 1);
}
void PngWarning(png_structp, png_const_charp) {}

class PngRows final : public IRowSource {
public:
    // The background is the colour that partly transparent pixels are flattened onto.
    explicit PngRows(TColor background) : background_(background) {}
    ~PngRows() override {
        // info_ is null when png_create_info_struct failed, so null is passed instead of its
        // address.
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
        if (file_) std::fclose(file_);
    }

    // False with interlaced set when the rows come in passes (read whole instead).
    bool Open(const std::string& fileName, bool& interlaced) {
        // Cleared first, so every failure other than interlacing reaches the caller with
        // interlaced false.
        interlaced = false;
        file_ = std::fopen(fileName.c_str(), "rb");
        if (!file_) {
            error_ = "the file cannot be opened";
            return false;
        }
        err_.message[0] = 0;
        // &err_ is the error pointer that PngError gets back through png_get_error_ptr.
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err_, PngError, PngWarning);
        info_ = png_ ? png_create_info_struct(png_) : nullptr;
        if (!png_ || !info_) {
            error_ = "out of memory";
            return false;
        }
        if (!Start(interlaced)) {
            // Start may already have set its own reason ("interlaced" or "unexpected row layout").
            // Only when it has not does the libpng message or a generic reason apply.
            if (error_.empty()) error_ = err_.message[0] ? err_.message : "not a PNG picture";
            return false;
        }
        rgba_.resize(std::size_t(width_) * 4);
        row_.resize(std::size_t(width_) * 3);
        return true;
    }
    bool Decodes() const override { return true; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    const std::uint8_t* NextRow() override {
        // y_ counts the rows handed out, so reading past the height reports an early end without
        // touching libpng.
        if (y_ >= height_ || !Read()) {
            error_ = err_.message[0] ? err_.message : "the picture ends early";
            return nullptr;
        }
        ++y_;
        // Transparent pixels over the background, as the program's reader lays them.
        const int bgR = TColorR(background_), bgG = TColorG(background_), bgB = TColorB(background_);
        const std::uint8_t* p = rgba_.data();
        std::uint8_t* o = row_.data();
        for (int x = 0; x < width_; ++x, p += 4, o += 3) {
            // Opaque pixels are swapped from RGBA to BGR. Others are blended with rounding: alpha
            // 128, red 200 over a black background gives (200·128 + 0 + 127) / 255 = 100.
            const int a = p[3];
            if (a == 255) {
                o[0] = p[2], o[1] = p[1], o[2] = p[0];
            } else {
                o[0] = std::uint8_t((p[2] * a + bgB * (255 - a) + 127) / 255);
                o[1] = std::uint8_t((p[1] * a + bgG * (255 - a) + 127) / 255);
                o[2] = std::uint8_t((p[0] * a + bgR * (255 - a) + 127) / 255);
            }
        }
        return row_.data();
    }

private:
    bool Start(bool& interlaced) {
        if (setjmp(err_.jump)) return false;
        png_init_io(png_, file_);
        // Lifts libpng's default width and height limits to the largest int, so very large
        // pictures are accepted.
        png_set_user_limits(png_, 0x7FFFFFFF, 0x7FFFFFFF);
        png_read_info(png_, info_);
        width_ = int(png_get_image_width(png_, info_));
        height_ = int(png_get_image_height(png_, info_));
        // Interlaced rows arrive in passes and cannot be streamed top-down. The flag tells
        // OpenRowSource to read the whole picture instead.
        if (png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE) {
            interlaced = true;
            error_ = "interlaced";
            return false;
        }
        // These transforms bring every colour type and depth to 8-bit RGBA. Palettes and low-bit
        // grey are expanded, 16-bit samples are stripped, grey becomes RGB, and an opaque alpha is
        // added where there is none.
        png_set_expand(png_);
        png_set_strip_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png_, info_);
        // rgba_ is sized at four bytes per pixel, so any other row layout after the transforms is
        // refused.
        if (png_get_rowbytes(png_, info_) != std::size_t(width_) * 4) {
            error_ = "unexpected row layout";
            return false;
        }
        // A zero width or height fails here, and Open then reports "not a PNG picture".
        return width_ > 0 && height_ > 0;
    }
    bool Read() {
        if (setjmp(err_.jump)) return false;
        png_read_row(png_, rgba_.data(), nullptr);
        return true;
    }

    TColor background_;
    std::FILE* file_ = nullptr;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    PngErrors err_{};
    int width_ = 0, height_ = 0, y_ = 0;
    std::vector<std::uint8_t> rgba_, row_;
};

// ---- A picture in memory -----------------------------------------------------------------

class PictureRows final : public IRowSource {
public:
    // Keeps only a reference, so the picture must outlive this source. Rows are handed out
    // straight from the picture's lines, without copying.
    explicit PictureRows(const TFastDIB& picture) : picture_(picture) {}
    int Width() const override { return picture_.Width(); }
    int Height() const override { return picture_.Height(); }
    const std::uint8_t* NextRow() override {
        if (y_ >= picture_.Height()) return nullptr;
        return picture_.Line(y_++);
    }

private:
    const TFastDIB& picture_;
    int y_ = 0;
};

// Owns a picture read whole by OpenRowSource, already converted to 24 bits there.
class OwnedPictureRows final : public IRowSource {
public:
    int Width() const override { return picture.Width(); }
    int Height() const override { return picture.Height(); }
    const std::uint8_t* NextRow() override {
        if (y_ >= picture.Height()) return nullptr;
        return picture.Line(y_++);
    }
    TFastDIB picture;

private:
    int y_ = 0;
};

enum class Magic { Other, Jpeg, Png };

// An unreadable file returns Other, so the whole-picture reader is the one that reports why it
// cannot be read.
Magic MagicOf(const std::string& fileName) {
    std::uint8_t head[8] = {};
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) return Magic::Other;
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Magic::Jpeg;
    if (n == 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return Magic::Png;
    return Magic::Other;
}

} // namespace

// Returns null with why set on failure. A JPEG that reports "CMYK" and an interlaced PNG fall
// through to the whole-picture reader; other JPEG and PNG failures end here.
std::unique_ptr<IRowSource> OpenRowSource(const std::string& fileName, std::string& why,
                                          const TImageIoOptions& options) {
    const Magic magic = MagicOf(fileName);
    if (magic == Magic::Jpeg) {
        auto src = std::make_unique<JpegRows>();
        if (src->Open(fileName)) return src;
        // CMYK pictures go through the program's reader, which converts them.
        if (src->Error() != "CMYK") {
            why = src->Error();
            return nullptr;
        }
    } else if (magic == Magic::Png) {
        auto src = std::make_unique<PngRows>(options.Background);
        bool interlaced = false;
        if (src->Open(fileName, interlaced)) return src;
        if (!interlaced) {
            why = src->Error();
            return nullptr;
        }
    }
    auto whole = std::make_unique<OwnedPictureRows>();
    if (!TryReadImage(fileName, whole->picture, &why, options)) return nullptr;
    // The pyramid takes three bytes per pixel, so pictures of any other depth are drawn onto a
    // 24-bit copy.
    if (whole->picture.Bpp() != 24) {
        TFastDIB copy(whole->picture.Width(), whole->picture.Height(), 24);
        whole->picture.DrawTo(copy, 0, 0);
        whole->picture = std::move(copy);
    }
    return whole;
}

// The returned source refers to the picture, which must stay alive while the source is used.
std::unique_ptr<IRowSource> PictureRowSource(const TFastDIB& picture) { return std::make_unique<PictureRows>(picture); }

// Fills count rows, each stride bytes apart, through NextRow. It stops with false at the first
// missing row, and rows already copied stay in dest.
bool IRowSource::ReadRows(std::uint8_t* dest, std::size_t stride, int count) {
    const std::size_t bytes = std::size_t(Width()) * 3;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* row = NextRow();
        if (!row) return false;
        std::memcpy(dest + std::size_t(i) * stride, row, bytes);
    }
    return true;
}

namespace {

// Reads Height rows in order. A missing row still calls Finish before returning false. AddRow
// returning false (failed or stopped) ends the feeding, and Finish then gives the result.
bool FeedOnThisThread(IRowSource& source, TZoomPyramid& pyramid, std::string& why) {
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* row = source.NextRow();
        if (!row) {
            why = source.Error().empty() ? "the picture ends early" : source.Error();
            pyramid.Finish();
            return false;
        }
        if (!pyramid.AddRow(row)) break;
    }
    const bool ok = pyramid.Finish();
    // After a stop, why is left empty, so callers can tell a stop from a failure.
    if (!ok) why = pyramid.Stopped() ? std::string() : pyramid.Error();
    return ok;
}

// Decoding is the one part of the work that cannot be shared out, so it gets a thread of its
// own: it reads blocks of rows into a small ring while this thread halves them and hands
// tiles to the pyramid's encoders.
class ReadAhead {
public:
    // Four blocks of 16 rows let the reader run up to 64 rows ahead. At 10000 pixels wide that is
    // 4·16·30000 bytes, about 1.9 MB.
    static constexpr int kBlocks = 4;
    static constexpr int kRowsPerBlock = 16;

    explicit ReadAhead(IRowSource& source) : source_(source), rowBytes_(std::size_t(source.Width()) * 3) {
        for (Block& b : blocks_) b.pixels.resize(rowBytes_ * kRowsPerBlock);
    }

    // If the reader thread cannot be created, the same work runs on this thread instead.
    bool Run(TZoomPyramid& pyramid, std::string& why) {
        std::thread reader;
        try {
            reader = std::thread([this] { Read(); });
        } catch (const std::system_error&) {
            return FeedOnThisThread(source_, pyramid, why);
        }
        // Setting quit_ under the lock wakes a reader that is waiting for a free block. The join
        // is needed on every exit, because destroying a joinable std::thread terminates the
        // program.
        auto stopReader = [&] {
            {
                std::lock_guard lock(mu_);
                quit_ = true;
            }
            cv_.notify_all();
            reader.join();
        };
        bool readFailed = false;
        try {
            // Both threads walk the blocks in the same order. The reader fills a block only when
            // it is not full; this loop drains a block only when it is full, then clears the flag.
            for (int y = 0, b = 0; y < source_.Height(); b = (b + 1) % kBlocks) {
                Block& block = blocks_[std::size_t(b)];
                {
                    std::unique_lock lock(mu_);
                    cv_.wait(lock, [&] { return block.full; });
                }
                // -1 means the reader failed and has already returned, so nothing more will
                // arrive.
                if (block.rows < 0) {
                    readFailed = true;
                    break;
                }
                bool more = true;
                for (int i = 0; more && i < block.rows; ++i)
                    more = pyramid.AddRow(block.pixels.data() + std::size_t(i) * rowBytes_);
                // AddRow refused a row because the pyramid failed or was stopped. Finish below
                // reports which.
                if (!more) break;
                y += block.rows;
                {
                    std::lock_guard lock(mu_);
                    block.full = false;
                }
                cv_.notify_all();
            }
        } catch (...) {
            stopReader();
            throw;
        }
        stopReader();
        // error_ is read after the join, so the reader's last write to it is already visible.
        if (readFailed) {
            why = error_.empty() ? "the picture ends early" : error_;
            pyramid.Finish();
            return false;
        }
        const bool ok = pyramid.Finish();
        if (!ok) why = pyramid.Stopped() ? std::string() : pyramid.Error();
        return ok;
    }

private:
    struct Block {
        std::vector<std::uint8_t> pixels;
        int rows = 0; // -1: the source failed
        bool full = false;
    };

    // Each block takes up to 16 rows. For a height of 100 the blocks hold 16, 16, 16, 16, 16, 16
    // and then 4 rows.
    void Read() {
        for (int y = 0, b = 0; y < source_.Height(); b = (b + 1) % kBlocks) {
            Block& block = blocks_[std::size_t(b)];
            {
                std::unique_lock lock(mu_);
                cv_.wait(lock, [&] { return quit_ || !block.full; });
                if (quit_) return;
            }
            const int n = std::min(kRowsPerBlock, source_.Height() - y);
            bool ok = false;
            // Exceptions are caught here, because one leaving the thread would end the program.
            // Its text is kept as a fallback reason.
            try {
                ok = source_.ReadRows(block.pixels.data(), rowBytes_, n);
            } catch (const std::exception& e) {
                exception_ = e.what();
            }
            {
                std::lock_guard lock(mu_);
                block.rows = ok ? n : -1;
                block.full = true;
                // The source's own error is preferred over the exception text.
                if (!ok) error_ = !source_.Error().empty() ? source_.Error() : exception_;
            }
            cv_.notify_all();
            if (!ok) return;
            y += n;
        }
    }

    IRowSource& source_;
    const std::size_t rowBytes_;
    Block blocks_[kBlocks];
    std::mutex mu_;
    std::condition_variable cv_;
    bool quit_ = false;
    std::string error_, exception_;
};

} // namespace

// ReadAhead is used only when the pyramid encodes on its own threads and the source really
// decodes. A picture of 16 rows or fewer fits in one block and is fed on this thread.
bool FeedPyramid(IRowSource& source, TZoomPyramid& pyramid, std::string& why) {
    if (!pyramid.Threaded() || !source.Decodes() || source.Height() <= ReadAhead::kRowsPerBlock) return FeedOnThisThread(source, pyramid, why);
    ReadAhead ahead(source);
    return ahead.Run(pyramid, why);
}

} // namespace tess
