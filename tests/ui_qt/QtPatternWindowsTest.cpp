// The pattern editor, the pattern test and the corrections windows as real Qt windows: the
// tree widget shows the definition and follows the form both ways, the test window draws the
// pattern, the corrections window its dithered preview. With TESS_SHOT_DIR set the windows are
// saved as pictures there.
#include "ui/qt/QtForm.h"

#include "imaging/BmpCodec.h"
#include "patterns/ShippedPatterns.h"
#include "windows/editors/EditorWindows.h"
#include "workspace/MainMosaicFixture.h"
#include "workspace/PatternWindowsFixture.h"
#include "windows/editors/fm_DefMosaic.h"
#include "windows/main/fm_SourceCorrect.h"
#include "windows/editors/fm_Test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTabWidget>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <QMouseEvent>

#include <cstdlib>
#include <filesystem>

namespace tess {
namespace {

void Shot(QWidget& window, const char* name) {
    QApplication::processEvents();
    if (const char* dir = std::getenv("TESS_SHOT_DIR"))
        window.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
}

int CountItems(QTreeWidgetItem* item) {
    int n = 1;
    for (int i = 0; i < item->childCount(); ++i) n += CountItems(item->child(i));
    return n;
}

using PatternWindows = test::PatternWindowsFixture;

TEST(QtPatternWindows, TheTreeWidgetShowsTheDefinitionAndFollowsTheForm) {
    ASSERT_NE(QApplication::instance(), nullptr);
    PatternWindows w;
    TQtMainWindow window(*w.editor);
    window.resize(960, 720);
    w.main->bPatternEditor.Click();
    ASSERT_TRUE(window.isVisible());
    ASSERT_TRUE(w.editor->LoadFile(w.main.work + "Pat/PUZZLE.MPD"));
    auto* tree = window.findChild<QTreeWidget*>("tvPatterns");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), int(w.editor->Editor.Definition.Roots.size()));
    int shown = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) shown += CountItems(tree->topLevelItem(i));
    EXPECT_EQ(std::size_t(shown), CountPatternNodes(w.editor->Editor.Definition));

    // Choosing a pattern in the widget selects it in the form, which turns to its page.
    QTreeWidgetItem* item = tree->topLevelItem(0);
    while (item->childCount() > 0) item = item->child(item->childCount() - 1);
    tree->setCurrentItem(item);
    ASSERT_NE(w.editor->Editor.Selected(), nullptr);
    EXPECT_EQ(w.editor->Editor.Selected()->Kind(), pkPattern);
    EXPECT_EQ(item->text(0).toStdString(), w.editor->Editor.Selected()->Name());
    auto* pages = window.findChild<QTabWidget*>("PageControl");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentIndex(), int(pkPattern));

    // A node moved by the form shows moved in the widget, still selected.
    TPatternNode* moved = w.editor->Editor.Selected();
    TPatternNode* group = moved->Parent;
    if (group->Children.size() > 1) {
        ASSERT_TRUE(w.editor->tvPatterns.DragDrop(moved, group->Children.front().get()));
        QTreeWidgetItem* current = tree->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->parent()->indexOfChild(current), 0);
    }
    Shot(window, "pattern-editor.png");

    // "Show result" opens the test window with the loaded definition.
    TQtFormWindow testWindow(*w.test);
    // Cells large enough for the knobs to show beside their 2-pixel borders.
    w.test->ecw.SetText("100");
    w.test->ech.SetText("100");
    w.test->ecx.SetText("10");
    w.test->ecy.SetText("4");
    w.editor->miShowResult.Click();
    ASSERT_TRUE(testWindow.isVisible());
    EXPECT_EQ(w.test->eFile.Text(), w.main.work + "Pat/PUZZLE.MPD");
    EXPECT_FALSE(w.test->Canvas().Empty()) << w.test->LastError();
    Shot(testWindow, "pattern-test.png");
}

