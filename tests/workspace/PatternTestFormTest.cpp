// The pattern test window and the editor tied to the main window: "Show" draws the pattern
// through the real layout with the main window's switches, "Test..." and "Show result" open it
// with the right file, and a definition saved in the editor is listed at once.
#include "MainMosaicFixture.h"
#include "PatternWindowsFixture.h"

#include "patterns/ShippedPatterns.h"
#include "windows/editors/EditorWindows.h"
#include "windows/editors/fm_DefMosaic.h"
#include "windows/editors/fm_Test.h"

#include <gtest/gtest.h>

#include <set>

namespace tess {
namespace {

struct TestWindow {
    test::TempHome home;
    TScriptedDialogs dialogs;
    std::string pat = home / "Pat/";
    std::unique_ptr<TfmTest> form;
    TestWindow() {
        EXPECT_TRUE(WriteShippedPatterns(pat));
        TPatternTestEnvironment env;
        env.Dialogs = &dialogs;
        env.PatternFolder = pat;
        form = std::make_unique<TfmTest>(env);
    }
};

std::set<PixelColour> Colours(const TFastDIB& b) {
    std::set<PixelColour> s;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) s.insert(b.GetPixel(y, x));
    return s;
}

TEST(PatternTestForm, ShowDrawsTheDefaultGridTheSameEveryTime) {
    TestWindow w;
    TfmTest& f = *w.form;
    EXPECT_EQ(f.Caption(), "Test of Mosaic Pattern");
    EXPECT_EQ(f.ecw.Text(), "50");
    EXPECT_EQ(f.ecx.Text(), "15");
    EXPECT_EQ(f.eBorder.Text(), "2");
    EXPECT_EQ(f.pColor.Color(), 0u);
    EXPECT_FALSE(f.cbUseBlur.Visible());
    f.eFile.SetText(w.pat + "RECTANGLE.MPD");
    f.Show(); // showing draws
    ASSERT_FALSE(f.Canvas().Empty()) << f.LastError();
    // 15 x 15 cells of 50 pixels, 3 pixels more than the layout bounds.
    EXPECT_EQ(f.Canvas().Width(), f.Bounds().Right - f.Bounds().MinX + 3);
    EXPECT_EQ(f.Canvas().Width(), 15 * 50 + 3);
    EXPECT_EQ(f.Canvas().Height(), 15 * 50 + 3);
    // Random plain colours (each channel 50..249), black borders and background.
    const std::set<PixelColour> colours = Colours(f.Canvas());
    EXPECT_TRUE(colours.count(0));
    EXPECT_GT(colours.size(), 100u);
    const std::vector<std::uint8_t> first(f.Canvas().Bits(), f.Canvas().Bits() + f.Canvas().Size());
    f.bShow.Click();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), f.Canvas().Bits()));
    // A paint box large enough shows the canvas unscaled from its top-left corner.
    TPaintCanvas c;
    f.Image.SetSize(900, 800);
    f.Image.Paint(c);
    EXPECT_EQ(c.Pixel(10, 10), f.Canvas().GetPixel(f.Canvas().Height() - 1 - 10, 10));
    EXPECT_EQ(c.Pixel(800, 10), 0x808080u);
    // A smaller one shows all of it, shrunk with its aspect kept: the last row and column of
    // the test (black border and background) reach the box's bottom edge, nothing is cut.
    f.Image.SetSize(500, 400);
    f.Image.Paint(c);
    ASSERT_EQ(c.Height, 400);
    const int drawn = 400; // 753 x 753 shrunk by 400 / 753
    EXPECT_NE(c.Pixel(drawn / 2, drawn - 1), 0x808080u);
    EXPECT_NE(c.Pixel(drawn - 1, drawn / 2), 0x808080u);
    EXPECT_EQ(c.Pixel(drawn + 5, drawn / 2), 0x808080u);
}

