/*
 * Checks TImageL, a list of measured pictures. AddImage samples a bitmap rectangle or a file into
 * a per-item signature: a grid of colours in column order, stored in one shared sample array, plus
 * an average. The tests cover background marking, halved multi-resolution levels, cropping to the
 * cell shape, group lookup and modification variants. AddFiles measures a batch, on one or more
 * threads, and must give the same items in the same order as AddImage called per file and variant.
 * SaveToFile and LoadFromFile round-trip the list through a checksummed cache file, and a refused
 * load must leave the list as it was.
 */
#include "base/Checksum.h"
#include "ImageLTestUtil.h"

#include "engine/EngineOptions.h"
#include "engine/library/U_ImageL.h"
#include "base/Log.h"
#include "patterns/FillingGrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace tess;
using namespace tess::test;

namespace {

// Flag that the list ORs into a sample it judges to be background; the tests expect each such
// sample to equal its pixel with this bit added.
constexpr std::uint32_t kBg = 0x01000000u;

// Collects log lines for the scope of a test.
using LogCapture = TLogCapture;

// Adds one rectangle of a bitmap as a source cell.
void AddRect(TImageL& list, const TFastDIB& bmp, int left, int top, int w, int h, bool background = false) {
    // Passing a bitmap makes AddImage measure that rectangle instead of reading the named file.
    // The fourth argument, false here, skips the group lookup (see
    // GroupOfTheFileFromTheFillingGrid).
    list.AddImage("source", left, background, false, &bmp, top, w, h);
}

} // namespace

// With a grid the same size as the bitmap, each sample is one pixel unchanged, so the order of the
// signature can be read off directly.
TEST(ImageLSignature, SamplesRunColumnByColumnFromTheBottomRowUp) {
    // 3 columns x 2 rows, every pixel different.
    const TFastDIB bmp = Picture(3, 2, [](int x, int y) { return MakePixel(10 * x + 1, 100 + y, 7); });
    TImageL list;
    list.MosaicXCount = 3;
    list.MosaicYCount = 2;
    AddRect(list, bmp, 0, 0, 3, 2);
    ASSERT_EQ(list.Count(), 1);
    const TImageLItem& item = *list.GetItem(0);
    EXPECT_EQ(item.SampleCount, 6u);
    // Bitmap row 0 is the bottom row as displayed (y = 1).
    const std::vector<std::uint32_t> expected = {
        MakePixel(1, 101, 7),  MakePixel(1, 100, 7),  // column 0: bottom, top
        MakePixel(11, 101, 7), MakePixel(11, 100, 7), // column 1
        MakePixel(21, 101, 7), MakePixel(21, 100, 7), // column 2
    };
    EXPECT_EQ(SamplesOf(list, 0), expected);
    // Red averages (1 + 11 + 21) * 2 / 6 = 11 and blue stays 7, so only green needs truncating.
    EXPECT_EQ(item.Average, MakePixel(11, 100, 7)); // (201 / 2 truncated)
    // With background detection off, nothing is left out, so the measured average matches the
    // average.
    EXPECT_EQ(item.MeasuredAverage, item.Average);
    EXPECT_EQ(item.Index, 0);
    // A fresh item starts unassigned, with both working values at -1. Variant is 0 because
    // ImageModification was never set on this list.
    EXPECT_EQ(item.Assigned, -1);
    EXPECT_EQ(item.WorkA, -1);
    EXPECT_EQ(item.Variant, 0);
}

// Picture's y counts from the displayed top. A rectangle with Top 0 and height 1 therefore picks
// the green row, although bitmap rows are stored bottom first.
TEST(ImageLSignature, SourceCellsTakeTheirRectangleFromTheTop) {
    // Left half red, right half: top row green, bottom row blue.
    const TFastDIB bmp = Picture(4, 2, [](int x, int y) {
        if (x < 2) return PixelColour(0xFF0000);
        return y == 0 ? PixelColour(0x00FF00) : PixelColour(0x0000FF);
    });
    TImageL list;
    list.MosaicXCount = 1;
    list.MosaicYCount = 1;
    AddRect(list, bmp, 0, 0, 2, 2);
    AddRect(list, bmp, 2, 0, 2, 1); // the top row of the right half
    AddRect(list, bmp, 2, 1, 2, 1);
    EXPECT_EQ(list.GetItem(0)->Average, 0xFF0000u);
    EXPECT_EQ(list.GetItem(1)->Average, 0x00FF00u);
    EXPECT_EQ(list.GetItem(2)->Average, 0x0000FFu);
    EXPECT_EQ(list.GetItem(1)->Left, 2);
    EXPECT_EQ(list.GetItem(2)->Top, 1);
    // Index is the position the item had when it was appended.
    EXPECT_EQ(list.GetItem(2)->Index, 2);
}

