/*
 * Tests for measuring the cell pictures and caching the results on disk. They check how the cache
 * file name and identifier are built, and that a second pass over unchanged files reuses the
 * cache. They also check that an edited file, a damaged or extended cache, cell groups and video
 * autoresize all force a fresh measurement. The fixture writes seven bitmaps into a scratch folder
 * that TMPDIR points at, so each test gets its own cache folder. Mosaic() builds each engine
 * object from the fixture's files and options_, so a test changes options_ before calling Mosaic()
 * for the change to apply.
 */
#include "ImageLTestUtil.h"

#include "engine/EngineOptions.h"
#include "engine/library/MeasureCellImages.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "base/WorkFolder.h"
#include "patterns/FillingGrid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

using namespace tess;
using namespace tess::test;

namespace {

// Every test gets its own temporary folder (so its own private cache folder), a set of small
// cell pictures and the engine options every mosaic it makes starts with.
class MeasureCells : public ::testing::Test {
protected:
    // Writes cell0..cell6 with widths 24 to 30 and height 18, each drawn with its own seed i. The
    // files therefore differ in both size and content, and tests count on exactly seven items.
    void SetUp() override {
        for (int i = 0; i < 7; ++i)
            files_.push_back(WriteBmp(dir_ / ("cell" + std::to_string(i) + ".bmp"), Photo(24 + i, 18, i)));
    }

    // A fresh engine object as a render pass has it when PrepareImages starts.
    std::unique_ptr<TMosaic> Mosaic(TFillingGrid* grid = nullptr) {
        // The grid defaults to null; only the group test hands one in.
        auto m = std::make_unique<TMosaic>(grid);
        m->CellImageFiles = files_;
        // The 4 by 3 sample counts reappear in the expected cache file names and in the forged
        // item's SampleCount of 12.
        m->SampleCountX = 4;
        m->SampleCountY = 3;
        m->Context().Options = options_;
        // Starts with an empty list; MeasureCellImages fills it, one item per file or per variant.
        m->CellImages = m->NewList();
        return m;
    }
    std::string CacheFolder() const { return PrivateCacheFolder(); }

    // Declared before tmp_, and members are built in declaration order, so the folder exists when
    // TMPDIR is pointed at it.
    ScratchFolder dir_;
    ScopedEnv tmp_{"TMPDIR", dir_.Path()};
    // Item positions in CellImages follow this order, which is why tests look items up by file
    // index.
    std::vector<std::string> files_;
    TEngineOptions options_;
};

} // namespace

// The name joins the identifier, the two sample counts, a CROP and CROPMODE part only when crop is
// true, and the modification type. For example, (17, 5, 3, false, 0, 0) yields no CROP part at
// all.
TEST(CellCacheName, FileNameParts) {
    EXPECT_EQ(CellCacheFileName(-1234567890, 20, 20, true, 2, 4), "Cell_-1234567890_20_20_CROP_CROPMODE2_CellMod4_300_aspect.mem");
    EXPECT_EQ(CellCacheFileName(17, 5, 3, false, 0, 0), "Cell_17_5_3_CellMod0_300_aspect.mem");
}

// Each file contributes its path, size and modification time with nanoseconds, ended by CRLF. A
// file that cannot be read shows -1 for size and 0 for time. The multi flag then adds 0GROUPS or
// 1GROUPS, and the alpha flag adds Alphacell.
TEST_F(MeasureCells, IdentifierTextNamesEveryFileWithItsSizeAndTime) {
    struct stat st {};
    ASSERT_EQ(stat(files_[0].c_str(), &st), 0);
    char stamp[64];
    // %09ld pads the nanoseconds to nine digits, so 5 ns prints as 000000005.
    std::snprintf(stamp, sizeof stamp, "|%lld|%lld.%09ld\r\n", (long long)st.st_size, (long long)st.st_mtim.tv_sec,
                  (long)st.st_mtim.tv_nsec);
    const std::string missing = dir_ / "gone.jpg";
    EXPECT_EQ(CellCacheIdentifierText({files_[0], missing}, false, false),
              files_[0] + stamp + missing + "|-1|0\r\n0GROUPS");
    // With an empty list, only the group and alpha parts remain.
    EXPECT_EQ(CellCacheIdentifierText({}, true, true), "1GROUPSAlphacell");
    // The identifier is the checksum of that text, taken without making it.
    const std::vector<std::string> lists[] = {{}, {files_[0]}, {files_[0], missing, files_[0]}};
    // Covers 3 lists × 2 × 2 flags = 12 cases, including a list that names the same file twice.
    for (const auto& list : lists)
        for (const bool multi : {false, true})
            for (const bool alpha : {false, true})
                EXPECT_EQ(CellCacheIdentifier(list, multi, alpha), CacheCrc(CellCacheIdentifierText(list, multi, alpha)));
}

