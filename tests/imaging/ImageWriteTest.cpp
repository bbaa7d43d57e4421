#include "imaging/ImageWrite.h"

#include "imaging/BmpCodec.h"
#include "imaging/ImageRead.h"
#include "imaging/JpegCodec.h"
#include "imaging/Resize.h"
#include "imaging/ScanlineWriter.h"

#include "ImageTestSupport.h"
#include "PngChunks.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <regex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tess;
using namespace tess::testing;

namespace {

// Writes a picture through a writer of its own, bandRows rows per band, the way the
// program does: the first band is the one cut short at its top.
bool WriteInBands(TOutputImageFile& w, const TFastDIB& pic, const std::string& name, int bandRows,
                  const TImageIoOptions& options) {
    const int count = (pic.Height() + bandRows - 1) / bandRows;
    const int surplus = count * bandRows - pic.Height();
    if (!w.Open(name, pic.Width(), pic.Height(), options)) return false;
    TFastDIB band(pic.Width(), bandRows, 24);
    for (int n = 1; n <= count; ++n) {
        band.Fill(0xABCDEF); // rows above the picture must never reach the file
        pic.CopyRectTo(band, 0, 0, 0, (n - 1) * bandRows - surplus, pic.Width(), bandRows);
        if (!w.WriteBand(band, n, 1, count)) return false;
    }
    return w.Commit();
}

TFastDIB ReadBack(const std::string& name) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".png") return ReadPngAsStored(name);
    TFastDIB out;
    ReadImage(name, out);
    return out;
}

struct TiffTags {
    std::uint16_t compression = 0, planar = 0, bps = 0, spp = 0, photometric = 0, resUnit = 0;
    std::uint32_t rowsPerStrip = 0, width = 0, height = 0;
    float xres = 0, yres = 0;
    std::string software, dateTime;
};

TiffTags ReadTiffTags(const std::string& name) {
    TiffTags t;
    TIFF* tif = TIFFOpen(name.c_str(), "r");
    if (!tif) return t;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.compression);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &t.planar);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &t.bps);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &t.spp);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &t.resUnit);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &t.rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &t.xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &t.yres);
    char* s = nullptr;
    if (TIFFGetField(tif, TIFFTAG_SOFTWARE, &s) && s) t.software = s;
    if (TIFFGetField(tif, TIFFTAG_DATETIME, &s) && s) t.dateTime = s;
    TIFFClose(tif);
    return t;
}

} // namespace

TEST(ImageWrite, LosslessBandWiseRoundTripsAreExact) {
    struct Size { int w, h, bandRows; };
    struct Format { const char* ext; int tiffCompression; };
    TempFolder dir;
    int file = 0;
    for (const Size s : {Size{1001, 250, 100}, Size{37, 64, 16}, Size{1, 1, 1}, Size{5, 7, 3}, Size{64, 10, 64}}) {
        const TFastDIB pic = MakePattern(s.w, s.h, s.w);
        for (const Format f : {Format{".bmp", 0}, Format{".png", 0}, Format{".tif", 0}, Format{".tiff", 1}, Format{".tif", 5}}) {
            for (bool background : {false, true}) {
                TImageIoOptions options;
                options.TiffCompression = f.tiffCompression;
                TOutputImageFile w(background);
                const std::string name = dir / ("out" + std::to_string(file++) + f.ext);
                ASSERT_TRUE(WriteInBands(w, pic, name, s.bandRows, options)) << name << ": " << w.Error();
                EXPECT_EQ(ReadBack(name), pic) << s.w << "x" << s.h << " " << f.ext << " " << f.tiffCompression
                                               << (background ? " background" : "");
            }
        }
    }
}

