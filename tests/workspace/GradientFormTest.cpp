// The gradient window: OK writes the picture only when something changed, Cancel restores,
// the swap button and the colour dialog.
#include "TestHome.h"

#include "windows/tools/fm_Gradient.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tess {
namespace {

// Declared before form, home and dialogs are built first, so the form can use them. Every path
// given to OnGradientWritten is kept in written.
struct GradientWindow {
    test::TempHome home;
    TScriptedDialogs dialogs;
    TfmGradient form{dialogs, home / "Images/gradient.bmp"};
    std::vector<std::string> written;
    GradientWindow() {
        // The Images folder must exist for OK to write the picture; without it, OK fails as in the
        // unwritable-folder test.
        std::filesystem::create_directories(home / "Images");
        form.OnGradientWritten = [this](const std::string& f) { written.push_back(f); };
    }
};

TEST(GradientForm, StartsWithLinearVerticalWhiteToBlack) {
    GradientWindow w;
    EXPECT_EQ(w.form.cbGStyles.Count(), 24);
    EXPECT_EQ(w.form.Style(), TGradientStyle::LinearV);
    EXPECT_EQ(w.form.BeginColor(), 0xFFFFFFu);
    EXPECT_EQ(w.form.EndColor(), 0x000000u);
}

TEST(GradientForm, OkWithoutChangeLeavesTheSourceAlone) {
    GradientWindow w;
    w.form.Show();
    w.form.bOK.Click();
    EXPECT_FALSE(w.form.Visible());
    EXPECT_TRUE(w.written.empty());
    EXPECT_FALSE(std::filesystem::exists(w.form.GradientFile()));
}

TEST(GradientForm, OkAfterAChangeWritesAndHandsOverThePicture) {
    GradientWindow w;
    w.form.Show();
    w.dialogs.ColorAnswers.push_back(0x0000FF); // red in the window packing
    w.form.PanelColor2.Click();
    w.form.cbGStyles.SetItemIndex(int(TGradientStyle::Diamond));
    w.form.bOK.Click();
    ASSERT_EQ(w.written.size(), 1u);
    EXPECT_EQ(w.written[0], w.form.GradientFile());
    // The size is a 54-byte BMP header plus 256 by 256 pixels at three bytes each; each 768-byte
    // row is a multiple of four and needs no padding, so the total is 196662.
    EXPECT_EQ(std::filesystem::file_size(w.form.GradientFile()), 54u + 256u * 256u * 3u);
}

TEST(GradientForm, CancelRestoresWhatWasShownAndSwapExchanges) {
    GradientWindow w;
    w.form.Show();
    w.form.bSwap.Click();
    EXPECT_EQ(w.form.BeginColor(), 0x000000u);
    EXPECT_EQ(w.form.EndColor(), 0xFFFFFFu);
    // The style is changed after the swap so that Cancel has to restore both.
    w.form.cbGStyles.SetItemIndex(3);
    w.form.bCancel.Click();
    EXPECT_EQ(w.form.BeginColor(), 0xFFFFFFu);
    EXPECT_EQ(w.form.EndColor(), 0x000000u);
    EXPECT_EQ(w.form.Style(), TGradientStyle::LinearV);
    EXPECT_TRUE(w.written.empty());
}

TEST(GradientForm, AnUnwritableFolderIsReportedAndTheWindowStays) {
    test::TempHome home;
    TScriptedDialogs dialogs;
    // The folder is never created, so writing fails when OK is pressed.
    TfmGradient form(dialogs, home / "missing/folder/gradient.bmp");
    form.Show();
    form.bSwap.Click();
    form.bOK.Click();
    // A failed write keeps the window open and shows exactly one error message.
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(dialogs.Texts(TScriptedDialogs::Kind::Error).size(), 1u);
}

} // namespace
} // namespace tess

#include "MainMosaicFixture.h"

namespace tess {
namespace {

TEST(GradientForm, GradientMosaicTypeAndOkMakeTheGradientTheSource) {
    test::MainMosaicFixture main;
    TScriptedDialogs dialogs;
    std::filesystem::create_directories(main.work + "Images");
    TfmGradient gradient(dialogs, main.work + "Images/gradient.bmp");
    // Attaching the window to the main form is what enables the main form's gradient menu item.
    AttachGradientWindow(*main, gradient);
    EXPECT_TRUE(main->miGradient.Enabled());

    // Filling type 3 makes the gradient file the main form's source, at the gradient's 256 by 256
    // size.
    main->rgCellFillingType.SetItemIndex(3);
    EXPECT_EQ(main->eSource.Text(), gradient.GradientFile());
    EXPECT_EQ(main->SourceWidth(), 256);
    EXPECT_EQ(main->SourceHeight(), 256);

    // Another choice of colours replaces the picture and keeps it the current source, listed once.
    main->miGradient.Click();
    EXPECT_TRUE(gradient.Visible());
    gradient.bSwap.Click();
    gradient.bOK.Click();
    EXPECT_EQ(main->eSource.Text(), gradient.GradientFile());
    // Rewriting the picture must not add a second copy of its path to the source list.
    EXPECT_EQ(std::count(main->eSource.Items().begin(), main->eSource.Items().end(), gradient.GradientFile()), 1);
}

} // namespace
} // namespace tess
