// How much memory a render will need at its peak, estimated from its settings before
// anything runs, so that a render that cannot fit is refused up front with the figure
// instead of climbing for minutes and failing in the middle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tess {

class TMosaic;

struct TMemoryEstimate {
    std::uint64_t Bytes = 0;  // the whole estimate
    std::uint64_t Cells = 0;  // per-cell lists: signatures, scores, layout tables
    std::uint64_t Source = 0; // the working source picture
    std::uint64_t Target = 0; // the target band (or the whole target when assembled in memory)
    std::uint64_t Library = 0; // the cell image signatures and the drawing cache
};

// sourceWidth/sourceHeight: the source picture's size when known (0: unknown, the smallest
// sample grid is assumed); cellImageFiles: how many cell image files the render reads.
TMemoryEstimate EstimateRenderMemory(const TMosaic& mosaic, int sourceWidth, int sourceHeight,
                                     std::uint64_t cellImageFiles, bool wholeTargetAllowed);

// The memory a process of ours may use: the machine's physical memory, lowered by an address
// space or data limit of the process where one is set.
std::uint64_t UsableMemory();

// A message with both figures when the estimate exceeds the usable memory; nothing otherwise.
std::optional<std::string> CheckRenderMemory(const TMemoryEstimate& estimate, std::uint64_t usable);

} // namespace tess
