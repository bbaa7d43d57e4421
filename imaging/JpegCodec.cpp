#include "imaging/JpegCodec.h"

#include "imaging/DamagedData.h"
#include "imaging/ScanlineWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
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

// Rows of `stride` bytes one after the other, through the library.
bool WriteRows(ErrorManager& err, jpeg_compress_struct& c, const std::uint8_t* rows, std::size_t count,
               std::size_t stride);

// Runs a call into the library with its errors caught: a fatal error jumps back here and
// makes the result false. The call must hold only trivially destructible locals.
template <class Call>
bool Guarded(ErrorManager& err, Call&& call) {
    if (setjmp(err.jump)) return false;
    call();
    return true;
}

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
        SetJpegCompressDefaults(cinfo_, width, height, s.Dpi);
        jpeg_set_quality(&cinfo_, std::clamp(s.Quality, 1, 100), TRUE);
        if (s.Progressive) jpeg_simple_progression(&cinfo_);
        jpeg_start_compress(&cinfo_, TRUE);
        return true;
    }
    bool Write(const std::uint8_t* bgr) { return WriteRows(err_, cinfo_, bgr, 1, 0); }
    bool Complete() {
        return Guarded(err_, [this] {
            if (created_) jpeg_finish_compress(&cinfo_);
        });
    }

    jpeg_compress_struct cinfo_{};
    ErrorManager err_{};
    bool created_ = false;
    std::FILE* file_ = nullptr;
};

// Where the scans of a JPEG stream start: every scan is its optional Huffman tables (DHT)
// followed by its header (SOS) and its coded data. Returns the offsets of those starts; empty
// when the stream is not as expected.
std::vector<std::size_t> ScanStarts(const std::uint8_t* d, std::size_t size) {
    std::vector<std::size_t> starts;
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return {};
    std::size_t p = 2;
    bool unitOpen = false; // a DHT of the next scan was seen
    while (p + 2 <= size) {
        if (d[p] != 0xFF) return {};
        const std::uint8_t code = d[p + 1];
        if (code == 0xD9) return starts;
        if (p + 4 > size) return {};
        const std::size_t length = (std::size_t(d[p + 2]) << 8) | d[p + 3];
        if ((code == 0xC4 || code == 0xDA) && !unitOpen) {
            starts.push_back(p);
            unitOpen = true;
        }
        p += 2 + length;
        if (code == 0xDA) {
            // Coded data runs to the next marker that is neither a stuffed 0xFF nor a restart.
            while (p + 1 < size && !(d[p] == 0xFF && d[p + 1] != 0x00 && (d[p + 1] < 0xD0 || d[p + 1] > 0xD7))) ++p;
            unitOpen = false;
        }
    }
    return {};
}

// A libjpeg destination that streams to a file but always holds back the last two bytes it
// was given, so that the end marker can be written after something else.
struct HoldBackDestination {
    jpeg_destination_mgr pub{};
    std::FILE* file = nullptr;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(65536);
    std::uint8_t held[2] = {0, 0};
    int heldCount = 0;
    bool failed = false;

    // Writes what comes before the last two bytes given so far and keeps those two.
    void Pass(const std::uint8_t* data, std::size_t size) {
        if (size >= 2) {
            Write(held, std::size_t(heldCount));
            Write(data, size - 2);
            held[0] = data[size - 2];
            held[1] = data[size - 1];
            heldCount = 2;
        } else if (size == 1) {
            if (heldCount == 2) {
                Write(held, 1);
                held[0] = held[1];
                heldCount = 1;
            }
            held[heldCount++] = data[0];
        }
    }
    void Write(const std::uint8_t* data, std::size_t size) {
        if (size && std::fwrite(data, 1, size, file) != size) failed = true;
    }
    static HoldBackDestination* Of(j_compress_ptr c) { return reinterpret_cast<HoldBackDestination*>(c->dest); }
    static void Init(j_compress_ptr c) {
        auto* d = Of(c);
        d->pub.next_output_byte = d->buffer.data();
        d->pub.free_in_buffer = d->buffer.size();
    }
    static boolean Empty(j_compress_ptr c) {
        auto* d = Of(c);
        d->Pass(d->buffer.data(), d->buffer.size());
        Init(c);
        return TRUE;
    }
    static void Term(j_compress_ptr c) {
        auto* d = Of(c);
        d->Pass(d->buffer.data(), d->buffer.size() - d->pub.free_in_buffer);
    }
    void Attach(jpeg_compress_struct& c, std::FILE* f) {
        file = f;
        pub.init_destination = Init;
        pub.empty_output_buffer = Empty;
        pub.term_destination = Term;
        c.dest = &pub;
    }
};

