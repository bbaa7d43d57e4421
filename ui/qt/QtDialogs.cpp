/*
 * Shows message boxes and the file, folder, colour and font dialogs, with their titles, filters
 * and button texts passed through the translation functions. Each dialog is owned by the window
 * Owner picks. File and folder dialogs start where StartFolder points, which combines the folder
 * asked for with the one last used under the same title. After a choice, Used stores the chosen
 * folder under that title, so each dialog title remembers its own folder. Every picker returns
 * nullopt when the user cancels.
 */
#include "ui/qt/QtDialogs.h"

#include "ui/qt/QtForm.h"
#include "base/Paths.h"
#include "base/Translate.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tess {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// An empty display name falls back to the fixed program name.
QString Title() { return QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Tessarion")
                                                                            : QApplication::applicationDisplayName(); }

// With no file name the dialog opens at the folder. A name that is absolute, or that comes with no
// folder, is used as given. Otherwise the name is joined to the folder: folder /docs and name
// a.txt give /docs/a.txt.
QString StartPath(const TFileDialogOptions& o, const std::string& folder) {
    if (o.FileName.empty()) return Q(folder);
    if (folder.empty() || QFileInfo(Q(o.FileName)).isAbsolute()) return Q(o.FileName);
    return QDir(Q(folder)).filePath(Q(o.FileName));
}

} // namespace

std::string DialogStartFolder(const std::string& asked, const std::string& lastUsed) {
    if (IsFolder(asked)) return asked;
    if (IsFolder(lastUsed)) return lastUsed;
    QString up = Q(asked);
    // Climbs towards the root until an existing folder is found: asking for /a/b/c when only /a
    // exists ends at /a.
    while (!up.isEmpty() && !QFileInfo(up).isDir()) {
        const QString parent = QFileInfo(up).absolutePath();
        // The root is its own parent, so this stops the climb there instead of looping.
        if (parent == up || parent.isEmpty()) break;
        up = parent;
    }
    return QFileInfo(up).isDir() ? up.toStdString() : QDir::homePath().toStdString();
}

std::string TQtDialogs::StartFolder(const std::string& title, const std::string& asked) const {
    return DialogStartFolder(asked, getFolder_ ? getFolder_(title) : std::string());
}

void TQtDialogs::Used(const std::string& title, const std::string& path, bool isFolder) {
    // Nothing is stored without a setter or for an empty path; a chosen file stores the folder
    // that holds it.
    if (!setFolder_ || path.empty()) return;
    setFolder_(title, isFolder ? path : QFileInfo(Q(path)).absolutePath().toStdString());
}

namespace {
// A message box whose buttons speak the interface language too.
int ShowMessage(QWidget* parent, QMessageBox::Icon icon, const std::string& text, bool question) {
    // The buttons are added by hand below so their texts can be translated; exec returns the
    // standard button code, which AskYesNo compares with Yes.
    QMessageBox box(icon, Title(), Q(TranslateMessage(text)), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    if (question) {
        box.addButton(QMessageBox::Yes)->setText(Q(TranslateMessage("&Yes")));
        box.addButton(QMessageBox::No)->setText(Q(TranslateMessage("&No")));
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.addButton(QMessageBox::Ok)->setText(Q(TranslateMessage("OK")));
    }
    return box.exec();
}
} // namespace

QWidget* TQtDialogs::Owner() const {
    QWidget* active = QApplication::activeWindow();
    // A hidden active window is passed over for parent_, which may be null.
    return active && active->isVisible() ? active : parent_;
}

void TQtDialogs::ShowError(const std::string& text) { ShowMessage(Owner(), QMessageBox::Critical, text, false); }

void TQtDialogs::ShowInformation(const std::string& text) { ShowMessage(Owner(), QMessageBox::Information, text, false); }

bool TQtDialogs::AskYesNo(const std::string& text) {
    return ShowMessage(Owner(), QMessageBox::Question, text, true) == QMessageBox::Yes;
}

std::optional<std::string> TQtDialogs::OpenFile(const TFileDialogOptions& o) {
    QString name = QFileDialog::getOpenFileName(Owner(), Q(TranslateMessage(o.Title)),
                                                StartPath(o, StartFolder(o.Title, o.InitialDir)),
                                                QtFileFilter(TranslateFilter(o.Filter)));
    // An empty name means the user cancelled.
    if (name.isEmpty()) return std::nullopt;
    Used(o.Title, name.toStdString(), false);
    return name.toStdString();
}

std::optional<std::vector<std::string>> TQtDialogs::OpenFiles(const TFileDialogOptions& o) {
    QStringList names = QFileDialog::getOpenFileNames(Owner(), Q(TranslateMessage(o.Title)),
                                                      StartPath(o, StartFolder(o.Title, o.InitialDir)),
                                                      QtFileFilter(TranslateFilter(o.Filter)));
    if (names.isEmpty()) return std::nullopt;
    // Only the first chosen file's folder is remembered.
    Used(o.Title, names.first().toStdString(), false);
    std::vector<std::string> out;
    for (const QString& n : names) out.push_back(n.toStdString());
    return out;
}

std::optional<std::string> TQtDialogs::SaveFile(const TFileDialogOptions& o) {
    // A dialog object rather than the static helper, so that the default suffix and the overwrite
    // prompt can be set.
    QFileDialog dialog(Owner(), Q(TranslateMessage(o.Title)), StartPath(o, StartFolder(o.Title, o.InitialDir)),
                       QtFileFilter(TranslateFilter(o.Filter)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!o.DefaultExt.empty()) dialog.setDefaultSuffix(Q(o.DefaultExt));
    if (!o.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    Used(o.Title, dialog.selectedFiles().first().toStdString(), false);
    return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> TQtDialogs::SelectFolder(const std::string& title, const std::string& startFolder) {
    QString dir = QFileDialog::getExistingDirectory(Owner(), Q(TranslateMessage(title)), Q(StartFolder(title, startFolder)));
    if (dir.isEmpty()) return std::nullopt;
    Used(title, dir.toStdString(), true);
    return dir.toStdString();
}

std::optional<std::uint32_t> TQtDialogs::PickColor(std::uint32_t current) {
    // current holds red in its lowest byte, green in the next and blue in the third, so 0x00FF00
    // is green. The top byte is ignored and comes back as zero.
    QColor c = QColorDialog::getColor(QColor(int(current & 255), int((current >> 8) & 255), int((current >> 16) & 255)),
                                      Owner());
    // An invalid colour means the dialog was cancelled.
    if (!c.isValid()) return std::nullopt;
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

std::optional<TFontChoice> TQtDialogs::PickFont(const TFontChoice& current) {
    QFont start(Q(current.Name));
    // A size of zero or less keeps the QFont default size.
    if (current.Size > 0) start.setPointSize(current.Size);
    start.setBold(current.Bold);
    start.setItalic(current.Italic);
    start.setUnderline(current.Underline);
    start.setStrikeOut(current.StrikeOut);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, start, Owner());
    if (!ok) return std::nullopt;
    TFontChoice c;
    c.Name = f.family().toStdString();
    // A font sized in pixels has no point size: keep the one it started at.
    c.Size = f.pointSize() > 0 ? f.pointSize() : current.Size;
    c.Bold = f.bold();
    c.Italic = f.italic();
    c.Underline = f.underline();
    c.StrikeOut = f.strikeOut();
    return c;
}

} // namespace tess
