/*
 * Drives the text window and the ASCII window without a screen, answering their font and colour
 * dialogs from a scripted queue. The tests check the starting values, the ramp buttons, how
 * leaving the memo joins its lines, the one-way link from the ASCII window's size slider to the
 * text window's, the font-then-colour dialog order, and how both windows fill the engine's text
 * settings. The last test writes a project from changed windows, parses it and applies it to fresh
 * ones to check that each value comes back.
 */
#include "TestHome.h"

#include "engine/U_MosaicComp.h"
#include "engine/text/TextMosaic.h"
#include "ui/ControlText.h"
#include "windows/main/MosaicDerivation.h"
#include "workspace/ProjectFile.h"
#include "windows/tools/fm_Ascii.h"
#include "windows/tools/fm_Text.h"

#include <gtest/gtest.h>


namespace tess {
namespace {

// The ASCII window is built on the text window, and the text window on the scripted dialogs, so
// the members must stay in this order.
struct Forms {
    TScriptedDialogs dialogs;
    TfmText text{&dialogs};
    TfmAscii ascii{text};
};

TEST(TextAsciiForms, StartWithTheProgramsDefaults) {
    Forms f;
    const TGlyphFont font = f.text.Font();
    EXPECT_EQ(font.Name, "Courier new");
    EXPECT_TRUE(font.Bold);
    EXPECT_FALSE(font.Italic);
    EXPECT_FALSE(font.Underline);
    EXPECT_EQ(font.Colour, 0x008000u) << "green";
    EXPECT_EQ(font.SizePercent, 100);
    EXPECT_EQ(f.text.tbFontSize.Min(), 1);
    EXPECT_EQ(f.text.tbFontSize.Max(), 130);
    EXPECT_TRUE(f.text.cbTextRepeat.Checked());
    EXPECT_FALSE(f.text.cbTextRandomize.Checked());
    EXPECT_FALSE(f.text.cbTextRandomWord.Checked());
    EXPECT_FALSE(f.text.cbInvertCharacterMask.Checked());
    EXPECT_TRUE(f.text.rbCharResize0.Checked());
    EXPECT_EQ(f.text.CharResizeChoice(), 0);
    EXPECT_EQ(f.text.lText.Caption(), "Enter text  (use <br> to start new line)");

    EXPECT_EQ(f.ascii.eAsciiArt.Text(), " .:!*+JMQ");
    EXPECT_EQ(f.ascii.tbFontSize.Min(), 1);
    EXPECT_EQ(f.ascii.tbFontSize.Max(), 120);
    EXPECT_EQ(f.ascii.tbFontSize.Position(), 100);
}

// Each ramp button, clicked by name through SetFormControl, must return nullopt and replace the
// edit's ramp.
TEST(TextAsciiForms, RampPresetsFillTheEdit) {
    const std::pair<const char*, std::string> cases[] = {
        {"bBinary", "01"},
        {"bHexa", "01234567890ABCDEF"},
        {"bLines", " -+/\\|=_"},
        {"bMixed", " .:`'!(LSHU"},
        {"bDefault", " .:!*+JMQ"},
    };
    Forms f;
    for (const auto& [button, ramp] : cases) {
        ASSERT_EQ(SetFormControl(f.ascii, std::string(button) + "=click"), std::nullopt) << button;
        EXPECT_EQ(f.ascii.Ramp(), ramp) << button;
    }
    EXPECT_EQ(f.ascii.bMixed.Caption(), "Mixed");
    EXPECT_EQ(std::string(" .:`'!(LSHU").size(), 11u);
}

// Line breaks typed in the memo are dropped while <BR> markers stay as typed; leaving the memo
// rewrites it as that one line, and OK does the same and hides the window.
TEST(TextAsciiForms, LeavingTheTextKeepsItsBreaksAsMarkersOnly) {
    Forms f;
    f.text.Memo.SetText("Ad <BR>astra\r\nper\naspera");
    EXPECT_EQ(f.text.Text(), "Ad <BR>astraperaspera");
    f.text.MemoExit();
    EXPECT_EQ(f.text.Memo.Lines(), std::vector<std::string>{"Ad <BR>astraperaspera"});

    f.text.Show();
    f.text.Memo.SetText("a\nb");
    f.text.bOK.Click();
    EXPECT_EQ(f.text.Memo.Text(), "ab");
    EXPECT_FALSE(f.text.Visible());
}

// The ASCII slider drives the text window's, but not the reverse: 130 is past the ASCII slider's
// maximum of 120, and that slider stays at 60.
TEST(TextAsciiForms, TheAsciiSliderMovesTheTextWindowsSlider) {
    Forms f;
    f.ascii.tbFontSize.SetPosition(60);
    EXPECT_EQ(f.text.tbFontSize.Position(), 60);
    EXPECT_EQ(f.text.Font().SizePercent, 60);
    // The text window's own slider goes further than the ASCII window's.
    f.text.tbFontSize.SetPosition(130);
    EXPECT_EQ(f.ascii.tbFontSize.Position(), 60);
}

TEST(TextAsciiForms, FontButtonAsksForTheFontThenItsColour) {
    Forms f;
    // The font dialog starts at the window's font; the colour dialog follows it.
    TFontChoice serif;
    serif.Name = "DejaVu Serif";
    serif.Italic = true;
    // Answers are taken from the front of these queues; FontsOffered records the font each dialog
    // started from.
    f.dialogs.FontAnswers.push_back(serif);
    f.dialogs.ColorAnswers.push_back(0x0000FFu);
    f.ascii.bFont.Click();
    ASSERT_EQ(f.dialogs.FontsOffered.size(), 1u);
    EXPECT_EQ(f.dialogs.FontsOffered[0].Name, "Courier new");
    EXPECT_TRUE(f.dialogs.FontsOffered[0].Bold);
    EXPECT_EQ(f.text.Font().Name, "DejaVu Serif");
    EXPECT_TRUE(f.text.Font().Italic);
    // The answer replaces the whole font, so the choice's Bold, never set, clears the window's
    // default bold.
    EXPECT_FALSE(f.text.Font().Bold);
    EXPECT_EQ(f.text.FontColor.Color(), 0x0000FFu);

    // Cancelling the font dialog changes nothing and asks for no colour.
    const std::size_t asked = f.dialogs.Log.size();
    f.dialogs.ColorAnswers.push_back(0x00FF00u);
    // With no font answer left the dialog is cancelled; the log grows by the font dialog alone,
    // and the queued colour stays unused.
    f.text.bFont.Click();
    EXPECT_EQ(f.dialogs.Log.size(), asked + 1);
    EXPECT_EQ(f.text.FontColor.Color(), 0x0000FFu);
    EXPECT_EQ(f.text.Font().Name, "DejaVu Serif");
    f.dialogs.ColorAnswers.clear();
    f.text.FontBold.SetChecked(true);

    // SelectFont takes the dialog's place and edits the font in place, so fields it leaves alone,
    // like Bold, keep their values.
    f.text.SelectFont = [](TGlyphFont& font) {
        font.Name = "DejaVu Sans";
        font.Italic = true;
        return true;
    };
    f.text.bFont.Click();
    EXPECT_EQ(f.text.Font().Name, "DejaVu Sans");
    EXPECT_TRUE(f.text.Font().Italic);
    EXPECT_TRUE(f.text.Font().Bold) << "what the dialog left alone stays";
}

// The three resize radio buttons map to (resized, mode) as (false, 0), (true, 1) and (true, 0);
// each case sets the same controls on both windows through one SetFormControl call over the pair.
TEST(TextAsciiForms, FillTheEnginesTextSettings) {
    const std::pair<const char*, std::pair<bool, int>> resize[] = {
        {"rbCharResize0", {false, 0}}, {"rbCharResize1", {true, 1}}, {"rbCharResize2", {true, 0}}};
    for (const auto& [button, expected] : resize) {
        Forms f;
        f.text.Memo.SetText("one\ntwo");
        TForm* both[] = {&f.text, &f.ascii};
        for (const char* set : {"cbTextRepeat=0", "cbTextRandomize=1", "cbTextRandomWord=1", "cbInvertCharacterMask=1",
                                "FontName=DejaVu Sans Mono", "FontBold=0", "FontColor=#FF0000", "eAsciiArt=01"})
            ASSERT_EQ(SetFormControl(std::span<TForm* const>(both), set), std::nullopt) << set;
        ASSERT_EQ(SetFormControl(f.text, std::string(button) + "=1"), std::nullopt);
        TMosaic m;
        m.UseChars = true;
        TTextMosaicOptions o;
        FillTextMosaicSettings(f.text, f.ascii, m, o);
        SCOPED_TRACE(button);
        EXPECT_EQ(m.UseCharsText, "onetwo");
        EXPECT_EQ(m.UseCharsResized, expected.first);
        EXPECT_EQ(m.UseCharsResizedMode, expected.second);
        EXPECT_TRUE(m.UseChars) << "the main window's switch is not the text window's";
        EXPECT_FALSE(o.RepeatText);
        EXPECT_TRUE(o.RandomizeText);
        EXPECT_TRUE(o.RandomizeCharsInWords);
        EXPECT_TRUE(o.InvertCharMask);
        EXPECT_EQ(o.AsciiRamp, "01");
        EXPECT_EQ(o.Font.Name, "DejaVu Sans Mono");
        EXPECT_FALSE(o.Font.Bold);
        // #FF0000 set on the colour control reads back as 0x0000FF, so red sits in the low byte.
        EXPECT_EQ(o.Font.Colour, 0x0000FFu);

        // The second overload fills the derivation inputs from the same two windows.
        TDerivationInputs in;
        FillTextMosaicSettings(f.text, f.ascii, in);
        EXPECT_EQ(in.CharsText, "onetwo");
        EXPECT_EQ(in.CharResizeChoice, f.text.CharResizeChoice());
        EXPECT_EQ(in.Text.AsciiRamp, "01");
        EXPECT_TRUE(in.Text.RandomizeText);
    }
}

TEST(TextAsciiForms, ProjectKeysOfBothWindowsNameTheirControls) {
    Forms f;
    // Every project key of the Text or Ascii window must name a control that FindControl finds
    // there; keys of other windows are skipped.
    for (const TProjectKey& key : ProjectKeys()) {
        if (key.Window == TProjectWindow::Text) {
            EXPECT_NE(f.text.FindControl(key.Control), nullptr) << key.Key;
        } else if (key.Window == TProjectWindow::Ascii) {
            EXPECT_NE(f.ascii.FindControl(key.Control), nullptr) << key.Key;
        }
    }

    // A project written from changed windows reads back into fresh ones.
    f.text.Memo.SetText("Hello<br>World");
    f.text.FontName.SetText("DejaVu Sans");
    f.text.FontItalic.SetChecked(true);
    f.text.FontColor.SetColor(0x0000FF);
    f.ascii.tbFontSize.SetPosition(24);
    f.text.cbTextRepeat.SetChecked(false);
    f.ascii.eAsciiArt.SetText("01");
    f.text.rbCharResize2.SetChecked(true);
    const auto hostOf = [](Forms& forms, TProjectExtras& extras) {
        TProjectHost host;
        host.WorkFolder = "/nowhere/";
        host.Extras = &extras;
        host.Windows[TProjectWindow::Text] = &forms.text;
        host.Windows[TProjectWindow::Ascii] = &forms.ascii;
        return host;
    };
    TProjectExtras savedExtras, loadedExtras;
    const std::string text = ProjectPlainText(hostOf(f, savedExtras), false);
    Forms loaded;
    TProjectHost into = hostOf(loaded, loadedExtras);
    const auto project = ParseProject(text);
    ASSERT_TRUE(project);
    ApplyProject(into, *project, "");
    EXPECT_EQ(loaded.text.Text(), "Hello<br>World");
    EXPECT_EQ(loaded.text.Font().Name, "DejaVu Sans");
    EXPECT_TRUE(loaded.text.Font().Italic);
    // Bold was never changed and comes back as the default true.
    EXPECT_TRUE(loaded.text.Font().Bold);
    EXPECT_EQ(loaded.text.Font().Colour, 0x0000FFu);
    EXPECT_EQ(loaded.text.tbFontSize.Position(), 24);
    EXPECT_EQ(loaded.ascii.tbFontSize.Position(), 24);
    EXPECT_FALSE(loaded.text.cbTextRepeat.Checked());
    EXPECT_EQ(loaded.ascii.Ramp(), "01");
    EXPECT_EQ(loaded.text.CharResizeChoice(), 2);
}

} // namespace
} // namespace tess
