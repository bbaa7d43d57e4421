// Cell pictures and their caches: crop and resample to the cell, adjustments, the cell-sized
// JPEG copies, the memory cache's limits, the persistent cache file (and its refusal of damaged
// files), and decoding ahead giving the same pictures.
#include "base/Checksum.h"
#include "DrawCellTestUtil.h"

#include "engine/library/CellPictures.h"
#include "engine/library/U_ImageL.h"
#include "imaging/BmpCodec.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "base/WorkFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace tess {
namespace {

using test::AllPixels;
using test::Plain;

constexpr PixelColour kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

// folder_ is declared before tmp_, so it exists when tmp_ is built from its path. The constructor
// body runs after that, so PrivateCacheFolder is called with TMPDIR already pointing at the
// scratch folder.
class CellPictureTest : public ::testing::Test {
protected:
    CellPictureTest() : tmp_("TMPDIR", folder_.Path()) {
        cache_ = PrivateCacheFolder();
        s.CacheFolder = cache_;
    }
    // Saves the bitmap as a BMP in the scratch folder and returns its full path; a failed save is
    // reported but the path is still returned.
    std::string Write(const std::string& name, const TFastDIB& bmp) {
        const std::string path = folder_ / name;
        EXPECT_TRUE(SaveBmpFile(bmp, path));
        return path;
    }
    // rfind(prefix, 0) == 0 is a starts-with test on the bare file name, so only files in the
    // cache folder itself are listed.
    std::vector<std::string> CacheFiles(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(cache_))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
        return out;
    }

    test::ScratchFolder folder_;
    test::ScopedEnv tmp_;
    std::string cache_;
    TCellPictureSettings s;
};

