// Project files: the path forms, a round trip of every key, templates, the three variants
// (compressed, plain, positional), the reading rules that are easy to get wrong, and damaged
// or hostile files that load what is valid and report the rest.
#include "ProjectTestWindows.h"
#include "TestHome.h"

#include "patterns/Container.h"
#include "workspace/ProjectFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tess {
namespace {

using test::ProjectWindows;
using W = TProjectWindow;

// Builds project text as the reader expects it: every line, the last included, ends in CRLF; an
// empty list gives an empty string.
std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// A work folder with a few real files the path keys can name.
struct Work {
    // Each Work gets its own temporary home, so files made by one test never reach another.
    test::TempHome home;
    // The trailing slash lets File and the tests append relative names directly.
    std::string work = home.Path() + "/Tessarion/";
    // Writes a one-byte file so a path key names something that exists, and returns its absolute
    // path.
    std::string File(const std::string& rest) {
        test::WriteAll(work + rest, "x");
        return work + rest;
    }
};

TEST(ProjectPaths, RelativeAndAbsoluteForms) {
    const std::string work = "/home/ann/Documents/Tessarion/";
    // A file inside the work folder is written with ./ in place of the folder; one outside stays
    // absolute, and an empty path stays empty.
    EXPECT_EQ(ProjectPathToRelative(work + "Data/a.jpg", work), "./Data/a.jpg");
    EXPECT_EQ(ProjectPathToRelative("/srv/pics/a.jpg", work), "/srv/pics/a.jpg");
    EXPECT_EQ(ProjectPathToRelative("", work), "");

    // windows tells the reader the file was written on Windows, so backslashes are separators;
    // expected is nullopt where the path must be refused.
    struct Case {
        std::string value;
        bool windows;
        std::optional<std::string> expected;
    } cases[] = {
        {"./Data/a.jpg", false, work + "Data/a.jpg"},
        {".\\Data\\a.jpg", true, work + "Data/a.jpg"},        // made on Windows
        {"./Data/back\\slash.jpg", false, work + "Data/back\\slash.jpg"}, // a Linux name keeps it
        {"./Data/../Pat/x.mpd", false, work + "Pat/x.mpd"},  // normalised
        {"./../../etc/passwd", false, std::nullopt},          // out of the work folder
        {".\\..\\..\\x", true, std::nullopt},
        {"./Data/../../x", false, std::nullopt},
        {"/abs/file.jpg", false, "/abs/file.jpg"},
        {"C:\\Docs\\a.jpg", true, "C:/Docs/a.jpg"},
        {"..", false, ".."}, // two characters: not a relative form
    };
    for (const Case& c : cases) {
        std::string why;
        // why is checked only for refused paths, and must then name the work folder.
        EXPECT_EQ(ProjectPathToAbsolute(c.value, work, c.windows, &why), c.expected) << c.value;
        if (!c.expected) { EXPECT_NE(why.find("work folder"), std::string::npos); }
    }
    // Written under one user's work folder, read back under another's.
    const std::string other = "/home/bob/Documents/Tessarion/";
    // Because the relative form drops the folder, a project written under one work folder resolves
    // under another.
    EXPECT_EQ(ProjectPathToAbsolute(ProjectPathToRelative(work + "Images/c.png", work), other, false),
              other + "Images/c.png");
}

// Puts every key's control into a state that differs from a fresh window and from what the
// reading rule gives for a missing key.
void SetEverything(ProjectWindows& w, Work& work) {
    // i numbers the keys from 1, so each control gets a value of its own.
    int i = 0;
    for (const TProjectKey& key : ProjectKeys()) {
        ++i;
        // These forms and the corrections window take values a single control setting doesn't fit;
        // they are set by hand further down.
        if (key.Window == W::SourceCorrect || key.Form == TValueForm::Special || key.Form == TValueForm::List ||
            key.Form == TValueForm::Path || key.Form == TValueForm::Digit)
            continue;
        TControl* c = w.Form(key.Window).FindControl(key.Control);
        // An ASSERT in this helper ends only the helper, not the calling test, which then goes on
        // and reports the mismatches.
        ASSERT_NE(c, nullptr) << key.Key;
        switch (key.Form) {
        case TValueForm::Bool: {
            // A box that the reading rule checks when its key is missing is left unchecked, and
            // the other way round, so a lost key shows up as a difference.
            const bool missingChecks = key.Rule == TReadRule::NonZero || (key.Rule == TReadRule::Default && key.Arg == 1);
            if (auto* cb = dynamic_cast<TCheckBox*>(c)) cb->SetChecked(!missingChecks);
            break;
        }
        case TValueForm::Int:
        // 100 + i differs from key to key, so two keys mixed up on reading can't give the same
        // positions.
        case TValueForm::Trunc: static_cast<TTrackBar*>(c)->SetPosition(100 + i); break;
        case TValueForm::Index: static_cast<TComboBox*>(c)->SetItemIndex(2); break;
        // 0x010203 times i gives each key its own colour, e.g. 0x020406 for the second key.
        case TValueForm::Colour: static_cast<TColorPanel*>(c)->SetColor(0x010203u * std::uint32_t(i)); break;
        case TValueForm::Text:
            if (auto* e = dynamic_cast<TEdit*>(c)) e->SetText("text " + std::to_string(i));
            else if (auto* cb = dynamic_cast<TComboBox*>(c)) cb->SetText("typed " + std::to_string(i));
            break;
        default: break;
        }
    }
    auto& main = w.Form(W::Main);
    auto edit = [&](const char* name, const std::string& v) { w.Get<TEdit>(W::Main, name).SetText(v); };
    // check turns on one named radio button in the given window.
    auto check = [&](W window, const std::string& name) { w.Get<TRadioButton>(window, name).SetChecked(true); };
    (void)main;

    // Values with a meaning.
    edit("eCX", "20");
    edit("eCY", "10");
    edit("eMinCellDistance", "2.4");
    // 7 is what mindist=2.4 gives in NumberRules (2.4 × 5 − 5), matching the edit above.
    w.Get<TTrackBar>(W::Main, "tbDistance").SetPosition(7);
    // Position 9 is written as repetition=5, as checked after saving: the file value is the
    // position minus 4.
    w.Get<TTrackBar>(W::Main, "tbRepetition").SetPosition(9);
    w.Get<TTrackBar>(W::Main, "tbColorDetail").SetPosition(-3);
    // The high bit makes this colour negative as a signed 32-bit number, so 0x80000005 is written
    // as -2147483643.
    w.Get<TColorPanel>(W::Main, "pBackgound").SetColor(0x80000005u); // a system colour: negative
    w.Get<TComboBox>(W::Main, "cbSizes").SetItemIndex(0);
    w.Get<TComboBox>(W::Main, "rgExif").SetItemIndex(2);
    w.Get<TComboBox>(W::Watermark, "rgType").SetItemIndex(1);
    w.Get<TComboBox>(W::GridEditor, "cbPrefill").SetItemIndex(3);
    w.Get<TComboBox>(W::Main, "cbThumbFileName").SetItemIndex(1);
    w.Get<TCheckBox>(W::Main, "cbFastRender").SetChecked(false);
    w.Get<TCheckBox>(W::Main, "cbUseRandomSource").SetChecked(true);
    w.Get<TComboBox>(W::Main, "rgCellFillingType").SetItemIndex(3);
    w.Get<TEdit>(W::Text, "FontName").SetText("DejaVu Sans");
    w.Get<TEdit>(W::Ascii, "eAsciiArt").SetText(" .oO@");
    // The text and ascii font sizes share one key (chrfsi fills both), so they must be equal for
    // the round trip to restore both.
    w.Get<TTrackBar>(W::Ascii, "tbFontSize").SetPosition(w.Get<TTrackBar>(W::Text, "tbFontSize").Position());
    // The line break is stored as a \x06 byte inside the fotrtx value, as checked after saving.
    w.Get<TMemo>(W::Footer, "mFooter").SetText("<b>made by us</b>\nsecond line");
    w.Get<TMemo>(W::Text, "Memo").SetText("ONE WORD AFTER ANOTHER");
    for (const char* name : {"cbProcessing", "cbRenderingcolorPriority"}) w.Get<TComboBox>(W::Main, name).SetItemIndex(0);
    w.Get<TLabel>(W::Main, "lSourceCorrection").SetVisible(true);

    check(W::Main, "rbPortrait");
    check(W::Main, "rgUseLocalDistance");
    check(W::Main, "rbUseBackground2");
    check(W::Main, "rbBack3");
    check(W::Main, "rbThumbBar2");
    check(W::Main, "rbSeam3");
    check(W::Main, "rbColorFast");
    check(W::Comment, "rbPos2");
    check(W::Footer, "rbOwnFooter");
    check(W::Watermark, "rb5");
    check(W::Text, "rbCharResize1");

    // Files and folders.
    auto& source = w.Get<TComboBox>(W::Main, "eSource");
    source.SetItems({work.File("Data/source.jpg")});
    source.SetItemIndex(0);
    w.Get<TMemo>(W::Main, "mFileImages")
        .SetLines({work.File("Images/a.jpg"), work.File("Images/b.jpg"), work.File("Images/c d.jpg")});
    w.Get<TMemo>(W::ColorMaskList, "mFileImages").SetLines({work.File("Images/m1.png"), work.File("Images/m2.png")});
    // The comment text holds more equals signs of its own, and must come back whole after the
    // round trip.
    w.Get<TMemo>(W::Comment, "Comments").SetLines({work.work + "Images/a.jpg=a comment = with equals"});
    edit("eTarget", work.work + "Out/mosaic.jpg");
    std::filesystem::create_directories(work.work + "Out");
    std::filesystem::create_directories(work.work + "Out/gallery");
    edit("eThumbDir", work.work + "Out/gallery");
    edit("eThumbIMGDir", work.work + "Out");
    w.Get<TLabel>(W::Main, "lPatternName").SetCaption(work.File("Pat/HEXAGON.MPD"));
    w.Get<TListBox>(W::Main, "listPatterns").SetItemIndex(0);
    edit("eAlphaMask", work.File("Data/alpha.png"));
    edit("eAlphaBackground", work.File("Data/alphaback.png"));
    edit("eColorMask", work.File("Data/colormask.png"));
    edit("eBackgroundImage", work.File("Data/back.jpg"));
    edit("eAspectImage", work.File("Data/aspect.png"));
    edit("ePriorityMask", work.File("Data/priority.png"));
    edit("eSizeMask", work.File("Data/size.png"));

    // The corrections window.
    auto& sc = w.SourceCorrect;
    // A crop range is set so loading has to take the project's crop rather than reinitialise it.
    sc.HorizRS.Set(20, 400);
    sc.VertRS.Set(10, 250);
    sc.TrackBarSharpen.SetPosition(2);
    sc.tbSaturation.SetPosition(30);
    sc.tbContrast.SetPosition(-20);
    sc.tbBrightness.SetPosition(15);
    sc.tbGamma.SetPosition(120);
    sc.tbRed.SetPosition(5);
    sc.tbgreen.SetPosition(-6);
    sc.tbblue.SetPosition(7);
    sc.cbGrayscale.SetChecked(true);
    sc.cbNegative.SetChecked(true);
    sc.cbFlip.SetChecked(true);
    sc.SetDitherIndex(3);
    sc.SetCorrectionsOn(true);
    sc.cbProcessing.SetItemIndex(1);

    // The filling grid of 20 x 10 cells with values, a merged cell and groups.
    w.Grid.Resize(10, 20);
    w.Grid.SetValue(0, 1, 1);
    w.Grid.SetValue(2, 3, 4);
    // The merge must succeed, or the grid compared after loading would lack it.
    ASSERT_TRUE(w.Grid.Merge(4, 4, 3, 2));
    w.Grid.SetGroupListsText(std::string("/a.jpg\x06/#$-\x06") + "/b.jpg\x06/#$-\x06/#$-\x06/#$-\x06/#$-\x06");
    w.Grid.GroupsDefined = true;
}

TEST(ProjectFile, EveryKeyRoundTripsToIdenticalControls) {
    Work work;
    ProjectWindows saved(work.work);
    TProjectHost from = saved.Host();
    SetEverything(saved, work);
    const std::string path = work.work + "Data/every.mos";
    std::string error;
    // error is filled when saving fails and is printed with the failure.
    ASSERT_TRUE(SaveProject(from, path, false, &error)) << error;
    const std::string bytes = test::ReadAll(path);
    // A compressed project starts with this fixed five-byte header.
    ASSERT_EQ(bytes.substr(0, 5), std::string("SPIS\x1a"));

    // Every key of the table was written, in order, after "TSF".
    const auto text = ParseProject(bytes);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Variant(), TProjectVariant::Compressed);
    EXPECT_EQ(text->Lines().front(), "TSF");
    EXPECT_EQ(*text->Value("source"), "./Data/source.jpg");
    // The third cell image, whose name holds a space, is written under IC2: in the relative form.
    EXPECT_EQ(*text->Value("IC2:"), "./Images/c d.jpg");
    EXPECT_EQ(*text->Value("backcolor"), "-2147483643");
    EXPECT_EQ(*text->Value("repetition"), "5");
    EXPECT_EQ(*text->Value("fotrtx"), "<b>made by us</b>\x06second line");
    // Of a radio group only the chosen button is written, with the value 1.
    EXPECT_FALSE(text->Value("rbColorBasic"));
    EXPECT_EQ(*text->Value("rbColorFast"), "1");

