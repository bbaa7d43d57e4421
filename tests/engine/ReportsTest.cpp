// The render reports: used images, the per-cell CSV export and the cell image matrix.
#include "engine/reports/Reports.h"
#include "engine/RenderContext.h"

#include "ImageLTestUtil.h"
#include "MatchingFixtures.h"
#include "engine/EngineOptions.h"
#include "engine/match/Matching.h"
#include "engine/library/U_ImageL.h"
#include "engine/U_MosaicComp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tess {
namespace {

using matching_test::AddPlain;
using matching_test::TMatchMosaic;
using test::ScopedEnv;
using test::ScratchFolder;
using ::testing::ElementsAre;

// Reads the whole file in binary mode so the CR LF line ends reach the test unchanged. A file that
// cannot be opened gives an empty string, which then fails the comparisons that follow.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits text whose every line ends in CR LF, and leaves no empty element after the last break.
// For example "a\r\n\r\nb\r\n" gives {"a", "", "b"}, and empty text gives no lines.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        // A trailing fragment without CR LF has already failed the expectation above. Stopping
        // here keeps substr from being called with npos and drops that fragment.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        // Skips both bytes of the break, so the next line starts right after the LF.
        start = end + 2;
    }
    return lines;
}

// Fields of one CSV record as a spreadsheet reads them (RFC 4180), blanks after commas kept.
std::vector<std::string> ParseCsvRecord(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    // A quote opens a quoted field. Inside it a doubled quote adds one literal quote, and a single
    // quote closes the field. Commas count as separators only outside quotes, and spaces are kept,
    // so ", 80" gives the field " 80". For example a,"b,""c""", gives "a", then b,"c", then an
    // empty field.
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is pushed even when it is empty. So n commas outside quotes always give n + 1
    // fields, and an empty line gives one empty field.
    fields.push_back(field);
    return fields;
}

// The second argument is how many consecutive items share one line, as the grouping test below
// shows. With 1 each item gets its own line, and the total is 3 + 0 = 3.
TEST(UsedImages, OneLinePerImageWithTheTotalOnTop) {
    TImageL list;
    list.Append("/pics/name1.jpg").UseCount = 3;
    list.Append("/pics/name2.jpg").UseCount = 0;
    EXPECT_EQ(UsedImagesText(list, 1),
              "List of used tiles\r\n\r\nTotal tiles count - 3\r\n\r\n3 - /pics/name1.jpg\r\n0 - /pics/name2.jpg\r\n");
}

// A count of -2 is printed as 0 and adds nothing, so the total is the 5 of "b" alone.
TEST(UsedImages, NegativeCountsAreWrittenAsZeroAndLeftOutOfTheTotal) {
    TImageL list;
    list.Append("a").UseCount = -2;
    list.Append("b").UseCount = 5;
    EXPECT_THAT(SplitCrLf(UsedImagesText(list, 1)),
                ElementsAre("List of used tiles", "", "Total tiles count - 5", "", "0 - a", "5 - b"));
}

// With groups of 4, items 0 to 3 sum to 1 + 2 + 0 + 4 = 7, because the -1 counts as zero. Items 4
// to 7 sum to 0 + 0 + 7 + 0 = 7, and the total is 14. Renaming item 1 has no effect because each
// line takes the name of the group's first item.
TEST(UsedImages, VariantsOfOneFileAreSummedUnderTheFirstVariantsName) {
    TImageL list;
    const int counts[8] = {1, 2, -1, 4, 0, 0, 7, 0};
    for (int k = 0; k < 8; ++k) list.Append(k < 4 ? "/p/a.jpg" : "/p/b.jpg").UseCount = counts[k];
    list.SetName(1, "/p/a-variant.jpg"); // only the first item of a file names it
    EXPECT_THAT(SplitCrLf(UsedImagesText(list, 4)),
                ElementsAre("List of used tiles", "", "Total tiles count - 14", "", "7 - /p/a.jpg", "7 - /p/b.jpg"));
}

