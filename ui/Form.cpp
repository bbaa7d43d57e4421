#include "ui/Form.h"

namespace tess {

void TForm::Add(TControl& control, TPlacement placement) {
    control.Placement = std::move(placement);
    if (!control.Placement.Page.empty()) pages_.AddPage(control.Placement.Page);

    if (control.Kind() == TControlKind::RadioButton) {
        auto* rb = static_cast<TRadioButton*>(&control);
        rb->Changed().Connect([this, rb] {
            if (!rb->Checked()) return;
            for (TControl* c : controls_)
                if (c != rb && c->Kind() == TControlKind::RadioButton && c->Placement.Page == rb->Placement.Page &&
                    c->Placement.Group == rb->Placement.Group)
                    static_cast<TRadioButton*>(c)->SetChecked(false);
        });
    } else if (control.Kind() == TControlKind::SpeedButton) {
        auto* sb = static_cast<TSpeedButton*>(&control);
        sb->WentDown().Connect([this, sb] {
            if (sb->GroupIndex() <= 0) return;
            for (TControl* c : controls_)
                if (c != sb && c->Kind() == TControlKind::SpeedButton &&
                    static_cast<TSpeedButton*>(c)->GroupIndex() == sb->GroupIndex())
                    static_cast<TSpeedButton*>(c)->SetDown(false);
        });
    }
    controls_.push_back(&control);
}

TControl* TForm::FindControl(const std::string& name) const {
    for (TControl* c : controls_)
        if (c->Name() == name) return c;
    return nullptr;
}

void TForm::Show() {
    if (visible_) return;
    FormShow();
    visible_ = true;
    changed_.Emit();
}

void TForm::Close() {
    if (!visible_) return;
    if (OnCloseQuery && !OnCloseQuery()) return;
    FormClose();
    visible_ = false;
    changed_.Emit();
}

} // namespace tess
