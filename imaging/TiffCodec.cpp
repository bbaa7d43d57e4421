/*
 * Reads TIFF data held in memory and writes TIFF files, all through libtiff. Probing and decoding
 * open the buffer through client callbacks that move a cursor over a MemoryFile, and the handlers
 * set in the open options keep the first library error in a Messages object. DecodeTiff reads the
 * first directory through the RGBA interface a slice of rows at a time, composites transparency
 * over a background colour and stores 24-bit blue-green-red rows. TiffWriter opens on a duplicated
 * descriptor and sets the tags once. It then takes rows top to bottom, swapping each to
 * red-green-blue before handing it to libtiff, and Finish flushes and closes.
 */
#include "imaging/TiffCodec.h"

#include "imaging/ScanlineWriter.h"
#include "base/TimeStamp.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

namespace tess {

namespace {

// libtiff reports through handlers; ours keep the first error of each file for the
// caller and keep the library from printing to stderr.
struct Messages {
    // Empty until the first error; later errors for the same file are dropped.
    std::string error;
};

int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* m = static_cast<Messages*>(user);
    if (m && m->error.empty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        // Messages longer than the buffer are cut by vsnprintf; a non-empty module name is put in
        // front.
        m->error = module && *module ? std::string(module) + ": " + buf : std::string(buf);
    }
    // A non-zero return tells libtiff the message was handled, so the process-wide handlers are
    // not called.
    return 1;
}
// Warnings are discarded.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct Options {
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    explicit Options(Messages* m, tmsize_t maxAlloc = 0) {
        TIFFOpenOptionsSetErrorHandlerExtR(o, OnError, m);
        TIFFOpenOptionsSetWarningHandlerExtR(o, OnWarning, m);
        // A maxAlloc of 0 leaves libtiff's own allocation limit in place.
        if (maxAlloc > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(o, maxAlloc);
    }
    ~Options() { TIFFOpenOptionsFree(o); }
};

// A read-only view over the caller's bytes; data is not owned and must outlive the TIFF opened on
// it, and pos is the read cursor.
struct MemoryFile {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<MemoryFile*>(h);
    if (n <= 0 || m->pos >= m->size) return 0;
    // Short reads at the end: size 100, pos 90 and n 20 copy 10 bytes.
    const std::size_t k = std::min<std::size_t>(std::size_t(n), m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, k);
    m->pos += k;
    return tmsize_t(k);
}
// Every write fails, since the memory file is opened for reading only.
tmsize_t MemWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<MemoryFile*>(h);
    std::uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    const std::uint64_t to = base + off; // offsets are unsigned; wrap-around lands far outside
    // Example: pos 10 with offset -4 wraps back to 6; pos 3 with offset -4 wraps past zero to a
    // huge value and is refused. Seeking to exactly size is allowed.
    if (to > m->size) return toff_t(-1);
    m->pos = std::size_t(to);
    return to;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
// Declining the mapping makes libtiff read through MemRead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

// Closes the TIFF when the function that owns it returns on any path; declared after the Messages
// it reports into, so it is destroyed first.
struct TiffHandle {
    TIFF* t = nullptr;
    ~TiffHandle() { if (t) TIFFClose(t); }
};

// m and msgs must outlive the returned TIFF, which reads through one and reports into the other.
TIFF* OpenMemory(MemoryFile& m, Messages& msgs, tmsize_t maxAlloc) {
    Options opts(&msgs, maxAlloc);
    // "m": no memory mapping of our memory file; "h"-less: the header is read at once.
    return TIFFClientOpenExt("memory", "rm", &m, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap,
                             opts.o);
}

// Call Open, then WriteRow once per row from the top, then Finish; the destructor closes the file
// when Finish never ran.
class TiffWriter final : public TScanlineWriter {
public:
    ~TiffWriter() override { if (tif_) TIFFClose(tif_); }

