// The tie between a control and its widget, shared by the widgets of ui/qt.
#pragma once

#include "ui/Controls.h"

#include <QObject>
#include <QSignalBlocker>
#include <QString>
#include <QLabel>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <string>

namespace tess {
namespace qtbind {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// What a control's tooltip says: its hint's short part, or the long part when the short one
// is empty or only repeats the caption; the keys that run it (the widget's "tessKeys") follow.
inline QString TooltipOf(const TControl& c, const QWidget* w) {
    const std::string& hint = c.Hint();
    const std::size_t bar = hint.find('|');
    std::string text = ShortHint(hint);
    const std::string longPart = bar == std::string::npos ? std::string() : hint.substr(bar + 1);
    if ((text.empty() || text == StripAccelerator(c.Caption())) && !longPart.empty()) text = longPart;
    QString tip = Q(text);
    const QVariant keys = w->property("tessKeys");
    if (keys.isValid() && !tip.isEmpty()) tip += QStringLiteral(" (") + keys.toString() + QStringLiteral(")");
    return tip;
}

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
        widget_->setToolTip(TooltipOf(control_, widget_));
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
