// The price window driven headless: loading the list, the fields, Optimize and Remove with a
// new render, the exports written where the user chose.
#include "windows/tools/fm_Price.h"

#include "engine/ImageLTestUtil.h"
#include "TileTestHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tess {
namespace {

using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_tiles::UsedList;

// Each render from the fixture rewrites Img_Used.txt with every file still in list_ used 10 times,
// so a form that reloads after a render sees the shortened list.
class PriceForm : public ::testing::Test {
protected:
    PriceForm() {
        host_.Dialogs = &dialogs_;
        host_.WorkFolder = [this] { return dir_.Path() + "/"; };
        testing_tiles::UseList(host_, list_);
        host_.Render = [this] {
            // renders_ lets each test check whether Optimize or Remove went on to a new render.
            ++renders_;
            std::vector<std::pair<int, std::string>> rows;
            for (const auto& f : list_) rows.push_back({10, f});
            WriteBytes(dir_ / "Img_Used.txt", UsedList(rows));
        };
        host_.Now = [] { return std::string("today"); };
    }
    ScratchFolder dir_;
    TScriptedDialogs dialogs_;
    TTileHost host_;
    std::vector<std::string> list_;
    int renders_ = 0;
};

TEST_F(PriceForm, ShowingLoadsTheListOrSaysItIsMissing) {
    TfmPrice form(host_);
    form.Show();
    EXPECT_THAT(dialogs_.Texts(TScriptedDialogs::Kind::Information), ElementsAre("Calculation file not found !"));
    form.Close();

    WriteBytes(dir_ / "Img_Used.txt", UsedList({{51, "/t/a.png"}, {0, "/t/b.png"}, {3, "/t/c.png"}}));
    form.Show();
    ASSERT_EQ(form.StringGrid.RowCount(), 4);
    EXPECT_EQ(form.StringGrid.Cell(0, 1), "a");
    // 51 tiles in sets of 50 round up to 100, which is two sets at 2.00 each, giving 4.00.
    EXPECT_EQ(form.StringGrid.Cell(2, 1), "100");
    EXPECT_EQ(form.StringGrid.Cell(3, 1), "4.00");
    EXPECT_EQ(form.lTypes.Caption(), "Tile types: 2");
    // MAX sums the packs, a's 4.00 plus c's one set at 2.00. MIN is the 54 tiles counted singly at
    // 0.03, giving $1.62. Tile types is 2 because the unused b is left out.
    EXPECT_EQ(form.lSum.Caption(), "MAX: $6.00");
    EXPECT_EQ(form.lSum2.Caption(), "MIN: $1.62");
    // Rarely used tiles are bold, unused ones green; the first column shows number and picture.
    EXPECT_TRUE(form.StringGrid.Style(1, 3).Bold);
    // Column and row come first in Style, so (1,3) is c with 3 uses and (2,2) is b with 0 uses.
    EXPECT_EQ(form.StringGrid.Style(2, 2).Color, 0x008000u);
    EXPECT_EQ(form.StringGrid.Style(0, 1).Text, "1. a");
    EXPECT_EQ(form.StringGrid.Style(0, 1).Picture, "/t/a.png");
}

TEST_F(PriceForm, FieldsAreCheckedWhenLeftAndSetSizeZeroBecomesOne) {
    WriteBytes(dir_ / "Img_Used.txt", UsedList({{7, "/t/a.png"}}));
    TfmPrice form(host_);
    form.Show();
    form.eMinimal.SetText("0");
    // A set size of 0 is raised to 1, so 7 tiles round to 7 and cost 7 * 2.00 = 14.00.
    EXPECT_TRUE(form.ExitField(form.eMinimal));
    EXPECT_EQ(form.eMinimal.Text(), "1");
    EXPECT_EQ(form.StringGrid.Cell(2, 1), "7");
    EXPECT_EQ(form.StringGrid.Cell(3, 1), "14.00");

    form.ePriceOne.SetText("0,03");
    // A comma decimal does not parse, so leaving the field fails, shows an error, keeps focus on
    // the field and leaves the prices unchanged.
    EXPECT_FALSE(form.ExitField(form.ePriceOne));
    EXPECT_THAT(dialogs_.Texts(TScriptedDialogs::Kind::Error), ElementsAre("Please correct value"));
    EXPECT_EQ(form.ActiveControl, &form.ePriceOne);
    EXPECT_EQ(form.StringGrid.Cell(3, 1), "14.00");
}

TEST_F(PriceForm, OptimizeNeedsAMeanOfFiveAndDropsTilesUsedUnderFour) {
    struct Case {
        std::vector<std::pair<int, std::string>> rows;
        std::vector<std::string> listAfter;
        int renders;
        const char* message;
    } cases[] = {
        // Mean (3 + 7) / 2 = 5: the tiles used 3 and 0 times go, a new render runs.
        {{{3, "/t/a.png"}, {7, "/t/b.png"}, {0, "/t/c.png"}}, {"/t/b.png"}, 1, nullptr},
        // Mean 4.9 refuses.
        {{{3, "/t/a.png"}, {7, "/t/b.png"}, {4, "/t/c.png"}, {5, "/t/d.png"}, {5, "/t/e.png"}, {5, "/t/f.png"},
          {5, "/t/g.png"}, {5, "/t/h.png"}, {5, "/t/i.png"}, {5, "/t/j.png"}},
         {"/t/a.png", "/t/b.png", "/t/c.png"}, 0, "No price optimalization available"},
        // Nothing rarely used left in the list.
        {{{3, "/t/gone.png"}, {20, "/t/b.png"}},
         {"/t/a.png", "/t/b.png", "/t/c.png"}, 0,
         "No tiles to remove, you can remove tiles manually. Use selected tiles button."},
    };
    for (const Case& c : cases) {
        list_ = {"/t/a.png", "/t/b.png", "/t/c.png"};
        renders_ = 0;
        dialogs_.Log.clear();
        WriteBytes(dir_ / "Img_Used.txt", UsedList(c.rows));
        TfmPrice form(host_);
        form.Show();
        form.bOptimize.Click();
        EXPECT_EQ(list_, c.listAfter);
        EXPECT_EQ(renders_, c.renders);
        if (c.message) {
            EXPECT_THAT(dialogs_.Texts(TScriptedDialogs::Kind::Information), ElementsAre(c.message));
        }
        // After the render, the fixture's rewritten list holds only the remaining files, so the
        // grid is one header row plus those rows.
        if (c.renders) { EXPECT_EQ(form.StringGrid.RowCount(), 1 + int(c.listAfter.size())); } // reloaded
    }
}

TEST_F(PriceForm, RemoveSelectedDropsTheRowsRangeAndRendersAgain) {
    list_ = {"/t/a.png", "/t/b.png", "/t/c.png"};
    WriteBytes(dir_ / "Img_Used.txt", UsedList({{3, "/t/a.png"}, {7, "/t/b.png"}, {9, "/t/c.png"}}));
    TfmPrice form(host_);
    form.Show();
    // Selecting rows 1 to 2 removes both a and b, and the fixture's render leaves one tile row.
    form.StringGrid.Select(1, 2);
    form.bRemoveSelected.Click();
    EXPECT_THAT(list_, ElementsAre("/t/c.png"));
    EXPECT_EQ(renders_, 1);
    EXPECT_EQ(form.StringGrid.RowCount(), 2);
}

TEST_F(PriceForm, ExportsGetTheirExtensionAndTheChosenSeparator) {
    WriteBytes(dir_ / "Img_Used.txt", UsedList({{51, "/t/a.png"}}));
    host_.Separator = [] { return ','; };
    std::vector<std::string> opened;
    host_.Open = [&](const std::string& p) { opened.push_back(p); };
    TfmPrice form(host_);
    form.Show();
    // Path answers are used in order: a bare "list" gets .csv and then .txt, "page.txt" has its
    // extension replaced by .html, and the last answer cancels, so no fourth file is written or
    // opened.
    dialogs_.PathAnswers = {dir_ / "list", dir_ / "list", dir_ / "page.txt", std::nullopt};
    form.miPriceCsv.Click();
    form.miPriceText.Click();
    form.miPriceHtml.Click();
    form.miPriceCsv.Click(); // cancelled
    EXPECT_EQ(ReadBytes(dir_ / "list.csv"), "Tile,Tile Name,Used count  ,Round count  ,Price  \r\n1,a,51 ,100,4.00\r\n");
    // The text export always uses tabs, even though the host's separator is a comma.
    EXPECT_EQ(ReadBytes(dir_ / "list.txt"), "Tile\tTile Name\tUsed count  \tRound count  \tPrice  \r\n1\ta\t51 \t100\t4.00\r\n");
    EXPECT_THAT(ReadBytes(dir_ / "page.html"), HasSubstr("<table"));
    EXPECT_THAT(opened, ElementsAre(dir_ / "list.csv", dir_ / "list.txt", dir_ / "page.html"));
}

TEST_F(PriceForm, MatrixCsvIsWrittenBesideTheListOnlyWhenThereIsAMatrix) {
    list_ = {"/t/a.png", "/t/b.png"};
    host_.GridSize = [] { return 5; };
    TfmPrice form(host_);
    // Without Img_matrix.txt nothing is written and the returned path is empty.
    EXPECT_EQ(form.ExportMatrixCsv(), "");
    WriteBytes(dir_ / "Img_matrix.txt", "header\r\n\r\n[1,1] /t/b.png\r\n[2,6] /t/a.png\r\n");
    EXPECT_EQ(form.ExportMatrixCsv(), dir_ / "Img_matrix.csv");
    const std::string csv = ReadBytes(dir_ / "Img_matrix.csv");
    EXPECT_THAT(csv, HasSubstr("Date: today\r\n"));
    // No separator is set here, so ';' is used. b is image 2 at [1,1] and a is image 1 at [2,6],
    // and X marks an empty place.
    EXPECT_THAT(csv, HasSubstr("\r\n1;2;X;X;X;X;X;\r\n2;X;X;X;X;X;1;\r\n"));
    // Six columns in parts of five make two parts across and one down.
    EXPECT_THAT(csv, HasSubstr("Number if matrixes 2x1\r\n"));
    std::string printed;
    host_.PrintReport = [&](const std::string&, const std::string& html) { printed = html; };
    // A form that is never shown still reads the matrix file when its report is printed.
    TfmPrice form2(host_);
    form2.miMatrixReport.Click();
    EXPECT_THAT(printed, HasSubstr("2/2  Matrix(2,1) from (2,1)"));
}

TEST_F(PriceForm, RowsZoomBetweenFourteenAndFiftySix) {
    TfmPrice form(host_);
    // Ten steps each way push past the limits, showing the row height stops at 56 and at 14.
    for (int i = 0; i < 10; ++i) form.bZoomIn.Click();
    EXPECT_EQ(form.StringGrid.DefaultRowHeight(), 56);
    for (int i = 0; i < 10; ++i) form.bZoomOut.Click();
    EXPECT_EQ(form.StringGrid.DefaultRowHeight(), 14);
}

} // namespace
} // namespace tess