TEST_F(MeasureCells, SecondRenderReadsTheCache) {
    auto first = Mosaic();
    TCellMeasureReport cold;
    ASSERT_TRUE(MeasureCellImages(*first, 0, &cold));
    EXPECT_FALSE(cold.CacheReused);
    EXPECT_TRUE(cold.CacheWritten);
    EXPECT_EQ(cold.Items, 7);
    // Sample counts 4 and 3 come from Mosaic(); no crop and modification type 0 give the short
    // form of the name.
    EXPECT_EQ(cold.CachePath, CacheFolder() + CellCacheFileName(cold.Identifier, 4, 3, false, 0, 0));
    EXPECT_EQ(cold.CachePath.rfind(dir_.Path() + "/tessarion-", 0), 0u); // private, under TMPDIR
    EXPECT_TRUE(std::filesystem::exists(cold.CachePath));

    auto second = Mosaic();
    TCellMeasureReport warm;
    // A fresh engine object with identical files and settings must produce the same identifier and
    // therefore read the file written above.
    ASSERT_TRUE(MeasureCellImages(*second, 0, &warm));
    EXPECT_TRUE(warm.CacheReused);
    EXPECT_EQ(warm.Identifier, cold.Identifier);
    ExpectSameItems(*first->CellImages, *second->CellImages, "cached");
}

// Rewrites file 2 at its original 26×18 size, so only the pixels and the time stamp separate it
// from the cached version.
TEST_F(MeasureCells, AnEditedPictureIsMeasuredAgain) {
    auto first = Mosaic();
    TCellMeasureReport a, b;
    ASSERT_TRUE(MeasureCellImages(*first, 0, &a));
    // Same name and size, other pixels and an other time.
    WriteBmp(files_[2], Plain(26, 18, 0x00FF00));
    struct utimbuf times {1000000000, 1000000000};
    ASSERT_EQ(utime(files_[2].c_str(), &times), 0);
    auto second = Mosaic();
    ASSERT_TRUE(MeasureCellImages(*second, 0, &b));
    EXPECT_NE(b.Identifier, a.Identifier);
    EXPECT_FALSE(b.CacheReused);
    // Item 2 still belongs to file 2, and its average now comes from the green fill rather than
    // the cached value.
    EXPECT_EQ(second->CellImages->GetItem(2)->Average, 0x00FF00u);
}

TEST_F(MeasureCells, ABrokenCacheIsMeasuredAgainWithoutDuplicatesAndRewritten) {
    auto first = Mosaic();
    TCellMeasureReport a;
    ASSERT_TRUE(MeasureCellImages(*first, 0, &a));
    std::string bytes = ReadBytes(a.CachePath);
    // Changes one byte near the end of the cache file so that loading it fails.
    bytes[bytes.size() - 4] = char(0x4D); // trailer 12345677
    WriteBytes(a.CachePath, bytes);

    auto second = Mosaic();
    TCellMeasureReport b;
    ASSERT_TRUE(MeasureCellImages(*second, 0, &b));
    EXPECT_FALSE(b.CacheReused);
    EXPECT_TRUE(b.CacheWritten);
    // Seven items, not fourteen, shows that anything read from the rejected cache is dropped
    // before measuring again.
    EXPECT_EQ(second->CellImages->Count(), 7);
    ExpectSameItems(*first->CellImages, *second->CellImages, "measured again");

    auto third = Mosaic();
    TCellMeasureReport c;
    ASSERT_TRUE(MeasureCellImages(*third, 0, &c));
    // Reuse on the third pass proves that the second pass wrote a readable cache.
    EXPECT_TRUE(c.CacheReused);
}

