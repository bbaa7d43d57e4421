// The widgets of speed buttons with drop-downs, paint boxes' wheel and keys, thumbnail lists,
// status lines and timers, and the page layout in columns.
#include "ui/qt/QtForm.h"
#include "ui/qt/QtDesktopShell.h"
#include "ui/qt/QtThumbnailList.h"

#include "ui/Form.h"
#include "ui/ThumbnailList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <cstdlib>
#include <filesystem>

namespace tess {
namespace {

// Lets the event loop run until `done` holds; gives up after a generous while (a hung worker
// fails the test rather than hanging it).
template <class F>
bool RunUntil(F done) {
    // Each pass gives the event loop at most 20 ms, so `done` is checked again soon after every
    // batch of events; past 20000 ms the function returns false instead of waiting on.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 20000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One form holding a speed button with a drop-down, a paint box, a thumbnail list, two status
// panels and a timer; the handlers only bump the public counters and the key list, which the tests
// then read.
class PartsForm : public TForm {
public:
    PartsForm() : TForm("fmParts") {
        sbPhotoMode.SetCaption("PHOTO");
        // Only the wizard item gets a click handler; "miSelectTemplate" is used later just to
        // check that disabling it reaches the Qt action.
        pmPhotoMode.Add("miPhotoWizard", "Photo Mosaic Wizard").OnClick = [this] { ++wizardClicks; };
        pmPhotoMode.Add("miSelectTemplate", "Select template");
        // The menu is attached by pointer to a sibling member, so it lives exactly as long as the
        // button.
        sbPhotoMode.DropDownMenu = &pmPhotoMode;
        sbPhotoMode.OnClick = [this] { ++modeClicks; };
        Add(sbPhotoMode, {"Main", "Mode"});
        pbSource.SetSize(40, 30);
        pbSource.OnMouseWheel = [this](int delta, int, int) { wheel += delta; };
        pbSource.OnKeyDown = [this](const std::string& k) { keys.push_back(k); };
        Add(pbSource, {"Main", "Source"});
        lvCells.SetCaption("Cell images");
        lvCells.SetThumbSize(16);
        Add(lvCells, {"Cells", ""});
        // The first panel is 120 wide with "Ready"; the second has the default width and no text
        // until SetPanelText(1, ...).
        StatusBar.AddPanel(120, "Ready");
        StatusBar.AddPanel();
        // A 1 ms interval fires on the first event-loop passes; the handler switches the timer
        // off, so it ticks once, which the status test checks with ticks == 1.
        tmStart.SetInterval(1);
        tmStart.OnTimer = [this] {
            ++ticks;
            tmStart.SetEnabled(false);
        };
        AddTimer(tmStart);
    }
    TMenuItem pmPhotoMode{"pmPhotoMode"};
    TSpeedButton sbPhotoMode{"sbPhotoMode"};
    TPaintBox pbSource{"pbSource"};
    TThumbnailList lvCells{"lvCells"};
    TTimer tmStart{"tmStart"};
    int wizardClicks = 0, modeClicks = 0, wheel = 0, ticks = 0;
    std::vector<std::string> keys;
};

TEST(QtWindowParts, SpeedButtonDropDownRunsItsItems) {
    ASSERT_NE(QApplication::instance(), nullptr);
    PartsForm f;
    TQtMainWindow window(f);
    auto* button = window.findChild<QToolButton*>("sbPhotoMode");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    // With MenuButtonPopup the body of the button runs OnClick and only the arrow opens the menu,
    // so the two handlers stay apart.
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    // The signal is emitted as a showing menu would, without opening a popup, before the items are
    // looked up.
    emit button->menu()->aboutToShow();
    auto* item = button->menu()->findChild<QAction*>("miPhotoWizard");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Photo Mosaic Wizard");
    // Triggering the action runs the item's handler only; modeClicks stays 0 until the button
    // itself is clicked.
    item->trigger();
    EXPECT_EQ(f.wizardClicks, 1);
    EXPECT_EQ(f.modeClicks, 0);
    button->click();
    EXPECT_EQ(f.modeClicks, 1);
    // The form's item is changed after the window was built, and the existing QAction follows it.
    f.pmPhotoMode.Find("miSelectTemplate")->SetEnabled(false);
    EXPECT_FALSE(button->menu()->findChild<QAction*>("miSelectTemplate")->isEnabled());
}

TEST(QtWindowParts, PaintBoxTakesWheelAndKeys) {
    PartsForm f;
    TQtMainWindow window(f);
    QWidget* box = window.findChild<QWidget*>("pbSource");
    ASSERT_NE(box, nullptr);
    // StrongFocus lets the box take focus by click and by tab, so key presses reach it.
    EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus);
    const QPointF at(5, 5);
    // An angle delta of (0, -120) is one notch down; the handler receives -120 as it is, unscaled.
    QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
    EXPECT_EQ(f.wheel, -120);
    // Named keys come out as names with a "Ctrl+" prefix for Control, printable keys as their
    // character (Shift+'+' gives just "+", 'a' gives "A"), and a lone modifier gives nothing.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        std::string expected;
    } keys[] = {
        {Qt::Key_Left, Qt::NoModifier, {}, "Left"},
        {Qt::Key_PageUp, Qt::ControlModifier, {}, "Ctrl+PgUp"},
        {Qt::Key_Plus, Qt::ShiftModifier, "+", "+"},
        {Qt::Key_A, Qt::NoModifier, "a", "A"},
        {Qt::Key_Shift, Qt::ShiftModifier, {}, ""}, // a modifier alone is no key
    };
    for (const auto& k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, k.mods, k.text);
        QApplication::sendEvent(box, &press);
    }
    // Five presses, four names: the lone Shift left no entry.
    EXPECT_EQ(f.keys, (std::vector<std::string>{"Left", "Ctrl+PgUp", "+", "A"}));
}