TEST(ImageWrite, JpegBandWiseEqualsJpegWhole) {
    TempFolder dir;
    const TFastDIB pic = MakeSmooth(301, 203);
    for (bool progressive : {true, false}) {
        TImageIoOptions options;
        options.JpegProgressive = progressive;
        options.JpegQuality = 75;
        TOutputImageFile w(true);
        ASSERT_TRUE(WriteInBands(w, pic, dir / "bands.jpg", 50, options));
        ASSERT_TRUE(SaveJpeg(pic, 75, dir / "whole.jpg", nullptr, options));
        EXPECT_EQ(ReadBytes(dir / "bands.jpg"), ReadBytes(dir / "whole.jpg"));
        // Progressive files carry SOF2, baseline ones SOF0.
        const auto bytes = ReadBytes(dir / "whole.jpg");
        bool sof0 = false, sof2 = false;
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
            sof0 |= bytes[i] == 0xFF && bytes[i + 1] == 0xC0;
            sof2 |= bytes[i] == 0xFF && bytes[i + 1] == 0xC2;
        }
        EXPECT_EQ(sof2, progressive);
        EXPECT_EQ(sof0, !progressive);
        TFastDIB back;
        ReadImage(dir / "bands.jpg", back);
        EXPECT_LE(MaxDifference(back, pic), 12);
    }
    // Quality is the setting's: 75 is smaller than 100.
    ASSERT_TRUE(SaveJpeg(pic, 100, dir / "q100.jpg"));
    EXPECT_GT(ReadBytes(dir / "q100.jpg").size(), ReadBytes(dir / "whole.jpg").size());
}

TEST(ImageWrite, LargeJpegsAreWrittenBaselineToKeepMemoryBounded) {
    TempFolder dir;
    const TFastDIB pic = MakeSmooth(120, 90);
    TImageIoOptions options;
    options.JpegProgressive = true;
    options.MaxProgressivePixels = 120 * 90 - 1;
    TOutputImageFile w(true);
    ASSERT_TRUE(WriteInBands(w, pic, dir / "big.jpg", 30, options));
    const auto bytes = ReadBytes(dir / "big.jpg");
    bool sof0 = false, sof2 = false;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        sof0 |= bytes[i] == 0xFF && bytes[i + 1] == 0xC0;
        sof2 |= bytes[i] == 0xFF && bytes[i + 1] == 0xC2;
    }
    EXPECT_TRUE(sof0);
    EXPECT_FALSE(sof2);
}

