// tessarion: the desktop program.
#include "base/Log.h"
#include "layout/ShippedPatterns.h"
#include "ui/qt/QtDialogs.h"
#include "ui/qt/QtForm.h"
#include "workspace/LogFile.h"
#include "workspace/Settings.h"
#include "base/WorkFolder.h"
#include "workspace/fm_MainMosaic.h"
#include "workspace/fm_Options.h"

#include <QApplication>
#include <clocale>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessarion"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessarion"));
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    // Qt takes the user's locale for everything; numbers in our files are always written
    // and read with a "." (dates in the log keep the user's format).
    std::setlocale(LC_NUMERIC, "C");

    const std::string work = tess::WorkFolder();
    tess::CreateWorkFolders(work);
    tess::InstallWorkLog(work);
    // The sample pattern definitions are written on first start; a user's edited copy stays.
    if (std::string error; !tess::WriteShippedPatterns(work + "Pat", &error)) tess::LogError("ShippedPatterns", error);

    tess::TSettingsStore settings(tess::SettingsFilePath());
    tess::SetSettingsStore(&settings);
    tess::TQtDialogs dialogs;

    try {
        tess::TOptionsEnvironment env = tess::SystemOptionsEnvironment(settings, dialogs);
        const std::string cacheFolder = env.CacheFolder;
        tess::TfmOptions fmOptions(std::move(env));
        tess::TfmMainMosaic fmMainMosaic(fmOptions, settings, cacheFolder);
        fmOptions.FormCreate();

        tess::TQtMainWindow mainWindow(fmMainMosaic);
        mainWindow.resize(960, 640);
        tess::TQtFormWindow optionsWindow(fmOptions, &mainWindow);
        dialogs.SetParent(&mainWindow);

        fmMainMosaic.Show();
        const int rc = QApplication::exec();
        tess::SetSettingsStore(nullptr);
        return rc;
    } catch (const std::exception& e) {
        tess::LogError("main", e.what());
        dialogs.ShowError(e.what());
        return 1;
    }
}
