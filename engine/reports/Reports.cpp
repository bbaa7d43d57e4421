/*
 * Builds and writes the text reports of a render: the list of used cell images, the per-cell CSV
 * export and the cell image matrix. Each report is built as one string first, its lines joined
 * with CR LF by JoinLines, then written in one go by WriteFileAtomic. The write functions catch
 * exceptions, log them and return false, so a failed report never ends the render.
 * WriteMatchReports runs the used-images list and the export after matching and records every path
 * it could not write. The matrix list is filled during drawing (Start, then AddLine per cell) and
 * saved separately by SaveMatrix.
 */
#include "engine/reports/Reports.h"

#include "base/AtomicFile.h"
#include "engine/EngineOptions.h"
#include "engine/library/U_ImageL.h"
#include "engine/layout/U_Layout.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "base/Log.h"
#include "base/WorkFolder.h"
#include "patterns/FillingGrid.h"
#include "base/TimeStamp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>

namespace tess {

namespace {

std::string Tr(const TReportTranslator& translate, std::string_view english) {
    if (translate) return translate(english);
    return std::string(english);
}

// Integer mean of the three channels, truncated: red 255, green 0, blue 1 gives 256 / 3 = 85.
int Grey(std::uint32_t pixel) { return (PixelR(pixel) + PixelG(pixel) + PixelB(pixel)) / 3; }

} // namespace


std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// ---- Used cell images ------------------------------------------------------------------------------

std::string UsedImagesText(const TImageL& cellImages, int variantsPerFile) {
    // A group size of at least 1 keeps the outer loop advancing; with d = 3 and 7 items the groups
    // are 0-2, 3-5 and 6, and the last group is named by item 6.
    const int d = std::max(1, variantsPerFile);
    const int count = cellImages.Count();
    std::vector<std::string> body;
    std::int64_t total = 0;
    for (int first = 0; first < count; first += d) {
        std::int64_t n = 0;
        // Negative use counts add nothing, so neither a group's count nor the total can be pulled
        // down by them.
        for (int k = first; k < std::min(count, first + d); ++k) n += std::max(0, cellImages.GetItem(k)->UseCount);
        total += n;
        body.push_back(std::to_string(n) + " - " + cellImages.Name(first));
    }
    // The total must come before the per-image lines, which is why the body is collected first and
    // appended here.
    std::vector<std::string> lines{"List of used tiles", "", "Total tiles count - " + std::to_string(total), ""};
    lines.insert(lines.end(), body.begin(), body.end());
    return JoinLines(lines);
}

bool WriteUsedImages(const TMosaic& m, const std::string& folder) {
    if (!m.CellImages) return false;
    try {
        const std::string text = UsedImagesText(*m.CellImages, m.Context().Run.VariantsPerFile);
        const bool written = WriteFileAtomic(folder + "Img_Used.txt", text);
        if (!written) LogError("WriteUsedImages", "cannot write " + folder + "Img_Used.txt");
        // The listener receives the text whether or not the file was written.
        if (const auto& listener = m.Context().Reports.UsedImagesListener) listener(text);
        return written;
    } catch (const std::exception& e) {
        LogError("WriteUsedImages", e.what());
        return false;
    }
}

bool WriteUsedImages(const TMosaic& m) { return WriteUsedImages(m, m.Context().OutputFolder); }

// ---- Detailed cell export ------------------------------------------------------------------------

std::string QuotedCsvField(std::string_view value) {
    std::string out = "\"";
    for (char ch : value) {
        // Each quote is written twice: a"b becomes "a""b".
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
    return out;
}

std::string FormatRotation(double degrees) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, degrees, std::chars_format::fixed, 2);
    std::string s = r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.00");
    // A small negative angle such as -0.001 formats as "-0.00" and is written as "0.00".
    if (s == "-0.00") s = "0.00";
    return s;
}

std::string HexColour(std::uint32_t pixel) {
    char buf[8];
    // Eight bytes hold "#", six hex digits and the terminator.
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", PixelR(pixel), PixelG(pixel), PixelB(pixel));
    return buf;
}

