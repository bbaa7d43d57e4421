#include "ui/qt/QtDialogs.h"

#include "ui/qt/QtForm.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace tess {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString Title() { return QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Tessarion")
                                                                            : QApplication::applicationDisplayName(); }

QString StartPath(const TFileDialogOptions& o) {
    if (o.FileName.empty()) return Q(o.InitialDir);
    if (o.InitialDir.empty() || QFileInfo(Q(o.FileName)).isAbsolute()) return Q(o.FileName);
    return QDir(Q(o.InitialDir)).filePath(Q(o.FileName));
}

} // namespace

void TQtDialogs::ShowError(const std::string& text) { QMessageBox::critical(parent_, Title(), Q(text)); }

void TQtDialogs::ShowInformation(const std::string& text) { QMessageBox::information(parent_, Title(), Q(text)); }

bool TQtDialogs::AskYesNo(const std::string& text) {
    return QMessageBox::question(parent_, Title(), Q(text), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

std::optional<std::string> TQtDialogs::OpenFile(const TFileDialogOptions& o) {
    QString name = QFileDialog::getOpenFileName(parent_, Q(o.Title), StartPath(o), QtFileFilter(o.Filter));
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

std::optional<std::vector<std::string>> TQtDialogs::OpenFiles(const TFileDialogOptions& o) {
    QStringList names = QFileDialog::getOpenFileNames(parent_, Q(o.Title), StartPath(o), QtFileFilter(o.Filter));
    if (names.isEmpty()) return std::nullopt;
    std::vector<std::string> out;
    for (const QString& n : names) out.push_back(n.toStdString());
    return out;
}

std::optional<std::string> TQtDialogs::SaveFile(const TFileDialogOptions& o) {
    QFileDialog dialog(parent_, Q(o.Title), StartPath(o), QtFileFilter(o.Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!o.DefaultExt.empty()) dialog.setDefaultSuffix(Q(o.DefaultExt));
    if (!o.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> TQtDialogs::SelectFolder(const std::string& title, const std::string& startFolder) {
    QString dir = QFileDialog::getExistingDirectory(parent_, Q(title), Q(startFolder));
    if (dir.isEmpty()) return std::nullopt;
    return dir.toStdString();
}

std::optional<std::uint32_t> TQtDialogs::PickColor(std::uint32_t current) {
    QColor c = QColorDialog::getColor(QColor(int(current & 255), int((current >> 8) & 255), int((current >> 16) & 255)),
                                      parent_);
    if (!c.isValid()) return std::nullopt;
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

} // namespace tess