TEST(PatternTestForm, BadInputsLeaveThePictureAsItWas) {
    TestWindow w;
    TfmTest& f = *w.form;
    f.eFile.SetText(w.pat + "PUZZLE.MPD");
    f.ecx.SetText("4");
    f.ecy.SetText("3");
    ASSERT_TRUE(f.ShowPattern()) << f.LastError();
    const int width = f.Canvas().Width();
    struct Case {
        TEdit TfmTest::*edit;
        const char* text;
        bool message;
    };
    for (const Case& c : {Case{&TfmTest::eFile, "/no/such.mpd", false}, Case{&TfmTest::ecw, "5O", true},
                          Case{&TfmTest::ecy, "", true}}) {
        TestWindow& ww = w;
        const std::string before = (f.*c.edit).Text();
        (f.*c.edit).SetText(c.text);
        const std::size_t errors = ww.dialogs.Texts(TScriptedDialogs::Kind::Error).size();
        EXPECT_FALSE(f.ShowPattern());
        EXPECT_EQ(ww.dialogs.Texts(TScriptedDialogs::Kind::Error).size(), errors + (c.message ? 1 : 0));
        EXPECT_EQ(f.Canvas().Width(), width);
        (f.*c.edit).SetText(before);
    }
    // "Select" puts the chosen file into the field.
    w.dialogs.PathAnswers.push_back(w.pat + "HEXAGON.MPD");
    f.Button1.Click();
    EXPECT_EQ(f.eFile.Text(), w.pat + "HEXAGON.MPD");
    EXPECT_EQ(w.dialogs.Log.back().What, TScriptedDialogs::Kind::OpenFile);
}

using Wired = test::PatternWindowsFixture;

TEST(PatternWindows, TheMainWindowOpensTheEditorAndTheTestWithItsPattern) {
    Wired w;
    ASSERT_TRUE(w.main->bPatternEditor.Enabled());
    ASSERT_TRUE(w.main->miPatternEditor.Enabled());
    w.main->bPatternEditor.Click();
    EXPECT_TRUE(w.editor->Visible());
    ASSERT_TRUE(w.main->SelectPatternNamed("PUZZLE.MPD"));
    w.test->ecx.SetText("6");
    w.test->ecy.SetText("4");
    w.main->bPatternTest.Click();
    EXPECT_TRUE(w.test->Visible());
    EXPECT_EQ(w.test->eFile.Text(), w.main.work + "Pat/PUZZLE.MPD");
    ASSERT_FALSE(w.test->Canvas().Empty()) << w.test->LastError();

    // The main window's engine-wide switches reach the drawing: position jitter moves cells.
    const std::vector<std::uint8_t> plain(w.test->Canvas().Bits(), w.test->Canvas().Bits() + w.test->Canvas().Size());
    w.main->TrackBarPos.SetPosition(40);
    EXPECT_EQ(LayoutSwitchesOf(*w.main).Options.PositionJitter, 40);
    w.test->bShow.Click();
    const TFastDIB& jittered = w.test->Canvas();
    EXPECT_FALSE(jittered.Size() == plain.size() && std::equal(plain.begin(), plain.end(), jittered.Bits()));
}

TEST(PatternWindows, ADefinitionSavedInTheEditorIsListedAndShown) {
    Wired w;
    w.main->bPatternEditor.Click();
    TfmDefMosaic& e = *w.editor;
    ASSERT_TRUE(e.LoadFile(w.main.work + "Pat/PUZZLE.MPD"));
    EXPECT_EQ(w.test->eFile.Text(), w.main.work + "Pat/PUZZLE.MPD");
    ASSERT_TRUE(w.main->SelectPatternNamed("HEXAGON.MPD"));
    // A definition that asks for stretched cell images ticks the main window's box when drawn.
    e.cbStretchCellImages.SetChecked(true);
    ASSERT_FALSE(w.main->cbStretchCellImages.Checked());
    const std::string mine = w.main.work + "Pat/My puzzle.mpd";
    w.main.dialogs.PathAnswers.push_back(mine);
    w.test->ecx.SetText("3");
    w.test->ecy.SetText("3");
    e.miSaveShowResult.Click();
    const auto& listed = w.main->listPatterns.Items();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "My puzzle.mpd"), listed.end());
    EXPECT_EQ(w.main->listPatterns.SelectedText(), "HEXAGON.MPD"); // the user's choice stays
    EXPECT_TRUE(w.test->Visible());
    EXPECT_EQ(w.test->eFile.Text(), mine);
    EXPECT_FALSE(w.test->Canvas().Empty());
    EXPECT_TRUE(w.main->cbStretchCellImages.Checked());
}

} // namespace
} // namespace tess
