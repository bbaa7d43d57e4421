// The material editor's tile-production shortcuts driven headless: "Optimize" and "Remove
// selected tile" take tiles out of the main window's list and render again with the other rows'
// settings in place; the "Filling matrix" menu prints and exports the last render's matrix.
#include "windows/tools/fm_Material.h"

#include "engine/ImageLTestUtil.h"
#include "TileTestHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;
using testing_tiles::UsedList;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What a render saw of the material table: use and priority of every cell image, by index.
using TSeen = std::vector<std::pair<std::string, int>>;

class MaterialTools : public ::testing::Test {
protected:
    MaterialTools() {
        host_.Dialogs = &dialogs_;
        host_.WorkFolder = [this] { return dir_.Path() + "/"; };
        testing_tiles::UseList(host_, list_);
        host_.Render = [this] {
            TSeen seen;
            for (int i = 0; i < int(list_.size()); ++i) seen.push_back({list_[std::size_t(i)], form_->PriorityOfRow(i)});
            renders_.push_back(seen);
        };
        host_.Now = [] { return std::string("today"); };
    }

    // A shown editor over `list` with the given priorities ("0" = not used) by row.
    TfmMaterial& Editor(const std::vector<std::string>& list, const std::vector<std::string>& priorities) {
        list_ = list;
        form_.emplace(host_);
        form_->Show();
        for (int row = 1; row <= int(priorities.size()); ++row) {
            const std::string& p = priorities[std::size_t(row - 1)];
            if (p == "0") form_->SetUse(row, false);
            else form_->ChoosePriority(row, p);
        }
        return *form_;
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int r = 1; r < form_->StringGrid.RowCount(); ++r)
            rows.push_back(form_->StringGrid.Cell(4, r) + " " + form_->StringGrid.Cell(1, r) + " " +
                           form_->StringGrid.Cell(2, r));
        return rows;
    }

    ScratchFolder dir_;
    TScriptedDialogs dialogs_;
    TTileHost host_;
    std::vector<std::string> list_;
    std::optional<TfmMaterial> form_;
    std::vector<TSeen> renders_;
};

TEST_F(MaterialTools, OptimizeDropsRarelyUsedTilesAndRendersWithTheOtherSettings) {
    TfmMaterial& form = Editor({"/t/a.png", "/t/b.png", "/t/c.png", "/t/d.png"}, {"100", "50", "100", "0"});
    // Mean (3 + 7 + 10) / 3 above 5: the tiles used 3 and 0 times go.
    WriteBytes(dir_ / "Img_Used.txt", UsedList({{3, "/t/a.png"}, {7, "/t/b.png"}, {0, "/t/c.png"}, {10, "/t/d.png"}}));
    form.bOptimize.Click();
    EXPECT_THAT(list_, ElementsAre("/t/b.png", "/t/d.png"));
    EXPECT_THAT(Rows(), ElementsAre("/t/b.png 1 50", "/t/d.png 0 100"));
    EXPECT_EQ(form.lTileCount.Caption(), "Tiles count: 2");
    // The render already reads the table as the list now stands.
    ASSERT_EQ(renders_.size(), 1u);
    EXPECT_THAT(renders_[0], ElementsAre(std::pair<std::string, int>{"/t/b.png", 50}, std::pair<std::string, int>{"/t/d.png", 0}));
}