TEST(QtPatternWindows, TheCorrectionsWindowShowsADitheredPreview) {
    ASSERT_NE(QApplication::instance(), nullptr);
    test::MainMosaicFixture main;
    main->FormCreate();
    TfmSourceCorrect corrections;
    AttachSourceCorrectWindow(*main, corrections);
    const std::string dir = main.home / "in/";
    std::filesystem::create_directories(dir);
    TFastDIB source(600, 400, 24);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            source.SetPixel(y, x, MakePixel(x * 255 / 599, y * 255 / 399, ((x / 40 + y / 40) % 2) * 180 + 40));
    ASSERT_TRUE(SaveBmpFile(source, dir + "source.bmp"));
    std::vector<std::string> cells;
    const PixelColour colours[] = {0xC83C28, 0x3C8C3C, 0x2850B4, 0xE6D25A, 0x2A2A2A, 0xF0F0F0, 0x8C5AA0, 0x50C8C8};
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        TFastDIB c(16, 16, 24);
        c.Fill(colours[i]);
        cells.push_back(dir + "tile" + std::to_string(i) + ".bmp");
        ASSERT_TRUE(SaveBmpFile(c, cells.back()));
    }
    main->AddCellFiles(cells);
    main->ChooseSource(dir + "source.bmp");
    TQtFormWindow window(corrections);
    main->bSourceCorrect.Click();
    ASSERT_TRUE(window.isVisible());
    corrections.rbDither[2].SetChecked(true); // Floyd Steinberg
    Shot(window, "source-corrections-dithered.png");
    corrections.bOK.Click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(main->lSourceCorrection.Visible());
}

} // namespace
} // namespace tess

namespace tess {
namespace {

// A drag with the mouse: press on one item, move past the drag distance (the drag starts and
// runs its own loop), then the moves and the release over the target reach the drag.
void Settle() {
    QEventLoop loop;
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
}

void MouseDrag(QTreeWidget& tree, QTreeWidgetItem* from, QTreeWidgetItem* to) {
    Settle(); // the tree lays its rows out after a rebuild
    QWidget* viewport = tree.viewport();
    const QPoint a = tree.visualItemRect(from).center();
    const QPoint b = tree.visualItemRect(to).center();
    QWindow* window = tree.window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint ga = viewport->mapToGlobal(a), gb = viewport->mapToGlobal(b);
    auto toWindow = [&](QPoint global) { return QPointF(window->mapFromGlobal(global)); };
    QObject moves; // the release comes from the drag's own loop; gone with this call
    QTimer::singleShot(50, &moves, [=] {
        for (int step = 1; step <= 4; ++step) {
            const QPoint g = ga + (gb - ga) * step / 4;
            QMouseEvent move(QEvent::MouseMove, toWindow(g), QPointF(g), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, toWindow(gb), QPointF(gb), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(window, &release);
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(a), QPointF(ga), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    // The first move past the drag distance puts the view into its dragging state, the next
    // starts the drag, which returns after the release.
    for (int extra : {8, 12}) {
        const QPoint far = a + QPoint(0, QApplication::startDragDistance() + extra);
        QMouseEvent move(QEvent::MouseMove, QPointF(far), QPointF(viewport->mapToGlobal(far)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    Settle(); // the drop moves the node from a queued call
}

// Needs a platform that really drags (run it under Xvfb with QT_QPA_PLATFORM=xcb); the
// offscreen platform ends every drag at once.
TEST(QtPatternWindows, AMouseDragInTheTreeWidgetMovesWhereTheKindsAllow) {
    ASSERT_NE(QApplication::instance(), nullptr);
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) GTEST_SKIP() << "no drag and drop offscreen";
    PatternWindows w;
    TQtMainWindow window(*w.editor);
    window.resize(960, 720);
    w.editor->Show();
    ASSERT_TRUE(w.editor->LoadFile(w.main.work + "Pat/PUZZLE.MPD"));
    QApplication::processEvents();
    auto* tree = window.findChild<QTreeWidget*>("tvPatterns");
    ASSERT_NE(tree, nullptr);
    // Rows / Row A / Pieces / first pattern, dragged onto Row B's pattern group: it becomes
    // that group's last pattern.
    QTreeWidgetItem* rowA = tree->topLevelItem(0)->child(0);
    QTreeWidgetItem* rowB = tree->topLevelItem(0)->child(1);
    ASSERT_NE(rowB, nullptr);
    const int before = rowB->child(0)->childCount();
    QTreeWidgetItem* pattern = rowA->child(0)->child(0);
    tree->setCurrentItem(pattern);
    MouseDrag(*tree, pattern, rowB->child(0));
    TPatternNode* groupB = w.editor->Editor.Definition.Roots[0]->Children[1]->Children[0].get();
    EXPECT_EQ(int(groupB->Children.size()), before + 1);
    QTreeWidgetItem* shownB = tree->topLevelItem(0)->child(1)->child(0);
    EXPECT_EQ(shownB->childCount(), before + 1);
    // A line dropped on a pattern is refused: nothing moves.
    const std::vector<std::uint8_t> kept = EncodePatternDefinition(w.editor->Editor.Definition);
    QTreeWidgetItem* line = tree->topLevelItem(0)->child(0);
    tree->setCurrentItem(line);
    MouseDrag(*tree, line, shownB->child(0));
    EXPECT_EQ(EncodePatternDefinition(w.editor->Editor.Definition), kept);
}

} // namespace
} // namespace tess
