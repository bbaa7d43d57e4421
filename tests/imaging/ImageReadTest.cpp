#include "imaging/ImageRead.h"

#include "imaging/BmpCodec.h"
#include "imaging/ImageWrite.h"

#include "ImageTestSupport.h"
#include "PngChunks.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <cstdio> // before jpeglib.h, which uses FILE
#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>
#include <thread>

using namespace tess;
using namespace tess::testing;

namespace {

std::vector<std::uint8_t> BmpBytes(const TFastDIB& b) {
    std::vector<std::uint8_t> s;
    SaveBmpToStream(b, s);
    return s;
}

// A PNG made of a signature and an IHDR chunk with a correct CRC, nothing else.
std::vector<std::uint8_t> PngHeaderOnly(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> f = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {w, h})
        for (int i = 3; i >= 0; --i) f.push_back(std::uint8_t(v >> (8 * i)));
    for (std::uint8_t b : {8, 2, 0, 0, 0}) f.push_back(b);
    const uLong crc = crc32(0, f.data() + 12, 17);
    for (int i = 3; i >= 0; --i) f.push_back(std::uint8_t(crc >> (8 * i)));
    return f;
}

// A JPEG whose frame header claims w x h, followed by junk.
std::vector<std::uint8_t> JpegHeaderOnly(int w, int h) {
    return {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, std::uint8_t(h >> 8), std::uint8_t(h),
            std::uint8_t(w >> 8), std::uint8_t(w), 1, 1, 0x11, 0, 0xFF, 0xD9, 0, 0, 0, 0, 0};
}

bool SaveWithFreeImage(FIBITMAP* dib, FREE_IMAGE_FORMAT fif, const std::string& name) {
    const bool ok = FreeImage_Save(fif, dib, name.c_str(), 0);
    FreeImage_Unload(dib);
    return ok;
}

} // namespace

TEST(ImageRead, ExtensionChoosesTheDecoder) {
    struct Case { const char* name; bool freeImage; };
    for (const Case c : {Case{"photo.jpeg", true}, Case{"photo.JPG", true}, Case{"photo.jpe", false}, Case{"scan.TIF", false},
                         Case{"scan.tiff", false}, Case{"scan.pcx", true}, Case{"x.CR2", true}, Case{"x.webp", true},
                         Case{"x.gif", true}, Case{"x.bmp", false}, Case{"x.emf", false}, Case{"x.vst", false},
                         Case{"noextension", false}, Case{"folder.png/picture", false}, Case{"x.pngx", false}})
        EXPECT_EQ(IsFreeImageExtension(c.name), c.freeImage) << c.name;
}

