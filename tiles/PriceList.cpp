/*
 * Turns a render's used-tile report and matrix file into priced tables and exports. The used-tile
 * text is parsed into TPriceRow rows, Recalculate fills their rounded counts and prices, and the
 * rows then go to the CSV, HTML table or printable report writers. A matrix file is read into a
 * TFillMatrix of tile numbers, which the CSV and grid report writers cut into square parts. Every
 * number shown is a text built by the grouping formatters, so rows whose counts are not numbers
 * pass through unchanged.
 */
#include "tiles/PriceList.h"

#include "base/AtomicFile.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "base/TimeStamp.h"
#include "base/Paths.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace tess {

namespace {

const char* const kCrLf = "\r\n";

// Puts a blank before each group of three digits counted from the right, e.g. "1234567" (n = 7): a
// blank goes before i = 1 and i = 4, giving "1 234 567". The input must be bare digits; a sign
// would be grouped as a digit.
std::string Group(std::string digits) {
    std::string out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ' ';
        out += digits[std::size_t(i)];
    }
    return out;
}

} // namespace

// A single leading '+' is skipped by hand because from_chars does not accept it. The isfinite
// check turns away "inf" and "nan", which from_chars parses. Text left over after the number, as
// in "1.5x", gives nothing.
std::optional<double> ParseNumber(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    const char* b = t.data();
    const char* e = b + t.size();
    if (*b == '+') ++b;
    double v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

// No '+' is allowed here, and a value outside long long makes from_chars fail, so it gives nothing
// too.
std::optional<long long> ParseCount(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    long long v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    return v;
}

TUsedTiles ParseUsedTiles(const std::string& text) {
    TUsedTiles used;
    const std::vector<std::string> lines = SplitLines(text);
    if (lines.size() <= 3) return used;
    const auto dash = lines[2].find('-');
    if (dash != std::string::npos) used.TileCount = Trim(lines[2].substr(dash + 1));
    for (std::size_t i = 4; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const auto d = line.find('-');
        TPriceRow row;
        // The used count is kept untrimmed. A line without '-' becomes a row whose count is the
        // whole line and whose path is empty.
        row.UsedCount = d == std::string::npos ? line : line.substr(0, d);
        const std::string path = d == std::string::npos ? std::string() : Trim(line.substr(d + 1));
        // The blank in front matches the way the table shows the path; ListPath strips it again.
        row.Path = " " + path;
        row.Name = StemOf(path);
        used.Rows.push_back(std::move(row));
    }
    return used;
}

// Reads in 64 KiB chunks until fread returns 0. The error text from OpenRegularFileStream is not
// passed on.
std::optional<std::string> ReadReportText(const std::string& path) {
    std::string error;
    std::FILE* f = OpenRegularFileStream(path, &error);
    if (!f) return std::nullopt;
    std::string text;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
}

std::optional<TUsedTiles> ReadUsedTiles(const std::string& path) {
    const std::optional<std::string> text = ReadReportText(path);
    if (!text) return std::nullopt;
    return ParseUsedTiles(*text);
}

// A set size below 1 is treated as 1, and zero or negative counts give 0. Example: count 51, set
// 50 gives (51 + 49) / 50 * 50 = 100.
long long RoundUpToSets(long long count, int setSize) {
    if (setSize < 1) setSize = 1;
    if (count <= 0) return 0;
    return (count + setSize - 1) / setSize * setSize;
}

// The digits come from the absolute value, so the sign is added back only at the end.
std::string FormatGrouped(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
    std::string s = buf;
    const auto dot = s.find('.');
    std::string whole = s.substr(0, dot);
    std::string out = Group(whole);
    if (dot != std::string::npos) out += s.substr(dot);
    // "-0.00" would be a rounding artefact; only a real negative value keeps its sign.
    if (value < 0 && out.find_first_not_of("0. ") != std::string::npos) out = "-" + out;
    return out;
}

std::string FormatPrice(double value) { return FormatGrouped(value, 2); }

std::string FormatCount(long long value) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    return (value < 0 ? "-" : "") + Group(digits);
}

