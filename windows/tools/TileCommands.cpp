/*
 * Implements the tile commands over a TTileHost whose function members may be empty: each use
 * checks the member first and otherwise falls back to an empty list, the work folder, a part size
 * of 15, a ';' separator or the local time stamp. The two removal commands take one snapshot of
 * the cell image list and remove only paths found in it. The matrix commands read "Img_matrix.txt"
 * from the report folder and number its tiles by that list. The report is then either built as
 * HTML for printing or written atomically as a CSV file that is then opened.
 */
#include "windows/tools/TileCommands.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "base/WorkFolder.h"
#include "base/TimeStamp.h"

#include <algorithm>

namespace tess {

namespace {

std::vector<std::string> CellImages(const TTileHost& host) {
    return host.CellImages ? host.CellImages() : std::vector<std::string>{};
}

void Inform(const TTileHost& host, const std::string& text) {
    if (host.Dialogs) host.Dialogs->ShowInformation(text);
}

bool InList(const std::vector<std::string>& list, const std::string& path) {
    return std::find(list.begin(), list.end(), path) != list.end();
}

} // namespace

std::string TileReportFolder(const TTileHost& host) {
    std::string f = host.WorkFolder ? host.WorkFolder() : WorkFolder();
    // An empty folder stays empty, so the report names that follow become bare relative names.
    if (!f.empty() && f.back() != '/') f += '/';
    return f;
}

// The mean counts only rows whose use count parses above 0. For example, counts 10, 2, 3 and one
// unreadable give sum 15 over 3 rows, a mean of 5, so removal goes ahead. With no such rows the
// mean is taken as 1.0, which always refuses.
int OptimizeTiles(const TTileHost& host, const std::vector<TPriceRow>& rows) {
    long long sum = 0;
    int used = 0;
    for (const TPriceRow& r : rows)
        if (auto c = ParseCount(r.UsedCount); c && *c > 0) {
            sum += *c;
            ++used;
        }
    const double mean = used ? double(sum) / double(used) : 1.0;
    if (mean < 5) {
        Inform(host, "No price optimalization available");
        return 0;
    }
    const std::vector<std::string> list = CellImages(host);
    int removed = 0;
    // This second pass also takes rows with a count of 0, since only unreadable counts and counts
    // of 4 or more are skipped.
    for (const TPriceRow& r : rows) {
        const auto c = ParseCount(r.UsedCount);
        if (!c || *c >= 4) continue;
        const std::string path = r.ListPath();
        // A path already removed is still in the snapshot, but a second removal returns false and
        // is not counted.
        if (InList(list, path) && host.RemoveCellImage && host.RemoveCellImage(path)) ++removed;
    }
    if (removed == 0) Inform(host, "No tiles to remove, you can remove tiles manually. Use selected tiles button.");
    return removed;
}

int RemoveTiles(const TTileHost& host, const std::vector<std::string>& paths) {
    const std::vector<std::string> list = CellImages(host);
    int removed = 0;
    for (const std::string& path : paths)
        if (InList(list, path) && host.RemoveCellImage && host.RemoveCellImage(path)) ++removed;
    return removed;
}

bool ReadFillingMatrix(const TTileHost& host, TFillMatrix& matrix) {
    const std::optional<std::string> text = ReadReportText(TileReportFolder(host) + "Img_matrix.txt");
    if (!text) return false;
    matrix = ParseFillMatrix(*text, CellImages(host));
    return true;
}

std::string FillingMatrixReportHtml(const TTileHost& host) {
    TFillMatrix matrix;
    if (!ReadFillingMatrix(host, matrix)) return {};
    return FillGridReportHtml(matrix, host.GridSize ? host.GridSize() : 15, int(CellImages(host).size()));
}

void PrintFillingMatrix(const TTileHost& host) {
    const std::string html = FillingMatrixReportHtml(host);
    if (!html.empty() && host.PrintReport) host.PrintReport("Filling matrix", html);
}

std::string ExportFillingMatrixCsv(const TTileHost& host) {
    TFillMatrix matrix;
    if (!ReadFillingMatrix(host, matrix)) return {};
    const char separator = host.Separator ? host.Separator() : ';';
    const int size = host.GridSize ? host.GridSize() : 15;
    const std::string path = TileReportFolder(host) + "Img_matrix.csv";
    std::string error;
    // A failed write is logged and reported, and the file is not opened.
    if (!WriteFileAtomic(path, FillMatrixCsv(matrix, separator, size, host.Now ? host.Now() : LocalTimeStamp()), &error)) {
        LogError("ExportMatrixCsv", error);
        if (host.Dialogs) host.Dialogs->ShowError("Cannot write " + path + ": " + error);
        return {};
    }
    if (host.Open) host.Open(path);
    return path;
}

} // namespace tess