// A 400 x 300 picture cropped to a square keeps x 50..349. That range is all green, so the 100 x
// 100 result is green throughout.
TEST_F(CellPictureTest, CropTakesTheMiddleOrTheChosenEnd) {
    // 400 x 300 into 100 x 100: the middle 300 x 300 square (x 50 .. 349).
    s.CellWidth = s.CellHeight = 100;
    s.Crop = true;
    const std::string wide = Write("wide.bmp", test::Picture(400, 300, [](int x, int) {
                                       return x < 50 ? kRed : x < 350 ? kGreen : kBlue;
                                   }));
    TFastDIB bmp;
    ASSERT_TRUE(PrepareCellPicture(wide, bmp, s, 0));
    EXPECT_EQ(bmp.Width(), 100);
    EXPECT_TRUE(AllPixels(bmp, kGreen));

    // 300 x 400: rows 0..299 from the top with CropMode 1, rows 100..399 with 3, 50..349 centred.
    const std::string tall = Write("tall.bmp", test::Picture(300, 400, [](int, int y) {
                                       return y < 100 ? kRed : y < 300 ? kGreen : kBlue;
                                   }));
    struct Case {
        int mode;
        PixelColour top, bottom;
    } const cases[] = {{1, kRed, kGreen}, {3, kGreen, kBlue}, {0, kRed, kBlue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        s.CropMode = c.mode;
        ASSERT_TRUE(PrepareCellPicture(tall, bmp, s, 0));
        EXPECT_EQ(test::At(bmp, 50, 0), c.top);
        EXPECT_EQ(test::At(bmp, 50, 99), c.bottom);
    }
}

// Eight columns halved into four: columns 0..3 are red and 4..7 are blue, so the resampled halves
// stay pure at the ends.
TEST_F(CellPictureTest, WithoutCropTheWholePictureIsResampledAndVariantsApply) {
    s.CellWidth = 4;
    s.CellHeight = 2;
    const std::string path = Write("halves.bmp", test::Picture(8, 4, [](int x, int) { return x < 4 ? kRed : kBlue; }));
    TFastDIB bmp;
    ASSERT_TRUE(PrepareCellPicture(path, bmp, s, 0));
    EXPECT_EQ(bmp.Width(), 4);
    EXPECT_EQ(test::At(bmp, 0, 0), kRed);
    EXPECT_EQ(test::At(bmp, 3, 0), kBlue);
    // Variant 1 swaps the ends, which shows the picture is mirrored left to right.
    ASSERT_TRUE(PrepareCellPicture(path, bmp, s, 1)); // variant 1: mirrored
    EXPECT_EQ(test::At(bmp, 0, 0), kBlue);
    EXPECT_EQ(test::At(bmp, 3, 0), kRed);
    // With a fixed aspect the picture keeps its own size.
    s.CellAspectRatio = true;
    ASSERT_TRUE(PrepareCellPicture(path, bmp, s, 0));
    EXPECT_EQ(bmp.Width(), 8);
    EXPECT_EQ(bmp.Height(), 4);
}

TEST_F(CellPictureTest, AdjustmentsOnlyWhenNotNeutral) {
    const TFastDIB original = Plain(3, 3, MakePixel(200, 100, 50));
    TFastDIB bmp = original;
    // Default settings and a gamma of 0 must both leave the pixels untouched.
    AdjustCellPicture(bmp, s); // all neutral
    EXPECT_EQ(bmp, original);
    s.Gamma = 0.0; // no table for gamma 0
    AdjustCellPicture(bmp, s);
    EXPECT_EQ(bmp, original);

    s.Grayscale = true;
    AdjustCellPicture(bmp, s);
    // (299 * 200 + 587 * 100 + 114 * 50) / 1000 = 124200 / 1000 = 124 in integer division.
    const int g = (299 * 200 + 587 * 100 + 114 * 50) / 1000;
    EXPECT_TRUE(AllPixels(bmp, MakePixel(g, g, g)));

    bmp = original;
    s.Grayscale = false;
    s.ColorR = 10;
    s.ColorB = -60;
    AdjustCellPicture(bmp, s);
    // Red 200 + 10 = 210; blue 50 - 60 = -10 is clamped to 0; green keeps 100.
    EXPECT_TRUE(AllPixels(bmp, MakePixel(210, 100, 0)));
}

// Every setting is set away from its default so that each one shows up in the name's tail.
TEST_F(CellPictureTest, CacheFileNamesCarryEverySetting) {
    s.CellWidth = 40;
    s.CellHeight = 30;
    s.Crop = true;
    s.CropMode = 3;
    s.Antialias = 2;
    s.Gamma = 0.75;
    s.Lightness = -5;
    s.ColorR = 7;
    s.ColorG = 8;
    s.ColorB = 9;
    s.CellModificationType = 2;
    const std::string name = PictureCacheFileName({"a.jpg", "b.jpg"}, true, s);
    // No separator between crop and crop mode, nor between lightness and red.
    const std::string tail = "_40_30_13_2_0_255_0_0.75_-57_8_9_0_2.mem";
    ASSERT_GE(name.size(), tail.size());
    EXPECT_EQ(name.substr(name.size() - tail.size()), tail);
    EXPECT_EQ(name.rfind("img_", 0), 0u);
    // The list and the multi-resolution switch make different names.
    EXPECT_NE(name, PictureCacheFileName({"a.jpg", "b.jpg"}, false, s));
    EXPECT_NE(name, PictureCacheFileName({"a.jpg"}, true, s));
    s.Gamma = 1.0;
    // A gamma of 1.0 is written as "1", directly followed by the lightness "_-5".
    EXPECT_NE(PictureCacheFileName({"a.jpg"}, true, s).find("_1_-5"), std::string::npos);

    // The single-picture name starts with the file's base name without its folder; the trailing 5
    // matches the third argument.
    const std::string single = SinglePictureCacheName("/pics/x/photo.png", s, 5);
    EXPECT_EQ(single.rfind("img_single_photo.png_", 0), 0u);
    EXPECT_NE(single.find("_40_30_1_3_5.mem.jpg"), std::string::npos);
}

// A 2000 x 1000 PNG is twenty times the 100-pixel cell width, which is large enough to get a JPEG
// copy in the cache folder.
TEST_F(CellPictureTest, LargePicturesGetACellSizedJpegCopyThatIsReadNextTime) {
    s.CellWidth = s.CellHeight = 100;
    const std::string png = folder_ / "big.png";
    ASSERT_TRUE(SavePng(Plain(2000, 1000, MakePixel(30, 120, 200)), png));
    TFastDIB first;
    ASSERT_TRUE(PrepareCellPicture(png, first, s, 0));
    const std::vector<std::string> copies = CacheFiles("img_single_big.png_");
    ASSERT_EQ(copies.size(), 1u);
    // No file starting with "." may remain, so the temporary name must be gone after the rename.
    EXPECT_EQ(CacheFiles(".").size(), 0u); // written under a hidden temporary name and renamed
    TFastDIB copy;
    ReadImage(copies[0], copy);
    EXPECT_EQ(copy.Width(), 100);

    // The copy is what the next preparation reads.
    ASSERT_TRUE(SaveJpeg(Plain(100, 100, kRed), 98, copies[0]));
    TFastDIB second;
    ASSERT_TRUE(PrepareCellPicture(png, second, s, 0));
    EXPECT_GT(PixelR(test::At(second, 50, 50)), 240);
    EXPECT_LT(PixelB(test::At(second, 50, 50)), 20);

    // Pictures not much larger than the cell get no copy.
    const std::string small = Write("small.bmp", Plain(300, 300, kGreen));
    ASSERT_TRUE(PrepareCellPicture(small, second, s, 0));
    EXPECT_EQ(CacheFiles("img_single_small").size(), 0u);
}

// Each 10 x 10 cell counts 10 * 10 * 3 = 300 bytes. Four pictures make 1200, over the 1000-byte
// limit, yet all four stay because eviction only happens on a later miss.
TEST_F(CellPictureTest, MemoryCacheEvictsTheOldestOnePerMiss) {
    // 10 x 10 cells count 300 bytes; a limit of 1 (thousand bytes) holds four before evicting.
    s.CellWidth = s.CellHeight = 10;
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) files.push_back(Write("p" + std::to_string(i) + ".bmp", Plain(10, 10, MakePixel(i, 0, 0))));
    TCellPictureCache cache(s, 1, false);
    for (int i = 0; i < 4; ++i) ASSERT_NE(cache.CachedCellPicture(files[std::size_t(i)]), nullptr);
    EXPECT_EQ(cache.Count(), 4);
    EXPECT_EQ(cache.ByteCount(), 1200);
    // A hit neither prepares the picture again nor makes it younger; files[0] is still the oldest
    // and is evicted next.
    const TFastDIB* hit = cache.CachedCellPicture(files[0]);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(AllPixels(*hit, MakePixel(0, 0, 0)));
    EXPECT_EQ(cache.Prepared(), 4);
    // 1000 < 1200: the next miss removes the oldest first.
    ASSERT_NE(cache.CachedCellPicture(files[4]), nullptr);
    EXPECT_EQ(cache.Names(), (std::vector<std::string>{files[1], files[2], files[3], files[4]}));
    EXPECT_EQ(cache.ByteCount(), 1200);
    ASSERT_NE(cache.CachedCellPicture(files[5]), nullptr);
    EXPECT_FALSE(cache.Holds(files[1]));
    EXPECT_EQ(cache.Count(), 4);
}

