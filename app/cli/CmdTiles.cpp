/*
 * Implements the `tiles` command of the command-line tool, which hands off to one of two
 * subcommands. `tiles price` reads the used-tiles list that a render left in the work folder and
 * prices every row through Recalculate. It prints a table with totals, writes each export that was
 * asked for, and adds the filling matrix exports when their paths are given. `tiles calc` fills
 * the size calculator form's fields as a user would, runs the physical or paper calculation and
 * prints the form's fields afterwards. TCliDialogs stands in for the form's message boxes, so any
 * message the form shows makes the run fail.
 */
#include "CmdTiles.h"
#include "base/Translate.h"
#include "CliLanguage.h"

#include "Args.h"

#include "base/AtomicFile.h"
#include "base/Text.h"
#include "base/WorkFolder.h"
#include "tiles/PriceList.h"
#include "tiles/SizeCalc.h"
#include "windows/tools/fm_Calculator.h"
#include "base/TimeStamp.h"
#include "base/ReadFile.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tess::cli {

namespace {

// Exports are written in a fixed order: CSV, TAB text, HTML, price report, then the matrix
// exports. Writing stops at the first write that fails, and a missing input file fails the command
// before any export is written.
int RunPrice(int argc, char** argv) {
    // An empty path means the option was not given, and an empty export path skips that export.
    std::string work, used, matrix, cells, csv, text, html, matrixCsv, reportHtml, matrixReportHtml;
    // Prices stay as text so that ParseNumber can check them and the report can show them exactly
    // as they were typed.
    std::string priceOne = "0.03", setPrice = "2.0", separator = ";";
    int setSize = 50, gridSize = 15;
    TCommandLine cli("tiles price", "[--work DIR] [--set-size N] [--set-price X] [--price-one X] [exports]",
                     "Prices the tiles a render used: reads Img_Used.txt (and Img_matrix.txt for the matrix), "
                     "rounds every count up to whole sets and prints one line per tile type and the totals.");
    cli.Option("--work", work, "DIR", "the folder holding Img_Used.txt and Img_matrix.txt (the work folder)", "a folder");
    cli.Option("--used", used, "FILE", "the used-tiles list (default DIR/Img_Used.txt)", "a file");
    cli.Option("--matrix", matrix, "FILE", "the cell matrix (default DIR/Img_matrix.txt)", "a file");
    cli.Option("--cells", cells, "LISTFILE",
               "the cell image list, one file a line, that numbers the tiles of the matrix (default: the order "
               "of the used-tiles list)",
               "a file");
    cli.Option("--price-one", priceOne, "X", "price of one tile");
    cli.Option("--set-size", setSize, "N", "tiles in a pack; 0 or below counts as 1");
    cli.Option("--set-price", setPrice, "X", "price of a pack");
    cli.Option("--separator", separator, "C", "field separator of the CSV files: one character or TAB");
    cli.Option("--grid-size", gridSize, "S", "the matrix parts' side in cells")->check(WholeNumber(5, 30));
    cli.Option("--csv", csv, "FILE", "write the price list as CSV", "a file");
    cli.Option("--text", text, "FILE", "write the price list TAB separated", "a file");
    cli.Option("--html", html, "FILE", "write the price list as an HTML table", "a file");
    cli.Option("--matrix-csv", matrixCsv, "FILE", "write the filling matrix in parts (Img_matrix.csv)", "a file");
    cli.Option("--report-html", reportHtml, "FILE", "write the printed price report's document", "a file");
    cli.Option("--matrix-report-html", matrixReportHtml, "FILE", "write the printed matrix report's document",
               "a file");
    if (auto status = cli.Parse(argc, argv)) return *status;

    // The trailing slash lets the default file names be joined by plain concatenation, so a work
    // folder "w" gives "w/Img_Used.txt".
    if (work.empty()) work = WorkFolder();
    if (work.back() != '/') work += '/';
    if (used.empty()) used = work + "Img_Used.txt";
    if (matrix.empty()) matrix = work + "Img_matrix.txt";
    char sep = ';';
    // "\\t" is the two characters backslash and t, as typed in a shell, and is accepted like TAB.
    // Any other single character is used as is, so "," gives comma-separated files, while "ab" is
    // a usage error.
    if (separator == "TAB" || separator == "\\t") sep = '\t';
    else if (separator.size() == 1) sep = separator[0];
    else return cli.UsageError("--separator takes one character or TAB");

    TPriceInputs in;
    const auto one = ParseNumber(priceOne), pack = ParseNumber(setPrice);
    if (!one) return cli.UsageError("--price-one: \"" + priceOne + "\" is not a number");
    if (!pack) return cli.UsageError("--set-price: \"" + setPrice + "\" is not a number");
    in.PriceOne = *one;
    in.SetPrice = *pack;
    // A set size of 0 or -3 becomes 1, so rounding up to whole sets always works with packs of at
    // least one tile.
    in.SetSize = setSize < 1 ? 1 : setSize;

    auto list = ReadUsedTiles(used);
    if (!list) return cli.Failure("Calculation file not found ! (" + used + ")");
    // Totals are computed from the rows and from the tile count the file states. Types, Min and
    // Max are printed below, and Types and Max also go into the HTML export.
    const TPriceTotals totals = Recalculate(list->Rows, list->TileCount, in);

    // The counted sum adds up the file's own usage counts, and a count that does not parse adds 0.
    // The sum can then be compared with the tile count the file states.
    long long sum = 0;
    for (std::size_t k = 0; k < list->Rows.size(); ++k) {
        const TPriceRow& r = list->Rows[k];
        sum += ParseCount(r.UsedCount).value_or(0);
        std::printf("%4zu  %-28s %8s %8s %12s\n", k + 1, r.Name.c_str(), Trim(r.UsedCount).c_str(),
                    r.RoundCount.c_str(), r.Price.c_str());
    }
    std::printf("Tile count: %s\nCounted: %lld\nTile types: %d\nMIN: %s\nMAX: %s\n", list->TileCount.c_str(), sum,
                totals.Types, totals.Min.c_str(), totals.Max.c_str());

    const TPriceTitles titles;
    // Returns true for an empty path, so an export that was not asked for never breaks the &&
    // chain below. A failed atomic write is reported under "tiles price" and returns false.
    auto write = [&](const std::string& path, const std::string& data) {
        std::string error;
        if (path.empty()) return true;
        if (!WriteFileAtomic(path, data, &error)) {
            Complain("tiles price", Translated("cannot write %s: %s", path.c_str(), TranslateMessage(error).c_str()));
            return false;
        }
        return true;
    };
    // The CSV uses the chosen separator, while --text always uses TAB. Because of the &&, a failed
    // CSV write leaves the text and HTML files unwritten.
    bool ok = write(csv, PriceListText(list->Rows, titles, sep)) && write(text, PriceListText(list->Rows, titles, '\t')) &&
              write(html, PriceListHtml(list->Rows, titles, list->TileCount, totals.Types, totals.Max));
    if (ok && !reportHtml.empty()) {
        TPriceReportInfo info;
        info.TileCount = list->TileCount;
        info.MaxPrice = totals.Max;
        info.SetSize = in.SetSize;
        // The report gets the price texts as the user typed them and the clamped set size, so
        // --set-size 0 is reported as 1.
        info.SetPrice = setPrice;
        info.PriceOne = priceOne;
        ok = write(reportHtml, CellListReportHtml(list->Rows, info));
    }
    // The matrix exports need the image list that numbers the matrix's tiles. It is either the
    // --cells file, with each line trimmed and blank lines skipped, or else each used row's path
    // in list order.
    if (ok && (!matrixCsv.empty() || !matrixReportHtml.empty())) {
        std::vector<std::string> images;
        if (!cells.empty()) {
            // This local file text hides the used-tiles list only inside this block; the else
            // branch below still sees the used rows.
            const TFileText list = ReadWholeFile(cells);
            if (!list) return cli.Failure("cannot read " + cells);
            for (const std::string& l : SplitLines(list.Text))
                if (!Trim(l).empty()) images.push_back(Trim(l));
        } else {
            for (const TPriceRow& r : list->Rows) images.push_back(Trim(r.Path));
        }
        const TFileText matrixText = ReadWholeFile(matrix);
        if (!matrixText) return cli.Failure("no cell matrix: cannot read " + matrix);
        const TFillMatrix m = ParseFillMatrix(matrixText.Text, images);
        // The timestamp is taken from the local clock at export time, and gridSize, checked to lie
        // in 5..30, sets the side of each matrix part in cells.
        ok = write(matrixCsv, FillMatrixCsv(m, sep, gridSize, LocalTimeStamp())) &&
             write(matrixReportHtml, FillGridReportHtml(m, gridSize, int(images.size())));
    }
    return ok ? kExitDone : kExitFailed;
}

// Messages of the calculator go to stderr; an error fails the command. Questions are answered
// Yes so that OK hands the numbers on.
class TCliDialogs : public TScriptedDialogs {
public:
    // Sets failed, so RunCalc returns kExitFailed after the calculation step that showed the
    // error.
    void ShowError(const std::string& text) override {
        Complain("tiles calc", TranslateMessage(text));
        failed = true;
    }
    // Information messages are handled exactly like errors: they are printed to stderr and fail
    // the run.
    void ShowInformation(const std::string& text) override {
        Complain("tiles calc", TranslateMessage(text));
        failed = true;
    }
    // RunCalc reads this after each calculation step. It is never reset, so one message fails the
    // whole run.
    bool failed = false;
};

// Maps a unit name to an item index of the form's unit lists. Codes 0 to 5 keep their value,
// pixels becomes 6, and anything else gives -1, which callers report as an unknown unit. The name
// is looked up with a leading underscore, so "cm" is read as "_cm".
int UnitItem(const std::string& unit) {
    const int code = ReadUnitCode("_" + unit);
    return code == kUnitPixels ? 6 : code >= 0 && code <= 5 ? code : -1;
}

// Every text option is checked before the form is touched, so a malformed value is a usage error.
// After that, the form's own messages decide whether the calculation fails.
int RunCalc(int argc, char** argv) {
    std::string page, width, height, unit = "inch", tile, gap = "no gap", cellW, cellH, cellUnit, paper, mode = "rectangle";
    std::string rows, cols;
    int dpi = 300;
    double aspect = 0;
    bool recommend = false;
    TCommandLine cli("tiles calc", "physical|paper [OPTIONS]",
                     "The mosaic size calculator: tile counts from a physical size, tile and grout (physical), or "
                     "cell counts, pixels and file size from a paper size, cell size and printing DPI (paper).");
    cli.Positional("PAGE", page, "physical or paper")->required();
    cli.Option("--width", width, "LENGTH", "mosaic or paper width (\"10.2\", \"30 cm\", \"1 1/2\")");
    cli.Option("--height", height, "LENGTH", "mosaic or paper height");
    cli.Option("--unit", unit, "UNIT", "unit of the sizes: inch, foot, yard, mm, cm, m, pixels");
    cli.Option("--tile", tile, "LENGTH", "tile size, in --unit unless it names its own (\"3/8''\", \"2 cm\")");
    cli.Option("--gap", gap, "LENGTH", "grout gap, in the tile's unit");
    cli.Option("--mode", mode, "MODE", "filling: rectangle, triangle or circle");
    cli.Option("--rows", rows, "N", "tiles or cells in a row (instead of the width)");
    cli.Option("--cols", cols, "N", "tiles or cells in a column (instead of the height)");
    cli.Option("--cell-width", cellW, "LENGTH", "cell width (paper)");
    cli.Option("--cell-height", cellH, "LENGTH", "cell height (paper; the cell width when not given)");
    cli.Option("--cell-unit", cellUnit, "UNIT", "unit of the cell size (that of --unit)");
    cli.Option("--dpi", dpi, "N", "printing resolution, one of the list");
    cli.Option("--paper", paper, "NAME", "a preset paper: \"A4 - landscape\", \"Letter - portrait\", ...");
    cli.Option("--aspect", aspect, "A", "the source picture's width / height, kept by --paper");
    cli.Flag("--recommend-dpi", recommend, "choose the DPI for the paper size");
    if (auto status = cli.Parse(argc, argv)) return *status;
    if (page != "physical" && page != "paper") return cli.UsageError("PAGE is physical or paper");
    // A length or a count that is no number is a usage error, not a failed calculation.
    const std::pair<const char*, const std::string*> lengths[] = {
        {"--width", &width}, {"--height", &height}, {"--tile", &tile}, {"--cell-width", &cellW}, {"--cell-height", &cellH}};
    for (const auto& [name, value] : lengths)
        if (!value->empty() && !IsLengthText(*value))
            return cli.UsageError(std::string(name) + ": \"" + *value + "\" is not a length");
    if (gap != "no gap" && !IsLengthText(gap)) return cli.UsageError("--gap: \"" + gap + "\" is not a length");
    // Only digits pass, so "-3", "1.5" and " 4" are refused; an empty value means the count was
    // not given.
    for (const auto& [name, value] : {std::pair{"--rows", &rows}, std::pair{"--cols", &cols}})
        if (!value->empty() && value->find_first_not_of("0123456789") != std::string::npos)
            return cli.UsageError(std::string(name) + ": \"" + *value + "\" is not a whole number");

    TCliDialogs dialogs;
    // Any question the form asks is answered Yes without input.
    dialogs.DefaultYesNo = true;
    TfmCalculator calc(dialogs);
    TCalculatorResult result;
    bool applied = false;
    calc.OnApply = [&](const TCalculatorResult& r) {
        result = r;
        applied = true;
    };
    calc.Show();
    const int item = UnitItem(unit);
    if (item < 0) return cli.UsageError("--unit: unknown unit \"" + unit + "\"");
    const int cellItem = cellUnit.empty() ? item : UnitItem(cellUnit);
    if (cellItem < 0) return cli.UsageError("--cell-unit: unknown unit \"" + cellUnit + "\"");

    if (page == "physical") {
        calc.ShowPage(false);
        // Item 6 is pixels, which only the paper page offers, so --unit pixels is refused for a
        // physical calculation.
        if (item > 5) return cli.UsageError("the physical page has no pixels");
        calc.cbMeasure1.SetItemIndex(item);
        calc.cbMeasure3.SetItemIndex(item);
        calc.eWidth.SetText(width);
        calc.eHeight.SetText(height);
        calc.cbTile.SetText(tile);
        calc.cbGap.SetText(gap);
        calc.eRow.SetText(rows);
        calc.eCol.SetText(cols);
        // Any other mode text gives -1 and a usage error; "square", for example, is refused.
        const int m = mode == "rectangle" ? 0 : mode == "triangle" ? 1 : mode == "circle" ? 2 : -1;
        if (m < 0) return cli.UsageError("--mode is rectangle, triangle or circle");
        calc.rgType.SetItemIndex(m);
        calc.CalculatePhysical();
        // The results are read back from the form's own fields, which the calculation has just
        // filled.
        if (dialogs.failed) return kExitFailed;
        std::printf("Tiles in row: %s\nTiles in column: %s\nTotal tiles: %s\nWidth: %s %s\nHeight: %s %s\n",
                    calc.eRow.Text().c_str(), calc.eCol.Text().c_str(), calc.eTotal.Text().c_str(),
                    calc.eWidth.Text().c_str(), calc.cbMeasure1.SelectedText().c_str(), calc.eHeight.Text().c_str(),
                    calc.cbMeasure2.SelectedText().c_str());
        return kExitDone;
    }

    calc.ShowPage(true);
    calc.Messages = false; // quiet while the fields are filled
    const std::string dpiText = std::to_string(dpi) + " DPI";
    calc.cbSelectDPI.SetText(dpiText);
    // The check relies on the selected entry differing from the typed text when the value is not
    // in the list. For example, --dpi 250 is refused unless "250 DPI" is offered.
    if (calc.cbSelectDPI.SelectedText() != dpiText) return cli.UsageError("--dpi: " + dpiText + " is not offered");
    calc.cbMeasure5.SetItemIndex(item);
    calc.cbMeasure7.SetItemIndex(cellItem);
    // A positive aspect fixes the source picture's proportions; 0, the default, leaves the fixing
    // box unchecked.
    if (aspect > 0) calc.SetSourceAspect(aspect);
    calc.cbFixSource2.SetChecked(aspect > 0);
    if (!paper.empty()) {
        const auto& items = calc.cbPredefPaperSize.Items();
        int index = -1;
        // If a name appeared twice, the last match would be selected. A preset paper takes the
        // place of --width and --height, which are then not passed to the form.
        for (int i = 0; i < int(items.size()); ++i)
            if (items[std::size_t(i)] == paper) index = i;
        if (index < 0) return cli.UsageError("--paper: unknown paper \"" + paper + "\"");
        calc.cbPredefPaperSize.SetItemIndex(index);
    } else {
        calc.eWidth2.SetText(width);
        calc.eHeight2.SetText(height);
    }
    calc.cbTileWidth2.SetText(cellW);
    // Cells are square unless a height is given: --cell-width 5 alone sets both sides to 5.
    calc.cbTileHeight2.SetText(cellH.empty() ? cellW : cellH);
    calc.eRow2.SetText(rows);
    calc.eCol2.SetText(cols);
    // Messages are turned back on before RecommendDpi and CalculatePaper, so the problems those
    // steps report reach TCliDialogs and fail the run.
    calc.Messages = true;
    if (recommend) calc.RecommendDpi();
    if (dialogs.failed) return kExitFailed;
    calc.CalculatePaper();
    if (dialogs.failed) return kExitFailed;
    std::printf("DPI: %s\nPaper: %s x %s %s\nCell: %s x %s %s\nCells in row: %s\nCells in column: %s\nTotal cells: %s\n"
                "Cell pixels: %s x %s\nPicture pixels: %s x %s\nFile size: %s\n",
                calc.cbSelectDPI.SelectedText().c_str(), calc.eWidth2.Text().c_str(), calc.eHeight2.Text().c_str(),
                calc.cbMeasure5.SelectedText().c_str(), calc.cbTileWidth2.Text().c_str(),
                calc.cbTileHeight2.Text().c_str(), calc.cbMeasure7.SelectedText().c_str(), calc.eRow2.Text().c_str(),
                calc.eCol2.Text().c_str(), calc.eTotal2.Caption().c_str(), calc.lCellWidth.Caption().c_str(),
                calc.lCelHeight.Caption().c_str(), calc.lPixelW.Caption().c_str(), calc.lPixelH.Caption().c_str(),
                calc.lFileSize.Caption().c_str());
    // A visible DPI warning label on the form is passed on as a line of advice, and the run still
    // succeeds.
    if (calc.lDPIe.Visible()) std::printf("Decrease DPI value\n");
    return kExitDone;
}

} // namespace