TExportGeometrySource LayoutGeometrySource(const TMosaic& m) {
    const bool pattern = m.EffectiveCellType() == 1;
    const bool rotation = m.Context().Options.RotationAngle != 0;
    TLayout* const prepared = &m.Context().Layout;
    // The lambda keeps a pointer to the context's layout, so it reads the layout as it is when
    // called. Before the layout is prepared, it returns the default geometry.
    return [pattern, rotation, prepared](int c, int r) {
        TExportCellGeometry g;
        TLayout& layout = *prepared;
        if (!layout.Prepared()) return g;
        if (pattern) {
            const TLayoutPoint p = layout.CellPosition(c, r);
            g.HasPosition = true;
            g.X = int(p.X);
            g.Y = int(p.Y);
        }
        if (rotation) g.Rotation = layout.RotationOf(c, r);
        if (layout.InsetOn()) g.Inset = layout.InsetOf(c, r);
        g.SizeMaskOn = layout.SizeMaskOn();
        if (g.SizeMaskOn) g.SizeMaskValue = layout.SizeMaskValue(c, r);
        return g;
    };
}

std::string CellExportPath(const std::string& targetFileName) { return targetFileName + "_mosaic_export.csv"; }

std::string CellExportText(const TMosaic& m, const TExportGeometrySource& geometry) {
    std::string out(kCellExportHeader);
    out += "\r\n";
    if (!m.SourceCells || !m.CellImages) return out;
    const TImageL& src = *m.SourceCells;
    const TImageL& images = *m.CellImages;
    const int countX = std::max(1, m.CellCountX);
    // Bounding by the source list's count keeps every GetItem(j) below within the measured cells.
    const int cells = int(std::min<std::int64_t>(m.CellCount(), src.Count()));
    const TFillingGrid* grid = m.FillingGrid();
    for (int j = 0; j < cells; ++j) {
        const TImageLItem& cell = *src.GetItem(j);
        if (cell.Assigned < 0) continue;
        const TImageLItem* image = images.GetItem(cell.Assigned);
        if (!image) continue; // an index matching never gives; no line rather than a wrong one
        // Cells are stored row by row; with countX 10, j = 23 is column 3, row 2. countX is at
        // least 1, so the division is defined.
        const int c = j % countX, r = j / countX;
        const TExportCellGeometry geo = geometry ? geometry(c, r) : TExportCellGeometry{};

        // Grid position in 64 bits, so column times cell width cannot overflow an int. Pattern
        // layouts replace it with the layout's position.
        std::int64_t x = std::int64_t(c) * m.EffectiveCellWidth(), y = std::int64_t(r) * m.EffectiveCellHeight();
        if (m.EffectiveCellType() == 1 && geo.HasPosition) {
            x = geo.X;
            y = geo.Y;
        }
        std::int64_t w = m.EffectiveCellWidth(), h = m.EffectiveCellHeight();
        if (m.UseDifferentCellSizes && grid) {
            const TCellSpan span = grid->Span(r, c);
            // A cell that spans several grid places is exported at its whole span's size.
            if (span.W > 1 || span.H > 1) {
                w *= std::max(1, span.W);
                h *= std::max(1, span.H);
            }
        }
        std::int64_t gap = std::max(0, geo.Inset);
        if (geo.SizeMaskOn) {
            // v is how far the mask shrinks the cell, and values above 255 count as full size.
            // With w = 100 and a mask value of 155, v = 100, 100 * 100 / 255 rounds to 39, and the
            // gap grows by 19.
            const int v = geo.SizeMaskValue > 255 ? 0 : 255 - std::max(0, geo.SizeMaskValue);
            gap += std::int64_t(std::nearbyint((long double)w * v / 255.0L)) / 2;
        }
        // The gap is kept within 0..65535 before it shifts and shrinks the rectangle.
        gap = std::clamp<std::int64_t>(gap, 0, 65535);
        if (gap > 0) {
            x += gap;
            y += gap;
            // The gap is taken off both sides; a gap wider than half the cell leaves a size of 0,
            // not a negative one.
            w = std::max<std::int64_t>(0, w - 2 * gap);
            h = std::max<std::int64_t>(0, h - 2 * gap);
        }

        // Columns and rows are written counting from 1. The other numbers are joined with ", " as
        // in the header, the two names with ",".
        std::string line = std::to_string(c + 1) + "," + std::to_string(r + 1);
        for (const std::string& field :
             {std::to_string(x), std::to_string(y), std::to_string(w), std::to_string(h), FormatRotation(geo.Rotation),
              std::to_string(Grey(cell.Average)), std::to_string(Grey(image->Average)), HexColour(cell.Average),
              HexColour(image->Average), std::to_string(gap), std::to_string(cell.Assigned)})
            line += ", " + field;
        // The target's name rides on the line of cell 0 only.
        line += "," + QuotedCsvField(images.Name(cell.Assigned)) + "," +
                QuotedCsvField(j == 0 ? std::string_view(m.TargetImageFileName) : std::string_view());
        out += line;
        out += "\r\n";
    }
    return out;
}

