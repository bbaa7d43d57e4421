#include "engine/EngineOptions.h"
#include "engine/U_MosaicComp.h"
#include "engine/RenderContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

using namespace tess;

namespace {

// Stages whose matching gives every anchor cell image 0 and the error the test chose for it.
class MatchingStages : public IMosaicStages {
public:
    std::function<std::uint32_t(int cell)> error = [](int) { return 100u; };
    std::vector<std::vector<std::int32_t>> savedAtMatch;
    int matches = 0;
    TFillingGrid* grid = nullptr;

    void PrepareSource(TMosaic&) override {}
    void PrepareLayout(TMosaic&) override {}
    void FreeLayout(TMosaic&) override {}
    void PrepareImages(TMosaic& m) override {
        m.CellImages->Append("a.jpg");
        m.CellImages->Append("b.jpg");
    }
    void MatchCells(TMosaic& m) override {
        ++matches;
        savedAtMatch.push_back(m.SavedAssignments);
        for (int j = 0; j < m.CellCountX * m.CellCountY; ++j) {
            TImageLItem& item = m.SourceCells->Append("cell");
            const TCellSpan s = grid->Span(j / m.CellCountX, j % m.CellCountX);
            if (s.W == 0) continue; // covered by a merged cell
            item.Assigned = j % 2;
            m.CellImages->GetItem(item.Assigned)->UseCount += 1;
            if (!m.AutodivideErrors.empty()) m.AutodivideErrors[std::size_t(j)] = error(j);
        }
    }
    void FillMosaic(TMosaic&) override {}
    void WriteThumbnailPage(TMosaic&) override {}
    void WriteMatrixFile(TMosaic&) override {}
    void ResetMatrixList(TMosaic&) override {}
};

struct Fixture {
    TFillingGrid grid;
    MatchingStages stages;
    TMosaic mosaic;
    explicit Fixture(int columns, int rows) : grid(columns, rows), mosaic(&grid) {
        stages.grid = &grid;
        mosaic.SetStages(&stages);
        mosaic.CellCountX = columns;
        mosaic.CellCountY = rows;
        mosaic.UseDifferentCellSizes = true;
        mosaic.AutodivideSizePriority = 1;
    }
};

} // namespace

TEST(Autodivide, SplitsOnlyCellsStrictlyAboveTheThreshold) {
    // Three merged 2 x 2 cells with weighted errors 4*10, 4*20, 4*30 (size priority 1).
    Fixture f(6, 2);
    f.grid.Merge(0, 0, 2, 2);
    f.grid.Merge(0, 2, 2, 2);
    f.grid.Merge(0, 4, 2, 2);
    f.mosaic.AutodivideCells = 1;
    f.mosaic.AutodivideCellsLimit = 67; // index trunc(0.33 * 3) = 0: threshold 40

    std::vector<TCellSpan> spansInPass2;
    f.stages.error = [&](int j) {
        if (f.stages.matches == 2) spansInPass2.push_back(f.grid.Span(j / 6, j % 6));
        return std::uint32_t(10 * (j / 2 + 1));
    };
    f.mosaic.Execute();
    EXPECT_EQ(f.stages.matches, 2);
    // The cell at the threshold (error 40) stays whole; the other two became quadrants.
    ASSERT_FALSE(spansInPass2.empty());
    EXPECT_EQ(spansInPass2[0], (TCellSpan{2, 2}));
    EXPECT_EQ(spansInPass2[2], (TCellSpan{1, 1}));
    EXPECT_EQ(spansInPass2[3], (TCellSpan{1, 1}));
    // After the run the grid is what the user drew.
    EXPECT_EQ(f.grid.Span(0, 2), (TCellSpan{2, 2}));
    EXPECT_EQ(f.grid.Span(1, 3), (TCellSpan{0, 0}));
}

TEST(Autodivide, PassesEndEarlyWhenNothingIsSplit) {
    Fixture f(4, 2);
    f.grid.Merge(0, 0, 2, 2);
    f.grid.Merge(0, 2, 2, 2);
    f.stages.error = [](int) { return 50u; }; // all equal: nothing lies above the threshold
    f.mosaic.AutodivideCells = 5;
    f.mosaic.Execute();
    EXPECT_EQ(f.stages.matches, 1);
}