    bool Open(int fd, const std::string& name, int width, int height, int code, int dpi, std::string& error) {
        int compression = 0, rowsPerStrip = 0;
        if (!TiffCompressionTags(code, compression, rowsPerStrip)) {
            error = "unknown TIFF compression";
            return false;
        }
        // CCITT codes are refused because every row written here is 8-bit RGB.
        if (code >= 2 && code <= 4) {
            error = "CCITT compression needs a black-and-white picture";
            return false;
        }
        // Classic TIFF offsets are 32-bit: a picture that may not fit goes to BigTIFF.
        const bool big = std::uint64_t(width) * std::uint64_t(height) * 3 > 0xF0000000ULL;
        Options opts(&msgs_);
        // libtiff closes the descriptor it is given: it gets a duplicate of ours.
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0) {
            error = std::string("TIFFOpen: ") + std::strerror(errno);
            return false;
        }
        tif_ = TIFFFdOpenExt(own, name.c_str(), big ? "w8" : "w", opts.o);
        // The duplicate is closed here only because libtiff never took it.
        if (!tif_) {
            ::close(own);
            error = msgs_.error.empty() ? "TIFFOpen" : "TIFFOpen: " + msgs_.error;
            return false;
        }
        width_ = width;
        TIFFSetField(tif_, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tif_, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        TIFFSetField(tif_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif_, TIFFTAG_SOFTWARE, "Tessarion library");
        // TIFF's DateTime tag uses this "YYYY:MM:DD HH:MM:SS" layout.
        const std::string stamp = LocalTimeText("%Y:%m:%d %H:%M:%S");
        TIFFSetField(tif_, TIFFTAG_DATETIME, stamp.c_str());
        TIFFSetField(tif_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // Stored as a float; a dpi of 0 is written as resolution 0.
        TIFFSetField(tif_, TIFFTAG_XRESOLUTION, float(dpi));
        TIFFSetField(tif_, TIFFTAG_YRESOLUTION, float(dpi));
        TIFFSetField(tif_, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
        TIFFSetField(tif_, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
        TIFFSetField(tif_, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif_, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        // One reused row buffer of width x 3 bytes.
        rgb_.resize(std::size_t(width) * 3);
        return true;
    }
    bool WriteRow(const std::uint8_t* bgr) override {
        for (int x = 0; x < width_; ++x) {
            rgb_[3 * std::size_t(x)] = bgr[3 * x + 2];
            rgb_[3 * std::size_t(x) + 1] = bgr[3 * x + 1];
            rgb_[3 * std::size_t(x) + 2] = bgr[3 * x];
        }
        // row_ hands rows to libtiff in increasing order, which libtiff needs when strips are
        // compressed.
        if (TIFFWriteScanline(tif_, rgb_.data(), row_, 0) < 0) {
            error_ = msgs_.error.empty() ? "TIFFWriteScanLine" : "TIFFWriteScanLine: " + msgs_.error;
            return false;
        }
        ++row_;
        return true;
    }
    bool Finish() override {
        if (!tif_) return false;
        // Fails when the flush fails or when any error was reported earlier in the file's life,
        // including during WriteRow.
        const bool ok = TIFFFlush(tif_) == 1 && msgs_.error.empty();
        TIFFClose(tif_);
        tif_ = nullptr;
        if (!ok) error_ = msgs_.error.empty() ? "cannot write the file" : msgs_.error;
        return ok;
    }

private:
    TIFF* tif_ = nullptr;
    Messages msgs_;
    int width_ = 0;
    std::uint32_t row_ = 0;
    std::vector<std::uint8_t> rgb_;
};

} // namespace

// Codes 2 and 3 both map to CCITT Group 3. Codes 2 to 4 use strips of 256 rows, JPEG uses 8 and
// the rest use 16.
bool TiffCompressionTags(int code, int& compressionTag, int& rowsPerStrip) {
    switch (code) {
    case 0: compressionTag = COMPRESSION_NONE; rowsPerStrip = 16; return true;
    case 1: compressionTag = COMPRESSION_PACKBITS; rowsPerStrip = 16; return true;
    case 2: case 3: compressionTag = COMPRESSION_CCITTFAX3; rowsPerStrip = 256; return true;
    case 4: compressionTag = COMPRESSION_CCITTFAX4; rowsPerStrip = 256; return true;
    case 5: compressionTag = COMPRESSION_DEFLATE; rowsPerStrip = 16; return true; // 32946
    case 6: compressionTag = COMPRESSION_JPEG; rowsPerStrip = 8; return true;
    default: return false;
    }
}

bool ProbeTiffHeader(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    width = height = 0;
    // Inputs shorter than the 8-byte TIFF header are refused with 0 x 0.
    if (size < 8) return false;
    MemoryFile m{data, size, 0};
    Messages msgs;
    TiffHandle h;
    // Opening reads the header and first directory, with single allocations capped at 64 MiB.
    h.t = OpenMemory(m, msgs, 64 << 20);
    if (!h.t) return false;
    std::uint32_t w = 0, ht = 0;
    if (!TIFFGetField(h.t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(h.t, TIFFTAG_IMAGELENGTH, &ht)) return false;
    // Clamped so an unsigned 32-bit size fits in an int.
    width = int(std::min<std::uint32_t>(w, 0x7FFFFFFF));
    height = int(std::min<std::uint32_t>(ht, 0x7FFFFFFF));
    return true;
}

bool DecodeTiff(const std::uint8_t* data, std::size_t size, TFastDIB& out, std::uint64_t maxPixels,
                PixelColour background, std::string* error) {
    // Sets the message only when the caller gave somewhere to put it, and returns false.
    auto fail = [&](const std::string& m) {
        if (error) *error = m;
        return false;
    };
    MemoryFile m{data, size, 0};
    Messages msgs;
    TiffHandle h;
    // No single allocation of the library may exceed what a strip of the largest picture
    // we accept could need.
    h.t = OpenMemory(m, msgs, tmsize_t(512) << 20);
    if (!h.t) return fail(msgs.error.empty() ? "not a TIFF file" : msgs.error);
    std::uint32_t w = 0, ht = 0;
    TIFFGetField(h.t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(h.t, TIFFTAG_IMAGELENGTH, &ht);
    if (w == 0 || ht == 0 || w > 0x7FFFFFF || ht > 0x7FFFFFFF) return fail("bad TIFF size");
    // The pixel count is taken in 64 bits, so a width times height beyond 32 bits is still
    // compared correctly.
    if (std::uint64_t(w) * ht > maxPixels) return fail("too many pixels");
    char emsg[1024] = {0};
    // Checks that the RGBA interface can read this layout; emsg is sized to the 1024 bytes libtiff
    // writes its reason into.
    if (!TIFFRGBAImageOK(h.t, emsg)) return fail(emsg);
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageBegin(&img, h.t, 0, emsg)) return fail(emsg);
    struct End {
        TIFFRGBAImage* i;
        ~End() { TIFFRGBAImageEnd(i); }
    } end{&img};
    // Top-left orientation puts the picture's top row first in the raster, matching bmp.Line.
    img.req_orientation = ORIENTATION_TOPLEFT;
    img.stoponerr = 0; // a damaged strip leaves its rows empty, the rest is shown
    TFastDIB bmp(int(w), int(ht), 24);
    // A slice of rows at a time keeps the 32-bit staging buffer small.
    const std::uint32_t chunk = std::max<std::uint32_t>(1, std::min<std::uint32_t>(ht, std::max<std::uint32_t>(1, (64u << 20) / (w * 4u))));
    const std::uint32_t rows = std::min<std::uint32_t>(chunk, 256);
    std::vector<std::uint32_t> raster(std::size_t(w) * rows);
    const int bgR = PixelR(background), bgG = PixelG(background), bgB = PixelB(background);
    for (std::uint32_t y0 = 0; y0 < ht; y0 += rows) {
        const std::uint32_t n = std::min(rows, ht - y0);
        img.row_offset = int(y0);
        img.col_offset = 0;
        // Zeroed before each slice, so pixels the library leaves untouched come out black, or the
        // background colour on transparent pictures, since alpha 0 adds the full background.
        std::fill(raster.begin(), raster.end(), 0u);
        // Only a failure in the first slice with a recorded error aborts; later slices that fail
        // keep their zeroed pixels.
        if (!TIFFRGBAImageGet(&img, raster.data(), w, n) && !msgs.error.empty() && y0 == 0)
            return fail(msgs.error);
        for (std::uint32_t r = 0; r < n; ++r) {
            std::uint8_t* o = bmp.Line(int(y0 + r));
            const std::uint32_t* s = raster.data() + std::size_t(r) * w;
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t p = s[x];
                const int a = int(TIFFGetA(p));
                int rr = int(TIFFGetR(p)), gg = int(TIFFGetG(p)), bb = int(TIFFGetB(p));
                if (img.alpha && a != 255) { // premultiplied by the library
                    // Colours are premultiplied, so adding (255 - a) x background / 255 composites
                    // them. Example: r 100, a 128, background red 255 gives 100 + 127 = 227.
                    rr = std::min(255, rr + (255 - a) * bgR / 255);
                    gg = std::min(255, gg + (255 - a) * bgG / 255);
                    bb = std::min(255, bb + (255 - a) * bgB / 255);
                }
                o[3 * x] = std::uint8_t(bb);
                o[3 * x + 1] = std::uint8_t(gg);
                o[3 * x + 2] = std::uint8_t(rr);
            }
        }
    }
    // out is replaced only after every slice is converted; on failure it keeps its old contents.
    out = std::move(bmp);
    return true;
}

std::unique_ptr<TScanlineWriter> OpenTiffWriter(int fd, const std::string& fileName, int width, int height,
                                                int compression, int dpi, std::string& error) {
    auto w = std::make_unique<TiffWriter>();
    // On failure the writer is dropped with no TIFF open, and error holds the reason.
    if (!w->Open(fd, fileName, width, height, compression, dpi, error)) return nullptr;
    return w;
}

} // namespace tess