TEST_F(MeasureCells, CellGroupsAndMovieAutoresizeSkipTheCache) {
    auto warmUp = Mosaic();
    // Uses the default arguments and no report; this pass only makes sure a cache exists before
    // the grouped pass.
    ASSERT_TRUE(MeasureCellImages(*warmUp));

    TFillingGrid grid(3, 3);
    // Puts file 1 into the grid's first group list; the other files are in no list.
    grid.GroupLists[0] = {files_[1]};
    grid.RecomputeGroupsDefined();
    auto grouped = Mosaic(&grid);
    TCellMeasureReport g;
    ASSERT_TRUE(MeasureCellImages(*grouped, 0, &g));
    EXPECT_FALSE(g.CacheReused);
    // As expected here, the file in the first group list carries Group 2 while a file outside
    // every list stays at 0.
    EXPECT_EQ(grouped->CellImages->GetItem(1)->Group, 2);
    EXPECT_EQ(grouped->CellImages->GetItem(0)->Group, 0);

    // Written without a load, the cache carries identifier 0 and is not taken next time.
    auto after = Mosaic();
    TCellMeasureReport n;
    ASSERT_TRUE(MeasureCellImages(*after, 0, &n));
    EXPECT_FALSE(n.CacheReused);

    // Set before Mosaic() so the movie object carries the flag.
    options_.AutoresizeVideoCells = true;
    auto movie = Mosaic();
    TCellMeasureReport v;
    ASSERT_TRUE(MeasureCellImages(*movie, 0, &v));
    EXPECT_FALSE(v.CacheReused);
}

TEST_F(MeasureCells, VariantsAreReusedOnlyWhenTheyCountAsOneImage) {
    struct Case {
        bool duplicates;
        bool reusedSecondTime;
    };
    // In both cases, modification type 2 with two variants gives 7 files × 4 = 28 items. Only a
    // duplicate group size of 4 lets the second pass reuse the cache.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.duplicates ? "duplicates" : "no duplicates");
        // As the driver sets them for the pass (a new engine object resets them).
        auto groupSize = [&](TMosaic& m) {
            m.Context().Run.VariantsPerFile = VariantsPerFileFor(2);
            m.Context().Run.DuplicateGroupSize = c.duplicates ? 4 : 1;
        };
        // Clears the cache folder so that each case's first pass starts cold.
        std::filesystem::remove_all(CacheFolder());
        TCellMeasureReport a, b;
        auto first = Mosaic();
        first->CellModificationType = 2;
        groupSize(*first);
        ASSERT_TRUE(MeasureCellImages(*first, 0, &a));
        EXPECT_FALSE(a.CacheReused);
        EXPECT_EQ(a.Items, 28);
        auto second = Mosaic();
        second->CellModificationType = 2;
        groupSize(*second);
        ASSERT_TRUE(MeasureCellImages(*second, 0, &b));
        EXPECT_EQ(b.CacheReused, c.reusedSecondTime);
        EXPECT_EQ(second->CellImages->Count(), 28);
        // The last of the 28 items carries Variant 4.
        EXPECT_EQ(second->CellImages->GetItem(27)->Variant, 4);
    }
}

TEST_F(MeasureCells, ProgressEveryFiveFilesAndStop) {
    // Brings the list to 20 files, which makes the divisor in the progress formula 20 / 10 = 2.
    for (int i = 7; i < 20; ++i) files_.push_back(WriteBmp(dir_ / ("more" + std::to_string(i) + ".bmp"), Photo(10, 10, i)));
    auto m = Mosaic();
    std::vector<int> positions;
    m->FOnProgress = [&](TMosaic&, int p, bool&) { positions.push_back(p); };
    ASSERT_TRUE(MeasureCellImages(*m));
    EXPECT_EQ(positions, (std::vector<int>{2, 4, 7, 9})); // 2 + i / (20 / 10) at i = 0, 5, 10, 15

    options_.AutoresizeVideoCells = true; // measure again rather than read the cache
    auto s = Mosaic();
    // Asks to stop once a reported position reaches 6. The call then returns false, writes no
    // cache and keeps the items already measured.
    s->FOnProgress = [](TMosaic&, int p, bool& stop) { stop = p >= 6; };
    TCellMeasureReport r;
    EXPECT_FALSE(MeasureCellImages(*s, 2, &r));
    EXPECT_TRUE(r.Stopped);
    EXPECT_FALSE(r.CacheWritten);
    EXPECT_EQ(s->CellImages->Count(), 10); // files 0..9; the check before file 10 stopped it
}

