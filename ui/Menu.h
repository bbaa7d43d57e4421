// Headless menus: a main menu is a tree of items with captions, shortcuts and click events.
#pragma once

#include "ui/Signal.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TMenuItem {
public:
    explicit TMenuItem(std::string name = {}, std::string caption = {})
        : name_(std::move(name)), caption_(std::move(caption)) {}
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    const std::string& Name() const { return name_; }
    // "&" marks the accelerator; "-" makes a separator.
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v) { Assign(caption_, v); }
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& v) { Assign(hint_, v); }
    // A portable key text such as "Ctrl+S".
    const std::string& ShortCut() const { return shortCut_; }
    void SetShortCut(const std::string& v) { Assign(shortCut_, v); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { Assign(enabled_, v); }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { Assign(visible_, v); }
    bool IsSeparator() const { return caption_ == "-"; }

    // Adds a child item and returns it.
    TMenuItem& Add(std::string name, std::string caption) {
        children_.push_back(std::make_unique<TMenuItem>(std::move(name), std::move(caption)));
        changed_.Emit();
        return *children_.back();
    }
    TMenuItem& AddSeparator() { return Add({}, "-"); }
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return children_; }
    // Depth-first search by name, this item included.
    TMenuItem* Find(const std::string& name) {
        if (name_ == name) return this;
        for (auto& c : children_)
            if (TMenuItem* f = c->Find(name)) return f;
        return nullptr;
    }

    // Runs OnClick, as choosing the item does; disabled or hidden items do nothing.
    void Click() {
        if (enabled_ && visible_ && OnClick) OnClick();
    }
    std::function<void()> OnClick;
    TSignal& Changed() { return changed_; }

private:
    template <class T>
    void Assign(T& field, const T& v) {
        if (field == v) return;
        field = v;
        changed_.Emit();
    }
    std::string name_;
    std::string caption_;
    std::string hint_;
    std::string shortCut_;
    bool enabled_ = true;
    bool visible_ = true;
    std::vector<std::unique_ptr<TMenuItem>> children_;
    TSignal changed_;
};

} // namespace tess
