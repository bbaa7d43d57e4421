// The commands the price window and the material editor share: dropping tiles from the main
// window's cell image list, and the filling matrix of the last render as a printed report or a
// CSV file. Messages go to the host's dialogs.
#pragma once

#include "tiles/PriceList.h"
#include "windows/tools/TileHost.h"

#include <string>
#include <vector>

namespace tess {

// The folder of the last render's reports ("Img_Used.txt", "Img_matrix.txt"), ending with "/".
std::string TileReportFolder(const TTileHost& host);

// "Optimize": with a mean use count of 5 or more over the tiles used at all, every tile used
// fewer than 4 times that is in the cell image list is removed from it. Says "No price
// optimalization available" or "No tiles to remove, ..." when it removes nothing. Returns how
// many tiles it removed.
int OptimizeTiles(const TTileHost& host, const std::vector<TPriceRow>& rows);

// "Remove selected tile": every path that is in the cell image list is removed from it.
// Returns how many were removed.
int RemoveTiles(const TTileHost& host, const std::vector<std::string>& paths);

// The last render's filling matrix, its tiles numbered by the cell image list; false when
// there is none.
bool ReadFillingMatrix(const TTileHost& host, TFillMatrix& matrix);
// The matrix report as printed, part by part; empty without a matrix.
std::string FillingMatrixReportHtml(const TTileHost& host);
// "Filling matrix" > "Standard report": the report in the print preview.
void PrintFillingMatrix(const TTileHost& host);
// "Filling matrix" > "CSV file": writes "Img_matrix.csv" beside the matrix and opens it; its
// path, empty when there is no matrix or it cannot be written.
std::string ExportFillingMatrixCsv(const TTileHost& host);

} // namespace tess
