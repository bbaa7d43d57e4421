/*
 * Gives the main window's Qt tool bar buttons and menu actions freedesktop theme icons, standard
 * shortcuts and key hints, and binds Esc in the progress window. Icons are found by each control's
 * object name in a fixed table, and ThemeIcon resolves them against the current icon theme. The
 * desktop program therefore calls ChooseIconTheme before DecorateMainCommands. Shortcuts click the
 * same form controls that the mouse does, so keys and clicks run the same commands.
 */
#include "DesktopCommands.h"

#include "ui/qt/QtBinding.h"
#include "ui/qt/QtForm.h"
#include "windows/ProgramWindows.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

#include <cstring>
#include <functional>

namespace tess {

namespace {

// Pairs a control's object name with its icon name; several names share one icon, such as sbUndo
// and sbUndod.
struct TCommandIcon {
    const char* Name; // a tool bar button or a menu item
    const char* Icon; // freedesktop icon name
};

// The standard freedesktop icon names, which every desktop icon theme provides;
// the mode buttons use the nearest standard picture of what each mode makes.
constexpr TCommandIcon kIcons[] = {
    {"sbNew", "document-new"},
    {"sbOpen", "document-open"},
    {"sbSave", "document-save"},
    {"sbPhotoMode", "camera-photo"},
    {"sbTileMode", "preferences-desktop-wallpaper"},
    {"sbThumbMode", "emblem-photos"},
    {"sbTextMode", "insert-text"},
    {"sbAsciiMode", "utilities-terminal"},
    {"sbExpert", "preferences-system"},
    {"sbStart", "media-playback-start"},
    {"sbShowMosaic", "image-x-generic"},
    {"sbThumbnail", "web-browser"},
    {"sbShowDir", "folder"},
    {"sbUndo", "edit-undo"},
    {"sbUndod", "edit-undo"},
    {"sbRedo", "edit-redo"},
    {"sbRedoD", "edit-redo"},
    {"miNew", "document-new"},
    {"miOpen", "document-open"},
    {"miSave", "document-save"},
    {"miSaveAs", "document-save-as"},
    {"miExit", "application-exit"},
    {"miFullSize", "media-playback-start"},
    {"miViewMosaic", "image-x-generic"},
    {"miViewThumbnail", "web-browser"},
    {"miViewFolder", "folder"},
    {"miOptions", "preferences-system"},
    {"miCalculator", "accessories-calculator"},
    {"miTextOptions", "insert-text"},
    {"miAsciiOptions", "utilities-terminal"},
    {"miPhotoWizard", "camera-photo"},
    {"miThumbWizard", "emblem-photos"},
};

// Only "folder" gets a second try; any other icon the theme lacks comes back null, and the tool
// bar then leaves that button as it was.
QIcon ThemeIcon(const char* name) {
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    // "folder" lives among the places; some themes name the open one only.
    if (icon.isNull() && std::strcmp(name, "folder") == 0) icon = QIcon::fromTheme(QStringLiteral("folder-open"));
    return icon;
}

// A theme counts as installed only when some search path holds THEME/index.theme; the name Qt
// reports is not enough.
bool ThemeInstalled(const QString& theme) {
    for (const QString& dir : QIcon::themeSearchPaths())
        if (QFileInfo::exists(QDir(dir).filePath(theme + QStringLiteral("/index.theme")))) return true;
    return false;
}

// Runs the first of the buttons that is shown and enabled (Undo lies over "No Undo").
void ClickShown(std::initializer_list<TSpeedButton*> buttons) {
    // The order matters: sbUndo is tried before sbUndod, and when none is both visible and
    // enabled, nothing happens.
    for (TSpeedButton* b : buttons)
        if (b->Visible() && b->Enabled()) {
            b->Click();
            return;
        }
}

// The shortcut is a child of the window, so it goes with the window; WindowShortcut makes it fire
// while that window is active, whatever widget has focus.
void AddShortcut(QWidget& window, const QKeySequence& keys, std::function<void()> run) {
    auto* shortcut = new QShortcut(keys, &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, [run = std::move(run)] { run(); });
}

} // namespace

// Linear search by exact name. An unknown name gives an empty string, which callers test for
// before asking the theme.
const char* CommandIconName(const char* name) {
    for (const TCommandIcon& c : kIcons)
        if (std::strcmp(c.Name, name) == 0) return c.Icon;
    return "";
}

void ChooseIconTheme() {
    const QString current = QIcon::themeName();
    // A desktop theme other than the bare hicolor base is kept, with the first installed of
    // Adwaita and Breeze as the fallback for icons it lacks.
    if (!current.isEmpty() && current != QStringLiteral("hicolor") && ThemeInstalled(current)) {
        // The desktop's own theme; ours fill its gaps.
        for (const QString& fallback : {QStringLiteral("Adwaita"), QStringLiteral("breeze")})
            if (ThemeInstalled(fallback)) {
                QIcon::setFallbackThemeName(fallback);
                break;
            }
        return;
    }
    // Otherwise the first installed of the two becomes the theme; when neither is installed, the
    // theme is left as it was.
    for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("breeze")})
        if (ThemeInstalled(theme)) {
            QIcon::setThemeName(theme);
            return;
        }
}

