#include "outputs/ZoomPyramid.h"

#include "base/Parallel.h"
#include "imaging/JpegCodec.h"
#include "imaging/ScanlineWriter.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <fcntl.h>
#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// Tiles of one job: a few neighbours of one tile row, so that several threads share a row.
constexpr int kTilesPerJob = 4;

// One row of the level below from two rows of this one: each pixel the rounded mean of a 2 x 2
// block; an odd last column is paired with itself. Output pixels from `from` on.
void HalveRowsFrom(const std::uint8_t* a, const std::uint8_t* b, int width, int from, std::uint8_t* out) {
    const int half = width / 2;
    for (int i = from; i < half; ++i) {
        const std::uint8_t* p = a + 6 * i;
        const std::uint8_t* q = b + 6 * i;
        std::uint8_t* o = out + 3 * i;
        o[0] = std::uint8_t((p[0] + p[3] + q[0] + q[3] + 2) >> 2);
        o[1] = std::uint8_t((p[1] + p[4] + q[1] + q[4] + 2) >> 2);
        o[2] = std::uint8_t((p[2] + p[5] + q[2] + q[5] + 2) >> 2);
    }
    if (width % 2) {
        const std::uint8_t* p = a + 3 * (width - 1);
        const std::uint8_t* q = b + 3 * (width - 1);
        std::uint8_t* o = out + 3 * half;
        for (int c = 0; c < 3; ++c) o[c] = std::uint8_t((2 * p[c] + 2 * q[c] + 2) >> 2);
    }
}

#if defined(__x86_64__)
// Eight output pixels at a time: byte shuffles gather the left and the right pixel of every
// pair from 48 bytes of each row, and the four are summed in 16 bits, with the same rounding.
struct HalvingShuffles {
    // [output vector: bytes 0-15, 16-23][input vector: bytes 0-15, 16-31, 32-47]
    __m128i left[2][3], right[2][3];
    HalvingShuffles() {
        alignas(16) std::uint8_t l[2][3][16], r[2][3][16];
        std::memset(l, 0x80, sizeof l);
        std::memset(r, 0x80, sizeof r);
        for (int k = 0; k < 24; ++k) {
            const int i = k / 3, c = k % 3, left = 6 * i + c, right = left + 3;
            l[k / 16][left / 16][k % 16] = std::uint8_t(left % 16);
            r[k / 16][right / 16][k % 16] = std::uint8_t(right % 16);
        }
        for (int o = 0; o < 2; ++o)
            for (int v = 0; v < 3; ++v) {
                left[o][v] = _mm_load_si128(reinterpret_cast<const __m128i*>(l[o][v]));
                right[o][v] = _mm_load_si128(reinterpret_cast<const __m128i*>(r[o][v]));
            }
    }
};

__attribute__((target("ssse3"))) __m128i Gather(const __m128i in[3], const __m128i mask[3]) {
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], mask[0]), _mm_shuffle_epi8(in[1], mask[1])),
                        _mm_shuffle_epi8(in[2], mask[2]));
}

__attribute__((target("ssse3"))) void HalveRowsSsse3(const std::uint8_t* a, const std::uint8_t* b, int width,
                                                      std::uint8_t* out) {
    static const HalvingShuffles m;
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    // The mean of 2 x 2 bytes, for the low (and high) eight bytes of four gathered vectors.
    auto mean = [&](__m128i p, __m128i q, __m128i r, __m128i s, bool high) {
        auto widen = [&](__m128i v) { return high ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(widen(p), widen(q)), _mm_add_epi16(widen(r), widen(s)));
        return _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
    };
    const int half = width / 2;
    int i = 0;
    for (; i + 8 <= half; i += 8) {
        const __m128i* pa = reinterpret_cast<const __m128i*>(a + 6 * i);
        const __m128i* pb = reinterpret_cast<const __m128i*>(b + 6 * i);
        const __m128i va[3] = {_mm_loadu_si128(pa), _mm_loadu_si128(pa + 1), _mm_loadu_si128(pa + 2)};
        const __m128i vb[3] = {_mm_loadu_si128(pb), _mm_loadu_si128(pb + 1), _mm_loadu_si128(pb + 2)};
        const __m128i al0 = Gather(va, m.left[0]), ar0 = Gather(va, m.right[0]);
        const __m128i bl0 = Gather(vb, m.left[0]), br0 = Gather(vb, m.right[0]);
        const __m128i al1 = Gather(va, m.left[1]), ar1 = Gather(va, m.right[1]);
        const __m128i bl1 = Gather(vb, m.left[1]), br1 = Gather(vb, m.right[1]);
        const __m128i first = _mm_packus_epi16(mean(al0, ar0, bl0, br0, false), mean(al0, ar0, bl0, br0, true));
        const __m128i second = _mm_packus_epi16(mean(al1, ar1, bl1, br1, false), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), first);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * i + 16), second);
    }
    HalveRowsFrom(a, b, width, i, out);
}
#endif

