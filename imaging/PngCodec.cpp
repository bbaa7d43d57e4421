#include "imaging/PngCodec.h"

#include "imaging/ScanlineWriter.h"

#include "base/Parallel.h"

#include <cerrno>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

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

// The compressed picture data of a large PNG, made on several threads as parallel gzip makes
// its streams: the filtered rows are cut into pieces of about a megabyte, each piece is
// compressed at level 9 on its own, with the 32 KB before it as its preset dictionary (so
// matches reach back as far as in one stream), and ends on a byte boundary with an empty
// stored block; the pieces follow each other as one zlib stream. The bytes differ from one
// deflate call over the whole picture; the pixels are the same, and so is the file whatever
// the thread count. Pieces are compressed while the next rows arrive; at most a few wait.
class TParallelDeflate {
public:
    static constexpr std::size_t kPieceBytes = 1u << 20;
    static constexpr std::size_t kWindow = 32768;

    explicit TParallelDeflate(int threads) : threads_(std::max(1, threads)) {}
    ~TParallelDeflate() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : pool_) t.join();
    }

    // Hands over the next piece (the last one may be empty); `write` gets the finished
    // compressed bytes in order, on this thread. False when a write failed.
    template <class Write>
    bool Add(std::vector<std::uint8_t> input, bool last, Write&& write) {
        auto job = std::make_shared<Job>();
        job->Last = last;
        const std::size_t keep = std::min(kWindow, previousTail_.size());
        job->Dictionary.assign(previousTail_.end() - std::ptrdiff_t(keep), previousTail_.end());
        previousTail_.assign(input.end() - std::ptrdiff_t(std::min(kWindow, input.size())), input.end());
        job->Input = std::move(input);
        if (threads_ <= 1) {
            Compress(*job);
            return Emit(*job, write);
        }
        {
            std::unique_lock lock(mutex_);
            if (pool_.empty())
                for (int t = 0; t < threads_; ++t) pool_.emplace_back([this] { Work(); });
            queue_.push_back(job);
            order_.push_back(job);
        }
        wake_.notify_one();
        // Bounded memory: no more pieces waiting than there are threads, plus one.
        while (order_.size() > std::size_t(threads_) + 1 || (last && !order_.empty()))
            if (!EmitFront(write)) return false;
        return true;
    }
    bool Failed() const { return failed_; }
    std::uint32_t Adler() const { return adler_; }

private:
    struct Job {
        std::vector<std::uint8_t> Input, Dictionary, Output;
        std::uint32_t Adler = 1;
        bool Last = false, Done = false, Ok = false;
    };

    static void Compress(Job& job) {
        z_stream z{};
        // Raw deflate: the zlib header and checksum are written once, around all pieces.
        if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return;
        if (!job.Dictionary.empty())
            deflateSetDictionary(&z, job.Dictionary.data(), uInt(job.Dictionary.size()));
        job.Output.resize(deflateBound(&z, uLong(job.Input.size())) + 16);
        z.next_in = job.Input.data();
        z.avail_in = uInt(job.Input.size());
        z.next_out = job.Output.data();
        z.avail_out = uInt(job.Output.size());
        const int r = deflate(&z, job.Last ? Z_FINISH : Z_SYNC_FLUSH);
        job.Ok = job.Last ? r == Z_STREAM_END : r == Z_OK && z.avail_in == 0;
        job.Output.resize(job.Output.size() - z.avail_out);
        deflateEnd(&z);
        job.Adler = std::uint32_t(adler32(1, job.Input.data(), uInt(job.Input.size())));
    }
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
            if (quit_) return;
            std::shared_ptr<Job> job = queue_.front();
            queue_.pop_front();
            lock.unlock();
            Compress(*job);
            lock.lock();
            job->Done = true;
            done_.notify_all();
        }
    }
    template <class Write>
    bool EmitFront(Write&& write) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            job = order_.front();
            done_.wait(lock, [&] { return job->Done; });
            order_.pop_front();
        }
        return Emit(*job, write);
    }
    template <class Write>
    bool Emit(Job& job, Write&& write) {
        if (failed_) return false;
        if (!job.Ok) {
            failed_ = true;
            return false;
        }
        adler_ = std::uint32_t(adler32_combine(adler_, job.Adler, z_off_t(job.Input.size())));
        std::vector<std::uint8_t>().swap(job.Input);
        if (!write(job.Output.data(), job.Output.size())) failed_ = true;
        return !failed_;
    }

    int threads_;
    std::vector<std::uint8_t> previousTail_;
    std::uint32_t adler_ = 1;
    bool failed_ = false;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::shared_ptr<Job>> queue_, order_;
    std::vector<std::thread> pool_;
    bool quit_ = false;
};

