#include "ui/qt/QtWindowFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace tess {

namespace {

constexpr const char* kAreaProperty = "tessWindowArea";

// The frame the window manager puts around the window: measured once it has framed it,
// else the usual title bar and borders (none where there is no window manager at all).
QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    const QMargins measured(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                            frame.bottom() - inner.bottom());
    if (!measured.isNull() || QGuiApplication::platformName() == QStringLiteral("offscreen")) return measured;
    return {2, 28, 2, 2};
}

// Fits and moves the window it watches.
class AreaKeeper : public QObject {
public:
    explicit AreaKeeper(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != window_) return false;
        switch (e->type()) {
        case QEvent::Show:
            FitIntoArea(window_);
            // The window manager may place the window after it was shown: look again then.
            QTimer::singleShot(0, this, [w = QPointer<QWidget>(window_)] {
                if (w && w->isVisible()) FitIntoArea(w);
            });
            break;
        case QEvent::Resize:
        case QEvent::Move:
            if (window_->isVisible() && !busy_) {
                busy_ = true;
                FitIntoArea(window_);
                busy_ = false;
            }
            break;
        default: break;
        }
        return false;
    }

private:
    QWidget* window_;
    bool busy_ = false;
};

} // namespace

QRect WindowArea(const QWidget* window) {
    if (window) {
        const QVariant set = window->window()->property(kAreaProperty);
        if (set.isValid()) return set.toRect();
    }
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 700);
}

void SetWindowArea(QWidget* window, const QRect& area) { window->setProperty(kAreaProperty, area); }

QRect FrameOnScreen(const QWidget* window) {
    const QMargins m = FrameMargins(window);
    // A top-level widget's position is its frame's corner.
    return QRect(window->pos(), window->size().grownBy(m));
}

void FitIntoArea(QWidget* window) {
    if (!window || !window->isWindow()) return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    const QRect area = WindowArea(window);
    const QMargins m = FrameMargins(window);
    const QSize room(area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom());
    if (window->width() > room.width() || window->height() > room.height()) {
        // A window that cannot get smaller (its least size is above the area) keeps its least size.
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    }
    const QRect frame = FrameOnScreen(window);
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top()) window->move(x, y);
}

void KeepInsideArea(QWidget* window) {
    if (!window) return;
    for (QObject* child : window->children())
        if (dynamic_cast<AreaKeeper*>(child)) return;
    new AreaKeeper(window);
}

} // namespace tess
