// Undo and Redo in the real main window: each button covers its "No" button in the tool bar,
// resting on Undo shows the picture of the step it would load in a borderless window below
// the pointer, and moving onto that window hides it. With TESS_SHOT_DIR set it saves the tool
// bar and the window with the preview over it.
#include "ui/qt/QtForm.h"
#include "ui/qt/QtPictureWindow.h"

#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "workspace/MainMosaicFixture.h"
#include "workspace/TestPicture.h"
#include "windows/main/ProjectCommands.h"
#include "windows/main/RenderCommand.h"
#include "windows/main/UndoCommands.h"
#include "windows/main/fm_Image.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QToolBar>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace tess {
namespace {

namespace fs = std::filesystem;

using test::Picture;

QAction* ActionOf(QToolBar* bar, QWidget* w) {
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == w) return a;
    return nullptr;
}

TEST(QtUndo, ButtonsCoverTheirNoButtonsAndThePreviewShowsBelowThePointer) {
    ASSERT_NE(QApplication::instance(), nullptr);
    test::MainMosaicFixture fx(2'000'000);
    TfmMainMosaic& f = *fx;
    TProjectCommands projects(f, fx.dialogs, &fx.store, fx.options.get());
    TfmImage preview;
    TQtMainWindow* window = nullptr;
    TUndoEnvironment env;
    env.Dialogs = &fx.dialogs;
    env.Host = [&] { return projects.Host(); };
    env.MainWindowActive = [] { return true; };
    // The pointer rests on the middle of Undo.
    env.PointerOn = [&](const TControl& c) -> std::optional<TUndoEnvironment::TPoint> {
        if (&c != &f.sbUndo || !window) return std::nullopt;
        const QPoint at = window->WidgetOf(c)->mapToGlobal(window->WidgetOf(c)->rect().center());
        return TUndoEnvironment::TPoint{at.x(), at.y()};
    };
    TUndoCommands undo(f, *fx.options, preview, env);
    fx.options->FormCreate();
    f.FormCreate();
    projects.Attach();
    undo.Startup();

    // Two small renders: a gradient source in plain coloured cells.
    Picture(fx.home / "src.bmp", 240, 160, [](int x, int y) {
        const double d = std::hypot(x - 120.0, y - 70.0);
        return MakePixel(int(std::min(255.0, 60 + d * 1.4)), int(200 - y), int(x));
    });
    std::vector<std::string> cells;
    for (int i = 0; i < 24; ++i) {
        cells.push_back(fx.home / ("cells/c" + std::to_string(i) + ".bmp"));
        Picture(cells.back(), 16, 16, [i](int x, int y) {
            return MakePixel((i * 53) % 256, (i * 97 + x * 3) % 256, (i * 31 + y * 5) % 256);
        });
    }
    f.mFileImages.SetItems(cells);
    f.ChooseSource(fx.home / "src.bmp");
    f.eTarget.SetText(fx.home / "out/mosaic.png");
    f.eCX.SetText("24");
    f.eCY.SetText("16");
    f.eCW.SetText("10");
    f.eCH.SetText("10");
    TRenderEnvironment renderEnv;
    renderEnv.Dialogs = &fx.dialogs;
    renderEnv.Options = fx.options.get();
    renderEnv.History = &undo;
    TRenderCommand command(f, renderEnv);
    command.WireMenu();
    for (const bool colorize : {true, false}) {
        f.chColorizeSingle.SetChecked(colorize);
        f.tbColorIntSingle.SetPosition(70);
        ASSERT_TRUE(command.Start(1));
        ASSERT_FALSE(command.Wait().Failed);
    }
    ASSERT_EQ(undo.History().Position(), 1);

    TQtMainWindow main(f, TQtMainWindow::LayoutForScreen(1366, 736));
    window = &main;
    main.resize(1360, 700);
    main.move(0, 0);
    auto* bar = main.findChild<QToolBar*>(QStringLiteral("ToolBar"));
    ASSERT_NE(bar, nullptr);
    StackToolBarButtons(bar, main.WidgetOf(f.sbUndo), f.sbUndo, main.WidgetOf(f.sbUndod));
    StackToolBarButtons(bar, main.WidgetOf(f.sbRedo), f.sbRedo, main.WidgetOf(f.sbRedoD));
    OnPointerOver(main.WidgetOf(f.sbUndo), [&undo] { undo.sbUndoMouseMove(); });
    TQtPictureWindow::TSource source;
    source.Canvas = [&] { return preview.Canvas(); };
    source.Geometry = [&] { return QRect(preview.Left(), preview.Top(), preview.Width(), preview.Height()); };
    source.Placed = &preview.Placed();
    source.PointerMoved = [&] { preview.PointerMoved(); };
    TQtPictureWindow popup(preview, source);
    f.Show();
    QApplication::processEvents();

    // At the newest step: Undo shown, Redo's place taken by "No Redo".
    EXPECT_TRUE(ActionOf(bar, main.WidgetOf(f.sbUndo))->isVisible());
    EXPECT_FALSE(ActionOf(bar, main.WidgetOf(f.sbUndod))->isVisible());
    EXPECT_FALSE(ActionOf(bar, main.WidgetOf(f.sbRedo))->isVisible());
    EXPECT_TRUE(ActionOf(bar, main.WidgetOf(f.sbRedoD))->isVisible());

    // The pointer moves over Undo: the timer runs; when it fires the preview shows.
    QWidget* undoButton = main.WidgetOf(f.sbUndo);
    const QPoint centre = undoButton->rect().center();
    QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(undoButton->mapToGlobal(centre)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(undoButton, &move);
    EXPECT_TRUE(f.TimerUndoRedo.Running());
    f.TimerUndoRedo.Fire();
    QApplication::processEvents();
    ASSERT_TRUE(popup.isVisible());
    const QPoint anchor = undoButton->mapToGlobal(centre);
    EXPECT_EQ(popup.geometry(), QRect(anchor.x() - 50, anchor.y() + 5, preview.Width(), preview.Height()));
    EXPECT_EQ(preview.Width(), 240 + 6);
    EXPECT_EQ(preview.Height(), 160 + 6);

    if (const char* shots = std::getenv("TESS_SHOT_DIR")) {
        const std::string dir = shots;
        fs::create_directories(dir);
        QPixmap whole = main.grab();
        whole.copy(0, 0, whole.width(), bar->geometry().bottom() + 8)
            .save(QString::fromStdString(dir + "/undo-toolbar.png"));
        // The window with the preview where the screen shows it.
        QPainter painter(&whole);
        painter.drawPixmap(main.mapFromGlobal(popup.pos()), popup.grab());
        painter.end();
        whole.save(QString::fromStdString(dir + "/undo-preview.png"));
        // On a real display (xvfb-run with QT_QPA_PLATFORM=xcb) the screen as the user sees it.
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
            for (int i = 0; i < 20; ++i) {
                QApplication::processEvents(QEventLoop::AllEvents, 50);
                QThread::msleep(20);
            }
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(dir + "/undo-preview-screen.png"));
        }
    }

    // The pointer on the preview hides it; Undo then uncovers "No Undo" at step 0.
    QMouseEvent onPopup(QEvent::MouseMove, QPointF(5, 5), QPointF(popup.mapToGlobal(QPoint(5, 5))), Qt::NoButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&popup, &onPopup);
    QApplication::processEvents();
    EXPECT_FALSE(popup.isVisible());
    f.sbUndo.Click();
    QApplication::processEvents();
    EXPECT_EQ(undo.History().Position(), 0);
    EXPECT_FALSE(ActionOf(bar, main.WidgetOf(f.sbUndo))->isVisible());
    EXPECT_TRUE(ActionOf(bar, main.WidgetOf(f.sbUndod))->isVisible());
    EXPECT_TRUE(ActionOf(bar, main.WidgetOf(f.sbRedo))->isVisible());
    EXPECT_FALSE(ActionOf(bar, main.WidgetOf(f.sbRedoD))->isVisible());
    if (const char* shots = std::getenv("TESS_SHOT_DIR")) {
        const QPixmap whole = main.grab();
        whole.copy(0, 0, whole.width(), bar->geometry().bottom() + 8)
            .save(QString::fromStdString(std::string(shots) + "/undo-toolbar-first-step.png"));
    }
    f.Close();
    window = nullptr;
}

} // namespace
} // namespace tess
