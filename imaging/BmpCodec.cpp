/*
 * Reads and writes BMP file images held in memory. Decoding runs ParseHeader to fill a BmpInfo and
 * check size, depth and compression, then ReadPalette, then one of three paths: DecodeRle expands
 * RLE4/RLE8 to indices, an uncompressed file with keepDepth is copied row by row, and everything
 * else is widened to 24 bits through the palette or per-channel masks. Each path assigns the
 * output only on success at its end, so a failure leaves it as it was. Writing builds the 54-byte
 * header with MakeBmpHeader and appends the colour table and the bitmap's own bytes, while
 * ProbeBmpHeader reads only the size fields.
 */
#include "imaging/BmpCodec.h"

#include "base/AtomicFile.h"
#include "imaging/ImageOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tess {

namespace {

// Little-endian reads; callers check first that the bytes exist.
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
void Put16(std::uint8_t* p, std::uint32_t v) { p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); }
void Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); p[2] = std::uint8_t(v >> 16); p[3] = std::uint8_t(v >> 24);
}

// Always returns false so a check can end in one return; a null error is allowed, which
// LoadBmpFromStream relies on.
bool Fail(std::string* error, const char* message) {
    if (error) *error = message;
    return false;
}

// One channel of a bit-field pixel: where it sits and how to widen it to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // Widens the channel to 8 bits: 8 or more bits keep the top 8, so 10 bits at 1023 give 255.
    int Get(std::uint32_t v) const {
        if (bits == 0) return 0;
        std::uint32_t x = (v & mask) >> shift;
        if (bits >= 8) return int(x >> (bits - 8));
        // Replicate the high bits into the low ones: 5 bits 11111 -> 255.
        std::uint32_t out = 0;
        int filled = 0;
        // Worked example: 5 bits 10110 (22) become 1011010110 after two passes, filled is 10, and
        // shifting right by 2 gives 10110101 (181).
        while (filled < 8) {
            out = (out << bits) | x;
            filled += bits;
        }
        return int(out >> (filled - 8));
    }
};

// The shift counts the zero bits below the mask and bits the run of ones above them, so 0x03E0
// gives shift 5, bits 5; for a mask with gaps only the lowest run counts. A zero mask returns
// early, since the shift loop would never end on it.
Channel MakeChannel(std::uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (!mask) return c;
    while (!((mask >> c.shift) & 1)) ++c.shift;
    std::uint32_t m = mask >> c.shift;
    while (m & 1) { ++c.bits; m >>= 1; }
    return c;
}

