#include "imaging/JpegCodec.h"

#include "imaging/DamagedData.h"
#include "imaging/ScanlineWriter.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace tess {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: we jump back to
// the setjmp of the member function that called into the library. Those functions hold
// only trivially destructible locals, so the jump skips no destructor.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    long warnings;
    int damage; // the first warning that means missing or wrong pixels (0: none)
};

void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (err->damage == 0 && (JpegWarningMeansCutShort(code) || JpegWarningMeansCorrupt(code))) err->damage = code;
    // Damaged data gives a warning per damaged block; a file of nothing but damage would
    // keep the decoder busy for a long time.
    if (++err->warnings > 100000) {
        std::snprintf(err->message, sizeof err->message, "too many errors in JPEG data");
        std::longjmp(err->jump, 1);
    }
}

void InitErrors(ErrorManager& e) {
    jpeg_std_error(&e.pub);
    e.pub.error_exit = ErrorExit;
    e.pub.emit_message = EmitMessage;
    e.message[0] = 0;
    e.warnings = 0;
    e.damage = 0;
}

class Decoder {
public:
    Decoder() { InitErrors(err_); cinfo_.err = &err_.pub; }
    ~Decoder() { if (created_) jpeg_destroy_decompress(&cinfo_); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool ReadHeader(const std::uint8_t* data, std::size_t size) {
        if (setjmp(err_.jump)) return false;
        jpeg_create_decompress(&cinfo_);
        created_ = true;
        jpeg_mem_src(&cinfo_, data, static_cast<unsigned long>(size));
        jpeg_read_header(&cinfo_, TRUE);
        return true;
    }
    bool Start(int denom) {
        if (setjmp(err_.jump)) return false;
        cinfo_.scale_num = 1;
        cinfo_.scale_denom = unsigned(denom);
        cmyk_ = cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK;
        cinfo_.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_BGR;
        cinfo_.dct_method = JDCT_ISLOW;
        jpeg_calc_output_dimensions(&cinfo_);
        return true;
    }
    bool Begin() {
        if (setjmp(err_.jump)) return false;
        jpeg_start_decompress(&cinfo_);
        return true;
    }
    bool ReadRow(std::uint8_t* row) {
        if (setjmp(err_.jump)) return false;
        JSAMPROW rows[1] = {row};
        return jpeg_read_scanlines(&cinfo_, rows, 1) == 1;
    }
    bool Finish() {
        if (setjmp(err_.jump)) return false;
        jpeg_abort_decompress(&cinfo_);
        return true;
    }
    jpeg_decompress_struct& Info() { return cinfo_; }
    bool Cmyk() const { return cmyk_; }
    const char* Message() const { return err_.message; }
    // Why the pixels decoded so far cannot be trusted (empty when they can).
    std::string Damage() const {
        if (err_.damage == 0) return {};
        return JpegWarningMeansCutShort(err_.damage) ? kDataCutShort : kDataCorrupt;
    }

private:
    jpeg_decompress_struct cinfo_{};
    ErrorManager err_{};
    bool created_ = false;
    bool cmyk_ = false;
};

class JpegWriter final : public TScanlineWriter {
public:
    JpegWriter() { InitErrors(err_); cinfo_.err = &err_.pub; }
    ~JpegWriter() override {
        if (created_) jpeg_destroy_compress(&cinfo_);
        if (file_) std::fclose(file_);
    }

    bool Open(int fd, int width, int height, const TJpegWriteSettings& s) {
        file_ = OpenDuplicate(fd);
        if (!file_) return false;
        return Setup(width, height, s);
    }
    bool WriteRow(const std::uint8_t* bgr) override {
        if (!Write(bgr)) {
            error_ = err_.message;
            return false;
        }
        return true;
    }
    bool Finish() override {
        bool ok = Complete();
        if (!ok) error_ = err_.message;
        if (file_) {
            if (std::fclose(file_) != 0 && ok) {
                ok = false;
                error_ = "cannot write the file";
            }
            file_ = nullptr;
        }
        return ok;
    }
    const char* Message() const { return err_.message; }

private:
    bool Setup(int width, int height, const TJpegWriteSettings& s) {
        if (setjmp(err_.jump)) return false;
        jpeg_create_compress(&cinfo_);
        created_ = true;
        jpeg_stdio_dest(&cinfo_, file_);
        cinfo_.image_width = JDIMENSION(width);
        cinfo_.image_height = JDIMENSION(height);
        cinfo_.input_components = 3;
        // Rows arrive as blue, green, red; the library takes them in that order directly.
        cinfo_.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&cinfo_);
        cinfo_.density_unit = 1;
        cinfo_.X_density = UINT16(s.Dpi);
        cinfo_.Y_density = UINT16(s.Dpi);
        jpeg_set_quality(&cinfo_, std::clamp(s.Quality, 1, 100), TRUE);
        if (s.Progressive) jpeg_simple_progression(&cinfo_);
        jpeg_start_compress(&cinfo_, TRUE);
        return true;
    }
    bool Write(const std::uint8_t* bgr) {
        if (setjmp(err_.jump)) return false;
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(bgr)};
        jpeg_write_scanlines(&cinfo_, rows, 1);
        return true;
    }
    bool Complete() {
        if (setjmp(err_.jump)) return false;
        if (created_) jpeg_finish_compress(&cinfo_);
        return true;
    }

    jpeg_compress_struct cinfo_{};
    ErrorManager err_{};
    bool created_ = false;
    std::FILE* file_ = nullptr;
};

} // namespace