    ProjectWindows loaded(work.work);
    TProjectHost into = loaded.Host();
    const TProjectLoadReport report = LoadProject(into, path);
    // Complete means every key was applied; Summary names whatever was not.
    EXPECT_TRUE(report.Complete) << report.Summary();
    EXPECT_TRUE(report.Problems.empty()) << report.Summary();
    EXPECT_TRUE(report.OutsideOutputs.empty());
    // All three cell images exist, so all three are read.
    EXPECT_EQ(report.CellImagesRead, 3);

    auto expected = saved.State();
    auto got = loaded.State();
    // State maps each control name to its value; equal sizes and equal values mean nothing was
    // lost or added.
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, value] : expected) EXPECT_EQ(got[name], value) << name;
    // The crop came from the project, so the corrections window is not told to reinitialise it.
    EXPECT_FALSE(loaded.SourceCorrect.ReinitCrop);

    // The state is far from a fresh window's (boxes whose missing key checks them were
    // cleared, and unchosen radio buttons, are the ones left as a fresh window has them).
    ProjectWindows fresh(work.work);
    auto untouched = fresh.State();
    std::size_t differ = 0;
    // Counts controls whose saved state differs from a fresh window's, showing the round trip
    // carried real changes.
    for (const auto& [name, value] : expected) differ += untouched[name] != value;
    EXPECT_GE(differ, 200u); // the project's crop was taken
}