// The old file is 5000 bytes, far longer than the new report, so any tail left over from an
// untruncated write would show up in the comparison below.
TEST(UsedImages, WrittenIntoTheFolderReplacingTheOldFileAndHandedToTheUndoStore) {
    ScratchFolder dir;
    const std::string folder = dir.Path() + "/";
    {
        std::ofstream old(folder + "Img_Used.txt", std::ios::binary);
        old << std::string(5000, 'x');
    }
    TMatchMosaic mm(2, 1);
    mm.Image(MakePixel(1, 2, 3));
    mm.M.CellImages->GetItem(0)->UseCount = 2;
    std::string handed;
    // The listener must receive exactly the text that reached the disk.
    mm.M.Context().Reports.UsedImagesListener = [&](const std::string& text) { handed = text; };
    EXPECT_TRUE(WriteUsedImages(mm.M, folder));
    const std::string text = ReadAll(folder + "Img_Used.txt");
    EXPECT_EQ(text, UsedImagesText(*mm.M.CellImages, 1));
    EXPECT_EQ(handed, text);
}

// A folder that cannot be written makes WriteUsedImages return false instead of throwing.
TEST(UsedImages, AnUnwritableFolderIsLoggedAndTheRenderGoesOn) {
    TMatchMosaic mm(1, 1);
    mm.Image(0);
    EXPECT_FALSE(WriteUsedImages(mm.M, "/nonexistent-folder/deeper/"));
}

// A 4 x 3 plain grid of 40-pixel cells whose cells all take image `image` unless told.
struct ExportCase {
    // There are 4 x 3 = 12 source cells. The constructor below gives each cell 40-pixel sides and
    // points it at image 15, which is renamed and has its average set.
    TMatchMosaic Mm{4, 3};
    ExportCase() {
        Mm.M.CellWidth = Mm.M.CellHeight = 40;
        Mm.M.TargetImageFileName = "/out/city.jpg";
        // Sixteen images are added so that index 15 exists; only that one is named and coloured
        // afterwards.
        for (int k = 0; k < 16; ++k) Mm.Image(MakePixel(k, k, k), 0, "/pics/img" + std::to_string(k) + ".jpg");
        Mm.M.CellImages->SetName(15, "/pics/b.jpg");
        Mm.M.CellImages->GetItem(15)->Average = 0x787A76;
        for (int j = 0; j < 12; ++j) {
            Mm.Cell(0x7F8081);
            Mm.M.SourceCells->GetItem(j)->Assigned = 15;
        }
    }
    // An empty geometry source leaves every cell at its plain grid position and size.
    std::vector<std::string> Lines(const TExportGeometrySource& geo = {}) {
        return SplitCrLf(CellExportText(Mm.M, geo));
    }
};

TEST(CellExport, HeaderAndTheLineOfTheExampleCell) {
    ExportCase c;
    const auto lines = c.Lines();
    // Thirteen lines means the header plus one record for each of the 12 assigned cells.
    ASSERT_EQ(lines.size(), 13u);
    // There are fifteen columns. The rest of the row keeps the ", " separators, but ImgName and
    // TargetImgName follow their commas directly.
    EXPECT_EQ(lines[0], "Column, Row, PosX, PosY, SizeX, SizeY, Rotation, BWColorSource, BWColorCell, AvgColorSource, "
                        "AvgColorCell, Gap, ImgID, ImgName, TargetImgName");
    // Column 3, row 2 is cell index 6.
    EXPECT_EQ(lines[1 + 6], "3,2, 80, 40, 40, 40, 0.00, 128, 120, #7F8081, #787A76, 0, 15,\"/pics/b.jpg\",\"\"");
    // Only the first record carries the target file name; every other record ends with an empty
    // quoted field. The grey values 128 and 120 equal the channel means of 7F8081 ((127 + 128 +
    // 129) / 3) and of 787A76 ((120 + 122 + 118) / 3).
    EXPECT_EQ(lines[1], "1,1, 0, 0, 40, 40, 0.00, 128, 120, #7F8081, #787A76, 0, 15,\"/pics/b.jpg\",\"/out/city.jpg\"");
}

