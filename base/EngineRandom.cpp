/*
 * Seeds from the steady clock's ticks, their high half folded onto the low, mixed with the process
 * id shifted left 16.
 */
#include "base/EngineRandom.h"

#include <chrono>
#include <unistd.h>

namespace tess {

void TEngineRandom::Randomize() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    state_ = State(std::uint64_t(ticks) ^ (std::uint64_t(ticks) >> 32) ^ (State(getpid()) << 16));
}

} // namespace tess