TEST(ProjectFile, ValuesOfMissingWindowsRoundTripThroughTheExtras) {
    Work work;
    // false builds the host without windows, so applied keys go to Extras under names such as
    // TfmText.tbFontSize.
    ProjectWindows saved(work.work, false);
    TProjectHost from = saved.Host();
    // A host with no window at all: every key lands in the extras.
    auto keyed = ParseProject(Join({"TSF", "rs=1", "coldet=3", "repetition=2", "globaldist=1", "backcolor=255",
                                    "chrfsi=24", "fotrtx=a\x06" "b", "waterpos=4", "cellseamlessmode=3",
                                    "FillingGridValues=0102", "thumbbar=2", "ascrtxt= .:#"}));
    ASSERT_TRUE(keyed);
    TProjectLoadReport r = ApplyProject(from, *keyed, "");
    EXPECT_TRUE(r.Complete) << r.Summary();
    // chrfsi sets both font sizes, the text window's and the ascii window's.
    EXPECT_EQ(saved.Extras.Get("TfmText.tbFontSize"), "24");
    EXPECT_EQ(saved.Extras.Get("TfmAscii.tbFontSize"), "24");
    // waterpos=4 selects rb4 and clears the other buttons of the group, rb3 among them.
    EXPECT_EQ(saved.Extras.Get("TfmWater.rb4"), "1");
    EXPECT_EQ(saved.Extras.Get("TfmWater.rb3"), "0");
    // repetition=2 becomes position 6, the file value plus 4.
    EXPECT_EQ(saved.Extras.Get("TfmMainMosaic.tbRepetition"), "6");

    // Writing the extras out, reading them into another windowless host and writing again must
    // give the same lines.
    const auto lines = ProjectLines(from, false);
    ProjectWindows again(work.work, false);
    TProjectHost into = again.Host();
    auto reread = ParseProject(Join(lines));
    ASSERT_TRUE(reread);
    ApplyProject(into, *reread, "");
    EXPECT_EQ(ProjectLines(into, false), lines);
}

