#include "engine/EngineOptions.h"
#include "base/EngineRandom.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "base/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

using namespace tess;
using ::testing::ElementsAre;

namespace {

// Records the stages the driver calls; single stages can be given behaviour.
class RecordingStages : public IMosaicStages {
public:
    // Stage names in the order the driver called them; the watcher test also appends to this list,
    // so a watcher's place among the stages shows directly.
    std::vector<std::string> calls;
    // Optional behaviour for three stages; when a hook is empty, the stage only records its call.
    std::function<void(TMosaic&)> onMatch, onFill, onPrepareImages;

    void PrepareSource(TMosaic&) override { calls.push_back("source"); }
    void PrepareLayout(TMosaic&) override { calls.push_back("layout"); }
    void FreeLayout(TMosaic&) override { calls.push_back("free-layout"); }
    void PrepareImages(TMosaic& m) override {
        calls.push_back("images");
        if (onPrepareImages) onPrepareImages(m);
    }
    void MatchCells(TMosaic& m) override {
        calls.push_back("match");
        if (onMatch) onMatch(m);
    }
    void FillMosaic(TMosaic& m) override {
        calls.push_back("fill");
        if (onFill) onFill(m);
    }
    void WriteThumbnailPage(TMosaic&) override { calls.push_back("thumbnail"); }
    void WriteMatrixFile(TMosaic&) override { calls.push_back("matrix"); }
    void ResetMatrixList(TMosaic&) override { calls.push_back("reset-matrix"); }
};

// Counts the host callbacks, so a test can check that a stopped run never reports a finish and a
// full run reports exactly one.
class RecordingHost : public IMosaicHost {
public:
    std::vector<int> passEnds;
    int finished = 0;
    int previewResets = 0;
    void ResetPreview() override { ++previewResets; }
    void AutodividePassDone(int position) override { passEnds.push_back(position); }
    void RenderFinished() override { ++finished; }
};

using LogCapture = TLogCapture;

struct RenderRun {
    RecordingStages stages;
    RecordingHost host;
    std::vector<int> progress;
    // Built with the given filling grid, or none by default.
    std::unique_ptr<TMosaic> mosaic;
    explicit RenderRun(TFillingGrid* grid = nullptr) : mosaic(std::make_unique<TMosaic>(grid)) {
        mosaic->SetStages(&stages);
        mosaic->SetHost(&host);
        // The mosaic keeps pointers to `stages` and `host`, and this handler captures `this`, so a
        // `RenderRun` must stay where it was constructed.
        mosaic->FOnProgress = [this](TMosaic&, int p, bool&) { progress.push_back(p); };
    }
};

} // namespace

TEST(Execute, RunsTheStagesInOrderWithTheProgressMilestones) {
    LogCapture log;
    RenderRun run;
    // Cell type 1 brings in the layout stage; with the default type the driver skips it.
    run.mosaic->CellType = 1;
    run.mosaic->Execute();
    EXPECT_THAT(run.progress, ElementsAre(0, 1, 2, 25, 55, 100));
    EXPECT_THAT(run.stages.calls, ElementsAre("source", "layout", "images", "match", "fill",
                                              "free-layout"));
    EXPECT_THAT(log.lines, ElementsAre("Prepare mosaic image", "Prepare images", "Image recognition", "Filling mosaic"));
    EXPECT_EQ(run.host.finished, 1);
    EXPECT_EQ(run.host.previewResets, 1);
    // The working lists exist only during the run.
    EXPECT_EQ(run.mosaic->SourceCells, nullptr);
    // The working lists are freed, but the score list is still there after the run.
    EXPECT_EQ(run.mosaic->CellScores.size(), 1u);
}

// A watcher hears right after the stage it looks at, before anything else runs.
TEST(Execute, TellsAWatcherWhenImagesArePreparedAndCellsMatched) {
    RenderRun run;
    run.mosaic->CellType = 1;
    // The watcher writes into the same call list as the stages, so its entries land between the
    // stage calls in the order it was told.
    run.mosaic->FOnStageDone = [&run](const TMosaic&, TStageDone stage) {
        run.stages.calls.push_back(stage == TStageDone::ImagesPrepared ? "watch-images" : "watch-match");
    };
    run.mosaic->Execute();
    EXPECT_THAT(run.stages.calls, ElementsAre("source", "layout", "images", "watch-images", "match", "watch-match",
                                              "fill", "free-layout"));
}