// A persistent cache file image: count, names text, entries, end marker.
std::string CacheFileBytes(std::int32_t count, const std::vector<std::string>& names,
                           const std::vector<std::vector<std::uint8_t>>& entries, bool marker = true) {
    std::string out;
    const auto put = [&](std::int32_t v) {
        // Bytes are written low first. Going through uint32 keeps the shifts on an unsigned value
        // when v is negative.
        const std::uint32_t u = std::uint32_t(v);
        for (int i = 0; i < 4; ++i) out.push_back(char(std::uint8_t(u >> (8 * i))));
    };
    std::string text;
    for (const std::string& n : names) text += n + "\r\n";
    put(count);
    put(std::int32_t(text.size()));
    out += text;
    for (const auto& e : entries) {
        put(std::int32_t(e.size()));
        out.append(reinterpret_cast<const char*>(e.data()), e.size());
    }
    if (marker) {
        put(kPictureCacheEndMarker);
        // The checksum block the program writes, over the bytes as they stand.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data());
        // The sum covers everything from the count through the end marker; the tag and the sum
        // itself are not included.
        const std::uint32_t sum = TChecksum::Of(bytes, out.size());
        out.append(kImageLChecksumTag, 4);
        put(std::int32_t(sum));
    }
    return out;
}

std::vector<std::uint8_t> BmpStream(const TFastDIB& bmp) {
    std::vector<std::uint8_t> stream;
    SaveBmpToStream(bmp, stream);
    return stream;
}

// A 1 x 1 cell makes each entry tiny, and a limit of 1,000,000 thousand bytes keeps byte counting
// out of the way, so only the entry limit can cause an eviction.
TEST_F(CellPictureTest, EntryLimitEvictsAboveTenThousand) {
    s.CellWidth = s.CellHeight = 1;
    std::vector<std::string> names;
    std::vector<std::vector<std::uint8_t>> entries;
    const auto pixel = BmpStream(Plain(1, 1, kRed));
    for (int i = 0; i <= kPictureCacheMaxEntries; ++i) {
        names.push_back("n" + std::to_string(i));
        entries.push_back(pixel);
    }
    const std::string path = folder_ / "many.mem";
    test::WriteBytes(path, CacheFileBytes(std::int32_t(names.size()), names, entries));
    TCellPictureCache cache(s, 1'000'000, false);
    // Loading accepts one entry more than kPictureCacheMaxEntries. The next miss then evicts the
    // oldest, n0, and the count stays at the maximum plus one.
    ASSERT_TRUE(cache.LoadPictureCache(path));
    EXPECT_EQ(cache.Count(), kPictureCacheMaxEntries + 1);
    const std::string file = Write("one.bmp", Plain(1, 1, kGreen));
    ASSERT_NE(cache.CachedCellPicture(file), nullptr);
    EXPECT_FALSE(cache.Holds("n0"));
    EXPECT_TRUE(cache.Holds("n1"));
    EXPECT_EQ(cache.Count(), kPictureCacheMaxEntries + 1);
}

