// A form shown as a small borderless window in front of the others, at the place and size the
// form chooses, drawing one picture (the undo preview); and two helpers for tool bar buttons
// that react to the pointer and stand in for one another.
#pragma once

#include "ui/Form.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QToolBar;

namespace tess {

class TQtPictureWindow : public QWidget {
public:
    struct TSource {
        std::function<TPaintCanvas()> Canvas; // the window's whole picture
        std::function<QRect()> Geometry;      // its place on the screen and its size
        TSignal* Placed = nullptr;            // raised when either changes
        std::function<void()> PointerMoved;   // the pointer moved over the window
        std::function<void()> Clicked;
        // A picture larger than the screen shows smaller, and the window stays on the screen.
        bool KeepOnScreen = false;
    };
    TQtPictureWindow(TForm& form, TSource source);
    ~TQtPictureWindow() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void Sync();
    TForm& form_;
    TSource source_;
    int shown_ = 0, placed_ = 0;
    QImage image_;
};

// The picture of a paint canvas (rows from the top, 0x00RRGGBB).
QImage ImageOfCanvas(const TPaintCanvas& canvas);

// Runs `onPointer` whenever the pointer enters or moves over the widget.
void OnPointerOver(QWidget* widget, std::function<void()> onPointer);

// A widget in a tool bar is shown and hidden through its action (the bar ignores the widget's
// own visibility): `visible` is asked again whenever `control` changes.
void FollowToolBarVisibility(QToolBar* bar, QWidget* widget, TControl& control, std::function<bool()> visible);
// Two buttons at one place of a tool bar: `below` shows only while `top` is hidden, and looks
// spent (it still runs its command).
void StackToolBarButtons(QToolBar* bar, QWidget* top, TControl& topControl, QWidget* below);

} // namespace tess
