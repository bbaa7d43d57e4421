// The desktop program's windows on small and large screens, as `tessarion` builds them: every
// window opens inside a 1366 × 768 screen with its buttons in sight (the progress window too,
// after it grew at the end of a render); the main window's source preview and cell picture
// list, the progress window's preview, the grid editor's grid and the pattern editor's picture
// take most of their window from 1024 × 700 to 1920 × 1080, and nothing is cut off.
#include "DesktopFixture.h"

#include "support/SmallPictures.h"
#include "ui/qt/QtForm.h"
#include "ui/qt/QtWindowFit.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace tess {
namespace {

std::string Text(const QRect& r) {
    std::ostringstream s;
    s << r.width() << "x" << r.height() << " at " << r.x() << "," << r.y();
    return s.str();
}

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Inside a scroll area of the window (a scrolled body may hide a button until scrolled to).
bool Scrolled(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p)) return true;
    return false;
}

// The window's frame lies inside the screen, and every button of its button row shows whole.
void ExpectInside(QWidget* window, const QRect& screen, const std::string& name) {
    SCOPED_TRACE(name);
    const QRect frame = FrameOnScreen(window);
    EXPECT_TRUE(screen.contains(frame)) << "the window takes " << Text(frame) << " of a " << Text(screen) << " screen";
    // A window smaller than its contents need cuts them off (no scroll area takes over).
    EXPECT_GE(window->width(), window->minimumSizeHint().width());
    EXPECT_GE(window->height(), window->minimumSizeHint().height());
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(window) || Scrolled(b, window)) continue;
        const QRect at(b->mapTo(window, QPoint(0, 0)), b->size());
        EXPECT_TRUE(window->rect().contains(at)) << '"' << b->text().toStdString() << "\" at " << Text(at) << " of "
                                                 << Text(window->rect());
        EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
    }
}

// Nothing of a window is cut off: no scroll area in it has to scroll.
void ExpectNothingScrolls(QWidget* window, const std::string& name) {
    for (QScrollArea* s : window->findChildren<QScrollArea*>()) {
        if (!s->isVisibleTo(window) || !s->widget()) continue;
        EXPECT_FALSE(s->verticalScrollBar()->isVisible()) << name << ": " << s->objectName().toStdString();
        EXPECT_FALSE(s->horizontalScrollBar()->isVisible()) << name << ": " << s->objectName().toStdString();
    }
}

// A source picture and forty cell pictures, and a small mosaic to render.
void LoadPictures(DesktopFixture& fx) {
    TfmMainMosaic& f = fx.program->Windows().Main;
    const test::TSmallPictures pictures = test::WriteSmallPictures(fx.home / "in/", 320, 200, 40);
    f.ChooseSource(pictures.Source);
    f.mFileImages.SetItems(pictures.Cells);
    f.UpdateCellCount();
    f.eCX.SetText("40");
    f.eCY.SetText("25");
    f.eCW.SetText("10");
    f.eCH.SetText("10");
    f.eMaxCellRepeat.SetText("100000");
    f.eTarget.SetText(fx.home / "out/mosaic.png");
    std::filesystem::create_directories(fx.home / "out");
}