// Parsed header: paletteOffset is where the colour table starts (after any separate masks),
// paletteEntrySize is 3 for 12-byte core headers and 4 otherwise, and pixelOffset is where the
// rows begin.
struct BmpInfo {
    std::int64_t width = 0, height = 0; // height as stored (negative: top-down)
    int bpp = 0;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 0;
    std::uint32_t colorsUsed = 0;
    int xppm = 0, yppm = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::size_t paletteOffset = 0;
    int paletteEntrySize = 4;
    std::size_t pixelOffset = 0;
};

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// Accepts a 12-byte core header with 16-bit sizes and no compression, or an info header of 40 to
// 4096 bytes that must lie wholly inside the data; the 26-byte minimum covers every field the core
// path reads.
bool ParseHeader(const std::uint8_t* d, std::size_t size, BmpInfo& h, std::string* error) {
    if (size < 26 || d[0] != 'B' || d[1] != 'M') return Fail(error, "not a BMP file");
    h.headerSize = Le32(d + 14);
    const std::uint32_t offBits = Le32(d + 10);
    if (h.headerSize == 12) {
        h.width = Le16(d + 18);
        h.height = Le16(d + 20);
        h.bpp = Le16(d + 24);
        h.paletteEntrySize = 3;
    } else if (h.headerSize >= 40 && h.headerSize <= 4096) {
        if (size < 14 + std::size_t(h.headerSize)) return Fail(error, "truncated BMP header");
        h.width = std::int32_t(Le32(d + 18));
        h.height = std::int32_t(Le32(d + 22));
        h.bpp = Le16(d + 28);
        h.compression = Le32(d + 30);
        h.xppm = std::int32_t(Le32(d + 38));
        h.yppm = std::int32_t(Le32(d + 42));
        h.colorsUsed = Le32(d + 46);
        // A 64-byte header with compression 3 or above is refused (the OS/2 case named in the
        // message) rather than read as bit fields.
        if (h.headerSize == 64 && h.compression >= kBitFields) return Fail(error, "unsupported OS/2 BMP compression");
    } else {
        return Fail(error, "unsupported BMP header");
    }
    std::size_t after = 14 + std::size_t(h.headerSize);
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        const int n = h.compression == kBitFields ? 3 : 4;
        // Headers of 52 bytes or more hold the masks at info-header offset 40, and the bound stops
        // at the header end, so a 52-byte header with alpha bit fields reads 3 masks and leaves
        // the alpha mask 0. Shorter headers have the masks after them, and the colour table moves
        // past them.
        if (h.headerSize >= 52) {
            for (int i = 0; i < n && 40 + 4 * i + 4 <= int(h.headerSize); ++i) h.masks[i] = Le32(d + 14 + 40 + 4 * i);
        } else {
            if (size < after + 4 * std::size_t(n)) return Fail(error, "truncated BMP bit fields");
            for (int i = 0; i < n; ++i) h.masks[i] = Le32(d + after + 4 * i);
            after += 4 * std::size_t(n);
        }
    }
    h.paletteOffset = after;
    // The height is stored signed; the 32-bit minimum is refused because its magnitude does not
    // fit in 32 bits.
    if (h.width <= 0 || h.height == 0 || h.height == std::numeric_limits<std::int32_t>::min())
        return Fail(error, "bad BMP size");
    switch (h.bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return Fail(error, "unsupported BMP bit depth");
    }
    switch (h.compression) {
    case kRgb: break;
    // RLE needs bottom-up rows, so a negative height with RLE is refused.
    case kRle8: if (h.bpp != 8 || h.height < 0) return Fail(error, "bad RLE8 BMP"); break;
    case kRle4: if (h.bpp != 4 || h.height < 0) return Fail(error, "bad RLE4 BMP"); break;
    case kBitFields: case kAlphaBitFields:
        if (h.bpp != 16 && h.bpp != 32) return Fail(error, "bad bit fields BMP");
        break;
    default: return Fail(error, "unsupported BMP compression");
    }
    // A wrong pixel offset is common in files written by careless programs: fall back to
    // the end of the colour table when the stored one points outside the file.
    std::size_t palBytes = 0;
    if (h.bpp <= 8) {
        // Colours used is capped at 256, and zero means the full 2^bpp: 4 bits give 16 entries, or
        // 64 bytes with 4-byte entries.
        std::size_t n = h.colorsUsed ? std::min<std::size_t>(h.colorsUsed, 256) : (std::size_t(1) << h.bpp);
        palBytes = n * std::size_t(h.paletteEntrySize);
    }
    // Stored offsets below 26, or at or past the end, fall back to the table's end; with 8 bits, a
    // 40-byte header and a full table that is 54 + 1024 = 1078.
    h.pixelOffset = (offBits >= 14 + 12 && offBits < size) ? offBits : h.paletteOffset + palBytes;
    return true;
}

// Entries are stored blue, green, red. Reading stops at the data end or the pixel offset and
// leaves the rest of the 256 at 0; nothing is read above 8 bits.
void ReadPalette(const std::uint8_t* d, std::size_t size, const BmpInfo& h, std::array<PixelColour, 256>& pal) {
    pal.fill(0);
    if (h.bpp > 8) return;
    const std::size_t want = h.colorsUsed ? std::min<std::size_t>(h.colorsUsed, 256) : (std::size_t(1) << h.bpp);
    for (std::size_t i = 0; i < want; ++i) {
        const std::size_t at = h.paletteOffset + i * std::size_t(h.paletteEntrySize);
        if (at + 3 > size || at + 3 > h.pixelOffset) break;
        pal[i] = MakePixel(d[at + 2], d[at + 1], d[at]);
    }
}