TEST(QtWindowParts, StatusLineAndTimersFollowTheForm) {
    PartsForm f;
    TQtMainWindow window(f);
    // Each panel is a QLabel named "StatusBar_" plus its index.
    auto* first = window.statusBar()->findChild<QLabel*>("StatusBar_0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "Ready");
    EXPECT_EQ(first->width(), 120);
    f.StatusBar.SetPanelText(1, "2,000 x 2,000");
    EXPECT_EQ(window.statusBar()->findChild<QLabel*>("StatusBar_1")->text(), "2,000 x 2,000");

    auto* timer = window.findChild<QTimer*>("tmStart");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // Waiting for the first tick and then finding exactly one shows that no second tick followed
    // before the handler disabled the timer.
    ASSERT_TRUE(RunUntil([&] { return f.ticks > 0; }));
    EXPECT_EQ(f.ticks, 1);
    EXPECT_FALSE(timer->isActive()) << "the handler switched the timer off";
    // Re-enabling after the handler turned it off restarts the same QTimer with the new interval.
    f.tmStart.SetInterval(250);
    f.tmStart.SetEnabled(true);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 250);
}

TEST(QtWindowParts, ThumbnailListShowsItemsAndLoadsTheirPictures) {
    // Three solid 64 × 32 pictures in red, green and blue, plus a path that is never written, so
    // one row must fail to load.
    const test::TTempFolder folder("tess-thumbs");
    const std::string dir = folder.Path();
    std::vector<std::string> files;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(colours[i]);
        files.push_back(dir + "/cell" + std::to_string(i) + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(files.back())));
    }
    files.push_back(dir + "/missing.png");
    {
        PartsForm f;
        TQtMainWindow window(f);
        window.resize(600, 400);
        f.Show();
        auto* list = window.findChild<QListView*>("lvCells");
        ASSERT_NE(list, nullptr);
        // Tab 1 is the "Cells" page, where lvCells was placed.
        window.findChild<QTabWidget*>()->setCurrentIndex(1);
        // SetItems replaces the rows and AddItems appends, giving 2 and then 4 rows.
        f.lvCells.SetItems({files[0], files[1]});
        EXPECT_EQ(list->model()->rowCount(), 2);
        f.lvCells.AddItems({files[2], files[3]});
        EXPECT_EQ(list->model()->rowCount(), 4);
        // A row shows the file name and gives the full path as its tooltip.
        EXPECT_EQ(list->model()->index(2, 0).data().toString(), "cell2.png");
        EXPECT_EQ(list->model()->index(2, 0).data(Qt::ToolTipRole).toString().toStdString(), files[2]);

        // The rows on screen are asked for; their pictures arrive on the event loop.
        auto decoration = [&](int row) { return list->model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>(); };
        // Asking for each row's decoration starts the loads; the results arrive later on the event
        // loop.
        for (int row = 0; row < 4; ++row) decoration(row);
        ASSERT_TRUE(RunUntil([&] { return f.lvCells.Thumbnails().StateOf(files[2]) == TThumbnailCache::State::Ready; }));
        // Waiting for Pending() to reach 0 also lets the missing file's load finish, so its Failed
        // state can be checked.
        ASSERT_TRUE(RunUntil([&] { return f.lvCells.Thumbnails().Pending() == 0; }));
        const QImage shown = decoration(2).toImage();
        // SetThumbSize(16): the 64 × 32 picture scales to 16 × 8 and is centred in the 16 × 16
        // icon, filling rows 4 to 11, so (8, 8) is blue and (8, 1) is transparent.
        EXPECT_EQ(shown.size(), QSize(16, 16)) << "every row has a thumbnail-sized icon";
        EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::blue));
        EXPECT_EQ(shown.pixelColor(8, 1).alpha(), 0) << "a wide picture is centred in its square";
        EXPECT_EQ(f.lvCells.Thumbnails().StateOf(files[3]), TThumbnailCache::State::Failed);

        // The current row follows both ways: from the view to ItemIndex() and from SetItemIndex()
        // to the view.
        list->setCurrentIndex(list->model()->index(1, 0));
        EXPECT_EQ(f.lvCells.ItemIndex(), 1);
        f.lvCells.SetItemIndex(3);
        EXPECT_EQ(list->currentIndex().row(), 3);
        // A new SetItems drops all four earlier rows.
        f.lvCells.SetItems({files[1]});
        EXPECT_EQ(list->model()->rowCount(), 1);
        EXPECT_EQ(list->model()->index(0, 0).data().toString(), "cell1.png");
    }
}

