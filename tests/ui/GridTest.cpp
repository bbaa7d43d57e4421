// The string grid: rows below a title row, the selection, pick lists and the drawn look.
#include "ui/Grid.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(StringGrid, RowsSelectionAndStyle) {
    TStringGrid g("g");
    int changes = 0;
    g.Changed().Connect([&] { ++changes; });
    g.SetColCount(2);
    g.SetCell(0, 0, "Title");
    g.SetRows({{"a", "1"}, {"b"}, {"c", "3", "ignored"}});
    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.Cell(0, 0), "Title"); // the title row stays
    EXPECT_EQ(g.Cell(1, 2), "");
    EXPECT_EQ(g.Cell(2, 3), "");      // outside: empty
    EXPECT_EQ(g.RowTexts(3).size(), 2u);

    g.Select(3, 2);
    EXPECT_EQ(g.SelectionTop(), 2);
    EXPECT_EQ(g.SelectionBottom(), 3);
    g.Select(0, 9); // outside the data rows: nothing selected
    EXPECT_EQ(g.Row(), 0);

    EXPECT_EQ(g.Style(1, 1).Text, "1"); // without a handler the text is drawn plainly
    g.OnDrawCell = [](int, int) {
        TGridCellStyle s;
        s.Bold = true;
        return s;
    };
    EXPECT_TRUE(g.Style(0, 1).Bold);
    EXPECT_EQ(g.Style(0, 1).Text, "a");

    EXPECT_EQ(g.PickListOf(1), nullptr);
    g.PickList(1) = {"x", "y"};
    ASSERT_NE(g.PickListOf(1), nullptr);
    std::string picked;
    g.OnPick = [&](int c, int r, const std::string& t) { picked = std::to_string(c) + std::to_string(r) + t; };
    g.Pick(1, 2, "y");
    EXPECT_EQ(picked, "12y");
    const int before = changes;
    g.SetCell(0, 1, "a"); // unchanged: no notification
    EXPECT_EQ(changes, before);
}

} // namespace
} // namespace tess