TEST(ImageWrite, BmpBandsArePlacedByOffset) {
    TempFolder dir;
    const PixelColour colours[] = {0x102030, 0x405060, 0x708090};
    TOutputImageFile w;
    TImageIoOptions options;
    options.Dpi = 100;
    ASSERT_TRUE(w.Open(dir / "out.bmp", 1000, 300, options));
    // Bands may arrive in any order; each lands at 54 + (N - n) x band size.
    for (int n : {2, 3, 1}) {
        TFastDIB band(1000, 100);
        band.Fill(colours[n - 1]);
        ASSERT_TRUE(w.WriteBand(band, n, 1, 3));
    }
    ASSERT_TRUE(w.Commit());
    const auto f = ReadBytes(dir / "out.bmp");
    ASSERT_EQ(f.size(), 900054u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(Le32At(f, 2), 900054u);  // file size
    EXPECT_EQ(Le32At(f, 10), 54u);     // pixel offset
    EXPECT_EQ(Le32At(f, 14), 40u);     // info header size
    EXPECT_EQ(Le32At(f, 18), 1000u);
    EXPECT_EQ(Le32At(f, 22), 300u);
    EXPECT_EQ(f[28], 24);
    EXPECT_EQ(Le32At(f, 34), 900000u); // image size
    EXPECT_EQ(Le32At(f, 38), 3937u);   // 100 DPI
    EXPECT_EQ(Le32At(f, 42), 3937u);
    struct Case { std::size_t offset; PixelColour colour; };
    for (const Case c : {Case{54, colours[2]}, Case{54 + 300000, colours[1]}, Case{54 + 2 * 300000, colours[0]},
                         Case{900054 - 3, colours[0]}})
        EXPECT_EQ(MakePixel(f[c.offset + 2], f[c.offset + 1], f[c.offset]), c.colour) << c.offset;
}

TEST(ImageWrite, BmpRowsOfOddWidthsArePadded) {
    TempFolder dir;
    const TFastDIB pic = MakePattern(1001, 3);
    ASSERT_TRUE(WriteImageFileInBands(pic, dir / "odd.bmp", 2));
    const auto f = ReadBytes(dir / "odd.bmp");
    ASSERT_EQ(f.size(), 54u + 3004u * 3u);
    EXPECT_EQ(Le32At(f, 34), 3004u * 3u);
    EXPECT_EQ(f[54 + 3003], 0); // the padding byte of the bottom row
    TFastDIB back;
    ReadImage(dir / "odd.bmp", back);
    EXPECT_EQ(back, pic);
}

TEST(ImageWrite, ResolutionRules) {
    TempFolder dir;
    const TFastDIB pic = MakePattern(4, 4);
    struct Case { int dpi; std::uint32_t bmpPpm; };
    for (const Case c : {Case{100, 3937}, Case{300, 11811}, Case{1499, 59015}, Case{1500, 0}, Case{3000, 0}, Case{1, 0}}) {
        TImageIoOptions options;
        options.Dpi = c.dpi;
        const std::string base = dir / ("r" + std::to_string(c.dpi));
        for (const char* ext : {".bmp", ".png", ".tif", ".jpg"})
            ASSERT_TRUE(WriteImageFileInBands(pic, base + ext, 4, nullptr, options)) << ext;
        EXPECT_EQ(Le32At(ReadBytes(base + ".bmp"), 38), c.bmpPpm) << c.dpi;
        // PNG and TIFF write the value whatever it is.
        FIBITMAP* png = FreeImage_Load(FIF_PNG, (base + ".png").c_str(), 0);
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(FreeImage_GetDotsPerMeterX(png), unsigned(std::nearbyint(c.dpi / 0.0254))) << c.dpi;
        FreeImage_Unload(png);
        EXPECT_EQ(ReadTiffTags(base + ".tif").xres, float(c.dpi));
        EXPECT_EQ(ReadTiffTags(base + ".tif").yres, float(c.dpi));
        // JPEG: density in dots per inch.
        const auto j = ReadBytes(base + ".jpg");
        ASSERT_GT(j.size(), 20u);
        EXPECT_EQ(j[13], 1);                             // units: dots per inch
        EXPECT_EQ((j[14] << 8) | j[15], c.dpi & 0xFFFF); // X density
    }
}

TEST(ImageWrite, TiffTagsAndCompressionTable) {
    TempFolder dir;
    struct Case { int code; std::uint16_t compression; std::uint32_t rowsPerStrip; };
    for (const Case c : {Case{0, 1, 16}, Case{1, 32773, 16}, Case{5, 32946, 16}, Case{6, 7, 8}}) {
        TImageIoOptions options;
        options.TiffCompression = c.code;
        options.Dpi = 300;
        const std::string name = dir / ("out" + std::to_string(c.code) + ".tiff");
        const TFastDIB pic = MakeSmooth(33, 40);
        std::string error;
        ASSERT_TRUE(WriteImageFileInBands(pic, name, 10, &error, options)) << error;
        const TiffTags t = ReadTiffTags(name);
        EXPECT_EQ(t.compression, c.compression) << c.code;
        EXPECT_EQ(t.rowsPerStrip, c.rowsPerStrip) << c.code;
        EXPECT_EQ(t.planar, 1);
        EXPECT_EQ(t.bps, 8);
        EXPECT_EQ(t.spp, 3);
        EXPECT_EQ(t.photometric, 2);
        EXPECT_EQ(t.resUnit, 2);
        EXPECT_EQ(t.xres, 300.0f);
        EXPECT_EQ(t.width, 33u);
        EXPECT_EQ(t.height, 40u);
        EXPECT_EQ(t.software, "Tessarion library");
        EXPECT_TRUE(std::regex_match(t.dateTime, std::regex(R"(\d{4}:\d\d:\d\d \d\d:\d\d:\d\d)"))) << t.dateTime;
        TFastDIB back;
        ReadImage(name, back);
        if (c.code == 6) {
            EXPECT_LE(MaxDifference(back, pic), 12);
        } else {
            EXPECT_EQ(back, pic);
        }
    }
    // The options window's items map onto the codes.
    EXPECT_EQ(TiffCompressionForItem(0), 1);
    EXPECT_EQ(TiffCompressionForItem(1), 5);
    EXPECT_EQ(TiffCompressionForItem(2), 6);
    EXPECT_EQ(TiffCompressionForItem(3), 0);
    // CCITT codes need black-and-white pictures; the writer refuses them.
    TImageIoOptions ccitt;
    ccitt.TiffCompression = 4;
    LogCapture log;
    std::string error;
    EXPECT_FALSE(WriteImageFileInBands(MakeSmooth(8, 8), dir / "g4.tif", 8, &error, ccitt));
    EXPECT_FALSE(error.empty());
}

TEST(ImageWrite, MissingRowsAtTheBottomAreFilled) {
    // The file is declared 10 rows high but the single band holds 6.
    TempFolder dir;
    const TFastDIB band = MakePattern(9, 6);
    for (const char* ext : {".png", ".tif"}) {
        TOutputImageFile w;
        const std::string name = dir / (std::string("fill") + ext);
        ASSERT_TRUE(w.Open(name, 9, 10, TImageIoOptions{}));
        ASSERT_TRUE(w.WriteBand(band, 1, 1, 1));
        ASSERT_TRUE(w.Commit());
        const TFastDIB back = ReadBack(name);
        ASSERT_EQ(back.Height(), 10);
        EXPECT_EQ(Slice(back, 0, 6), band);
        // PNG repeats the band's top row, TIFF the last row written.
        const TFastDIB filler = Slice(band, std::string(ext) == ".png" ? 0 : 5, 1);
        for (int y = 6; y < 10; ++y) EXPECT_EQ(Slice(back, y, 1), filler) << ext << " row " << y;
    }
}

TEST(ImageWrite, AntialiasFactorShrinksACopyOfTheBand) {
    TempFolder dir;
    const TFastDIB big = MakePattern(40, 20);
    TFastDIB expected = big;
    ResizeSmooth(expected, 20, 10);
    for (bool background : {false, true}) {
        TOutputImageFile w(background);
        TFastDIB band = big;
        ASSERT_TRUE(w.Open(dir / "aa.bmp", 20, 10, TImageIoOptions{}));
        ASSERT_TRUE(w.WriteBand(band, 1, 2, 1));
        ASSERT_TRUE(w.Commit());
        EXPECT_EQ(band, big); // the caller's band keeps its size and pixels
        TFastDIB back;
        ReadImage(dir / "aa.bmp", back);
        EXPECT_EQ(back, expected);
    }
}

TEST(ImageWrite, WriteFailuresAreReportedNeverSuccess) {
    TempFolder dir;
    const TFastDIB pic = MakeSmooth(64, 64);
    std::filesystem::create_directories(dir / "folder.jpg");
    std::filesystem::create_directories(dir / "folder.bmp");
    std::filesystem::create_directories(dir / "folder.png");
    std::filesystem::create_directories(dir / "folder.tif");
    for (const char* name : {"folder.jpg", "folder.bmp", "folder.png", "folder.tif"}) {
        LogCapture log;
        std::string error;
        EXPECT_FALSE(WriteImageFileInBands(pic, dir / name, 16, &error)) << name;
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines[0].rfind("ERROR BeginImageFile, " + dir / name + ": ", 0), 0u) << log.lines[0];
        EXPECT_FALSE(error.empty());
    }
    // A full disk: every format fails at a write or at the end, and says so.
    if (access("/dev/full", W_OK) == 0) {
        for (const char* name : {"full.jpg", "full.png", "full.tif", "full.bmp"}) {
            std::filesystem::create_symlink("/dev/full", dir / name);
            LogCapture log;
            EXPECT_FALSE(WriteImageFileInBands(pic, dir / name, 16)) << name;
            EXPECT_FALSE(log.lines.empty()) << name;
            if (std::string(name) == "full.png") {
                EXPECT_FALSE(SavePng(pic, dir / name));
            }
        }
        std::filesystem::create_symlink("/dev/full", dir / "save.jpg");
        EXPECT_FALSE(SaveJpeg(pic, 90, dir / "save.jpg"));
    }
    // A folder we may not write into (not testable as root, who may write anywhere).
    if (geteuid() != 0) {
        std::filesystem::create_directories(dir / "ro");
        chmod((dir / "ro").c_str(), 0500);
        EXPECT_FALSE(WriteImageFileInBands(pic, dir / "ro/x.png", 16));
        chmod((dir / "ro").c_str(), 0700);
    }
    // A missing folder is created.
    EXPECT_TRUE(WriteImageFileInBands(pic, dir / "new/sub/x.png", 16));
    // JPEG cannot hold more than 65500 pixels on a side: refused before any work.
    TOutputImageFile w;
    EXPECT_FALSE(w.Open(dir / "wide.jpg", 70000, 10, TImageIoOptions{}));
    EXPECT_FALSE(std::filesystem::exists(dir / "wide.jpg"));
    EXPECT_FALSE(CheckImageFileSize("x.jpg", 10, 65501).empty());
    EXPECT_TRUE(CheckImageFileSize("x.jpg", 65500, 65500).empty());
    EXPECT_TRUE(CheckImageFileSize("x.png", 70000, 10).empty());
    EXPECT_FALSE(CheckImageFileSize("x.bmp", 0, 10).empty());
    // Bands without a file, or after it was committed.
    TOutputImageFile none;
    EXPECT_FALSE(none.WriteBand(pic, 1, 1, 1));
    EXPECT_FALSE(none.Commit());
    TOutputImageFile one;
    ASSERT_TRUE(one.Open(dir / "one.bmp", 64, 64, TImageIoOptions{}));
    EXPECT_TRUE(one.WriteBand(pic, 1, 1, 1));
    EXPECT_TRUE(one.Commit());
    EXPECT_FALSE(one.WriteBand(pic, 1, 1, 1));
}

