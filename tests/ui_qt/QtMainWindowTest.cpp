// The real main window on a 1366 × 768 screen: every control has its widget and every page
// shows whole, without scrolling.
#include "ui/qt/QtForm.h"

#include "workspace/MainMosaicFixture.h"
#include "windows/main/fm_MainMosaic.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <cstdlib>
#include <filesystem>

namespace tess {
namespace {

TEST(QtMainWindow, EveryPageFitsA1366By768Screen) {
    // Real widgets are built, so a QApplication must already exist.
    ASSERT_NE(QApplication::instance(), nullptr);
    {
        test::MainMosaicFixture main(2000000);
        TfmMainMosaic& form = *main;
        main.options->FormCreate();
        form.FormCreate();

        // The free area of a 1366 × 768 screen with a 32-pixel panel.
        TQtMainWindow window(form, TQtMainWindow::LayoutForScreen(1366, 736));
        window.resize(1360, 700);
        // Every control of the form must have a Qt widget; the control's name is shown for any
        // that lack one.
        for (const TControl* c : form.Controls()) EXPECT_NE(window.WidgetOf(*c), nullptr) << c->Name();
        form.Show();
        auto* tabs = window.findChild<QTabWidget*>("PageControl");
        ASSERT_NE(tabs, nullptr);
        // At least ten pages are expected.
        ASSERT_GE(tabs->count(), 10);
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            auto* scroll = qobject_cast<QScrollArea*>(tabs->widget(i));
            ASSERT_NE(scroll, nullptr);
            // A page fits when its content's minimum size fits inside the scroll area's viewport
            // and neither scroll bar shows; the tab text names any page that fails.
            const QSize needed = scroll->widget()->minimumSizeHint();
            const QSize room = scroll->viewport()->size();
            EXPECT_LE(needed.width(), room.width()) << tabs->tabText(i).toStdString();
            EXPECT_LE(needed.height(), room.height()) << tabs->tabText(i).toStdString();
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << tabs->tabText(i).toStdString();
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << tabs->tabText(i).toStdString();
        }
        // The form is closed while the window still exists, inside the scope, before both are
        // destroyed.
        form.Close();
    }
}

} // namespace
} // namespace tess