void HalveRows(const std::uint8_t* a, const std::uint8_t* b, int width, std::uint8_t* out) {
#if defined(__x86_64__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return HalveRowsSsse3(a, b, width, out);
#endif
    HalveRowsFrom(a, b, width, 0, out);
}

// JPEG tiles one after another through one compressor per thread: the file is made in
// memory from the whole tile in one call and written with one system call, instead of a
// stream set up, fed row by row and torn down for every tile. The settings are those of the
// program's JPEG writer (baseline, the library's defaults, JFIF density in dots per inch 0),
// so the files are the same byte for byte.
class JpegTileEncoder {
public:
    JpegTileEncoder() {
        jpeg_std_error(&err_.pub);
        err_.pub.error_exit = ErrorExit;
        err_.pub.emit_message = [](j_common_ptr, int) {};
        cinfo_.err = &err_.pub;
        dest_.pub.init_destination = InitDestination;
        dest_.pub.empty_output_buffer = EmptyOutputBuffer;
        dest_.pub.term_destination = TermDestination;
    }
    ~JpegTileEncoder() {
        if (created_) jpeg_destroy_compress(&cinfo_);
    }
    JpegTileEncoder(const JpegTileEncoder&) = delete;
    JpegTileEncoder& operator=(const JpegTileEncoder&) = delete;

    // The file of a w x h tile into out; false with error set.
    bool Encode(const std::uint8_t* pixels, std::size_t stride, int w, int h, int quality, std::vector<std::uint8_t>& out,
                std::string& error) {
        // The tile is copied out of the band first: the library's colour conversion reads the
        // rows, each on other pages of a band many times larger than the cache, far more slowly
        // than a plain copy does, and then finds them packed and in the cache.
        const std::size_t rowBytes = std::size_t(w) * 3;
        tile_.resize(rowBytes * std::size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(tile_.data() + rowBytes * std::size_t(y), pixels + std::size_t(y) * stride, rowBytes);
        rows_.resize(std::size_t(h));
        for (int y = 0; y < h; ++y) rows_[std::size_t(y)] = tile_.data() + rowBytes * std::size_t(y);
        dest_.out = &out;
        err_.message[0] = 0;
        if (Run(w, h, quality)) return true;
        error = err_.message[0] ? err_.message : "cannot encode the tile";
        if (created_) jpeg_abort_compress(&cinfo_);
        return false;
    }

private:
    struct Errors {
        jpeg_error_mgr pub;
        std::jmp_buf jump;
        char message[JMSG_LENGTH_MAX];
    };
    struct Destination {
        jpeg_destination_mgr pub;
        std::vector<std::uint8_t>* out;
    };

    static void ErrorExit(j_common_ptr cinfo) {
        auto* e = reinterpret_cast<Errors*>(cinfo->err);
        (*cinfo->err->format_message)(cinfo, e->message);
        std::longjmp(e->jump, 1);
    }
    static void InitDestination(j_compress_ptr cinfo) {
        auto* d = reinterpret_cast<Destination*>(cinfo->dest);
        d->out->resize(std::max<std::size_t>(d->out->capacity(), 16384));
        d->pub.next_output_byte = d->out->data();
        d->pub.free_in_buffer = d->out->size();
    }
    static boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
        auto* d = reinterpret_cast<Destination*>(cinfo->dest);
        const std::size_t used = d->out->size();
        // The whole buffer is full here (unlike at the end, free_in_buffer says nothing).
        d->out->resize(used * 2);
        d->pub.next_output_byte = d->out->data() + used;
        d->pub.free_in_buffer = d->out->size() - used;
        return TRUE;
    }
    static void TermDestination(j_compress_ptr cinfo) {
        auto* d = reinterpret_cast<Destination*>(cinfo->dest);
        d->out->resize(d->out->size() - d->pub.free_in_buffer);
    }

