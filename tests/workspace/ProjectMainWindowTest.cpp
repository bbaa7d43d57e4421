// A project read into and written from the real main window.
#include "MainMosaicFixture.h"

#include "ui/ControlText.h"
#include "windows/main/ProjectCommands.h"
#include "workspace/ProjectFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace tess {
namespace {

// Each main-window key must name a control that the real window has. Keys with an empty control
// name are skipped, because `!*key.Control` reads the first character of the name. The Filling
// keys and GridGroupsReady are also skipped, because the window's filling grid holds them rather
// than a named control.
TEST(ProjectMainWindow, EveryMainWindowKeyHasItsControl) {
    test::MainMosaicFixture f;
    std::vector<std::string> missing;
    for (const TProjectKey& key : ProjectKeys()) {
        if (key.Window != TProjectWindow::Main || !*key.Control) continue;
        if (std::string_view(key.Key).starts_with("Filling") || std::string_view(key.Key) == "GridGroupsReady")
            continue; // the window's filling grid
        // A digit key stands for a row of numbered controls, from Arg to Arg2 inclusive. For
        // example, Arg 1 and Arg2 3 on a control "rbX" require rbX1, rbX2 and rbX3. Any that is
        // absent is listed by its full numbered name.
        if (key.Form == TValueForm::Digit) {
            for (int n = key.Arg; n <= key.Arg2; ++n)
                if (!f->FindControl(key.Control + std::to_string(n))) missing.push_back(key.Control + std::to_string(n));
            continue;
        }
        // Other keys are listed as "key:control", so a failure names both the setting and the
        // control it expects.
        if (!f->FindControl(key.Control)) missing.push_back(std::string(key.Key) + ":" + key.Control);
    }
    // All absent controls are collected first and printed together, so one run shows every gap
    // rather than only the first one.
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}


// Maps each control's name to its ControlText, but only for names in the set. A name with no
// control in the form is left out of the map, not given an empty value.
std::map<std::string, std::string> StateOf(const TForm& form, const std::set<std::string>& names) {
    std::map<std::string, std::string> out;
    for (const TControl* c : form.Controls())
        if (names.count(c->Name())) out[c->Name()] = ControlText(*c);
    return out;
}

// Every control the project keeps, moved away from the window's defaults.
void ChangeEverything(TfmMainMosaic& m, const std::string& work) {
    // This generic pass moves each control to a value other than its current one. A check box is
    // toggled. A range control goes to Max, or to Min when it already sits at Max. A colour is
    // XORed with 0x102030, so it always changes. A non-editable combo with two or more items goes
    // to its last item, or to its first when it is already last.
    for (TControl* c : m.Controls()) {
        if (auto* cb = dynamic_cast<TCheckBox*>(c)) cb->SetChecked(!cb->Checked());
        if (auto* t = dynamic_cast<TRangeControl*>(c)) t->SetPosition(t->Position() == t->Max() ? t->Min() : t->Max());
        if (auto* p = dynamic_cast<TColorPanel*>(c)) p->SetColor(p->Color() ^ 0x102030u);
        if (auto* cb = dynamic_cast<TComboBox*>(c); cb && cb->Count() > 1 && !cb->Editable())
            cb->SetItemIndex(cb->ItemIndex() == cb->Count() - 1 ? 0 : cb->Count() - 1);
    }
    // These assignments run after the loop, so they replace whatever the loop set for these
    // controls with fixed, known values.
    m.cbFastRender.SetChecked(false);
    m.cbSizes.SetItemIndex(0);
    m.cbProcessing.SetItemIndex(0);
    m.cbRenderingcolorPriority.SetItemIndex(0);
    // Index -1 leaves these combos with no item selected.
    m.cbColorScheme.SetItemIndex(-1);
    m.cbFillPresets.SetItemIndex(-1);
    m.cbUseSizeMask.SetChecked(false); // its mask file does not exist
    m.cbUsePriorityMask.SetChecked(false);
    m.cbUseAlphaMask.SetChecked(false);
    m.cbUseColorMask.SetChecked(false);
    m.cbAspectImage.SetChecked(false);
    m.rgCellFillingType.SetItemIndex(2);
    m.rgExif.SetItemIndex(2);
    m.rgAlphaMaskColor.SetItemIndex(1);
    // Radio buttons are checked directly here instead of being toggled, so each ends in a definite
    // state.
    m.rbLandscape.SetChecked(true);
    m.rgUseGlobalDistance.SetChecked(true);
    m.rbColorSlow.SetChecked(true);
    m.rbUseBackground3.SetChecked(true);
    m.rbBack2.SetChecked(true);
    m.rbThumbBar3.SetChecked(true);
    m.rbSeam2.SetChecked(true);
    m.eCX.SetText("31");
    m.eCY.SetText("17");
    m.eCW.SetText("12");
    m.eCH.SetText("9");
    m.tbDistance.SetPosition(7);
    m.eMinCellDistance.SetText("2.4");
    m.eMaxCellRepeat.SetText("12");
    m.eThumbTitle.SetText("My gallery");
    // The output folder is made before the target and thumbnail paths point into it. The opening
    // test makes the same folder under its own work folder before it reads the project.
    std::filesystem::create_directories(work + "Out/elsewhere");
    m.eTarget.SetText(work + "Out/elsewhere/result.png");
    m.eThumbDir.SetText(work + "Out/elsewhere");
    m.eThumbIMGDir.SetText(work + "Out");
    // One step above the minimum, so the position is known exactly whatever the loop left it at.
    m.tbRepetition.SetPosition(m.tbRepetition.Min() + 1);
    // The grid is resized to the 31 and 17 set in eCX and eCY. One cell is then given a value, so
    // the grid's values text carries something the round trip has to keep.
    m.FillingGrid.Resize(17, 31);
    m.FillingGrid.SetValue(3, 4, 1);
}

// Window a is changed and saved, then the file is opened into a fresh window b. Both captions name
// the file, and every kept control must read the same in both windows.
TEST(ProjectMainWindow, SaveAndOpenGiveBackEveryControl) {
    test::MainMosaicFixture a;
    TProjectCommands saving(*a, a.dialogs, &a.store);
    ChangeEverything(*a, a.work);
    const std::string path = a.work + "Data/all.mos";
    std::filesystem::create_directories(a.work + "Data");
    // The scripted dialog answers the next path question with this path, which is the name Save As
    // asks for.
    a.dialogs.PathAnswers.push_back(path);
    saving.Save(); // no name yet: Save As asks for one
    ASSERT_TRUE(test::Exists(path));
    EXPECT_EQ(a->Caption(), "Tessarion (" + path + ")");

    test::MainMosaicFixture b;
    std::filesystem::create_directories(b.work + "Out/elsewhere");
    TProjectCommands opening(*b, b.dialogs, &b.store);
    // On failure, the summary of the open report is printed with the assertion.
    ASSERT_TRUE(opening.OpenFile(path)) << opening.LastReport().Summary();
    EXPECT_TRUE(opening.LastReport().Problems.empty()) << opening.LastReport().Summary();
    EXPECT_EQ(b->Caption(), "Tessarion (" + path + ")");

    // The controls the project keeps; the work folders differ, so paths below them are
    // compared as their relative forms.
    std::set<std::string> kept = {"rbLandscape", "rgUseLocalDistance", "tbDistance"};
    // Each main-window key adds its control's name, and a digit key also adds its numbered
    // controls. The loop condition tests key.Form on every pass, so non-digit keys add only the
    // plain name. Names that no control has are dropped later by StateOf.
    for (const TProjectKey& key : ProjectKeys()) {
        if (key.Window != TProjectWindow::Main) continue;
        kept.insert(key.Control);
        for (int n = key.Arg; key.Form == TValueForm::Digit && n <= key.Arg2; ++n)
            kept.insert(key.Control + std::to_string(n));
    }
    auto expected = StateOf(*a, kept), got = StateOf(*b, kept);
    // At least 160 names must have been found in b. Without this, a comparison of two nearly empty
    // maps would also pass.
    ASSERT_GE(got.size(), 160u);
    for (auto& [name, value] : got) {
        // The work-folder prefix is replaced in both maps. For example, with a work folder
        // "/t/a/", the value "/t/a/Out" becomes "<work>/Out", so the two windows' different
        // folders compare equal. Writing expected[name] adds an empty entry for a name that only b
        // has, so that name is then compared with "".
        if (value.rfind(b.work, 0) == 0) value = "<work>/" + value.substr(b.work.size());
        std::string& other = expected[name];
        if (other.rfind(a.work, 0) == 0) other = "<work>/" + other.substr(a.work.size());
    }
    // Any name that only a has gets an empty entry in got through got[name], so a control lost in
    // the round trip fails here.
    for (const auto& [name, value] : expected) EXPECT_EQ(got[name], value) << name;
    EXPECT_EQ(b->FillingGrid.ValuesText(), a->FillingGrid.ValuesText());
    // The opening window's recent list holds just the opened path.
    EXPECT_EQ(opening.RecentProjects(), std::vector<std::string>{path});
}

// Attach is called before any menu item is clicked. The dialogs are scripted through f.dialogs,
// and all files go below the fixture's work folder.
TEST(ProjectMainWindow, NewTemplatesAndMessages) {
    test::MainMosaicFixture f;
    TProjectCommands commands(*f, f.dialogs, &f.store);
    commands.Attach();
    const std::string samples = f.work + "Data/Samples/";
    std::filesystem::create_directories(samples + "Basic");

    // A template of the current state becomes the one New loads.
    f->eCX.SetText("77");
    // The template is written where New looks for it. Saving it must leave the project name empty,
    // as the next check shows.
    f.dialogs.PathAnswers.push_back(samples + "Basic/_new_mosaic.mot");
    f->miSaveAsTemplate.Click();
    EXPECT_EQ(f->ProjectFileName(), "");
    // eCX and the source are changed after the template was saved, so New is seen to bring back 77
    // and to clear the source.
    f->eCX.SetText("12");
    f->eSource.SetItems({f.work + "src.jpg"});
    f->eSource.SetItemIndex(0);
    f->miNew.Click();
    EXPECT_EQ(f->eCX.Text(), "77");
    EXPECT_EQ(f->eSource.Text(), "");
    // With no project name, the caption is the program's name alone.
    EXPECT_EQ(f->Caption(), "Tessarion");

    // Load template: the dialog starts in the samples folder with no name; cancelling keeps
    // the project name as it was.
    f.dialogs.PathAnswers.push_back(std::nullopt);
    // The nullopt answer cancels the dialog. A non-empty log shows that the dialog was still
    // shown.
    f->miLoadTemplate.Click();
    ASSERT_FALSE(f.dialogs.Log.empty());
    EXPECT_EQ(f->ProjectFileName(), "");

    // Opening a template leaves no project name, so Save asks for one.
    f.dialogs.PathAnswers.push_back(samples + "Basic/_new_mosaic.mot");
    f->miLoadTemplate.Click();
    EXPECT_EQ(f->ProjectFileName(), "");
    EXPECT_EQ(f->eCX.Text(), "77");

    // Failures say so with the file's name.
    const std::string nowhere = f.work + "no/such/folder/x.mos";
    // The folder does not exist, so the save fails and its error must name this exact path.
    f->SetProjectFileName(nowhere);
    f->miSave.Click();
    const auto errors = f.dialogs.Texts(TScriptedDialogs::Kind::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Error saving text to " + nowhere);
    // Opening a missing file returns false and reports an error with the file's name.
    EXPECT_FALSE(commands.OpenFile(f.work + "missing.mos"));
    EXPECT_EQ(f.dialogs.Texts(TScriptedDialogs::Kind::Error).back(), "Error reading text from " + f.work + "missing.mos");
}

// A project whose target lies outside the work folder asks one question. With No, eTarget keeps
// its earlier text; with Yes, it takes the file's target.
TEST(ProjectMainWindow, OutputsOutsideAreConfirmed) {
    test::MainMosaicFixture f;
    TProjectCommands commands(*f, f.dialogs, &f.store);
    const std::string elsewhere = f.home / "elsewhere/";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(f.work + "Data");
    const std::string path = f.work + "Data/out.mos";
    // The text is a minimal project: the header line, then key=value lines ended with CRLF. Its
    // target lies under f.home/elsewhere, outside f.work.
    test::WriteAll(path, "TSF\r\nrs=0\r\ncoldet=3\r\nrepetition=0\r\nglobaldist=1\r\nbackcolor=0\r\ntarget=" +
                             elsewhere + "x.png\r\n");
    const std::string before = f->eTarget.Text();
    // One scripted answer for each run, so the first open gets No.
    f.dialogs.YesNoAnswers = {false};
    commands.OpenFile(path);
    EXPECT_EQ(f->eTarget.Text(), before);
    ASSERT_EQ(f.dialogs.Texts(TScriptedDialogs::Kind::Question).size(), 1u);
    // The question must quote the outside target's full path.
    EXPECT_NE(f.dialogs.Texts(TScriptedDialogs::Kind::Question)[0].find(elsewhere + "x.png"), std::string::npos);
    f.dialogs.YesNoAnswers = {true};
    commands.OpenFile(path);
    EXPECT_EQ(f->eTarget.Text(), elsewhere + "x.png");
}

} // namespace
} // namespace tess