TEST(Autodivide, NoMergedCellsMeansNoPassAndTheSnapshotIsStillRestored) {
    Fixture f(4, 2);
    f.grid.Merge(0, 0, 2, 2);
    f.mosaic.UseDifferentCellSizes = false;
    f.mosaic.AutodivideCells = 3;
    const std::string sizes = f.grid.SizesText();
    f.stages.error = [&](int) {
        f.grid.SetSpan(0, 0, {1, 1}); // even a stray change is undone
        return 1u;
    };
    f.mosaic.Execute();
    EXPECT_EQ(f.stages.matches, 1);
    EXPECT_EQ(f.grid.SizesText(), sizes);
}

TEST(Autodivide, SplitReleasesTheImageAndIterateSavesTheChoices) {
    Fixture f(4, 2);
    f.grid.Merge(0, 0, 2, 2);
    f.grid.Merge(0, 2, 2, 2);
    f.stages.error = [](int j) { return j == 0 ? 10u : 1000u; };
    f.mosaic.AutodivideCells = 1;
    f.mosaic.AutodivideCellsLimit = 60; // index trunc(0.4 * 2) = 0: threshold 40, cell 2 is split
    f.mosaic.AutodivideCellsIterate = true;
    f.mosaic.Execute();
    ASSERT_EQ(f.stages.savedAtMatch.size(), 2u);
    // Before the first pass the saved assignments are zeroed; the second pass sees the
    // first pass's choices with the split cell released.
    EXPECT_THAT(f.stages.savedAtMatch[0], ::testing::Each(0));
    EXPECT_EQ(f.stages.savedAtMatch[1][0], 0);  // kept
    EXPECT_EQ(f.stages.savedAtMatch[1][2], -1); // split, released
}

TEST(Autodivide, RecursiveSkipsCellsAsLargeAsThePreviousSplit) {
    // Two 4 x 4 cells, A at column 0 and B at column 4. Pass 1 splits A into 2 x 2 quadrants.
    // Pass 2 finds B and the quadrant at (2, 2) above the threshold; with the recursive
    // switch B, as large as pass 1's largest split, stays whole.
    for (const bool recursive : {false, true}) {
        Fixture f(8, 4);
        f.grid.Merge(0, 0, 4, 4);
        f.grid.Merge(0, 4, 4, 4);
        f.mosaic.AutodivideCells = 2;
        f.mosaic.AutodivideCellsLimit = 60;
        f.mosaic.AutodivideRecursive = recursive ? 1 : 0;
        TCellSpan bInPass3{}, quadrantInPass3{};
        f.stages.error = [&](int j) -> std::uint32_t {
            if (f.stages.matches == 1) return j == 0 ? 1000 : 1;
            if (f.stages.matches == 2) return j == 4 ? 1000 : (j == 18 ? 200 : 100);
            if (j == 0) {
                bInPass3 = f.grid.Span(0, 4);
                quadrantInPass3 = f.grid.Span(2, 2);
            }
            return 1;
        };
        f.mosaic.Execute();
        EXPECT_EQ(f.stages.matches, 3);
        EXPECT_EQ(quadrantInPass3, (TCellSpan{1, 1}));
        EXPECT_EQ(bInPass3, recursive ? (TCellSpan{4, 4}) : (TCellSpan{2, 2})) << recursive;
    }
}


TEST(Autodivide, EveryPassLaysOutFromTheStartingCellSize) {
    // A pattern layout widens the cell (as overlapping offsets do); the next pass must not
    // widen the already widened size again.
    struct WideningStages : MatchingStages {
        std::vector<int> widthsSeen;
        void PrepareLayout(TMosaic& m) override {
            widthsSeen.push_back(m.EffectiveCellWidth());
            m.Context().Run.Working.CellWidth = m.EffectiveCellWidth() * 8 / 5;
        }
    };
    TFillingGrid grid(4, 2);
    ASSERT_TRUE(grid.Merge(0, 0, 2, 2));
    ASSERT_TRUE(grid.Merge(0, 2, 2, 2));
    WideningStages stages;
    stages.grid = &grid;
    stages.error = [](int j) { return j == 0 ? 10u : 1000u; };
    TMosaic m(&grid);
    m.SetStages(&stages);
    m.CellCountX = 4;
    m.CellCountY = 2;
    m.CellWidth = 40;
    m.CellType = 1;
    m.UseDifferentCellSizes = true;
    m.AutodivideSizePriority = 1;
    m.AutodivideCells = 1;
    m.AutodivideCellsLimit = 60;
    m.Execute();
    ASSERT_EQ(stages.widthsSeen.size(), 2u);
    EXPECT_EQ(stages.widthsSeen[0], 40);
    EXPECT_EQ(stages.widthsSeen[1], 40);
}
