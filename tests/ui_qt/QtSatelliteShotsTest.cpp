// Pictures of the main window's satellite windows with real content: the cell groups with two
// filled groups, the colour-mask list, and the price window after "Remove selected tile" (the
// tile left the main window's list and the mosaic was rendered again). Runs only with
// TESS_SCREENSHOT_DIR (where the pictures go) and TESS_SHOT_CELLS (a folder of cell pictures)
// and TESS_SHOT_SOURCE (a source picture) set.
#include "ui/qt/QtForm.h"

#include "base/CellFolderScan.h"
#include "windows/tools/TileHost.h"
#include "windows/tools/fm_Price.h"
#include "workspace/MainMosaicFixture.h"
#include "windows/main/RenderCommand.h"
#include "windows/editors/fm_CellGroups.h"
#include "windows/tools/fm_ColorMaskList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tess {
namespace {

TEST(QtSatelliteShots, CellGroupsColourMaskListAndPriceAfterRemoval) {
    const char* dir = std::getenv("TESS_SCREENSHOT_DIR");
    const char* cellsDir = std::getenv("TESS_SHOT_CELLS");
    const char* source = std::getenv("TESS_SHOT_SOURCE");
    if (!dir || !cellsDir || !source)
        GTEST_SKIP() << "set TESS_SCREENSHOT_DIR, TESS_SHOT_CELLS and TESS_SHOT_SOURCE to save the windows";
    const std::string out = dir;
    std::filesystem::create_directories(out);
    test::MainMosaicFixture fx;
    test::ScopedEnv home{"TESSARION_HOME", fx.home / "work"};
    std::filesystem::create_directories(fx.home / "work");
    TfmMainMosaic& f = *fx;
    std::vector<std::string> cells = ScanCellImageFolder(cellsDir, false);
    ASSERT_GE(cells.size(), 20u);
    if (cells.size() > 40) cells.resize(40);
    f.mFileImages.SetItems(cells);
    f.UpdateCellCount();

    // Cell groups: the first five pictures in group 1, the next three in group 2.
    {
        TfmCellGroups groups(f);
        TQtFormWindow window(groups);
        window.resize(760, 560);
        groups.Show();
        groups.SetActiveGroup(0);
        groups.Select(groups.ListBoxD, {0, 1, 2, 3, 4});
        groups.MoveToGroup();
        groups.SetActiveGroup(1);
        groups.Select(groups.ListBoxD, {0, 1, 2});
        groups.MoveToGroup();
        groups.SetActiveGroup(0);
        groups.Group(0).SetItemIndex(1);
        groups.ShowPreview(groups.Group(0).SelectedText());
        QApplication::processEvents();
        window.grab().save(QString::fromStdString(out + "/cell_groups.png"));
    }

    // The colour-mask list with a dozen pictures, ordered picking and vertical flips.
    {
        TfmColorMaskList masks(f, &fx.dialogs);
        TQtFormWindow window(masks);
        window.resize(620, 480);
        masks.Show();
        masks.AddFiles(std::vector<std::string>(cells.begin() + 10, cells.begin() + 22));
        masks.mFileImages.SetItemIndex(3);
        masks.rgColorMaskType.SetItemIndex(0);
        masks.cbColorMaskRandomFlip2.SetChecked(true);
        QApplication::processEvents();
        window.grab().save(QString::fromStdString(out + "/color_mask_list.png"));
    }

    // A tile mosaic of 24 x 18 cells, then "Remove selected tile" on the second row.
    f.eSource.SetText(source);
    f.eTarget.SetText(fx.home / "out/tiles.png");
    f.eCX.SetText("24");
    f.eCY.SetText("18");
    f.eCW.SetText("20");
    f.eCH.SetText("20");
    f.cbGenerateThumbnailInfo.SetChecked(true);
    fx.dialogs.DefaultYesNo = true;
    TRenderEnvironment env;
    env.Dialogs = &fx.dialogs;
    env.Options = fx.options.get();
    TRenderCommand command(f, env);
    command.WireMenu();
    f.sbStart.Click();
    ASSERT_TRUE(command.Result().Started);
    ASSERT_FALSE(command.Wait().Failed);
    TTileHost host;
    host.Dialogs = &fx.dialogs;
    ConnectMainWindow(host, f);
    TfmPrice price(host);
    TQtFormWindow window(price);
    window.resize(1100, 700);
    price.Show();
    ASSERT_GE(price.Rows().size(), 3u);
    const std::size_t before = price.Rows().size();
    price.StringGrid.Select(2, 2);
    price.bRemoveSelected.Click();
    ASSERT_FALSE(command.Wait().Failed);
    ASSERT_TRUE(price.LoadTable());
    EXPECT_EQ(price.Rows().size(), before - 1);
    EXPECT_EQ(f.CellImageFiles().size(), cells.size() - 1);
    price.StringGrid.Select(2, 2);
    QApplication::processEvents();
    window.grab().save(QString::fromStdString(out + "/price_after_remove.png"));
}

} // namespace
} // namespace tess
