// The price list: reading the used-tiles list, rounding to sets, the sums, the exports and
// the filling matrix cut into parts.
#include "tiles/PriceList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace tess {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(PriceList, UsedTilesListIsReadFromItsFifthLine) {
    const TUsedTiles u = ParseUsedTiles("List of used tiles\r\n\r\nTotal tiles count - 54\r\n\r\n"
                                        "51 - /tiles/red tile.png\r\n3 - /tiles/blue-ish.bmp\r\n0 - /tiles/x.jpg\r\n");
    EXPECT_EQ(u.TileCount, "54");
    ASSERT_EQ(u.Rows.size(), 3u);
    EXPECT_EQ(u.Rows[0].Name, "red tile");
    EXPECT_EQ(u.Rows[0].UsedCount, "51 ");
    EXPECT_EQ(u.Rows[0].Path, " /tiles/red tile.png");
    // Only the first "-" splits: the rest belongs to the path.
    EXPECT_EQ(u.Rows[1].Name, "blue-ish");
    EXPECT_EQ(u.Rows[1].Path, " /tiles/blue-ish.bmp");
    // Three lines or fewer hold nothing.
    EXPECT_TRUE(ParseUsedTiles("List of used tiles\r\n\r\nTotal tiles count - 0\r\n").Rows.empty());
}

TEST(PriceList, CountsAreRoundedUpToWholeSets) {
    struct Case {
        const char* used;
        int set;
        double setPrice;
        const char* round;
        const char* price;
        int types;
    } cases[] = {
        {"51", 50, 2.0, "100", "4.00", 1}, {"50", 50, 2.0, "50", "2.00", 1}, {"0", 50, 2.0, "0", "0.00", 0},
        {"1", 50, 2.0, "50", "2.00", 1},   {"7", 1, 2.0, "7", "14.00", 1},   {"7", 0, 2.0, "7", "14.00", 1},
        {"1234567", 1, 1.0, "1234567", "1 234 567.00", 1},
    };
    for (const Case& c : cases) {
        std::vector<TPriceRow> rows(1);
        rows[0].UsedCount = c.used;
        TPriceInputs in;
        in.SetSize = c.set;
        in.SetPrice = c.setPrice;
        const TPriceTotals t = Recalculate(rows, "0", in);
        SCOPED_TRACE(std::string(c.used) + " in sets of " + std::to_string(c.set));
        EXPECT_EQ(rows[0].RoundCount, c.round);
        EXPECT_EQ(rows[0].Price, c.price);
        EXPECT_EQ(t.Types, c.types);
    }
}

TEST(PriceList, MinIsEveryTileSinglyAndMaxTheSumOfThePacks) {
    std::vector<TPriceRow> rows(3);
    rows[0].UsedCount = "51";
    rows[1].UsedCount = "abc"; // not a number: left alone and out of the sums
    rows[1].RoundCount = "keep";
    rows[2].UsedCount = " 50 ";
    const TPriceTotals t = Recalculate(rows, "1234", TPriceInputs{});
    EXPECT_EQ(t.Min, "$37.02");
    EXPECT_EQ(t.Max, "$6.00");
    EXPECT_EQ(t.Types, 2);
    EXPECT_EQ(rows[1].RoundCount, "keep");
}

TEST(PriceList, NumbersAreGroupedByThousands) {
    EXPECT_EQ(FormatPrice(0), "0.00");
    EXPECT_EQ(FormatPrice(999.999), "1 000.00");
    EXPECT_EQ(FormatPrice(12345.5), "12 345.50");
    EXPECT_EQ(FormatCount(1234567), "1 234 567");
    EXPECT_EQ(FormatCount(12), "12");
    EXPECT_FALSE(ParseNumber("1,5"));
    EXPECT_EQ(ParseNumber(" 0.03 "), 0.03);
}

TEST(PriceList, TextAndCsvExportsQuoteOnlyWhatNeedsIt) {
    std::vector<TPriceRow> rows(2);
    rows[0] = {"plain", "3", "50", "2.00", " /t/plain.png"};
    rows[1] = {"a;b \"c\"", "1", "50", "2.00", " /t/x.png"};
    const std::string csv = PriceListText(rows, TPriceTitles{}, ';');
    EXPECT_EQ(csv, "Tile;Tile Name;Used count  ;Round count  ;Price  \r\n"
                   "1;plain;3;50;2.00\r\n"
                   "2;\"a;b \"\"c\"\"\";1;50;2.00\r\n");
    // With a tab, the semicolon needs no quotes; the quote still does.
    EXPECT_THAT(PriceListText(rows, TPriceTitles{}, '\t'), HasSubstr("2\t\"a;b \"\"c\"\"\"\t1"));
    EXPECT_EQ(CsvField("1 234.00", ','), "1 234.00");
    EXPECT_EQ(CsvField("line\nbreak", ','), "\"line\nbreak\"");
}

