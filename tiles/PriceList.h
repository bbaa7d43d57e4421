// The tile price list: what a finished render's list of used tiles costs when the tiles are
// bought in packs, and the filling matrix that tells for every cell which tile goes there.
// Plain functions on text and numbers; the price window and the command line share them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tess {

// One tile type of the list. The counts and the price are texts, as the table shows them: a
// row whose used count is not a number is left as it is.
struct TPriceRow {
    std::string Name;       // the tile picture's file name without extension
    std::string UsedCount;  // how many cells use the tile
    std::string RoundCount; // the count rounded up to whole sets
    std::string Price;      // the price of the rounded count
    std::string Path;       // the tile picture's full path, after a blank as the table shows it

    // The path as the cell image list holds it, without the blanks before it.
    std::string ListPath() const {
        const auto b = Path.find_first_not_of(' ');
        return b == std::string::npos ? std::string() : Path.substr(b);
    }
};

struct TUsedTiles {
    std::string TileCount; // the render's total, as written in the file
    std::vector<TPriceRow> Rows;
};

// Reads the text of a used-tiles list ("Img_Used.txt"): the total from its third line and one
// row per line from the fifth on ("{count} - {path}").
TUsedTiles ParseUsedTiles(const std::string& text);
// The same from a file; nothing when it cannot be read.
std::optional<TUsedTiles> ReadUsedTiles(const std::string& path);
// The text of a report file of the last render; nothing when it is missing or not a regular file.
std::optional<std::string> ReadReportText(const std::string& path);

struct TPriceInputs {
    double PriceOne = 0.03; // one tile
    int SetSize = 50;       // tiles per pack (at least 1)
    double SetPrice = 2.0;  // one pack
};

struct TPriceTotals {
    std::string Min;    // every tile bought singly: "$37.02"
    std::string Max;    // the packs of every row
    int Types = 0;      // rows used at least once
    double MinValue = 0, MaxValue = 0;
};

// A text read as a number with "." as the decimal point, blanks around it allowed; nothing
// when it is not one.
std::optional<double> ParseNumber(const std::string& text);
std::optional<long long> ParseCount(const std::string& text);

// The count rounded up to whole sets (0 stays 0).
long long RoundUpToSets(long long count, int setSize);
// "### ##0.00": two decimals, a blank between groups of three integer digits.
std::string FormatPrice(double value);
// "### ##0" and friends: a whole number with blanks between groups of three digits.
std::string FormatCount(long long value);
// A number with `decimals` decimals and grouped integer digits ("### ##0.00", "#0.0").
std::string FormatGrouped(double value, int decimals);

// Fills the round count and price of every row with a numeric used count and sums the list.
TPriceTotals Recalculate(std::vector<TPriceRow>& rows, const std::string& tileCount, const TPriceInputs& in);

// The table's titles, as shown and exported.
struct TPriceTitles {
    std::string Name = "Tile Name";
    std::string Used = "Used count  ";
    std::string Round = "Round count  ";
    std::string Price = "Price  ";
    std::string Path = "File Name  ";
};

// One field of a separated list: quoted (RFC 4180) when it holds the separator, a quote or a
// line break; otherwise as it is.
std::string CsvField(const std::string& text, char separator);

// The price list as separated text: a title line, then one line per row, CR LF after each.
std::string PriceListText(const std::vector<TPriceRow>& rows, const TPriceTitles& titles, char separator);
// The price list as an HTML page; every name is escaped.
std::string PriceListHtml(const std::vector<TPriceRow>& rows, const TPriceTitles& titles,
                          const std::string& tileCount, int types, const std::string& maxPrice);

std::string EscapeHtmlText(const std::string& text);

// The filling matrix: the tile number (1-based position in the cell image list) at every
// column and row from 1 to 999; 0 where no known tile lies.
class TFillMatrix {
public:
    static constexpr int Limit = 999;
    int Columns() const { return columns_; } // the largest column read
    int Rows() const { return rows_; }       // the largest row read
    int At(int column, int row) const;
    void Set(int column, int row, int id);

private:
    int columns_ = 0, rows_ = 0;
    std::vector<std::vector<int>> ids_; // [column][row], grown on demand
};

// Reads the lines "[{row},{column}] {file}" of a matrix file; the tile number is the file's
// position in `cellImages` (1-based, 0 when it is not there). Places beyond 999 are dropped
// but still count towards the largest column and row.
TFillMatrix ParseFillMatrix(const std::string& text, const std::vector<std::string>& cellImages);

// Number of parts of S × S cells across and down.
int MatrixParts(int cells, int partSize);

// The matrix as separated text: the header, the whole matrix, and with `parts` the matrix cut
// into parts of partSize × partSize. `stamp` is the date and time of the "Date: " line.
std::string FillMatrixCsv(const TFillMatrix& matrix, char separator, int partSize, const std::string& stamp,
                          bool parts = true);

// The printed reports as HTML documents that a print preview or a PDF writer lays out: the
// price list with the tile pictures, 30 rows a page, and the filling matrix part by part.
struct TPriceReportInfo {
    std::string TileCount;
    std::string MaxPrice;
    int SetSize = 50;
    std::string SetPrice, PriceOne;
    std::string SourceFile; // empty: "Random"
};
std::string CellListReportHtml(const std::vector<TPriceRow>& rows, const TPriceReportInfo& info);
std::string FillGridReportHtml(const TFillMatrix& matrix, int partSize, int cellImageCount);

} // namespace tess
