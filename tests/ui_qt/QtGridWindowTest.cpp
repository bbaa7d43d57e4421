// The filling grid editor as a real Qt window: mouse events on its box paint the grid, the
// wheel with Shift changes the block size. With TESS_SHOT_DIR set it saves a picture of the
// window with merged cells (divided where the source shows detail), empty cells and groups
// over the source (TESS_SHOT_SOURCE names a picture to use instead of a drawn one).
#include "ui/qt/QtForm.h"

#include "imaging/ImageWrite.h"
#include "workspace/MainMosaicFixture.h"
#include "windows/main/fm_AutoSizeRender.h"
#include "windows/editors/fm_Grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace tess {
namespace {

void Mouse(QWidget* box, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), box->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, Qt::NoModifier);
    QApplication::sendEvent(box, &e);
}

TEST(QtGridWindow, MouseOnTheBoxPaintsTheGrid) {
    test::MainMosaicFixture fx;
    TfmMainMosaic& main = *fx;
    std::string source = fx.home / "source.png";
    if (const char* given = std::getenv("TESS_SHOT_SOURCE"))
        source = given;
    else {
        // Sky, a sun and hills: smooth areas and a few edges.
        TFastDIB picture(720, 480, 24);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 720; ++x) {
                const int top = 479 - y; // rows are stored bottom-up
                const double hill = 330 + 40 * std::sin(x / 70.0) + 25 * std::sin(x / 23.0);
                PixelColour c = MakePixel(90 + top / 6, 150 + top / 8, 235);
                if (std::hypot(x - 520, top - 120) < 55) c = MakePixel(255, 215, 80);
                if (top > hill) c = MakePixel(40 + (x * 7 + top * 3) % 30, 120 + top / 12, 50);
                picture.SetPixel(y, x, c);
            }
        ASSERT_TRUE(SavePng(picture, source));
    }
    main.eSource.SetText(source);
    main.eCX.SetText("60");
    main.eCY.SetText("40");
    main.mFileImages.SetItems({"/cells/a.jpg", "/cells/b.jpg", "/cells/c.jpg"});
    main.FillingGrid.GroupLists[0] = {"/cells/a.jpg"};
    main.FillingGrid.GroupLists[1] = {"/cells/b.jpg"};
    TGridEnvironment env;
    env.Dialogs = &fx.dialogs;
    TfmGrid grid(main, env);
    TfmAutoSizeRender autoSize(main);
    grid.AttachAutoSize(autoSize);
    TQtFormWindow window(grid);
    grid.Show();
    grid.GroupsChanged();
    grid.tbZoom.SetPosition(12);
    QApplication::processEvents();
    ASSERT_TRUE(window.isVisible());
    QWidget* box = window.findChild<QWidget*>("pbGrid");
    ASSERT_NE(box, nullptr);

    // Squares of 8 divided where the source shows detail.
    grid.cbPrefill.SetItemIndex(6);
    ASSERT_TRUE(main.FillingGrid.HasMergedCells());
    grid.bLoadEdgesSource.Click();
    ASSERT_TRUE(main.FillingGrid.HasMergedCells());

    // A drag with the Empty tool along row 1 from column 0 to 9.
    grid.tbCellSizeX.SetPosition(1);
    grid.sbAll.Click();
    const int before = main.FillingGrid.EmptyCount();
    Mouse(box, QEvent::MouseButtonPress, Qt::LeftButton, {6, 18});
    Mouse(box, QEvent::MouseMove, Qt::LeftButton, {9 * 12 + 6, 18});
    Mouse(box, QEvent::MouseButtonRelease, Qt::LeftButton, {9 * 12 + 6, 18});
    EXPECT_FALSE(grid.Painting());
    EXPECT_GT(main.FillingGrid.EmptyCount(), before);
    EXPECT_EQ(grid.lEmpty.Caption(), "Empty: " + std::to_string(main.FillingGrid.EmptyCount()));

    // Shift and the wheel make the block larger.
    const QPointF at(5, 5);
    QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ShiftModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
    EXPECT_EQ(grid.tbCellSizeX.Position(), 2);
    grid.tbCellSizeX.SetPosition(1);

    // Groups: a few cells of group 1 in the sky, group 2 on the hills, by the mouse.
    auto paintCells = [&](TSpeedButton& tool, int row, int c0, int c1) {
        tool.Click();
        Mouse(box, QEvent::MouseButtonPress, Qt::LeftButton, {c0 * 12 + 6, row * 12 + 6});
        Mouse(box, QEvent::MouseMove, Qt::LeftButton, {c1 * 12 + 6, row * 12 + 6});
        Mouse(box, QEvent::MouseButtonRelease, Qt::LeftButton, {c1 * 12 + 6, row * 12 + 6});
    };
    paintCells(grid.sbGroup1, 5, 2, 12);
    paintCells(grid.sbGroup2, 36, 30, 50);
    paintCells(grid.sbAll, 20, 45, 55);
    int groupCells = 0;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 60; ++c) groupCells += main.FillingGrid.Value(r, c) >= 2;
    EXPECT_GT(groupCells, 0);
    // The pointer over the grid shows the brush outline.
    grid.sbFill.Click();
    Mouse(box, QEvent::MouseMove, Qt::NoButton, {30 * 12 + 6, 14 * 12 + 6});
    QApplication::processEvents();

    if (const char* shots = std::getenv("TESS_SHOT_DIR")) {
        std::filesystem::create_directories(shots);
        window.grab().save(QString::fromStdString(std::string(shots) + "/grid-editor.png"));
        TQtFormWindow autoWindow(autoSize);
        autoSize.Show();
        QApplication::processEvents();
        autoWindow.grab().save(QString::fromStdString(std::string(shots) + "/grid-autosize.png"));
    }
}

} // namespace
} // namespace tess