void DecorateMainCommands(TProgramWindows& windows, TQtMainWindow& window) {
    TfmMainMosaic& f = windows.Main;
    // The standard keys, shown in the menus beside their commands.
    f.miNew.SetShortCut("Ctrl+N");
    f.miOpen.SetShortCut("Ctrl+O");
    f.miSave.SetShortCut("Ctrl+S");
    f.miSaveAs.SetShortCut("Ctrl+Shift+S");
    f.miFullSize.SetShortCut("F5");
    f.miExit.SetShortCut("Ctrl+Q");
    // These keys have no menu item to show them, so they are window shortcuts; Ctrl+R clicks the
    // same item as F5, and Ctrl+Y and Ctrl+Shift+Z both redo.
    AddShortcut(window, QKeySequence(QStringLiteral("Ctrl+R")), [&f] { f.miFullSize.Click(); });
    AddShortcut(window, QKeySequence(QStringLiteral("Ctrl+Z")), [&f] { ClickShown({&f.sbUndo, &f.sbUndod}); });
    AddShortcut(window, QKeySequence(QStringLiteral("Ctrl+Shift+Z")), [&f] { ClickShown({&f.sbRedo, &f.sbRedoD}); });
    AddShortcut(window, QKeySequence(QStringLiteral("Ctrl+Y")), [&f] { ClickShown({&f.sbRedo, &f.sbRedoD}); });
    // In the main window Esc acts only while a render runs; otherwise it does nothing.
    AddShortcut(window, QKeySequence(Qt::Key_Escape), [&windows] {
        if (windows.Progress.Rendering()) windows.Progress.bStop.Click();
    });

    // Keys told in the tool bar's tooltips.
    const std::pair<const char*, const char*> keys[] = {{"sbNew", "Ctrl+N"}, {"sbOpen", "Ctrl+O"}, {"sbSave", "Ctrl+S"},
                                                        {"sbStart", "F5"},   {"sbUndo", "Ctrl+Z"}, {"sbRedo", "Ctrl+Shift+Z"}};
    // The tool bar is found by its object name; without it, only the menu actions get icons.
    if (auto* bar = window.findChild<QToolBar*>(QStringLiteral("ToolBar"))) {
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->setIconSize(QSize(24, 24));
        for (QToolButton* b : bar->findChildren<QToolButton*>()) {
            const QByteArray name = b->objectName().toLatin1();
            const QIcon icon = ThemeIcon(CommandIconName(name.constData()));
            // A button without an icon keeps its look and gets no key hint either.
            if (icon.isNull()) continue;
            b->setIcon(icon);
            b->setIconSize(QSize(24, 24));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setMinimumWidth(0);
            // Only the six buttons in keys get a hint; for example, sbStart gets "F5".
            for (const auto& [button, key] : keys)
                if (name == button) b->setProperty("tessKeys", QString::fromLatin1(key));
            if (qtbind::Binding* binding = qtbind::BindingOf(b)) binding->Refresh(); // the tooltip tells the key
        }
    }
    for (QAction* a : window.findChildren<QAction*>()) {
        const QByteArray name = a->objectName().toLatin1();
        // Unnamed actions are skipped.
        if (name.isEmpty()) continue;
        const char* iconName = CommandIconName(name.constData());
        // A name missing from the table leaves the action's icon as it was.
        if (*iconName) a->setIcon(ThemeIcon(iconName));
    }
}

void DecorateProgressWindow(TProgramWindows& windows, QWidget& window) {
    // This shortcut belongs to the progress window, so it acts only while that window is active,
    // not from the main window.
    AddShortcut(window, QKeySequence(Qt::Key_Escape), [&windows] {
        if (windows.Progress.Rendering())
            windows.Progress.bStop.Click();
        else
            windows.Progress.Close();
    });
}

} // namespace tess