void RenderAndWait(DesktopFixture& fx) {
    TProgramWindows& w = fx.program->Windows();
    fx.dialogs.DefaultYesNo = true;
    w.Main.miFullSize.Click();
    ASSERT_TRUE(w.Progress.Visible());
    QElapsedTimer clock;
    clock.start();
    while (w.Progress.Rendering() && clock.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(w.Progress.Rendering());
    Settle();
}

const QRect kLaptop(0, 0, 1366, 768);

TEST(QtWindowsOnScreen, EveryWindowOpensInsideA1366By768ScreenWithItsButtons) {
    ASSERT_NE(QApplication::instance(), nullptr);
    DesktopFixture fx(kLaptop);
    TProgramWindows& w = fx.program->Windows();
    w.Main.Show();
    Settle();
    ExpectInside(&fx.program->MainWindow(), kLaptop, "main window");
    for (TForm* form : w.Satellites()) {
        QWidget* window = fx.program->WindowOf(*form);
        ASSERT_NE(window, nullptr) << form->Name();
        form->Show();
        Settle();
        if (!form->Visible()) continue; // a window that shows only with something to show
        ExpectInside(window, kLaptop, form->Name() + " \"" + form->Caption() + "\"");
        form->Close();
        Settle();
    }
}

// The thumbnail wizard keeps its size from page to page, so "Next" stays under the pointer.
TEST(QtWindowsOnScreen, TheThumbnailWizardKeepsItsSizeFromPageToPage) {
    DesktopFixture fx(kLaptop);
    LoadPictures(fx);
    TProgramWindows& w = fx.program->Windows();
    w.Main.Show();
    w.WizardThumb.Show();
    Settle();
    QWidget* window = fx.program->WindowOf(w.WizardThumb);
    ASSERT_NE(window, nullptr);
    auto* next = window->findChild<QPushButton*>("bNext");
    ASSERT_NE(next, nullptr);
    const QSize size = window->size();
    const QPoint at = next->mapTo(window, QPoint(0, 0));
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        w.WizardThumb.bNext.Click();
        Settle();
        EXPECT_EQ(window->size(), size);
        EXPECT_EQ(next->mapTo(window, QPoint(0, 0)), at);
        ExpectInside(window, kLaptop, "thumbnail wizard");
    }
}

TEST(QtWindowsOnScreen, TheProgressWindowStaysOnScreenAfterARender) {
    DesktopFixture fx(kLaptop);
    TProgramWindows& w = fx.program->Windows();
    LoadPictures(fx);
    w.Main.Show();
    Settle();
    RenderAndWait(fx);
    EXPECT_EQ(w.Progress.Caption(), "Mosaic generating - Finished");
    QWidget* window = fx.program->WindowOf(w.Progress);
    ExpectInside(window, kLaptop, "progress window");
    for (TButton* b : {&w.Progress.bShowDir, &w.Progress.bShowMosaic, &w.Progress.bStop}) {
        QWidget* button = window->findChild<QPushButton*>(QString::fromStdString(b->Name()));
        ASSERT_NE(button, nullptr) << b->Name();
        EXPECT_TRUE(button->isVisible()) << b->Caption();
    }
    // Nothing of the video sequence shows in an ordinary render.
    for (QWidget* box : window->findChildren<QWidget*>())
        if (box->property("tessGroup").toString() == QString::fromStdString(TfmProgress::GroupVideo)) {
            EXPECT_FALSE(box->isVisible());
        }
}

// How much of `room` a widget covers, in each direction.
struct Share {
    double Width, Height;
};
Share ShareOf(const QWidget* w, const QSize& room) {
    return {double(w->width()) / room.width(), double(w->height()) / room.height()};
}