TEST(ProjectFile, TemplatesLeaveOutSourceCellImagesAndComments) {
    Work work;
    ProjectWindows w(work.work);
    TProjectHost host = w.Host();
    SetEverything(w, work);
    // true asks for the template form of the lines.
    const auto lines = ProjectLines(host, true);
    for (const std::string& l : lines) {
        EXPECT_NE(l.rfind("source=", 0), 0u);
        // IC lines are the cell images and are left out; ICC lines share the prefix but are kept,
        // as the next check shows.
        EXPECT_NE(l.rfind("IC", 0) == 0 && l.rfind("ICC", 0) != 0, true) << l;
        EXPECT_NE(l.rfind("CC", 0), 0u) << l;
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ICC0:=./Images/m1.png"), lines.end());

    // Opening a template keeps the current source and cell images.
    ProjectWindows other(work.work);
    TProjectHost into = other.Host();
    auto& source = other.Get<TComboBox>(W::Main, "eSource");
    source.SetItems({work.File("Data/mine.jpg")});
    source.SetItemIndex(0);
    other.Get<TMemo>(W::Main, "mFileImages").SetLines({work.File("Images/mine.jpg")});
    const auto text = ParseProject(Join(lines));
    ASSERT_TRUE(text);
    EXPECT_TRUE(ApplyProject(into, *text, "").Complete);
    EXPECT_EQ(source.Text(), work.work + "Data/mine.jpg");
    EXPECT_EQ(other.Get<TMemo>(W::Main, "mFileImages").Lines(), std::vector<std::string>{work.work + "Images/mine.jpg"});
}

TEST(ProjectFile, PlainCompressedAndForeignKeyedFiles) {
    Work work;
    // A minimal text these tests treat as complete; the cases further down show that a missing
    // coldet, backcolor or rs stops loading.
    const std::string plain = Join({"TSF", "rs=0", "coldet=7", "repetition=1", "globaldist=1", "backcolor=0"});
    ProjectWindows w(work.work);
    TProjectHost host = w.Host();

    // The plain text the writer leaves when compression fails.
    test::WriteAll(work.work + "plain.mos", plain);
    // A file without the compressed header is read as plain text.
    TProjectLoadReport r = LoadProject(host, work.work + "plain.mos");
    EXPECT_TRUE(r.Complete) << r.Summary();
    EXPECT_EQ(r.Variant, TProjectVariant::Plain);
    EXPECT_EQ(w.Get<TTrackBar>(W::Main, "tbColorDetail").Position(), 7);

    // Compressed with the project key.
    test::WriteAll(work.work + "packed.mos", CompressText(plain, DefaultLockKeys().Project));
    // The position is reset first so that the reload of the compressed copy is seen.
    w.Get<TTrackBar>(W::Main, "tbColorDetail").SetPosition(0);
    r = LoadProject(host, work.work + "packed.mos");
    EXPECT_EQ(r.Variant, TProjectVariant::Compressed);
    EXPECT_EQ(w.Get<TTrackBar>(W::Main, "tbColorDetail").Position(), 7);

    // Locked with the pattern key: nothing is read.
    test::WriteAll(work.work + "pattern.mos", CompressText(plain, DefaultLockKeys().Pattern));
    w.Get<TTrackBar>(W::Main, "tbColorDetail").SetPosition(0);
    std::string why;
    r = LoadProject(host, work.work + "pattern.mos", &why);
    EXPECT_FALSE(r.Read);
    EXPECT_NE(why.find("cannot be expanded"), std::string::npos);
    EXPECT_EQ(w.Get<TTrackBar>(W::Main, "tbColorDetail").Position(), 0);

    // A folder is not a file.
    r = LoadProject(host, work.work);
    EXPECT_FALSE(r.Read);
}

TEST(ProjectFile, LegacyPositionalFileLoads) {
    Work work;
    const std::string source = work.File("Data/old.jpg");
    const std::string cell = work.File("Images/old1.jpg");
    // The positional order from "rs" on, with the lists as "IC:" runs.
    std::vector<std::string> lines = {source};
    for (const TProjectKey* key : LegacyProjectKeys()) {
        const std::string name = key->Key;
        // Cell images come as IC: lines, one absolute and one relative; the other lists are left
        // out.
        if (name == "IC") {
            lines.push_back("IC:" + cell);
            lines.push_back("IC:" + ProjectPathToRelative(work.File("Images/old2.jpg"), work.work));
        } else if (name == "ICC" || name == "CC") {
        } else if (name == "rs") lines.push_back("0");
        else if (name == "coldet") lines.push_back("4");
        else if (name == "repetition") lines.push_back("3");
        else if (name == "mindist") lines.push_back("3");
        else if (name == "btyrb") lines.push_back("4");
        else if (name == "eCX") lines.push_back("33");
        else if (name == "ers") lines.push_back("2");
        else lines.push_back("0");
    }
    test::WriteAll(work.work + "old.mos", Join(lines));
    ProjectWindows w(work.work);
    TProjectHost host = w.Host();
    const TProjectLoadReport r = LoadProject(host, work.work + "old.mos");
    EXPECT_EQ(r.Variant, TProjectVariant::Legacy);
    EXPECT_TRUE(r.Complete) << r.Summary();
    EXPECT_EQ(w.Get<TComboBox>(W::Main, "eSource").Text(), source);
    EXPECT_EQ(w.Get<TMemo>(W::Main, "mFileImages").Lines(),
              (std::vector<std::string>{cell, work.work + "Images/old2.jpg"}));
    EXPECT_EQ(w.Get<TTrackBar>(W::Main, "tbColorDetail").Position(), 4);
    // repetition 3 gives position 7, plus 4 as in keyed files.
    EXPECT_EQ(w.Get<TTrackBar>(W::Main, "tbRepetition").Position(), 7);
    EXPECT_EQ(w.Get<TTrackBar>(W::Main, "tbDistance").Position(), 10); // an integer: 3 × 5 − 5
    EXPECT_TRUE(w.Get<TRadioButton>(W::Main, "rbBack3").Checked());  // 4 meant the tiled image
    EXPECT_EQ(w.Get<TEdit>(W::Main, "eCX").Text(), "33");
    // ers sets tbPatternErode directly.
    EXPECT_EQ(w.Get<TTrackBar>(W::Main, "tbPatternErode").Position(), 2);
    // Keys after the positional order are not applied.
    w.Get<TTrackBar>(W::GridEditor, "tbPen").SetPosition(9);
    LoadProject(host, work.work + "old.mos");
    EXPECT_EQ(w.Get<TTrackBar>(W::GridEditor, "tbPen").Position(), 9);
}

TEST(ProjectFile, CellImageListRules) {
    Work work;
    const std::string a = work.File("Images/a.jpg"), b = work.File("Images/b.jpg"), c = work.File("Images/c.jpg");
    // head and tail wrap each case's list with the required keys, so only the list differs between
    // cases.
    const std::string head = Join({"TSF", "rs=0"});
    const std::string tail = Join({"coldet=1", "repetition=0", "globaldist=1", "backcolor=0"});
    struct Case {
        const char* what;
        std::vector<std::string> list;
        std::vector<std::string> expected;
    } cases[] = {
        {"an empty list keeps the current one", {"IC:"}, {c}},
        {"entries replace the list", {"IC0:=./Images/a.jpg", "IC1:=./Images/b.jpg"}, {a, b}},
        {"a missing file is skipped, the run goes on",
         {"IC0:=./Images/a.jpg", "IC1:=./Images/gone.jpg", "IC2:=./Images/b.jpg"}, {a, b}},
        {"the run ends at the first entry out of order",
         {"IC0:=./Images/a.jpg", "IC1:=./Images/b.jpg", "res=0", "IC2:=./Images/c.jpg"}, {a, b}},
        {"a short first value appends", {"IC0:=/a.j", "IC1:=./Images/b.jpg"}, {c, b}},
        {"the run ends at an empty value", {"IC0:=./Images/a.jpg", "IC1:=", "IC2:=./Images/b.jpg"}, {a}},
    };
    // Each case starts from a fresh window whose list holds only c, so a kept or appended list
    // shows c in the result.
    for (const Case& k : cases) {
        ProjectWindows w(work.work);
        TProjectHost host = w.Host();
        w.Get<TMemo>(W::Main, "mFileImages").SetLines({c});
        const auto text = ParseProject(head + Join(k.list) + tail);
        ASSERT_TRUE(text);
        ApplyProject(host, *text, "");
        EXPECT_EQ(w.Get<TMemo>(W::Main, "mFileImages").Lines(), k.expected) << k.what;
    }
}

TEST(ProjectFile, NumberRules) {
    Work work;
    struct Case {
        std::string line;
        const char* control;
        int expected;
    } cases[] = {
        {"mindist=2.4", "tbDistance", 7},   {"mindist=1", "tbDistance", 0},     {"mindist=0.5", "tbDistance", 2},
        {"mindist=abc", "tbDistance", 0},   {"mindist=1e300", "tbDistance", 100000},
        {"repetition=-3", "tbRepetition", 1}, {"repetition=11", "tbRepetition", 15},
    };
    for (const Case& c : cases) {
        ProjectWindows w(work.work);
        // The range is widened to 100000 so 1e300 lands on its top, and 33 is set so a result of 0
        // proves the value was applied rather than kept.
        w.Get<TTrackBar>(W::Main, "tbDistance").SetRange(0, 100000);
        w.Get<TTrackBar>(W::Main, "tbDistance").SetPosition(33);
        TProjectHost host = w.Host();
        // The base text has every required key; repetition=0 among them is replaced by a
        // repetition case.
        std::vector<std::string> lines = {"TSF", "rs=0", "coldet=1", "repetition=0", "globaldist=1", "backcolor=0"};
        // The case's line takes the place of a line with its key.
        const std::string key = c.line.substr(0, c.line.find('=') + 1);
        std::erase_if(lines, [&](const std::string& l) { return l.rfind(key, 0) == 0; });
        // The case line goes right after TSF.
        lines.insert(lines.begin() + 1, c.line);
        const auto text = ParseProject(Join(lines));
        ASSERT_TRUE(text);
        ApplyProject(host, *text, "");
        // mindist 2.4 gives 2.4 × 5 − 5 = 7 and 1 gives 0; repetition −3 gives 1 and 11 gives 15,
        // the value plus 4.
        EXPECT_EQ(w.Get<TTrackBar>(W::Main, c.control).Position(), c.expected) << c.line;
    }
}

TEST(ProjectFile, MissingRequiredKeyKeepsWhatWasReadAndSaysSo) {
    Work work;
    const std::string source = work.File("Data/s.jpg");
    const std::string cell = work.File("Images/a.jpg");
    work.File("Pat/HEXAGON.MPD");
    std::filesystem::create_directories(work.work + "Out");
    // The text lacks coldet; the keys it gives that land before that stop are still applied.
    const auto text = ParseProject(Join({"TSF", "source=./Data/s.jpg", "rs=0", "IC0:=./Images/a.jpg",
                                         "target=./Out/t.png", "eCX=44", "patname=./Pat/HEXAGON.MPD", "res=2",
                                         "noise=5"}));
    ASSERT_TRUE(text);
    ProjectWindows w(work.work);
    TProjectHost host = w.Host();
    const TProjectLoadReport r = ApplyProject(host, *text, "");
    EXPECT_FALSE(r.Complete);
    // StoppedAt names the required key found missing, and the summary quotes it.
    EXPECT_EQ(r.StoppedAt, "coldet");
    EXPECT_NE(r.Summary().find("\"coldet\""), std::string::npos);
    EXPECT_EQ(w.Get<TComboBox>(W::Main, "eSource").Text(), source);
    EXPECT_EQ(w.Get<TMemo>(W::Main, "mFileImages").Lines(), std::vector<std::string>{cell});
    EXPECT_EQ(w.Get<TEdit>(W::Main, "eTarget").Text(), work.work + "Out/t.png");
    EXPECT_EQ(w.Get<TEdit>(W::Main, "eCX").Text(), "44");
    EXPECT_EQ(w.Get<TLabel>(W::Main, "lPatternName").Caption(), work.work + "Pat/HEXAGON.MPD");
    EXPECT_EQ(w.Get<TComboBox>(W::Main, "cbResolutions").ItemIndex(), 2);
    // noise=5 is not applied, leaving the position at 0.
    EXPECT_EQ(w.Get<TTrackBar>(W::Main, "tbCellImageRandomize").Position(), 0); // after the stop
}

// Damaged and hostile files: each loads what is valid and reports the rest, never more.
TEST(ProjectFile, HostileFilesLoadWhatIsValidAndReportTheRest) {
    Work work;
    work.File("Images/a.jpg");
    // A folder beside the work folder, used as an output outside it.
    const std::string outside = work.home.Path() + "/elsewhere";
    std::filesystem::create_directories(outside);
    const std::string good = Join({"TSF", "rs=0", "coldet=5", "repetition=0", "globaldist=1", "backcolor=0"});
    // A valid compressed file; its first half alone is the truncated case.
    const std::string packed = CompressText(good + Join({"noise=3"}), DefaultLockKeys().Project);
    std::string huge = "TSF\r\nrs=0\r\ncoldet=5\r\nrepetition=0\r\nglobaldist=1\r\nbackcolor=0\r\n";
    // 3000 cell entries name files that don't exist; the report counts them in one line.
    for (int i = 0; i < 3000; ++i) huge += "IC" + std::to_string(i) + ":=./Images/missing" + std::to_string(i) + ".jpg\r\n";

    struct Case {
        const char* what;
        std::string bytes;
        bool read;            // the text was understood
        bool complete;        // every key applied
        const char* reported; // a piece of the report ("" when none is expected)
    } cases[] = {
        {"truncated compressed file", packed.substr(0, packed.size() / 2), false, false, "cannot be expanded"},
        {"truncated plain file", good.substr(0, good.size() - 15), true, false, "\"backcolor\" is missing"},
        {"forged container size", std::string("SPIS\x1a\x04") + std::string(15, '\xff') + "xxxx", false, false,
         "cannot be expanded"},
        {"required key of the wrong type", Join({"TSF", "rs=yes"}), true, false, "\"rs\" is not a whole number"},
        {"wrong types elsewhere are kept and named",
         good + Join({"res=two", "noise=lots", "AntiGap=9.5", "seWidth=", "cbPhotoType=99999999999999"}), true, true,
         "\"res\": \"two\" is not a whole number"},
        {"a path leading out of the work folder", good + Join({"alphamask=./../../../etc/passwd"}), true, true,
         "leads out of the work folder"},
        {"cell images that traverse", good + Join({"IC0:=./../../etc/passwd", "IC1:=./Images/a.jpg"}), true, true,
         "leads out of the work folder"},
        {"an output outside the work folder", good + Join({"target=" + outside + "/x.png"}), true, true, ""},
        {"thousands of missing cell images", huge, true, true, "3000 cell images of the project were not found"},
        {"a grid larger than the caps", good + Join({"eCX=100000", "eCY=100000", "FillingGridValues=1"}), true, true,
         "Not valid grid file !"},
        {"a grid text longer than the grid", good + Join({"eCX=2", "eCY=2", "FillingGridValues=00000000000"}), true,
         true, "Not valid grid file !"},
        {"an over-long text field", good + Join({"thmbtl=" + std::string(kMaxProjectFieldText + 10, 'a')}), true, true,
         "was cut"},
        {"binary noise", std::string("\x00\x01\xff\xfe\r\n\x00", 7), true, false, "\"rs\""},
        {"an empty file", "", true, false, "\"rs\" is missing"},
    };
    // Each case loads into fresh windows from the same file name.
    for (const Case& c : cases) {
        ProjectWindows w(work.work);
        TProjectHost host = w.Host();
        test::WriteAll(work.work + "hostile.mos", c.bytes);
        const TProjectLoadReport r = LoadProject(host, work.work + "hostile.mos");
        EXPECT_EQ(r.Read, c.read) << c.what;
        EXPECT_EQ(r.Complete, c.complete) << c.what << "\n" << r.Summary();
        const std::string all = r.Summary();
        if (*c.reported) { EXPECT_NE(all.find(c.reported), std::string::npos) << c.what << "\n" << all; }
        // Where the valid part was applied in full, the coldet=5 from the good text must show;
        // cases that stop early or read nothing are left out.
        if (c.read && std::string_view(c.what) != "binary noise" && std::string_view(c.what) != "an empty file" &&
            std::string_view(c.what).find("truncated") == std::string_view::npos &&
            std::string_view(c.what).find("required") == std::string_view::npos) {
            EXPECT_EQ(w.Get<TTrackBar>(W::Main, "tbColorDetail").Position(), 5) << c.what;
        }
    }

    // The valid part of a file with a traversing entry still loads.
    ProjectWindows w(work.work);
    TProjectHost host = w.Host();
    const auto text = ParseProject(good + Join({"IC0:=./../../etc/passwd", "IC1:=./Images/a.jpg"}));
    ApplyProject(host, *text, "");
    EXPECT_EQ(w.Get<TMemo>(W::Main, "mFileImages").Lines(), std::vector<std::string>{work.work + "Images/a.jpg"});
}

TEST(ProjectFile, OutputsOutsideTheWorkAndProjectFoldersAreReported) {
    Work work;
    // Outputs under the work folder or the project folder count as inside; anywhere else is
    // reported.
    const std::string elsewhere = work.home.Path() + "/elsewhere/";
    const std::string projectDir = work.home.Path() + "/projects/";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(projectDir + "out");
    std::filesystem::create_directories(work.work + "Out");
    const std::string good = Join({"TSF", "rs=0", "coldet=5", "repetition=0", "globaldist=1", "backcolor=0"});
    // The .. path is normalised before the check, so out/../../elsewhere counts as outside.
    struct Case {
        std::string line;
        bool outside;
    } cases[] = {
        {"target=./Out/a.png", false},
        {"target=" + projectDir + "out/a.png", false},
        {"target=" + elsewhere + "a.png", true},
        {"target=" + projectDir + "out/../../elsewhere/a.png", true},
        {"thumbdir=" + elsewhere, true},
        {"thmbgd=" + projectDir + "out", false},
    };
    for (const Case& c : cases) {
        ProjectWindows w(work.work);
        TProjectHost host = w.Host();
        const auto text = ParseProject(good + Join({c.line}));
        // projectDir is the folder the project was opened from; outputs beneath it aren't
        // reported.
        const TProjectLoadReport r = ApplyProject(host, *text, projectDir);
        EXPECT_EQ(!r.OutsideOutputs.empty(), c.outside) << c.line;
    }
}

} // namespace
} // namespace tess