TEST_F(MeasureCells, FileNameOrderAndASingleFile) {
    // Three 4×4 grey files, given out of order and with mixed case.
    files_ = {dir_ / "b.bmp", dir_ / "C.bmp", dir_ / "a.bmp"};
    for (const auto& f : files_) WriteBmp(f, Plain(4, 4, 0x808080));
    auto m = Mosaic();
    m->UseFileNameOrder = true;
    m->CellModificationType = 4;
    m->Context().Run.VariantsPerFile = VariantsPerFileFor(4);
    ASSERT_TRUE(MeasureCellImages(*m));
    // Putting C.bmp after b.bmp shows that the sort ignores case; a plain byte comparison would
    // put 'C' before 'a'.
    EXPECT_EQ(m->CellImageFiles, (std::vector<std::string>{dir_ / "a.bmp", dir_ / "b.bmp", dir_ / "C.bmp"}));
    EXPECT_EQ(m->EffectiveCellModificationType(), 0);
    EXPECT_EQ(m->CellImages->Count(), 3);
    // With these files, modification type 4 is switched off and variants per file falls back to 1,
    // so the count stays at three items.
    EXPECT_EQ(m->Context().Run.VariantsPerFile, 1);

    options_.SingleUseThumbnailSheets = true;
    auto sheets = Mosaic();
    sheets->UseFileNameOrder = true;
    ASSERT_TRUE(MeasureCellImages(*sheets));
    // With thumbnail sheets on, the name order is not applied: the list keeps the b, C, a order
    // still held in files_.
    EXPECT_EQ(sheets->CellImageFiles, files_);

    auto single = Mosaic();
    single->CellImageFiles = {files_[0]};
    single->CellRepetition = 5.0;
    ASSERT_TRUE(MeasureCellImages(*single));
    // Repetition is held at 1.0 when only one file is given.
    EXPECT_EQ(single->EffectiveCellRepetition(), 1.0);
}

TEST_F(MeasureCells, TheRenderMeasuresTheCellImagesAndWritesTheCache) {
    // A plain TMosaic rather than the fixture's Mosaic(), so Execute runs the whole render with
    // the object's own sample counts and options.
    TMosaic m;
    m.CellImageFiles = files_;
    m.CellCountX = 2;
    m.CellCountY = 2;
    std::vector<int> positions;
    m.FOnProgress = [&](TMosaic&, int p, bool&) { positions.push_back(p); };
    m.Execute();
    const std::string expected =
        CacheFolder() + CellCacheFileName(CacheCrc(CellCacheIdentifierText(files_, false, false)), m.SampleCountX,
                                          m.SampleCountY, false, 0, 0);
    EXPECT_TRUE(std::filesystem::exists(expected)) << expected;
    EXPECT_NE(std::find(positions.begin(), positions.end(), 2), positions.end());
}

TEST_F(MeasureCells, ACacheWithAnItemTooManyIsMeasuredAgain) {
    auto setGroups = [](TMosaic& m) {
        m.Context().Run.VariantsPerFile = VariantsPerFileFor(2);
        m.Context().Run.DuplicateGroupSize = 4;
    };
    auto first = Mosaic();
    first->CellModificationType = 2;
    setGroups(*first);
    TCellMeasureReport a;
    ASSERT_TRUE(MeasureCellImages(*first, 0, &a));
    // 29 items still divide to 7 files by the group size of 4.
    TImageL forged;
    // Set to the 4 by 3 sample grid before loading, so the forged file differs from a real one
    // only in its item count.
    forged.MosaicXCount = 4;
    forged.MosaicYCount = 3;
    ASSERT_TRUE(forged.LoadFromFile(a.CachePath, a.Identifier, 4, 7));
    // The extra item has 12 samples, matching 4 × 3, so only the item count is wrong.
    forged.Append("extra", TImageLItem{.SampleCount = 12});
    ASSERT_TRUE(forged.SaveToFile(a.CachePath));

    auto second = Mosaic();
    second->CellModificationType = 2;
    setGroups(*second);
    TCellMeasureReport b;
    ASSERT_TRUE(MeasureCellImages(*second, 0, &b));
    EXPECT_FALSE(b.CacheReused);
    // The forged item is rejected: the fresh measurement gives back exactly 28 items, equal to the
    // first pass.
    EXPECT_EQ(second->CellImages->Count(), 28);
    ExpectSameItems(*first->CellImages, *second->CellImages, "measured again");
}

TEST_F(MeasureCells, MovieFrameFileIsInThePrivateFolder) {
    // The temporary movie frame goes into the same private folder as the cache.
    EXPECT_EQ(MovieFramePath(), CacheFolder() + "Vidi.tmp");
}
