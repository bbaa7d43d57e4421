// The tile windows on a real main window: "Remove selected tile" takes the file out of the
// window's cell list and the window's Render command runs again; the cell-ID switch is the
// main window's own, and the render it starts stamps the cells; "Filling grid" opens the
// window's grid editor.
#include "windows/tools/TileHost.h"
#include "windows/tools/fm_Material.h"
#include "windows/tools/fm_Price.h"

#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "workspace/MainMosaicFixture.h"
#include "workspace/TestPicture.h"
#include "windows/main/RenderCommand.h"
#include "windows/main/fm_AutoSizeRender.h"
#include "windows/editors/fm_CellGroups.h"
#include "windows/editors/fm_Grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::MainMosaicFixture;

using test::Picture;

// A main window ready to render 5 x 4 cells of 24 px from six plain cell pictures, its Render
// command wired, and the tile windows' host pointed at it.
struct Scene {
    MainMosaicFixture fx;
    test::ScopedEnv home{"TESSARION_HOME", fx.home / "work"};
    TfmMainMosaic& f = *fx;
    std::string target = fx.home / "out/target.png";
    std::vector<std::string> cells;
    std::unique_ptr<TRenderCommand> command;
    TTileHost host;

    Scene() {
        std::filesystem::create_directories(fx.home / "work");
        const std::string source = fx.home / "src.bmp";
        Picture(source, 60, 48, [](int x, int y) { return MakePixel(x * 4, y * 5, 128); });
        for (int i = 0; i < 6; ++i) {
            cells.push_back(fx.home / ("cells/c" + std::to_string(i) + ".bmp"));
            Picture(cells.back(), 16, 16, [i](int x, int) { return MakePixel(i * 40, 250 - i * 30, i * 17 + x); });
        }
        f.mFileImages.SetItems(cells);
        f.eSource.SetText(source);
        f.eTarget.SetText(target);
        f.eCX.SetText("5");
        f.eCY.SetText("4");
        f.eCW.SetText("24");
        f.eCH.SetText("24");
        f.cbGenerateThumbnailInfo.SetChecked(true); // the used-tiles list
        TRenderEnvironment env;
        env.Dialogs = &fx.dialogs;
        env.Options = fx.options.get();
        command = std::make_unique<TRenderCommand>(f, env);
        command->WireMenu();
        host.Dialogs = &fx.dialogs;
        ConnectMainWindow(host, f);
    }
    // Waits for the render the window started; false when none ran.
    bool Rendered() {
        if (!command->Result().Started) return false;
        const TRenderResult& r = command->Wait();
        EXPECT_FALSE(r.Failed) << r.Error;
        return !r.Failed;
    }
    std::vector<std::string> PricePaths(const TfmPrice& price) const {
        std::vector<std::string> paths;
        for (const TPriceRow& r : price.Rows()) paths.push_back(r.Path.substr(r.Path.find_first_not_of(' ')));
        return paths;
    }
};

TEST(TileHostMainWindow, RemoveSelectedTileLeavesTheCellListAndRendersAgain) {
    Scene s;
    s.f.sbStart.Click();
    ASSERT_TRUE(s.Rendered());
    TfmPrice price(s.host);
    price.Show();
    ASSERT_EQ(price.Rows().size(), 6u);
    const std::vector<std::string> before = s.PricePaths(price);
    const std::string removed = before[1];

    std::filesystem::remove(s.target);
    price.StringGrid.Select(2, 2);
    price.bRemoveSelected.Click();
    ASSERT_TRUE(s.Rendered()); // the window's own Render command ran
    EXPECT_TRUE(test::Exists(s.target));
    std::vector<std::string> expected = s.cells;
    expected.erase(std::find(expected.begin(), expected.end(), removed));
    EXPECT_EQ(s.f.CellImageFiles(), expected);
    EXPECT_EQ(s.f.lCellCount.Caption(), "5 files");
    // The table of the new render no longer has the tile.
    ASSERT_TRUE(price.LoadTable());
    const std::vector<std::string> after = s.PricePaths(price);
    EXPECT_EQ(after.size(), 5u);
    EXPECT_EQ(std::count(after.begin(), after.end(), removed), 0);

    // "Render again" renders without touching the list.
    std::filesystem::remove(s.target);
    price.bRenderAgain.Click();
    ASSERT_TRUE(s.Rendered());
    EXPECT_TRUE(test::Exists(s.target));
    EXPECT_EQ(s.f.CellImageFiles(), expected);

    // A file no longer listed is not removed again (and the list stays as it is).
    EXPECT_FALSE(s.f.RemoveCellFile(removed));
    EXPECT_EQ(s.f.CellImageFiles(), expected);
}

TEST(TileHostMainWindow, CellIdSwitchIsTheMainWindowsAndStampsTheRender) {
    Scene s;
    s.f.sbStart.Click();
    ASSERT_TRUE(s.Rendered());
    const std::string plain = test::ReadAll(s.target);
    ASSERT_FALSE(plain.empty());

    TfmPrice price(s.host);
    TfmMaterial material(s.host);
    // Each window shows the main window's switch when shown, and sets it when clicked.
    s.f.cbDisplayCellID.SetChecked(true);
    price.Show();
    material.Show();
    EXPECT_TRUE(price.cbCellID.Checked());
    EXPECT_TRUE(material.cbCellID.Checked());
    material.cbCellID.SetChecked(false);
    EXPECT_FALSE(s.f.cbDisplayCellID.Checked());
    price.cbCellID.SetChecked(false);
    price.cbCellID.SetChecked(true);
    EXPECT_TRUE(s.f.cbDisplayCellID.Checked());

    price.bRenderAgain.Click();
    ASSERT_TRUE(s.Rendered());
    const std::string stamped = test::ReadAll(s.target);
    EXPECT_NE(stamped, plain);
    // Cells of 24 px ask no question.
    EXPECT_TRUE(s.fx.dialogs.Texts(TScriptedDialogs::Kind::Question).empty());

    price.cbCellID.SetChecked(false);
    price.bRenderAgain.Click();
    ASSERT_TRUE(s.Rendered());
    EXPECT_EQ(test::ReadAll(s.target), plain);
}

TEST(TileHostMainWindow, FillingGridButtonsOpenTheWindowsGridEditor) {
    Scene s;
    TfmAutoSizeRender autoSize(s.f);
    TfmCellGroups groups(s.f);
    TfmGrid grid(s.f);
    AttachGridWindows(s.f, grid, autoSize, groups);
    TfmPrice price(s.host);
    TfmMaterial material(s.host);
    // The grid the editor shows covers the window's cells, as when the window opens it.
    s.f.eCX.SetText("7");
    s.f.eCY.SetText("3");
    struct Case {
        const char* window;
        TButton& button;
    };
    for (const Case& c : {Case{"price", price.bFillingGrid}, Case{"material", material.bFillingGrid}}) {
        SCOPED_TRACE(c.window);
        grid.Close();
        ASSERT_FALSE(grid.Visible());
        c.button.Click();
        EXPECT_TRUE(grid.Visible());
        EXPECT_EQ(s.f.FillingGrid.Columns(), 7);
        EXPECT_EQ(s.f.FillingGrid.Rows(), 3);
    }
    // Without the editor wired the button does nothing (and does not fail).
    TTileHost bare;
    TfmPrice alone(bare);
    alone.bFillingGrid.Click();
}

} // namespace
} // namespace tess
