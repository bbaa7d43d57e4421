// A render whose signatures come from the ".mem" caches must be the render that measures
// everything afresh: the same measured lists, the same assignments and scores, the same pixels.
#include "engine/EngineOptions.h"
#include "engine/MosaicProperties.h"
#include "engine/library/U_ImageL.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "base/EngineRandom.h"
#include "base/WorkFolder.h"
#include "patterns/ShippedPatterns.h"

#include "ImageLTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::Photo;
using test::Picture;
using test::ReadBytes;
using test::ScopedEnv;
using test::ScratchFolder;
using test::WriteBmp;

// One measured list as matching and drawing see it.
struct TListSnapshot {
    // The three vectors run in step, with one entry per list index.
    std::vector<std::string> Names;
    std::vector<TImageLItem> Items;
    std::vector<std::vector<std::uint32_t>> Samples;

    // A null list gives an empty snapshot, so a list that was never built compares as having no
    // items.
    static TListSnapshot Of(const TImageL* list) {
        TListSnapshot s;
        if (!list) return s;
        for (int i = 0; i < list->Count(); ++i) {
            s.Names.push_back(list->Name(i));
            s.Items.push_back(*list->GetItem(i));
            s.Samples.push_back(test::SamplesOf(*list, i));
        }
        return s;
    }
};

// The size assertion ends the comparison before warm could be indexed past its end; each item is
// compared by name, fields and samples and is tagged with its list and index.
void ExpectSame(const TListSnapshot& cold, const TListSnapshot& warm, const std::string& what) {
    ASSERT_EQ(cold.Items.size(), warm.Items.size()) << what;
    for (std::size_t i = 0; i < cold.Items.size(); ++i) {
        SCOPED_TRACE(what + ", item " + std::to_string(i));
        const TImageLItem& x = cold.Items[i];
        const TImageLItem& y = warm.Items[i];
        EXPECT_EQ(cold.Names[i], warm.Names[i]);
        test::ExpectSameFields(x, y);
        EXPECT_EQ(cold.Samples[i], warm.Samples[i]);
    }
}

// What one render leaves: the lists as matching gets them, its choices and the target file.
struct TRenderRecord {
    TListSnapshot CellImages, SourceCells;
    std::vector<std::int32_t> Assigned, Scores;
    std::string Target;
};

// A look at the lists between the program's own stages.
TMosaicStageDone Recorder(TRenderRecord& record) {
    // The lambda holds record by reference, so record must outlive the mosaic's use of it. At
    // ImagesPrepared it copies both lists; at every other stage it overwrites the assignments and
    // scores, so the record keeps those of the last stage reported.
    return [&record](const TMosaic& m, TStageDone stage) {
        if (stage == TStageDone::ImagesPrepared) {
            record.CellImages = TListSnapshot::Of(m.CellImages.get());
            record.SourceCells = TListSnapshot::Of(m.SourceCells.get());
            return;
        }
        record.Assigned.clear();
        for (int g = 0; m.SourceCells && g < m.SourceCells->Count(); ++g)
            record.Assigned.push_back(m.SourceCells->GetItem(g)->Assigned);
        record.Scores = m.CellScores;
    };
}

struct TCacheCase {
    const char* Name;
    // The four fields below it select multi-resolution compare, variants, the colour space fix and
    // ColorizeDetail for one render.
    int CellType;               // 0 plain grid, 1 a shipped pattern
    bool MultiResolution;       // halved levels after the sample grid
    int CellModificationType;   // variants per file
    bool ColorSpaceFixing;
    int ColorizeDetail;
};

void PrintTo(const TCacheCase& c, std::ostream* os) { *os << c.Name; }

class CacheEquivalence : public ::testing::TestWithParam<TCacheCase> {
protected:
    // Builds a 96 x 72 source, 30 cell pictures 24 to 26 pixels wide, each made from its own
    // index, and the shipped patterns under dir_/Pat.
    void SetUp() override {
        ASSERT_TRUE(CreateWorkFolders(WorkFolder()));
        // A source in a narrow, warm colour range, so that the colour space fix has work to do.
        source_ = WriteBmp(dir_ / "source.bmp", Picture(96, 72, [](int x, int y) {
                               return MakePixel(90 + x, 70 + y, 60 + (x + y) / 3);
                           }));
        for (int i = 0; i < 30; ++i)
            cells_.push_back(WriteBmp(dir_ / ("cell" + std::to_string(i) + ".bmp"), Photo(24 + i % 3, 20, i)));
        ASSERT_TRUE(WriteShippedPatterns(dir_ / "Pat"));
    }