// A progressive JPEG written on two threads. Nearly all the time of a progressive file goes
// into its scans at the end, each coded twice (once to count the symbols for its Huffman
// tables, once to write them), one after the other. The last scan, the finest bit of the
// luminance, is the largest by far; a second encoder makes it from a grey picture of the same
// rows (whose luminance coefficients are those of the colour picture, bit for bit), while the
// first encoder makes every other scan. The file is the first encoder's stream with the
// second's last scan put before its end marker: byte for byte the file one encoder makes.
//
// Both encoders keep the luminance coefficients of the whole picture, which adds 2 bytes a
// pixel to the 3 that a progressive encoder keeps anyway.
class SplitJpegWriter final : public TScanlineWriter {
public:
    SplitJpegWriter() {
        InitErrors(mainErr_);
        main_.err = &mainErr_.pub;
        InitErrors(lumaErr_);
        luma_.err = &lumaErr_.pub;
    }
    ~SplitJpegWriter() override {
        Stop();
        if (mainCreated_) jpeg_destroy_compress(&main_);
        if (lumaCreated_) jpeg_destroy_compress(&luma_);
        std::free(lumaBytes_);
        if (file_) std::fclose(file_);
    }

    // False with `usable` false (and nothing written) when the library's script is not the one
    // this writer knows how to share out, or no second thread can be had: the caller then
    // writes with one encoder.
    bool Open(int fd, int width, int height, const TJpegWriteSettings& s, bool& usable) {
        usable = false;
        file_ = OpenDuplicate(fd);
        if (!file_) return false;
        if (!SetupMain(width, height, s, usable) || !usable) return false;
        if (!SetupLuma(width, height, s)) {
            std::snprintf(mainErr_.message, sizeof mainErr_.message, "%s", lumaErr_.message);
            return false;
        }
        width_ = width;
        chunkRows_ = std::max(1, (256 * 1024) / (width * 3));
        chunk_.reserve(std::size_t(chunkRows_) * std::size_t(width) * 3);
        try {
            worker_ = std::thread([this] { LumaLoop(); });
        } catch (const std::system_error&) {
            usable = false; // no thread to be had: one encoder writes the file (nothing is written yet)
            return false;
        }
        return true;
    }
    bool WriteRow(const std::uint8_t* bgr) override {
        chunk_.insert(chunk_.end(), bgr, bgr + std::size_t(width_) * 3);
        if (chunk_.size() >= std::size_t(chunkRows_) * std::size_t(width_) * 3 && !Hand()) return false;
        if (!WriteMain(bgr)) {
            error_ = mainErr_.message;
            return false;
        }
        return true;
    }
    bool Finish() override {
        if (!chunk_.empty() && !Hand()) return Fail(error_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        wake_.notify_all();
        const bool mainOk = CompleteMain();
        if (worker_.joinable()) worker_.join();
        if (!mainOk) return Fail(mainErr_.message);
        if (!lumaOk_) return Fail(lumaErr_.message);
        // The first stream (written but for its end marker), the second's last scan, the end
        // marker.
        const std::vector<std::size_t> lumaScans = ScanStarts(lumaBytes_, lumaSize_);
        if (mainDest_.heldCount != 2 || mainDest_.held[0] != 0xFF || mainDest_.held[1] != 0xD9 ||
            lumaScans.size() != 3 || lumaSize_ < lumaScans.back() + 2)
            return Fail("the JPEG encoder wrote an unexpected stream");
        const std::size_t lastScan = lumaScans.back(), lastScanSize = lumaSize_ - 2 - lastScan;
        const bool written = !mainDest_.failed &&
                             std::fwrite(lumaBytes_ + lastScan, 1, lastScanSize, file_) == lastScanSize &&
                             std::fwrite(mainDest_.held, 1, 2, file_) == 2;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!written || !closed) return Fail("cannot write the file");
        return true;
    }
    const char* Message() const { return mainErr_.message; }
    int Threads() const override { return 2; }

private:
    bool Fail(const std::string& why) {
        error_ = why;
        Stop();
        return false;
    }
    // Ends the second encoder's thread (it drops what it has not written).
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        room_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    bool SetupMain(int width, int height, const TJpegWriteSettings& s, bool& usable) {
        if (setjmp(mainErr_.jump)) return false;
        jpeg_create_compress(&main_);
        mainCreated_ = true;
        mainDest_.Attach(main_, file_);
        SetJpegCompressDefaults(main_, width, height, s.Dpi);
        jpeg_set_quality(&main_, std::clamp(s.Quality, 1, 100), TRUE);
        jpeg_simple_progression(&main_);
        // The script this writer shares out: ten scans for a colour picture, the last one
        // refining every AC coefficient of the luminance to its final bit.
        if (main_.num_scans != 10) return true;
        const jpeg_scan_info& last = main_.scan_info[9];
        if (last.comps_in_scan != 1 || last.component_index[0] != 0 || last.Ss != 1 || last.Se != 63 ||
            last.Ah != 1 || last.Al != 0)
            return true;
        std::copy(main_.scan_info, main_.scan_info + 10, script_.begin());
        main_.scan_info = script_.data();
        main_.num_scans = 9;
        usable = true;
        jpeg_start_compress(&main_, TRUE);
        return true;
    }
    bool SetupLuma(int width, int height, const TJpegWriteSettings& s) {
        if (setjmp(lumaErr_.jump)) return false;
        jpeg_create_compress(&luma_);
        lumaCreated_ = true;
        jpeg_mem_dest(&luma_, &lumaBytes_, &lumaSize_);
        SetJpegCompressDefaults(luma_, width, height, s.Dpi);
        jpeg_set_colorspace(&luma_, JCS_GRAYSCALE);
        jpeg_set_quality(&luma_, std::clamp(s.Quality, 1, 100), TRUE);
        // The shortest script that may end with the last scan of the colour file: the DC
        // coefficients, every AC coefficient but its last bit, then that bit.
        lumaScript_[0] = jpeg_scan_info{1, {0, 0, 0, 0}, 0, 0, 0, 1};
        lumaScript_[1] = jpeg_scan_info{1, {0, 0, 0, 0}, 1, 63, 0, 1};
        lumaScript_[2] = script_[9];
        luma_.scan_info = lumaScript_.data();
        luma_.num_scans = 3;
        jpeg_start_compress(&luma_, TRUE);
        return true;
    }
    bool WriteMain(const std::uint8_t* bgr) { return WriteRows(mainErr_, main_, bgr, 1, 0); }
    bool CompleteMain() {
        return Guarded(mainErr_, [this] { jpeg_finish_compress(&main_); });
    }
    // Gives the rows gathered so far to the second encoder; false when it failed.
    bool Hand() {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return queue_.size() < 4 || quit_ || lumaFailed_; });
        if (lumaFailed_ || quit_) {
            error_ = lumaErr_.message[0] ? lumaErr_.message : "the JPEG encoder stopped";
            return false;
        }
        queue_.push_back(std::move(chunk_));
        chunk_ = {};
        chunk_.reserve(std::size_t(chunkRows_) * std::size_t(width_) * 3);
        lock.unlock();
        wake_.notify_one();
        return true;
    }
    void LumaLoop() {
        for (;;) {
            std::vector<std::uint8_t> rows;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty() || ended_ || quit_; });
                if (quit_) return;
                if (queue_.empty()) break; // ended and every row written
                rows = std::move(queue_.front());
                queue_.pop_front();
            }
            room_.notify_one();
            if (!WriteLuma(rows)) {
                std::lock_guard<std::mutex> lock(mutex_);
                lumaFailed_ = true;
                room_.notify_all();
                return;
            }
        }
        lumaOk_ = CompleteLuma();
    }
    bool WriteLuma(const std::vector<std::uint8_t>& rows) {
        const std::size_t stride = std::size_t(width_) * 3;
        return WriteRows(lumaErr_, luma_, rows.data(), rows.size() / stride, stride);
    }
    bool CompleteLuma() {
        return Guarded(lumaErr_, [this] { jpeg_finish_compress(&luma_); });
    }

    jpeg_compress_struct main_{}, luma_{};
    ErrorManager mainErr_{}, lumaErr_{};
    bool mainCreated_ = false, lumaCreated_ = false;
    HoldBackDestination mainDest_;
    unsigned char* lumaBytes_ = nullptr;
    unsigned long lumaSize_ = 0;
    std::array<jpeg_scan_info, 10> script_{};
    std::array<jpeg_scan_info, 3> lumaScript_{};
    std::FILE* file_ = nullptr;
    int width_ = 0;
    int chunkRows_ = 1;
    std::vector<std::uint8_t> chunk_;

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_, room_;
    std::deque<std::vector<std::uint8_t>> queue_;
    bool ended_ = false, quit_ = false, lumaFailed_ = false;
    bool lumaOk_ = false; // written by the worker before it ends; read after the join
};