TEST(QtWindowsOnScreen, PicturesAndListsTakeTheRoomOfSmallAndLargeScreens) {
    struct Screen {
        QRect Area;
        const char* Name;
    };
    double previewBefore = 0, listBefore = 0;
    for (const Screen& screen : {Screen{QRect(0, 0, 1024, 700), "1024x700"}, Screen{kLaptop, "1366x768"},
                                 Screen{QRect(0, 0, 1920, 1080), "1920x1080"}}) {
        SCOPED_TRACE(screen.Name);
        DesktopFixture fx(screen.Area);
        TProgramWindows& w = fx.program->Windows();
        LoadPictures(fx);
        TQtMainWindow& main = fx.program->MainWindow();
        main.resize(screen.Area.size() - QSize(6, 36));
        w.Main.Show();
        Settle();
        ExpectInside(&main, screen.Area, "main window");
        auto* tabs = main.findChild<QTabWidget*>(QStringLiteral("PageControl"));
        ASSERT_NE(tabs, nullptr);

        // The source preview: most of its page, the picture's proportions kept inside it.
        w.Main.ShowPage(TfmMainMosaic::PageSource);
        Settle();
        QWidget* page = tabs->currentWidget();
        QWidget* preview = main.WidgetOf(w.Main.pSourceIMG);
        ASSERT_NE(preview, nullptr);
        const Share p = ShareOf(preview, page->size());
        EXPECT_GE(p.Width, 0.8) << "preview " << preview->width() << " of a page " << page->width() << " wide";
        EXPECT_GE(p.Height, 0.4) << "preview " << preview->height() << " of a page " << page->height() << " high";
        EXPECT_EQ(w.Main.pSourceIMG.Width(), preview->width()) << "the form draws for the size shown";
        EXPECT_EQ(w.Main.pSourceIMG.Height(), preview->height());
        TPaintCanvas drawn;
        w.Main.pSourceIMG.Paint(drawn);
        const TPaintCanvas::Rect fitted = FitRect(320, 200, 0, 0, drawn.Width, drawn.Height);
        EXPECT_NE(drawn.Pixel(fitted.X0 + 2, (fitted.Y0 + fitted.Y1) / 2), 0xFFFFFFu) << "the picture fills its fitted place";
        if (fitted.Y0 > 2) { EXPECT_EQ(drawn.Pixel(drawn.Width / 2, fitted.Y0 - 2), 0xFFFFFFu) << "and no more"; }
        if (fitted.X0 > 2) { EXPECT_EQ(drawn.Pixel(fitted.X0 - 2, drawn.Height / 2), 0xFFFFFFu) << "and no more"; }
        ExpectNothingScrolls(&main, "Source Image page");
        EXPECT_GT(preview->height(), previewBefore) << "a larger screen shows a larger preview";
        previewBefore = preview->height();

        // The cell picture list: most of its page.
        w.Main.ShowPage(TfmMainMosaic::PageCells);
        Settle();
        page = tabs->currentWidget();
        QWidget* list = main.WidgetOf(w.Main.mFileImages);
        ASSERT_NE(list, nullptr);
        const Share l = ShareOf(list, page->size());
        EXPECT_GE(l.Width, 0.8) << "list " << list->width() << " of " << page->width();
        EXPECT_GE(l.Height, 0.55) << "list " << list->height() << " of " << page->height();
        ExpectNothingScrolls(&main, "Cell Images page");
        EXPECT_GT(list->height(), listBefore);
        listBefore = list->height();

        // The satellites with a picture that takes their room, opened as large as the screen.
        struct Picture {
            TForm* Form;
            TPaintBox* Box;
            double Width, Height; // the least share of the window each way
        };
        RenderAndWait(fx);
        // (The grid editor keeps two columns of tools beside its grid, the pattern editor its
        // fields beside and above the picture.)
        for (const Picture& shown : {Picture{&w.Progress, &w.Progress.pbPreview, 0.33, 0.45},
                                     Picture{&w.Grid, &w.Grid.pbGrid, 0.3, 0.55},
                                     Picture{&w.PatternEditor, &w.PatternEditor.pbPattern, 0.3, 0.3}}) {
            SCOPED_TRACE(shown.Form->Name());
            QWidget* window = fx.program->WindowOf(*shown.Form);
            shown.Form->Show();
            if (shown.Form == &w.PatternEditor) {
                // The picture shows on a pattern's page: a shipped definition, its first pattern.
                ASSERT_TRUE(w.PatternEditor.LoadFile(w.Main.WorkFolder() + "Pat/PUZZLE.MPD"));
                auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("tvPatterns"));
                ASSERT_NE(tree, nullptr);
                QTreeWidgetItem* item = tree->topLevelItem(0);
                while (item && item->childCount() > 0) item = item->child(0);
                tree->setCurrentItem(item);
            }
            if (!shown.Box->Placement.Page.empty())
                shown.Form->Pages().SetActivePageIndex(shown.Form->Pages().PageIndexOf(shown.Box->Placement.Page));
            window->resize(screen.Area.size());
            Settle();
            ExpectInside(window, screen.Area, shown.Form->Name());
            ExpectNothingScrolls(window, shown.Form->Name());
            QWidget* box = window->findChild<QWidget*>(QString::fromStdString(shown.Box->Name()));
            ASSERT_NE(box, nullptr);
            const Share b = ShareOf(box, window->size());
            EXPECT_GE(b.Width, shown.Width) << box->width() << " of " << window->width();
            EXPECT_GE(b.Height, shown.Height) << box->height() << " of " << window->height();
            EXPECT_EQ(shown.Box->Width(), box->width());
            shown.Form->Close();
            Settle();
        }
        w.Main.Close();
    }
}

} // namespace
} // namespace tess