TEST(CellExport, UnassignedCellsHaveNoLineAndTheTargetRidesOnlyOnCellZero) {
    ExportCase c;
    c.Mm.M.SourceCells->GetItem(0)->Assigned = -1;
    c.Mm.M.SourceCells->GetItem(5)->Assigned = -1;
    const auto lines = c.Lines();
    // Two cells are unassigned, so 12 - 2 = 10 records follow the header.
    ASSERT_EQ(lines.size(), 1u + 10u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_THAT(lines[i], ::testing::EndsWith(",\"\"")) << lines[i];
        EXPECT_EQ(lines[i].find("city.jpg"), std::string::npos);
    }
    // With cell zero gone, the first record is the cell at column 2, row 1 (1-based). No record
    // carries the target name at all.
    EXPECT_EQ(lines[1].substr(0, 4), "2,1,");
}

TEST(CellExport, NamesWithCommasQuotesAndLineBreaksReadBackIntact) {
    ExportCase c;
    const std::string odd = "/pics/a \"quoted\", name;\r\nx.jpg";
    c.Mm.M.CellImages->SetName(15, odd);
    c.Mm.M.TargetImageFileName = "/out/t,\"1\".jpg";
    const std::string text = CellExportText(c.Mm.M, {});
    // The first body line is the record after the header; cut it out by its quoted fields.
    const std::size_t start = text.find("\r\n") + 2;
    const std::string expectedTail = "," + QuotedCsvField(odd) + "," + QuotedCsvField("/out/t,\"1\".jpg") + "\r\n";
    const std::size_t tail = text.find(expectedTail, start);
    ASSERT_NE(tail, std::string::npos);
    // The length runs from the record's start to the end of the tail, minus the tail's closing CR
    // LF.
    const auto fields = ParseCsvRecord(text.substr(start, tail + expectedTail.size() - 2 - start));
    // Fifteen fields proves that the commas, quotes and line break inside the names did not split
    // the record.
    ASSERT_EQ(fields.size(), 15u);
    EXPECT_EQ(fields[13], odd);
    EXPECT_EQ(fields[14], "/out/t,\"1\".jpg");
    // Plain names are quoted too.
    EXPECT_EQ(QuotedCsvField("/plain/name.jpg"), "\"/plain/name.jpg\"");
}

TEST(CellExport, RotationsHaveTwoDecimals) {
    const std::pair<double, const char*> cases[] = {
        {-12.5, "-12.50"}, {7, "7.00"}, {0, "0.00"}, {0.125, "0.12"}, {359.999, "360.00"}, {-0.001, "0.00"}};
    // Values are rounded to two decimals. For example 0.125 gives "0.12", 359.999 rounds up to
    // "360.00", and -0.001 gives "0.00" without a minus sign.
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatRotation(value), text) << value;
}

