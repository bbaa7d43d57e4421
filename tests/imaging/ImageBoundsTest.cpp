// Small files claiming huge pictures are refused before anything is allocated for the claim,
// and a large PNG wanted small is reduced while it is decoded.
#include "imaging/ImageRead.h"

#include "imaging/FastDIB.h"
#include "imaging/ImageWrite.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace tess;
using namespace tess::testing;

namespace {

// Appends v as four bytes, most significant first, the byte order PNG uses for lengths, sizes and
// checksums.
void PutBe32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// Writes one PNG chunk: body length, four-byte type, body, then a CRC-32 over the type and body
// only. That is why start is taken after the length has been written.
void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& body) {
    PutBe32(png, std::uint32_t(body.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    PutBe32(png, std::uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// A PNG of w x h RGB pixels, rows made by `row(y, bytes)` and deflated as they come.
template <class RowFn>
std::vector<std::uint8_t> MakePng(std::uint32_t w, std::uint32_t h, RowFn row) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> ihdr;
    PutBe32(ihdr, w);
    PutBe32(ihdr, h);
    // Bit depth 8 and colour type 2 (RGB), followed by the default compression, filter and
    // interlace methods.
    for (std::uint8_t b : {8, 2, 0, 0, 0}) ihdr.push_back(b);
    Chunk(png, "IHDR", ihdr);
    z_stream z{};
    deflateInit(&z, 1);
    // One scanline is a filter byte plus three bytes per pixel, and buffer is reused for every
    // piece of deflate output.
    std::vector<std::uint8_t> idat, line(1 + 3 * std::size_t(w)), buffer(1 << 16);
    // The loop runs one pass past the last row, with no input, to finish the stream.
    for (std::uint32_t y = 0; y <= h; ++y) {
        if (y < h) {
            line[0] = 0;
            row(y, line.data() + 1);
        }
        z.next_in = line.data();
        z.avail_in = y < h ? uInt(line.size()) : 0;
        int rc;
        // Deflate is called again while it fills the whole buffer, and on the last pass until it
        // reports the stream's end, so no output is left inside zlib.
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            rc = deflate(&z, y < h ? Z_NO_FLUSH : Z_FINISH);
            idat.insert(idat.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || (y == h && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    Chunk(png, "IDAT", idat);
    Chunk(png, "IEND", {});
    return png;
}

// A little-endian TIFF whose one deflated strip claims w x h RGB pixels.
std::vector<std::uint8_t> TiffClaiming(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto le16 = [&](std::uint32_t v) { b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8)); };
    auto le32 = [&](std::uint32_t v) { le16(v & 0xFFFF), le16(v >> 16); };
    // The directory starts at offset 8. Its 2-byte count, 10 entries of 12 bytes and the 4-byte
    // next offset end at 134, where the three bits-per-sample values go, and their 6 bytes put the
    // strip at 140.
    const std::uint32_t entries = 10, bitsAt = 8 + 2 + entries * 12 + 4, stripAt = bitsAt + 6;
    const std::uint8_t strip[] = {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01};
    le16(entries);
    // Each entry is tag, type, count and a four-byte value field. A single SHORT (type 3) fills
    // only the first two bytes and pads the rest with 0, while every other entry writes its value
    // or offset as four bytes.
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        le16(tag), le16(type), le32(count);
        if (type == 3 && count == 1) le16(value), le16(0);
        else le32(value);
    };
    // The tags are in ascending order, and width and height carry the claimed size. Rows per strip
    // equal to h make the one small strip stand for the whole claimed picture.
    entry(256, 4, 1, w);
    entry(257, 4, 1, h);
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 8); // deflate
    entry(262, 3, 1, 2);
    entry(273, 4, 1, stripAt);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, h);
    entry(279, 4, 1, sizeof strip);
    entry(284, 3, 1, 1);
    // A zero next offset ends the directory list, and the three 8-bit samples follow at bitsAt.
    le32(0);
    le16(8), le16(8), le16(8);
    b.insert(b.end(), strip, strip + sizeof strip);
    return b;
}

// A real small JPEG whose frame header is then made to claim w x h.
std::vector<std::uint8_t> JpegClaiming(const TempFolder& dir, int w, int h) {
    TFastDIB pic(16, 16, 24);
    pic.Fill(MakePixel(30, 120, 200));
    const std::string name = dir / "small.jpg";
    if (!WriteImageFileInBands(pic, name, 16)) return {};
    std::vector<std::uint8_t> b = ReadBytes(name);
    // Starts after the two-byte start marker and hops from segment to segment by each segment's
    // big-endian length, which counts its own two length bytes but not the marker.
    for (std::size_t i = 2; i + 9 < b.size();) {
        const int marker = b[i + 1], length = b[i + 2] << 8 | b[i + 3];
        // SOF0 to SOF2 frame headers hold a precision byte, then height and width, each
        // big-endian, at offsets 5 to 8 from the marker.
        if (marker >= 0xC0 && marker <= 0xC2) {
            b[i + 5] = std::uint8_t(h >> 8), b[i + 6] = std::uint8_t(h);
            b[i + 7] = std::uint8_t(w >> 8), b[i + 8] = std::uint8_t(w);
            return b;
        }
        i += 2 + std::size_t(length);
    }
    return {};
}

} // namespace

