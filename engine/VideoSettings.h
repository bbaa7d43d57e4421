// What a movie frame's render takes from the movie settings: frame locking and the change
// thresholds of the engine's video properties.
#pragma once

namespace tess {

// The movie settings of a frame render; without them every video property is False or 0.
struct TVideoSettings {
    bool UseThreshold = false;          // "Use frame locking and threshold changing"
    int MinChangeCellInterval = 10;     // "Image lock frame count"
    int MinChangeCellChange = 20;       // "Test change threshold"
    int MaxChangeCellChange = 50;       // "Forced change threshold"
    bool MinChangeAtMaximum = false;    // the minimum-change slider stands at its maximum
    bool CellImageSequence = false;     // "Cell images video sequence"
    bool CellImageSequenceFirst = false; // "Force first frames on start"
};

} // namespace tess
