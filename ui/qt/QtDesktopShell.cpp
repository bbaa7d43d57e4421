/*
 * Both calls share Open, which checks the path on disk before passing its absolute file URL to the
 * desktop.
 */
#include "ui/qt/QtDesktopShell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace tess {

namespace {

bool Open(const std::string& path, bool folder) {
    const QFileInfo info(QString::fromStdString(path));
    // A folder sent to OpenFile, or a file sent to OpenFolder, is refused too.
    if (!info.exists() || info.isDir() != folder) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace

bool TQtDesktopShell::OpenFile(const std::string& path) { return Open(path, false); }
bool TQtDesktopShell::OpenFolder(const std::string& path) { return Open(path, true); }

} // namespace tess
