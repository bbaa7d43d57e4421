// tessarion: the desktop program.
#include "DesktopProgram.h"

#include "base/Log.h"
#include "base/WorkFolder.h"
#include "ui/qt/QtDesktopShell.h"
#include "ui/qt/QtDialogs.h"
#include "ui/qt/QtForm.h"
#include "workspace/LogFile.h"
#include "workspace/Platform.h"
#include "workspace/Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#ifndef TESS_VERSION
#error "TESS_VERSION (the project's version) comes from the build"
#endif

namespace {

// --help and --version are answered before Qt starts, so they work without a display.
bool AnswerHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tessarion %s\n", TESS_VERSION);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: tessarion [OPTIONS] [PROJECT.mos|TEMPLATE.mot [render|fast]]\n"
                        "\n"
                        "Builds mosaic pictures: opens the main window, where a source picture and\n"
                        "a folder of cell images become a photo, tile, text or ASCII art mosaic.\n"
                        "tessarion-cli renders the same mosaics without a window.\n"
                        "\n"
                        "A project or template file is opened; with \"render\" (or \"fast\", a quick\n"
                        "render) it is rendered and the program ends.\n"
                        "\n"
                        "options:\n"
                        "  --screenshot DIR   save a picture of every page of the main window into\n"
                        "                     DIR and end\n"
                        "  --english-file FILE  write every window's English texts and the messages\n"
                        "                     as a language file FILE (a start for a translation)\n"
                        "                     and end\n"
                        "  --help             this text\n"
                        "  --version          the program's version\n"
                        "Qt's own options (-platform, -style, ...) are accepted too.\n"
                        "\n"
                        "files:\n"
                        "  ~/Documents/Tessarion/   the work folder: patterns, templates, grids,\n"
                        "                           results and the log (TESSARION_HOME moves it)\n"
                        "  ~/.config/Quorvane/Tessarion.conf   the settings\n"
                        "  PREFIX/share/tessarion/  the shipped data (TESSARION_DATA_DIR moves it)\n");
            return true;
        }
    }
    return false;
}

// A debugging aid: a picture of every page of the main window, then the program ends.
void SaveScreenshots(QWidget& window, const QString& dir) {
    QDir().mkpath(dir);
    auto* tabs = window.findChild<QTabWidget*>("PageControl");
    const int pages = tabs ? tabs->count() : 1;
    for (int i = 0; i < pages; ++i) {
        if (tabs) {
            if (!tabs->isTabVisible(i)) continue;
            tabs->setCurrentIndex(i);
        }
        // A moment for what loads in the background (the cell pictures' thumbnails).
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 20);
        QString name = tabs ? tabs->tabBar()->tabData(i).toString().toLower().replace('&', "").replace(' ', '-')
                            : QStringLiteral("window");
        window.grab().save(QStringLiteral("%1/main-%2-%3.png").arg(dir).arg(i, 2, 10, QChar('0')).arg(name));
    }
    QApplication::quit();
}

// "--name VALUE" among Qt's arguments, or empty.
QString ArgumentAfter(const QString& name) {
    const QStringList arguments = QApplication::arguments();
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
}

} // namespace

int main(int argc, char** argv) {
    if (AnswerHelpOrVersion(argc, argv)) return 0;
    QApplication app(argc, argv);
    // --screenshot DIR: saves a picture of each page and ends.
    const QString screenshotDir = ArgumentAfter(QStringLiteral("--screenshot"));
    // --english-file FILE: writes the English language file, as a translator's start, and ends.
    const QString englishFile = ArgumentAfter(QStringLiteral("--english-file"));
    QApplication::setApplicationName(QStringLiteral("Tessarion"));
    // No display name: Qt would add it to every window's title, and the windows' own captions
    // already name the program where they should ("Tessarion (project.mos)").
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    // Qt takes the user's locale for everything; numbers in our files are always written
    // and read with a "." (dates in the log keep the user's format).
    std::setlocale(LC_NUMERIC, "C");

    const std::string work = tess::WorkFolder();
    tess::CreateWorkFolders(work);
    tess::InstallWorkLog(work);
    tess::TSettingsStore settings(tess::SettingsFilePath());
    tess::TQtDialogs dialogs;
    // Each kind of file dialog starts where the user last found such a file.
    const auto folderSetting = [](std::string kind) {
        for (char& c : kind)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return "LastFolder_" + kind;
    };
    dialogs.RememberFolders([&settings, folderSetting](const std::string& kind) { return settings.Get(folderSetting(kind)); },
                            [&settings, folderSetting](const std::string& kind, const std::string& folder) {
                                settings.Set(folderSetting(kind), folder);
                            });
    tess::TQtDesktopShell shell;

    try {
        tess::TProgramPlatform platform;
        platform.Dialogs = &dialogs;
        platform.Shell = &shell;
        platform.Settings = &settings;
        platform.Options = tess::SystemOptionsEnvironment(settings, dialogs);
        platform.Shutdown = [&dialogs] { return tess::ShutdownComputer(dialogs); };
        tess::TDesktopProgram program(std::move(platform));
        tess::TProgramWindows& windows = program.Windows();
        if (!englishFile.isEmpty()) {
            // Every window exists and has started: its English texts are known.
            windows.Start(false);
            std::string error;
            const bool written = windows.Language.Write(englishFile.toStdString(), true, &error);
            if (!written)
                std::fprintf(stderr, "tessarion: cannot write %s: %s\n", englishFile.toUtf8().constData(), error.c_str());
            return written ? 0 : 1;
        }
        // A project named on the command line is opened instead of the last session.
        std::vector<std::string> words;
        for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
        const tess::TProjectCommandLine commandLine = tess::ParseProjectCommandLine(words);
        program.Start(commandLine.File.empty() && screenshotDir.isEmpty());
        tess::TQtMainWindow& mainWindow = program.MainWindow();
        windows.Main.Show();

        // "tessarion FILE.mos [render|fast]": the project opens, the renders it asks for run one
        // after the other, and the program ends after them.
        std::vector<tess::TMenuItem*> renders;
        bool rendered = false;
        auto startNext = [&] {
            while (!renders.empty()) {
                tess::TMenuItem* next = renders.front();
                renders.erase(renders.begin());
                next->Click();
                if (windows.Progress.Rendering()) {
                    rendered = true;
                    return;
                }
            }
            if (rendered) QTimer::singleShot(0, qApp, &QApplication::quit);
        };
        windows.OnRenderFinished = [&] {
            if (rendered) QTimer::singleShot(0, qApp, [&] { startNext(); });
        };
        if (!commandLine.File.empty())
            QTimer::singleShot(100, &mainWindow, [&] {
                renders = windows.CommandLineRenders(commandLine);
                if (screenshotDir.isEmpty()) startNext();
            });
        if (!screenshotDir.isEmpty())
            QTimer::singleShot(300, &mainWindow, [&] {
                QDir().mkpath(screenshotDir);
                mainWindow.grab().save(screenshotDir + QStringLiteral("/main-start.png")); // as the user first sees it
                windows.Main.sbPhotoMode.Click(); // the photo mode hides the gallery pages
                QApplication::processEvents();
                mainWindow.grab().save(screenshotDir + QStringLiteral("/main-photo-mode.png"));
                windows.Main.sbExpert.Click(); // every page shown
                SaveScreenshots(mainWindow, screenshotDir);
            });
        const int rc = QApplication::exec();
        windows.Forget();
        return rc;
    } catch (const std::exception& e) {
        tess::LogError("main", e.what());
        dialogs.ShowError(e.what());
        return 1;
    }
}