// Rows whose used count does not parse keep their old RoundCount and Price and add nothing to the
// totals. A negative count rounds to 0 and costs 0.
TPriceTotals Recalculate(std::vector<TPriceRow>& rows, const std::string& tileCount, const TPriceInputs& in) {
    TPriceTotals t;
    const int set = std::max(1, in.SetSize);
    for (TPriceRow& row : rows) {
        const auto c = ParseCount(row.UsedCount);
        if (!c) continue;
        const long long r = RoundUpToSets(*c, set);
        // The price counts whole sets. Example: 51 used, set 50, set price 2.0 gives 100 tiles and
        // 2.0 * 100 / 50 = 4.00.
        const double p = in.SetPrice * double(r) / double(set);
        row.RoundCount = std::to_string(r);
        row.Price = FormatPrice(p);
        t.MaxValue += p;
        // Types counts only rows with a positive count, so rows with 0 are priced but not counted.
        if (*c > 0) ++t.Types;
    }
    // The minimum prices every tile singly from the report total; a total that is not a whole
    // number counts as 0.
    t.MinValue = double(ParseCount(tileCount).value_or(0)) * in.PriceOne;
    t.Max = "$" + FormatPrice(t.MaxValue);
    t.Min = "$" + FormatPrice(t.MinValue);
    return t;
}

std::string CsvField(const std::string& text, char separator) {
    // Unquoted unless the text holds the separator, a quote, CR or LF. Otherwise each quote is
    // doubled and the whole is wrapped, e.g. a"b becomes "a""b".
    if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) return text;
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

std::string PriceListText(const std::vector<TPriceRow>& rows, const TPriceTitles& titles, char separator) {
    std::string out;
    auto line = [&](const std::string& first, const std::string& a, const std::string& b, const std::string& c,
                    const std::string& d) {
        // The first four fields are each followed by the separator and the fifth by CR LF. The
        // path column is not exported.
        for (const std::string* f : {&first, &a, &b, &c}) out += CsvField(*f, separator) + separator;
        out += CsvField(d, separator) + kCrLf;
    };
    line("Tile", titles.Name, titles.Used, titles.Round, titles.Price);
    // Rows are numbered from 1 in the first column.
    for (std::size_t k = 0; k < rows.size(); ++k)
        line(std::to_string(k + 1), rows[k].Name, rows[k].UsedCount, rows[k].RoundCount, rows[k].Price);
    return out;
}

// Works byte by byte, so UTF-8 sequences pass through unchanged; the quote escapes make the output
// usable inside attribute values too.
std::string EscapeHtmlText(const std::string& text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += ch;
        }
    }
    return out;
}

std::string PriceListHtml(const std::vector<TPriceRow>& rows, const TPriceTitles& titles,
                          const std::string& tileCount, int types, const std::string& maxPrice) {
    const std::string font = "<font face=\"Arial, Helvetica, sans-serif\"";
    const std::string small = font + " size=\"-1\">";
    std::vector<std::string> parts = {
        " <html><head><title>Tessarion Calculation</title>",
        // Names on this system are UTF-8.
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
        "</head><body bgcolor=\"#FFFFFF\" text=\"#000000\">",
        "<p>" + font + "><b>Tessarion Calculation</b></font><br><br>",
        font + ">Total tiles count " + EscapeHtmlText(tileCount) + "</font><br>",
        font + ">Total tile types " + std::to_string(types) + "</font></p>",
        "<table width=\"610\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">",
    };
    // Widths and alignments of the name, used, round and price columns; the number column is a
    // fixed 50 wide.
    const int widths[4] = {300, 80, 100, 80};
    const char* aligns[4] = {"left", "right", "right", "right"};
    auto titleCell = [&](int w, const char* align, const std::string& text) {
        return "<td width=\"" + std::to_string(w) + "\"><div align=\"" + align + "\"><b>" + small +
               EscapeHtmlText(text) + "</font></b></div></td>";
    };
    auto cell = [&](const char* align, const std::string& text) {
        return "<td><div align=\"" + std::string(align) + "\">" + small + EscapeHtmlText(text) + "</font></div></td>";
    };
    parts.push_back("<tr>" + titleCell(50, "left", "Tile"));
    const std::string* t[4] = {&titles.Name, &titles.Used, &titles.Round, &titles.Price};
    for (int i = 0; i < 4; ++i) parts.push_back(titleCell(widths[i], aligns[i], *t[i]));
    parts.push_back("</tr>");
    for (std::size_t k = 1; k <= rows.size(); ++k) {
        const TPriceRow& r = rows[k - 1];
        // Odd-numbered rows (1, 3, …) are grey and even rows plain.
        parts.push_back(k % 2 ? "<tr bgcolor=\"#CCCCCC\">" : "<tr>");
        parts.push_back(cell("left", std::to_string(k)));
        const std::string* f[4] = {&r.Name, &r.UsedCount, &r.RoundCount, &r.Price};
        for (int i = 0; i < 4; ++i) parts.push_back(cell(aligns[i], *f[i]));
        parts.push_back("</tr>");
    }
    // The total row leaves the name, used and round cells blank and puts the escaped maxPrice
    // under the price column.
    parts.push_back("<tr>" + titleCell(50, "left", "TOTAL"));
    for (int i = 0; i < 3; ++i)
        parts.push_back("<td width=\"" + std::to_string(widths[i]) + "\"><div align=\"" + aligns[i] +
                        "\">&nbsp;</div></td>");
    parts.push_back(titleCell(widths[3], aligns[3], maxPrice));
    parts.push_back("</tr>");
    parts.push_back("</table>");
    parts.push_back("</body></html>");
    std::string out;
    for (const std::string& p : parts) out += p + kCrLf;
    return out;
}