bool WriteRows(ErrorManager& err, jpeg_compress_struct& c, const std::uint8_t* rows, std::size_t count,
               std::size_t stride) {
    if (setjmp(err.jump)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        JSAMPROW row[1] = {const_cast<JSAMPROW>(rows + i * stride)};
        jpeg_write_scanlines(&c, row, 1);
    }
    return true;
}

} // namespace

void SetJpegCompressDefaults(jpeg_compress_struct& c, int width, int height, int dpi) {
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    // Rows arrive as blue, green, red; the library takes them in that order directly.
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    c.density_unit = 1;
    c.X_density = UINT16(dpi);
    c.Y_density = UINT16(dpi);
}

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
                                                std::string& error, int threads) {
    if (width > 65500 || height > 65500) {
        error = "a JPEG picture cannot be wider or higher than 65500 pixels";
        return nullptr;
    }
    if (threads == 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    if (settings.Progressive && threads > 1 && pixels >= kSplitJpegMinPixels && pixels <= kSplitJpegMaxPixels) {
        auto w = std::make_unique<SplitJpegWriter>();
        bool usable = false;
        if (w->Open(fd, width, height, settings, usable)) return w;
        if (usable) {
            error = w->Message()[0] ? std::string(w->Message()) : std::string(std::strerror(errno));
            return nullptr;
        }
    }
    auto w = std::make_unique<JpegWriter>();
    if (!w->Open(fd, width, height, settings)) {
        error = w->Message()[0] ? std::string(w->Message()) : std::string(std::strerror(errno));
        return nullptr;
    }
    return w;
}

} // namespace tess
