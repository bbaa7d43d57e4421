/*
 * Shows a form as a frameless tool-tip window that stays on top. The window's picture, place and
 * size come from callbacks in its TSource. The form's Changed signal and the source's Placed
 * signal both rerun Sync, which refreshes the picture, places the window (optionally fitted to the
 * screen) and shows or hides it to match the form. The file also has helpers that watch the
 * pointer over a widget and show or hide tool-bar widgets through their actions as controls
 * change.
 */
#include "ui/qt/QtPictureWindow.h"
#include "ui/qt/QtWindowFit.h"

#include "ui/qt/QtForm.h"

#include <QAction>
#include <QEvent>
#include <QPainter>
#include <QToolBar>

#include <algorithm>
#include <cstring>

namespace tess {

namespace {

// Calls a function for the pointer events of the object it watches.
class PointerFilter : public QObject {
public:
    // The filter is a child of the watched object, so it is deleted along with it.
    PointerFilter(QObject* watched, std::function<void()> onPointer) : QObject(watched), onPointer_(std::move(onPointer)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::HoverMove:
            if (onPointer_) onPointer_();
            break;
        default: break;
        }
        // Returning false lets every event carry on to the widget.
        return false;
    }

private:
    std::function<void()> onPointer_;
};

} // namespace

QImage ImageOfCanvas(const TPaintCanvas& canvas) {
    // A canvas with zero width or height still gives a 1×1 white image. Otherwise each row is
    // copied as is, Width × 4 bytes per row.
    QImage image(std::max(1, canvas.Width), std::max(1, canvas.Height), QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < canvas.Height; ++y)
        std::memcpy(image.scanLine(y), canvas.Pixels.data() + std::size_t(y) * std::size_t(canvas.Width),
                    std::size_t(canvas.Width) * 4);
    return image;
}

TQtPictureWindow::TQtPictureWindow(TForm& form, TSource source)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), form_(form),
      source_(std::move(source)) {
    setObjectName(QString::fromStdString(form.Name()));
    setMouseTracking(true);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Both signals lead to Sync, and their ids are kept so the destructor can disconnect.
    shown_ = form_.Changed().Connect([this] { Sync(); });
    if (source_.Placed) placed_ = source_.Placed->Connect([this] { Sync(); });
    // The form's timers run for as long as this window exists.
    RunFormTimers(form_, this);
    Sync();
}

TQtPictureWindow::~TQtPictureWindow() {
    form_.Changed().Disconnect(shown_);
    if (source_.Placed) source_.Placed->Disconnect(placed_);
}

void TQtPictureWindow::Sync() {
    if (source_.Canvas) image_ = ImageOfCanvas(source_.Canvas());
    if (source_.Geometry && !source_.KeepOnScreen) {
        setGeometry(source_.Geometry());
    } else if (source_.Geometry) {
        // A picture larger than the screen is shown smaller, with its proportions, and the
        // window is moved back onto the screen.
        QRect g = source_.Geometry();
        // A 3000×1000 picture on a 1920×1080 area becomes 1920×640, then is moved so that all of
        // it lies inside the area.
        const QRect area = WindowArea(this);
        if (g.width() > area.width() || g.height() > area.height())
            g.setSize(g.size().scaled(area.size(), Qt::KeepAspectRatio));
        // QRect's right() is inclusive, hence the +1. The window's left edge ends up between
        // area.left() and the last position where it still fits.
        g.moveLeft(std::max(area.left(), std::min(g.left(), area.right() + 1 - g.width())));
        g.moveTop(std::max(area.top(), std::min(g.top(), area.bottom() + 1 - g.height())));
        setGeometry(g);
    }
    if (form_.Visible()) {
        show();
        // Raised on every sync while visible, so it stays in front.
        raise();
    } else {
        hide();
    }
    update();
}

void TQtPictureWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The image is stretched to the window's current size.
    p.drawImage(rect(), image_);
}

void TQtPictureWindow::mouseMoveEvent(QMouseEvent*) {
    if (source_.PointerMoved) source_.PointerMoved();
}

void TQtPictureWindow::mousePressEvent(QMouseEvent*) {
    if (source_.Clicked) source_.Clicked();
}

void OnPointerOver(QWidget* widget, std::function<void()> onPointer) {
    if (!widget) return;
    widget->setMouseTracking(true);
    widget->setAttribute(Qt::WA_Hover);
    new PointerFilter(widget, std::move(onPointer));
}

void FollowToolBarVisibility(QToolBar* bar, QWidget* widget, TControl& control, std::function<bool()> visible) {
    if (!bar || !widget) return;
    QAction* action = nullptr;
    // Searches the bar's actions for the one holding this widget. The bar shows and hides the
    // widget through that action. If several match, the last one wins.
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == widget) action = a;
    if (!action) return;
    auto apply = [action, visible] { action->setVisible(visible()); };
    const int id = control.Changed().Connect(apply);
    // Disconnects when the action goes away. The control must still exist at that point.
    QObject::connect(action, &QObject::destroyed, [&control, id] { control.Changed().Disconnect(id); });
    // Applies the visibility once at the start, without waiting for the first change.
    apply();
}

void StackToolBarButtons(QToolBar* bar, QWidget* top, TControl& topControl, QWidget* below) {
    // Both buttons follow the top control's changes, so a single change shows one button and hides
    // the other.
    FollowToolBarVisibility(bar, top, topControl, [&topControl] { return topControl.Visible(); });
    FollowToolBarVisibility(bar, below, topControl, [&topControl] { return !topControl.Visible(); });
    if (below) below->setStyleSheet(QStringLiteral("color: gray"));
}

} // namespace tess