TJpegHeaderSize WalkJpegMarkers(const std::uint8_t* d, std::size_t size) {
    TJpegHeaderSize r;
    if (size < 9 || d[0] != 0xFF || d[1] != 0xD8) return r;
    std::size_t p = 2;
    while (size - p >= 8) {
        if (d[p] != 0xFF) return r;
        while (p < size && d[p] == 0xFF) ++p; // fill bytes
        if (size - p < 8) return r;
        const std::uint8_t code = d[p++];
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD9)) continue;
        if (code >= 0xC0 && code <= 0xC3) {
            p += 3; // length and sample precision
            if (size - p < 5) return r; // the frame header is cut short
            r.Height = (d[p] << 8) | d[p + 1];
            r.Width = (d[p + 2] << 8) | d[p + 3];
            r.BitsPerPixel = 8 * d[p + 4];
            r.Found = true;
            return r;
        }
        const std::size_t len = std::size_t((d[p] << 8) | d[p + 1]);
        if (len < 2 || len > size - p) return r;
        p += len;
    }
    return r;
}

bool ProbeJpegHeader(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    width = height = 0;
    if (size == 0) return false;
    Decoder dec;
    if (!dec.ReadHeader(data, size)) return false;
    width = int(dec.Info().image_width);
    height = int(dec.Info().image_height);
    return true;
}

int JpegScaleDenomForHint(int width, int height, int hint) {
    if (hint <= 0) return 1;
    const int side = std::max(width, height);
    int denom = 1;
    while (denom < 8 && (side + 2 * denom - 1) / (2 * denom) >= hint) denom *= 2;
    return denom;
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, TFastDIB& out, int scaleDenom,
                std::uint64_t maxPixels, std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error) *error = m;
        return false;
    };
    if (size == 0) return fail("empty file");
    // Refuse a forged frame size before the library sets anything up for it.
    const TJpegHeaderSize frame = WalkJpegMarkers(data, size);
    if (frame.Found) {
        const std::uint64_t d = std::uint64_t(std::max(1, scaleDenom));
        if (((std::uint64_t(frame.Width) + d - 1) / d) * ((std::uint64_t(frame.Height) + d - 1) / d) > maxPixels)
            return fail("too many pixels");
    }
    Decoder dec;
    if (!dec.ReadHeader(data, size)) return fail(dec.Message());
    if (!dec.Start(scaleDenom)) return fail(dec.Message());
    const int w = int(dec.Info().output_width), h = int(dec.Info().output_height);
    if (w <= 0 || h <= 0) return fail("bad JPEG size");
    // The full-size frame bounds what the decoder allocates for progressive files.
    if (std::uint64_t(dec.Info().image_width) * dec.Info().image_height > maxPixels * std::uint64_t(scaleDenom) * std::uint64_t(scaleDenom) ||
        std::uint64_t(w) * std::uint64_t(h) > maxPixels)
        return fail("too many pixels");
    TFastDIB bmp(w, h, 24);
    if (!dec.Begin()) return fail(dec.Message());
    std::vector<std::uint8_t> cmyk;
    if (dec.Cmyk()) cmyk.resize(std::size_t(w) * 4);
    // Adobe writes CMYK inverted; so does nearly every CMYK JPEG in the wild.
    const bool inverted = dec.Info().saw_Adobe_marker;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp.Line(y);
        if (!dec.Cmyk()) {
            if (!dec.ReadRow(row)) return fail(dec.Message());
            continue;
        }
        if (!dec.ReadRow(cmyk.data())) return fail(dec.Message());
        for (int x = 0; x < w; ++x) {
            int c = cmyk[4 * std::size_t(x)], m = cmyk[4 * std::size_t(x) + 1], ye = cmyk[4 * std::size_t(x) + 2],
                k = cmyk[4 * std::size_t(x) + 3];
            if (!inverted) { c = 255 - c; m = 255 - m; ye = 255 - ye; k = 255 - k; }
            row[3 * x] = std::uint8_t(ye * k / 255);
            row[3 * x + 1] = std::uint8_t(m * k / 255);
            row[3 * x + 2] = std::uint8_t(c * k / 255);
        }
    }
    // A file cut short or damaged in its coded data decodes "successfully" with grey or
    // repeated blocks where the data was missing: such a picture is refused.
    if (const std::string why = dec.Damage(); !why.empty()) return fail(why);
    dec.Finish();
    if (dec.Info().density_unit == 1) {
        bmp.XPelsPerMeter = int(dec.Info().X_density * 39.370078740157480317);
        bmp.YPelsPerMeter = int(dec.Info().Y_density * 39.370078740157480317);
    }
    out = std::move(bmp);
    return true;
}

std::string JpegDataProblem(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    Decoder dec;
    if (!dec.ReadHeader(data, size) || !dec.Start(8) || !dec.Begin()) return dec.Damage();
    std::vector<std::uint8_t> row(std::size_t(dec.Info().output_width) * 4);
    while (dec.Info().output_scanline < dec.Info().output_height)
        if (!dec.ReadRow(row.data())) break;
    return dec.Damage();
}

std::unique_ptr<TScanlineWriter> OpenJpegWriter(int fd, int width, int height, const TJpegWriteSettings& settings,
                                                std::string& error) {
    if (width > 65500 || height > 65500) {
        error = "a JPEG picture cannot be wider or higher than 65500 pixels";
        return nullptr;
    }
    auto w = std::make_unique<JpegWriter>();
    if (!w->Open(fd, width, height, settings)) {
        error = w->Message()[0] ? std::string(w->Message()) : std::string(std::strerror(errno));
        return nullptr;
    }
    return w;
}

} // namespace tess
