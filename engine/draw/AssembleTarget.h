// Assembling and writing the target: its size, the masks and the background, and the picture
// made band by band (one cell row per band) through the streaming writers, or whole in memory
// when it is small. The target may be cut into strips of whole cell rows, each its own file.
// Finished bands go to the host's preview.
#pragma once

#include "imaging/FastDIB.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tess {

class TMosaic;

// The target cannot be written (it cannot be created, a band or the end failed, or the format
// cannot hold its size). The render has failed; the message is one line for the user.
class TTargetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Rows of every strip when the target is cut into numberOfParts strips of whole cell rows
// (lowered to the row count). One entry holding every row when the target is one file.
std::vector<int> StripRows(int cellCountY, int numberOfParts);

// "name_part_" + number + extension, the number padded to the digits of the strip count
// (no padding below 10 strips).
std::string StripFileName(const std::string& targetFileName, int strip, int stripCount);

// The target's size in supersampled pixels and how it is cut into bands.
struct TTargetGeometry {
    std::int64_t Width = 0, Height = 0;
    int BandHeight = 0;   // rows per band (the whole height when WholeTarget)
    int Bands = 0;        // CellCountY, or 1 when WholeTarget
    bool WholeTarget = false;
    int AddedRows = 0;    // rows added to a pattern layout's height to make it divide into bands
    // A pattern layout is drawn below its added rows, and the rows above it are not written
    // (as many as are whole rows of the written picture, in supersampled rows): the file holds
    // the layout, without a strip of background.
    int LayoutTop = 0;    // target rows above the layout
    int TopCut = 0;       // rows at the top that are not written
};
// From the cell size and counts (plain grid) or the layout's extent (patterns), after the
// source preparation multiplied the cell size by Antialias. wholeAllowed: in-memory assembly
// is enabled and the target is not cut into strips.
TTargetGeometry TargetGeometry(const TMosaic& m, bool wholeAllowed);

// The preview's size in a box of boxWidth x boxHeight, its height a multiple of cellCountY.
struct TPreviewSize {
    int Width = 0, Height = 0;
};
TPreviewSize PreviewSize(std::int64_t targetWidth, std::int64_t targetHeight, int boxWidth, int boxHeight,
                         int cellCountY);

// A background picture for picture backgrounds: enlarged six times when it has fewer rows than
// there are cell rows, then resized so both sides divide by the cell row count.
void FitBackgroundToRows(TFastDIB& picture, int cellCountY);

// Why the target cannot be written as it is set up (empty when it can): the target's format
// cannot hold the picture's or a strip's size. Computed from the cell size and counts before
// the render prepares anything; pattern layouts are checked again once their size is known.
std::string CheckTargetSize(const TMosaic& m);

// Why the render must not write its files (empty when it may): an existing file at a target
// or strip name is replaced only when it is a picture that is not one of the program's own
// files (base/ProgramFiles.h), whoever named it.
std::string CheckTargetReplaceable(const TMosaic& m);

// The drawing and assembly stage: draws every cell into the target and writes the file(s).
// The files are written beside their targets and take their places only when all are
// complete: a stop request (seen at the next check, also between the rows of a file being
// encoded), a failure or an exception leaves the previous targets as they were and no partial
// file. Throws TTargetError when the target could not be written. Without a target file name
// nothing is drawn.
void AssembleTarget(const TMosaic& m);

} // namespace tess