int TFillMatrix::At(int column, int row) const {
    // Any place outside what Set stored reads as 0, including column or row 0 and places beyond
    // Limit. Column vectors can differ in length, so the row is checked against its own column.
    if (column < 1 || row < 1 || std::size_t(column) >= ids_.size()) return 0;
    const auto& col = ids_[std::size_t(column)];
    return std::size_t(row) < col.size() ? col[std::size_t(row)] : 0;
}

void TFillMatrix::Set(int column, int row, int id) {
    if (column < 1 || row < 1) return;
    // The extent grows before the Limit check, so dropped places still widen Columns() and Rows().
    // Index 0 of each vector stays unused because places are 1-based.
    columns_ = std::max(columns_, column);
    rows_ = std::max(rows_, row);
    if (column > Limit || row > Limit) return;
    if (ids_.size() <= std::size_t(column)) ids_.resize(std::size_t(column) + 1);
    auto& col = ids_[std::size_t(column)];
    if (col.size() <= std::size_t(row)) col.resize(std::size_t(row) + 1, 0);
    col[std::size_t(row)] = id;
}

TFillMatrix ParseFillMatrix(const std::string& text, const std::vector<std::string>& cellImages) {
    TFillMatrix m;
    for (const std::string& line : SplitLines(text)) {
        if (line.empty() || line[0] != '[') continue;
        const auto comma = line.find(',');
        const auto close = line.find(']');
        // Lines without '[', ',' and ']' in that order are ignored.
        if (comma == std::string::npos || close == std::string::npos || comma > close) continue;
        // The row comes before the comma and the column after it. The 1000000 bound keeps both
        // inside int before the casts below.
        const auto row = ParseCount(line.substr(1, comma - 1));
        const auto column = ParseCount(line.substr(comma + 1, close - comma - 1));
        if (!row || !column || *row < 1 || *column < 1 || *row > 1000000 || *column > 1000000) continue;
        const std::string file = Trim(line.substr(close + 1));
        // The trimmed file name must equal a list entry exactly. With duplicates the first match
        // wins, and a later line for the same place overwrites an earlier one.
        const auto it = std::find(cellImages.begin(), cellImages.end(), file);
        const int id = it == cellImages.end() ? 0 : int(it - cellImages.begin()) + 1;
        m.Set(int(*column), int(*row), id);
    }
    return m;
}

int MatrixParts(int cells, int partSize) {
    // A part size below 1 gives no parts, which skips the part loops in both writers.
    if (partSize < 1) return 0;
    return (partSize + cells - 1) / partSize;
}

