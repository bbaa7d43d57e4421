// The status line at the foot of a window: a row of panels, each showing a text.
#pragma once

#include "ui/Controls.h"

#include <string>
#include <vector>

namespace tess {

struct TStatusPanel {
    std::string Text;
    // In pixels; 0 lets the panel take the room the others leave.
    int Width = 0;
    bool operator==(const TStatusPanel&) const = default;
};

class TStatusBar : public TControl {
public:
    explicit TStatusBar(std::string name) : TControl(TControlKind::StatusBar, std::move(name)) {}
    const std::vector<TStatusPanel>& Panels() const { return panels_; }
    int PanelCount() const { return int(panels_.size()); }
    // Adds a panel and returns its index.
    int AddPanel(int width = 0, std::string text = {}) {
        panels_.push_back({std::move(text), width < 0 ? 0 : width});
        Changed().Emit();
        return int(panels_.size()) - 1;
    }
    // Empty for a panel that does not exist.
    std::string PanelText(int index) const {
        return index >= 0 && index < PanelCount() ? panels_[std::size_t(index)].Text : std::string();
    }
    // Setting the text of a panel that does not exist does nothing.
    void SetPanelText(int index, const std::string& text) {
        if (index >= 0 && index < PanelCount()) Assign(panels_[std::size_t(index)].Text, text);
    }

private:
    std::vector<TStatusPanel> panels_;
};

} // namespace tess