TEST_F(CellPictureTest, PersistentCacheRoundTripAndWriteRules) {
    s.CellWidth = s.CellHeight = 4;
    std::vector<std::string> files;
    for (int i = 0; i < 25; ++i) files.push_back(Write("c" + std::to_string(i) + ".bmp", Plain(4, 4, MakePixel(i * 9, 1, 2))));
    const std::string path = cache_ + "img_test.mem";
    {
        TCellPictureCache cache(s, 100000, false);
        // Nineteen pictures fall short of the twenty that a save requires, so no file is even
        // created.
        for (int i = 0; i < 19; ++i) cache.CachedCellPicture(files[std::size_t(i)]);
        EXPECT_FALSE(cache.SavePictureCache(path)); // fewer than 20 pictures
        EXPECT_FALSE(FileExists(path));
        for (int i = 19; i < 25; ++i) cache.CachedCellPicture(files[std::size_t(i)]);
        EXPECT_TRUE(cache.SavePictureCache(path));
        // The file now exists, so a second save is refused rather than replacing it.
        EXPECT_FALSE(cache.SavePictureCache(path)); // never overwritten
    }
    TCellPictureCache loaded(s, 100000, false);
    ASSERT_TRUE(loaded.LoadPictureCache(path));
    // Names come back in the order they were cached. Picture 7 holds red 7 * 9 = 63.
    EXPECT_EQ(loaded.Names(), files);
    const TFastDIB* p = loaded.CachedCellPicture(files[7]);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllPixels(*p, MakePixel(63, 1, 2)));
    EXPECT_EQ(loaded.Prepared(), 0); // nothing decoded

    // More than 20,000,000 bytes are not written.
    TCellPictureSettings big = s;
    // 1000 * 1000 * 3 = 3,000,000 bytes per picture. Twenty-one pictures count 63,000,000, well
    // over the save limit, while the 1,000,000 thousand-byte memory limit evicts none of them.
    big.CellWidth = big.CellHeight = 1000; // 3,000,000 bytes counted per picture
    TCellPictureCache large(big, 1'000'000, false);
    for (int i = 0; i < 7; ++i) large.CachedCellPicture(files[std::size_t(i)]);
    for (int i = 7; i < 21; ++i) large.CachedCellPicture(files[std::size_t(i)]);
    EXPECT_GT(large.ByteCount(), kPictureCacheMaxSavedBytes);
    EXPECT_FALSE(large.SavePictureCache(cache_ + "img_large.mem"));
}