TEST(ImageBounds, SmallFilesClaimingHugePicturesAreRefusedByEveryRoute) {
    TempFolder dir;
    // 65 bytes: signature, header, a scrap of deflated data, end.
    const std::vector<std::uint8_t> png = [] {
        std::vector<std::uint8_t> p = MakePng(1, 1, [](std::uint32_t, std::uint8_t* r) { r[0] = r[1] = r[2] = 0; });
        // The same file with the header's size replaced (and its checksum made anew).
        std::vector<std::uint8_t> out(p.begin(), p.begin() + 8);
        std::vector<std::uint8_t> ihdr;
        PutBe32(ihdr, 31622);
        PutBe32(ihdr, 31622);
        for (std::uint8_t b : {8, 2, 0, 0, 0}) ihdr.push_back(b);
        Chunk(out, "IHDR", ihdr);
        out.insert(out.end(), p.begin() + 33, p.end());
        return out;
    }();
    ASSERT_LT(png.size(), 80u);
    const std::vector<std::uint8_t> jpeg = JpegClaiming(dir, 31622, 31622);
    ASSERT_FALSE(jpeg.empty());
    ASSERT_LT(jpeg.size(), 800u);
    const std::vector<std::uint8_t> tiff = TiffClaiming(31622, 31622);
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>& bytes;
    } cases[] = {{"bomb.png", png}, {"bomb.jpg", jpeg}, {"bomb.jpe", jpeg}, {"bomb.tif", tiff}};
    for (const Case& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        // Route 0 is the plain read, and routes 1 to 3 ask for an 8 x 8 result with the route
        // number as the mode.
        for (int route = 0; route < 4; ++route) {
            SCOPED_TRACE(std::string(c.name) + " route " + std::to_string(route));
            TFastDIB out;
            std::string why;
            const bool read = route == 0 ? TryReadImage(dir / c.name, out, &why)
                                         : TryReadImageForSize(dir / c.name, out, 8, 8, route, &why);
            EXPECT_FALSE(read);
            // The reason must quote both the claimed size and the file's actual byte count.
            EXPECT_NE(why.find("31622 x 31622 pixels, more than its " + std::to_string(c.bytes.size()) + " bytes"),
                      std::string::npos)
                << why;
            EXPECT_EQ(out.Width(), 1);
        }
    }
}

TEST(ImageBounds, ALargePngWantedSmallIsReducedWhileDecoded) {
    // 5000 x 3300 (above the streaming threshold): the top quarter green, below it the left
    // half red and the right half blue.
    const std::uint32_t w = 5000, h = 3300;
    const std::vector<std::uint8_t> png = MakePng(w, h, [&](std::uint32_t y, std::uint8_t* r) {
        for (std::uint32_t x = 0; x < w; ++x, r += 3) {
            // Rows above h / 4 = 825 are green; below them, columns under w / 2 = 2500 are red and
            // the rest blue.
            const bool top = y < h / 4, left = x < w / 2;
            r[0] = top ? 0 : left ? 220 : 0;
            r[1] = top ? 200 : 0;
            r[2] = top ? 0 : left ? 0 : 210;
        }
    });
    TempFolder dir;
    WriteBytes(dir / "large.png", png);
    struct Case {
        int mode, hint, width, height;
    };
    // The same 8 x 8 hint yields 12 x 8 in mode 1 and 48 x 32 in modes 2 to 4, both 3:2, close to
    // the source's 5000:3300.
    for (const Case& c : {Case{1, 8, 12, 8}, Case{2, 8, 48, 32}, Case{3, 8, 48, 32}, Case{4, 8, 48, 32}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        TFastDIB out;
        std::string why;
        ASSERT_TRUE(TryReadImageForSize(dir / "large.png", out, c.hint, c.hint, c.mode, &why)) << why;
        ASSERT_EQ(out.Width(), c.width);
        ASSERT_EQ(out.Height(), c.height);
        auto at = [&](int x, int y) { return out.GetPixel(out.Height() - 1 - y, x); }; // y from the top
        // Each output row stands for 3300 / 32 = 103.125 source rows (412.5 at height 8), so the
        // green quarter ends exactly at output row height / 4 - 1. These probes sit on either side
        // of each colour border.
        EXPECT_EQ(at(0, 0), MakePixel(0, 200, 0));
        EXPECT_EQ(at(c.width - 1, c.height / 4 - 1), MakePixel(0, 200, 0));
        EXPECT_EQ(at(0, c.height - 1), MakePixel(220, 0, 0));
        EXPECT_EQ(at(c.width / 2 - 1, c.height / 4), MakePixel(220, 0, 0));
        EXPECT_EQ(at(c.width / 2, c.height - 1), MakePixel(0, 0, 210));
        EXPECT_EQ(at(c.width - 1, c.height / 2), MakePixel(0, 0, 210));
    }
}

TEST(ImageBounds, OnlyPicturesReadRowByRowAreReducedForTheSource) {
    // The source's read (mode 4) leaves every other picture at its full size and detail, so
    // that renders from ordinary sources do not change.
    TempFolder dir;
    TFastDIB pic(64, 48, 24);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) pic.SetPixel(y, x, MakePixel(x * 4, y * 5, (x ^ y) * 3));
    for (const char* name : {"p.jpg", "p.png", "p.tif"}) {
        ASSERT_TRUE(WriteImageFileInBands(pic, dir / name, 48));
        TFastDIB full, wanted;
        ASSERT_TRUE(TryReadImage(dir / name, full));
        // Mode 4 with a 4 x 4 hint must still return the full 64 x 48 picture, identical pixel for
        // pixel to the plain read.
        ASSERT_TRUE(TryReadImageForSize(dir / name, wanted, 4, 4, 4));
        EXPECT_EQ(wanted.Width(), 64) << name;
        EXPECT_EQ(wanted.Height(), 48) << name;
        EXPECT_EQ(MaxDifference(full, wanted), 0) << name;
    }
    // ProbeStreamedSize reports no size for this 64 x 48 PNG.
    EXPECT_FALSE(ProbeStreamedSize(dir / "p.png").Ok);
}