std::string FillMatrixCsv(const TFillMatrix& matrix, char separator, int partSize, const std::string& stamp,
                          bool parts) {
    const std::string sep(1, separator);
    // Four header lines: title, generator, the given stamp and a blank line.
    std::vector<std::string> out = {"Filling matrix", "Generated by Tessarion", "Date: " + stamp, ""};
    auto id = [&](int c, int r) {
        const int v = matrix.At(c, r);
        // Places with no known tile, including those past the matrix edge in the last parts, are
        // written as "X".
        return v ? std::to_string(v) : std::string("X");
    };
    const int C = matrix.Columns(), R = matrix.Rows();
    // The column header starts with an empty corner field, and every line ends with a trailing
    // separator.
    std::string header = sep;
    for (int c = 1; c <= C; ++c) header += std::to_string(c) + sep;
    out.push_back(header);
    for (int r = 1; r <= R; ++r) {
        std::string line = std::to_string(r) + sep;
        for (int c = 1; c <= C; ++c) line += id(c, r) + sep;
        out.push_back(line);
    }
    if (parts) {
        const int S = partSize;
        const int px = MatrixParts(C, S), py = MatrixParts(R, S);
        out.insert(out.end(), {"", "MATRIX PARTS", "",
                               "Matrix Size" + std::to_string(S) + "x" + std::to_string(S) + " cells",
                               "Number if matrixes " + std::to_string(px) + "x" + std::to_string(py), "", ""});
        // Parts run across a part row, then down. Each part always has S × S cells, reading past
        // the edge as "X", and two blank lines follow each.
        for (int pr = 1; pr <= py; ++pr)
            for (int pc = 1; pc <= px; ++pc) {
                out.push_back("Matrix (" + std::to_string(pc) + "," + std::to_string(pr) + ")" + " from (" +
                              std::to_string(px) + "," + std::to_string(py) + ")" + " - Column = " +
                              std::to_string(pc) + " Row = " + std::to_string(pr));
                std::string h = sep;
                for (int i = 1; i <= S; ++i) h += std::to_string(i) + sep;
                out.push_back(h);
                for (int hh = 1; hh <= S; ++hh) {
                    std::string line = std::to_string(hh) + sep;
                    for (int i = 1; i <= S; ++i) line += id((pc - 1) * S + i, (pr - 1) * S + hh) + sep;
                    out.push_back(line);
                }
                out.push_back("");
                out.push_back("");
            }
    }
    std::string text;
    for (const std::string& l : out) text += l + kCrLf;
    return text;
}

namespace {

// Gives a file URL for an image source. A failed or empty absolute path falls back to the given
// text.
std::string FileUrl(const std::string& path) {
    // A relative name (cell pictures given relative to where the render ran) is made absolute:
    // "file://" takes only absolute paths.
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (ec || absolute.empty()) absolute = path;
    // Only the characters that end or break a URL inside an attribute need escaping here.
    std::string out = "file://";
    // Bytes of 0x80 and above are copied as they are, so UTF-8 names stay readable.
    for (unsigned char ch : absolute) {
        if (ch == '%' || ch == '"' || ch == '#' || ch == '?' || ch == ' ' || ch == '<' || ch == '>' || ch == '&' ||
            ch < 0x20) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", ch);
            out += buf;
        } else {
            out += char(ch);
        }
    }
    return out;
}

std::string Folder(const std::string& path) {
    // Keeps the trailing slash; a path without '/' or '\' gives an empty folder.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const char* kReportStyle =
    "<style>body{font-family:'DejaVu Sans',Arial,sans-serif;font-size:9pt} "
    "h2{font-size:14pt;margin:0} td,th{padding:2px 4px} th{background:#DDDDDD} "
    ".n{text-align:right}</style>";

} // namespace

