// The colour-mask list window driven headless: adding files and folders, removing entries,
// what a render takes from it, and its values in the project file.
#include "MainMosaicFixture.h"

#include "engine/U_MosaicComp.h"
#include "windows/main/MosaicDerivation.h"
#include "workspace/ProjectFile.h"
#include "windows/tools/fm_ColorMaskList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

using test::MainMosaicFixture;

TEST(ColorMaskList, AddFilesAndFoldersWithoutDuplicates) {
    MainMosaicFixture fx;
    TfmColorMaskList w(*fx, &fx.dialogs);
    EXPECT_EQ(w.Caption(), "Color mask list");
    EXPECT_EQ(w.lCount.Caption(), "0 files");
    EXPECT_FALSE(w.bClear.Enabled());
    // Index 1 is what a fresh window starts with. A render then gets ColorMaskMode 1, the same as
    // with no window at all.
    EXPECT_EQ(w.rgColorMaskType.ItemIndex(), 1); // "Random"

    const std::string a = fx.home / "masks/a.png", b = fx.home / "masks/b.jpg";
    // notes.txt is not a picture and c.bmp sits in a sub-folder, so only a and b are pictures
    // directly in "masks".
    for (const std::string& f : {a, b, fx.home / "masks/notes.txt", fx.home / "masks/deep/c.bmp"})
        test::WriteAll(f, "x");
    // The scripted answer lists a twice, and the window keeps it once, in first-seen order.
    fx.dialogs.MultiPathAnswers.push_back(std::vector<std::string>{a, b, a});
    w.bAddFiles.Click();
    EXPECT_EQ(w.Files(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(w.lCount.Caption(), "2 files");
    // A folder: its pictures only, sub-folders as the main window's switch says; the files
    // already listed stay once.
    for (bool sub : {false, true}) {
        SCOPED_TRACE(sub);
        fx->cbIncludeSubDirs.SetChecked(sub);
        fx.dialogs.PathAnswers.push_back(fx.home / "masks");
        w.bAddDir.Click();
        // Without sub-folders, the folder yields only a and b, which are already listed, so the
        // count stays 2. With sub-folders, c.bmp is added as a third file.
        EXPECT_EQ(w.Files().size(), sub ? 3u : 2u);
    }
    EXPECT_EQ(w.Files().back(), fx.home / "masks/deep/c.bmp");
    // Cancelled dialogs add nothing.
    w.bAddFiles.Click();
    w.bAddDir.Click();
    EXPECT_EQ(w.Files().size(), 3u);
}

TEST(ColorMaskList, ClearKeepsTheSelectionsPlaceAndClearAllEmpties) {
    MainMosaicFixture fx;
    // No dialogs are passed, because this test adds files directly and never opens one.
    TfmColorMaskList w(*fx, nullptr);
    w.AddFiles({"/m/1.png", "/m/2.png", "/m/3.png"});
    // The index selected before Clear, the files expected to remain, and the index expected to be
    // selected after.
    struct Case {
        int selected;
        std::vector<std::string> left;
        int index;
    };
    const Case cases[] = {
        {1, {"/m/1.png", "/m/3.png"}, 1},
        {2, {"/m/1.png", "/m/2.png"}, 1}, // the last one: the selection moves to the new last
        {0, {"/m/2.png", "/m/3.png"}, 0},
        {-1, {"/m/1.png", "/m/2.png", "/m/3.png"}, -1}, // nothing selected, nothing removed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        // Each case starts from the same three files, so the cases do not depend on one another.
        w.ClearAll();
        w.AddFiles({"/m/1.png", "/m/2.png", "/m/3.png"});
        w.mFileImages.SetItemIndex(c.selected);
        w.bClear.Click();
        EXPECT_EQ(w.Files(), c.left);
        EXPECT_EQ(w.mFileImages.ItemIndex(), c.index);
        // The caption follows the list length; two files left gives "2 files".
        EXPECT_EQ(w.lCount.Caption(), std::to_string(c.left.size()) + " files");
    }
    w.bClearAll.Click();
    EXPECT_TRUE(w.Files().empty());
    EXPECT_FALSE(w.bClearAll.Enabled());
}

TEST(ColorMaskList, RendersTakeTheListThePickingAndTheFlips) {
    MainMosaicFixture fx;
    TfmColorMaskList w(*fx, nullptr);
    w.AddFiles({"/m/1.png", "/m/2.png"});
    // type is the rgColorMaskType index; h and v are the two flip boxes. The expected flip adds 1
    // for h and 2 for v: none 0, h 1, v 2, both 3. The expected mode equals the type.
    struct Case {
        int type;
        bool h, v;
        int mode, flip;
    };
    for (const Case c : {Case{0, false, false, 0, 0}, Case{1, true, false, 1, 1}, Case{1, false, true, 1, 2},
                         Case{0, true, true, 0, 3}}) {
        SCOPED_TRACE(c.flip);
        w.rgColorMaskType.SetItemIndex(c.type);
        w.cbColorMaskRandomFlip1.SetChecked(c.h);
        w.cbColorMaskRandomFlip2.SetChecked(c.v);
        TDerivationInputs in;
        // The window's state is copied into the derivation inputs, and DeriveMosaic then turns
        // those inputs into the mosaic's fields.
        FillColorMaskSettings(w, in);
        TMosaic m;
        DeriveMosaic(*fx, in, m);
        // The files are joined with "\r\n" after each one, the last included.
        EXPECT_EQ(m.ColorMaskFileList, "/m/1.png\r\n/m/2.png\r\n");
        EXPECT_EQ(m.ColorMaskMode, c.mode);
        EXPECT_EQ(m.ColorMaskRandomFlip, c.flip);
    }
    // Without the window a render picks at random from no list, as before.
    TMosaic m;
    // Default inputs stand for a render with no colour-mask window: an empty list, mode 1 and no
    // flips.
    DeriveMosaic(*fx, TDerivationInputs{}, m);
    EXPECT_TRUE(m.ColorMaskFileList.empty());
    EXPECT_EQ(m.ColorMaskMode, 1);
    EXPECT_EQ(m.ColorMaskRandomFlip, 0);
}

TEST(ColorMaskList, TheProjectKeepsTheListAndTheSwitches) {
    MainMosaicFixture fx;
    const std::string a = fx.home / "masks/a.png", b = fx.home / "masks/b.png";
    for (const std::string& f : {a, b}) test::WriteAll(f, "x");
    // Each project key of this window must name a control the window has, or the key has nothing
    // to load into. A fresh window is made for each key.
    for (const TProjectKey& key : ProjectKeys())
        if (key.Window == TProjectWindow::ColorMaskList) {
            TfmColorMaskList w(*fx, nullptr);
            EXPECT_NE(w.FindControl(key.Control), nullptr) << key.Key;
        }
    // A host holding only this one window, the given extras, and the fixture's work folder.
    const auto hostOf = [&fx](TfmColorMaskList& w, TProjectExtras& extras) {
        TProjectHost host;
        host.WorkFolder = fx.work;
        host.Extras = &extras;
        host.Windows[TProjectWindow::ColorMaskList] = &w;
        return host;
    };
    // Type 0 with only the second flip checked should come back as Mode 0 and RandomFlip 2.
    TfmColorMaskList saved(*fx, nullptr);
    saved.AddFiles({a, b});
    saved.rgColorMaskType.SetItemIndex(0);
    saved.cbColorMaskRandomFlip2.SetChecked(true);
    for (bool asTemplate : {false, true}) { // templates keep the list too
        SCOPED_TRACE(asTemplate);
        TProjectExtras savedExtras, loadedExtras;
        // The state goes out as project text and is parsed back, so the round trip passes through
        // the file format itself.
        const std::string text = ProjectPlainText(hostOf(saved, savedExtras), asTemplate);
        TfmColorMaskList loaded(*fx, nullptr);
        TProjectHost into = hostOf(loaded, loadedExtras);
        const auto project = ParseProject(text);
        ASSERT_TRUE(project);
        ApplyProject(into, *project, "");
        EXPECT_EQ(loaded.Files(), (std::vector<std::string>{a, b}));
        EXPECT_EQ(loaded.Mode(), 0);
        EXPECT_EQ(loaded.RandomFlip(), 2);
    }
}

} // namespace
} // namespace tess