// The settings are checked before any stage runs, and the exception names the faulty setting.
TEST(Execute, ASettingOutsideItsRangeStopsBeforeAnyStage) {
    RenderRun run;
    run.mosaic->ProcessCellSharpen = 1000000;
    try {
        run.mosaic->Execute();
        FAIL() << "a sharpen count of a million ran";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("ProcessCellSharpen"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(run.stages.calls.empty());
}

TEST(Execute, PlainGridHasNoLayoutStageAndBoundsOfTheTarget) {
    RenderRun run;
    run.mosaic->CellCountX = 7;
    run.mosaic->CellWidth = 12;
    TLayoutBounds seen;
    run.stages.onPrepareImages = [&](TMosaic& m) { seen = m.LayoutBounds; };
    run.mosaic->Execute();
    EXPECT_EQ(std::count(run.stages.calls.begin(), run.stages.calls.end(), "layout"), 0);
    // 7 cells times 12 pixels gives 84; the height of 100 and `MinX` of 0 come from the default
    // settings.
    EXPECT_EQ(seen.Width, 84);
    EXPECT_EQ(seen.Height, 100);
    EXPECT_EQ(seen.MinX, 0);
}

TEST(Execute, StopAtEachMilestoneSkipsTheRestAndStillCleansUp) {
    struct Case {
        int stopAt;
        std::vector<std::string> calls;
        std::vector<int> progress;
    };
    // Each case ends its progress list with 0, as the position is reset once the run stops. A stop
    // asked at milestone 0 still lets "source" run and report 1, which gives the same result as a
    // stop at 1.
    const Case cases[] = {
        {0, {"source", "free-layout"}, {0, 1, 0}},
        {1, {"source", "free-layout"}, {0, 1, 0}},
        {2, {"source", "layout", "free-layout"}, {0, 1, 2, 0}},
        {25, {"source", "layout", "images", "free-layout"}, {0, 1, 2, 25, 0}},
        {55, {"source", "layout", "images", "match", "free-layout"}, {0, 1, 2, 25, 55, 0}},
        {100, {"source", "layout", "images", "match", "fill", "free-layout"}, {0, 1, 2, 25, 55, 100, 0}},
    };
    for (const Case& c : cases) {
        RenderRun run;
        run.mosaic->CellType = 1;
        // Matrix files are switched on, yet no case expects a "matrix" call, so a stopped run
        // writes none.
        run.mosaic->Context().Options.MatrixFile = true;
        run.mosaic->FOnProgress = [&](TMosaic&, int p, bool& stop) {
            run.progress.push_back(p);
            // The size check limits the stop to the milestone report itself. For stopAt 0, the
            // first 0 arrives with size 1 < 3 and sets stop, while the closing 0 arrives with size
            // 3 and does not.
            if (p == c.stopAt && run.progress.size() < c.progress.size()) stop = true;
        };
        run.mosaic->Execute();
        EXPECT_EQ(run.stages.calls, c.calls) << "stop at " << c.stopAt;
        EXPECT_EQ(run.progress, c.progress) << "stop at " << c.stopAt;
        EXPECT_TRUE(run.mosaic->StopRequested());
        EXPECT_EQ(run.host.finished, 0);
        EXPECT_EQ(run.mosaic->SourceCells, nullptr);
    }
}

// A stage can stop the run with no progress handler set. Layout is missing from the expected calls
// only because the default cell type skips it.
TEST(Execute, StopFromAStageWithoutAProgressHandler) {
    RenderRun run;
    run.mosaic->FOnProgress = nullptr;
    run.stages.onPrepareImages = [](TMosaic& m) { m.Stop(); };
    run.mosaic->Execute();
    EXPECT_THAT(run.stages.calls, ElementsAre("source", "images", "free-layout"));
    EXPECT_EQ(run.mosaic->Position(), 0);
}

// An exception from a stage still runs the closing steps: the layout is freed, the lists are
// dropped and the auto-divide errors are cleared. The grid gets back the values and sizes it had
// before the run, even though the stage changed it.
TEST(Execute, AStageFailureRunsTheClosingStepsAndReachesTheCaller) {
    TFillingGrid grid(4, 4);
    grid.Merge(0, 0, 2, 2);
    const std::string valuesBefore = grid.ValuesText(), sizesBefore = grid.SizesText();
    RenderRun run(&grid);
    run.mosaic->AutodivideCells = 1;
    run.mosaic->UseDifferentCellSizes = true;
    run.stages.onMatch = [&](TMosaic&) {
        grid.SetSpan(0, 0, {1, 1}); // a stage changed the grid before failing
        throw std::runtime_error("boom");
    };
    EXPECT_THROW(run.mosaic->Execute(), std::runtime_error);
    EXPECT_EQ(run.stages.calls.back(), "free-layout");
    EXPECT_EQ(run.mosaic->SourceCells, nullptr);
    EXPECT_TRUE(run.mosaic->AutodivideErrors.empty());
    EXPECT_EQ(grid.ValuesText(), valuesBefore);
    EXPECT_EQ(grid.SizesText(), sizesBefore);
}

TEST(Execute, AStoppedRunLeavesThePreviousTargetOfAnyFormat) {
    // The process id keeps the scratch folder apart from other test processes.
    const auto dir = std::filesystem::temp_directory_path() / ("tess_exec_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* name : {"out.jpg", "out.JPG", "out.png", "out.jpeg", "out.tif", "out.bmp"}) {
        RenderRun run;
        const auto target = dir / name;
        std::ofstream(target) << "previous";
        run.mosaic->TargetImageFileName = target.string();
        // Stopping during fill must leave the earlier file untouched, whatever its extension or
        // the case of that extension.
        run.stages.onFill = [&](TMosaic& m) { m.Stop(); };
        run.mosaic->Execute();
        std::ifstream in(target);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "previous") << name;
    }
    std::filesystem::remove_all(dir);
}

// Only values above the last reported one reach the handler. The new value is the second argument
// plus the truncated quotient of the first and third, capped at 100, and a zero divisor is logged
// instead of reported.
TEST(Execute, ProgressUpgraderOnlyMovesForwardAndLogsFailures) {
    LogCapture log;
    TMosaic m;
    std::vector<int> seen;
    m.FOnProgress = [&](TMosaic&, int p, bool&) { seen.push_back(p); };
    m.ProgressUpgrader(5, 2, 1);   // 7
    m.ProgressUpgrader(3, 2, 1);   // 5: lower, nothing
    m.ProgressUpgrader(9, 2, 2);   // 2 + 4 = 6: lower
    m.ProgressUpgrader(17, 2, 2);  // 2 + trunc(8.5) = 10
    m.ProgressUpgrader(500, 0, 1); // capped at 100
    m.ProgressUpgrader(1, 0, 0);   // division by zero: logged
    EXPECT_THAT(seen, ElementsAre(7, 10, 100));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("ERROR ProgressUpgrader, ", 0), 0u);
}

