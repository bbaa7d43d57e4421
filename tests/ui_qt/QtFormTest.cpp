/*
 * Drives the Qt widget layer from form logic and back. One QApplication is made for the whole test
 * program, and sample forms place their controls in named pages and groups. Each test wraps a form
 * in TQtFormWindow or TQtMainWindow and finds the widgets by object name. Control setters must
 * show on the widgets, and widget edits must reach the controls with each handler run once. Later
 * tests cover layout, captions, the menu bar, tab order, painting, file filter strings and the
 * options window writing its settings file.
 */
#include "ui/qt/QtForm.h"

#include "ui/Form.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QImage>

#include <cstdlib>
#include <filesystem>

namespace tess {
namespace {

// One application for all tests, made before the first and deleted after the last (not at
// exit, where Qt's own globals may already be gone). Without a display the offscreen platform
// is used.
class QtEnvironment : public ::testing::Environment {
public:
    // Qt reads QT_QPA_PLATFORM when the application is made, so the variable is set before the
    // constructor, and a value already set is left alone.
    void SetUp() override {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps references to argc and argv, so they are members that outlive it
        // rather than locals.
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    int argc_ = 1;
    // The array is writable because argv holds char pointers. 11 bytes are the ten letters plus
    // the terminator.
    char name_[11] = "test_ui_qt";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};
// gtest owns the registered environment and calls SetUp before the first test and TearDown after
// the last.
[[maybe_unused]] ::testing::Environment* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Records a failure if the shared application is missing. Being a void helper, its ASSERT ends
// only this function, not the calling test.
void App() { ASSERT_NE(QApplication::instance(), nullptr); }

class SampleForm : public TForm {
public:
    // Controls go into page "Main" with group "Size" or no group, and into page "More". The layout
    // test expects two tabs, Main then More.
    SampleForm() : TForm("fmSample") {
        SetCaption("Sample");
        eCX.SetCaption("&Cells across");
        eCX.SetHint("Cells|Number of cells across");
        Add(eCX, {"Main", "Size"});
        cbFast.SetCaption("Fast render");
        Add(cbFast, {"Main", "Size"});
        cbUnit.SetCaption("Unit");
        cbUnit.SetItems({"px", "cm", "inch"});
        cbUnit.SetItemIndex(0);
        Add(cbUnit, {"Main", "Size"});
        tbRepetition.SetCaption("Repetition");
        tbRepetition.SetRange(0, 50);
        Add(tbRepetition, {"Main", ""});
        rgType.SetCaption("Type");
        rgType.SetItems({"A", "B", "C"});
        rgType.SetItemIndex(0);
        Add(rgType, {"More", ""});
        seMulti.SetCaption("Strips");
        seMulti.SetRange(1, 20);
        Add(seMulti, {"More", ""});
        mNotes.SetCaption("Notes");
        Add(mNotes, {"More", ""});
        lbFiles.SetCaption("Files");
        lbFiles.SetItems({"a.jpg", "b.jpg"});
        Add(lbFiles, {"More", ""});
        for (auto* sb : {&sbOne, &sbTwo}) {
            // Both speed buttons share group index 1, so they act as one choice. Clicking sbTwo
            // leaves sbOne up, and a down button stays down when clicked again.
            sb->SetGroupIndex(1);
            Add(*sb, {"More", "Mode", 0});
        }
        sbOne.SetCaption("One");
        sbTwo.SetCaption("Two");
        bOk.SetCaption("OK");
        Add(bOk);
        eCX.OnChange = [this] { ++eCXChanges; };
        cbFast.OnClick = [this] { ++fastClicks; };
        tbRepetition.OnChange = [this] { ++repetitionChanges; };
        // OK closes the form, which the layout test expects to hide the window too.
        bOk.OnClick = [this] { Close(); };
    }
    TEdit eCX{"eCX"};
    TCheckBox cbFast{"cbFast"};
    TComboBox cbUnit{"cbUnit"};
    TTrackBar tbRepetition{"tbRepetition"};
    TRadioGroup rgType{"rgType"};
    TSpinEdit seMulti{"seMulti"};
    TMemo mNotes{"mNotes"};
    TListBox lbFiles{"lbFiles"};
    TSpeedButton sbOne{"sbOne"}, sbTwo{"sbTwo"};
    TButton bOk{"bOk"};
    // These counters let tests check that each handler ran once, with no second run echoed back
    // from a widget.
    int eCXChanges = 0, fastClicks = 0, repetitionChanges = 0;
};

template <class W>
W* Find(QWidget& root, const char* name) {
    // Looks the widget up by object name anywhere below root and records a failure naming it when
    // absent. The null is still returned.
    W* w = root.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST(QtForm, ControlChangesReachTheWidgets) {
    App();
    SampleForm f;
    // Every setter on a control after this point must show up on its widget.
    TQtFormWindow window(f);
    f.eCX.SetText("80");
    f.cbFast.SetChecked(true);
    f.cbUnit.SetItemIndex(2);
    f.tbRepetition.SetPosition(17);
    f.rgType.SetItemIndex(2);
    f.seMulti.SetValue(5);
    f.mNotes.SetText("a\nb");
    f.lbFiles.SetItemIndex(1);
    f.sbTwo.Click();
    f.eCX.SetEnabled(false);

    EXPECT_EQ(Find<QLineEdit>(window, "eCX")->text(), "80");
    EXPECT_FALSE(Find<QLineEdit>(window, "eCX")->isEnabled());
    EXPECT_TRUE(Find<QCheckBox>(window, "cbFast")->isChecked());
    EXPECT_EQ(Find<QComboBox>(window, "cbUnit")->currentText(), "inch");
    // A track bar's slider carries the control name plus "_slider", and a radio group's buttons
    // carry the name plus the item index.
    EXPECT_EQ(Find<QSlider>(window, "tbRepetition_slider")->value(), 17);
    EXPECT_TRUE(Find<QRadioButton>(window, "rgType_2")->isChecked());
    EXPECT_EQ(Find<QSpinBox>(window, "seMulti")->value(), 5);
    EXPECT_EQ(Find<QPlainTextEdit>(window, "mNotes")->toPlainText(), "a\nb");
    EXPECT_EQ(Find<QListWidget>(window, "lbFiles")->currentRow(), 1);
    EXPECT_TRUE(Find<QToolButton>(window, "sbTwo")->isChecked());
    EXPECT_FALSE(Find<QToolButton>(window, "sbOne")->isChecked());
    // Each change ran the logic once: no echo from the widgets.
    EXPECT_EQ(f.eCXChanges, 1);
    EXPECT_EQ(f.fastClicks, 1);
    EXPECT_EQ(f.repetitionChanges, 1);
}

TEST(QtForm, WidgetChangesReachTheControlsOnce) {
    App();
    SampleForm f;
    TQtFormWindow window(f);
    // These Qt setters emit the widgets' own change signals as a user edit would. The checks below
    // require each to update its control and run its handler exactly once.
    Find<QLineEdit>(window, "eCX")->setText("120");
    Find<QCheckBox>(window, "cbFast")->setChecked(true);
    Find<QComboBox>(window, "cbUnit")->setCurrentIndex(1);
    Find<QSlider>(window, "tbRepetition_slider")->setValue(33);
    Find<QRadioButton>(window, "rgType_1")->click();
    Find<QSpinBox>(window, "seMulti")->setValue(7);
    Find<QPlainTextEdit>(window, "mNotes")->setPlainText("x\ny");
    Find<QListWidget>(window, "lbFiles")->setCurrentRow(0);
    Find<QToolButton>(window, "sbOne")->click();
    Find<QToolButton>(window, "sbOne")->click(); // a grouped button stays down

    EXPECT_EQ(f.eCX.Text(), "120");
    EXPECT_TRUE(f.cbFast.Checked());
    EXPECT_EQ(f.cbUnit.Text(), "cm");
    EXPECT_EQ(f.tbRepetition.Position(), 33);
    EXPECT_EQ(f.rgType.ItemIndex(), 1);
    EXPECT_EQ(f.seMulti.Value(), 7);
    EXPECT_EQ(f.mNotes.Lines(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(f.lbFiles.ItemIndex(), 0);
    EXPECT_TRUE(f.sbOne.Down());
    EXPECT_TRUE(Find<QToolButton>(window, "sbOne")->isChecked());
    EXPECT_EQ(f.eCXChanges, 1);
    EXPECT_EQ(f.fastClicks, 1);
    EXPECT_EQ(f.repetitionChanges, 1);
    // The value label beside the slider follows too.
    EXPECT_NE(window.findChild<QWidget*>("tbRepetition")->findChild<QLabel*>()->text().indexOf("33"), -1);
}

// A whole-number field takes digits as they are typed, no more of them than its largest value
// has; letters, signs and points never reach it ("abc" once emptied "Cells across").
TEST(QtForm, WholeNumberFieldsTakeOnlyDigitsAsTheyAreTyped) {
    App();
    TEdit eCount{"eCount"}, eName{"eName"};
    // The largest value, 20000, has five digits, so no more than five digits are taken.
    eCount.SetWholeNumberRange(1, 20000);
    TForm f("fmNumbers");
    f.Add(eCount, {"Main", "Size"});
    f.Add(eName, {"Main", "Size"});
    TQtFormWindow window(f);
    for (const char* name : {"eCount", "eName"}) {
        QLineEdit* edit = Find<QLineEdit>(window, name);
        // The characters are typed one key at a time. The count field keeps the digits in order
        // until it holds five, 4, 5, 9, 9, 9, while the plain field takes every character.
        for (const QChar c : QString("4a5-x.9e,99999")) {
            // sendEvent delivers the key synchronously, so the text is updated before the next
            // character is sent.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
    EXPECT_EQ(eCount.Text(), "45999");
    EXPECT_EQ(eName.Text(), "4a5-x.9e,99999") << "a field without a range takes any text";
}

TEST(QtForm, LayoutCaptionsHintsAndShownState) {
    App();
    SampleForm f;
    TQtFormWindow window(f);
    auto* tabs = window.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Main");
    EXPECT_EQ(tabs->tabText(1), "More");
    EXPECT_NE(Find<QGroupBox>(window, "rgType"), nullptr);
    bool sizeGroup = false;
    // The "Size" group is found by its title among all group boxes.
    for (QGroupBox* g : window.findChildren<QGroupBox*>()) sizeGroup = sizeGroup || g->title() == "Size";
    EXPECT_TRUE(sizeGroup);

    auto* label = Find<QLabel>(window, "eCX_label");
    EXPECT_EQ(label->text(), "&Cells across");
    EXPECT_EQ(label->buddy(), Find<QLineEdit>(window, "eCX"));
    // From the hint "Cells|Number of cells across" the tooltip takes the part before the bar.
    EXPECT_EQ(Find<QLineEdit>(window, "eCX")->toolTip(), "Cells");

    f.SetCaption("Changed");
    EXPECT_EQ(window.windowTitle(), "Changed");
    f.Show();
    EXPECT_TRUE(window.isVisible());
    f.tbRepetition.SetVisible(false);
    EXPECT_FALSE(Find<QWidget>(window, "tbRepetition")->isVisible());
    Find<QPushButton>(window, "bOk")->click();
    // OK runs Close through its handler, and the window hides with the form.
    EXPECT_FALSE(f.Visible());
    EXPECT_FALSE(window.isVisible());
    f.Show();
    // Closing from the Qt side must mark the form hidden as well.
    window.close();
    EXPECT_FALSE(f.Visible()) << "closing the window closes the form";
    // Switching tabs in Qt updates the form's active page index.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(f.Pages().ActivePageIndex(), 1);
}

TEST(QtForm, MenuBarRunsItemsAndFollowsTheirState) {
    App();
    TForm f("fmMenu");
    TMenuItem& file = f.Menu.Add("miFile", "&File");
    TMenuItem& exit = file.Add("miExit", "E&xit");
    exit.SetShortCut("Ctrl+Q");
    int clicks = 0;
    exit.OnClick = [&] { ++clicks; };
    TQtMainWindow window(f);
    auto* action = window.menuBar()->findChild<QAction*>("miExit");
    ASSERT_NE(action, nullptr);
    // The ampersand is passed through unchanged, since Qt uses the same mnemonic marker.
    EXPECT_EQ(action->text(), "E&xit");
    EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+Q"));
    action->trigger();
    EXPECT_EQ(clicks, 1);
    exit.SetEnabled(false);
    EXPECT_FALSE(action->isEnabled());
}

TEST(QtForm, TabOrderFollowsTheFormAndTheActiveControlGetsTheFocus) {
    App();
    SampleForm f;
    f.ActiveControl = &f.cbFast;
    TQtFormWindow window(f);
    auto nextTabStop = [](QWidget* w) {
        // Walks the focus chain, skipping widgets without Tab focus such as labels, to reach the
        // next real tab stop.
        do w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextTabStop(Find<QLineEdit>(window, "eCX")), Find<QCheckBox>(window, "cbFast"));
    EXPECT_EQ(nextTabStop(Find<QCheckBox>(window, "cbFast")), Find<QComboBox>(window, "cbUnit"));
    EXPECT_EQ(nextTabStop(Find<QComboBox>(window, "cbUnit")), Find<QSlider>(window, "tbRepetition_slider"));
    f.Show();
    // Events are processed so the shown window can take the focus before it is checked.
    QApplication::processEvents();
    EXPECT_EQ(window.focusWidget(), Find<QCheckBox>(window, "cbFast"));
}

class PaintForm : public TForm {
public:
    PaintForm() : TForm("fmPaint") {
        pbPreview.SetSize(20, 10);
        pbPreview.OnPaint = [this](TPaintCanvas& c) { c.Fill(fill); };
        Add(pbPreview);
        pBack.OnClick = [this] { ++panelClicks; };
        pBack.SetColor(0x0000FF); // red in the window colour packing
        Add(pBack);
    }
    TPaintBox pbPreview{"pbPreview"};
    TColorPanel pBack{"pBack"};
    std::uint32_t fill = 0x00FF00;
    int panelClicks = 0;
};

TEST(QtForm, PaintBoxShowsWhatItsLogicDrawsAndPanelsClick) {
    App();
    PaintForm f;
    TQtFormWindow window(f);
    f.Show();
    QWidget* box = Find<QWidget>(window, "pbPreview");
    QImage shot = box->grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0, 255, 0));
    f.fill = 0x0000FF;
    // The second grab must show the new fill after Invalidate, with pending events processed in
    // between.
    f.pbPreview.Invalidate();
    QApplication::processEvents();
    EXPECT_EQ(box->grab().toImage().pixelColor(5, 5), QColor(0, 0, 255));

    QWidget* panel = Find<QWidget>(window, "pBack");
    // The panel's 0x0000FF must appear as red, while the paint box drew the same number as blue.
    // The two take colours packed in different byte orders.
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(255, 0, 0));
    const QPointF at(3, 3);
    // A press and a release at the same point make one click on the panel.
    QMouseEvent press(QEvent::MouseButtonPress, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &press);
    QApplication::sendEvent(panel, &release);
    EXPECT_EQ(f.panelClicks, 1);
}

TEST(QtForm, FileFiltersBecomeQtFilters) {
    // "A|B" pairs become "A (B)", with ';' inside a pattern turned into a space and pairs joined
    // by ";;". A description that already ends in its bracketed pattern is not given it twice, and
    // an empty string stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Mosaic definition|*.mos", "Mosaic definition (*.mos)"},
        {"Pictures|*.jpg;*.png|All files|*.*", "Pictures (*.jpg *.png);;All files (*.*)"},
        {"Mosaic pattern definition (*.mpd)|*.mpd", "Mosaic pattern definition (*.mpd)"},
        {"", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(QtFileFilter(in).toStdString(), out) << in;
}

// The real options window: every control has its widget and reads and writes its setting.
struct OptionsWindow {
    std::string home;
    TSettingsStore store;
    TScriptedDialogs dialogs;
    TfmOptions options;
    // The environment is built by an immediately run lambda. home, store and dialogs are declared
    // before options, so they already exist when the lambda takes their addresses.
    explicit OptionsWindow(const std::string& h)
        : home(h), store(h + "/Tessarion.conf"), options([this] {
              TOptionsEnvironment env;
              env.Settings = &store;
              env.Dialogs = &dialogs;
              env.Desktop = {home + "/data", home + "/config"};
              env.ProgramPath = "/usr/bin/tessarion";
              env.CacheFolder = home + "/cache/";
              env.MemoryKB = 2000000;
              // The priority call always reports success and Run returns 0, so no priority is
              // changed and nothing is started.
              env.SetPriority = [](int) { return true; };
              env.Run = [](const std::vector<std::string>&) { return 0; };
              return env;
          }()) {}
};


TEST(QtOptions, EveryControlIsShownAndWritesItsSetting) {
    App();
    const test::TTempFolder folder("tess-qt");
    const std::string home = folder.Path();
    {
        OptionsWindow ow(home);
        ow.options.FormCreate();
        TQtFormWindow window(ow.options);
        // Every control the form lists must have a widget.
        for (const TControl* c : ow.options.Controls())
            EXPECT_NE(window.WidgetOf(*c), nullptr) << c->Name();
        ow.options.Show();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.windowTitle(), "Program configuration");
        EXPECT_TRUE(Find<QToolButton>(window, "sbPriorityNormal")->isChecked());
        EXPECT_FALSE(Find<QPushButton>(window, "bClearUndo")->isEnabled());

        Find<QCheckBox>(window, "cbUseExternalView")->setChecked(false);
        Find<QRadioButton>(window, "rgTiffCompress_1")->click();
        Find<QSlider>(window, "tbJpeg_slider")->setValue(70);
        Find<QComboBox>(window, "cbSeparator")->setCurrentIndex(3);
        Find<QSlider>(window, "tbGridSize_slider")->setValue(9);
        Find<QSlider>(window, "tbCache_slider")->setValue(321);
        Find<QToolButton>(window, "sbPriorityLow")->click();
        // Button1 closes the window, after which the values set above are expected in the settings
        // file, the low priority stored as 3.
        Find<QPushButton>(window, "Button1")->click();
        EXPECT_FALSE(window.isVisible());
    }
    TSettingsStore read(home + "/Tessarion.conf");
    EXPECT_EQ(read.Get("UseExternalView"), "0");
    EXPECT_EQ(read.Get("TiffCompress"), "1");
    EXPECT_EQ(read.Get("JpegCompress"), "70");
    EXPECT_EQ(read.Get("Delimiter"), "3");
    EXPECT_EQ(read.Get("GridSize"), "9");
    EXPECT_EQ(read.Get("ImageCacheSize"), "321");
    EXPECT_EQ(read.Get("Priority"), "3");
}

TEST(QtOptions, MainWindowMenuOpensTheOptionsWindow) {
    App();
    const test::TTempFolder folder("tess-qt");
    const std::string home = folder.Path();
    {
        OptionsWindow ow(home);
        ow.options.FormCreate();
        TfmMainMosaic main(ow.options, ow.store, home + "/cache/");
        TQtMainWindow mainWindow(main);
        // The options window gets the main window as parent. After the menu action it must be
        // shown as modal.
        TQtFormWindow window(ow.options, &mainWindow);
        main.Show();
        EXPECT_TRUE(mainWindow.isVisible());
        EXPECT_FALSE(window.isVisible());
        mainWindow.menuBar()->findChild<QAction*>("miOptions")->trigger();
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.isModal());
        // Rejecting the dialog as Escape would must hide the form too.
        static_cast<QDialog&>(window).reject(); // Escape
        EXPECT_FALSE(ow.options.Visible());
        mainWindow.close();
        EXPECT_FALSE(main.Visible());
    }
}

} // namespace
} // namespace tess
