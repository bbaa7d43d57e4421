// Matching in pattern mosaics: the aspect limit and cells whose shape is empty.
#include "LayoutFixtures.h"
#include "MatchingFixtures.h"

#include "engine/match/Matching.h"
#include "engine/layout/U_Layout.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using matching_test::TMatchMosaic;
using namespace testing_layout;

class MatchingLayout : public ::testing::Test {
protected:
    // The layout of the mosaic's render context, built for cx x cy cells.
    void Build(TMosaic& m, int cx, int cy, int aspectLimit, const TFastDIB& shape) {
        TLayoutSettings s = Grid(cx, cy, 30, 30);
        s.Options.AspectLimit = aspectLimit;
        m.Context().Options.AspectLimit = aspectLimit;
        TLayout& layout = m.Context().Layout;
        layout.Initialise(s, 11);
        layout.BuildCellTables();
        layout.UsePattern(SinglePattern(0, 0, 199, 199, shape));
        layout.NormaliseCellSize();
        layout.FillPositions();
        layout.ComputeBounds();
        layout.BuildShapes();
    }
};

TEST_F(MatchingLayout, AspectLimitRefusesPicturesOfTheWrongShape) {
    TMatchMosaic t(2, 1);
    Build(t.M, 2, 1, 2, ShapeImage(20)); // square cells, "80% limit": aspects 84..124 fit
    t.M.CellType = 1;
    t.M.UseRandomSource = true;
    t.Cells(MakePixel(100, 100, 100));
    t.Image(MakePixel(100, 100, 100));
    t.M.CellImages->GetItem(0)->AspectPercent = 200; // the best colour, but twice as wide
    t.Image(MakePixel(150, 100, 100));
    t.M.CellImages->GetItem(1)->AspectPercent = 110;
    t.M.MaxCellImageRepeat = 1;
    MatchCells(t.M);
    // Cell 0 takes the fitting picture; cell 1 finds nothing that fits and stays empty.
    EXPECT_EQ(t.Assigned(), (std::vector<int>{1, -1}));
}

TEST_F(MatchingLayout, CellsWithAnEmptyShapeGetNoImage) {
    TMatchMosaic t(2, 2);
    Build(t.M, 2, 2, 0, ShapeImage(20, 0, 0, 0, 0)); // no inside pixel at all
    t.M.CellType = 1;
    t.Cells(MakePixel(100, 100, 100));
    t.Image(MakePixel(100, 100, 100));
    MatchCells(t.M);
    EXPECT_EQ(t.Assigned(), (std::vector<int>{-1, -1, -1, -1}));
    // The same cells in a plain grid are filled.
    t.M.Context().Layout.Release();
    t.M.CellType = 0;
    MatchCells(t.M);
    EXPECT_EQ(t.Assigned(), (std::vector<int>{0, 0, 0, 0}));
}

} // namespace
} // namespace tess
