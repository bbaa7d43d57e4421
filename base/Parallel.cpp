/*
 * Positive settings stand; others give the core count, or 1 when hardware_concurrency reports 0.
 */
#include "base/Parallel.h"

#include <algorithm>

namespace tess {

int ResolveThreads(int setting) {
    if (setting > 0) return setting;
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace tess
