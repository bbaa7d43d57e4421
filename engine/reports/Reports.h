// The text files a render leaves beside its picture: the list of used cell images
// ("Img_Used.txt"), the detailed per-cell export (target name + "_mosaic_export.csv") and the
// cell image matrix ("Img_matrix.txt"). The ASCII art text is written where it is built, by the
// character assignment after matching.
//
// Every file is plain 8-bit text with CR LF line ends and is replaced, never appended to.
// Writing never throws: a failure is logged and the render goes on.
#pragma once

#include "engine/draw/DrawCell.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

class TMosaic;
class TImageL;

// ---- Switches of the main window ------------------------------------------------------------

// Display texts of the matrix header pass through this (the interface language); identity
// when none is given.
using TReportTranslator = std::function<std::string(std::string_view english)>;

// The undo store receives the used-images text after it is written (when it wants it).
using TUsedImagesListener = std::function<void(const std::string& text)>;

// The report settings of one render (held in its render context).
struct TReportOptions {
    // "Generate detailed export file": the CSV export after matching. (The matrix switch,
    // which also controls "Img_Used.txt", is the engine options' MatrixFile.)
    bool DetailedExport = false;
    TReportTranslator Translator;
    TUsedImagesListener UsedImagesListener;
};

// ---- Used cell images --------------------------------------------------------------------------

// The text of "Img_Used.txt": title, total, then one "count - name" line per image, or per
// file when every file gave variantsPerFile items (their counts summed, named by the first).
// Negative counts are taken as 0.
std::string UsedImagesText(const TImageL& cellImages, int variantsPerFile);
// Writes folder + "Img_Used.txt" (folder ends with "/") and hands the text to the listener of
// the mosaic's render context.
bool WriteUsedImages(const TMosaic& m, const std::string& folder);
bool WriteUsedImages(const TMosaic& m); // into the render's output folder

// ---- Detailed cell export ----------------------------------------------------------------------

// Where a cell lies and how it is varied, as the layout knows it.
struct TExportCellGeometry {
    bool HasPosition = false; // pattern layouts: X, Y are the cell's layout position
    int X = 0, Y = 0;
    double Rotation = 0;      // degrees; 0 when rotation is off
    int Inset = 0;            // per-cell gap table entry (0 when the table is not in use)
    bool SizeMaskOn = false;
    int SizeMaskValue = 255;  // 0..255, 255 = full size
};
using TExportGeometrySource = std::function<TExportCellGeometry(int column, int row)>;
// The pattern layout's positions, rotations, insets and size mask (plain grids: nothing).
TExportGeometrySource LayoutGeometrySource(const TMosaic& m);

inline constexpr std::string_view kCellExportHeader =
    "Column, Row, PosX, PosY, SizeX, SizeY, Rotation, BWColorSource, BWColorCell, AvgColorSource, "
    "AvgColorCell, Gap, ImgID, ImgName, TargetImgName";

// A field in double quotes with every quote doubled, so that a spreadsheet reads a name with
// commas, quotes or line breaks back intact. Names without quotes keep their bytes.
std::string QuotedCsvField(std::string_view value);
// "#0.00": at least one integer digit, two decimals, "." as the separator whatever the locale.
std::string FormatRotation(double degrees);
// "#" and the red, green and blue bytes of a pixel colour in upper-case hexadecimal.
std::string HexColour(std::uint32_t pixel);

// The whole export: header and one line per assigned cell, row by row.
std::string CellExportText(const TMosaic& m, const TExportGeometrySource& geometry);
// Target file name + "_mosaic_export.csv".
std::string CellExportPath(const std::string& targetFileName);
bool WriteCellExport(const TMosaic& m, const TExportGeometrySource& geometry);
bool WriteCellExport(const TMosaic& m);

// ---- Cell image matrix ---------------------------------------------------------------------------

// One render's "[row,column] file name" lines, in drawing order, after a two-line header. The
// drawing stage feeds it through ICellMatrixList.
class TCellMatrixList final : public ICellMatrixList {
public:
    // Empties the list and adds the header (start time in the local date and time format),
    // its texts through the translator when there is one.
    void Start(const TReportTranslator& translate = {});
    void AddLine(int row, int column, const std::string& fileName) override;
    // Writes the lines to the path; false (logged) when it cannot.
    bool Save(const std::string& path) const;
    void Clear() { lines_.clear(); }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// Saves the list of the mosaic's render context as folder + "Img_matrix.txt" (errors are
// logged and swallowed).
bool SaveMatrix(const TMosaic& m, const std::string& folder);
bool SaveMatrix(const TMosaic& m); // into the render's output folder

// Lines joined with CR LF after every line, as the program's text files are written.
std::string JoinLines(const std::vector<std::string>& lines);

// ---- The render's report steps --------------------------------------------------------------------

// After matching, when no stop was requested: the used-images list (matrix switch on) and the
// detailed export (its switch on). A file that cannot be written is named in the run state's
// ReportsNotWritten.
void WriteMatchReports(const TMosaic& m);

} // namespace tess
