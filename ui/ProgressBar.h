// A bar showing how far a long job has come, 0..100 %.
#pragma once

#include "ui/Controls.h"

#include <algorithm>

namespace tess {

class TProgressBar : public TControl {
public:
    explicit TProgressBar(std::string name) : TControl(TControlKind::ProgressBar, std::move(name)) {}
    int Position() const { return position_; }
    // Values outside 0..100 are clamped.
    void SetPosition(int v) { Assign(position_, std::clamp(v, 0, 100)); }

private:
    int position_ = 0;
};

} // namespace tess
