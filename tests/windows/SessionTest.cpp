// A second start of the desktop program brings the window back as the user left it: the
// source last chosen (also first in the recent list), the cell images and the sizes.
#include "ProgramFixture.h"

#include "workspace/TestPicture.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(Session, TheWindowComesBackAsItWasLeft) {
    test::TempHome home;
    const std::string a = home / "a.bmp", b = home / "b.bmp";
    for (const std::string& f : {a, b}) test::Picture(f, 40, 30, [](int x, int y) { return MakePixel(x, y, 9); });
    const std::vector<std::string> cells = {home / "c1.bmp", home / "c2.bmp"};
    for (const std::string& f : cells) test::Picture(f, 8, 8, [](int x, int y) { return MakePixel(x, 90, y); });
    {
        TSettingsStore store{home / "config/Quorvane/Tessarion.conf"};
        TScriptedDialogs dialogs;
        TRecordingShell shell;
        TProgramWindows w(test::TestPlatform(home, store, dialogs, shell));
        w.Start(false);
        EXPECT_FALSE(w.RestoreLastSession()); // a first start has nothing to bring back
        w.Main.ChooseSource(a);
        w.Main.ChooseSource(b);
        w.Main.ChooseSource(a); // chosen again from the list
        w.Main.mFileImages.SetItems(cells);
        w.Main.eCX.SetText("33");
        // Closing the window records its state.
        w.Main.Show();
        w.Main.Close();
    }
    TSettingsStore store{home / "config/Quorvane/Tessarion.conf"};
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    TProgramWindows w(test::TestPlatform(home, store, dialogs, shell));
    w.Start(false);
    EXPECT_EQ(w.Main.eSource.Items().front(), a);
    ASSERT_TRUE(w.RestoreLastSession());
    EXPECT_EQ(w.Main.eSource.Text(), a);
    EXPECT_EQ(w.Main.SourceWidth(), 40);
    EXPECT_EQ(w.Main.CellImageFiles(), cells);
    EXPECT_EQ(w.Main.lCellCount.Caption(), "2 files");
    EXPECT_EQ(w.Main.eCX.Text(), "33");
}

} // namespace
} // namespace tess