TEST(CellExport, GapsMergedSizesPatternPositionsAndRotation) {
    ExportCase c;
    c.Mm.M.UseDifferentCellSizes = true;
    c.Mm.Grid.SetSpan(1, 2, TCellSpan{2, 2}); // cell index 6, two by two units
    // The callback receives 0-based column and row, while the export prints them 1-based.
    const auto geo = [](int col, int row) {
        TExportCellGeometry g;
        if (col == 0 && row == 0) {
            // An inset of 3 moves the cell to 3,3 and shrinks it to 40 - 2 x 3 = 34. The Gap
            // column shows the 3.
            g.Inset = 3;
            g.Rotation = -12.5;
        }
        if (col == 1 && row == 0) {
            g.SizeMaskOn = true;
            // Half of 16 is an inset of 8. The cell starts at 40 + 8 = 48, 8, its size is 40 - 16
            // = 24, and its Gap is 8.
            g.SizeMaskValue = 155; // v = 100: round(40 x 100 / 255) = 16, halved
        }
        if (col == 2 && row == 0) {
            g.SizeMaskOn = true;
            // With v = 0 the cell keeps its plain place and size: 80, 0, 40, 40.
            g.SizeMaskValue = 300; // above 255: v = 0
        }
        return g;
    };
    auto lines = c.Lines(geo);
    EXPECT_EQ(lines[1].substr(0, lines[1].find(", 128")), "1,1, 3, 3, 34, 34, -12.50");
    EXPECT_THAT(lines[1], ::testing::HasSubstr(", 3, 15,"));
    EXPECT_EQ(lines[2].substr(0, lines[2].find(", 0.00")), "2,1, 48, 8, 24, 24");
    EXPECT_THAT(lines[2], ::testing::HasSubstr(", 8, 15,"));
    EXPECT_EQ(lines[3].substr(0, lines[3].find(", 0.00")), "3,1, 80, 0, 40, 40");
    // The 2 x 2 span doubles the 40-pixel size to 80 x 80.
    EXPECT_EQ(lines[1 + 6].substr(0, lines[1 + 6].find(", 0.00")), "3,2, 80, 40, 80, 80");
    c.Mm.M.UseDifferentCellSizes = false; // merged sizes count only with different cell sizes
    EXPECT_EQ(c.Lines(geo)[1 + 6].substr(0, 18), "3,2, 80, 40, 40, 4");

    // Pattern layouts take the layout's position.
    c.Mm.M.CellType = 1;
    // Cell index 6 is column 2, row 1 (0-based), so the layout position is 1000 + 2 and 2000 + 1.
    lines = c.Lines([](int col, int row) {
        TExportCellGeometry g;
        g.HasPosition = true;
        g.X = 1000 + col;
        g.Y = 2000 + row;
        return g;
    });
    EXPECT_EQ(lines[1 + 6].substr(0, lines[1 + 6].find(", 0.00")), "3,2, 1002, 2001, 40, 40");
}

TEST(CellExport, WrittenBesideTheTargetWithItsExtensionKept) {
    ScratchFolder dir;
    ExportCase c;
    c.Mm.M.TargetImageFileName = dir / "city.jpg";
    // The suffix is appended to the full target name, so ".jpg" stays inside the file name.
    EXPECT_EQ(CellExportPath(c.Mm.M.TargetImageFileName), dir / "city.jpg_mosaic_export.csv");
    EXPECT_TRUE(WriteCellExport(c.Mm.M, {}));
    EXPECT_EQ(ReadAll(dir / "city.jpg_mosaic_export.csv"), CellExportText(c.Mm.M, {}));
}

TEST(CellMatrix, HeaderThenOneLinePerCellInDrawingOrder) {
    ScratchFolder dir;
    TCellMatrixList list;
    list.AddLine(9, 9, "left over from the last render");
    // Start drops the line added before it and begins a new header.
    list.Start();
    list.AddLine(1, 2, "/pics/a.jpg");
    list.AddLine(3, 1, "/pics/b c.jpg");
    const auto& lines = list.Lines();
    // The header takes five lines (start stamp, blank, title, two blanks), followed by one line
    // per AddLine.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_THAT(lines[0], ::testing::StartsWith("Mosaic render start: "));
    EXPECT_GT(lines[0].size(), std::string("Mosaic render start: ").size());
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Stored tile position - [row,column] file name");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "");
    // The first AddLine argument is printed first, inside "[row,column]".
    EXPECT_EQ(lines[5], "[1,2] /pics/a.jpg");
    EXPECT_EQ(lines[6], "[3,1] /pics/b c.jpg");
    ASSERT_TRUE(list.Save(dir / "Img_matrix.txt"));
    EXPECT_EQ(ReadAll(dir / "Img_matrix.txt"), JoinLines(lines));
}

