// Windows that stay on the screen they open on.
//
// A window's area is the free part of its screen (without panels), or the one the program set
// for it (a chosen screen size, in tests). A kept window is moved back inside its area when it
// is shown, when it grows (the progress window at the end of a render) and when it moves, and
// is made smaller when it is larger than the area. A maximised or full-screen window is left
// to the window manager.
#pragma once

#include <QRect>

class QWidget;

namespace tess {

// The area a window must lie in.
QRect WindowArea(const QWidget* window);
// Makes `area` the window's area instead of its screen's free part.
void SetWindowArea(QWidget* window, const QRect& area);

// Moves a window, and makes it smaller when it must, so its frame lies inside its area.
void FitIntoArea(QWidget* window);
// Keeps a window inside its area from now on.
void KeepInsideArea(QWidget* window);

// The window's frame on the screen (its title bar and borders included; before the window
// manager has framed it, a usual frame is assumed).
QRect FrameOnScreen(const QWidget* window);

} // namespace tess