// RLE4/RLE8 into one palette index per pixel, bottom-up. Runs that leave the picture are
// clipped; a stream that ends early leaves the rest at index 0.
void DecodeRle(const std::uint8_t* d, std::size_t size, const BmpInfo& h, int w, int ht,
               std::vector<std::uint8_t>& idx) {
    // Every index starts at 0, so pixels that are skipped (by deltas, an early end of line or an
    // early end of data) take palette entry 0.
    idx.assign(std::size_t(w) * std::size_t(ht), 0);
    std::size_t p = h.pixelOffset;
    int x = 0, y = 0;
    const bool four = h.compression == kRle4;
    auto put = [&](int v) {
        // Writes outside the picture are dropped but x still advances, so a clipped run keeps its
        // place for the rest of the line.
        if (x < w && y < ht) idx[std::size_t(y) * std::size_t(w) + std::size_t(x)] = std::uint8_t(v);
        ++x;
    };
    // Each command is two bytes; decoding stops at the end of the data or after the last line.
    while (p + 1 < size && y < ht) {
        const int count = d[p], value = d[p + 1];
        p += 2;
        if (count > 0) {
            // RLE4 runs alternate the high and low nibble: count 5 with value 0x12 gives 1 2 1 2
            // 1.
            for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? (value & 15) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { x = 0; ++y; continue; }       // end of line
        if (value == 1) break;                           // end of bitmap
        if (value == 2) {                                // delta
            if (p + 1 >= size) break;
            // A delta moves right and up with no bounds check; put clips any later pixels that
            // fall outside.
            x += d[p];
            y += d[p + 1];
            p += 2;
            continue;
        }
        // Absolute run of `value` pixels, padded to a 16-bit boundary.
        const int n = value;
        // Bytes read and padding: RLE4 with 5 pixels reads 3 bytes, padded to 4; RLE8 with 3
        // pixels reads 3 bytes plus 1. A run past the end of the data stops decoding.
        const std::size_t bytes = four ? std::size_t((n + 1) / 2) : std::size_t(n);
        if (p + bytes > size) break;
        for (int i = 0; i < n; ++i) {
            if (four) put((i & 1) ? (d[p + std::size_t(i / 2)] & 15) : (d[p + std::size_t(i / 2)] >> 4));
            else put(d[p + std::size_t(i)]);
        }
        p += bytes + (bytes & 1);
    }
}

} // namespace

// One metre is 39.37 inches, so 96 dpi gives 3779.5, truncated to 3779.
int BmpPelsPerMeterForDpi(int dpi) {
    if (dpi > 1 && dpi < 1500) return int(double(dpi) * 39.370078740157480317);
    return 0;
}

std::array<std::uint8_t, kBmpHeaderSize> MakeBmpHeader(int width, int height, int bpp, int xPelsPerMeter,
                                                       int yPelsPerMeter, int paletteEntries) {
    // Sizes are summed in 64 bits so fit can see values past 32 bits. Negative heights and palette
    // counts count as 0 here, but the height field is written as given.
    std::array<std::uint8_t, kBmpHeaderSize> h{};
    const std::uint64_t stride = std::uint64_t(TFastDIB::StrideFor(width, bpp));
    const std::uint64_t image = stride * std::uint64_t(std::max(0, height));
    const std::uint64_t table = std::uint64_t(std::max(0, paletteEntries)) * 4;
    const std::uint64_t file = image + table + kBmpHeaderSize;
    const auto fit = [](std::uint64_t v) { return v <= 0xFFFFFFFFULL ? std::uint32_t(v) : 0u; };
    h[0] = 'B';
    h[1] = 'M';
    Put32(&h[2], fit(file));
    // Pixel offset is the header plus the table: 256 entries give 54 + 1024 = 1078.
    Put32(&h[10], std::uint32_t(table + kBmpHeaderSize));
    Put32(&h[14], 40);
    Put32(&h[18], std::uint32_t(width));
    Put32(&h[22], std::uint32_t(height));
    // One plane and no compression; colours used and important stay 0, which readers take as a
    // full table.
    Put16(&h[26], 1);
    Put16(&h[28], std::uint32_t(bpp));
    Put32(&h[30], 0);
    Put32(&h[34], fit(image));
    Put32(&h[38], std::uint32_t(xPelsPerMeter));
    Put32(&h[42], std::uint32_t(yPelsPerMeter));
    Put32(&h[46], 0);
    Put32(&h[50], 0);
    return h;
}