    // Every call into the library sits here, with trivially destructible locals only, so the
    // jump back from an error skips no destructor.
    bool Run(int w, int h, int quality) {
        if (setjmp(err_.jump)) return false;
        if (!created_) {
            jpeg_create_compress(&cinfo_);
            created_ = true;
            cinfo_.dest = &dest_.pub;
        }
        SetJpegCompressDefaults(cinfo_, w, h, 0);
        jpeg_set_quality(&cinfo_, std::clamp(quality, 1, 100), TRUE);
        jpeg_start_compress(&cinfo_, TRUE);
        jpeg_write_scanlines(&cinfo_, rows_.data(), JDIMENSION(h));
        jpeg_finish_compress(&cinfo_);
        return true;
    }

    jpeg_compress_struct cinfo_{};
    Errors err_{};
    Destination dest_{};
    bool created_ = false;
    std::vector<JSAMPROW> rows_;
    std::vector<std::uint8_t> tile_;
};

// Opens a new file for the tile: -1 with skipped set when it exists and overwrite is off, -1
// with error set when it cannot. A link standing there is replaced, never followed.
int CreateTileFile(const std::string& path, bool overwrite, bool& skipped, std::string& error) {
    skipped = false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!overwrite) {
            skipped = true;
            return -1;
        }
        if (S_ISDIR(st.st_mode)) {
            error = "a folder has the tile's name";
            return -1;
        }
        ::unlink(path.c_str());
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) error = std::strerror(errno);
    return fd;
}

// Tile encoders run below the thread that brings the rows (the decoder of a picture file, or a
// render): that one cannot be shared out, so on a busy machine it must not wait behind them.
// They still get all the time nobody else wants, and the bands bound how far they can fall
// behind. Left alone where the system refuses.
void YieldToTheRows() {
    const pid_t self = ::gettid();
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(self));
    if (errno == 0) ::setpriority(PRIO_PROCESS, id_t(self), std::min(19, nice + 10));
}

} // namespace

// What a thread needs to write tiles, kept from tile to tile.
struct TZoomPyramid::TileWriter {
    JpegTileEncoder jpeg;
    std::vector<std::uint8_t> bytes;
};

std::vector<TZoomLevel> ZoomLevels(int width, int height, int tileSize) {
    std::vector<TZoomLevel> levels;
    if (width < 1 || height < 1 || tileSize < 1) return levels;
    const int n = std::max(width, height);
    int top = 0;
    while ((std::int64_t(1) << top) < n) ++top;
    levels.resize(std::size_t(top) + 1);
    for (int k = 0; k <= top; ++k) {
        const std::int64_t scale = std::int64_t(1) << (top - k);
        TZoomLevel& l = levels[std::size_t(k)];
        l.Width = int((width + scale - 1) / scale);
        l.Height = int((height + scale - 1) / scale);
        l.Columns = std::max(1, CeilDiv(l.Width, tileSize));
        l.Rows = std::max(1, CeilDiv(l.Height, tileSize));
    }
    return levels;
}

std::string DeepZoomDescriptor(int width, int height, int tileSize, bool png) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<Image xmlns=\"http://schemas.microsoft.com/deepzoom/2008\"\r\n"
           "TileSize=\"" + std::to_string(tileSize) + "\" Overlap=\"0\" Format=\"" + (png ? "png" : "jpg") + "\">\r\n"
           "  <Size Width=\"" + std::to_string(width) + "\" Height=\"" + std::to_string(height) + "\"/>\r\n"
           "</Image>";
}

std::string OpenZoomDescriptor(int width, int height, int tileSize, bool png) {
    const std::string t = std::to_string(tileSize);
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                    "<image xmlns=\"http://ns.openzoom.org/openzoom/2008\">\r\n"
                    "<pyramid width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                    "\" type=\"image/" + (png ? "png" : "jpeg") + "\"\r\n"
                    "  tileWidth=\"" + t + "\" tileHeight=\"" + t + "\" tileOverlap=\"0\" origin=\"topLeft\">\r\n";
    const auto levels = ZoomLevels(width, height, tileSize);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const TZoomLevel& l = levels[i];
        s += "<level width=\"" + std::to_string(l.Width) + "\" height=\"" + std::to_string(l.Height) + "\" columns=\"" +
             std::to_string(l.Columns) + "\" rows=\"" + std::to_string(l.Rows) + "\">\r\n";
        // The tiles' real extension, so a PNG pyramid's descriptor names its PNG tiles.
        s += "   <uri template=\"" + std::to_string(i) + "/{column}_{row}." + (png ? "png" : "jpg") + "\"/>\r\n";
        s += " </level>\r\n";
    }
    s += "  </pyramid>\r\n</image>\r\n";
    return s;
}

