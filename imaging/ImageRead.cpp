#include "imaging/ImageRead.h"
#include "imaging/DamagedData.h"

#include "imaging/BmpCodec.h"
#include "imaging/ImageOptions.h"
#include "base/Log.h"
#include "imaging/MappedFile.h"
#include "imaging/PngCodec.h"
#include "imaging/TiffCodec.h"
#include "base/Text.h"

#include <FreeImage.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <glob.h>
#include <memory>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>

namespace tess {

namespace {

// Extensions read by FreeImage; everything else goes to our own loader.
constexpr const char* kFreeImageLists[] = {
    "||.PNG||.ICO||.KOA||.IFF||.LBM||.MNG||.PBM||.PBM||.PCD||.PCX||.PGM||.PGM||.PPM||.PPM||.RAS||.TGA||.TARGA||",
    "||.WAP||.WBMP||.WBM||.PSD||.PSB||.CUT||.XBM||.XPM||.DDS||.HDR||.G3||.SGI||.RGB||.RGBA||.BW||.EXR||.J2K||.J2C||"
    ".JP2||.PFM||",
    "||.JPG||.JPEG||",
    "||.GIF||",
    "||.PCT||.PICT||.PIC||.3FR||.ARW||.BAY||.BMQ||.CAP||.CINE||.CR2||.CRW||.CS1||.DC2||.DCR||.DRF||.DSC||.DNG||.ERF||"
    ".FFF||.IA||.IIQ||",
    "||.K25||.KC2||.KDC||.MDC||.MEF||.MRW||.NEF||.NRW||.ORF||.PEF||.PTX||.PXN||.QTK||.RAF||.RAW||.RDC||.RW2||.RWL||"
    ".RWZ||.SR2||.SRF||.SRW||.STI||.X3F||.WEBP||.JXR||.WDP||.HDP||",
};

constexpr int kFreeImageJpeg = 2;
constexpr int kFreeImageRaw = 34;

std::string UpperExtension(const std::string& name) {
    std::string ext = LowerFileExtension(name);
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

void EnsureFreeImage() {
    // The shared library registers its plugins when loaded; a static build needs the call.
    // Balanced at exit so the plugin table is released.
    static const bool once = [] {
        FreeImage_Initialise(FALSE);
        // What the plugins say (a damaged JPEG's warning, a PNG's CRC error) goes to the
        // decoding thread's collector.
        FreeImage_SetOutputMessage([](FREE_IMAGE_FORMAT, const char* message) {
            if (message) TDecoderMessages::Report(message);
        });
        std::atexit([] { FreeImage_DeInitialise(); });
        return true;
    }();
    (void)once;
}

// The FreeImage format a file name's extension names (FIF_UNKNOWN for none): the first plugin
// whose format name or extension list holds it, as FreeImage_GetFIFFromFilename answers. That
// call splits the lists with strtok, so two threads reading at once corrupt each other's
// lists; the table is made once here instead, and reading it needs no lock.
FREE_IMAGE_FORMAT FreeImageFormatOfName(const std::string& fileName) {
    static const std::unordered_map<std::string, FREE_IMAGE_FORMAT> table = [] {
        EnsureFreeImage();
        std::unordered_map<std::string, FREE_IMAGE_FORMAT> t;
        auto lower = [](std::string s) {
            for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        for (int i = 0; i < FreeImage_GetFIFCount(); ++i) {
            const auto fif = FREE_IMAGE_FORMAT(i);
            if (FreeImage_IsPluginEnabled(fif) != TRUE) continue;
            if (const char* format = FreeImage_GetFormatFromFIF(fif)) t.emplace(lower(format), fif);
            const char* list = FreeImage_GetFIFExtensionList(fif);
            for (std::string_view rest = list ? list : ""; !rest.empty();) {
                const std::size_t comma = rest.find(',');
                t.emplace(lower(std::string(rest.substr(0, comma))), fif);
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
        }
        return t;
    }();
    const std::string ext = LowerFileExtension(fileName);
    if (ext.size() < 2) return FIF_UNKNOWN;
    const auto it = table.find(ext.substr(1));
    return it == table.end() ? FIF_UNKNOWN : it->second;
}

struct FiDeleter {
    void operator()(FIBITMAP* b) const { if (b) FreeImage_Unload(b); }
};
using FiPtr = std::unique_ptr<FIBITMAP, FiDeleter>;
struct MemDeleter {
    void operator()(FIMEMORY* m) const { if (m) FreeImage_CloseMemory(m); }
};
using MemPtr = std::unique_ptr<FIMEMORY, MemDeleter>;

// Replaces cur by next when the conversion worked.
bool Replace(FiPtr& cur, FIBITMAP* next) {
    if (!next) return false;
    cur.reset(next);
    return true;
}

// A FreeImage picture of any type and depth as a 24-bit bitmap: transparent and 32-bit
// pictures are laid over the background colour first.
bool FreeImageTo24(FiPtr cur, TFastDIB& out, TColor background) {
    if (FreeImage_GetImageType(cur.get()) != FIT_BITMAP) {
        if (!Replace(cur, FreeImage_ConvertToStandardType(cur.get(), TRUE)) &&
            !Replace(cur, FreeImage_ConvertTo24Bits(cur.get())))
            return false;
    }
    const unsigned bpp = FreeImage_GetBPP(cur.get());
    if (FreeImage_IsTransparent(cur.get()) || bpp == 32) {
        if (bpp != 8 && bpp != 32 && !Replace(cur, FreeImage_ConvertTo32Bits(cur.get()))) return false;
        RGBQUAD bk{};
        bk.rgbRed = BYTE(TColorR(background));
        bk.rgbGreen = BYTE(TColorG(background));
        bk.rgbBlue = BYTE(TColorB(background));
        Replace(cur, FreeImage_Composite(cur.get(), FALSE, &bk, nullptr));
    }
    if (FreeImage_GetBPP(cur.get()) != 24 && !Replace(cur, FreeImage_ConvertTo24Bits(cur.get()))) return false;
    const int w = int(FreeImage_GetWidth(cur.get())), h = int(FreeImage_GetHeight(cur.get()));
    if (w <= 0 || h <= 0) return false;
    TFastDIB bmp(w, h, 24);
    for (int y = 0; y < h; ++y) { // both are bottom-up
        const BYTE* s = FreeImage_GetScanLine(cur.get(), y);
        std::uint8_t* o = bmp.Row(y);
        if (FI_RGBA_BLUE == 0 && FI_RGBA_GREEN == 1 && FI_RGBA_RED == 2) { // the same byte order as ours
            std::memcpy(o, s, std::size_t(w) * 3);
            continue;
        }
        for (int x = 0; x < w; ++x, s += 3) {
            o[3 * x] = s[FI_RGBA_BLUE];
            o[3 * x + 1] = s[FI_RGBA_GREEN];
            o[3 * x + 2] = s[FI_RGBA_RED];
        }
    }
    bmp.XPelsPerMeter = int(FreeImage_GetDotsPerMeterX(cur.get()));
    bmp.YPelsPerMeter = int(FreeImage_GetDotsPerMeterY(cur.get()));
    out = std::move(bmp);
    return true;
}

bool TooManyPixels(std::uint64_t w, std::uint64_t h, const TImageIoOptions& io) { return w * h > io.MaxPixels; }

std::string SizeText(std::uint64_t w, std::uint64_t h) {
    return "too many pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")";
}

std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8); }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

// GIF: the larger of the logical screen and the first frame (FreeImage allocates the frame).
bool GifSize(const std::uint8_t* d, std::size_t size, std::uint64_t& w, std::uint64_t& h) {
    if (size < 13 || std::memcmp(d, "GIF", 3) != 0) return false;
    w = Le16(d + 6);
    h = Le16(d + 8);
    std::size_t p = 13;
    if (d[10] & 0x80) p += 3u * (2u << (d[10] & 7));
    while (p < size) {
        if (d[p] == 0x2C) {
            if (p + 9 > size) return true;
            w = std::max<std::uint64_t>(w, Le16(d + p + 5));
            h = std::max<std::uint64_t>(h, Le16(d + p + 7));
            return true;
        }
        if (d[p] != 0x21 || p + 2 >= size) return true;
        p += 2; // introducer and label, then sub-blocks up to an empty one
        while (p < size && d[p] != 0) p += std::size_t(d[p]) + 1;
        ++p;
    }
    return true;
}

// The picture's size from its header without decoding it, where we or FreeImage can.
bool HeaderSize(FREE_IMAGE_FORMAT fif, FIMEMORY* mem, const std::uint8_t* data, std::size_t size, std::uint64_t& w,
                std::uint64_t& h) {
    int iw = 0, ih = 0;
    bool ok = false;
    switch (fif) {
    case FIF_PNG: ok = ProbePngHeader(data, size, iw, ih); break;
    case FIF_JPEG: {
        const TJpegHeaderSize j = WalkJpegMarkers(data, size);
        ok = j.Found;
        iw = j.Width;
        ih = j.Height;
        break;
    }
    case FIF_TIFF: ok = ProbeTiffHeader(data, size, iw, ih); break;
    case FIF_BMP: ok = ProbeBmpHeader(data, size, iw, ih); break;
    case FIF_GIF: return GifSize(data, size, w, h);
    case FIF_DDS:
        if (size < 20) return false;
        h = Le32(data + 12);
        w = Le32(data + 16);
        return true;
    case FIF_SGI:
        if (size < 10) return false;
        w = (std::uint32_t(data[6]) << 8) | data[7];
        h = (std::uint32_t(data[8]) << 8) | data[9];
        return true;
    default: break;
    }
    if (ok) {
        w = std::uint64_t(std::max(0, iw));
        h = std::uint64_t(std::max(0, ih));
        return true;
    }
    if (!FreeImage_FIFSupportsNoPixels(fif)) return false;
    FreeImage_SeekMemory(mem, 0, SEEK_SET);
    FiPtr head(FreeImage_LoadFromMemory(fif, mem, FIF_LOAD_NOPIXELS));
    if (!head) return false;
    w = FreeImage_GetWidth(head.get());
    h = FreeImage_GetHeight(head.get());
    return true;
}

// Why a file of `size` bytes cannot hold the w x h picture its header claims (empty when it
// can). Every codec we read compresses by a bounded ratio, so a small file claiming billions
// of pixels is damaged or forged; decoding it anyway would allocate for the claim. Deflate
// (PNG) expands at most 1032 times; LZW (TIFF) about 4096 times, and no TIFF compression
// stores a row in less than a bit a pixel-eighth; a Huffman-coded JPEG spends at least a bit
// on every 8 x 8 block (the bound leaves 16 times that for arithmetic coding).
std::string ImplausibleSize(FREE_IMAGE_FORMAT fif, const std::uint8_t* data, std::size_t size, std::uint64_t w,
                            std::uint64_t h) {
    const std::uint64_t n = size;
    bool plausible = true;
    switch (fif) {
    case FIF_PNG: {
        std::uint64_t bitsPerPixel = 8;
        if (size >= 26) {
            static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
            const int type = data[25] <= 6 ? channels[data[25]] : 0;
            bitsPerPixel = std::uint64_t(std::max(1, type)) * std::max<std::uint64_t>(1, data[24]);
        }
        const std::uint64_t raw = h * (1 + (w * bitsPerPixel + 7) / 8);
        plausible = raw / 1032 <= n + 1024;
        break;
    }
    case FIF_TIFF: plausible = h * ((w + 7) / 8) / 4096 <= n + 1024; break;
    case FIF_JPEG: plausible = w * h / (512 * 16) <= n + 1024; break;
    default: break;
    }
    if (plausible) return {};
    return "the picture claims " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than its " +
           std::to_string(n) + " bytes can hold";
}

// Above this many pixels a PNG read for a small size is reduced while it is decoded.
constexpr std::uint64_t kStreamedPixels = 16'000'000;

struct Request {
    bool hint = false;
    int w = 0, h = 0, mode = 0;
};

enum class Outcome { Ok, Unsupported, LoadFailed };

// Formats whose decoders are trusted with a file whatever its name. Misnamed pictures of these
// are common and read as what they are; the decoders of rarer formats (JPEG-XR, OpenEXR,
// JPEG-2000, camera RAW, Photoshop...) see a file only when its name says it is theirs: some of
// them abort the whole program on damaged input, and a file named .bmp or .png must not be
// able to reach them.
bool ReadByContentWhateverTheName(FREE_IMAGE_FORMAT fif) {
    switch (fif) {
    case FIF_BMP: case FIF_JPEG: case FIF_PNG: case FIF_GIF: case FIF_TIFF: case FIF_ICO: case FIF_TARGA:
    case FIF_PCX: case FIF_PBM: case FIF_PBMRAW: case FIF_PGM: case FIF_PGMRAW: case FIF_PPM: case FIF_PPMRAW:
    case FIF_WEBP: // browsers save WebP pictures under .jpg names
        return true;
    default: return false;
    }
}

// Why the file cannot hold the structure its header describes (empty when it can), for the
// formats whose FreeImage loaders trust their headers: a Targa image id or colour map running
// past the end crashed its loader, and an icon directory naming more images, or images larger,
// than the file holds made that loader allocate from bytes past the end.
std::string StructureBeyondTheFile(FREE_IMAGE_FORMAT fif, const std::uint8_t* data, std::size_t size) {
    if (fif == FIF_TARGA) {
        const std::string damaged = "the Targa header does not fit in the file";
        if (size < 18 || data[1] > 1 || Le16(data + 12) == 0 || Le16(data + 14) == 0) return damaged;
        const std::size_t map = data[1] == 1 ? Le16(data + 5) * ((std::size_t(data[7]) + 7) / 8) : 0;
        return 18 + data[0] + map <= size ? std::string() : damaged;
    }
    if (fif == FIF_ICO) {
        const std::string damaged = "the icon's directory or images do not fit in the file";
        if (size < 6 || Le16(data) != 0 || (Le16(data + 2) != 1 && Le16(data + 2) != 2)) return damaged;
        const std::size_t count = Le16(data + 4);
        if (count == 0 || 6 + 16 * count > size) return damaged;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t bytes = Le32(data + 14 + 16 * i), offset = Le32(data + 18 + 16 * i);
            if (bytes < 8 || offset < 6 + 16 * count || offset + bytes > size) return damaged;
            static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
            if (std::memcmp(data + offset, kPng, 8) == 0) continue; // libpng checks its own data
            const std::uint8_t* bmp = data + offset;
            if (bytes < 40 || Le32(bmp) < 40) return damaged;
            const std::int64_t width = std::int32_t(Le32(bmp + 4)), height = std::int32_t(Le32(bmp + 8));
            const std::uint64_t bits = std::max<std::uint32_t>(1, Le16(bmp + 14));
            if (width <= 0 || height == 0 || bits > 32) return damaged;
            // The height counts the colour rows and the mask's; the colour rows alone must be there.
            const std::uint64_t rows = std::uint64_t(height < 0 ? -height : height) / 2;
            if ((std::uint64_t(width) * bits + 31) / 32 * 4 * rows > bytes) return damaged;
        }
    }
    return {};
}

// Why a picture whose pixel data is shorter than its header says would be read as whole by
// FreeImage (which fills the rest with black); empty when its data is all there.
std::string PixelDataCutShort(FREE_IMAGE_FORMAT fif, const std::uint8_t* data, std::size_t size) {
    switch (fif) {
    case FIF_TARGA: return TargaDataProblem(data, size);
    case FIF_PBM: case FIF_PBMRAW: case FIF_PGM: case FIF_PGMRAW: case FIF_PPM: case FIF_PPMRAW:
        return PnmDataProblem(data, size);
    default: return {};
    }
}

// The reason for a decoder that failed, from what it said (nothing: the usual words).
std::string DecoderFailure(const std::string& said) {
    if (said.empty()) return {};
    std::string lower = said;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const auto has = [&lower](const char* part) { return lower.find(part) != std::string::npos; };
    const char* kind = has("read error") || has("not enough") || has("premature end") || has("end of file")
                           ? kDataCutShort
                       : has("crc") || has("data check") || has("distance") || has("corrupt") || has("invalid") ||
                                 has("bad ") || has("too many") || has("filter")
                           ? kDataCorrupt
                           : "the picture data cannot be decoded";
    return std::string(kind) + " (" + said + ")";
}

// Loads through FreeImage. fifFromName is the format the file's name gives (FIF_UNKNOWN when it
// names none); it is used when the content does not tell the format.
Outcome LoadWithFreeImage(const std::uint8_t* data, std::size_t size, FREE_IMAGE_FORMAT fifFromName,
                          const Request& rq, const TImageIoOptions& io, TFastDIB& out, std::string& detail) {
    EnsureFreeImage();
    MemPtr mem(FreeImage_OpenMemory(const_cast<BYTE*>(data), DWORD(size)));
    if (!mem) return Outcome::Unsupported;
    FREE_IMAGE_FORMAT fif = size > 0 ? FreeImage_GetFileTypeFromMemory(mem.get(), 0) : FIF_UNKNOWN;
    if (fif == FIF_UNKNOWN) fif = fifFromName;
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) return Outcome::Unsupported;
    if (fif != fifFromName && !ReadByContentWhateverTheName(fif)) return Outcome::Unsupported;
    detail = StructureBeyondTheFile(fif, data, size);
    if (detail.empty()) detail = PixelDataCutShort(fif, data, size);
    if (!detail.empty()) return Outcome::LoadFailed;