TEST(Execute, VariantsPerFileFollowTheModificationType) {
    // Expected `VariantsPerFile` for modification types 0 to 12; with duplicates on, the group
    // size equals that count, otherwise it is 1.
    const int expected[] = {1, 2, 4, 5, 6, 7, 10, 11, 21, 31, 61, 11, 21};
    for (int type = 0; type < 13; ++type) {
        for (bool dup : {false, true}) {
            RenderRun run;
            run.mosaic->CellModificationType = type;
            run.mosaic->ModificationDuplicates = dup;
            run.mosaic->Execute();
            EXPECT_EQ(run.mosaic->Context().Run.VariantsPerFile, expected[type]);
            EXPECT_EQ(run.mosaic->Context().Run.DuplicateGroupSize, dup ? expected[type] : 1);
        }
    }
}

TEST(Execute, ThumbnailPageOnlyForSmallGridsAndUnstoppedRuns) {
    {
        RenderRun run;
        run.mosaic->Context().Options.HtmlThumbnail = true;
        // 100 x 99 = 9900 cells still get the thumbnail page, while 100 x 100 = 10000 cells do
        // not.
        run.mosaic->CellCountX = 100;
        run.mosaic->CellCountY = 99;
        run.mosaic->Execute();
        EXPECT_EQ(std::count(run.stages.calls.begin(), run.stages.calls.end(), "thumbnail"), 1);
    }
    {
        RenderRun run;
        run.mosaic->Context().Options.HtmlThumbnail = true;
        run.mosaic->CellCountX = 100;
        run.mosaic->CellCountY = 100;
        run.mosaic->Execute();
        EXPECT_FALSE(run.mosaic->Context().Run.HtmlThumbnail);
        EXPECT_TRUE(run.mosaic->Context().Options.HtmlThumbnail); // the caller's setting stays
        EXPECT_EQ(std::count(run.stages.calls.begin(), run.stages.calls.end(), "thumbnail"), 0);
    }
}