namespace tess {
namespace {

// Each case lists the arguments and the expected File, Render and Fast. Words match in any case
// and with a leading dash, and may come before or after the file. A .mos or .MOT file is taken,
// while a .txt file or a file that does not exist leaves File empty. Fast is still set even when
// no file is given.
TEST(ProjectCommandLine, FileAndRenderWords) {
    test::TempHome home;
    const std::string mos = home / "a.mos", mot = home / "b.MOT", other = home / "c.txt";
    // All three files exist with the same header, so for these only the extension decides whether
    // File is set.
    for (const auto& p : {mos, mot, other}) test::WriteAll(p, "TSF\r\n");
    struct Case {
        std::vector<std::string> args;
        std::string file;
        bool render, fast;
    } cases[] = {
        {{mos}, mos, false, false},
        {{mos, "render"}, mos, true, false},
        {{"-FAST", mot}, mot, false, true},
        {{"Render", mos}, mos, true, false},
        {{other}, "", false, false},
        {{home / "missing.mos"}, "", false, false},
        {{"fast"}, "", false, true},
        {{}, "", false, false},
    };
    for (const Case& c : cases) {
        const TProjectCommandLine r = ParseProjectCommandLine(c.args);
        EXPECT_EQ(r.File, c.file);
        EXPECT_EQ(r.Render, c.render);
        EXPECT_EQ(r.Fast, c.fast);
    }
}

} // namespace
} // namespace tess
