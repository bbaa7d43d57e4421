// Placement refinement: a second look at the choices of the greedy fill.
//
// The fill gives every cell the best image still allowed when its turn comes, so a cell
// visited early may take an image that a later cell needed more, and the minimum distance
// then keeps the later cell from it. Refinement walks the filled mosaic again and gives a
// cell a better image where the rules allow it, or trades images between two cells, when
// that lowers the total placement error. It keeps every rule of the fill: repeat limits,
// minimum distance, forced and even use, cell groups, materials, aspect limits and empty
// cells stay as they are. It draws nothing from the generator, so a render stays repeatable.
//
// The placement error of a cell is the squared colour difference of its samples against its
// image's samples, weighted by material priority and priority mask like the fill's score,
// times the fill's repetition factor when a repetition penalty is set, plus the squared
// differences along the edges that touch a neighbour when border compare is on. The squares
// make a cell that is badly off count more than several that are slightly off, which is what
// the eye sees first in a finished mosaic.
#pragma once

#include <cstdint>

namespace tess {

class TMosaic;

// What refinement needs to know about the fill that ran before it.
struct TRefineStart {
    int ForceCells = 0; // the forced-use mode the fill started with (the fill may end it)
};

struct TRefineReport {
    bool Ran = false;
    bool Stopped = false;
    int Passes = 0;
    std::int64_t Moves = 0; // cells that end with another image than the fill gave them
    std::int64_t Swaps = 0; // trades of images between two cells made on the way
    double ErrorBefore = 0;
    double ErrorAfter = 0;
};

// Whether refinement runs for this render: the setting is on and the cells are chosen by
// comparing them (not in file name order, not text mosaics, ASCII art or movie frames, and
// without the random noise the user asked for).
bool RefinementApplies(const TMosaic& m);

// The total placement error of the mosaic's current choices (cells without an image count 0).
double PlacementError(const TMosaic& m);

// Improves the choices of a filled mosaic in place (`Assigned`, `UseCount`, and the scores of
// the cells that changed), `RefineStrength` passes at most, fewer when a pass changes nothing.
// Does nothing unless RefinementApplies.
void RefineAssignments(const TMosaic& m, const TRefineStart& start, TRefineReport* report = nullptr);

} // namespace tess