TEST_F(CellPictureTest, DamagedPersistentCacheIsRefused) {
    s.CellWidth = s.CellHeight = 4;
    const auto good = BmpStream(Plain(4, 4, kGreen));
    std::vector<std::string> names;
    std::vector<std::vector<std::uint8_t>> entries;
    for (int i = 0; i < 30; ++i) {
        names.push_back("f" + std::to_string(i));
        entries.push_back(good);
    }
    std::vector<std::vector<std::uint8_t>> oversized = entries;
    oversized[3] = BmpStream(Plain(5, 4, kGreen)); // another cell size
    std::vector<std::vector<std::uint8_t>> broken = entries;
    broken[5].assign(broken[5].size(), 0x41);       // not a BMP
    const std::string whole = CacheFileBytes(30, names, entries);

    std::string changedPixel = whole, changedName = whole;
    // The file ends with the last entry followed by 12 bytes (end marker, tag and sum). An offset
    // of 40 back from the end therefore lands 28 bytes before the end of the last picture.
    changedPixel[whole.size() - 40] ^= 0x10; // inside the last picture, checksum left as it was
    // Bytes 0..7 hold the two lengths, so byte 8 is the first character of the names text.
    changedName[8] = 'g';                    // "f0" -> "g0"
    // A file whose checksum matches but whose contents fail a check is refused whole: a
    // cache is used entirely or not at all.
    struct Case {
        const char* what;
        std::string bytes;
        int expected; // entries loaded
    } cases[] = {
        {"intact", whole, 30},
        {"30 names but a count of 31", CacheFileBytes(31, names, entries), 0},
        {"names text longer than the file", CacheFileBytes(30, names, {}, false).substr(0, 60), 0},
        {"a picture of another size", CacheFileBytes(30, names, oversized), 0},
        {"a damaged picture", CacheFileBytes(30, names, broken), 0},
        {"cut short", whole.substr(0, whole.size() - 3 * (good.size() + 4)), 0},
        {"a changed pixel", changedPixel, 0},
        {"a changed name", changedName, 0},
        {"without its checksum", whole.substr(0, whole.size() - 8), 0},
        {"empty", "", 0},
    };
    // An entry claiming more than 5,000,000 bytes.
    {
        // Two good entries follow the header, then a size field one above kPictureCacheMaxStored,
        // copied in host byte order, and 100 zero bytes. The size alone must cause the refusal,
        // since the bytes behind it could never fill it.
        std::string forged = CacheFileBytes(30, names, {entries.begin(), entries.begin() + 2}, false);
        const std::int32_t huge = kPictureCacheMaxStored + 1;
        char b[4];
        std::memcpy(b, &huge, 4);
        forged.append(b, 4);
        forged.append(100, '\0');
        cases[9] = {"an entry above 5,000,000 bytes", forged, 0};
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_ / "damaged.mem";
        test::WriteBytes(path, c.bytes);
        TCellPictureCache cache(s, 100000, false);
        // Loading succeeds exactly when entries were taken. Whatever loaded must still be a
        // picture 4 pixels wide.
        EXPECT_EQ(cache.LoadPictureCache(path), c.expected > 0);
        EXPECT_EQ(cache.Count(), c.expected);
        for (const std::string& n : cache.Names()) {
            const TFastDIB* p = cache.CachedCellPicture(n);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->Width(), 4);
        }
    }
}

TEST_F(CellPictureTest, FailedDecodeIsNotCachedAsNothing) {
    // A file that cannot be read gives the reader's 1 x 1 picture, prepared like any other.
    s.CellWidth = s.CellHeight = 3;
    TCellPictureCache cache(s, 100000, false);
    // The missing file still yields a picture; the reader's 1 x 1 result is resampled up to the 3
    // x 3 cell.
    const TFastDIB* p = cache.CachedCellPicture(folder_ / "missing.jpg");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Width(), 3);
}

TEST_F(CellPictureTest, DecodingAheadGivesTheSamePictures) {
    s.CellWidth = s.CellHeight = 12;
    s.Crop = true;
    s.Sharpen = 1;
    s.CacheFolder.clear(); // the JPEG copies are left out so both caches decode the same files
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i) {
        const std::string path = folder_ / ("photo" + std::to_string(i) + ".jpg");
        ASSERT_TRUE(SaveJpeg(test::Photo(90 + i, 60, i), 90, path));
        files.push_back(path);
    }
    TCellPictureCache plain(s, 100000, false);
    // One and three decoding workers must both give pictures and a name order identical to the
    // plain cache.
    for (const int workers : {1, 3}) {
        TCellPictureCache ahead(s, 100000, true, workers);
        std::vector<TCellPictureCache::TPrefetchItem> items;
        for (const std::string& f : files) items.push_back({f});
        ahead.Prefetch(items);
        for (const std::string& f : files) {
            const TFastDIB a = *plain.CachedCellPicture(f);
            const TFastDIB* b = ahead.CachedCellPicture(f);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(a, *b) << f << ", " << workers << " workers";
        }
        EXPECT_EQ(plain.Names(), ahead.Names());
        // Each of the 40 files is prepared once, either on demand or ahead, never both.
        EXPECT_EQ(ahead.Prepared() + ahead.PreparedAhead(), 40);
    }

    // Private pictures: each file, variant and size is made once and reused.
    TCellPictureCache priv(s, 100000, true);
    std::vector<TCellPictureCache::TPrefetchItem> privItems;
    // Each item asks for variant 1 at 12 x 12 with the last flag set; the same key is then
    // requested three times.
    for (int i = 0; i < 10; ++i) privItems.push_back({files[std::size_t(i)], 1, 12, 12, true});
    priv.Prefetch(privItems);
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 10; ++i) {
            TFastDIB expected;
            ASSERT_TRUE(PrepareCellPicture(files[std::size_t(i)], expected, s, 1));
            const TFastDIB* p = priv.PrivateCellPicture(files[std::size_t(i)], 1, s);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(*p, expected);
        }
    // Thirty requests but only ten preparations: after the first, each private picture comes from
    // the cache.
    EXPECT_EQ(priv.Prepared() + priv.PreparedAhead(), 10);
}

} // namespace
} // namespace tess