// libpng's way of choosing a row's filter: the one whose bytes, read as signed numbers, add
// up to the least.
int ChooseAndFilter(const std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::uint8_t* scratch,
                    std::uint8_t* out) {
    constexpr int bpp = 3;
    auto cost = [&](const std::uint8_t* f) {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += f[i] < 128 ? f[i] : 256 - f[i];
        return sum;
    };
    auto paeth = [](int a, int b, int c) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    std::uint64_t best = cost(row);
    int chosen = 0;
    std::copy(row, row + n, out);
    for (int type = 1; type <= 4; ++type) {
        for (std::size_t i = 0; i < n; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
            int pred = 0;
            switch (type) {
            case 1: pred = a; break;
            case 2: pred = b; break;
            case 3: pred = (a + b) >> 1; break;
            default: pred = paeth(a, b, c); break;
            }
            scratch[i] = std::uint8_t(row[i] - pred);
        }
        const std::uint64_t c = cost(scratch);
        if (c < best) {
            best = c;
            chosen = type;
            std::copy(scratch, scratch + n, out);
        }
    }
    return chosen;
}

class PngWriter final : public TScanlineWriter {
public:
    ~PngWriter() override {
        if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
        if (file_) std::fclose(file_);
    }
    bool Open(int fd, int width, int height, int dpi, int threads, std::string& error) {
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
        // Large pictures have their picture data compressed on several threads.
        const std::size_t rowBytes = std::size_t(width) * 3;
        if ((rowBytes + 1) * std::size_t(height) >= 4 * TParallelDeflate::kPieceBytes) {
            deflate_ = std::make_unique<TParallelDeflate>(ResolveThreads(threads));
            rowBytes_ = rowBytes;
            rowsLeft_ = height;
            rgb_.assign(rowBytes, 0);
            previous_.assign(rowBytes, 0);
            scratch_.assign(rowBytes, 0);
            filtered_.assign(rowBytes, 0);
        }
        return true;
    }
    bool WriteRow(const std::uint8_t* bgr) override {
        if (deflate_) {
            if (!ParallelRow(bgr)) {
                if (error_.empty()) error_ = err_.message[0] ? err_.message : "cannot write the file";
                return false;
            }
            return true;
        }
        if (!Row(bgr)) {
            error_ = err_.message;
            return false;
        }
        return true;
    }
    bool Finish() override {
        bool ok = deflate_ ? ParallelEnd() : End();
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

    // ---- The picture data compressed on several threads ----

    bool ParallelRow(const std::uint8_t* bgr) {
        if (rowsLeft_ <= 0) return false;
        for (std::size_t i = 0; i < rowBytes_; i += 3) {
            rgb_[i] = bgr[i + 2];
            rgb_[i + 1] = bgr[i + 1];
            rgb_[i + 2] = bgr[i];
        }
        const int type = ChooseAndFilter(rgb_.data(), previous_.data(), rowBytes_, scratch_.data(), filtered_.data());
        piece_.push_back(std::uint8_t(type));
        piece_.insert(piece_.end(), filtered_.begin(), filtered_.end());
        rgb_.swap(previous_);
        --rowsLeft_;
        if (piece_.size() >= TParallelDeflate::kPieceBytes && rowsLeft_ > 0) return Hand(false);
        return true;
    }
    bool Hand(bool last) {
        std::vector<std::uint8_t> input;
        input.swap(piece_);
        piece_.reserve(TParallelDeflate::kPieceBytes + rowBytes_ + 1);
        return deflate_->Add(std::move(input), last, [&](const std::uint8_t* data, std::size_t size) { return Idat(data, size); });
    }
    // Picture data as IDAT chunks, the zlib header before the first.
    bool Idat(const std::uint8_t* data, std::size_t size) {
        std::vector<std::uint8_t> head;
        if (!headerWritten_) {
            headerWritten_ = true;
            head = {0x78, 0xDA}; // deflate, 32 KB window, maximum compression
        }
        head.insert(head.end(), data, data + size);
        return Chunk("IDAT", head.data(), head.size());
    }
    bool Chunk(const char* name, const std::uint8_t* data, std::size_t size) {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_write_chunk(png_, reinterpret_cast<png_const_bytep>(name), data, size);
        return true;
    }
    bool ParallelEnd() {
        if (!png_ || rowsLeft_ != 0) return false;
        if (!Hand(true)) return false;
        const std::uint32_t a = deflate_->Adler();
        const std::uint8_t trailer[4] = {std::uint8_t(a >> 24), std::uint8_t(a >> 16), std::uint8_t(a >> 8), std::uint8_t(a)};
        if (!Chunk("IDAT", trailer, 4) || !Chunk("IEND", nullptr, 0)) return false;
        std::fflush(file_);
        return !std::ferror(file_);
    }

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::FILE* file_ = nullptr;
    PngErrorState err_;
    std::unique_ptr<TParallelDeflate> deflate_;
    std::size_t rowBytes_ = 0;
    int rowsLeft_ = 0;
    std::vector<std::uint8_t> rgb_, previous_, scratch_, filtered_, piece_;
    bool headerWritten_ = false;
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

std::unique_ptr<TScanlineWriter> OpenPngWriter(int fd, int width, int height, int dpi, std::string& error, int threads) {
    auto w = std::make_unique<PngWriter>();
    if (!w->Open(fd, width, height, dpi, threads, error)) return nullptr;
    return w;
}

} // namespace tess
