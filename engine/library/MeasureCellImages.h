// Measuring the cell images of a render: every file and its variants become CellImages
// items, read from the ".mem" cache when a render before had the same inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class TMosaic;

struct TCellMeasureReport {
    int Files = 0;
    int Items = 0;
    bool CacheReused = false;  // the items came from the cache file
    bool CacheWritten = false; // the items were measured and the cache file written
    bool Stopped = false;
    std::int32_t Identifier = 0;
    std::string CachePath; // empty when there is no private cache folder
};

// The text the cache identifier is the checksum of: every file name, each with its size and
// modification time ("|" size "|" seconds "." nanoseconds; "|-1|0" when the file cannot be
// examined) and CR LF; then "1" or "0" for multi-resolution compare, "GROUPS", and
// "Alphacell" with background detection. Size and time make an edited picture a new input.
std::string CellCacheIdentifierText(const std::vector<std::string>& files, bool multiResolution,
                                    bool useCellAlphaMask);
// CacheCrc of that text, taken piece by piece: a list of a million files never holds the text.
std::int32_t CellCacheIdentifier(const std::vector<std::string>& files, bool multiResolution, bool useCellAlphaMask);
// "Cell_" id "_" x "_" y ["_CROP"] ["_CROPMODE" mode] "_CellMod" type "_300_aspect.mem".
std::string CellCacheFileName(std::int32_t identifier, int sampleCountX, int sampleCountY, bool crop, int cropMode,
                              int cellModificationType);

// The cell image half of PrepareImages: fills m.CellImages (from the cache or by measuring,
// on `threads` cores, 0 = all), raises the progress from 2 towards 12 and looks at the stop
// request every 5 files. False when a stop request ended it.
bool MeasureCellImages(const TMosaic& m, int threads = 0, TCellMeasureReport* report = nullptr);

} // namespace tess