int RunTiles(int argc, char** argv) {
    const std::string what = argc >= 2 ? argv[1] : "";
    // Passing argv + 1 makes the subcommand name the argv[0] of its own parser, so "tiles price
    // --work D" is parsed as "price --work D".
    if (what == "price") return RunPrice(argc - 1, argv + 1);
    if (what == "calc") return RunCalc(argc - 1, argv + 1);
    const bool help = what == "--help" || what == "-h";
    std::fprintf(help ? stdout : stderr,
                 "usage: tessarion-cli tiles price [OPTIONS]\n"
                 "         tile counts and prices of the last render, exports\n"
                 "       tessarion-cli tiles calc physical|paper [OPTIONS]\n"
                 "         the mosaic size calculator\n");
    if (help) {
        // Both parts' options, so that one help shows everything the command takes.
        char price[] = "price", calc[] = "calc", flag[] = "--help";
        char* priceArgs[] = {price, flag, nullptr};
        char* calcArgs[] = {calc, flag, nullptr};
        std::printf("\n");
        RunPrice(2, priceArgs);
        std::printf("\n");
        RunCalc(2, calcArgs);
    }
    // A missing or unknown subcommand prints the usage to stderr and returns kExitUsage.
    return help ? kExitDone : kExitUsage;
}

} // namespace tess::cli