// A PNG says its pixels are sRGB, as a JPEG's are taken to be, so viewers show both alike.
TEST(ImageWrite, PngIsTaggedSrgb) {
    TempFolder dir;
    const TFastDIB pic = MakePattern(40, 30);
    ASSERT_TRUE(SavePng(pic, dir / "whole.png"));
    ASSERT_TRUE(WriteImageFileInBands(pic, dir / "bands.png", 7));
    TOutputImageFile streamed(true); // bands encoded on the background thread
    ASSERT_TRUE(WriteInBands(streamed, pic, dir / "streamed.png", 8, TImageIoOptions{}));
    for (const char* name : {"whole.png", "bands.png", "streamed.png"}) {
        ExpectTaggedSrgb(dir / name);
        EXPECT_EQ(ReadBack(dir / name), pic) << name;
    }
}

TEST(ImageWrite, PngBandWiseEqualsSavePng) {
    TempFolder dir;
    const TFastDIB pic = MakePattern(123, 77);
    ASSERT_TRUE(WriteImageFileInBands(pic, dir / "bands.png", 10));
    ASSERT_TRUE(SavePng(pic, dir / "whole.png"));
    EXPECT_EQ(ReadBytes(dir / "bands.png"), ReadBytes(dir / "whole.png"));
}