    int flags = 0;
    int denom = 1;
    if (fif == kFreeImageJpeg) {
        flags = 8; // rotate by the EXIF orientation
        if (rq.hint && rq.mode != 4) {
            const TJpegHeaderSize j = WalkJpegMarkers(data, size);
            if (j.Found) {
                const int m = rq.mode == 1 ? 1 : 2;
                const int hint = std::max(m * rq.w, m * rq.h);
                if (hint > 0 && hint < 0x7FFF) {
                    flags = (hint << 16) + 8;
                    denom = JpegScaleDenomForHint(j.Width, j.Height, hint);
                }
            }
        }
    } else if (fif == kFreeImageRaw) {
        flags = 2; // decode to display colours
    } else if (fif == FIF_PNG) {
        // The pixels as stored. Our own writer has always put a gamma of 0.5 into its files;
        // applying it would lighten every PNG we read back (grey 0x80 would become 0x88).
        flags = PNG_IGNOREGAMMA;
    }

    std::uint64_t hw = 0, hh = 0;
    const bool headerRead = HeaderSize(fif, mem.get(), data, size, hw, hh);
    if (headerRead &&
        TooManyPixels((hw + std::uint64_t(denom) - 1) / std::uint64_t(denom), (hh + std::uint64_t(denom) - 1) / std::uint64_t(denom),
                      io)) {
        detail = SizeText(hw, hh);
        return Outcome::LoadFailed;
    }
    if (headerRead) {
        detail = ImplausibleSize(fif, data, size, hw, hh);
        if (!detail.empty()) return Outcome::LoadFailed;
    }
    // A large PNG wanted small is reduced while it is decoded, row by row, so that memory
    // follows the size wanted rather than the file's claim.
    if (fif == FIF_PNG && rq.hint && headerRead && hw * hh > kStreamedPixels && rq.w > 0 && rq.h > 0) {
        const std::uint64_t W = std::uint64_t(rq.w), H = std::uint64_t(rq.h);
        std::uint64_t nw = 0, nh = 0;
        if (rq.mode == 1 && hh > H && hw > W) {
            nh = H;
            nw = hw * H / hh;
        } else if (rq.mode != 1 && hh > 4 * H && hw > 4 * W) {
            nh = 4 * H;
            nw = 4 * (hw * H / hh);
        }
        std::string why;
        if (nh > 0 && nh < (1u << 20) && nw < (1u << 20) &&
            DecodePngReduced(data, size, int(std::max<std::uint64_t>(1, nw)), int(nh), TColorToPixel(io.Background), out,
                             &why))
            return Outcome::Ok;
        if (why != "interlaced" && !why.empty()) {
            detail = why;
            return Outcome::LoadFailed;
        }
    }
    FreeImage_SeekMemory(mem.get(), 0, SEEK_SET);
    TDecoderMessages messages;
    FiPtr dib(FreeImage_LoadFromMemory(fif, mem.get(), flags));
    if (!dib || !FreeImage_HasPixels(dib.get())) {
        detail = DecoderFailure(messages.First());
        return Outcome::LoadFailed;
    }
    // A decoder that filled in missing or damaged data said so: the picture is refused. The
    // JPEG decoder passes on only its first warning; when that one did not mean damage (bytes
    // between segments), the coded data is looked through for one that does.
    std::string damage = messages.Damage();
    if (damage.empty() && fif == kFreeImageJpeg && !messages.First().empty()) damage = JpegDataProblem(data, size);
    if (!damage.empty()) {
        detail = damage;
        return Outcome::LoadFailed;
    }
    std::uint64_t w = FreeImage_GetWidth(dib.get()), h = FreeImage_GetHeight(dib.get());
    if (w == 0 || h == 0) return Outcome::LoadFailed;
    if (TooManyPixels(w, h, io)) {
        detail = SizeText(w, h);
        return Outcome::LoadFailed;
    }

