// ".grid" files: a filling grid saved alone.
//
// The text is six lines joined with CR LF: "gridversion1", the number of columns, the
// number of rows, "-", the values text and the sizes text; it is stored compressed with the
// project lock key. A plain text file of the same lines is read too.
#pragma once

#include "patterns/FillingGrid.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tess {

inline constexpr const char* kNotValidGridFile = "Not valid grid file !";
inline constexpr const char* kGridSizeQuestion =
    "Actual Grid size is different as defined in file.\r\nChange current size of grid?";

std::string GridFileText(const TFillingGrid& grid);

// The name a grid is saved under: "[" columns "x" rows "] " before the name part unless
// that already begins with "[" (flowers.grid of a 50 x 40 grid -> [50x40] flowers.grid).
std::string GridFileName(const std::string& chosenPath, int columns, int rows);

struct TGridSaveResult {
    bool Ok = false;
    std::string Path;  // where it was written
    std::string Error;
};
// Writes to a temporary name beside the target and renames it over, so that a failed
// write never leaves a half file in place of a good one.
TGridSaveResult SaveGridFile(const TFillingGrid& grid, const std::string& chosenPath, std::uint32_t lockKey);

enum class TGridLoadStatus { Loaded, NotValid, SizeDeclined };
struct TGridLoadResult {
    TGridLoadStatus Status = TGridLoadStatus::NotValid;
    std::string Detail; // why a file was not valid (for the log)
    int Columns = 0;    // the file's dimensions
    int Rows = 0;
};
// Reads a grid file into the grid. The whole file is checked before anything changes:
// a file that is not valid leaves the grid as it was. When the file's dimensions differ
// from the grid's, askChangeSize is asked (kGridSizeQuestion); No leaves the grid as it was.
// On success the grid takes the file's dimensions, values and sizes (group lists stay).
TGridLoadResult LoadGridFile(TFillingGrid& grid, const std::string& path, std::uint32_t lockKey,
                             const std::function<bool()>& askChangeSize);

} // namespace tess