bool DecodeBmp(const std::uint8_t* d, std::size_t size, TFastDIB& out, std::uint64_t maxPixels, bool keepDepth,
               std::string* error) {
    BmpInfo h;
    if (!ParseHeader(d, size, h, error)) return false;
    const std::int64_t absH = h.height < 0 ? -h.height : h.height;
    // The width is capped at INT32_MAX/32 so that width times 32 bits still fits an int, and
    // maxPixels is checked before anything is allocated.
    if (h.width > std::numeric_limits<std::int32_t>::max() / 32 || absH > std::numeric_limits<std::int32_t>::max())
        return Fail(error, "BMP too large");
    if (std::uint64_t(h.width) * std::uint64_t(absH) > maxPixels) return Fail(error, "BMP has too many pixels");
    // pixelOffset can still lie past the data when the fallback offset from ParseHeader exceeds
    // it.
    if (h.pixelOffset >= size) return Fail(error, "BMP has no pixel data");
    const int w = int(h.width), ht = int(absH);
    const bool topDown = h.height < 0;
    std::array<PixelColour, 256> pal{};
    ReadPalette(d, size, h, pal);

    if (h.compression == kRle4 || h.compression == kRle8) {
        std::vector<std::uint8_t> idx;
        DecodeRle(d, size, h, w, ht, idx);
        // RLE output is always 24 bits, even with keepDepth set.
        TFastDIB bmp(w, ht, 24);
        for (int y = 0; y < ht; ++y) {
            std::uint8_t* row = bmp.Row(y);
            const std::uint8_t* src = idx.data() + std::size_t(y) * std::size_t(w);
            for (int x = 0; x < w; ++x) {
                const PixelColour c = pal[src[x]];
                row[3 * x] = std::uint8_t(PixelB(c));
                row[3 * x + 1] = std::uint8_t(PixelG(c));
                row[3 * x + 2] = std::uint8_t(PixelR(c));
            }
        }
        bmp.XPelsPerMeter = h.xppm;
        bmp.YPelsPerMeter = h.yppm;
        out = std::move(bmp);
        return true;
    }

    const std::uint64_t stride = std::uint64_t(TFastDIB::StrideFor(w, h.bpp));
    const std::uint64_t rowBytes = (std::uint64_t(w) * std::uint64_t(h.bpp) + 7) / 8;
    // The last row may lack its padding; everything before it must be there.
    if (h.pixelOffset + stride * std::uint64_t(ht - 1) + rowBytes > size) return Fail(error, "truncated BMP pixel data");
    // Maps bottom-up y to stored order: in a top-down file, y 0 reads the last stored row.
    auto fileRow = [&](int y) { // y counts bottom-up
        const int stored = topDown ? ht - 1 - y : y;
        return d + h.pixelOffset + std::size_t(stride) * std::size_t(stored);
    };

    // With keepDepth, uncompressed rows are copied unchanged, 16 and 32 bits included; bit-field
    // files still go through conversion.
    if (keepDepth && h.compression == kRgb) {
        TFastDIB bmp(w, ht, h.bpp);
        if (h.bpp <= 8) bmp.Palette = pal;
        for (int y = 0; y < ht; ++y) std::memcpy(bmp.Row(y), fileRow(y), std::size_t(rowBytes));
        bmp.XPelsPerMeter = h.xppm;
        bmp.YPelsPerMeter = h.yppm;
        out = std::move(bmp);
        return true;
    }

    Channel r, g, b;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        r = MakeChannel(h.masks[0]);
        g = MakeChannel(h.masks[1]);
        b = MakeChannel(h.masks[2]);
    } else if (h.bpp == 16) {
        // Plain 16-bit files use 5-5-5 masks and plain 32-bit ones 8-8-8 with the top byte
        // ignored; 24 bits and palette depths use no channels.
        r = MakeChannel(0x7C00); g = MakeChannel(0x03E0); b = MakeChannel(0x001F);
    } else if (h.bpp == 32) {
        r = MakeChannel(0xFF0000); g = MakeChannel(0xFF00); b = MakeChannel(0xFF);
    }
    TFastDIB bmp(w, ht, 24);
    for (int y = 0; y < ht; ++y) {
        const std::uint8_t* s = fileRow(y);
        std::uint8_t* o = bmp.Row(y);
        switch (h.bpp) {
        // File rows are already in blue, green, red order, the same as the output, so 24 bits copy
        // straight across.
        case 24: std::memcpy(o, s, std::size_t(w) * 3); break;
        case 1: case 4: case 8:
            for (int x = 0; x < w; ++x) {
                // 4 bits take the high nibble first and 1 bit the most significant bit first;
                // indices above the entries ReadPalette read map to 0.
                int i;
                if (h.bpp == 8) i = s[x];
                else if (h.bpp == 4) i = (x & 1) ? (s[x >> 1] & 15) : (s[x >> 1] >> 4);
                else i = (s[x >> 3] >> (7 - (x & 7))) & 1;
                const PixelColour c = pal[std::size_t(i)];
                o[3 * x] = std::uint8_t(PixelB(c)); o[3 * x + 1] = std::uint8_t(PixelG(c)); o[3 * x + 2] = std::uint8_t(PixelR(c));
            }
            break;
        default: // 16 and 32 bits through the channel masks
            for (int x = 0; x < w; ++x) {
                // The alpha mask (masks[3]) is never consulted; the output has no alpha.
                const std::uint32_t v = h.bpp == 16 ? Le16(s + 2 * x) : Le32(s + 4 * x);
                o[3 * x] = std::uint8_t(b.Get(v)); o[3 * x + 1] = std::uint8_t(g.Get(v)); o[3 * x + 2] = std::uint8_t(r.Get(v));
            }
            break;
        }
    }
    bmp.XPelsPerMeter = h.xppm;
    bmp.YPelsPerMeter = h.yppm;
    out = std::move(bmp);
    return true;
}

