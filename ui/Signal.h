// A small many-listener notification used between a control and whatever shows it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace tess {

class TSignal {
public:
    using Slot = std::function<void()>;

    // Returns an id for Disconnect.
    int Connect(Slot slot) {
        slots_.emplace_back(++lastId_, std::move(slot));
        return lastId_;
    }
    void Disconnect(int id) {
        for (auto it = slots_.begin(); it != slots_.end(); ++it)
            if (it->first == id) {
                slots_.erase(it);
                return;
            }
    }
    // Listeners may connect or disconnect while being called: the list is copied first.
    void Emit() const {
        auto copy = slots_;
        for (auto& [id, slot] : copy)
            if (slot) slot();
    }
    std::size_t Count() const { return slots_.size(); }

private:
    std::vector<std::pair<int, Slot>> slots_;
    int lastId_ = 0;
};

} // namespace tess
