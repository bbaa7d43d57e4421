// The table widget and the printed reports. (Pictures of the tile windows with a render's
// content: bench/qt/window_shots.cpp.)
#include "ui/qt/QtForm.h"
#include "ui/qt/ReportPrint.h"

#include "tiles/PriceList.h"
#include "windows/tools/fm_Calculator.h"
#include "windows/tools/fm_Material.h"
#include "windows/tools/fm_Price.h"
#include "ui/Grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tess {
namespace {

class GridForm : public TForm {
public:
    GridForm() : TForm("fmGrid") {
        Grid.SetColCount(3);
        Grid.SetCell(0, 0, "Name");
        Grid.SetRows({{"a", "1", "x"}, {"b", "2", "y"}, {"c", "3", "z"}});
        Grid.SetColWidth(0, 123);
        // Holds one string grid so the Qt window builds a table view for it. Cell (0, 0) turns up
        // as the view's horizontal header, and the three rows set after it become the model's
        // three rows.
        Add(Grid, {"", "Table"});
    }
    TStringGrid Grid{"Grid"};
};

TEST(QtGrid, TableShowsTheRowsAndFollowsTheGrid) {
    ASSERT_NE(QApplication::instance(), nullptr);
    GridForm form;
    TQtFormWindow window(form);
    auto* view = window.findChild<QTableView*>("Grid");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->rowCount(), 3);
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(view->columnWidth(0), 123);

    form.Grid.SetRows({{"only"}});
    EXPECT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), "only");

    form.Grid.SetRows({{"a"}, {"b"}, {"c"}});
    // Grid rows count from 1 below the header row. Select(2, 3) takes grid rows 2 and 3, which are
    // view rows 1 and 2, so two rows are selected. selectRow(0) in the view maps back to grid row
    // 1 as both top and bottom.
    form.Grid.Select(2, 3);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 2);
    view->selectRow(0);
    EXPECT_EQ(form.Grid.SelectionTop(), 1);
    EXPECT_EQ(form.Grid.SelectionBottom(), 1);
    // The grid's default row height reaches the view as its vertical header's default section
    // size.
    form.Grid.SetDefaultRowHeight(32);
    EXPECT_EQ(view->verticalHeader()->defaultSectionSize(), 32);
}

// The tool windows show their menus: the price window its exports, the material editor its
// filling matrix, each item running the form's command.
TEST(QtTiles, ToolWindowsShowTheirMenus) {
    ASSERT_NE(QApplication::instance(), nullptr);
    int printed = 0;
    TTileHost host;
    // Counts the host's report calls, so a menu entry that reaches the form's command shows up as
    // one more call.
    host.PrintReport = [&](const std::string&, const std::string&) { ++printed; };
    const std::string folder = (std::filesystem::temp_directory_path() / "tess-qt-tiles-menu/").string();
    std::filesystem::create_directories(folder);
    // A one-entry matrix file in the work folder gives the filling-matrix report something to
    // read.
    std::ofstream(folder + "Img_matrix.txt") << "[1,1] /t/a.png\r\n";
    host.WorkFolder = [&] { return folder; };
    TfmPrice price(host);
    TfmMaterial material(host);
    const struct {
        TForm* form;
        std::vector<QString> titles;
    } cases[] = {{&price, {"&Save price list", "&Filling matrix"}}, {&material, {"&Filling matrix"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form->Name());
        TQtFormWindow window(*c.form);
        auto* bar = window.findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        std::vector<QString> titles;
        for (QAction* a : bar->actions()) titles.push_back(a->text());
        EXPECT_EQ(titles, c.titles);
        auto* matrix = window.findChild<QMenu*>("miFillingMatrix");
        ASSERT_NE(matrix, nullptr);
        ASSERT_EQ(matrix->actions().size(), 2);
        EXPECT_EQ(matrix->actions()[0]->text(), "Standard report");
        const int before = printed;
        // The first entry, "Standard report", must call PrintReport exactly once per trigger.
        matrix->actions()[0]->trigger();
        EXPECT_EQ(printed, before + 1);
    }
    std::filesystem::remove_all(folder);
}

TEST(QtReport, PdfIsWritten) {
    ASSERT_NE(QApplication::instance(), nullptr);
    const std::string path = (std::filesystem::temp_directory_path() / "tess-report-test.pdf").string();
    std::string error;
    ASSERT_TRUE(WriteReportPdf("<h2>Tiles</h2><table><tr><td>1</td></tr></table>", path, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    // Five zeroed bytes leave a terminator after the four read, so the string compares as "%PDF",
    // the signature every PDF file starts with.
    char head[5] = {};
    in.read(head, 4);
    EXPECT_EQ(std::string(head), "%PDF");
    std::filesystem::remove(path);
}

} // namespace
} // namespace tess