bool WriteZoomTile(const std::string& path, const std::uint8_t* pixels, std::size_t stride, int w, int h, bool png,
                   int quality, bool overwrite, bool& skipped, std::string& error) {
    const int fd = CreateTileFile(path, overwrite, skipped, error);
    if (fd < 0) return skipped;
    std::unique_ptr<TScanlineWriter> writer;
    if (png) {
        writer = OpenPngWriter(fd, w, h, 0, error);
    } else {
        TJpegWriteSettings s;
        s.Quality = quality;
        s.Progressive = false;
        writer = OpenJpegWriter(fd, w, h, s, error);
    }
    bool ok = writer != nullptr;
    for (int y = 0; ok && y < h; ++y)
        if (!writer->WriteRow(pixels + std::size_t(y) * stride)) ok = false;
    if (ok && !writer->Finish()) ok = false;
    if (!ok && writer && error.empty()) error = writer->Error();
    writer.reset();
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok) ::unlink(path.c_str());
    return ok;
}

namespace {

// A JPEG tile through the thread's encoder, the file written whole.
bool WriteJpegTile(const std::string& path, const std::uint8_t* pixels, std::size_t stride, int w, int h, int quality,
                   bool overwrite, JpegTileEncoder& encoder, std::vector<std::uint8_t>& bytes, bool& skipped,
                   std::string& error) {
    const int fd = CreateTileFile(path, overwrite, skipped, error);
    if (fd < 0) return skipped;
    bool ok = encoder.Encode(pixels, stride, w, h, quality, bytes, error);
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            error = n < 0 ? std::strerror(errno) : "cannot write the file";
        } else {
            done += std::size_t(n);
        }
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok) ::unlink(path.c_str());
    return ok;
}

} // namespace

// ---- The streaming pyramid ------------------------------------------------------------------

struct TZoomPyramid::Band {
    std::vector<std::uint8_t> pixels; // tile-size rows of the level, packed
    int pending = 0;                  // jobs still reading it (guarded by the pyramid's mutex)
};

struct TZoomPyramid::Job {
    Band* band = nullptr;
    std::string folder; // the level's folder, ending in "/"
    int width = 0, rows = 0, tileRow = 0, first = 0, last = 0;
    // Results, read by the caller's thread once done.
    bool done = false;
    std::vector<std::string> lines;
    int saved = 0, skipped = 0;
    bool stopped = false;
    std::string error;
};

struct TZoomPyramid::Level {
    TZoomLevel dims;
    std::string folder;
    Band bands[2];
    int current = 0;
    int rowsInBand = 0;
    int rowsIn = 0;
    int tileRow = 0;
    const std::uint8_t* even = nullptr; // the even row waiting for its partner: in the band,
    std::vector<std::uint8_t> waiting;   // or in this copy when it ended the band
    std::vector<std::uint8_t> halved;  // the row made for the level below
};

TZoomPyramid::TZoomPyramid() = default;

TZoomPyramid::~TZoomPyramid() {
    jobStop_ = true;
    StopWorkers();
}

bool TZoomPyramid::StopRequested() const { return options_.Stop && options_.Stop->load(std::memory_order_relaxed); }

void TZoomPyramid::Fail(const std::string& message) {
    if (error_.empty()) error_ = message.empty() ? "cannot write the pyramid" : message;
    jobStop_ = true;
}

