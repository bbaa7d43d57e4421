// Lengths, units and paper sizes of the mosaic size calculator. Lengths are millimetres.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tess {

// Unit codes: 0 inch, 1 foot, 2 yard, 3 mm, 4 cm, 5 m, 6 a "dpi" text, 7 pixels; -1 none.
enum : int { kUnitInch = 0, kUnitFoot, kUnitYard, kUnitMm, kUnitCm, kUnitM, kUnitDpi, kUnitPixels };

// The unit a text names, -1 when none: the first unit word found at its second character or
// later decides (put "_" in front of a unit list's caption so that its first word counts).
int ReadUnitCode(const std::string& text);
// Millimetres per unit (pixels go through the DPI instead).
double MmPerUnit(int unit);
// A length in millimetres: the number of the text (blanks between digit groups skipped, ","
// as ".", a fraction "3/8", a mixed number "1 1/2") times its unit; a text without a unit is
// millimetres; pixels are converted at `dpi`. An unreadable number is 0.
double ReadLength(const std::string& text, double dpi);
// Whether a text holds a length ReadLength reads: a number first (blanks before it allowed;
// "3/8", "1 1/2", ",5" and ".5" count), whatever unit follows.
bool IsLengthText(const std::string& text);

// The paper size named at the start of a caption ("A4 - portrait"), width × height in mm as
// the table gives them (portrait for the A and B sizes); nothing when none matches. "Custom "
// yields the Ledger size.
std::optional<std::pair<double, double>> PaperSize(const std::string& caption);

// The printing resolution for a picture whose larger side is this many inches.
int RecommendDpi(double largerSideInches);

} // namespace tess