    if (rq.hint && (rq.mode == 1 || rq.mode == 2) && rq.w > 0 && rq.h > 0) {
        if (FreeImage_GetImageType(dib.get()) != FIT_BITMAP) Replace(dib, FreeImage_ConvertToStandardType(dib.get(), TRUE));
        const std::uint64_t W = std::uint64_t(rq.w), H = std::uint64_t(rq.h);
        int nw = 0, nh = 0;
        if (rq.mode == 1 && h > H && w > W) {
            nh = int(H);
            nw = int(w * H / h);
        } else if (rq.mode == 2 && h > 4 * H && w > 4 * W && w + h > 400) {
            nh = int(4 * H);
            nw = int(4 * (w * H / h));
        }
        if (nh > 0) Replace(dib, FreeImage_Rescale(dib.get(), std::max(1, nw), nh, FILTER_BILINEAR));
    }
    if (!FreeImageTo24(std::move(dib), out, io.Background)) return Outcome::LoadFailed;
    return Outcome::Ok;
}

void OneByOne(TFastDIB& bmp) {
    try {
        bmp.SetSize(1, 1, 24);
    } catch (...) {
    }
}

bool ReadFreeImagePath(const std::uint8_t* data, std::size_t size, bool exists, const std::string& name,
                       const Request& rq, const TImageIoOptions& io, TFastDIB& bmp, std::string& why) {
    try {
        std::string detail;
        EnsureFreeImage();
        const Outcome r = exists ? LoadWithFreeImage(data, size, FreeImageFormatOfName(name), rq, io, bmp, detail)
                                 : Outcome::Unsupported;
        if (r == Outcome::Ok) return true;
        OneByOne(bmp);
        if (!exists) {
            why = "the file cannot be opened";
            Log("Error loading image(unsupported file) " + name);
        } else if (r == Outcome::Unsupported) {
            why = "not a picture of a known format";
            Log("Error loading image(unsupported file) " + name);
        } else {
            why = detail.empty() ? "the picture data cannot be decoded" : detail;
            std::string line = (rq.hint ? "Error loading image(X) " : "Error loading image(X2) ") + name;
            if (!detail.empty()) line += ", " + detail;
            Log(line);
        }
    } catch (const std::bad_alloc&) {
        OneByOne(bmp);
        why = "out of memory";
        Log("Error loading image(2) " + name + ", out of memory");
    } catch (const std::exception& e) {
        OneByOne(bmp);
        why = e.what();
        Log("Error loading image(2) " + name + ", " + e.what());
    }
    return false;
}

