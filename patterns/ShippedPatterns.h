// The pattern definitions the program ships in the work folder's "Pat" folder. They are
// generated rather than kept as binary files: every shape is drawn from one tiling of the
// plane, so neighbouring shapes fit into each other without gaps or overlaps.
#pragma once

#include "patterns/PatternDef.h"

#include <cstddef>
#include <cstdint>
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
// jigsaw-puzzle pieces. Each covers its mosaic's whole rectangle: the cells on the edges are
// cut straight.
std::vector<TShippedPattern> MakeShippedPatterns();

// A definition known by the size and CRC-32 of its plain node bytes.
struct TShippedIdentity {
    std::string FileName;
    std::size_t Size = 0;
    std::uint32_t Crc = 0;
};
TShippedIdentity IdentityOf(const std::string& fileName, const TPatternDefinition& definition);
// The definitions earlier versions of the program shipped.
const std::vector<TShippedIdentity>& EarlierShippedPatterns();

// Writes every shipped definition into `folder` (created when missing). Files that already
// exist are left alone unless `overwrite` is set, so a user's edited copy is never replaced;
// a file that still holds what an earlier version shipped (one of `earlier`) is the program's
// own copy and is brought up to date. Returns false with a reason when a file cannot be
// written.
bool WriteShippedPatterns(const std::string& folder, std::string* error = nullptr, bool overwrite = false,
                          const std::vector<TShippedIdentity>& earlier = EarlierShippedPatterns());

// The pattern file a name given by the user means, from any current folder: an existing file
// as it is; else the name below `workFolder` ("Pat/HEXAGON.MPD"); else its file name in the
// work folder's "Pat" folder, in any case ("hexagon.mpd"); else a shipped pattern of that file
// name, written into "Pat" first. The name unchanged when none of these is found.
std::string FindPatternFile(const std::string& name, const std::string& workFolder);

} // namespace tess