// Six boxes of one page, each a few lines high.
class TallForm : public TForm {
public:
    // With explicitColumns, boxes 0 to 2 get column 0 and boxes 3 to 5 column 1; otherwise Column
    // stays unset and the layout chooses.
    explicit TallForm(bool explicitColumns) : TForm("fmTall") {
        for (int i = 0; i < 6; ++i) {
            checks[i].SetCaption("Option " + std::to_string(i));
            TPlacement p{"Page", "Box " + std::to_string(i)};
            if (explicitColumns) p.Column = i < 3 ? 0 : 1;
            Add(checks[i], p);
            Add(edits[i], p);
        }
    }
    TCheckBox checks[6] = {TCheckBox("c0"), TCheckBox("c1"), TCheckBox("c2"), TCheckBox("c3"), TCheckBox("c4"), TCheckBox("c5")};
    TEdit edits[6] = {TEdit("e0"), TEdit("e1"), TEdit("e2"), TEdit("e3"), TEdit("e4"), TEdit("e5")};
};

// The x of each box's left edge, in the order of the boxes.
std::vector<int> BoxLefts(QWidget& window) {
    // The outer loop over the index keeps the result in box order whatever order findChildren
    // returns; a box not found leaves fewer than six entries, which the callers' size checks
    // catch.
    std::vector<int> lefts;
    for (int i = 0; i < 6; ++i)
        for (QGroupBox* g : window.findChildren<QGroupBox*>())
            if (g->title() == QString("Box %1").arg(i)) lefts.push_back(g->mapTo(&window, QPoint(0, 0)).x());
    return lefts;
}

TEST(QtWindowParts, PagesSpreadTheirBoxesOverColumns) {
    {
        TallForm f(true);
        TQtMainWindow window(f, TQtLayoutOptions{});
        window.resize(800, 600);
        window.show();
        // Letting events run applies the layout before positions are read.
        QApplication::processEvents();
        const std::vector<int> lefts = BoxLefts(window);
        ASSERT_EQ(lefts.size(), 6u);
        EXPECT_EQ(lefts[0], lefts[2]);
        EXPECT_GT(lefts[3], lefts[2]) << "boxes placed in column 1 stand right of column 0";
        EXPECT_EQ(lefts[3], lefts[5]);
    }
    const struct {
        int maxHeight;
        int columns;
    } cases[] = {{0, 1}, {10000, 1}, {1, 3}};
    for (const auto& c : cases) {
        TallForm f(false);
        TQtLayoutOptions options;
        options.MaxPageHeight = c.maxHeight;
        options.ScrollPages = true;
        TQtMainWindow window(f, options);
        window.resize(900, 600);
        window.show();
        QApplication::processEvents();
        std::vector<int> lefts = BoxLefts(window);
        ASSERT_EQ(lefts.size(), 6u);
        // Non-decreasing left edges mean a later box never stands left of an earlier one.
        EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end())) << "columns keep the boxes' order";
        std::sort(lefts.begin(), lefts.end());
        // After sorting, the number of distinct left edges is the number of columns.
        EXPECT_EQ(std::unique(lefts.begin(), lefts.end()) - lefts.begin(), c.columns) << c.maxHeight;
        // With ScrollPages the first page is wrapped in a QScrollArea.
        EXPECT_NE(qobject_cast<QScrollArea*>(window.findChild<QTabWidget*>()->widget(0)), nullptr);
    }
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(QtDesktopShell, RefusesWhatDoesNotExistOrIsOfTheWrongKind) {
    TQtDesktopShell shell;
    const std::string dir = std::filesystem::temp_directory_path().string();
    EXPECT_FALSE(shell.OpenFile(dir + "/tess-no-such-mosaic.jpg"));
    EXPECT_FALSE(shell.OpenFolder(dir + "/tess-no-such-folder"));
    // An existing folder passed to OpenFile is refused like a missing file.
    EXPECT_FALSE(shell.OpenFile(dir)) << "a folder is no file";
    EXPECT_FALSE(shell.OpenFile("")) << "an empty name opens nothing";
}

} // namespace
} // namespace tess