TEST(PriceList, HtmlExportEscapesNamesAndStripesOddRows) {
    std::vector<TPriceRow> rows(2);
    rows[0] = {"<b>&co", "3", "50", "2.00", " /t/a.png"};
    rows[1] = {"b", "0", "0", "0.00", " /t/b.png"};
    const std::string html = PriceListHtml(rows, TPriceTitles{}, "3", 1, "$2.00");
    EXPECT_THAT(html, ::testing::StartsWith(" <html><head><title>Tessarion Calculation</title>\r\n"));
    EXPECT_THAT(html, HasSubstr("&lt;b&gt;&amp;co"));
    EXPECT_THAT(html, Not(HasSubstr("<b>&co")));
    EXPECT_THAT(html, HasSubstr("Total tiles count 3</font><br>"));
    EXPECT_THAT(html, HasSubstr("Total tile types 1</font></p>"));
    EXPECT_THAT(html, HasSubstr("<tr bgcolor=\"#CCCCCC\">\r\n<td><div align=\"left\">"));
    EXPECT_THAT(html, HasSubstr(">TOTAL<"));
    EXPECT_THAT(html, HasSubstr(">$2.00</font>"));
    EXPECT_THAT(html, ::testing::EndsWith("</table>\r\n</body></html>\r\n"));
}

TEST(PriceList, MatrixIsNumberedByTheCellImageListAndCutIntoParts) {
    const std::vector<std::string> list = {"/t/a.png", "/t/b.png"};
    std::string text = "Mosaic render start: now\r\nStored tile position - [row,column] file name\r\n\r\n\r\n";
    // 16 columns in one row: a, b, a, b, ... and one unknown file.
    for (int c = 1; c <= 16; ++c)
        text += "[1," + std::to_string(c) + "] " + (c == 16 ? "/t/gone.png" : list[std::size_t((c - 1) % 2)]) + "\r\n";
    text += "[x,3] /t/a.png\r\n[2,1000] /t/a.png\r\n";
    const TFillMatrix m = ParseFillMatrix(text, list);
    EXPECT_EQ(m.Columns(), 1000); // a place past 999 is noted but not stored
    EXPECT_EQ(m.Rows(), 2);
    EXPECT_EQ(m.At(1, 1), 1);
    EXPECT_EQ(m.At(2, 1), 2);
    EXPECT_EQ(m.At(16, 1), 0);
    EXPECT_EQ(m.At(1000, 2), 0);

    const TFillMatrix small = ParseFillMatrix(text.substr(0, text.find("[x,3]")), list);
    ASSERT_EQ(small.Columns(), 16);
    EXPECT_EQ(MatrixParts(16, 15), 2);
    EXPECT_EQ(MatrixParts(15, 15), 1);
    const std::string csv = FillMatrixCsv(small, ';', 15, "2026-12-13 10:00:00");
    EXPECT_THAT(csv, ::testing::StartsWith("Filling matrix\r\nGenerated by Tessarion\r\nDate: 2026-12-13 10:00:00\r\n\r\n"
                                           ";1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;\r\n1;1;2;1;2;1;2;1;2;1;2;1;2;1;2;1;X;\r\n"));
    EXPECT_THAT(csv, HasSubstr("Matrix Size15x15 cells\r\nNumber if matrixes 2x1\r\n"));
    // The second part holds column 16 only: its first column is X (the unknown file) and its
    // columns 2 to 15 lie outside the mosaic.
    EXPECT_THAT(csv, HasSubstr("Matrix (2,1) from (2,1) - Column = 2 Row = 1\r\n;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;\r\n"
                               "1;X;X;X;X;X;X;X;X;X;X;X;X;X;X;X;\r\n"));
    EXPECT_THAT(csv, HasSubstr("Matrix (1,1) from (2,1) - Column = 1 Row = 1\r\n;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;\r\n"
                               "1;1;2;1;2;1;2;1;2;1;2;1;2;1;2;1;\r\n2;X;"));
}

TEST(PriceList, ReportsListUsedTilesThirtyAPageAndTheMatrixPartByPart) {
    std::vector<TPriceRow> rows;
    for (int i = 0; i < 65; ++i) rows.push_back({"t" + std::to_string(i), i == 3 ? "0" : "5", "50", "2.00", " /t/t.png"});
    TPriceReportInfo info;
    const std::string html = CellListReportHtml(rows, info);
    const auto count = [](const std::string& s, const std::string& what) {
        int n = 0;
        for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(html, "page-break-after"), 2); // 64 used rows: three pages
    EXPECT_THAT(html, HasSubstr("Page 3 of 3"));
    EXPECT_THAT(html, Not(HasSubstr(">t3<")));
    EXPECT_THAT(html, HasSubstr("Random"));

    TFillMatrix m;
    for (int c = 1; c <= 31; ++c) m.Set(c, 1, 1);
    const std::string grid = FillGridReportHtml(m, 15, 2); // three parts, a break after the second
    EXPECT_EQ(count(grid, "page-break-after"), 1);
    EXPECT_THAT(grid, HasSubstr("3/3  Matrix(3,1) from (3,1)   column = 3 , row = 1"));
    EXPECT_EQ(count(FillGridReportHtml(m, 25, 2), "page-break-after"), 1); // big parts: one a page
}

// A tile picture given by a relative name (cells named relative to where the render ran) is
// shown through an absolute file URL, which a browser can open from anywhere.
TEST(PriceList, ReportImagesAreAbsoluteFileUrls) {
    std::vector<TPriceRow> rows = {{"a", "5", "50", "2.00", "cells/a tile.png"}, {"b", "5", "50", "2.00", "/t/b.png"}};
    const std::string html = CellListReportHtml(rows, TPriceReportInfo{});
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_THAT(html, HasSubstr("src=\"file://" + cwd + "/cells/a%20tile.png\""));
    EXPECT_THAT(html, HasSubstr("src=\"file:///t/b.png\""));
    EXPECT_THAT(html, Not(HasSubstr("file://cells")));
}

} // namespace
} // namespace tess
