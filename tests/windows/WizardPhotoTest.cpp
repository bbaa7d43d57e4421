// The photo mosaic wizard makes a first mosaic with the main window's own commands: a source,
// a folder of cell pictures, a size whose rows follow the picture, and the render, after which
// the mosaic is shown.
#include "ProgramFixture.h"

#include "workspace/TestPicture.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(WizardPhoto, FourStepsMakeAMosaicAndShowIt) {
    test::ProgramFixture fx;
    const std::string source = fx.home / "photo.bmp";
    test::Picture(source, 120, 80, [](int x, int y) { return MakePixel(x * 2, y * 3, 128); });
    for (int i = 0; i < 6; ++i)
        test::Picture(fx.home / ("cells/c" + std::to_string(i) + ".bmp"), 16, 16,
                      [i](int x, int y) { return MakePixel(i * 40, x * 10, y * 10); });
    TfmWizardPhoto& w = fx->WizardPhoto;
    fx->Main.miPhotoWizard.Click();
    ASSERT_TRUE(w.Visible());
    EXPECT_FALSE(w.bCreate.Enabled()); // nothing to make a mosaic of yet

    fx.dialogs.PathAnswers.push_back(source);
    w.bSource.Click();
    EXPECT_NE(w.lSource.Caption().find("photo.bmp  (120 x 80)"), std::string::npos) << w.lSource.Caption();
    fx.dialogs.PathAnswers.push_back(fx.home / "cells");
    fx.dialogs.YesNoAnswers.push_back(false); // no sub-folders
    w.bAddDir.Click();
    EXPECT_EQ(fx.Main().CellImageFiles().size(), 6u);
    EXPECT_TRUE(w.bCreate.Enabled());

    // 30 cells of 20 pixels across a 3:2 picture: 20 rows.
    w.cbCellSize.SetItemIndex(0);
    w.seCellsAcross.SetValue(30);
    EXPECT_EQ(fx.Main().eCX.Text(), "30");
    EXPECT_EQ(fx.Main().eCW.Text(), "20");
    EXPECT_EQ(fx.Main().eCY.Text(), "20");
    EXPECT_NE(w.lSize.Caption().find("600 x 400"), std::string::npos) << w.lSize.Caption();

    const std::string target = fx.home / "out/first.jpg";
    w.eTarget.SetText(target);
    fx.dialogs.DefaultYesNo = true;
    w.bCreate.Click();
    fx.FinishRender();
    ASSERT_TRUE(test::Exists(target)) << (fx.dialogs.Log.empty() ? "" : fx.dialogs.Log.back().Text);
    ASSERT_EQ(fx.shell.Files.size(), 1u);
    EXPECT_EQ(fx.shell.Files[0], target);
}

} // namespace
} // namespace tess
