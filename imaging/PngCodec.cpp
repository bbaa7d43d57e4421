#include "imaging/PngCodec.h"

#include "imaging/ScanlineWriter.h"

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

namespace tess {

namespace {

// Library errors jump back to the setjmp of the member function that called in; those
// functions keep only trivially destructible locals.
struct PngErrorState {
    char message[256] = {0};
};

void OnError(png_structp png, png_const_charp msg) {
    auto* st = static_cast<PngErrorState*>(png_get_error_ptr(png));
    if (st) std::snprintf(st->message, sizeof st->message, "%s", msg ? msg : "PNG error");
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

class PngWriter final : public TScanlineWriter {
public:
    ~PngWriter() override {
        if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
        if (file_) std::fclose(file_);
    }
    bool Open(int fd, int width, int height, int dpi, std::string& error) {
        file_ = OpenDuplicate(fd);
        if (!file_) {
            error = std::strerror(errno);
            return false;
        }
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err_, OnError, OnWarning);
        if (!png_) {
            error = "png_create_write_struct failed";
            return false;
        }
        info_ = png_create_info_struct(png_);
        if (!info_) {
            png_destroy_write_struct(&png_, nullptr);
            png_ = nullptr;
            error = "png_create_info_struct failed";
            return false;
        }
        if (!Setup(width, height, dpi)) {
            error = err_.message;
            return false;
        }
        return true;
    }
    bool WriteRow(const std::uint8_t* bgr) override {
        if (!Row(bgr)) {
            error_ = err_.message;
            return false;
        }
        return true;
    }
    bool Finish() override {
        bool ok = End();
        if (!ok) error_ = err_.message;
        png_destroy_write_struct(&png_, &info_);
        png_ = nullptr;
        info_ = nullptr;
        if (file_) {
            if (std::fclose(file_) != 0 && ok) {
                ok = false;
                error_ = "cannot write the file";
            }
            file_ = nullptr;
        }
        return ok;
    }

private:
    bool Setup(int width, int height, int dpi) {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_init_io(png_, file_);
        png_set_IHDR(png_, info_, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        const double ppm = std::nearbyint(double(dpi) / 0.0254);
        const png_uint_32 v = ppm <= 0 ? 0 : png_uint_32(std::min(ppm, 2147483647.0));
        png_set_pHYs(png_, info_, v, v, PNG_RESOLUTION_METER);
        png_set_gAMA(png_, info_, 0.5);
        png_set_compression_level(png_, 9);
        png_write_info(png_, info_);
        png_set_bgr(png_);
        return true;
    }
    bool Row(const std::uint8_t* bgr) {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_write_row(png_, const_cast<png_bytep>(bgr));
        return true;
    }
    bool End() {
        if (!png_) return false;
        if (setjmp(png_jmpbuf(png_))) return false;
        png_write_end(png_, info_);
        std::fflush(file_);
        if (std::ferror(file_)) png_error(png_, "cannot write the file");
        return true;
    }

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::FILE* file_ = nullptr;
    PngErrorState err_;
};

} // namespace

bool ProbePngHeader(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    width = height = 0;
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    // The header chunk must come first; it is all the probe needs, so a file that holds
    // nothing else (or a huge picture) is probed without reading further.
    if (size < 33 || std::memcmp(data + 8, "\0\0\0\15IHDR", 8) != 0) return false;
    const auto be32 = [](const std::uint8_t* p) {
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
    };
    const std::uint32_t w = be32(data + 16), h = be32(data + 20);
    if (w == 0 || h == 0 || w > PNG_UINT_31_MAX || h > PNG_UINT_31_MAX) return false;
    width = int(w);
    height = int(h);
    return true;
}

std::unique_ptr<TScanlineWriter> OpenPngWriter(int fd, int width, int height, int dpi, std::string& error) {
    auto w = std::make_unique<PngWriter>();
    if (!w->Open(fd, width, height, dpi, error)) return nullptr;
    return w;
}

} // namespace tess