bool TZoomPyramid::Begin(const std::string& folder, const std::string& name, int width, int height,
                         const TZoomOptions& options) {
    options_ = options;
    folder_ = folder;
    name_ = name;
    width_ = width;
    height_ = height;
    begun_ = true;
    if (width < 1 || height < 1) {
        Fail("the picture has no pixels");
        return false;
    }
    if (options.TileSize < 1 || options.TileSize > 4096) {
        Fail("the tile size must be 1 to 4096 pixels");
        return false;
    }
    ext_ = options.Png ? ".png" : ".jpg";
    tilesFolder_ = folder + "/" + name + "_files";
    dims_ = ZoomLevels(width, height, options.TileSize);
    std::error_code ec;
    for (std::size_t k = 0; k < dims_.size(); ++k) {
        auto level = std::make_unique<Level>();
        level->dims = dims_[k];
        level->folder = tilesFolder_ + "/" + std::to_string(k) + "/";
        std::filesystem::create_directories(level->folder, ec);
        if (ec) {
            Fail("cannot create the folder " + level->folder + ": " + ec.message());
            return false;
        }
        level->waiting.resize(std::size_t(level->dims.Width) * 3);
        if (k > 0) level->halved.resize(std::size_t(dims_[k - 1].Width) * 3);
        levels_.push_back(std::move(level));
    }
    const int threads = ResolveThreads(options.Threads);
    if (threads >= 2) {
        for (int t = 0; t < threads; ++t) {
            try {
                workers_.emplace_back([this] {
                    YieldToTheRows();
                    TileWriter writer;
                    for (;;) {
                        std::shared_ptr<Job> job;
                        {
                            std::unique_lock lock(mu_);
                            workCv_.wait(lock, [&] { return quit_ || !queue_.empty(); });
                            if (queue_.empty()) return;
                            job = queue_.front();
                            queue_.pop_front();
                        }
                        RunJob(*job, writer);
                        {
                            std::lock_guard lock(mu_);
                            job->done = true;
                            --job->band->pending;
                        }
                        doneCv_.notify_all();
                    }
                });
            } catch (const std::system_error&) {
                break; // the threads there are will do
            }
        }
    }
    return true;
}

bool TZoomPyramid::AddRow(const std::uint8_t* bgr) {
    if (!begun_ || !error_.empty() || stopped_) return false;
    if (rowsIn_ >= height_) return true; // rows beyond the picture are not part of it
    if (StopRequested()) {
        stopped_ = true;
        jobStop_ = true;
        return false;
    }
    ++rowsIn_;
    Push(int(levels_.size()) - 1, bgr);
    if (!workers_.empty()) Reap();
    return error_.empty() && !stopped_;
}

void TZoomPyramid::Push(int k, const std::uint8_t* row) {
    Level& l = *levels_[std::size_t(k)];
    const int w = l.dims.Width;
    const std::size_t rowBytes = std::size_t(w) * 3;
    Band& band = l.bands[l.current];
    if (l.rowsInBand == 0) {
        WaitFree(band);
        band.pixels.resize(rowBytes * std::size_t(std::min(options_.TileSize, l.dims.Height)));
    }
    std::uint8_t* dest = band.pixels.data() + std::size_t(l.rowsInBand) * rowBytes;
    std::memcpy(dest, row, rowBytes);
    const int y = l.rowsIn++;
    ++l.rowsInBand;
    // The level below gets a row for every two of this one (the last one alone when odd).
    if (k > 0) {
        if (y % 2 == 0) {
            if (y == l.dims.Height - 1) {
                HalveRows(dest, dest, w, l.halved.data());
                Push(k - 1, l.halved.data());
            } else if (l.rowsInBand == options_.TileSize) {
                // Its band is about to be written out and refilled: the row waits in a copy.
                std::memcpy(l.waiting.data(), dest, rowBytes);
                l.even = l.waiting.data();
            } else {
                l.even = dest;
            }
        } else {
            HalveRows(l.even, dest, w, l.halved.data());
            Push(k - 1, l.halved.data());
        }
    }
    if (l.rowsInBand == options_.TileSize || l.rowsIn == l.dims.Height) EmitTiles(k);
}

void TZoomPyramid::EmitTiles(int k) {
    Level& l = *levels_[std::size_t(k)];
    Band& band = l.bands[l.current];
    for (int first = 0; first < l.dims.Columns; first += kTilesPerJob) {
        auto job = std::make_shared<Job>();
        job->band = &band;
        job->folder = l.folder;
        job->width = l.dims.Width;
        job->rows = l.rowsInBand;
        job->tileRow = l.tileRow;
        job->first = first;
        job->last = std::min(l.dims.Columns, first + kTilesPerJob);
        Submit(job);
    }
    ++l.tileRow;
    l.rowsInBand = 0;
    // With workers, the next rows go to the other band while this one is written.
    if (!workers_.empty()) l.current ^= 1;
}