bool StartsWith(const std::uint8_t* d, std::size_t n, std::initializer_list<int> bytes) {
    if (n < bytes.size()) return false;
    std::size_t i = 0;
    for (int b : bytes)
        if (d[i++] != b) return false;
    return true;
}

// Our own loader: the content decides (BMP, TIFF, JPEG by their signatures), everything
// else is offered to FreeImage, with the Targa and PCX variants known by their names.
bool ReadPlatformPath(const std::uint8_t* data, std::size_t size, bool exists, const std::string& name,
                      const TImageIoOptions& io, TFastDIB& bmp, std::string& why) {
    try {
        if (!exists || size == 0) {
            OneByOne(bmp);
            why = exists ? "the file is empty" : "the file cannot be opened";
            Log("Error loading image " + name);
            return false;
        }
        const std::uint64_t limit = io.MaxPixels;
        std::string error;
        bool ok = false;
        bool tried = true;
        if (StartsWith(data, size, {'B', 'M'})) {
            ok = DecodeBmp(data, size, bmp, limit, false, &error);
        } else if (StartsWith(data, size, {'I', 'I', 42, 0}) || StartsWith(data, size, {'M', 'M', 0, 42}) ||
                   StartsWith(data, size, {'I', 'I', 43, 0}) || StartsWith(data, size, {'M', 'M', 0, 43})) {
            int w = 0, h = 0;
            // Above the pixel limit the decoder says so itself.
            if (ProbeTiffHeader(data, size, w, h) && !TooManyPixels(std::uint64_t(std::max(0, w)), std::uint64_t(std::max(0, h)), io))
                error = ImplausibleSize(FIF_TIFF, data, size, std::uint64_t(std::max(0, w)), std::uint64_t(std::max(0, h)));
            ok = error.empty() && DecodeTiff(data, size, bmp, limit, TColorToPixel(io.Background), &error);
        } else if (StartsWith(data, size, {0xFF, 0xD8, 0xFF})) {
            const TJpegHeaderSize j = WalkJpegMarkers(data, size);
            if (j.Found && !TooManyPixels(std::uint64_t(std::max(0, j.Width)), std::uint64_t(std::max(0, j.Height)), io))
                error = ImplausibleSize(FIF_JPEG, data, size, std::uint64_t(std::max(0, j.Width)), std::uint64_t(std::max(0, j.Height)));
            ok = error.empty() && DecodeJpeg(data, size, bmp, 1, limit, &error);
        } else {
            const std::string ext = UpperExtension(name);
            FREE_IMAGE_FORMAT byName = FIF_UNKNOWN;
            if (ext == ".AFI" || ext == ".VST" || ext == ".ICB" || ext == ".VDA") byName = FIF_TARGA;
            else if (ext == ".PCC") byName = FIF_PCX;
            const Outcome r = LoadWithFreeImage(data, size, byName, Request{}, io, bmp, error);
            ok = r == Outcome::Ok;
            tried = r != Outcome::Unsupported;
            if (r == Outcome::LoadFailed && error.empty()) error = "cannot decode the picture";
        }
        if (ok) return true;
        OneByOne(bmp);
        why = !tried ? "not a picture of a known format"
                     : error.empty() ? "the picture data cannot be decoded" : error;
        Log(tried && !error.empty() ? "Error loading image " + name + ", " + error : "Error loading image " + name);
    } catch (const std::bad_alloc&) {
        OneByOne(bmp);
        why = "out of memory";
        Log("Error loading image " + name + ", out of memory");
    } catch (const std::exception& e) {
        OneByOne(bmp);
        why = e.what();
        Log("Error loading image " + name + ", " + e.what());
    }
    return false;
}