bool WriteCellExport(const TMosaic& m, const TExportGeometrySource& geometry) {
    // Without a target there is no folder to write beside; never fall back to the current one.
    if (m.TargetImageFileName.empty()) {
        LogError("WriteCellExport", "no target file name");
        return false;
    }
    try {
        const std::string path = CellExportPath(m.TargetImageFileName);
        if (WriteFileAtomic(path, CellExportText(m, geometry))) return true;
        LogError("WriteCellExport", "cannot write " + path);
    } catch (const std::exception& e) {
        LogError("WriteCellExport", e.what());
    }
    return false;
}

bool WriteCellExport(const TMosaic& m) { return WriteCellExport(m, LayoutGeometrySource(m)); }

// ---- Cell image matrix -----------------------------------------------------------------------------

void TCellMatrixList::Start(const TReportTranslator& translate) {
    lines_.clear();
    // %x and %X give the date and the time in the locale's own format.
    lines_.push_back(Tr(translate, "Mosaic render start") + ": " + LocalTimeText("%x %X"));
    lines_.push_back("");
    lines_.push_back(Tr(translate, "Stored tile position - [row,column] file name"));
    lines_.push_back("");
    // Two empty lines part the header from the "[row,column]" lines AddLine appends.
    lines_.push_back("");
}

void TCellMatrixList::AddLine(int row, int column, const std::string& fileName) {
    // The row comes first, then the column, as the header's caption says.
    lines_.push_back("[" + std::to_string(row) + "," + std::to_string(column) + "] " + fileName);
}

bool TCellMatrixList::Save(const std::string& path) const { return WriteFileAtomic(path, JoinLines(lines_)); }

bool SaveMatrix(const TMosaic& m, const std::string& folder) {
    try {
        if (m.Context().MatrixList.Save(folder + "Img_matrix.txt")) return true;
        LogError("SaveMatrix", "cannot write " + folder + "Img_matrix.txt");
    } catch (const std::exception& e) {
        LogError("SaveMatrix", e.what());
    }
    return false;
}

bool SaveMatrix(const TMosaic& m) { return SaveMatrix(m, m.Context().OutputFolder); }

// ---- The render's report steps ------------------------------------------------------------------------

void WriteMatchReports(const TMosaic& m) {
    // A stopped render leaves the previous report files in place.
    if (m.StopRequested()) return;
    std::vector<std::string>& lost = m.Context().Run.ReportsNotWritten;
    // Each report is written only when its switch is on. A report that fails adds the path it
    // should have had to ReportsNotWritten.
    if (m.Context().Options.MatrixFile && !WriteUsedImages(m)) lost.push_back(m.Context().OutputFolder + "Img_Used.txt");
    if (m.Context().Reports.DetailedExport && !WriteCellExport(m)) lost.push_back(CellExportPath(m.TargetImageFileName));
}

} // namespace tess