// Large PNGs have their picture data compressed in pieces on several threads: the pixels
// come back as written, and the file is the same whatever the thread count.
TEST(ImageWrite, LargePngsAreTheSameOnAnyThreadCount) {
    TempFolder dir;
    // Above the size where the pieces start, with rows that each filter wins somewhere.
    TFastDIB pic = MakePattern(1400, 1000, 1400);
    for (int y = 0; y < pic.Height(); y += 7)
        for (int x = 0; x < pic.Width(); ++x) pic.Row(y)[3 * x] = std::uint8_t(x * 37 + y);
    std::vector<std::uint8_t> first;
    for (const int threads : {1, 3}) {
        TImageIoOptions options;
        options.Threads = threads;
        TOutputImageFile w(threads != 1);
        const std::string name = dir / ("large" + std::to_string(threads) + ".png");
        ASSERT_TRUE(WriteInBands(w, pic, name, 128, options)) << w.Error();
        EXPECT_EQ(ReadBack(name), pic) << "threads " << threads;
        const auto bytes = ReadBytes(name);
        if (first.empty()) first = bytes;
        EXPECT_EQ(bytes, first) << "threads " << threads;
    }
}

// Large progressive JPEGs are coded on two threads, the last scan by an encoder of its own:
// the file must be the one a single encoder writes, byte for byte, at any size and quality.
TEST(ImageWrite, ProgressiveJpegsAreTheSameOnTwoThreads) {
    TempFolder dir;
    struct Case {
        int width, height, quality;
        bool flat; // long runs of empty blocks (more than one run of the largest length)
    };
    const Case cases[] = {
        {1001, 1003, 100, false}, {1280, 800, 100, false}, {1507, 777, 75, false},
        {999, 1009, 5, false},    {2400, 1200, 100, true}, {1100, 1000, 90, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " q" + std::to_string(c.quality));
        TFastDIB pic = MakePattern(c.width, c.height, c.quality);
        if (c.flat) {
            pic.Fill(0x406080);
            for (int x = 0; x < c.width; x += 3) pic.Row(c.height / 2)[3 * x] = std::uint8_t(x);
        }
        std::vector<std::uint8_t> bytes[2];
        for (const int threads : {1, 2}) {
            const std::string name = dir / ("p" + std::to_string(threads) + ".jpg");
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            std::string error;
            TJpegWriteSettings settings;
            settings.Quality = c.quality;
            settings.Dpi = 72;
            auto writer = OpenJpegWriter(fd, c.width, c.height, settings, error, threads);
            ASSERT_TRUE(writer) << error;
            EXPECT_EQ(writer->Threads(), threads);
            // Rows from the top down; the picture's rows are stored bottom up.
            for (int y = c.height - 1; y >= 0; --y) ASSERT_TRUE(writer->WriteRow(pic.Row(y))) << writer->Error();
            ASSERT_TRUE(writer->Finish()) << writer->Error();
            ::close(fd);
            bytes[threads - 1] = ReadBytes(name);
        }
        ASSERT_GT(bytes[0].size(), 1000u);
        EXPECT_TRUE(bytes[0] == bytes[1]);
        TFastDIB back;
        ASSERT_TRUE(TryReadImage(dir / "p2.jpg", back));
        EXPECT_EQ(back.Width(), c.width);
    }
}

