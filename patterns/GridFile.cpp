/*
 * Saves and loads a filling grid as a small line-based text, compressed with a lock key on save
 * and accepted compressed or plain on load. GridFileText builds the text that LoadGridFile parses
 * back, and GridFileName picks the final path before SaveGridFile writes it. Loading checks
 * everything on a separate grid first, then asks about a size change, and only then touches the
 * caller's grid.
 */
#include "patterns/GridFile.h"
#include "base/AtomicFile.h"
#include "base/Text.h"

#include "patterns/Container.h"
#include "base/ReadFile.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace tess {

namespace {

// A grid file of the largest grid takes about 12 MB as text; anything far beyond is not one.
constexpr std::uintmax_t kMaxGridFileBytes = 64u * 1024u * 1024u;

// Only a non-empty string that from_chars consumes whole passes: "40" does, "40 " does not; "-3"
// parses and is left for the range check.
bool ParseDimension(const std::string& s, int& out) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

TGridLoadResult NotValid(std::string detail) {
    TGridLoadResult r;
    r.Status = TGridLoadStatus::NotValid;
    r.Detail = std::move(detail);
    return r;
}

} // namespace

std::string GridFileText(const TFillingGrid& grid) {
    return "gridversion1\r\n" + std::to_string(grid.Columns()) + "\r\n" + std::to_string(grid.Rows()) + "\r\n-\r\n" +
           grid.ValuesText() + "\r\n" + grid.SizesText();
}

std::string GridFileName(const std::string& chosenPath, int columns, int rows) {
    const std::filesystem::path p(chosenPath);
    const std::string name = p.filename().string();
    // A name already starting with "[" counts as prefixed, so saving again under the returned path
    // does not stack a second prefix.
    if (!name.empty() && name[0] == '[') return chosenPath;
    const std::string prefixed = "[" + std::to_string(columns) + "x" + std::to_string(rows) + "] " + name;
    return (p.parent_path() / prefixed).string();
}

TGridSaveResult SaveGridFile(const TFillingGrid& grid, const std::string& chosenPath, std::uint32_t lockKey) {
    TGridSaveResult result;
    result.Path = GridFileName(chosenPath, grid.Columns(), grid.Rows());
    const std::string data = CompressText(GridFileText(grid), lockKey);
    if (!WriteFileAtomic(result.Path, data)) {
        result.Error = "Error - create file " + result.Path;
        return result;
    }
    result.Ok = true;
    return result;
}

TGridLoadResult LoadGridFile(TFillingGrid& grid, const std::string& path, std::uint32_t lockKey,
                             const std::function<bool()>& askChangeSize) {
    // The same byte limit also caps the expanded text below, so a small compressed file cannot
    // grow past it.
    TFileText file = ReadWholeFile(path, kMaxGridFileBytes);
    if (file.TooLarge) return NotValid("the file is far too large for a grid");
    if (!file) return NotValid("cannot read " + path);
    std::string raw = std::move(file.Text);

    std::string text;
    if (IsCompressed(raw)) {
        if (auto r = ExpandText(raw, lockKey, text, kMaxGridFileBytes); !r) return NotValid(r.Error);
    } else {
        text = std::move(raw);
    }

    const std::vector<std::string> lines = SplitLines(text, true);
    if (lines.size() < 3 || lines[0] != "gridversion1") return NotValid("the first line is not \"gridversion1\"");
    int columns = 0, rows = 0;
    if (!ParseDimension(lines[1], columns) || !ParseDimension(lines[2], rows))
        return NotValid("the grid dimensions are not numbers");
    // The product is taken in 64 bits so two large sides cannot overflow int before the
    // comparison.
    if (columns < 1 || rows < 1 || columns > kMaxGridSide || rows > kMaxGridSide ||
        std::int64_t(columns) * rows > kMaxGridCells)
        return NotValid("the grid dimensions " + lines[1] + " x " + lines[2] + " are out of range");

    // Build the whole result aside; the grid changes only when all of it is sound.
    TFillingGrid loaded(columns, rows);
    // A file ending after the dimensions still loads, as an empty grid of that size.
    if (lines.size() > 4)
        if (auto fault = loaded.SetValuesText(lines[4])) return NotValid(*fault);
    if (lines.size() > 5)
        if (auto fault = loaded.SetSizesText(lines[5])) return NotValid(*fault);

    TGridLoadResult result;
    result.Columns = columns;
    result.Rows = rows;
    // An empty askChangeSize counts as No; a file of the grid's own size never asks.
    if ((columns != grid.Columns() || rows != grid.Rows()) && !(askChangeSize && askChangeSize())) {
        result.Status = TGridLoadStatus::SizeDeclined;
        return result;
    }
    // Resize takes rows first.
    grid.Resize(rows, columns);
    grid.Clear();
    grid.SetValuesText(loaded.ValuesText());
    grid.SetSizesText(loaded.SizesText());
    result.Status = TGridLoadStatus::Loaded;
    return result;
}

} // namespace tess