bool ReadAny(const std::uint8_t* data, std::size_t size, bool exists, const std::string& name, const Request& rq,
             const TImageIoOptions& io, TFastDIB& bmp, std::string& why) {
    if (name.empty()) {
        OneByOne(bmp);
        why = "no file name";
        return false;
    }
    if (IsFreeImageExtension(name)) return ReadFreeImagePath(data, size, exists, name, rq, io, bmp, why);
    return ReadPlatformPath(data, size, exists, name, io, bmp, why);
}

bool ReadFile(const std::string& name, const Request& rq, const TImageIoOptions& io, TFastDIB& bmp, std::string& why) {
    if (name.empty()) {
        OneByOne(bmp);
        why = "no file name";
        return false;
    }
    TMappedFile file;
    const bool exists = file.Open(name);
    return ReadAny(file.Data(), file.Size(), exists, name, rq, io, bmp, why);
}

template <class Probe>
TProbedSize ProbeFile(const std::string& name, Probe probe) {
    TProbedSize r;
    try {
        TMappedFile file(name);
        if (!file.IsOpen()) return r;
        int w = 0, h = 0;
        if (probe(file.Data(), file.Size(), w, h)) {
            r.Ok = true;
            r.Width = w;
            r.Height = h;
        }
    } catch (...) {
        r = TProbedSize{};
    }
    return r;
}