// Clears the stream, then writes the header, PaletteSize() entries as blue, green, red, 0 for 8
// bits or fewer, and finally the Size() bytes from Bits() unchanged.
void SaveBmpToStream(const TFastDIB& bmp, std::vector<std::uint8_t>& stream) {
    const int palette = bmp.Bpp() <= 8 ? bmp.PaletteSize() : 0;
    const auto header = MakeBmpHeader(bmp.Width(), bmp.Height(), bmp.Bpp(), bmp.XPelsPerMeter, bmp.YPelsPerMeter, palette);
    stream.clear();
    stream.reserve(header.size() + std::size_t(palette) * 4 + bmp.Size());
    stream.insert(stream.end(), header.begin(), header.end());
    for (int i = 0; i < palette; ++i) {
        const PixelColour c = bmp.Palette[std::size_t(i)];
        const std::uint8_t e[4] = {std::uint8_t(PixelB(c)), std::uint8_t(PixelG(c)), std::uint8_t(PixelR(c)), 0};
        stream.insert(stream.end(), e, e + 4);
    }
    stream.insert(stream.end(), bmp.Bits(), bmp.Bits() + bmp.Size());
}

bool LoadBmpFromStream(const std::uint8_t* data, std::size_t size, TFastDIB& bmp, const TImageIoOptions& options) {
    try {
        // Always keeps depth and discards the message; any exception thrown while decoding becomes
        // false.
        return DecodeBmp(data, size, bmp, options.MaxPixels, true, nullptr);
    } catch (...) {
        return false;
    }
}

bool SaveBmpFile(const TFastDIB& bmp, const std::string& fileName) {
    std::vector<std::uint8_t> stream;
    SaveBmpToStream(bmp, stream);
    return WriteFileAtomic(fileName, std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()));
}

// Accepts only header sizes 12, 40, 108 and 124, fewer than DecodeBmp does. A height of INT32_MIN
// reads as INT32_MAX so it stays positive, and the width is passed through unchecked.
bool ProbeBmpHeader(const std::uint8_t* d, std::size_t size, int& width, int& height) {
    width = height = 0;
    if (size < 26 || d[0] != 'B' || d[1] != 'M') return false;
    const std::uint32_t hs = Le32(d + 14);
    if (hs == 12) {
        width = Le16(d + 18);
        height = Le16(d + 20);
        return true;
    }
    if (hs == 40 || hs == 108 || hs == 124) {
        const std::int32_t w = std::int32_t(Le32(d + 18)), h = std::int32_t(Le32(d + 22));
        width = w;
        height = h == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : (h < 0 ? -h : h);
        return true;
    }
    return false;
}

} // namespace tess