    // Every render uses the same seed and the same settings, so cold and warm renders can differ
    // only through the caches. The 8 x 6 grid gives the 48 source cells whose assignments the test
    // counts. The target bytes are kept and the file is removed, so each render writes the file
    // afresh.
    TRenderRecord Render() {
        const TCacheCase& c = GetParam();
        TRenderRecord record;
        TMosaic m;
        m.Context().Options.MultiResolutionCompare = c.MultiResolution;
        m.Context().Random.Seed(4711);
        SetNeutralCellProcessing(m);
        m.FOnStageDone = Recorder(record);
        m.SourceImageFileName = source_;
        m.CellImageFiles = cells_;
        m.CellCountX = 8;
        m.CellCountY = 6;
        m.CellWidth = m.CellHeight = 10;
        m.ColorizeDetail = c.ColorizeDetail;
        m.CellModificationType = c.CellModificationType;
        m.ModificationDuplicates = c.CellModificationType != 0;
        m.UseColorSpaceFixing = c.ColorSpaceFixing;
        m.CellRepetition = 0.3;
        if (c.CellType == 1) {
            m.CellType = 1;
            m.PatternName = dir_ / "Pat/HEXAGON.MPD";
        }
        m.TargetImageFileName = dir_ / "target.bmp";
        m.Execute();
        EXPECT_FALSE(m.StopRequested());
        EXPECT_EQ(m.EffectiveCellType(), c.CellType); // the pattern was read, not dropped for the plain grid
        record.Target = ReadBytes(m.TargetImageFileName);
        std::filesystem::remove(m.TargetImageFileName);
        return record;
    }

    // Counts the ".mem" files in the private cache folder whose names start with prefix.
    int CacheFiles(const std::string& prefix) const {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(PrivateCacheFolder()))
            if (e.path().filename().string().rfind(prefix, 0) == 0 && e.path().extension() == ".mem") ++n;
        return n;
    }

    // Every cache file with the time it was last written.
    std::map<std::string, std::filesystem::file_time_type> CacheTimes() const {
        // A rewrite of any cache file changes its entry here, which is how a warm render that
        // measured again is detected.
        std::map<std::string, std::filesystem::file_time_type> times;
        for (const auto& e : std::filesystem::directory_iterator(PrivateCacheFolder()))
            times[e.path().filename().string()] = e.last_write_time();
        return times;
    }

    ScratchFolder dir_;
    // dir_ is declared before these members, so its folder exists when TMPDIR and TESSARION_HOME
    // are pointed into it.
    ScopedEnv tmp_{"TMPDIR", dir_.Path()};
    ScopedEnv home_{"TESSARION_HOME", dir_.Path() + "/home"};
    TEngineOptions saved_;
    std::string source_;
    std::vector<std::string> cells_;
};

// The cold render must write one cell cache, one source cache and one picture cache. The warm
// render must leave every cache file's write time unchanged and match the cold render in lists,
// choices, scores and pixels.
TEST_P(CacheEquivalence, AWarmRenderIsTheColdRender) {
    const TRenderRecord cold = Render();
    ASSERT_FALSE(PrivateCacheFolder().empty());
    ASSERT_EQ(CacheFiles("Cell_"), 1);
    ASSERT_EQ(CacheFiles("Source_"), 1);
    ASSERT_FALSE(cold.Target.empty());
    ASSERT_EQ(cold.Assigned.size(), 48u);

    ASSERT_EQ(CacheFiles("img_"), 1) << "the cell picture cache was not written";
    if (GetParam().ColorSpaceFixing) { // the fix has work to do, or the case proves little
        bool fixed = false;
        // The fix counts as having worked when some cell image's Average differs from its
        // MeasuredAverage.
        for (const TImageLItem& item : cold.CellImages.Items) fixed = fixed || item.Average != item.MeasuredAverage;
        EXPECT_TRUE(fixed);
    }
    if (GetParam().MultiResolution) {
        // With multi-resolution on, both lists must hold more than 81 samples per item.
        EXPECT_GT(cold.CellImages.Items[0].SampleCount, 81u);
        EXPECT_GT(cold.SourceCells.Items[0].SampleCount, 81u);
    }
    const auto written = CacheTimes();

    const TRenderRecord warm = Render();
    EXPECT_EQ(CacheTimes(), written) << "the warm render measured again instead of reading its caches";
    ExpectSame(cold.CellImages, warm.CellImages, "cell images");
    ExpectSame(cold.SourceCells, warm.SourceCells, "source cells");
    EXPECT_EQ(cold.Assigned, warm.Assigned);
    EXPECT_EQ(cold.Scores, warm.Scores);
    EXPECT_TRUE(cold.Target == warm.Target) << "the target pixels differ";

    // A third render with only the cell image cache left measures the source again.
    for (const auto& e : std::filesystem::directory_iterator(PrivateCacheFolder()))
        if (e.path().filename().string().rfind("Source_", 0) == 0) std::filesystem::remove(e.path());
    // With the source caches deleted, this render measures the source again and must still match
    // the cold render.
    const TRenderRecord half = Render();
    ExpectSame(cold.CellImages, half.CellImages, "cell images, source measured");
    EXPECT_EQ(cold.Assigned, half.Assigned);
    EXPECT_TRUE(cold.Target == half.Target) << "the target pixels differ";
}

// Six cases cover the plain grid and the hexagon pattern, multi-resolution, variants per file and
// the colour fix turned off; each test is named after its case's Name.
INSTANTIATE_TEST_SUITE_P(
    Renders, CacheEquivalence,
    ::testing::Values(TCacheCase{"Grid", 0, false, 0, true, 5}, TCacheCase{"GridNoColourFix", 0, false, 0, false, 5},
                      TCacheCase{"GridMultiResolution", 0, true, 0, true, 9},
                      TCacheCase{"GridMirrored", 0, false, 1, true, 5},
                      TCacheCase{"Hexagons", 1, false, 0, true, 5},
                      TCacheCase{"HexagonsMultiResolution", 1, true, 0, true, 9}),
    [](const ::testing::TestParamInfo<TCacheCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tess