// Our PNG writer puts a gamma of 0.5 into every file, as the program always has; reading
// applies no gamma, so our own files (greys included) read back as written, by every reader.
TEST(ImageRead, OwnPngFilesReadBackExactlyWhateverTheirGammaChunk) {
    TempFolder dir;
    TFastDIB pic(40, 6, 24);
    for (int x = 0; x < 40; ++x) {
        const int v = std::min(255, x * 7);
        pic.SetPixel(0, x, MakePixel(0x80, 0x80, 0x80));
        pic.SetPixel(1, x, MakePixel(v, v, v));
        pic.SetPixel(2, x, MakePixel(v, 255 - v, 0x80));
        pic.SetPixel(3, x, MakePixel(0x10, 0xF0, v));
        pic.SetPixel(4, x, MakePixel(0, 0, 0));
        pic.SetPixel(5, x, MakePixel(255, 255, 255));
    }
    ASSERT_TRUE(SavePng(pic, dir / "whole.png"));
    ASSERT_TRUE(WriteImageFileInBands(pic, dir / "bands.png", 4));

    for (const char* name : {"whole.png", "bands.png"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = ReadBytes(dir / name);
        // The file carries its colour chunks (sRGB, gamma 1/2.2); reading takes the pixels as stored.
        ExpectTaggedSrgb(dir / name);

        LogCapture log;
        TFastDIB whole, hinted, fromMemory;
        ReadImage(dir / name, whole);
        ReadImageForSize(dir / name, hinted, 24, 400, 400, 1); // a hint larger than the picture
        ReadImageFromMemory(bytes.data(), bytes.size(), name, fromMemory);
        EXPECT_EQ(whole, pic);
        EXPECT_EQ(hinted, pic);
        EXPECT_EQ(fromMemory, pic);
        EXPECT_EQ(whole.GetPixel(0, 0), MakePixel(0x80, 0x80, 0x80));
        EXPECT_TRUE(log.lines.empty());
    }
}

TEST(ImageRead, LosslessFormatsReadBackExactly) {
    TempFolder dir;
    const TFastDIB pic = MakePattern(37, 23);
    WriteBytes(dir / "a.bmp", BmpBytes(pic));
    ASSERT_TRUE(SavePng(pic, dir / "a.png"));
    ASSERT_TRUE(WriteImageFileInBands(pic, dir / "a.tif", 8));
    // The same file under names that route it elsewhere still reads by its content.
    std::filesystem::copy_file(dir / "a.bmp", dir / "bmp.dat");
    std::filesystem::copy_file(dir / "a.tif", dir / "tiff.noext");
    // The PNG as stored (read without its gamma chunk) is the picture too.
    EXPECT_EQ(ReadPngAsStored(dir / "a.png"), pic);
    for (const char* name : {"a.bmp", "a.png", "a.tif", "bmp.dat", "tiff.noext"}) {
        LogCapture log;
        TFastDIB out;
        ReadImage(dir / name, out);
        EXPECT_EQ(out.Bpp(), 24) << name;
        ASSERT_TRUE(out.SameSize(pic)) << name;
        EXPECT_EQ(out, pic) << name;
        EXPECT_TRUE(log.lines.empty()) << name;
    }
}

TEST(ImageRead, FailuresGiveOneByOneAndTheirLogLine) {
    TempFolder dir;
    WriteBytes(dir / "empty.png", {});
    WriteBytes(dir / "empty.bmp", {});
    WriteBytes(dir / "junk.png", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // An EMF file: nothing here reads vector pictures.
    std::vector<std::uint8_t> emf(88, 0);
    emf[0] = 1;
    emf[40] = ' '; emf[41] = 'E'; emf[42] = 'M'; emf[43] = 'F';
    WriteBytes(dir / "drawing.emf", emf);
    std::filesystem::create_directories(dir / "folder.png");
    struct Case { std::string name; std::string line; };
    const std::vector<Case> cases = {
        {dir / "missing.png", "Error loading image(unsupported file) " + dir / "missing.png"},
        {dir / "missing.bmp", "Error loading image " + dir / "missing.bmp"},
        {dir / "folder.png", "Error loading image(unsupported file) " + dir / "folder.png"},
        {dir / "empty.png", "Error loading image(X2) " + dir / "empty.png"},
        {dir / "empty.bmp", "Error loading image " + dir / "empty.bmp"},
        {dir / "junk.png", "Error loading image(X2) " + dir / "junk.png"},
        {dir / "drawing.emf", "Error loading image " + dir / "drawing.emf"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TFastDIB out(5, 5);
        ReadImage(c.name, out);
        EXPECT_EQ(out.Width(), 1) << c.name;
        EXPECT_EQ(out.Height(), 1) << c.name;
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_EQ(log.lines[0], c.line);
    }
    // The size-hinted reader names its failed FreeImage load "(X)".
    LogCapture log;
    TFastDIB out;
    ReadImageForSize(dir / "junk.png", out, 24, 10, 10, 1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error loading image(X) " + dir / "junk.png");
    // An empty name quietly gives 1 x 1.
    ReadImage("", out);
    EXPECT_EQ(out.Width(), 1);
}

TEST(ImageRead, HeadersClaimingHugePicturesAreRefusedQuickly) {
    TempFolder dir;
    auto bmp = MakeBmpHeader(100000, 100000, 24, 0, 0);
    WriteBytes(dir / "huge.bmp", std::vector<std::uint8_t>(bmp.begin(), bmp.end()));
    WriteBytes(dir / "huge.png", PngHeaderOnly(100000, 100000));
    WriteBytes(dir / "huge.jpg", JpegHeaderOnly(65000, 65000));
    WriteBytes(dir / "huge.jpe", JpegHeaderOnly(65000, 65000));
    // A GIF whose screen and first frame claim 65535 x 65535, with a scrap of image data.
    WriteBytes(dir / "huge.gif", {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                  0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    const auto start = std::chrono::steady_clock::now();
    for (const char* name : {"huge.bmp", "huge.png", "huge.jpg", "huge.jpe", "huge.gif"}) {
        LogCapture log;
        TFastDIB out;
        ReadImage(dir / name, out);
        EXPECT_EQ(out.Width(), 1) << name;
        ASSERT_EQ(log.lines.size(), 1u) << name;
        EXPECT_NE(log.lines[0].find("too many pixels"), std::string::npos) << log.lines[0];
    }
    // A setting lowers the limit.
    TImageIoOptions limited;
    limited.MaxPixels = 100;
    TempFolder d2;
    WriteBytes(d2 / "small.bmp", BmpBytes(MakePattern(11, 10)));
    LogCapture log;
    TFastDIB out;
    ReadImage(d2 / "small.bmp", out, limited);
    EXPECT_EQ(out.Width(), 1);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ImageRead, TruncatedFilesOfEveryFormatNeverCrash) {
    TempFolder dir;
    const TFastDIB pic = MakeSmooth(40, 30);
    TImageIoOptions progressive;
    progressive.JpegProgressive = true;
    ASSERT_TRUE(SavePng(pic, dir / "src.png"));
    ASSERT_TRUE(SaveJpeg(pic, 90, dir / "src.jpg", nullptr, progressive));
    ASSERT_TRUE(WriteImageFileInBands(pic, dir / "src.tif", 10));
    WriteBytes(dir / "src.bmp", BmpBytes(pic));
    FIBITMAP* gif = FreeImage_Allocate(40, 30, 8);
    ASSERT_TRUE(SaveWithFreeImage(gif, FIF_GIF, dir / "src.gif"));
    for (const char* name : {"src.png", "src.jpg", "src.tif", "src.bmp", "src.gif"}) {
        const auto bytes = ReadBytes(dir / name);
        ASSERT_GT(bytes.size(), 20u) << name;
        const std::string ext = std::filesystem::path(name).extension().string();
        for (std::size_t n : {std::size_t(1), std::size_t(8), std::size_t(20), bytes.size() / 3, bytes.size() / 2,
                              bytes.size() - 2}) {
            const std::string cut = dir / ("cut" + std::to_string(n) + ext);
            WriteBytes(cut, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n)));
            LogCapture log;
            TFastDIB out;
            ReadImage(cut, out);
            // Either a picture of the right size (damaged rows are decoded as far as
            // they go) or 1 x 1 with one log line.
            if (out.Width() == 1) {
                EXPECT_EQ(log.lines.size(), 1u) << name << " " << n;
            } else {
                EXPECT_TRUE(out.SameSize(pic)) << name << " " << n;
            }
        }
        // Corrupt bytes in the middle.
        auto bad = bytes;
        for (std::size_t i = bad.size() / 4; i < bad.size() / 2; i += 7) bad[i] ^= 0x5A;
        WriteBytes(dir / ("bad" + ext), bad);
        TFastDIB out;
        LogCapture log;
        ReadImage(dir / ("bad" + ext), out);
        EXPECT_LE(log.lines.size(), 1u);
    }
}

namespace {

// Plain pictures written byte by byte: a PNM of any kind, a Targa of any type.
std::vector<std::uint8_t> PnmBytes(int kind, int w, int h, int maxval = 255) {
    std::string text = "P" + std::to_string(kind) + "\n# made for a test\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    if (kind != 1 && kind != 4) text += std::to_string(maxval) + "\n";
    std::vector<std::uint8_t> b(text.begin(), text.end());
    const int samples = kind == 3 || kind == 6 ? 3 : 1;
    for (int y = 0; y < h; ++y) {
        if (kind == 4) {
            for (int x = 0; x < (w + 7) / 8; ++x) b.push_back(std::uint8_t(0x55 ^ y));
            continue;
        }
        for (int x = 0; x < w * samples; ++x) {
            const int v = (x * 37 + y * 11) % (kind == 1 ? 2 : maxval + 1);
            if (kind <= 3) {
                const std::string t = std::to_string(v) + " ";
                b.insert(b.end(), t.begin(), t.end());
            } else if (maxval > 255) {
                b.push_back(std::uint8_t(v >> 8));
                b.push_back(std::uint8_t(v));
            } else {
                b.push_back(std::uint8_t(v));
            }
        }
        if (kind <= 3) b.push_back('\n');
    }
    return b;
}

std::vector<std::uint8_t> TargaBytes(int type, int w, int h) {
    const int bytes = type == 3 || type == 11 ? 1 : 3;
    std::vector<std::uint8_t> b = {0, 0, std::uint8_t(type), 0, 0, 0, 0, 0, 0, 0, 0, 0, std::uint8_t(w), std::uint8_t(w >> 8),
                                   std::uint8_t(h), std::uint8_t(h >> 8), std::uint8_t(bytes * 8), 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (type >= 9) b.push_back(0); // a literal packet of one pixel
            for (int c = 0; c < bytes; ++c) b.push_back(std::uint8_t(x * 9 + y * 5 + c * 70));
        }
    return b;
}

} // namespace

// A picture whose data is cut short or corrupt is refused with the reason, by every reader
// that could otherwise fill in the missing part (black rows, grey blocks) and pass it on as
// whole; the intact picture reads as before. (A 77-byte Targa of 2,571 once decoded.)
TEST(ImageRead, PicturesCutShortOrCorruptAreRefusedWithTheReason) {
    TempFolder dir;
    const TFastDIB pic = MakePattern(40, 30);
    ASSERT_TRUE(SaveJpeg(pic, 90, dir / "src.jpg"));
    ASSERT_TRUE(SavePng(pic, dir / "src.png"));
    const std::vector<std::uint8_t> jpeg = ReadBytes(dir / "src.jpg"), png = ReadBytes(dir / "src.png");
    auto cut = [](std::vector<std::uint8_t> b, std::size_t keep) {
        b.resize(std::min(b.size(), keep));
        return b;
    };
    auto spoil = [](std::vector<std::uint8_t> b) {
        for (std::size_t i = b.size() / 2; i < b.size() / 2 + 40 && i + 2 < b.size(); ++i) b[i] ^= 0x5A;
        return b;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> whole, damaged;
        const char* says;
    };
    const Case cases[] = {
        {"a.jpg", jpeg, cut(jpeg, jpeg.size() * 2 / 3), "cut short"},
        {"a.jpe", jpeg, cut(jpeg, jpeg.size() * 2 / 3), "cut short"},
        {"b.jpg", jpeg, spoil(jpeg), "picture data is"},
        {"b.jpe", jpeg, spoil(jpeg), "picture data is"},
        {"a.png", png, cut(png, png.size() * 2 / 3), "picture data is"},
        {"b.png", png, spoil(png), "corrupt"},
        {"p6.ppm", PnmBytes(6, 40, 30), cut(PnmBytes(6, 40, 30), 1000), "cut short"},
        {"p6-16.ppm", PnmBytes(6, 20, 10, 4000), cut(PnmBytes(6, 20, 10, 4000), 700), "cut short"},
        {"p5.pgm", PnmBytes(5, 40, 30), cut(PnmBytes(5, 40, 30), 500), "cut short"},
        {"p4.pbm", PnmBytes(4, 40, 30), cut(PnmBytes(4, 40, 30), 100), "cut short"},
        {"p3.ppm", PnmBytes(3, 12, 10), cut(PnmBytes(3, 12, 10), 300), "cut short"},
        {"p1.pbm", PnmBytes(1, 12, 10), cut(PnmBytes(1, 12, 10), 100), "cut short"},
        {"t2.tga", TargaBytes(2, 29, 29), cut(TargaBytes(2, 29, 29), 77), "cut short"},
        {"t3.tga", TargaBytes(3, 29, 29), cut(TargaBytes(3, 29, 29), 400), "cut short"},
        {"t10.tga", TargaBytes(10, 20, 10), cut(TargaBytes(10, 20, 10), 500), "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / ("whole-" + std::string(c.name)), c.whole);
        WriteBytes(dir / c.name, c.damaged);
        TFastDIB out;
        std::string why;
        EXPECT_TRUE(TryReadImage(dir / ("whole-" + std::string(c.name)), out, &why)) << why;
        EXPECT_GT(out.Width(), 1);
        EXPECT_FALSE(TryReadImage(dir / c.name, out, &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(out.Width(), 1);
        // The readers a library uses, which may shrink while they decode, refuse it too.
        for (const int mode : {1, 2, 3}) {
            EXPECT_FALSE(TryReadImageForSize(dir / c.name, out, 8, 8, mode, &why)) << mode;
            EXPECT_NE(why.find("picture data"), std::string::npos) << mode << ": " << why;
        }
    }
}

namespace {

// A 2 x 1 PNG: the left pixel opaque red, the right one fully transparent green.
bool WriteTransparentPng(const std::string& path) {
    FIBITMAP* dib = FreeImage_Allocate(2, 1, 32);
    BYTE* px = FreeImage_GetScanLine(dib, 0);
    px[FI_RGBA_RED] = 255; px[FI_RGBA_GREEN] = 0; px[FI_RGBA_BLUE] = 0; px[FI_RGBA_ALPHA] = 255;
    px[4 + FI_RGBA_RED] = 0; px[4 + FI_RGBA_GREEN] = 255; px[4 + FI_RGBA_BLUE] = 0; px[4 + FI_RGBA_ALPHA] = 0;
    return SaveWithFreeImage(dib, FIF_PNG, path);
}

} // namespace

TEST(ImageRead, TransparentPngIsLaidOverTheBackgroundColour) {
    TempFolder dir;
    ASSERT_TRUE(WriteTransparentPng(dir / "alpha.png"));
    struct Case { TColor background; PixelColour right; };
    for (const Case c : {Case{0xFFFFFF, 0xFFFFFF}, Case{0x000000, 0x000000}, Case{0xFF0000 /* blue */, 0x0000FF}}) {
        TImageIoOptions options;
        options.Background = c.background;
        TFastDIB out;
        ReadImage(dir / "alpha.png", out, options);
        ASSERT_EQ(out.Width(), 2);
        EXPECT_EQ(out.GetPixel(0, 0), 0xFF0000u);
        EXPECT_EQ(out.GetPixel(0, 1), c.right) << std::hex << c.background;
    }
}

TEST(ImageRead, GifTargaAndJpegVariantsThroughTheirLoaders) {
    TempFolder dir;
    // GIF: first frame, palette colours.
    FIBITMAP* gif = FreeImage_Allocate(3, 2, 8);
    RGBQUAD* pal = FreeImage_GetPalette(gif);
    pal[1].rgbRed = 200; pal[1].rgbGreen = 10; pal[1].rgbBlue = 20;
    FreeImage_GetScanLine(gif, 1)[2] = 1; // top row, right pixel
    ASSERT_TRUE(SaveWithFreeImage(gif, FIF_GIF, dir / "a.gif"));
    TFastDIB out;
    ReadImage(dir / "a.gif", out);
    ASSERT_EQ(out.Width(), 3);
    EXPECT_EQ(out.GetPixel(1, 2), MakePixel(200, 10, 20));
    EXPECT_EQ(out.GetPixel(0, 2), 0u);
    // Targa under its variant name goes to our loader, which knows it by that name.
    FIBITMAP* tga = FreeImage_Allocate(4, 4, 24);
    FreeImage_GetScanLine(tga, 0)[FI_RGBA_GREEN] = 99;
    ASSERT_TRUE(SaveWithFreeImage(tga, FIF_TARGA, dir / "a.vst"));
    LogCapture log;
    ReadImage(dir / "a.vst", out);
    ASSERT_EQ(out.Width(), 4) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_EQ(out.GetPixel(0, 0), MakePixel(0, 99, 0));
    // .jpe is decoded by our libjpeg reader, .jpg by FreeImage (whose decoder settings
    // differ): the same picture within JPEG's loss.
    ASSERT_TRUE(SaveJpeg(MakeSmooth(33, 17), 90, dir / "a.jpg"));
    std::filesystem::copy_file(dir / "a.jpg", dir / "a.jpe");
    TFastDIB viaFreeImage, viaOwn;
    ReadImage(dir / "a.jpg", viaFreeImage);
    ReadImage(dir / "a.jpe", viaOwn);
    ASSERT_EQ(viaOwn.Width(), 33);
    EXPECT_LE(MaxDifference(viaOwn, MakeSmooth(33, 17)), 10);
    EXPECT_LE(MaxDifference(viaFreeImage, MakeSmooth(33, 17)), 16);
}

TEST(ImageRead, RareFormatsAreDecodedOnlyUnderTheirOwnName) {
    // Some rare formats' decoders abort the program on damaged input (a JPEG-XR file with a bad
    // metadata entry does), so a file reaches them only when its name says it is theirs. A
    // misnamed picture of a common format is still read as what it is.
    // (JPEG-2000 needs a picture of some size to encode at all; FreeImage's Photoshop writer
    // leaks, so that format is not among the fixtures.)
    FIBITMAP* pic = FreeImage_Allocate(64, 48, 24);
    for (unsigned y = 0; y < 48; ++y)
        for (unsigned x = 0; x < 64; ++x) FreeImage_GetScanLine(pic, y)[3 * x + FI_RGBA_GREEN] = BYTE(5 * y);
    struct Case {
        FREE_IMAGE_FORMAT fif;
        const char* ownName;
        bool readUnderOtherNames;
    };
    const Case cases[] = {{FIF_J2K, "a.j2k", false}, {FIF_JP2, "a.jp2", false}, {FIF_WEBP, "a.webp", true},
                          {FIF_PNG, "a.png", true},  {FIF_GIF, "a.gif", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownName);
        FIBITMAP* saved = c.fif == FIF_EXR ? FreeImage_ConvertToRGBF(pic)
                          : c.fif == FIF_GIF ? FreeImage_ColorQuantize(pic, FIQ_WUQUANT)
                                             : FreeImage_Clone(pic);
        ASSERT_NE(saved, nullptr);
        FIMEMORY* mem = FreeImage_OpenMemory();
        ASSERT_TRUE(FreeImage_SaveToMemory(c.fif, saved, mem, 0));
        FreeImage_Unload(saved);
        BYTE* bytes = nullptr;
        DWORD length = 0;
        ASSERT_TRUE(FreeImage_AcquireMemory(mem, &bytes, &length));
        TFastDIB out;
        ReadImageFromMemory(bytes, length, c.ownName, out);
        EXPECT_EQ(out.Width(), 64);
        for (const char* other : {"a.bmp", "a.png", "a.jpg", "a.tif"}) {
            if (std::string(other) == c.ownName) continue;
            ReadImageFromMemory(bytes, length, other, out);
            EXPECT_EQ(out.Width(), c.readUnderOtherNames ? 64 : 1) << other;
        }
        FreeImage_CloseMemory(mem);
    }
    FreeImage_Unload(pic);
}

TEST(ImageRead, TargaWhoseHeaderDoesNotFitIsRefused) {
    // A run-length colour-mapped Targa, 3072 x 1, its pixels 0xFF. With an image id of 255
    // bytes that the file does not hold, FreeImage's loader crashed (under any name: the
    // content is recognised as Targa).
    std::vector<std::uint8_t> tga = {0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x0C, 1, 0, 8, 0};
    tga.resize(tga.size() + 140, 0xFF);
    TFastDIB out;
    ReadImageFromMemory(tga.data(), tga.size(), "fits.tga", out);
    EXPECT_EQ(out.Width(), 3072);
    tga[0] = 255;
    for (const char* name : {"long-id.tga", "long-id.bmp", "long-id.png"}) {
        ReadImageFromMemory(tga.data(), tga.size(), name, out);
        EXPECT_EQ(out.Width(), 1) << name;
    }
    // A colour map longer than the file.
    tga[0] = 0;
    tga[1] = 1;
    tga[5] = 0xFF;
    tga[7] = 24;
    ReadImageFromMemory(tga.data(), tga.size(), "long-map.tga", out);
    EXPECT_EQ(out.Width(), 1);
}

TEST(ImageRead, IconsWhoseDirectoryOrImagesDoNotFitAreRefused) {
    // A real 16 x 16 icon reads; cut or forged, it is refused before FreeImage allocates for
    // what its directory claims.
    FIBITMAP* pic = FreeImage_Allocate(16, 16, 24);
    FIMEMORY* mem = FreeImage_OpenMemory();
    ASSERT_TRUE(FreeImage_SaveToMemory(FIF_ICO, pic, mem, 0));
    FreeImage_Unload(pic);
    BYTE* bytes = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(FreeImage_AcquireMemory(mem, &bytes, &length));
    const std::vector<std::uint8_t> icon(bytes, bytes + length);
    FreeImage_CloseMemory(mem);
    TFastDIB out;
    ReadImageFromMemory(icon.data(), icon.size(), "a.ico", out);
    ASSERT_EQ(out.Width(), 16);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
    };
    const Case cases[] = {
        {"eight images named, one there", [](auto& b) { b[4] = 8; }},
        {"cut inside the pixels", [](auto& b) { b.resize(b.size() - 300); }},
        {"image beyond the end", [](auto& b) { b[18] = 0xFF; }},
        {"header claims 4096 x 4096", [](auto& b) { b[22 + 5] = 0x10; b[22 + 9] = 0x20; }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = icon;
        c.change(b);
        for (const char* name : {"x.ico", "x.bmp"}) {
            ReadImageFromMemory(b.data(), b.size(), name, out);
            EXPECT_EQ(out.Width(), 1) << c.name << " as " << name;
        }
    }
    // What the fuzzer found: a directory of eight entries in 24 bytes.
    const std::vector<std::uint8_t> forged = {0, 0, 1, 0, 8, 0, 3, 0, 0, 0, 0x28, 0, 0xFF, 0xDB, 2, 0,
                                              0, 0, 0x0D, 0, 0, 0, 0, 0};
    ReadImageFromMemory(forged.data(), forged.size(), "f.ico", out);
    EXPECT_EQ(out.Width(), 1);
}

TEST(ImageRead, SizeHintShrinksLargeJpegs) {
    TempFolder dir;
    TImageIoOptions baseline;
    baseline.JpegProgressive = false;
    ASSERT_TRUE(SaveJpeg(MakeSmooth(4000, 3000), 85, dir / "big.jpg", nullptr, baseline));
    struct Case { int mode, w, h; };
    for (const Case c : {Case{1, 53, 40}, Case{2, 212, 160}, Case{3, 500, 375}}) {
        TFastDIB out;
        ReadImageForSize(dir / "big.jpg", out, 24, 40, 40, c.mode);
        EXPECT_EQ(out.Width(), c.w) << c.mode;
        EXPECT_EQ(out.Height(), c.h) << c.mode;
    }
    // Mode 1 on a picture that is already small keeps it.
    ASSERT_TRUE(SavePng(MakePattern(30, 20), dir / "small.png"));
    TFastDIB out;
    ReadImageForSize(dir / "small.png", out, 24, 40, 40, 1);
    EXPECT_EQ(out.Width(), 30);
    // A PNG larger than the hint is shrunk in mode 1 (no decoder scaling for PNG).
    ASSERT_TRUE(SavePng(MakePattern(300, 200), dir / "wide.png"));
    ReadImageForSize(dir / "wide.png", out, 24, 40, 40, 1);
    EXPECT_EQ(out.Height(), 40);
    EXPECT_EQ(out.Width(), 60);
}

TEST(ImageRead, JpegMarkerWalk) {
    TempFolder dir;
    ASSERT_TRUE(SaveJpeg(MakeSmooth(123, 45), 90, dir / "a.jpg"));
    TJpegHeaderSize s = ReadJpegHeaderSize(dir / "a.jpg");
    EXPECT_TRUE(s.Found);
    EXPECT_EQ(s.Width, 123);
    EXPECT_EQ(s.Height, 45);
    EXPECT_EQ(s.BitsPerPixel, 24);
    struct Case { const char* name; std::vector<std::uint8_t> bytes; bool found; };
    const std::vector<Case> cases = {
        {"fill bytes before the frame", {0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xC2, 0, 11, 8, 0, 7, 0, 9, 1, 0, 0, 0, 0}, true},
        {"restart marker without length", {0xFF, 0xD8, 0xFF, 0xD0, 0xFF, 0xC1, 0, 11, 8, 0, 7, 0, 9, 1, 0, 0, 0, 0}, true},
        {"too short", {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0}, false},
        // Ends inside the frame header, just before its component count.
        {"frame header cut short", {0xFF, 0xD8, 0xFF, 0xC0, 0, 6, 16, 0x4A, 0xEA, 0xFF, 0xD9}, false},
        {"not a marker", {0xFF, 0xD8, 0x00, 0xC0, 0, 11, 8, 0, 7, 0, 9, 1, 0, 0, 0, 0}, false},
        {"length beyond the end", {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0}, false},
        {"zero length", {0xFF, 0xD8, 0xFF, 0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"no JPEG", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const TJpegHeaderSize r = WalkJpegMarkers(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.Found, c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(r.Width, 9) << c.name;
            EXPECT_EQ(r.Height, 7) << c.name;
            EXPECT_EQ(r.BitsPerPixel, 8) << c.name;
        }
    }
    EXPECT_FALSE(ReadJpegHeaderSize(dir / "missing.jpg").Found);
}

TEST(ImageRead, SizeProbesReadOnlyTheirOwnFormat) {
    TempFolder dir;
    const TFastDIB pic = MakePattern(21, 13);
    WriteBytes(dir / "a.bmp", BmpBytes(pic));
    ASSERT_TRUE(SavePng(pic, dir / "a.png"));
    ASSERT_TRUE(SaveJpeg(pic, 80, dir / "a.jpg"));
    ASSERT_TRUE(WriteImageFileInBands(pic, dir / "a.tif", 5));
    using Probe = TProbedSize (*)(const std::string&);
    struct Case { const char* file; Probe probe; };
    const Case probes[] = {{"a.bmp", ProbeBmpSize}, {"a.jpg", ProbeJpegSize}, {"a.png", ProbePngSize}, {"a.tif", ProbeTiffSize}};
    for (const Case& own : probes) {
        for (const Case& other : probes) {
            const TProbedSize r = own.probe(dir / other.file);
            const bool same = own.file == other.file;
            EXPECT_EQ(r.Ok, same) << own.file << " probe on " << other.file;
            EXPECT_EQ(r.Width, same ? 21 : 0);
            EXPECT_EQ(r.Height, same ? 13 : 0);
        }
        EXPECT_FALSE(own.probe(dir / "missing").Ok);
    }
    // A header that claims a huge picture is probed, not decoded.
    WriteBytes(dir / "huge.png", PngHeaderOnly(100000, 100000));
    const TProbedSize r = ProbePngSize(dir / "huge.png");
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Width, 100000);
}

TEST(ImageRead, FileSizeOfFirstMatch) {
    TempFolder dir;
    WriteBytes(dir / "b.txt", std::vector<std::uint8_t>(7, 1));
    WriteBytes(dir / "a.txt", std::vector<std::uint8_t>(3, 1));
    EXPECT_EQ(FileSizeOf(dir / "b.txt"), 7);
    EXPECT_EQ(FileSizeOf(dir / "*.txt"), 3);
    EXPECT_EQ(FileSizeOf(dir / "missing.txt"), -1);
    EXPECT_EQ(FileSizeOf(dir.Path()), -1); // a folder is not a file
    EXPECT_EQ(FileSizeOf(""), -1);
}

TEST(ImageRead, FilterTexts) {
    const std::string f = SupportedFormatsFilter();
    EXPECT_EQ(f.rfind("All supported formats|*.;*.;*.bmp;", 0), 0u) << f.substr(0, 80);
    EXPECT_NE(f.find("(*.png)|*.png"), std::string::npos);
    EXPECT_NE(f.find("|*.jpg;*.jif;*.jpeg;*.jpe"), std::string::npos);
    const std::string open = PictureOpenFilter();
    EXPECT_EQ(open.rfind("All (*.bmp;", 0), 0u);
    // Our own formats' pattern gets FreeImage's list in front, without its empty entries.
    const std::size_t bar = open.find('|');
    EXPECT_EQ(open.substr(bar + 1, 6), "*.bmp;");
    EXPECT_NE(open.find("*.png"), std::string::npos);
    EXPECT_NE(open.find("|Targa images (*.afi;*.vst)|*.afi;*.vst|"), std::string::npos);
    // A platform filter whose first "|" comes early gives no filter at all.
    EXPECT_EQ(CombinePictureFilters("Short|*.bmp", f), "");
    EXPECT_EQ(CombinePictureFilters("All pictures of ours (*.x)|*.x", "All supported formats|*.;*.;*.a|A(*.a)|*.a"),
              "All pictures of ours (*.x)|*.a;*.x|A(*.a)|*.a");
}

TEST(ImageRead, TiffWithAlphaAndCmykJpegThroughOurLoader) {
    TempFolder dir;
    TImageIoOptions white;
    white.Background = 0xFFFFFF;
    // RGBA TIFF: an opaque red pixel and a fully transparent one.
    {
        TIFF* tif = TIFFOpen((dir / "alpha.tif").c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        std::uint8_t row[] = {255, 0, 0, 255, 0, 255, 0, 0};
        ASSERT_EQ(TIFFWriteScanline(tif, row, 0, 0), 1);
        TIFFClose(tif);
    }
    TFastDIB out;
    ReadImage(dir / "alpha.tif", out, white);
    ASSERT_EQ(out.Width(), 2);
    EXPECT_EQ(out.GetPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(out.GetPixel(0, 1), 0xFFFFFFu);
    // CMYK JPEG as Adobe writes it (inverted: 255 is no ink).
    {
        jpeg_compress_struct c{};
        jpeg_error_mgr err{};
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        std::FILE* f = std::fopen((dir / "cmyk.jpe").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        jpeg_stdio_dest(&c, f);
        c.image_width = 16;
        c.image_height = 8;
        c.input_components = 4;
        c.in_color_space = JCS_CMYK;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 100, TRUE);
        jpeg_start_compress(&c, TRUE);
        std::uint8_t row[16 * 4];
        for (int x = 0; x < 16; ++x) { // left half no ink, right half full black ink
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 255;
            row[4 * x + 3] = x < 8 ? 255 : 0;
        }
        JSAMPROW rows[1] = {row};
        for (int y = 0; y < 8; ++y) jpeg_write_scanlines(&c, rows, 1);
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::fclose(f);
    }
    ReadImage(dir / "cmyk.jpe", out);
    ASSERT_EQ(out.Width(), 16);
    EXPECT_LE(MaxDifference(Slice(out, 0, 1), [] {
        TFastDIB e(16, 1);
        for (int x = 0; x < 16; ++x) e.SetPixel(0, x, x < 8 ? 0xFFFFFF : 0);
        return e;
    }()), 2);
}

TEST(ImageRead, ReadsOnTwoThreadsKeepTheirOwnSettings) {
    TempFolder dir;
    WriteBytes(dir / "small.bmp", BmpBytes(MakePattern(11, 10)));
    ASSERT_TRUE(WriteTransparentPng(dir / "alpha.png"));
    // One reader refuses the 110-pixel bitmap and lays transparency over white; the other
    // reads the bitmap and lays transparency over blue. Both read at the same time.
    struct Case { std::uint64_t maxPixels; TColor background; int bmpWidth; PixelColour transparent; };
    const Case cases[] = {{100, 0xFFFFFF, 1, 0xFFFFFF}, {1000, 0xFF0000 /* blue */, 11, 0x0000FF}};
    LogCapture log; // the refusals
    std::atomic<int> started{0};
    std::atomic<int> wrong[2] = {0, 0};
    auto reader = [&](int k) {
        const Case& c = cases[k];
        TImageIoOptions options;
        options.MaxPixels = c.maxPixels;
        options.Background = c.background;
        ++started;
        while (started.load() < 2) std::this_thread::yield();
        for (int i = 0; i < 200; ++i) {
            TFastDIB bmp, png;
            ReadImage(dir / "small.bmp", bmp, options);
            ReadImage(dir / "alpha.png", png, options);
            if (bmp.Width() != c.bmpWidth || png.Width() != 2 || png.GetPixel(0, 1) != c.transparent) ++wrong[k];
        }
    };
    std::thread first(reader, 0), second(reader, 1);
    first.join();
    second.join();
    EXPECT_EQ(wrong[0].load(), 0);
    EXPECT_EQ(wrong[1].load(), 0);
    EXPECT_EQ(log.lines.size(), 200u) << "one line for each refused bitmap, none for the other reader";
}