std::string CellListReportHtml(const std::vector<TPriceRow>& rows, const TPriceReportInfo& info) {
    std::vector<const TPriceRow*> used;
    // Only rows whose trimmed count is exactly "0" are dropped; an empty or non-numeric count
    // still prints.
    for (const TPriceRow& r : rows)
        if (Trim(r.UsedCount) != "0") used.push_back(&r);
    // The folder comes from the first row of the whole list, used or not.
    const std::string tileDir = rows.empty() ? std::string() : Folder(Trim(rows.front().Path));
    const std::string source = info.SourceFile.empty() ? "Random" : info.SourceFile;
    const int perPage = 30;
    // At least one page, so an empty list still prints one header and an empty table.
    const int pages = std::max<int>(1, int((used.size() + perPage - 1) / perPage));

    std::string h = "<html><head><meta charset=\"utf-8\">" + std::string(kReportStyle) + "</head><body>";
    auto masterHeader = [&](int page) {
        // The headings in the interface language (a translation is text, never markup).
        auto T = [](const char* text) { return EscapeHtmlText(TranslateMessage(text)); };
        std::string s = "<h2>" + T("Tile price list") + "</h2>";
        s += "<p>" + T("Source picture:") + " " + EscapeHtmlText(source) + "<br>" + T("Tile folder:") + " " +
             EscapeHtmlText(tileDir) + "<br>" + T("Page") + " " + std::to_string(page) + " " + T("of") + " " +
             std::to_string(pages) + "</p>";
        s += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr><th>#</th><th>" + T("Tile") +
             "</th><th>" + T("Name") + "</th><th>" + T("Used") + "</th><th>" + T("Rounded") + "</th><th>" +
             T("Price (USD)") + "</th></tr>";
        return s;
    };
    int page = 1;
    h += masterHeader(page);
    for (std::size_t i = 0; i < used.size(); ++i) {
        // Every 30 rows the table is closed, a page break is forced and the header is repeated
        // with the next page number.
        if (i > 0 && i % perPage == 0) {
            h += "</table><p style=\"page-break-after:always\"></p>";
            h += masterHeader(++page);
        }
        const TPriceRow& r = *used[i];
        // Numbering follows the position among the printed rows, not in the full list.
        h += "<tr><td class=\"n\">" + std::to_string(i + 1) + "</td><td><img src=\"" + FileUrl(Trim(r.Path)) +
             "\" width=\"24\" height=\"24\"></td><td>" + EscapeHtmlText(r.Name) + "</td><td class=\"n\">" +
             EscapeHtmlText(Trim(r.UsedCount)) + "</td><td class=\"n\">" + EscapeHtmlText(r.RoundCount) +
             "</td><td class=\"n\">" + EscapeHtmlText(r.Price) + "</td></tr>";
    }
    h += "</table>";
    // The tile type count here is the number of printed rows, not TPriceTotals::Types.
    h += "<p><b>Total tiles:</b> " + EscapeHtmlText(info.TileCount) + " &nbsp; <b>Tile types:</b> " +
         std::to_string(used.size()) + "<br><b>Set:</b> " + std::to_string(info.SetSize) + " tiles for " +
         EscapeHtmlText(info.SetPrice) + " USD &nbsp; <b>Single tile:</b> " + EscapeHtmlText(info.PriceOne) +
         " USD<br><b>Estimated price:</b> " + EscapeHtmlText(info.MaxPrice) + " USD</p>";
    h += "</body></html>";
    return h;
}

std::string FillGridReportHtml(const TFillMatrix& matrix, int partSize, int cellImageCount) {
    // The part size is raised to at least 1 before the parts are counted.
    const int S = std::max(1, partSize);
    const int px = MatrixParts(matrix.Columns(), S), py = MatrixParts(matrix.Rows(), S);
    const int total = px * py;
    // Smaller text for long image lists: above 1000 images 6 pt, above 100 images 7 pt, otherwise
    // 8 pt.
    const int fontPt = cellImageCount > 1000 ? 6 : cellImageCount > 100 ? 7 : 8;
    std::string h = "<html><head><meta charset=\"utf-8\">" + std::string(kReportStyle) +
                    "</head><body><h2>Filling matrix</h2>";
    int part = 0;
    for (int pr = 1; pr <= py; ++pr)
        for (int pc = 1; pc <= px; ++pc) {
            ++part;
            h += "<p><b>" + std::to_string(part) + "/" + std::to_string(total) + "  Matrix(" + std::to_string(pc) +
                 "," + std::to_string(pr) + ") from (" + std::to_string(px) + "," + std::to_string(py) +
                 ")   column = " + std::to_string(pc) + " , row = " + std::to_string(pr) + "</b></p>";
            h += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"1\" style=\"font-size:" +
                 std::to_string(fontPt) + "pt\"><tr><th></th>";
            // Column and row headings give absolute matrix places, e.g. with S = 10 part (2,1)
            // shows columns 11 to 20.
            for (int i = 1; i <= S; ++i) h += "<th>" + std::to_string((pc - 1) * S + i) + "</th>";
            h += "</tr>";
            for (int k = 1; k <= S; ++k) {
                const int row = (pr - 1) * S + k;
                h += "<tr><th>" + std::to_string(row) + "</th>";
                for (int i = 1; i <= S; ++i) {
                    const int id = matrix.At((pc - 1) * S + i, row);
                    // Stripes help the eye follow a row; a place without a tile is filled dark.
                    const char* fill = id == 0 ? "#000000" : k % 2 == 0 ? "#FFFFFF" : i % 2 ? "#C0C0C0" : "#E0E0E0";
                    h += "<td align=\"center\" bgcolor=\"" + std::string(fill) + "\">" +
                         (id ? std::to_string(id) : std::string()) + "</td>";
                }
                h += "</tr>";
            }
            h += "</table>";
            const bool last = part == total;
            // A break follows every part when parts are larger than 20 cells, otherwise every
            // second part, and never after the last one.
            if (!last && (S > 20 || part % 2 == 0)) h += "<p style=\"page-break-after:always\"></p>";
        }
    h += "</body></html>";
    return h;
}

} // namespace tess
