#include "ui/qt/QtDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <QFont>
#include <QFontDialog>
#include <QTimer>

#include <functional>

namespace tess {
namespace {

// Runs `answer` on the font dialog as soon as it is up (the dialog runs its own event loop).
void WhenFontDialogShows(std::function<void(QFontDialog&)> answer) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(*dialog);
        }
    });
    timer->start(5);
}

TEST(QtDialogs, FontDialogStartsAtTheFontAndReturnsTheChoice) {
    ASSERT_NE(QApplication::instance(), nullptr);
    TQtDialogs dialogs;
    TFontChoice start;
    start.Name = "DejaVu Sans";
    start.Size = 14;
    start.Bold = true;
    QFont offered;
    WhenFontDialogShows([&offered](QFontDialog& d) {
        offered = d.currentFont();
        QFont f("Liberation Serif"); // installed with an italic face (fonts-liberation)
        f.setPointSize(28);
        f.setItalic(true);
        f.setUnderline(true);
        d.setCurrentFont(f);
        d.accept();
    });
    const auto chosen = dialogs.PickFont(start);
    EXPECT_EQ(offered.pointSize(), 14);
    EXPECT_TRUE(offered.bold());
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Size, 28);
    EXPECT_TRUE(chosen->Italic);
    EXPECT_TRUE(chosen->Underline);
    EXPECT_FALSE(chosen->StrikeOut);
    EXPECT_FALSE(chosen->Name.empty());

    WhenFontDialogShows([](QFontDialog& d) { d.reject(); });
    EXPECT_FALSE(dialogs.PickFont(start).has_value());
}

// A dialog starts in the folder asked for; one that does not exist gives way to the folder last
// used for that kind of file, then to the nearest folder above that exists.
TEST(QtDialogs, StartFolders) {
    const std::string tmp = std::filesystem::temp_directory_path().string();
    const std::string made = tmp + "/tess-dialog-start";
    std::filesystem::create_directories(made + "/inner");
    EXPECT_EQ(DialogStartFolder(made + "/inner", made), made + "/inner");
    EXPECT_EQ(DialogStartFolder(made + "/missing/deeper", made + "/inner"), made + "/inner");
    EXPECT_EQ(DialogStartFolder(made + "/missing/deeper", ""), made);
    EXPECT_EQ(DialogStartFolder(made + "/missing", made + "/gone"), made);
    std::filesystem::remove_all(made);
}

} // namespace
} // namespace tess