TEST(CellMatrix, TheRenderListSavesIntoTheFolder) {
    ScratchFolder dir;
    TMosaic m;
    TCellMatrixList& list = m.Context().MatrixList;
    // The translator receives the English header texts, and its results are written in their
    // place.
    list.Start([](std::string_view english) { return "<" + std::string(english) + ">"; });
    list.AddLine(1, 1, "x.jpg");
    EXPECT_TRUE(SaveMatrix(m, dir.Path() + "/"));
    const auto lines = SplitCrLf(ReadAll(dir / "Img_matrix.txt"));
    // Five header lines plus the one record.
    ASSERT_EQ(lines.size(), 6u);
    // rfind with position 0 checks that the line starts with the translated header.
    EXPECT_EQ(lines[0].rfind("<Mosaic render start>: ", 0), 0u); // the header passed the translator
    EXPECT_EQ(lines[2], "<Stored tile position - [row,column] file name>");
    EXPECT_EQ(lines.back(), "[1,1] x.jpg");
    EXPECT_FALSE(SaveMatrix(m, "/nonexistent-folder/deeper/"));
}

// A small render's matching: the counts add up to the cells, the export has a line per cell.
TEST(RenderReports, CountsAddUpToTheCellsOfAMatchedMosaic) {
    ScratchFolder dir;
    // Points the home variable at the scratch folder, which is where Img_Used.txt is read back
    // below.
    ScopedEnv home("TESSARION_HOME", dir.Path());
    TMatchMosaic mm(5, 4);
    mm.M.CellWidth = mm.M.CellHeight = 8;
    mm.M.TargetImageFileName = dir / "target.png";
    // Twenty cells are matched against six images, so the used counts must add up to 20.
    for (int j = 0; j < 20; ++j) mm.Cell(MakePixel(j * 12, 255 - j * 12, 100));
    for (int k = 0; k < 6; ++k) mm.Image(MakePixel(k * 50, 255 - k * 50, 100));
    MatchCells(mm.M);
    mm.M.Context().Options.MatrixFile = true;
    mm.M.Context().Reports.DetailedExport = true;
    WriteMatchReports(mm.M);

    const auto used = SplitCrLf(ReadAll(dir / "Img_Used.txt"));
    // Four header lines plus one line per image.
    ASSERT_EQ(used.size(), 4u + 6u);
    int sum = 0;
    // Each line reads "count - name"; the count is the text before " - ".
    for (std::size_t i = 4; i < used.size(); ++i) sum += std::stoi(used[i].substr(0, used[i].find(" - ")));
    EXPECT_EQ(sum, 20);
    EXPECT_EQ(used[2], "Total tiles count - 20");

    const auto csv = SplitCrLf(ReadAll(dir / "target.png_mosaic_export.csv"));
    // The export holds the header plus one record per cell, and every cell of a matched mosaic is
    // assigned.
    ASSERT_EQ(csv.size(), 1u + 20u);
    for (std::size_t i = 1; i < csv.size(); ++i) EXPECT_EQ(ParseCsvRecord(csv[i]).size(), 15u);
}

TEST(RenderReports, NothingIsWrittenAfterAStopOrWithTheSwitchesOff) {
    ScratchFolder dir;
    ScopedEnv home("TESSARION_HOME", dir.Path());
    TMatchMosaic mm(1, 1);
    mm.M.TargetImageFileName = dir / "t.jpg";
    mm.Cell(0);
    mm.Image(0);
    // The first call runs with both report switches at their defaults. The second runs after Stop
    // with both switches on. Neither call may leave a file behind.
    WriteMatchReports(mm.M);
    mm.M.Context().Options.MatrixFile = true;
    mm.M.Context().Reports.DetailedExport = true;
    mm.M.Stop();
    WriteMatchReports(mm.M);
    EXPECT_FALSE(std::filesystem::exists(dir / "Img_Used.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "t.jpg_mosaic_export.csv"));
}

} // namespace
} // namespace tess
