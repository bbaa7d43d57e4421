/*
 * Tests for the options window and how the main window uses it, each built on an OptionsFixture
 * whose settings store, desktop folders and cache folder sit in a temporary home. Make() must come
 * before anything else, and most tests call FormCreate() next, which reads or defaults every
 * stored value, fixes bad ones and applies the priority. Show, control changes and Close or
 * Button1 then write the shown values back to the store. Checks read the store, the recorded
 * priority levels, desktop associations and cache files.
 */
#include "TestHome.h"

#include "imaging/ImageOptions.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"
#include "base/Numbers.h"

#include <gtest/gtest.h>

#include <memory>

namespace tess {
namespace {

using test::Exists;
using test::TempHome;

// An options window on a throw-away home: settings, desktop folders and cache folder inside
// it, priority changes recorded instead of applied, no system commands run.
struct OptionsFixture {
    TempHome home;
    // The settings file lives under the temporary home, so each fixture starts with an empty store
    // unless a test fills it before Make().
    TSettingsStore store{home / "config/Quorvane/Tessarion.conf"};
    TScriptedDialogs dialogs;
    // Every level passed to SetPriority is appended here in call order, so tests can check both
    // which levels were applied and how many times.
    std::vector<int> priorities;
    std::unique_ptr<TfmOptions> form;
    // The trailing slash lets tests build cache file paths by plain string concatenation, as in
    // cache + "Cell_abc.mem".
    std::string cache = home / "cache/";

    TDesktopFolders Desktop() const { return {home / "data", home / "config"}; }

    // memoryKB drives the image cache slider: with 524288 the tests expect a maximum of 262 and a
    // default of 131. Calling Make again replaces the previous form.
    TfmOptions& Make(std::int64_t memoryKB = 524288) {
        TOptionsEnvironment env;
        env.Settings = &store;
        env.Dialogs = &dialogs;
        env.Desktop = Desktop();
        env.ProgramPath = "/usr/bin/tessarion";
        env.CacheFolder = cache;
        env.MemoryKB = memoryKB;
        env.SetPriority = [this](int level) {
            priorities.push_back(level);
            return true;
        };
        // Any external command the form starts is swallowed and reported as exit code 0, so
        // nothing runs on the host.
        env.Run = [](const std::vector<std::string>&) { return 0; };
        form = std::make_unique<TfmOptions>(std::move(env));
        return *form;
    }
};

// With an empty store, FormCreate writes the defaults, applies priority 2 once and associates
// files because no RegAssociate choice exists yet.
TEST(Options, FirstStartWritesTheDefaultsAndAssociates) {
    OptionsFixture fx;
    TfmOptions& f = fx.Make(524288);
    f.FormCreate();
    EXPECT_EQ(fx.store.Get("Priority"), "2");
    EXPECT_EQ(fx.store.Get("JpegCompress"), "100");
    EXPECT_EQ(fx.store.Get("GridSize"), "15");
    EXPECT_EQ(fx.store.Get("ImageCacheSize"), "131");
    EXPECT_EQ(fx.priorities, std::vector<int>{2});
    EXPECT_TRUE(FilesAssociated(fx.Desktop()));
    EXPECT_EQ(f.tbCache.Max(), 262);
    EXPECT_EQ(f.tbCache.Position(), 131);
    EXPECT_EQ(f.eRandomSeed.Text(), "457454724");
    EXPECT_EQ(f.Caption(), "Program configuration");
}

TEST(Options, ControlsFollowTheirStoredValues) {
    OptionsFixture fx;
    // Values are set before Make so FormCreate reads them. ImageCacheSize 900 is above the 262
    // maximum that 524288 KB gives.
    for (auto [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"UseExternalView", "0"}, {"UsePreviewProgress", "0"}, {"TiffCompress", "2"},
             {"JpegCompress", "80"}, {"JpegProgressive", "0"}, {"ClearJpegCache", "1"}, {"RegUndoRedo", "0"},
             {"RegUndoRedoReset", "1"}, {"RegUndoRedoPreview", "0"}, {"RegAssociate", "0"},
             {"InMemoryRender", "0"}, {"Delimiter", "3"}, {"GridSize", "22"}, {"ImageCacheSize", "900"},
             {"Priority", "3"}})
        fx.store.Set(name, value);
    TfmOptions& f = fx.Make(524288);
    std::vector<bool> undoButtons;
    // Attached before FormCreate so the single call made while loading RegUndoRedo = "0" is
    // caught.
    f.OnUndoButtonsVisible = [&](bool v) { undoButtons.push_back(v); };
    f.FormCreate();
    EXPECT_FALSE(f.cbUseExternalView.Checked());
    EXPECT_FALSE(f.cbProgressPreview.Checked());
    EXPECT_EQ(f.rgTiffCompress.ItemIndex(), 2);
    EXPECT_EQ(f.tbJpeg.Position(), 80);
    EXPECT_FALSE(f.cbProgressive.Checked());
    EXPECT_TRUE(f.cbClearCellCacheOnShut.Checked());
    EXPECT_FALSE(f.cbUndoRedo.Checked());
    EXPECT_TRUE(f.cbUndoRedoReset.Checked());
    EXPECT_FALSE(f.cbUndoRedoPreview.Checked());
    EXPECT_FALSE(f.cbAssociate.Checked());
    // Association runs only when RegAssociate is missing or "1". A stored "0" is kept as the
    // user's choice.
    EXPECT_FALSE(FilesAssociated(fx.Desktop())) << "a decided \"0\" does not associate";
    EXPECT_FALSE(f.cbInMemoryRender.Checked());
    EXPECT_EQ(f.cbSeparator.Text(), "TAB");
    EXPECT_EQ(f.tbGridSize.Position(), 22);
    EXPECT_EQ(f.tbCache.Position(), 262) << "limited to the maximum";
    EXPECT_EQ(fx.store.Get("ImageCacheSize"), "262") << "written back at start";
    EXPECT_EQ(fx.priorities, std::vector<int>{3});
    EXPECT_EQ(undoButtons, std::vector<bool>{false});

