/*
 * Keeps a process-wide list of live forms: each constructor appends itself and each destructor
 * removes itself. Add wires exclusivity listeners between radio buttons and between speed buttons
 * as they are registered. Show and Close change the shown state only on a real change and raise
 * Changed afterwards.
 */
#include "ui/Form.h"

#include <algorithm>

namespace tess {

namespace {
// Function-local statics are built on first use, so a form constructed during static
// initialization still finds the list ready.
std::vector<TForm*>& Registry() {
    static std::vector<TForm*> forms;
    return forms;
}
std::function<void(TForm&)>& BeforeShowHook() {
    static std::function<void(TForm&)> hook;
    return hook;
}
} // namespace

TForm::TForm(std::string name) : name_(std::move(name)) { Registry().push_back(this); }

TForm::~TForm() {
    auto& forms = Registry();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

const std::vector<TForm*>& TForm::AllForms() { return Registry(); }

void TForm::SetBeforeShow(std::function<void(TForm&)> hook) { BeforeShowHook() = std::move(hook); }

std::vector<std::string> TForm::Groups() const {
    std::vector<std::string> groups;
    for (const TControl* c : controls_)
        if (!c->Placement.Group.empty() && std::find(groups.begin(), groups.end(), c->Placement.Group) == groups.end())
            groups.push_back(c->Placement.Group);
    return groups;
}

std::string TForm::GroupCaption(const std::string& group) const {
    for (const auto& [name, caption] : groupCaptions_)
        if (name == group) return caption;
    return group;
}

void TForm::SetGroupCaption(const std::string& group, const std::string& caption) {
    // Returns early when nothing changes, so the signal fires only on a real change. A caption
    // equal to the name erases the entry: SetGroupCaption("Size", "Size") after a translation
    // makes GroupCaption fall back to the name.
    if (GroupCaption(group) == caption) return;
    auto it = std::find_if(groupCaptions_.begin(), groupCaptions_.end(), [&](const auto& p) { return p.first == group; });
    if (caption == group) {
        if (it != groupCaptions_.end()) groupCaptions_.erase(it);
    } else if (it != groupCaptions_.end()) {
        it->second = caption;
    } else {
        groupCaptions_.emplace_back(group, caption);
    }
    groupCaptionsChanged_.Emit();
}

void TForm::Add(TControl& control, TPlacement placement) {
    control.Placement = std::move(placement);
    if (!control.Placement.Page.empty()) pages_.AddPage(control.Placement.Page);

    if (control.Kind() == TControlKind::RadioButton) {
        auto* rb = static_cast<TRadioButton*>(&control);
        // Changed fires for any property, hence the Checked test. Unchecking a sibling runs its
        // OnClick and raises its Changed, whose own listener returns at once because it is now
        // unchecked.
        rb->Changed().Connect([this, rb] {
            if (!rb->Checked()) return;
            for (TControl* c : controls_)
                if (c != rb && c->Kind() == TControlKind::RadioButton && c->Placement.Page == rb->Placement.Page &&
                    c->Placement.Group == rb->Placement.Group)
                    static_cast<TRadioButton*>(c)->SetChecked(false);
        });
    } else if (control.Kind() == TControlKind::SpeedButton) {
        auto* sb = static_cast<TSpeedButton*>(&control);
        // Page, group and GroupIndex are read when the event fires, not when Add runs, and
        // controls_ is walked at that time. So buttons added later, or regrouped later, are
        // included.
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
    // The hook runs before FormShow and before visible_ is set, so listeners to Changed see a form
    // it already prepared.
    if (BeforeShowHook()) BeforeShowHook()(*this);
    FormShow();
    visible_ = true;
    changed_.Emit();
}

void TForm::Close() {
    if (!visible_) return;
    // A false answer leaves visible_ unchanged and raises no signal; FormClose does not run.
    if (OnCloseQuery && !OnCloseQuery()) return;
    FormClose();
    visible_ = false;
    changed_.Emit();
}

} // namespace tess
