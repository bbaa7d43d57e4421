// Language files: reading and writing them, applying them to every window, messages, and the
// files no one should trust.
#include "MainMosaicFixture.h"
#include "TestHome.h"

#include "base/Translate.h"
#include "ui/Form.h"
#include "workspace/Language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace tess {
namespace {

using test::ReadAll;
using test::TempHome;
using test::WriteAll;

// A small window with one control of each kind that has texts.
struct TfmSample : TForm {
    // Each control's name becomes the middle part of its keys: lTitle gives
    // "fmSample.lTitle.Caption" and "fmSample.lTitle.Hint".
    TLabel lTitle{"lTitle"};
    TButton bGo{"bGo"};
    TEdit eTarget{"eTarget"};
    TMemo mNotes{"mNotes"};
    TRadioGroup rgKind{"rgKind"};
    TComboBox cbMode{"cbMode"};
    TComboBox cbFile{"cbFile"};
    // These references are bound in the initializer list in declaration order, so miFile must stay
    // declared before miOpen, which is added to it.
    TMenuItem& miFile;
    TMenuItem& miOpen;
    // The separator has no name, and its would-be key "fmSample..Caption" must never be written or
    // accepted.
    TMenuItem& miSeparator;
    TfmSample()
        : TForm("fmSample"), miFile(Menu.Add("miFile", "&File")), miOpen(miFile.Add("miOpen", "&Open...")),
          miSeparator(miFile.AddSeparator()) {
        SetCaption("Sample window");
        lTitle.SetCaption("Cell images");
        lTitle.SetHint("Where the cells come from");
        bGo.SetCaption("Start");
        eTarget.SetCaption("Target");
        // The edit text, the memo lines and the items of the editable combo box are values, not
        // display texts, so a language file may neither write nor change them.
        eTarget.SetText("/home/me/out.jpg");
        mNotes.SetLines({"first", "second"});
        rgKind.SetCaption("Kind");
        rgKind.SetItems({"Photo", "Tile", "Text"});
        // The third item is chosen so that a two-line translation leaves it in English and the
        // test can check that the choice stays at 2.
        rgKind.SetItemIndex(2);
        cbMode.SetItems({"Fast", "Exact"});
        cbMode.SetItemIndex(1);
        // Being editable makes cbFile a list the user types into, so its items count as a value,
        // unlike those of cbMode.
        cbFile.SetEditable(true);
        cbFile.SetItems({"a.jpg", "b.jpg"});
        // The pair names a page and a group: "Source" becomes the key "fmSample.tsSource.Caption"
        // and "Kind of mosaic" becomes "fmSample.gbKindOfMosaic.Caption".
        Add(lTitle, {"Source", "Input"});
        Add(eTarget, {"Source", "Input"});
        Add(rgKind, {"Source", "Kind of mosaic"});
        Add(cbMode, {"Output", ""});
        Add(cbFile, {"Output", ""});
        Add(mNotes, {"Output", ""});
        Add(bGo);
    }
};

// Every display text of every window, by key.
std::map<std::string, std::vector<std::string>> Snapshot() {
    // Keyed by full text key, so comparing two snapshots with == checks every text of every live
    // window at once against a baseline.
    std::map<std::string, std::vector<std::string>> out;
    for (TForm* f : TForm::AllForms())
        for (TDisplayText& t : DisplayTextsOf(*f)) out[t.Key] = t.Get();
    return out;
}

TEST(LanguageFile, EncodingsRoundTrip) {
    // CR LF and LF both encode to the separator, a tab to "~", and "=" turns into "@" only in
    // messages, whose English text is the key left of "=".
    const std::string sep = "||";
    struct Case {
        std::string text;
        bool message;
        std::string encoded;
    } cases[] = {
        {"One\r\nTwo", false, "One||Two"},
        {"One\nTwo\tTab", false, "One||Two~Tab"},
        {"a = b", true, "a @ b"},
        {"a = b", false, "a = b"},
        {"Number of cell images is limited. Some parts of mosaic may be blank.\r\nDo you want to continue?", true,
         "Number of cell images is limited. Some parts of mosaic may be blank.||Do you want to continue?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeLanguageText(c.text, sep, c.message), c.encoded) << c.text;
        // Both line breaks encode to the same separator, so decoding must be told which one to
        // restore: CR LF for the first case and LF for the second.
        const std::string lineBreak = c.text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        EXPECT_EQ(DecodeLanguageText(c.encoded, sep, c.message, lineBreak), c.text) << c.text;
    }
    // Empty or punctuation-only texts are blank; the main-window test below does not demand a
    // translation for them.
    for (const char* blank : {"", "-", " ", "...", "+/-", "%"}) EXPECT_TRUE(IsBlankLanguageText(blank)) << blank;
    for (const char* text : {"x", "1/2", "A&B"}) EXPECT_FALSE(IsBlankLanguageText(text)) << text;

    // Sections, case-free keys, values with blanks at their ends, CR LF lines.
    TLanguageFile file;
    file.Set("Translations", "fmA.lX.Caption", "Zellen");
    // The leading blanks check that Parse keeps blanks at the ends of keys and values instead of
    // trimming them.
    file.Set("Messages", " frames", " Bilder");
    file.Set("Messages", "Width", "Breite");
    const std::string text = file.Text();
    // Text writes a header per section and one key=value line each, all ending in CR LF.
    EXPECT_NE(text.find("[Translations]\r\nfmA.lX.Caption=Zellen\r\n"), std::string::npos) << text;
    TLanguageFile back;
    back.Parse(text);
    EXPECT_TRUE(back.Problems.empty());
    // Find ignores case in both the section and the key.
    ASSERT_NE(back.Find("translations", "FMA.LX.CAPTION"), nullptr);
    EXPECT_EQ(*back.Find("Translations", "fmA.lX.Caption"), "Zellen");
    ASSERT_NE(back.Find("Messages", " frames"), nullptr);
    EXPECT_EQ(*back.Find("Messages", " frames"), " Bilder");
    // Parsing and writing again must give the same text byte for byte.
    EXPECT_EQ(back.Text(), text);
}

TEST(Language, WritesTheWindowsTextsByTheEntryRules) {
    TempHome home;
    TfmSample form;
    TLanguage language(home.Path());
    // A hidden key is left out by Write; bGo's hint is left out as well, because it is empty.
    language.HiddenStrings = {"fmSample.bGo.Caption"};
    const std::string path = home / "English.lng";
    // True overwrites the whole file; false, used further down, merges, keeping translations
    // already there and adding keys that are missing.
    ASSERT_TRUE(language.Write(path, true));
    TLanguageFile file;
    ASSERT_TRUE(file.Load(path));
    auto value = [&](const std::string& key) {
        const std::string* v = file.Find("Translations", key);
        return v ? *v : std::string("(none)");
    };
    EXPECT_EQ(value("fmSample.Caption"), "Sample window");
    EXPECT_EQ(value("fmSample.lTitle.Caption"), "Cell images");
    EXPECT_EQ(value("fmSample.lTitle.Hint"), "Where the cells come from");
    // The items of a list are joined into one value with the separator.
    EXPECT_EQ(value("fmSample.rgKind.Items"), "Photo||Tile||Text");
    EXPECT_EQ(value("fmSample.cbMode.Items"), "Fast||Exact");
    EXPECT_EQ(value("fmSample.tsSource.Caption"), "Source");
    EXPECT_EQ(value("fmSample.gbKindOfMosaic.Caption"), "Kind of mosaic");
    // Menu captions keep their "&" and "..." as they are.
    EXPECT_EQ(value("fmSample.miOpen.Caption"), "&Open...");
    // Never written: a hidden key, empty hints, separators, values (edit text, memo lines,
    // the items of a list the user types into).
    for (const char* key : {"fmSample.bGo.Caption", "fmSample.bGo.Hint", "fmSample.eTarget.Text", "fmSample.mNotes.Lines",
                            "fmSample.cbFile.Items", "fmSample..Caption"})
        EXPECT_EQ(value(key), "(none)") << key;
    // Messages with a line break are written with the separator and found again.
    const std::string limited = "Number of cell images is limited. Some parts of mosaic may be blank.\r\nDo you want to continue?";
    // A message's key is its encoded English text, so the CR LF inside it is "||" in the key too.
    const std::string* m = file.Find("Messages", EncodeLanguageText(limited, "||", true));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(*m, "Number of cell images is limited. Some parts of mosaic may be blank.||Do you want to continue?");

    // Merge keeps a translation, overwrite puts the English text back.
    file.Set("Translations", "fmSample.lTitle.Caption", "Zellbilder");
    // With the window caption removed, the merge below must add it again with its English text.
    file.Remove("Translations", "fmSample.Caption");
    ASSERT_TRUE(file.Save(path));
    ASSERT_TRUE(language.Write(path, false));
    TLanguageFile merged;
    ASSERT_TRUE(merged.Load(path));
    EXPECT_EQ(*merged.Find("Translations", "fmSample.lTitle.Caption"), "Zellbilder");
    EXPECT_EQ(*merged.Find("Translations", "fmSample.Caption"), "Sample window");
    // Overwriting replaces the translated caption with the English one again.
    ASSERT_TRUE(language.Write(path, true));
    TLanguageFile overwritten;
    ASSERT_TRUE(overwritten.Load(path));
    EXPECT_EQ(*overwritten.Find("Translations", "fmSample.lTitle.Caption"), "Cell images");
}

TEST(Language, AppliesDisplayTextsAndGoesBackToEnglish) {
    TempHome home;
    TfmSample form;
    TLanguage language(home.Path() + "/");
    const auto english = Snapshot();
    // The file mixes a two-line value, a "~" tab, a list shorter than the control's, an empty
    // value and a message that is only the beginning of a longer text; each is checked below.
    WriteAll(home / "German.lng", "[Translations]\r\n"
                                  "fmSample.Caption=Beispiel\r\n"
                                  "fmSample.lTitle.Caption=Zellen||bilder\r\n"
                                  "fmSample.lTitle.Hint=Woher~die Zellen kommen\r\n"
                                  "fmSample.rgKind.Items=Foto || Fliese\r\n"
                                  "fmSample.tsSource.Caption=Quelle\r\n"
                                  "fmSample.gbKindOfMosaic.Caption=Mosaikart\r\n"
                                  "fmSample.miFile.Caption=&Datei\r\n"
                                  "fmSample.bGo.Caption=\r\n"
                                  "\r\n[Messages]\r\nWidth=Breite\r\n"
                                  "Cannot write=Kann nicht schreiben:\r\n"
                                  "Please set tile size=Bitte Fliesengröße angeben\r\n");
    // Choose takes a bare name and loads that name plus ".lng" from the language folder.
    ASSERT_TRUE(language.Choose("German"));
    EXPECT_TRUE(language.Problems().empty());
    EXPECT_EQ(form.Caption(), "Beispiel");
    // On a control, the separator turns into LF only, not CR LF.
    EXPECT_EQ(form.lTitle.Caption(), "Zellen\nbilder"); // "||" makes two lines
    EXPECT_EQ(form.lTitle.Hint(), "Woher\tdie Zellen kommen");
    // Two lines for a three-line list: the third stays; the choice stays.
    EXPECT_EQ(form.rgKind.Items(), (std::vector<std::string>{"Foto", "Fliese", "Text"}));
    EXPECT_EQ(form.rgKind.ItemIndex(), 2);
    EXPECT_EQ(form.Pages().PageCaption(0), "Quelle");
    // PageCaption is what is shown, while Pages() keeps the page's own name, which the code uses
    // to look the page up.
    EXPECT_EQ(form.Pages().Pages()[0], "Source"); // the logic still finds the page by its name
    EXPECT_EQ(form.GroupCaption("Kind of mosaic"), "Mosaikart");
    EXPECT_EQ(form.miFile.Caption(), "&Datei");
    EXPECT_EQ(form.bGo.Caption(), "Start"); // an empty value changes nothing
    EXPECT_EQ(language.Translate("Width"), "Breite");
    EXPECT_EQ(language.Translate("Height"), "Height");
    // A message key also matches the start of a longer text, and the rest is kept after the
    // translation; it must not end inside a word, so "Cannot writer" stays as it is.
    EXPECT_EQ(language.Translate("Cannot write /tmp/x.txt"), "Kann nicht schreiben: /tmp/x.txt");
    EXPECT_EQ(language.Translate("Cannot writer"), "Cannot writer"); // only a whole beginning

    // The texts go through the one hook every message box, dialog filter and table uses.
    language.Install();
    EXPECT_EQ(TranslateMessage("Please set tile size"), "Bitte Fliesengröße angeben");
    // Only the descriptions in a filter are translated; the patterns "*.w;*.x" stay, and "Other"
    // stays because the file has no entry for it.
    EXPECT_EQ(TranslateFilter("Width|*.w;*.x|Other|*.o"), "Breite|*.w;*.x|Other|*.o");
    TScriptedDialogs dialogs;
    dialogs.ShowError("Please set tile size");
    EXPECT_EQ(dialogs.Texts(TScriptedDialogs::Kind::Error).at(0), "Bitte Fliesengröße angeben");

    // A caption the program set meanwhile is the program's: switching leaves it alone.
    form.bGo.SetCaption("Stop");
    ASSERT_TRUE(language.SetLanguageFile({}));
    form.bGo.SetCaption("Start");
    EXPECT_EQ(Snapshot(), english);
    // Once English is chosen, the installed hook passes messages through unchanged.
    EXPECT_EQ(TranslateMessage("Please set tile size"), "Please set tile size");
    // And once more there and back.
    ASSERT_TRUE(language.Choose("German"));
    EXPECT_NE(Snapshot(), english);
    ASSERT_TRUE(language.SetLanguageFile({}));
    EXPECT_EQ(Snapshot(), english);
}

TEST(Language, HostileFileChangesOnlyDisplayTextsAndSaysWhat) {
    TempHome home;
    TfmSample form;
    TLanguage language(home.Path() + "/");
    // Each line but the window caption and the "Width" message is built to be refused with one of
    // the reports expected below.
    std::string text = "[Translations]\r\n"
                       "fmSample.eTarget.Text=/etc/passwd\r\n"
                       "fmSample.mNotes.Lines=rm -rf ~\r\n"
                       "fmSample.cbFile.Items=../../x.jpg\r\n"
                       "fmSample.rgKind.ItemIndex=0\r\n"
                       "fmSample.rgKind.Items=A||B||C||D||E\r\n"
                       "fmSample..Caption=x\r\n"
                       "fmMainMosaic.lCells.Caption=9999\r\n"
                       "fmSample.lTitle.Caption=" +
                       std::string(200000, 'A') + "\r\n" +
                       "fmSample.lTitle.Hint=bad \xC3\x28 utf-8\r\n"
                       "fmSample.bGo.Caption=Los\x1B[2J\r\n"
                       "fmSample.Caption=Beispiel\r\n"
                       "no equals sign\r\n"
                       "[Messages]\r\n"
                       "Price calculation is reserved for mosaics with less than 10000 tile types. You have used %d tile "
                       "types and price calculation is disabled.=%s%s%s%n\r\n"
                       "Width=Breite\r\n";
    WriteAll(home / "Evil.lng", text);
    const auto before = Snapshot();
    // Choose still succeeds: the file is used, and only the refused lines are dropped.
    ASSERT_TRUE(language.Choose("Evil"));
    // The one sound line applies; every value stays.
    EXPECT_EQ(form.Caption(), "Beispiel");
    EXPECT_EQ(form.eTarget.Text(), "/home/me/out.jpg");
    EXPECT_EQ(form.mNotes.Lines(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(form.cbFile.Items(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_EQ(form.rgKind.ItemIndex(), 2);
    // Five lines for a three-item list: the first three are used and the rest is reported as "more
    // lines".
    EXPECT_EQ(form.rgKind.Items(), (std::vector<std::string>{"A", "B", "C"})); // never longer
    EXPECT_EQ(form.lTitle.Caption(), "Cell images");
    EXPECT_EQ(form.lTitle.Hint(), "Where the cells come from");
    EXPECT_EQ(form.bGo.Caption(), "Start");
    const std::string message =
        "Price calculation is reserved for mosaics with less than 10000 tile types. You have used %d tile types and "
        "price calculation is disabled.";
    EXPECT_EQ(language.Translate(message), message);
    EXPECT_EQ(language.Translate("Width"), "Breite");
    // Each refusal is reported.
    std::string all;
    for (const std::string& p : language.Problems()) all += p + "\n";
    // The reports are searched as substrings of one joined text, so their order and exact wording
    // around these parts do not matter.
    for (const char* expected : {"eTarget.Text: not a display text", "mNotes.Lines: not a display text",
                                 "rgKind.ItemIndex: not a display text", "fmSample..Caption: not a window's text",
                                 "lCells.Caption: a value the program or the user sets", "longer than",
                                 "not UTF-8", "control characters", "no \"=\"", "formats other values",
                                 "rgKind.Items: more lines"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
    // Going back restores everything, the shortened list included.
    ASSERT_TRUE(language.SetLanguageFile({}));
    // The baseline was taken before the file was chosen, so it includes the three English items
    // that the shortened list must get back.
    EXPECT_EQ(Snapshot(), before);

    // Names that are not plain file names choose nothing; a file too large is not read.
    for (const char* name : {"../Evil", "/etc/passwd", "", ".hidden", "a/b"}) EXPECT_FALSE(language.Choose(name)) << name;
    // One byte over kMaxFileSize is enough to be refused.
    WriteAll(home / "Huge.lng", std::string(TLanguageFile::kMaxFileSize + 1, 'x'));
    EXPECT_FALSE(language.Choose("Huge"));
    // After the earlier return to English and these failures, still no language file is chosen.
    EXPECT_TRUE(language.LanguageFile().empty());
}

TEST(Language, TheSystemLocaleChoosesTheLanguage) {
    struct Case {
        const char* locale;
        const char* code;
        const char* language;
    } cases[] = {
        {"de_CH.UTF-8", "DES", "German"},  {"de_DE.UTF-8", "DEU", "German"},   {"de_AT", "DEA", "German"},
        {"fr_CA.UTF-8", "FRC", "Français"}, {"en_GB.UTF-8", "ENG", "English"}, {"pt_BR", "PTB", "Portuguese"},
        {"nl_BE@euro", "NLB", "Belgian"},  {"C", "", ""},                       {"ja_JP.UTF-8", "", ""},
    };
    // LC_ALL and LC_MESSAGES take precedence over LANG, so all three are cleared to let LANG alone
    // decide; the values are copied into keep because a later setenv may invalidate the pointers
    // getenv returned.
    const char* saved[3];
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string keep[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = std::getenv(names[i]);
        if (saved[i]) keep[i] = saved[i];
        unsetenv(names[i]);
    }
    for (const Case& c : cases) {
        // The last argument 1 replaces the value set for the previous case.
        setenv("LANG", c.locale, 1);
        EXPECT_EQ(TLanguage::SystemLanguageCode(), c.code) << c.locale;
        EXPECT_EQ(TLanguage::LanguageOfCode(c.code), c.language) << c.locale;
    }

    // No stored language and a Swiss German system: German.lng is chosen, English.lng written.
    setenv("LANG", "de_CH.UTF-8", 1);
    {
        TempHome home;
        TfmSample form;
        TLanguage language(home.Path() + "/");
        TSettingsStore settings(home / "Tessarion.conf");
        WriteAll(home / "German.lng", "[Translations]\r\nfmSample.Caption=Beispiel\r\n");
        // With nothing stored in the settings, the system language chooses German.lng, and the
        // English file is written from the windows' current texts.
        StartLanguage(language, settings);
        EXPECT_EQ(language.LanguageFile(), home / "German.lng");
        EXPECT_EQ(form.Caption(), "Beispiel");
        EXPECT_NE(ReadAll(home / "English.lng").find("fmSample.Caption=Sample window"), std::string::npos);

        // The menu: English first, then each language file but English; choosing stores it.
        TMenuItem menu("miLanguage", "&Language");
        TMenuItem& englishItem = menu.Add("EnglishLanguage", "English");
        // Items are added after englishItem for each language file except English; only German.lng
        // and English.lng exist, so the menu has two items.
        FillLanguageMenu(menu, englishItem, language, settings);
        ASSERT_EQ(menu.Items().size(), 2u);
        EXPECT_EQ(menu.Items()[1]->Caption(), "German");
        // Each click switches the language and stores its name under "LANGUAGE".
        englishItem.Click();
        EXPECT_EQ(form.Caption(), "Sample window");
        EXPECT_EQ(settings.Get("LANGUAGE"), "English");
        menu.Items()[1]->Click();
        EXPECT_EQ(form.Caption(), "Beispiel");
        EXPECT_EQ(settings.Get("LANGUAGE"), "German");
    }
    // The saved environment is put back so that later tests see the locale they started with.
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            setenv(names[i], keep[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

// The shipped German file over the real main window and its options: every caption changes
// where the file says so and comes back when English is chosen again; no value moves.
TEST(Language, ShippedGermanOverTheMainWindowAndBack) {
    test::MainMosaicFixture main;
    // Both forms are created before the baseline is taken, so their texts belong to the English
    // snapshot.
    main.options->FormCreate();
    main->FormCreate();
    TLanguage language(main.work);
    // The work folder has to exist before the shipped language files are installed into it.
    std::filesystem::create_directories(main.work);
    InstallShippedLanguages(language, std::string(TESS_SOURCE_DIR) + "/data/lang");
    const auto english = Snapshot();
    // These values are read before the switch to show that no value moves.
    const std::string target = main->eTarget.Text();
    const int fillingType = main->rgCellFillingType.ItemIndex();

    ASSERT_TRUE(language.Choose("German"));
    std::string problems;
    for (const std::string& p : language.Problems()) problems += p + "\n";
    EXPECT_TRUE(problems.empty()) << problems;
    EXPECT_EQ(main->miFile.Caption(), "&Datei");
    // Every page, menu and group of the main window has its German text.
    std::string untranslated;
    const auto german = Snapshot();
    for (TDisplayText& t : DisplayTextsOf(*main.form)) {
        // Only pages, groups and menu items must have German texts; hints are not required.
        const bool shown = t.Key.find(".ts") != std::string::npos || t.Key.find(".gb") != std::string::npos ||
                           t.Key.find(".mi") != std::string::npos;
        if (!shown || t.Key.ends_with(".Hint")) continue;
        // A text counts as untranslated when German equals English, unless its first English
        // character alone is blank, for example a separator "-".
        if (german.at(t.Key) == english.at(t.Key) && !IsBlankLanguageText(english.at(t.Key).empty() ? "" : english.at(t.Key)[0]))
            untranslated += t.Key + "\n";
    }
    EXPECT_TRUE(untranslated.empty()) << untranslated;
    EXPECT_EQ(main->eTarget.Text(), target);
    EXPECT_EQ(main->rgCellFillingType.ItemIndex(), fillingType);

    // The English item's own handler is cleared, so the click runs only the one FillLanguageMenu
    // sets, which goes back to English.
    main->EnglishLanguage.OnClick = {};
    FillLanguageMenu(main->miLanguage, main->EnglishLanguage, language, main.store);
    main->EnglishLanguage.Click();
    EXPECT_EQ(Snapshot(), english);
}

} // namespace
} // namespace tess
