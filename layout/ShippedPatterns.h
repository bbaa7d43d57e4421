// The pattern definitions the program ships in the work folder's "Pat" folder. They are
// generated rather than kept as binary files: every shape is drawn from one tiling of the
// plane, so neighbouring shapes fit into each other without gaps or overlaps.
#pragma once

#include "layout/PatternDef.h"

#include <string>
#include <vector>

namespace tess {

struct TShippedPattern {
    std::string FileName; // e.g. "RECTANGLE.MPD"
    TPatternDefinition Definition;
};

// Side of the square shape images in pixels: the largest 1-bit image that fits the
// 46,000-byte block of a format-1 pattern (76 bytes x 600 rows).
constexpr int kShippedImageSize = 600;

// All shipped definitions: rectangle, bricks, hexagons, triangles, diamonds and
// jigsaw-puzzle pieces.
std::vector<TShippedPattern> MakeShippedPatterns();

// Writes every shipped definition into `folder` (created when missing). Files that
// already exist are left alone unless `overwrite` is set, so a user's edited copy is
// never replaced. Returns false with a reason when a file cannot be written.
bool WriteShippedPatterns(const std::string& folder, std::string* error = nullptr, bool overwrite = false);

// The pattern file a name given by the user means, from any current folder: an existing file
// as it is; else the name below `workFolder` ("Pat/HEXAGON.MPD"); else its file name in the
// work folder's "Pat" folder, in any case ("hexagon.mpd"); else a shipped pattern of that file
// name, written into "Pat" first. The name unchanged when none of these is found.
std::string FindPatternFile(const std::string& name, const std::string& workFolder);

} // namespace tess