TEST_F(MaterialTools, OptimizeSaysWhyItDoesNothing) {
    struct Case {
        std::optional<std::vector<std::pair<int, std::string>>> used; // none: no list of used tiles
        const char* message;
    } cases[] = {
        {std::nullopt, "Calculation file not found !"},
        // Mean (3 + 7 + 4) / 3 below 5.
        {{{{3, "/t/a.png"}, {7, "/t/b.png"}, {4, "/t/c.png"}}}, "No price optimalization available"},
        // The rarely used tile is no longer in the list.
        {{{{3, "/t/gone.png"}, {20, "/t/b.png"}}},
         "No tiles to remove, you can remove tiles manually. Use selected tiles button."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::filesystem::remove(dir_ / "Img_Used.txt");
        if (c.used) WriteBytes(dir_ / "Img_Used.txt", UsedList(*c.used));
        dialogs_.Log.clear();
        renders_.clear();
        TfmMaterial& form = Editor({"/t/a.png", "/t/b.png", "/t/c.png"}, {"90", "80", "70"});
        form.bOptimize.Click();
        EXPECT_THAT(dialogs_.Texts(TScriptedDialogs::Kind::Information), ElementsAre(c.message));
        EXPECT_EQ(list_.size(), 3u);
        EXPECT_THAT(Rows(), ElementsAre("/t/a.png 1 90", "/t/b.png 1 80", "/t/c.png 1 70"));
        EXPECT_TRUE(renders_.empty());
    }
}

TEST_F(MaterialTools, RemoveSelectedDropsTheSelectedRowsTilesAndRendersAgain) {
    // A file listed twice: the main window drops its first entry, the later row's settings stay.
    TfmMaterial& form = Editor({"/t/a.png", "/t/b.png", "/t/a.png", "/t/c.png"}, {"80", "70", "30", "0"});
    form.StringGrid.Select(1, 2);
    form.bRemoveSelected.Click();
    EXPECT_THAT(list_, ElementsAre("/t/a.png", "/t/c.png"));
    EXPECT_THAT(Rows(), ElementsAre("/t/a.png 1 30", "/t/c.png 0 100"));
    ASSERT_EQ(renders_.size(), 1u);
    EXPECT_THAT(renders_[0], ElementsAre(std::pair<std::string, int>{"/t/a.png", 30}, std::pair<std::string, int>{"/t/c.png", 0}));
    // Reopening the window keeps the table: it matches the list.
    form.Close();
    form.Show();
    EXPECT_THAT(Rows(), ElementsAre("/t/a.png 1 30", "/t/c.png 0 100"));
}

TEST_F(MaterialTools, FillingMatrixMenuPrintsAndExportsTheLastRendersMatrix) {
    std::vector<std::string> opened;
    host_.Open = [&](const std::string& p) { opened.push_back(p); };
    std::string printed;
    host_.PrintReport = [&](const std::string&, const std::string& html) { printed = html; };
    host_.GridSize = [] { return 5; };
    host_.Separator = [] { return ','; };
    TfmMaterial& form = Editor({"/t/a.png", "/t/b.png"}, {});
    ASSERT_EQ(form.Menu.Items().size(), 1u);
    EXPECT_EQ(form.Menu.Items()[0].get(), &form.miFillingMatrix);
    EXPECT_EQ(form.miFillingMatrix.Caption(), "&Filling matrix");
    EXPECT_EQ(form.miMatrixReport.Caption(), "Standard report");
    EXPECT_EQ(form.miMatrixCsv.Caption(), "CSV file");

    // No matrix yet: nothing is printed or written.
    form.miMatrixReport.Click();
    form.miMatrixCsv.Click();
    EXPECT_TRUE(printed.empty());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Img_matrix.csv"));

    WriteBytes(dir_ / "Img_matrix.txt", "header\r\n\r\n[1,1] /t/b.png\r\n[2,6] /t/a.png\r\n");
    form.miMatrixReport.Click();
    EXPECT_THAT(printed, HasSubstr("2/2  Matrix(2,1) from (2,1)"));
    form.miMatrixCsv.Click();
    const std::string csv = ReadBytes(dir_ / "Img_matrix.csv");
    EXPECT_THAT(csv, HasSubstr("Filling matrix\r\nGenerated by Tessarion\r\nDate: today\r\n"));
    EXPECT_THAT(csv, HasSubstr("\r\n1,2,X,X,X,X,X,\r\n2,X,X,X,X,X,1,\r\n"));
    EXPECT_THAT(opened, ElementsAre(dir_ / "Img_matrix.csv"));
}

} // namespace
} // namespace tess
