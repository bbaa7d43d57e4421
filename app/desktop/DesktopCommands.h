// How the main window's commands look and are reached on a Linux desktop: icons from the
// desktop's icon theme (freedesktop names) on the tool bar and in the menus, the tool bar's
// texts under its icons, tooltips that say what a button does and its key, and the standard
// keys (Ctrl+N/O/S, Ctrl+Z and Ctrl+Shift+Z, F5 or Ctrl+R to render, Esc to stop a render).
#pragma once

class QWidget;

namespace tess {

class TProgramWindows;
class TQtMainWindow;

// Chooses an icon theme when the desktop names none (a bare window manager): the first of
// Adwaita and Breeze that is installed.
void ChooseIconTheme();

// Icons, tooltips and keys of the main window's tool bar and menu bar.
void DecorateMainCommands(TProgramWindows& windows, TQtMainWindow& window);
// Esc in the progress window stops a running render (and closes the window after one).
void DecorateProgressWindow(TProgramWindows& windows, QWidget& window);

// The freedesktop icon name of a main-window command (tool bar button or menu item), empty
// when it has none.
const char* CommandIconName(const char* name);

} // namespace tess
