#include "imaging/PngCodec.h"

#include "imaging/ScanlineWriter.h"

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
        // Tagged sRGB (with the gamma 1/2.2 and sRGB primaries for readers that do not know the
        // sRGB chunk), so every viewer shows the pixels as it shows the same pixels in a JPEG.
        png_set_sRGB_gAMA_and_cHRM(png_, info_, PNG_sRGB_INTENT_PERCEPTUAL);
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

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (!src || n > src->size - src->pos) png_error(png, "the file ends early");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

// The row-by-row decode itself. Only trivially destructible locals live across the setjmp;
// the buffers belong to the caller.
bool DecodeReducedRows(png_structp png, png_infop info, int outWidth, int outHeight, std::uint32_t background,
                       std::vector<std::uint8_t>& row, std::vector<std::uint64_t>& sums, std::vector<std::uint64_t>& counts,
                       TFastDIB& out, PngErrorState& st, std::string& why) {
    if (setjmp(png_jmpbuf(png))) {
        why = st.message[0] ? st.message : "PNG error";
        return false;
    }
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        why = "interlaced";
        return false;
    }
    // As stored (no gamma), 8 bits, RGB with an alpha channel always.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(w) * 4) {
        why = "unexpected row layout";
        return false;
    }
    row.assign(std::size_t(w) * 4, 0);
    sums.assign(std::size_t(outWidth) * 3, 0);
    counts.assign(std::size_t(outWidth), 0);
    out.SetSize(outWidth, outHeight, 24);
    const int bgR = int(background >> 16) & 255, bgG = int(background >> 8) & 255, bgB = int(background) & 255;
    int currentOut = 0;
    auto flush = [&](int oy) {
        std::uint8_t* o = out.Row(outHeight - 1 - oy); // bottom-up
        for (int ox = 0; ox < outWidth; ++ox) {
            const std::uint64_t c = std::max<std::uint64_t>(1, counts[std::size_t(ox)]);
            o[3 * ox] = std::uint8_t((sums[3 * std::size_t(ox) + 2] + c / 2) / c);
            o[3 * ox + 1] = std::uint8_t((sums[3 * std::size_t(ox) + 1] + c / 2) / c);
            o[3 * ox + 2] = std::uint8_t((sums[3 * std::size_t(ox)] + c / 2) / c);
        }
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
    };
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, row.data(), nullptr);
        const int oy = int(std::uint64_t(y) * std::uint64_t(outHeight) / h);
        if (oy != currentOut) {
            flush(currentOut);
            currentOut = oy;
        }
        const std::uint8_t* p = row.data();
        for (png_uint_32 x = 0; x < w; ++x, p += 4) {
            const std::size_t ox = std::size_t(std::uint64_t(x) * std::uint64_t(outWidth) / w);
            const int a = p[3];
            // Transparent pixels are laid over the background, as every other route does.
            const int r = (p[0] * a + bgR * (255 - a) + 127) / 255;
            const int g = (p[1] * a + bgG * (255 - a) + 127) / 255;
            const int b = (p[2] * a + bgB * (255 - a) + 127) / 255;
            sums[3 * ox] += std::uint64_t(r);
            sums[3 * ox + 1] += std::uint64_t(g);
            sums[3 * ox + 2] += std::uint64_t(b);
            ++counts[ox];
        }
    }
    flush(currentOut);
    return true;
}

} // namespace

bool DecodePngReduced(const std::uint8_t* data, std::size_t size, int outWidth, int outHeight, std::uint32_t background,
                      TFastDIB& out, std::string* error) {
    std::string why;
    bool ok = false;
    if (outWidth < 1 || outHeight < 1 || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        why = "not a PNG file";
    } else {
        PngErrorState st;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, OnError, OnWarning);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!png || !info) {
            why = "out of memory";
        } else {
            PngSource src{data, size, 0};
            png_set_read_fn(png, &src, ReadFromMemory);
            png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
            std::vector<std::uint8_t> row;
            std::vector<std::uint64_t> sums, counts;
            ok = DecodeReducedRows(png, info, outWidth, outHeight, background, row, sums, counts, out, st, why);
        }
        png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    }
    if (!ok && error) *error = why;
    return ok;
}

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
