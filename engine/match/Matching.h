// Matching: choosing a cell image for every mosaic cell.
//
// For every source cell the candidate with the lowest score wins; the score adds the pixel
// comparison of the two signatures to the distance of their average colours, weighted by
// repetition penalties, priorities and random noise, after the hard rules (repeat limit,
// minimum distance between equal images, cell groups, forced use of every image) have
// filtered the candidates. Afterwards characters are handed out for text mosaics and ASCII
// art, and movie frames keep images that barely changed.
#pragma once

#include "base/EngineRandom.h"
#include "engine/match/RefinePlacement.h"
#include "imaging/FastDIB.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class TMosaic;

// ---- Building blocks (public for tests and the benchmark) ---------------------------------

// Sum of the square roots of the default metric over the sample pairs (image sample first).
// Not fast: with the use mask, image samples marked as background (bit 24) are left out; the
// sum is checked against the limit every 20 pairs (from pair 0) and -1 answers "over the
// limit". Fast: every pair i with i mod 3 = 1 is left out and the check runs every 10 pairs.
// With the use mask and more than one pair used the answer is the mean.
double CompareSignatures(const std::uint32_t* cell, const std::uint32_t* image, int n, bool useMask, double limit,
                         bool fast);

// The touching edge of two signatures of x columns and y rows (column order, row 0 at the
// bottom). Kind 1: P lies above Q, P's bottom row meets Q's top row. Kind 2: P lies left of
// Q, P's right column meets Q's left column. Each pair adds the default metric (Q sample
// first), or its square root when not raw.
double CompareEdge(const std::uint32_t* p, const std::uint32_t* q, bool raw, int kind, int y, int x);

// Trunc(sum of sqrt(metric(c, sample))) div divisor.
std::int64_t CellDeviation(const std::uint32_t* samples, int n, int divisor, PixelColour c);

// x + x * (n * 0.01) * 0.000001 * Random(1000000) from the render's generator.
double RandomNoise(TEngineRandom& random, int n, double x);

// Cell indexes (row order numbering) of the spiral from the centre outwards.
std::vector<std::int32_t> SpiralOrder(int countX, int countY);
// Four passes swapping every position with a random one; fewer than 3 entries stay.
void FullShuffle(TEngineRandom& random, std::vector<std::int32_t>& order);
// (count div 2) + 1 swaps of two random positions; fewer than 3 entries stay.
void LightShuffle(TEngineRandom& random, std::vector<std::int32_t>& order);
// The order matching visits the cells in; empty means plain row order. Shuffled orders draw
// from the generator of the mosaic's render context.
std::vector<std::int32_t> BuildFillOrder(const TMosaic& m);

// Whether a movie's first frames may use this file: the name without folder and extension,
// read from its end past any "0", must not end in a digit 1..9; an empty name is refused.
bool MovieFirstFrameCandidate(const std::string& fileName);

// The candidate lists of FastRender: the cell images sorted into brightness buckets, and for
// every bucket a cell can fall into, the candidates it searches in order.
struct TBrightnessBuckets {
    bool Used = false;
    int Count = 0; // B
    int Width = 0; // 256 div B
    std::int64_t MinimumCandidates = 0;
    std::vector<std::vector<std::int32_t>> Buckets;    // bucket 1..B at index 0..B-1
    std::vector<std::vector<std::int32_t>> Candidates; // per cell bucket 1..B at index 0..B-1
    // The bucket (1..B) of a brightness 0..255.
    int BucketOf(int brightness) const;
};
TBrightnessBuckets BuildBrightnessBuckets(const TMosaic& m);

// The movie window's frame position, which the first-frame rule looks at (a setting of the
// render context).
struct TMovieFrameState {
    bool LaterFrame = false; // the movie window is past its first frame
};

// ---- The stage ------------------------------------------------------------------------------

struct TMatchReport {
    int CellsVisited = 0;
    int CellsAssigned = 0;
    std::int64_t Candidates = 0;      // candidates enumerated over all cells
    std::int64_t AverageFilterPassed = 0; // candidates the average colour filter let through
    std::int64_t PixelCompares = 0;   // candidates whose signatures were compared
    bool BucketsUsed = false;
    bool Stopped = false;
    std::string AsciiText;            // the ASCII art text built after matching
    TRefineReport Refinement;         // the placement refinement after the fill, when it ran
};

// The matching stage of one pass: fill order, buckets, the cell loop, characters, movie
// threshold. Nothing when a stop has been requested.
void MatchCells(const TMosaic& m, TMatchReport* report = nullptr);

// The character assignment after the cell loop (text mosaics and ASCII art); returns the
// ASCII text (empty for text mosaics).
std::string AssignCharacters(const TMosaic& m);

// The movie threshold after the cell loop: images that barely changed since the previous
// frame stay, and the current frame is kept for the next one.
void ApplyMovieThreshold(const TMosaic& m);

} // namespace tess