// A writer dropped half way (a stopped render) ends its second thread and leaves the file alone.
TEST(ImageWrite, ATwoThreadJpegDroppedHalfWayStops) {
    TempFolder dir;
    const TFastDIB pic = MakePattern(1200, 1000);
    const int fd = ::open((dir / "half.jpg").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string error;
    auto writer = OpenJpegWriter(fd, 1200, 1000, TJpegWriteSettings{}, error, 2);
    ASSERT_TRUE(writer) << error;
    for (int y = 999; y >= 500; --y) ASSERT_TRUE(writer->WriteRow(pic.Row(y)));
    writer.reset();
    ::close(fd);
    EXPECT_EQ(std::filesystem::file_size(dir / "half.jpg"), 0u);
}

TEST(ImageWrite, BmpOffsetsBeyondTwoGigabytes) {
    // 1000 x 800000 pixels: band 1 of 8000 lands at 54 + 7999 x 300000 bytes, past 2 GiB.
    // The pixel area is never written with zeros, so the file stays sparse and cheap.
    TempFolder dir;
    TOutputImageFile w;
    ASSERT_TRUE(w.Open(dir / "tall.bmp", 1000, 800000, TImageIoOptions{}));
    TFastDIB band(1000, 100);
    band.Fill(0x123456);
    ASSERT_TRUE(w.WriteBand(band, 1, 1, 8000));
    ASSERT_TRUE(w.Commit());
    EXPECT_EQ(std::filesystem::file_size(dir / "tall.bmp"), 2400000054u);
    std::FILE* f = std::fopen((dir / "tall.bmp").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::uint8_t px[3] = {0, 0, 0};
    ASSERT_EQ(fseeko(f, off_t(54) + off_t(7999) * 300000, SEEK_SET), 0);
    ASSERT_EQ(std::fread(px, 1, 3, f), 3u);
    EXPECT_EQ(MakePixel(px[2], px[1], px[0]), 0x123456u);
    ASSERT_EQ(fseeko(f, off_t(54) + off_t(7999) * 300000 - 3, SEEK_SET), 0);
    ASSERT_EQ(std::fread(px, 1, 3, f), 3u);
    EXPECT_EQ(MakePixel(px[2], px[1], px[0]), 0u); // band 2's area, not written
    std::fclose(f);
    EXPECT_EQ(ProbeBmpSize(dir / "tall.bmp").Height, 800000);
}