std::string PatternOf(int fif) {
    const char* list = fif < 0 ? nullptr : FreeImage_GetFIFExtensionList(FREE_IMAGE_FORMAT(fif));
    std::string p = "*.";
    for (const char* c = list ? list : ""; *c; ++c) {
        if (*c == ',') p += ";*.";
        else p += *c;
    }
    return p;
}

} // namespace

bool IsFreeImageExtension(const std::string& fileName) {
    const std::string ext = UpperExtension(fileName);
    if (ext.empty()) return false;
    const std::string key = "||" + ext + "||";
    for (const char* list : kFreeImageLists)
        if (std::strstr(list, key.c_str())) return true;
    return false;
}

void ReadImage(const std::string& fileName, TFastDIB& bmp, const TImageIoOptions& options) {
    std::string why;
    ReadFile(fileName, Request{}, options, bmp, why);
}

void ReadImageForSize(const std::string& fileName, TFastDIB& bmp, int /*bitsPerPixel*/, int widthHint, int heightHint,
                      int mode, const TImageIoOptions& options) {
    std::string why;
    ReadFile(fileName, Request{true, widthHint, heightHint, mode}, options, bmp, why);
}

bool TryReadImage(const std::string& fileName, TFastDIB& bmp, std::string* why, const TImageIoOptions& options) {
    std::string reason;
    const bool ok = ReadFile(fileName, Request{}, options, bmp, reason);
    if (why) *why = ok ? std::string() : reason;
    return ok;
}

