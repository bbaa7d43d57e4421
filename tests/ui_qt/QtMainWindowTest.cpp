// The real main window on a 1366 × 768 screen: every control has its widget and every page
// shows whole, without scrolling.
#include "ui/qt/QtForm.h"

#include "workspace/fm_MainMosaic.h"
#include "workspace/fm_Options.h"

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
    ASSERT_NE(QApplication::instance(), nullptr);
    std::string pattern = (std::filesystem::temp_directory_path() / "tess-mainwin-XXXXXX").string();
    const std::string home = mkdtemp(pattern.data());
    {
        TSettingsStore store(home + "/Tessarion.conf");
        TScriptedDialogs dialogs;
        TRecordingShell shell;
        TOptionsEnvironment env;
        env.Settings = &store;
        env.Dialogs = &dialogs;
        env.Desktop = {home + "/data", home + "/config"};
        env.ProgramPath = "/usr/bin/tessarion";
        env.CacheFolder = home + "/cache/";
        env.MemoryKB = 2000000;
        env.SetPriority = [](int) { return true; };
        env.Run = [](const std::vector<std::string>&) { return 0; };
        TfmOptions options(env);
        TMainMosaicServices services;
        services.Dialogs = &dialogs;
        services.Shell = &shell;
        services.WorkFolder = home + "/Tessarion/";
        services.MemoryKB = 2000000;
        TfmMainMosaic form(options, store, home + "/cache/", services);
        options.FormCreate();
        form.FormCreate();

        // The free area of a 1366 × 768 screen with a 32-pixel panel.
        TQtMainWindow window(form, TQtMainWindow::LayoutForScreen(1366, 736));
        window.resize(1360, 700);
        for (const TControl* c : form.Controls()) EXPECT_NE(window.WidgetOf(*c), nullptr) << c->Name();
        form.Show();
        auto* tabs = window.findChild<QTabWidget*>("PageControl");
        ASSERT_NE(tabs, nullptr);
        ASSERT_GE(tabs->count(), 10);
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            auto* scroll = qobject_cast<QScrollArea*>(tabs->widget(i));
            ASSERT_NE(scroll, nullptr);
            const QSize needed = scroll->widget()->minimumSizeHint();
            const QSize room = scroll->viewport()->size();
            EXPECT_LE(needed.width(), room.width()) << tabs->tabText(i).toStdString();
            EXPECT_LE(needed.height(), room.height()) << tabs->tabText(i).toStdString();
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << tabs->tabText(i).toStdString();
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << tabs->tabText(i).toStdString();
        }
        form.Close();
    }
    std::filesystem::remove_all(home);
}

} // namespace
} // namespace tess
