// The tie between a control and its widget, shared by the widgets of ui/qt.
#pragma once

#include "ui/Controls.h"

#include <QObject>
#include <QSignalBlocker>
#include <QString>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <string>

namespace tess {
namespace qtbind {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// Ties one control to its widget for the widget's lifetime.
class Binding : public QObject {
public:
    Binding(TControl& control, QWidget* widget, std::function<void()> refresh)
        : QObject(widget), control_(control), widget_(widget), refresh_(std::move(refresh)) {
        connection_ = control_.Changed().Connect([this] { Refresh(); });
        Refresh();
    }
    ~Binding() override { control_.Changed().Disconnect(connection_); }

    // Copies the control into the widget; the widget's own signals stay quiet meanwhile.
    void Refresh() {
        const QSignalBlocker block(widget_);
        widget_->setEnabled(control_.Enabled());
        if (widget_->parentWidget()) widget_->setVisible(control_.Visible());
        widget_->setToolTip(Q(ShortHint(control_.Hint())));
        if (label) {
            if (auto* text = qobject_cast<QLabel*>(label)) text->setText(Q(control_.Caption()));
            label->setEnabled(control_.Enabled());
            if (label->parentWidget()) label->setVisible(control_.Visible());
        }
        if (refresh_) refresh_();
    }

    QWidget* label = nullptr;

private:
    TControl& control_;
    QWidget* widget_;
    std::function<void()> refresh_;
    int connection_ = 0;
};

inline Binding* BindingOf(QWidget* w) {
    for (QObject* child : w->children())
        if (auto* b = dynamic_cast<Binding*>(child)) return b;
    return nullptr;
}

} // namespace qtbind
} // namespace tess
