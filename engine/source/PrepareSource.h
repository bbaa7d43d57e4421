// Preparing the source of a render: choosing its working size and the per-cell sample grid,
// making a random source, measuring one item per mosaic cell (and per priority-mask cell) with
// its own ".mem" cache, and pulling the cell images' average colours onto the source's range.
#pragma once

#include "imaging/FastDIB.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tess {

class TMosaic;
class TImageL;

// The working size and the sample grid chosen for a source of width x height.
struct TSourceGrid {
    int Width = 0, Height = 0;
    int SampleCountX = 1, SampleCountY = 1;
};

// Below 500 pixels wide the size is doubled; then width and height grow until they divide by
// the cell counts; when a cell would get fewer than 2 pixels either way the size is doubled
// again; the samples per cell (at most colorizeDetail) then fix the working size as
// cells x samples. Counts and detail below 1 count as 1.
TSourceGrid ChooseSourceGrid(int width, int height, int cellCountX, int cellCountY, int colorizeDetail);

// The run's source preparation: working size (reading the source only when the window did not
// give one), sample grid, cell and border sizes multiplied by Antialias, target size, borders
// and the stretch switch. The sizes go to the run's working values; the settings stay.
void PrepareSource(const TMosaic& m);

// A cells-across x cells-down random picture from the engine's generator: every channel of
// every pixel (rows in memory order, channels red, green, blue) is (a random integer below
// 2560) mod 255. With UseFileNameOrder the pixels stay black and no number is drawn.
void MakeRandomSource(const TMosaic& m, TFastDIB& bmp);

// The source cannot be read: the render has failed; the message is one line for the user.
class TSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The source at 24 bits (random or read from its file), cropped when the corrections are on.
// Throws TSourceError when the named file cannot be read as a picture (no name: 1 x 1).
// A wanted size lets a large PNG be reduced (to at least four times it) while it is decoded.
void LoadSourcePicture(const TMosaic& m, TFastDIB& bmp, int wantedWidth = 0, int wantedHeight = 0);

struct TSourceMeasureReport {
    bool CacheTried = false;
    bool CacheReused = false;
    bool CacheWritten = false;
    bool Stopped = false;
    bool PriorityCellsMeasured = false;
    std::int32_t Identifier = 0;
    std::string CachePath; // empty when there is no private cache folder
};

// The text the source cache identifier is the checksum of: the file name with its size and
// modification time (so an edited picture is a new input), "-", "1" or "0" for
// multi-resolution compare, and "SOURCE"; for a pattern layout also its file's name, size and
// modification time, so cells measured for an edited pattern are measured again.
std::string SourceCacheIdentifierText(const std::string& sourceFileName, bool multiResolution,
                                      const std::string& patternFileName = {});
// "Source_" id "_" cellsX "_" cellsY ["_CROP"] "_" cellHeight "_" cellWidth "_" pattern file name
// ["_CROPMODE" mode] ["_csfix"] "_x-" sx "_y-" sy "_gap-" gap "_ct-" cellType "_100.mem".
std::string SourceCacheFileName(const TMosaic& m, std::int32_t identifier, int cellGapPercent);

// Largest working source side the cache file can describe.
constexpr int kMaxCachedSourceSide = 65535;

// The second half of PrepareImages: fills SourceCells (from the cache or by measuring the
// working source) and PriorityCells when a priority switch is on, runs ColorSpaceFixing when
// asked (on cached source cells as on measured ones), and writes the cache. False when a stop
// request ended it.
bool MeasureSourceCells(const TMosaic& m, TSourceMeasureReport* report = nullptr);

// Maps the cell images' average colours onto the source cells' colour range, channel by
// channel, unless the ranges already agree (factor within 5 % and minima within 8 levels).
// Only Average changes; MeasuredAverage keeps the measured colour. Returns whether anything
// was changed. Nothing happens when either list is empty.
bool ColorSpaceFixing(const TImageL& sourceCells, TImageL& cellImages);

} // namespace tess