bool TryReadImageForSize(const std::string& fileName, TFastDIB& bmp, int widthHint, int heightHint, int mode,
                         std::string* why, const TImageIoOptions& options) {
    std::string reason;
    const bool ok = ReadFile(fileName, Request{true, widthHint, heightHint, mode}, options, bmp, reason);
    if (why) *why = ok ? std::string() : reason;
    return ok;
}

void ReadImageFromMemory(const std::uint8_t* data, std::size_t size, const std::string& fileName, TFastDIB& bmp,
                         bool hint, int widthHint, int heightHint, int mode, const TImageIoOptions& options) {
    std::string why;
    ReadAny(data, size, true, fileName, Request{hint, widthHint, heightHint, mode}, options, bmp, why);
}

TJpegHeaderSize ReadJpegHeaderSize(const std::string& fileName) {
    TMappedFile file(fileName);
    if (!file.IsOpen()) return {};
    return WalkJpegMarkers(file.Data(), file.Size());
}

TProbedSize ProbeStreamedSize(const std::string& fileName) {
    TProbedSize r;
    if (!IsFreeImageExtension(fileName)) return r;
    r = ProbeFile(fileName, ProbePngHeader);
    if (r.Ok && std::uint64_t(r.Width) * std::uint64_t(r.Height) > kStreamedPixels) return r;
    return TProbedSize{};
}

