// A headless timer: the form sets its interval and handler; the desktop program runs it on its
// event loop, tests call Fire() for each interval that should have passed.
#pragma once

#include "ui/Signal.h"

#include <functional>
#include <string>

namespace tess {

class TTimer {
public:
    explicit TTimer(std::string name) : name_(std::move(name)) {}
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    const std::string& Name() const { return name_; }
    // Milliseconds between two OnTimer calls; 0 stops the timer like Enabled = false.
    int Interval() const { return interval_; }
    void SetInterval(int ms) {
        if (ms < 0) ms = 0;
        if (ms == interval_) return;
        interval_ = ms;
        changed_.Emit();
    }
    // A new timer runs (as soon as a view shows its form); a one-shot handler stops it.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) {
        if (v == enabled_) return;
        enabled_ = v;
        changed_.Emit();
    }
    bool Running() const { return enabled_ && interval_ > 0; }

    // One interval has passed: runs OnTimer when the timer runs.
    void Fire() {
        if (Running() && OnTimer) OnTimer();
    }
    std::function<void()> OnTimer;

    // Raised when the interval or Enabled changes; views restart their timer.
    TSignal& Changed() { return changed_; }

private:
    std::string name_;
    int interval_ = 1000;
    bool enabled_ = true;
    TSignal changed_;
};

} // namespace tess