    // The writers take the stored choices.
    EXPECT_EQ(f.ImageIo().TiffCompression, 6);
    EXPECT_EQ(f.ImageIo().JpegQuality, 80);
    EXPECT_FALSE(f.ImageIo().JpegProgressive);
}

TEST(Options, MissingValuesGiveTheirDefaultsOnTheControls) {
    OptionsFixture fx;
    TfmOptions& f = fx.Make();
    f.FormCreate();
    EXPECT_TRUE(f.cbProgressPreview.Checked()) << "preview on progress is on when missing";
    EXPECT_FALSE(f.cbClearCellCacheOnShut.Checked()) << "cache files stay when missing";
    EXPECT_TRUE(f.cbUseExternalView.Checked());
    EXPECT_TRUE(f.cbProgressive.Checked());
    EXPECT_TRUE(f.cbUndoRedo.Checked());
    EXPECT_EQ(f.rgTiffCompress.SelectedText(), "PackBits");
    EXPECT_EQ(f.cbSeparator.Text(), ";");
    EXPECT_EQ(f.tbJpeg.Position(), 100);
    EXPECT_EQ(f.ImageIo().TiffCompression, 1);
}

// Text that is not a number, a grid size of 99, and priority 9 are all treated as invalid and
// replaced by the same defaults a first start writes.
TEST(Options, InvalidNumbersAreRewrittenAtStart) {
    OptionsFixture fx;
    fx.store.Set("JpegCompress", "high");
    fx.store.Set("GridSize", "99");
    fx.store.Set("ImageCacheSize", "some");
    fx.store.Set("Priority", "9");
    fx.Make(524288).FormCreate();
    EXPECT_EQ(fx.store.Get("JpegCompress"), "100");
    EXPECT_EQ(fx.store.Get("GridSize"), "15");
    EXPECT_EQ(fx.store.Get("ImageCacheSize"), "131");
    EXPECT_EQ(fx.store.Get("Priority"), "2");
}

// Every control is changed after Show, and Close alone must then store each one. RegAssociate
// comes back "1" because the first start left the box checked.
TEST(Options, ClosingWritesEveryShownValueBack) {
    OptionsFixture fx;
    TfmOptions& f = fx.Make();
    f.FormCreate();
    f.Show();
    f.cbUseExternalView.SetChecked(false);
    f.cbProgressPreview.SetChecked(false);
    f.rgTiffCompress.SetItemIndex(3);
    f.tbJpeg.SetPosition(55);
    f.cbProgressive.SetChecked(false);
    f.cbClearCellCacheOnShut.SetChecked(true);
    f.cbUndoRedo.SetChecked(false);
    f.cbUndoRedoReset.SetChecked(true);
    f.cbUndoRedoPreview.SetChecked(false);
    f.cbInMemoryRender.SetChecked(false);
    f.cbSeparator.SetItemIndex(6);
    f.tbGridSize.SetPosition(30);
    f.tbCache.SetPosition(77);
    std::vector<bool> undoButtons;
    // Attached after the changes, so only the call made on Close is counted. It carries false
    // because undo was unchecked.
    f.OnUndoButtonsVisible = [&](bool v) { undoButtons.push_back(v); };
    f.Close();

    const std::pair<const char*, const char*> expected[] = {
        {"UseExternalView", "0"}, {"UsePreviewProgress", "0"}, {"TiffCompress", "3"}, {"JpegCompress", "55"},
        {"JpegProgressive", "0"}, {"ClearJpegCache", "1"},     {"RegUndoRedo", "0"},  {"RegUndoRedoReset", "1"},
        {"RegUndoRedoPreview", "0"}, {"RegAssociate", "1"},    {"InMemoryRender", "0"}, {"Delimiter", "6"},
        {"GridSize", "30"},       {"ImageCacheSize", "77"}};
    for (auto [name, value] : expected) EXPECT_EQ(fx.store.Get(name), value) << name;
    EXPECT_EQ(undoButtons, std::vector<bool>{false});
    EXPECT_EQ(f.ImageIo().TiffCompression, 0);
    EXPECT_EQ(f.ImageIo().JpegQuality, 55);
}

TEST(Options, CloseButtonAssociatesAndStoresTheTiffChoice) {
    OptionsFixture fx;
    fx.store.Set("RegAssociate", "0");
    TfmOptions& f = fx.Make();
    f.FormCreate();
    f.Show();
    f.cbAssociate.SetChecked(true);
    f.rgTiffCompress.SetItemIndex(1);
    // Button1 is the close button: it hides the form and, with the box checked, associates and
    // stores the choice.
    f.Button1.Click();
    EXPECT_FALSE(f.Visible());
    EXPECT_TRUE(FilesAssociated(fx.Desktop()));
    EXPECT_EQ(fx.store.Get("TiffCompress"), "1");
    EXPECT_EQ(fx.store.Get("RegAssociate"), "1");
}

TEST(Options, ClearAssociationUnchecksAndRemoves) {
    OptionsFixture fx;
    TfmOptions& f = fx.Make();
    f.FormCreate();
    ASSERT_TRUE(FilesAssociated(fx.Desktop()));
    f.Show();
    // Button3 removes the association at once and clears the box, so the following Close stores
    // "0" and does not associate again.
    f.Button3.Click();
    EXPECT_FALSE(f.cbAssociate.Checked());
    EXPECT_FALSE(FilesAssociated(fx.Desktop()));
    f.Button1.Click();
    EXPECT_FALSE(FilesAssociated(fx.Desktop())) << "Close with the box cleared does not associate again";
    EXPECT_EQ(fx.store.Get("RegAssociate"), "0");
}

TEST(Options, PriorityButtonsApplyStoreAndShowTheStoredLevel) {
    // A pointer to member lets one loop click each priority button on its own fixture.
    struct Case {
        TSpeedButton TfmOptions::*button;
        int level;
    };
    // Low maps to level 3, Normal to 2 and High to 1.
    const Case cases[] = {{&TfmOptions::sbPriorityLow, 3},
                          {&TfmOptions::sbPriorityNormal, 2},
                          {&TfmOptions::sbPriorityHigh, 1}};
    for (const Case& c : cases) {
        OptionsFixture fx;
        TfmOptions& f = fx.Make();
        f.FormCreate();
        // FormCreate has already applied the default level 2, so the record is cleared to see only
        // the click.
        fx.priorities.clear();
        (f.*c.button).Click();
        EXPECT_EQ(fx.priorities, std::vector<int>{c.level});
        EXPECT_EQ(fx.store.Get("Priority"), std::to_string(c.level));

        // A second, fresh fixture with the level stored beforehand checks that showing the form
        // presses the matching button.
        OptionsFixture shown;
        shown.store.Set("Priority", std::to_string(c.level));
        TfmOptions& g = shown.Make();
        g.FormCreate();
        g.Show();
        EXPECT_TRUE((g.*c.button).Down()) << c.level;
        // The bools are added as integers. A sum of 1 means exactly one priority button is down.
        int down = g.sbPriorityLow.Down() + g.sbPriorityNormal.Down() + g.sbPriorityHigh.Down();
        EXPECT_EQ(down, 1);
    }
}

// Button2 deletes only files with the cache's name forms, such as Cell_*.mem and Source_*.mem.jpg.
// Other files in the folder stay.
TEST(Options, ClearNowDeletesTheSignatureCache) {
    OptionsFixture fx;
    test::WriteAll(fx.cache + "Cell_abc.mem", "x");
    test::WriteAll(fx.cache + "Source_abc.mem.jpg", "x");
    test::WriteAll(fx.cache + "notes.txt", "x");
    TfmOptions& f = fx.Make();
    f.FormCreate();
    f.Button2.Click();
    EXPECT_FALSE(Exists(fx.cache + "Cell_abc.mem"));
    EXPECT_FALSE(Exists(fx.cache + "Source_abc.mem.jpg"));
    EXPECT_TRUE(Exists(fx.cache + "notes.txt"));
}

TEST(Options, GenerateRandomShowsANumberInRange) {
    OptionsFixture fx;
    TfmOptions& f = fx.Make();
    // Twenty clicks are checked because each click draws a new number, and every one must parse
    // and fall in 1..10000000.
    for (int i = 0; i < 20; ++i) {
        f.bRandom.Click();
        const auto v = ParseInteger<int>(f.eRandomSeed.Text());
        ASSERT_TRUE(v) << f.eRandomSeed.Text();
        EXPECT_GE(*v, 1);
        EXPECT_LE(*v, 10000000);
    }
}

// These buttons start disabled. Attaching a handler enables bClearUndo and routes its click to the
// handler. bUpdateLang has no handler here and stays disabled.
TEST(Options, LaterFeaturesStayDisabledUntilAttached) {
    OptionsFixture fx;
    TfmOptions& f = fx.Make();
    EXPECT_FALSE(f.bClearUndo.Enabled());
    EXPECT_FALSE(f.bUpdateLang.Enabled());
    int cleared = 0;
    f.SetClearUndoHandler([&] { ++cleared; });
    EXPECT_TRUE(f.bClearUndo.Enabled());
    f.bClearUndo.Click();
    EXPECT_EQ(cleared, 1);
}

TEST(Options, EveryControlSitsOnAPageOrInTheButtonRow) {
    OptionsFixture fx;
    TfmOptions& f = fx.Make();
    for (const char* name : {"tbCache", "cbUseExternalView", "cbProgressPreview", "rgTiffCompress", "tbJpeg",
                             "cbProgressive", "cbClearCellCacheOnShut", "cbUndoRedo", "cbUndoRedoReset",
                             "cbUndoRedoPreview", "cbAssociate", "cbInMemoryRender", "cbSeparator", "tbGridSize",
                             "eRandomSeed", "Button1", "bRandom", "Button2", "bClearUndo", "Button3", "bUpdateLang"})
        EXPECT_NE(f.FindControl(name), nullptr) << name;
    // Only Button1 may lack a page. Every other control, including the other buttons, must name
    // the page it sits on.
    for (const TControl* c : f.Controls()) {
        if (c != &f.Button1) {
            EXPECT_FALSE(c->Placement.Page.empty()) << c->Name();
        }
    }
}

TEST(MainMosaic, MenuOpensTheOptionsAndExitClosesTheWindow) {
    OptionsFixture fx;
    TfmOptions& options = fx.Make();
    options.FormCreate();
    // The main window shares the same form, store and cache folder, so its menu and exit act on
    // this fixture's state.
    TfmMainMosaic main(options, fx.store, fx.cache);
    main.Show();
    main.miOptions.Click();
    EXPECT_TRUE(options.Visible());
    main.miExit.Click();
    EXPECT_FALSE(main.Visible());
    // Exiting the main window also closes the options form, which writes its values back.
    EXPECT_FALSE(options.Visible()) << "closing the program closes (and saves) the options";
}

TEST(MainMosaic, ExitClearsTheSignatureCacheOnlyWhenAskedTo) {
    // The empty string stands for a store with no ClearJpegCache key. Only "1" deletes the cache
    // file, and "0" and missing keep it.
    for (const char* flag : {"1", "0", ""}) {
        OptionsFixture fx;
        test::WriteAll(fx.cache + "Cell_x.mem", "x");
        // A non-empty flag is stored. An empty one leaves the key unset to test the missing-value
        // default.
        if (*flag) fx.store.Set("ClearJpegCache", flag);
        TfmOptions& options = fx.Make();
        options.FormCreate();
        TfmMainMosaic main(options, fx.store, fx.cache);
        main.Show();
        main.Close();
        EXPECT_EQ(Exists(fx.cache + "Cell_x.mem"), std::string(flag) != "1") << "ClearJpegCache=" << flag;
    }
}

} // namespace
} // namespace tess