void TZoomPyramid::Submit(const std::shared_ptr<Job>& job) {
    if (workers_.empty()) {
        if (!ownWriter_) ownWriter_ = std::make_unique<TileWriter>();
        RunJob(*job, *ownWriter_);
        job->done = true;
        TakeResults(*job);
        return;
    }
    {
        std::lock_guard lock(mu_);
        ++job->band->pending;
        queue_.push_back(job);
        submitted_.push_back(job);
    }
    workCv_.notify_one();
}

void TZoomPyramid::RunJob(Job& job, TileWriter& writer) {
    const int t = options_.TileSize;
    const std::size_t stride = std::size_t(job.width) * 3;
    for (int c = job.first; c < job.last; ++c) {
        if (jobStop_ || StopRequested()) {
            job.stopped = true;
            return;
        }
        const int x = c * t;
        const int w = std::min(t, job.width - x);
        const std::string path = job.folder + std::to_string(c) + "_" + std::to_string(job.tileRow) + ext_;
        bool skipped = false;
        std::string error;
        const std::uint8_t* pixels = job.band->pixels.data() + std::size_t(x) * 3;
        const bool written = options_.Png ? WriteZoomTile(path, pixels, stride, w, job.rows, true, options_.Quality,
                                                          options_.Overwrite, skipped, error)
                                          : WriteJpegTile(path, pixels, stride, w, job.rows, options_.Quality,
                                                          options_.Overwrite, writer.jpeg, writer.bytes, skipped, error);
        if (!written) {
            job.error = "cannot write " + path + ": " + error;
            return;
        }
        if (skipped) {
            ++job.skipped;
            job.lines.push_back("Image skipped (no rewrite): " + path);
        } else {
            ++job.saved;
            job.lines.push_back("Image saved: " + path);
        }
        // Without workers the log sees each tile as it is written, and may stop the next one.
        if (workers_.empty() && options_.Log) {
            options_.Log(job.lines.back());
            job.lines.clear();
        }
    }
}

void TZoomPyramid::TakeResults(Job& job) {
    saved_ += job.saved;
    skipped_ += job.skipped;
    if (options_.Log)
        for (const std::string& line : job.lines) options_.Log(line);
    job.lines.clear();
    if (!job.error.empty()) Fail(job.error);
    if (job.stopped && error_.empty()) {
        stopped_ = true;
        jobStop_ = true;
    }
    // The caller's log may ask for the stop: the next tile is not written.
    if (StopRequested() && error_.empty()) {
        stopped_ = true;
        jobStop_ = true;
    }
}

void TZoomPyramid::Reap() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(mu_);
            if (submitted_.empty() || !submitted_.front()->done) return;
            job = submitted_.front();
            submitted_.pop_front();
        }
        TakeResults(*job);
    }
}

void TZoomPyramid::WaitFree(Band& band) {
    if (workers_.empty()) return;
    {
        std::unique_lock lock(mu_);
        doneCv_.wait(lock, [&] { return band.pending == 0; });
    }
    Reap();
}

void TZoomPyramid::WaitAll() {
    if (workers_.empty()) return;
    {
        std::unique_lock lock(mu_);
        doneCv_.wait(lock, [&] { return queue_.empty() && std::all_of(submitted_.begin(), submitted_.end(), [](const auto& j) {
                                             return j->done;
                                         }); });
    }
    Reap();
}

void TZoomPyramid::StopWorkers() {
    {
        std::lock_guard lock(mu_);
        quit_ = true;
    }
    workCv_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

bool TZoomPyramid::Finish() {
    if (!begun_) return false;
    WaitAll();
    StopWorkers();
    if (!error_.empty() || stopped_) return false;
    if (rowsIn_ < height_) {
        Fail("the picture ended after " + std::to_string(rowsIn_) + " of " + std::to_string(height_) + " rows");
        return false;
    }
    const bool png = options_.Png;
    const std::string descriptor = options_.Format == TZoomFormat::DeepZoom
                                       ? DeepZoomDescriptor(width_, height_, options_.TileSize, png)
                                       : OpenZoomDescriptor(width_, height_, options_.TileSize, png);
    const std::string beside =
        folder_ + "/" + name_ + (options_.Format == TZoomFormat::DeepZoom ? ".dzi" : ".xml");
    for (const std::string& path : {tilesFolder_ + "/ImageProperties.xml", beside}) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f && std::fwrite(descriptor.data(), 1, descriptor.size(), f) == descriptor.size();
        if (f && std::fclose(f) != 0) ok = false;
        if (!ok) {
            Fail("cannot write " + path);
            return false;
        }
    }
    return true;
}

} // namespace tess