TProbedSize ProbeBmpSize(const std::string& fileName) { return ProbeFile(fileName, ProbeBmpHeader); }
TProbedSize ProbeJpegSize(const std::string& fileName) { return ProbeFile(fileName, ProbeJpegHeader); }
TProbedSize ProbePngSize(const std::string& fileName) { return ProbeFile(fileName, ProbePngHeader); }
TProbedSize ProbeTiffSize(const std::string& fileName) { return ProbeFile(fileName, ProbeTiffHeader); }

TProbedSize ProbeImageSize(const std::string& fileName, TImageFormat format) {
    switch (format) {
    case TImageFormat::Bmp: return ProbeBmpSize(fileName);
    case TImageFormat::Jpeg: {
        const TJpegHeaderSize j = ReadJpegHeaderSize(fileName);
        return TProbedSize{j.Found, j.Width, j.Height};
    }
    case TImageFormat::Png: return ProbePngSize(fileName);
    case TImageFormat::Tiff: return ProbeTiffSize(fileName);
    case TImageFormat::Other: break;
    }
    return {};
}

std::int64_t FileSizeOf(const std::string& fileName) {
    if (fileName.empty()) return -1;
    glob_t g{};
    std::int64_t result = -1;
    if (glob(fileName.c_str(), GLOB_NOSORT | GLOB_NOESCAPE, nullptr, &g) == 0) {
        std::vector<std::string> names(g.gl_pathv, g.gl_pathv + g.gl_pathc);
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            struct stat st {};
            if (stat(n.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                result = std::int64_t(st.st_size);
                break;
            }
        }
    }
    globfree(&g);
    return result;
}

std::string SupportedFormatsFilter() {
    EnsureFreeImage();
    std::string all = PatternOf(-1);
    for (int f = -1; f <= 36; ++f) all += ";" + PatternOf(f);
    std::string result = "All supported formats|" + all;
    for (int f = -1; f <= 36; ++f) {
        if (f < 0 || !FreeImage_FIFSupportsReading(FREE_IMAGE_FORMAT(f))) continue;
        const char* d = FreeImage_GetFIFDescription(FREE_IMAGE_FORMAT(f));
        const std::string pattern = PatternOf(f);
        result += "|" + Trim(d ? d : "") + "(" + pattern + ")" + "|" + pattern;
    }
    return result;
}

std::string PlatformPictureFilter() {
    return "All (*.bmp;*.dib;*.tif;*.tiff;*.jpe;*.jfif;*.gif;*.afi;*.vst;*.pcc)|"
           "*.bmp;*.dib;*.tif;*.tiff;*.jpe;*.jfif;*.gif;*.afi;*.vst;*.pcc"
           "|Bitmaps (*.bmp;*.dib)|*.bmp;*.dib"
           "|TIFF images (*.tif;*.tiff)|*.tif;*.tiff"
           "|JPEG images (*.jpe;*.jfif)|*.jpe;*.jfif"
           "|GIF images (*.gif)|*.gif"
           "|Targa images (*.afi;*.vst)|*.afi;*.vst"
           "|PCX images (*.pcc)|*.pcc";
}

std::string CombinePictureFilters(const std::string& platformFilter, const std::string& freeImageFilter) {
    // The all-formats text is the FreeImage filter's second field.
    std::string rest = freeImageFilter;
    std::string all;
    const std::size_t first = rest.find('|');
    if (first != std::string::npos) {
        const std::size_t second = rest.find('|', first + 1);
        all = rest.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
    if (all.rfind("*.;*.;", 0) == 0) all.erase(0, 6);
    if (all.size() > 1) all += ";";
    for (int i = 0; i < 2; ++i) {
        const std::size_t bar = rest.find('|');
        rest = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
    }
    if (rest.size() > 4) rest = "|" + rest;
    const std::size_t bar = platformFilter.find('|');
    if (bar == std::string::npos || bar < 20) return {};
    return platformFilter.substr(0, bar + 1) + all + platformFilter.substr(bar + 1) + rest;
}

std::string PictureOpenFilter() { return CombinePictureFilters(PlatformPictureFilter(), SupportedFormatsFilter()); }

} // namespace tess