TEST(ImageLSignature, BackgroundFromTheCornersIsMarkedAndLeftOutOfTheAverage) {
    struct Case {
        const char* what;
        PixelColour corner[4]; // BL, BR, TL, TR
        PixelColour inside;
        PixelColour background; // expected
    };
    const Case cases[] = {
        {"white corners", {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, 0xC01010, 0xFFFFFF},
        // d3 (TR, TL) and d4 (TR, BR) are 0: the last equal pair (BR) wins.
        {"bottom left differs", {0x000000, 0xF0F0F0, 0xF0F0F0, 0xF0F0F0}, 0x2080C0, 0xF0F0F0},
        // Only TL and BL are alike (d2 smallest): TL.
        {"left side alike", {0x204060, 0xFF0000, 0x214161, 0x00FF00}, 0x808080, 0x214161},
        // Every pair differs by more than 100: BL stays.
        {"all differ", {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF}, 0x00FF00, 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFastDIB bmp = Plain(3, 3, c.inside);
        // SetPixel and GetPixel take the bitmap row first (row 0 is the displayed bottom), then
        // the column. These four calls therefore fill BL, BR, TL and TR in the order of corner[].
        bmp.SetPixel(0, 0, c.corner[0]);
        bmp.SetPixel(0, 2, c.corner[1]);
        bmp.SetPixel(2, 0, c.corner[2]);
        bmp.SetPixel(2, 2, c.corner[3]);
        TImageL list;
        list.MosaicXCount = 3;
        list.MosaicYCount = 3;
        AddRect(list, bmp, 0, 0, 3, 3, true);
        const std::vector<std::uint32_t> s = SamplesOf(list, 0);
        std::uint64_t sum[3] = {0, 0, 0}, n = 0;
        for (int col = 0; col < 3; ++col) {
            for (int row = 0; row < 3; ++row) {
                const PixelColour p = bmp.GetPixel(row, col);
                // A pixel counts as background when every channel is within 15 of the chosen
                // colour. For "white corners", the four corners are flagged and the average is
                // taken over the five 0xC01010 pixels only.
                const bool near = std::abs(PixelR(p) - PixelR(c.background)) < 15 &&
                                  std::abs(PixelG(p) - PixelG(c.background)) < 15 &&
                                  std::abs(PixelB(p) - PixelB(c.background)) < 15;
                // The index col * 3 + row follows the column-by-column, bottom-up sample order.
                EXPECT_EQ(s[std::size_t(col * 3 + row)], near ? (p | kBg) : p) << col << "," << row;
                if (near) continue;
                sum[0] += PixelR(p), sum[1] += PixelG(p), sum[2] += PixelB(p);
                ++n;
            }
        }
        // Keeps the expected average computable when every pixel is background;
        // AllBackgroundGivesABlackAverage checks that the list gives 0 then.
        n = n ? n : 1;
        EXPECT_EQ(list.GetItem(0)->Average, MakePixel(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)));
    }
}

TEST(ImageLSignature, AllBackgroundGivesABlackAverage) {
    const TFastDIB bmp = Plain(4, 4, 0xFAFAFA);
    TImageL list;
    list.MosaicXCount = 4;
    list.MosaicYCount = 4;
    AddRect(list, bmp, 0, 0, 4, 4, true);
    // Every sample keeps its own colour and gains the flag, so the average has nothing to use and
    // falls to 0.
    for (std::uint32_t s : SamplesOf(list, 0)) EXPECT_EQ(s, 0xFAFAFAu | kBg);
    EXPECT_EQ(list.GetItem(0)->Average, 0u);
}

TEST(ImageLSignature, MultiResolutionAppendsHalvedLevels) {
    struct Case {
        int x, y;
        int samples;
    };
    // Each level halves both counts with truncation. 20 x 20 gives 400 + 100 (10 x 10) + 25 (5 x
    // 5) + 4 (2 x 2) = 529. 12 x 30 adds 6 x 15 and 3 x 7. In these cases 8 x 20 gets no extra
    // level at all.
    const Case cases[] = {{20, 20, 529}, {8, 20, 160}, {9, 9, 81 + 16 + 4}, {12, 30, 360 + 6 * 15 + 3 * 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
        TImageL list;
        list.MultiResolution = true;
        list.MosaicXCount = c.x;
        list.MosaicYCount = c.y;
        // ExpectedSampleCount depends only on the grid and MultiResolution, so it can be asked
        // before any item exists.
        EXPECT_EQ(list.ExpectedSampleCount(), c.samples);
        const TFastDIB bmp = Plain(c.x, c.y, 0x336699);
        AddRect(list, bmp, 0, 0, c.x, c.y);
        const std::vector<std::uint32_t> s = SamplesOf(list, 0);
        ASSERT_EQ(int(s.size()), c.samples);
        for (std::uint32_t v : s) EXPECT_EQ(v, 0x336699u); // a plain picture stays plain at every level
        list.MultiResolution = false;
        // Turning MultiResolution off drops the levels from the expected count but not from items
        // already measured.
        EXPECT_EQ(list.ExpectedSampleCount(), c.x * c.y);
    }
}

TEST(ImageLSignature, LevelsFollowTheGridInColumnOrder) {
    // Left half black, right half white: every level's left columns dark, right ones light.
    const TFastDIB bmp = Picture(16, 16, [](int x, int) { return x < 8 ? PixelColour(0) : PixelColour(0xFFFFFF); });
    TImageL list;
    list.MultiResolution = true;
    list.MosaicXCount = 16;
    list.MosaicYCount = 16;
    AddRect(list, bmp, 0, 0, 16, 16);
    const std::vector<std::uint32_t> s = SamplesOf(list, 0);
    // 16 x 16 halves to 8 x 8, 4 x 4 and 2 x 2, appended in that order after the full grid.
    ASSERT_EQ(s.size(), std::size_t(256 + 64 + 16 + 4));
    // The 8 x 8 level, 8 samples per column: black on the left, white on the right, the two
    // middle columns blurred by the filter.
    for (int row = 0; row < 8; ++row) {
        // Level samples are laid out like the full grid: offset 256, then column * 8 + row.
        for (int col : {0, 1, 2}) EXPECT_EQ(s[std::size_t(256 + col * 8 + row)], 0u) << col << "," << row;
        for (int col : {5, 6, 7}) EXPECT_EQ(s[std::size_t(256 + col * 8 + row)], 0xFFFFFFu) << col << "," << row;
        EXPECT_LT(s[std::size_t(256 + 3 * 8 + row)], 0x808080u);
        EXPECT_GT(s[std::size_t(256 + 4 * 8 + row)], 0x808080u);
    }
    // The 4 x 4 level starts after it; its first column is black.
    EXPECT_EQ(s[256 + 64], 0u);
    // Index 12 of the 4 x 4 level is column 3, row 0, on the white side.
    EXPECT_EQ(s[256 + 64 + 12], 0xFFFFFFu);
}

TEST(ImageLCrop, RectanglesForEveryCropMode) {
    struct Case {
        int pw, ph, cw, ch, mode;
        imagel::TCropRect r;
    };
    // A 40 x 40 cell on a 300 x 400 picture leaves 100 spare rows, and the mode places the crop in
    // them: 0 gives Y 50, 1 gives 0, 2 gives 25, 3 gives 100, 4 gives 75. The 100 spare columns of
    // 400 x 300 are centred (X 50) in modes 0, 1 and 3. A 1 x 1000 cell on 100 x 100 still keeps a
    // width of 1.
    const Case cases[] = {
        {400, 300, 40, 40, 0, {50, 0, 300, 300}},  {400, 300, 40, 40, 1, {50, 0, 300, 300}},
        {400, 300, 40, 40, 3, {50, 0, 300, 300}},  {300, 400, 40, 40, 0, {0, 50, 300, 300}},
        {300, 400, 40, 40, 1, {0, 0, 300, 300}},   {300, 400, 40, 40, 2, {0, 25, 300, 300}},
        {300, 400, 40, 40, 3, {0, 100, 300, 300}}, {300, 400, 40, 40, 4, {0, 75, 300, 300}},
        {300, 400, 60, 20, 0, {0, 150, 299, 99}} /* 60 / 0.2 falls just short of 300 */, {100, 100, 1, 1000, 0, {49, 0, 1, 100}},
        {0, 0, 30, 20, 0, {-15, -10, 30, 20}},
    };
    for (const Case& c : cases) {
        // CropRectFor takes the picture size, the cell size and the mode, and returns X, Y, W and
        // H in picture pixels.
        const imagel::TCropRect r = imagel::CropRectFor(c.pw, c.ph, c.cw, c.ch, c.mode);
        EXPECT_EQ(r.X, c.r.X) << c.pw << "x" << c.ph << " mode " << c.mode;
        EXPECT_EQ(r.Y, c.r.Y) << c.pw << "x" << c.ph << " mode " << c.mode;
        EXPECT_EQ(r.W, c.r.W) << c.pw << "x" << c.ph << " mode " << c.mode;
        EXPECT_EQ(r.H, c.r.H) << c.pw << "x" << c.ph << " mode " << c.mode;
    }
}

TEST(ImageLCrop, CellImagesAreCroppedToTheCellsShapeBeforeShrinking) {
    ScratchFolder dir;
    // 400 x 300: 50-pixel red bands left and right, green in the middle.
    const std::string file = WriteBmp(dir / "wide.bmp", Picture(400, 300, [](int x, int) {
                                          return x < 50 || x >= 350 ? PixelColour(0xFF0000) : PixelColour(0x00FF00);
                                      }));
    TImageL whole, cropped;
    for (TImageL* l : {&whole, &cropped}) {
        l->MosaicXCount = 4;
        l->MosaicYCount = 4;
        l->CellWidth = 40;
        l->CellHeight = 40;
    }
    // Crop affects only what is sampled. The 300 x 300 square at X 50 drops both 50-pixel red
    // bands, so the cropped average is pure green.
    cropped.Crop = true;
    // A null bitmap makes AddImage read the file named by the first argument.
    whole.AddImage(file, 0, false, false, nullptr, 0, 0, 0);
    cropped.AddImage(file, 0, false, false, nullptr, 0, 0, 0);
    EXPECT_EQ(cropped.GetItem(0)->Average, 0x00FF00u);
    EXPECT_NE(whole.GetItem(0)->Average, 0x00FF00u);
    // The rectangle and aspect describe the whole picture either way.
    for (const TImageL* l : {&whole, &cropped}) {
        EXPECT_EQ(l->GetItem(0)->Width, 400);
        EXPECT_EQ(l->GetItem(0)->Height, 300);
        // 400 * 100 / 300 truncates to 133.
        EXPECT_EQ(l->GetItem(0)->AspectPercent, 133);
    }
}

TEST(ImageLFiles, UnreadableFilesAreMeasuredAsOnePixel) {
    ScratchFolder dir;
    LogCapture log;
    TImageL list;
    // A file that cannot be read is still appended as a 1 x 1 item with a full signature. The
    // failure goes to the log with the file name, not to an exception.
    list.AddImage(dir / "missing.jpg", 0, false, false, nullptr, 0, 0, 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->Width, 1);
    EXPECT_EQ(list.GetItem(0)->Height, 1);
    EXPECT_EQ(list.GetItem(0)->AspectPercent, 100);
    EXPECT_EQ(list.GetItem(0)->SampleCount, 9u);
    EXPECT_TRUE(log.Has("missing.jpg"));
}

TEST(ImageLFiles, GroupOfTheFileFromTheFillingGrid) {
    ScratchFolder dir;
    const std::string a = WriteBmp(dir / "a.bmp", Plain(4, 4, 0x102030));
    const std::string b = WriteBmp(dir / "b.bmp", Plain(4, 4, 0x102030));
    TFillingGrid grid(2, 2);
    grid.GroupLists[2] = {b};
    // Called after GroupLists is edited and before the list looks up any file.
    grid.RecomputeGroupsDefined();
    TImageL list;
    list.GroupSource = &grid;
    list.AddImage(a, 0, false, true, nullptr, 0, 0, 0);
    list.AddImage(b, 0, false, true, nullptr, 0, 0, 0);
    list.AddImage(b, 0, false, false, nullptr, 0, 0, 0);
    EXPECT_EQ(list.GetItem(0)->Group, 0);
    // Only b is listed in the grid, so only b gets a nonzero group when the fourth argument asks
    // for the lookup.
    EXPECT_EQ(list.GetItem(1)->Group, 4);
    EXPECT_EQ(list.GetItem(2)->Group, 0); // lookup off
}

TEST(ImageLVariants, IdsPerModificationTypeInOrder) {
    for (int type = -1; type <= 13; ++type) {
        // For every type from -1 to 13, each file yields its unmodified item plus one item per id.
        EXPECT_EQ(int(CellVariantIds(type).size()) + 1, VariantsPerFileFor(type)) << type;
    }
    EXPECT_EQ(CellVariantIds(5), (std::vector<int>{1, 5, 6, 7, 8, 9}));
    EXPECT_EQ(CellVariantIds(6), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(CellVariantIds(10).back(), 64);
    EXPECT_EQ(CellVariantIds(11).front(), 135);
    EXPECT_EQ(CellVariantIds(12).back(), 154);
}

TEST(ImageLVariants, EveryFileIsFollowedByItsVariants) {
    ScratchFolder dir;
    // Left half red, right half blue: the mirror swaps them.
    const std::string a = WriteBmp(dir / "a.bmp", Picture(8, 4, [](int x, int) { return x < 4 ? PixelColour(0xFF0000) : PixelColour(0x0000FF); }));
    const std::string b = WriteBmp(dir / "b.bmp", Picture(4, 8, [](int, int y) { return y < 4 ? PixelColour(0x00FF00) : PixelColour(0); }));
    TImageL list;
    list.MosaicXCount = 2;
    list.MosaicYCount = 2;
    // Type 3 has four ids, so each file becomes five items with Variant 0 to 4, and Index runs on
    // across files.
    list.CellModificationType = 3;
    TMeasureFilesOptions o;
    o.Threads = 1;
    ASSERT_TRUE(list.AddFiles({a, b}, CellVariantIds(3), o));
    ASSERT_EQ(list.Count(), 10);
    const int variants[] = {0, 1, 2, 3, 4};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(list.Name(i), i < 5 ? a : b);
        EXPECT_EQ(list.GetItem(i)->Variant, variants[i % 5]);
        EXPECT_EQ(list.GetItem(i)->Index, i);
    }
    // Column 0 of the plain picture is red, of the mirror blue (blurred by the shrinking).
    EXPECT_GT(PixelR(SamplesOf(list, 0)[0]), 3 * PixelB(SamplesOf(list, 0)[0]));
    EXPECT_GT(PixelB(SamplesOf(list, 1)[0]), 3 * PixelR(SamplesOf(list, 1)[0]));
    // A quarter turn swaps width and height.
    EXPECT_EQ(list.GetItem(5)->AspectPercent, 50);
    EXPECT_EQ(list.GetItem(6)->AspectPercent, 50);
    EXPECT_EQ(list.GetItem(7)->AspectPercent, 200);
    EXPECT_EQ(list.GetItem(8)->AspectPercent, 50);
    // The shared last-image cache ends holding the last file measured.
    EXPECT_EQ(list.LastImageCache().FileName, b);
}

TEST(ImageLVariants, ParallelMeasuringGivesTheItemsOfMeasuringInOrder) {
    ScratchFolder dir;
    std::vector<std::string> files;
    for (int i = 0; i < 9; ++i) {
        // JPEGs (shrunk while decoding), a BMP above 200 pixels (cached at half size), and
        // small BMPs.
        const std::string stem = dir / ("p" + std::to_string(i));
        if (i % 3 == 0) {
            files.push_back(WriteJpeg(stem + ".jpg", Photo(320, 240, i)));
        } else if (i % 3 == 1) {
            files.push_back(WriteBmp(stem + ".bmp", Photo(260, 220, i)));
        } else {
            files.push_back(WriteBmp(stem + ".bmp", Photo(30, 50, i)));
        }
    }
    // Duplicates in both adjacent and separated positions, plus a missing file, must give the same
    // items as measuring each entry on its own.
    files.insert(files.begin() + 2, files[1]); // an adjacent duplicate of a picture cached at half size
    files.push_back(dir / "missing.png");
    files.push_back(files[1]);

    struct Case {
        int type;
        bool background, multi;
        int x, y;
        bool crop;
    };
    const Case cases[] = {{0, false, false, 5, 5, false}, {6, true, true, 9, 9, false}, {1, false, false, 4, 3, true},
                          {12, true, false, 3, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        auto setUp = [&](TImageL& l) {
            l.MosaicXCount = c.x;
            l.MosaicYCount = c.y;
            l.CellModificationType = c.type;
            l.MultiResolution = c.multi;
            l.Crop = c.crop;
            l.CellWidth = 30;
            l.CellHeight = 20;
        };
        const std::vector<int> ids = CellVariantIds(c.type);
        TImageL reference;
        setUp(reference);
        for (const std::string& f : files) {
            // Reset before each file's unmodified item, since the inner loop leaves the last id
            // set.
            reference.ImageModification = 0;
            reference.AddImage(f, 0, c.background, true, nullptr, 0, 0, 0);
            for (int id : ids) {
                reference.ImageModification = id;
                reference.AddImage(f, 0, c.background, true, nullptr, 0, 0, 0);
            }
        }
        const std::string lastCached = reference.LastImageCache().FileName;
        for (int threads : {1, 2, 3}) {
            TImageL list;
            setUp(list);
            TMeasureFilesOptions o;
            // AddFiles takes background detection from the options, where AddImage takes it as an
            // argument.
            o.BackgroundDetection = c.background;
            o.Threads = threads;
            ASSERT_TRUE(list.AddFiles(files, ids, o));
            ExpectSameItems(reference, list, std::to_string(threads) + " threads");
            // The cache's last file name is only compared when the type has variants.
            if (!ids.empty()) {
                EXPECT_EQ(list.LastImageCache().FileName, lastCached);
            }
        }
    }
}

TEST(ImageLVariants, CheckpointEveryFiveFilesCanStop) {
    ScratchFolder dir;
    std::vector<std::string> files;
    for (int i = 0; i < 23; ++i) files.push_back(WriteBmp(dir / ("f" + std::to_string(i) + ".bmp"), Photo(12, 12, i)));
    for (int threads : {1, 2}) {
        std::vector<int> seen;
        TImageL list;
        TMeasureFilesOptions o;
        o.Threads = threads;
        // Called with the index of the next file every five files. Returning true stops the batch,
        // so the files from index 15 on are never measured.
        o.Checkpoint = [&](int i) {
            seen.push_back(i);
            return i == 15;
        };
        // A stopped batch makes AddFiles return false but keeps the items already added.
        EXPECT_FALSE(list.AddFiles(files, {1}, o));
        EXPECT_EQ(seen, (std::vector<int>{0, 5, 10, 15}));
        // Files 0 to 14, each with its single variant, give 15 * 2 = 30 items, the same for one or
        // two threads.
        EXPECT_EQ(list.Count(), 30); // 15 files with one variant each
    }
}

TEST(ImageLList, NamesRemoveAndOutOfRange) {
    TImageL list;
    list.Append("a");
    list.Append("b");
    list.Append("a");
    // Out-of-range indexes give nullptr and an empty name, and SetName on them changes nothing.
    EXPECT_EQ(list.GetItem(3), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(list.Name(7), "");
    list.SetName(7, "x");
    list.SetName(1, "c");
    EXPECT_EQ(list.Name(1), "c");
    // After the rename the names are a, c, a. Only the first "a" is removed, and the remaining one
    // keeps its original Index 2 instead of being renumbered.
    list.RemoveImage("a");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Name(0), "c");
    EXPECT_EQ(list.GetItem(1)->Index, 2);
    list.RemoveImage("zzz");
    EXPECT_EQ(list.Count(), 2);
}

TEST(ImageLList, SignaturesShareOneArrayAtAFixedStride) {
    const TFastDIB bmp = Photo(6, 6, 3);
    TImageL list;
    list.MosaicXCount = 3;
    list.MosaicYCount = 3;
    for (int i = 0; i < 4; ++i) AddRect(list, bmp, i, 0, 2, 2);
    // A 3 x 3 grid gives a stride of 9 samples, and item i starts at 9 * i in one array.
    EXPECT_EQ(list.SampleStride(), 9u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.Samples(i), list.SampleData() + 9 * i);
    // A later, larger grid widens the stride and keeps what was measured.
    const std::vector<std::uint32_t> first = SamplesOf(list, 0);
    // Widening the grid to 4 x 3 moves the stride to 12. The samples already measured are copied
    // over, and only later items get 12.
    list.MosaicXCount = 4;
    AddRect(list, bmp, 0, 0, 6, 6);
    EXPECT_EQ(list.SampleStride(), 12u);
    EXPECT_EQ(SamplesOf(list, 0), first);
    EXPECT_EQ(list.GetItem(4)->SampleCount, 12u);
}

TEST(ImageLList, ConstructorAndDestructorResetTheSharedLastImageCache) {
    TLastImageCache shared;
    shared.FileName = "x.jpg";
    shared.Bitmap = TFastDIB(5, 5, 24);
    TImageL other(&shared);
    {
        TImageL list(&shared);
        EXPECT_EQ(&list.LastImageCache(), &shared);
        // Constructing a list on the shared cache empties it: no file name and a 1-pixel bitmap.
        EXPECT_EQ(shared.FileName, "");
        EXPECT_EQ(shared.Bitmap.Width(), 1);
        shared.FileName = "y.jpg";
        // Both lists point at the same cache, so a change made through one is seen by the other.
        EXPECT_EQ(other.LastImageCache().FileName, "y.jpg"); // one cache for the render's lists
    }
    // The list's destructor resets the shared cache again, even though other still uses it.
    EXPECT_EQ(shared.FileName, "");
    // A list without a shared cache keeps its own.
    TImageL alone;
    EXPECT_NE(&alone.LastImageCache(), &shared);
}

// ---- Cache files ----------------------------------------------------------------------

namespace {

// A list of three measured source cells with grid 3 x 2.
void FillSample(TImageL& list) {
    // A 3 x 2 grid gives six samples per item. The third rectangle is 3 x 3 and is shrunk to that
    // grid.
    list.MosaicXCount = 3;
    list.MosaicYCount = 2;
    const TFastDIB bmp = Photo(9, 4, 5);
    AddRect(list, bmp, 0, 0, 3, 2);
    // The second item is measured with background detection and the third with ImageModification
    // 7, so its Variant is 7.
    AddRect(list, bmp, 3, 2, 3, 2, true);
    list.ImageModification = 7;
    AddRect(list, bmp, 6, 1, 3, 3);
    list.SetName(1, "second name");
    list.GetItem(2)->UseCount = 4;
    list.GetItem(2)->Group = 3;
}

// Reads a little-endian 32-bit value from the saved bytes.
std::uint32_t Le32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}
void SetLe32(std::string& b, std::size_t at, std::uint32_t v) {
    // Writes v as four little-endian bytes, overwriting the string in place.
    for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = char(v >> (8 * k));
}

} // namespace

TEST(ImageLCache, CrcAndFileName) {
    // The standard check value 0xCBF43926 without the final inversion.
    EXPECT_EQ(CacheCrc("123456789"), std::int32_t(0x340BC6D9));
    // With an initial value of all ones and no bytes to process, the result stays 0xFFFFFFFF,
    // which is -1.
    EXPECT_EQ(CacheCrc(""), -1);
}

TEST(ImageLCache, RoundTripKeepsEveryFieldInTheFileLayout) {
    ScratchFolder dir;
    TImageL list;
    FillSample(list);
    // The arguments after the path are the identifier, the group size and the expected count.
    // SaveToFile writes the identifier remembered here into the first header word.
    ASSERT_FALSE(list.LoadFromFile(dir / "none.mem", -55, 1, 3)); // remembers the identifier
    ASSERT_TRUE(list.SaveToFile(dir / "c.mem"));
    // A successful save leaves no ".tmp" file beside the target.
    EXPECT_FALSE(std::filesystem::exists(dir / "c.mem.tmp"));

    const std::string b = ReadBytes(dir / "c.mem");
    // Header, then "source" (6), "second name" (11), "source" (6), each with 49 + 6 * 4 bytes.
    EXPECT_EQ(b.size(), 16u + 3 * (4 + 49 + 24) + 6 + 11 + 6 + 4 + 8);
    EXPECT_EQ(std::int32_t(Le32(b, 0)), -55);
    EXPECT_EQ(Le32(b, 4), 3u);
    EXPECT_EQ(Le32(b, 8), 2u);
    EXPECT_EQ(Le32(b, 12), 3u);
    EXPECT_EQ(Le32(b, 16), 6u);
    EXPECT_EQ(b.substr(20, 6), "source");
    // The first record starts after the header (16), the name length (4) and "source" (6).
    const std::size_t rec = 26; // the first record
    EXPECT_EQ(Le32(b, rec + 0), 0u);                     // Index
    EXPECT_EQ(std::int32_t(Le32(b, rec + 4)), -1);       // Assigned
    // SampleCount is a little-endian 16-bit field at offset 12 of the record.
    EXPECT_EQ(std::uint8_t(b[rec + 12]), 6);             // SampleCount
    const std::uint32_t avg = list.GetItem(0)->Average;  // blue, green, red
    // The average is stored as blue, green, red from offset 26.
    EXPECT_EQ(std::uint8_t(b[rec + 26]), avg & 255);
    EXPECT_EQ(std::uint8_t(b[rec + 28]), (avg >> 16) & 255);
    EXPECT_EQ(std::int32_t(Le32(b, rec + 32)), -1);      // working value
    EXPECT_EQ(Le32(b, rec + 49), SamplesOf(list, 0)[0]); // samples follow the record
    EXPECT_EQ(Le32(b, b.size() - 12), 12345678u);
    // Then the checksum block: "TSUM" and the CRC-32 of every byte before it.
    EXPECT_EQ(b.substr(b.size() - 8, 4), "TSUM");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(b.data());
    EXPECT_EQ(Le32(b, b.size() - 4), TChecksum::Of(bytes, b.size() - 8));

    TImageL back;
    back.MosaicXCount = 3;
    back.MosaicYCount = 2;
    // Loading needs the same identifier, group size and expected count as the file, and a list
    // whose grid matches the saved one.
    ASSERT_TRUE(back.LoadFromFile(dir / "c.mem", -55, 1, 3));
    ExpectSameItems(list, back, "round trip");
    EXPECT_EQ(back.GetItem(2)->Variant, 7);
    EXPECT_EQ(back.GetItem(2)->UseCount, 4);
    EXPECT_EQ(back.GetItem(2)->Top, 1);
}

TEST(ImageLCache, EveryRefusalLeavesTheListAsItWas) {
    ScratchFolder dir;
    TImageL source;
    FillSample(source);
    source.LoadFromFile(dir / "none.mem", 99, 1, 3);
    ASSERT_TRUE(source.SaveToFile(dir / "good.mem"));
    const std::string good = ReadBytes(dir / "good.mem");
    // Same offset as rec above: 16 + 4 + 6.
    const std::size_t firstRecord = 16 + 4 + 6;

    // Each edit is made to the records, and the checksum is then made to match, so that the
    // check of the contents is what refuses the file. Edits marked stale keep the old checksum.
    struct Case {
        const char* what;
        std::function<void(std::string&)> edit;
        std::int32_t id = 99;
        int group = 1, expected = 3;
        bool stale = false;
    };
    const Case cases[] = {
        {"other identifier", [](std::string&) {}, 98},
        {"other grid width", [](std::string& b) { SetLe32(b, 4, 4); }},
        {"other grid height", [](std::string& b) { SetLe32(b, 8, 3); }},
        {"other count", [](std::string&) {}, 99, 1, 2},
        {"group size does not divide to the count", [](std::string&) {}, 99, 2, 3},
        {"count the file cannot hold", [](std::string& b) { SetLe32(b, 12, 3000); }, 99, 1000, 3},
        {"negative count", [](std::string& b) { SetLe32(b, 12, std::uint32_t(-3)); }, 99, -1, 3},
        {"name over 400 bytes", [](std::string& b) { SetLe32(b, 16, 401); }},
        {"negative name length", [](std::string& b) { SetLe32(b, 16, std::uint32_t(-1)); }},
        {"name beyond the end", [&](std::string& b) { SetLe32(b, firstRecord + 49 + 24, 400); }},
        {"more than 40000 samples", [&](std::string& b) { b[firstRecord + 12] = char(0x41); b[firstRecord + 13] = char(0x9C); }},
        {"sample count not the grid's", [&](std::string& b) { b[firstRecord + 12] = 5; }},
        {"short file", [](std::string& b) { b.resize(b.size() - 9); }},
        {"trailer 12345677", [](std::string& b) { SetLe32(b, b.size() - 4, 12345677); }},
        {"no trailer", [](std::string& b) { b.resize(b.size() - 4); }},
        {"header only", [](std::string& b) { b.resize(12); }},
        {"a sample changed", [&](std::string& b) { b[firstRecord + 49 + 2] ^= 1; }, 99, 1, 3, true},
        {"a name changed", [](std::string& b) { b[21] = 'X'; }, 99, 1, 3, true},
        {"a colour changed", [&](std::string& b) { b[firstRecord + 27] ^= 0x40; }, 99, 1, 3, true},
        {"a use count changed", [&](std::string& b) { SetLe32(b, firstRecord + 14, 0x7FFFFFFF); }, 99, 1, 3, true},
        {"checksum block missing", [](std::string&) {}, 99, 1, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 8-byte checksum block is dropped before editing and appended again below.
        std::string bytes = good.substr(0, good.size() - 8);
        c.edit(bytes);
        if (std::string_view(c.what) != "checksum block missing") {
            const std::string& sealed = c.stale ? good : bytes;
            const auto* data = reinterpret_cast<const std::uint8_t*>(sealed.data());
            // Stale cases seal with the checksum of the unedited file, so only the checksum check
            // can refuse them.
            const std::uint32_t sum = TChecksum::Of(data, sealed.size() - (c.stale ? 8 : 0));
            bytes += "TSUM";
            bytes += std::string(4, '\0');
            SetLe32(bytes, bytes.size() - 4, sum);
        }
        WriteBytes(dir / "bad.mem", bytes);
        TImageL list;
        list.MosaicXCount = 3;
        list.MosaicYCount = 2;
        // One item with a grid-matching sample count, which every refused load must leave in
        // place.
        list.Append("kept", TImageLItem{.SampleCount = 6});
        // The group size and expected count are checked against the file's count as well as
        // against its header and records.
        EXPECT_FALSE(list.LoadFromFile(dir / "bad.mem", c.id, c.group, c.expected));
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Name(0), "kept");
        // The identifier is remembered even when the load is refused.
        EXPECT_EQ(list.LoadIdentifier(), c.id);
    }
    TImageL missing;
    // A missing file is refused too, even with an expected count of 0.
    EXPECT_FALSE(missing.LoadFromFile(dir / "nothing-here.mem", 1, 1, 0));
}

TEST(ImageLCache, WorkingValuesReadBackAreHeldInRange) {
    // A file whose checksum matches (written by hand) may still hold values no run produces.
    ScratchFolder dir;
    TImageL source;
    FillSample(source);
    source.GetItem(0)->UseCount = 0x7FFFFFFF;
    source.GetItem(1)->Assigned = -7;
    source.GetItem(2)->Group = 200;
    source.LoadFromFile(dir / "none.mem", 3, 1, 3);
    ASSERT_TRUE(source.SaveToFile(dir / "odd.mem"));
    TImageL back;
    back.MosaicXCount = 3;
    back.MosaicYCount = 2;
    ASSERT_TRUE(back.LoadFromFile(dir / "odd.mem", 3, 1, 3));
    // A use count above kImageLMaxLoadedUseCount is capped to it. An Assigned below -1 and a Group
    // of 200 come back as -1 and 0.
    EXPECT_EQ(back.GetItem(0)->UseCount, kImageLMaxLoadedUseCount);
    EXPECT_EQ(back.GetItem(1)->Assigned, -1);
    EXPECT_EQ(back.GetItem(2)->Group, 0);
}

TEST(ImageLCache, GroupSizeDividesTheItemCount) {
    ScratchFolder dir;
    TImageL source;
    FillSample(source);
    source.Append("fourth", TImageLItem{.SampleCount = 6});
    source.LoadFromFile(dir / "none.mem", 5, 1, 0);
    ASSERT_TRUE(source.SaveToFile(dir / "four.mem"));
    struct Case {
        int group, expected;
        bool loads;
    };
    // The file holds 4 items. In these cases the load succeeds when 4 divided by the group size
    // with truncation equals the expected count (4 / 3 = 1, 4 / 2 = 2). A group size of 0 with 4
    // expected also loads, while 1 with 2 is refused.
    for (const Case& c : {Case{2, 2, true}, Case{0, 4, true}, Case{1, 4, true}, Case{3, 1, true}, Case{1, 2, false}}) {
        TImageL list;
        list.MosaicXCount = 3;
        list.MosaicYCount = 2;
        EXPECT_EQ(list.LoadFromFile(dir / "four.mem", 5, c.group, c.expected), c.loads) << c.group << " " << c.expected;
        EXPECT_EQ(list.Count(), c.loads ? 4 : 0);
    }
}

TEST(ImageLCache, MultiResolutionSampleCountsMustMatch) {
    ScratchFolder dir;
    TImageL plain;
    plain.MosaicXCount = plain.MosaicYCount = 10;
    AddRect(plain, Photo(10, 10, 1), 0, 0, 10, 10);
    ASSERT_TRUE(plain.SaveToFile(dir / "p.mem"));
    TImageL multi;
    multi.MultiResolution = true;
    multi.MosaicXCount = multi.MosaicYCount = 10;
    // Records hold the 10 x 10 plain count of 100 samples. A multi-resolution list expects more,
    // so it refuses the file, and the same list accepts it once MultiResolution is off.
    EXPECT_FALSE(multi.LoadFromFile(dir / "p.mem", 0, 1, 1));
    multi.MultiResolution = false;
    EXPECT_TRUE(multi.LoadFromFile(dir / "p.mem", 0, 1, 1));
}

TEST(ImageLCache, ValuesBeyondSixteenBitsAreNotCached) {
    ScratchFolder dir;
    LogCapture log;
    TImageL list;
    list.MosaicXCount = 1;
    list.MosaicYCount = 1;
    const TFastDIB bmp = Plain(2, 2, 0x123456);
    // A Left of 70000 does not fit 16 bits, so the item cannot be written to the cache.
    list.AddImage("wide", 70000, false, false, &bmp, 0, 2, 2);
    EXPECT_FALSE(list.SaveToFile(dir / "w.mem"));
    EXPECT_FALSE(std::filesystem::exists(dir / "w.mem"));
    EXPECT_TRUE(log.Has("ERROR TImageL.SaveToFile"));
    // The refused save leaves no file of any kind in the folder, the temporary included.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(ImageLCache, AnUnwritableFolderIsLoggedNotRaised) {
    ScratchFolder dir;
    LogCapture log;
    TImageL list;
    FillSample(list);
    // A missing folder makes SaveToFile log an error and return false rather than raise.
    EXPECT_FALSE(list.SaveToFile(dir / "no/such/folder/c.mem"));
    EXPECT_TRUE(log.Has("ERROR TImageL.SaveToFile"));
}

TEST(ImageLCache, SavingReplacesAnOldFileWhole) {
    ScratchFolder dir;
    // A longer old file is replaced whole; if any of its bytes remained past the new end, the
    // checksum and size checks would refuse the load.
    WriteBytes(dir / "c.mem", std::string(5000, 'x'));
    TImageL list;
    FillSample(list);
    ASSERT_TRUE(list.SaveToFile(dir / "c.mem"));
    TImageL back;
    back.MosaicXCount = 3;
    back.MosaicYCount = 2;
    EXPECT_TRUE(back.LoadFromFile(dir / "c.mem", 0, 1, 3));
    int files = 0;
    // Counting regular files catches a temporary left beside c.mem.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1); // no temporary left behind
}