// Auto-divide without merged cells does nothing, but the setting the caller made stays.
TEST(Execute, AutodivideWithoutMergedCellsIsARunValueOnly) {
    // The run value is 3 only when merged cell sizes are on; without them it is 0, while the
    // caller's `AutodivideCells` stays 3 in both cases.
    for (bool merged : {false, true}) {
        TFillingGrid grid(4, 4);
        RenderRun run(&grid);
        run.mosaic->CellCountX = run.mosaic->CellCountY = 4;
        run.mosaic->AutodivideCells = 3;
        run.mosaic->UseDifferentCellSizes = merged;
        int seen = -1;
        run.stages.onMatch = [&](TMosaic& m) { seen = m.Context().Run.AutodivideCells; };
        run.mosaic->Execute();
        EXPECT_EQ(seen, merged ? 3 : 0) << merged;
        EXPECT_EQ(run.mosaic->AutodivideCells, 3) << merged;
    }
}

TEST(Execute, NormalizeCellScoresScalesToPercentOfTheLargest) {
    TMosaic m;
    // Each score becomes its share of the largest in percent, truncated: 1 * 100 / 7 = 14.28 gives
    // 14, and 3 * 100 / 7 = 42.86 gives 42.
    m.CellScores = {0, 1, 3, 7};
    m.NormalizeCellScores();
    EXPECT_THAT(m.CellScores, ElementsAre(0, 14, 42, 100));
    // When the largest score is 1, the scores come back as they were.
    m.CellScores = {1, 0, 1};
    m.NormalizeCellScores();
    EXPECT_THAT(m.CellScores, ElementsAre(1, 0, 1));
}

TEST(Execute, CellImageListFromTextAndShuffle) {
    TMosaic m;
    // Both CRLF and LF end a name, and the trailing line break adds no empty entry.
    m.SetCellImageList("a.jpg\r\nb.jpg\nc.jpg\r\n");
    EXPECT_THAT(m.CellImageFiles, ElementsAre("a.jpg", "b.jpg", "c.jpg"));
    std::vector<std::string> files;
    for (int i = 0; i < 50; ++i) files.push_back(std::to_string(i));
    m.CellImageFiles = files;
    // The shuffle draws from the context's generator, so seeding it makes the order repeatable.
    m.Context().Random.Seed(1234);
    m.ShuffleCellImageList();
    const auto once = m.CellImageFiles;
    EXPECT_NE(once, files);
    EXPECT_TRUE(std::is_permutation(once.begin(), once.end(), files.begin()));
    m.CellImageFiles = files;
    m.Context().Random.Seed(1234);
    m.ShuffleCellImageList();
    EXPECT_EQ(m.CellImageFiles, once); // the same seed gives the same order
}

TEST(EngineRandom, RangeAndStateRestore) {
    TEngineRandom r;
    r.Seed(25855674);
    const auto state = r.SaveState();
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i) {
        // `Next(n)` stays within [0, n), and `NextReal` within [0, 1).
        const int v = r.Next(7);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
        first.push_back(v);
        const double d = r.NextReal();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    r.RestoreState(state);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(r.Next(7), first[std::size_t(i)]);
        // The first pass also drew a real after each integer, so the replay must do the same to
        // stay in step with the saved sequence.
        r.NextReal();
    }
    // A bound of zero or below gives 0.
    EXPECT_EQ(r.Next(0), 0);
    EXPECT_EQ(r.Next(-5), 0);
}
