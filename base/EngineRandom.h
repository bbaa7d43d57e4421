// The pseudo-random generator of the render engine and the grid editor. Every render owns one
// (in its render context); the grid editor is handed the one it draws from.
//
// A 32-bit linear congruential generator (x' = x * 134775813 + 1), so a seed given by a
// user (a pattern's random seed, a project value) yields the same layout and the same
// choices on every run and every machine. Stages that must not disturb the sequence of
// the others save the state, draw, and put it back.
#pragma once

#include <cstdint>

namespace tess {

class TEngineRandom {
public:
    using State = std::uint32_t;

    void Seed(std::int32_t seed) { state_ = State(seed); }
    // Seeds from the clock and the process, for "generate random".
    void Randomize();
    State SaveState() const { return state_; }
    void RestoreState(State s) { state_ = s; }

    // An integer in [0, range); 0 when range <= 0.
    std::int32_t Next(std::int32_t range) {
        Step();
        if (range <= 0) return 0;
        return std::int32_t((std::uint64_t(state_) * std::uint64_t(std::uint32_t(range))) >> 32);
    }
    // A real in [0, 1).
    double NextReal() {
        Step();
        return double(state_) * (1.0 / 4294967296.0);
    }

private:
    void Step() { state_ = state_ * 134775813u + 1u; }
    State state_ = 0;
};

} // namespace tess
