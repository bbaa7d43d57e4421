/*
 * Shows what the tiles listed in "Img_Used.txt" in the tile report folder cost, and offers the
 * tools that change that list and export it. LoadTable reads the list into rows_ and tileCount_.
 * Recalculate, the three price fields' live updates and ExitField turn the fields into
 * TPriceInputs, store tess::Recalculate's totals in totals_ and refill the grid and the labels.
 * The grid drawing, the exports and the reports all read these three members. RenderAgain, which
 * Optimize and RemoveSelected end in, renders through the host and then reloads the list, so the
 * table follows the new render.
 */
#include "windows/tools/fm_Price.h"

#include "windows/tools/TileCommands.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "base/Translate.h"
#include "base/WorkFolder.h"
#include "base/ImageFormats.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace tess {

namespace {

// The one test of a number used by the live update, Recalculate and ExitField, so all three accept
// the same texts.
bool IsNumber(const std::string& s) { return ParseNumber(s).has_value(); }

} // namespace

// Each submenu item is added to a parent reference that is initialised just before it; the members
// are declared in this same order, which keeps every parent built before its children.
TfmPrice::TfmPrice(TTileHost host)
    : TForm("fmPrice"), miSavePriceList(Menu.Add("miSavePriceList", "&Save price list")),
      miPriceReport(miSavePriceList.Add("miPriceReport", "Standard report")),
      miPriceCsv(miSavePriceList.Add("miPriceCsv", "CSV file")),
      miPriceHtml(miSavePriceList.Add("miPriceHtml", "HTML file")),
      miPriceText(miSavePriceList.Add("miPriceText", "Text file")),
      miFillingMatrix(Menu.Add("miFillingMatrix", "&Filling matrix")),
      miMatrixReport(miFillingMatrix.Add("miMatrixReport", "Standard report")),
      miMatrixCsv(miFillingMatrix.Add("miMatrixCsv", "CSV file")), host_(std::move(host)) {
    SetCaption("Price calculation");

    ePriceOne.SetCaption("Price for one tile");
    ePriceOne.SetText("0.03");
    eMinimal.SetCaption("Minimal set for tile type");
    eMinimal.SetText("50");
    ePrice100.SetCaption("Price for minimal set");
    ePrice100.SetText("2.0");
    Add(ePriceOne, {"", "Prices", 0});
    Add(eMinimal, {"", "Prices", 0});
    Add(ePrice100, {"", "Prices", 0});
    bRecalculate.SetCaption("Recalculate");
    Add(bRecalculate, {"", "Prices", 0});
    // A valid number recalculates at once; the message waits until the field is left.
    for (TEdit* e : {&ePriceOne, &eMinimal, &ePrice100})
        e->OnChange = [this] {
            // All three fields are tested, not only the edited one, because Inputs falls back to a
            // default for a bad field and would compute totals from a value that is not shown.
            if (IsNumber(ePriceOne.Text()) && IsNumber(eMinimal.Text()) && IsNumber(ePrice100.Text())) {
                totals_ = tess::Recalculate(rows_, tileCount_, Inputs());
                FillGrid();
            }
        };

    // FillGrid fills the columns in this order and DrawCell reads them by index: column 1 is the
    // used count that sets the emphasis, column 4 the picture path drawn with the name.
    const char* titles[5] = {"Tile Name", "Used count  ", "Round count  ", "Price  ", "File Name  "};
    const int widths[5] = {280, 80, 80, 80, 500};
    StringGrid.SetColCount(5);
    for (int c = 0; c < 5; ++c) {
        StringGrid.SetCell(c, 0, titles[c]);
        StringGrid.SetColWidth(c, widths[c]);
    }
    StringGrid.OnDrawCell = [this](int col, int row) { return DrawCell(col, row); };
    Add(StringGrid, {"", "Tiles"});
    StringGrid.Grow = TGrow::Both;

    lTileCount.SetCaption("Tile count: 0");
    lSum2.SetCaption("MIN: $0.00");
    lSum.SetCaption("MAX: $0.00");
    lTypes.SetCaption("Tile types: 0");
    for (TLabel* l : {&lTileCount, &lSum2, &lSum, &lTypes}) Add(*l, {"", "Result", 0});

    bOptimize.SetCaption("Optimize");
    bOptimize.SetHint("Drop the tiles used fewer than 4 times and render again");
    bRemoveSelected.SetCaption("Remove selected tile");
    bRenderAgain.SetCaption("Render again");
    bShowMosaic.SetCaption("Show mosaic");
    bFillingGrid.SetCaption("Filling grid");
    bImageList.SetCaption("Image list");
    bZoomIn.SetCaption("+");
    bZoomIn.SetHint("Taller rows");
    bZoomOut.SetCaption("-");
    bZoomOut.SetHint("Lower rows");
    cbCellID.SetCaption("Display cell ID in mosaic");
    for (TControl* c : std::initializer_list<TControl*>{&bOptimize, &bRemoveSelected, &bRenderAgain, &bShowMosaic,
                                                        &bFillingGrid, &bImageList, &bZoomIn, &bZoomOut})
        Add(*c, {"", "Tools", 0});
    Add(cbCellID, {"", "Tools", 1});
    bClose.SetCaption("Close");
    Add(bClose);

    bRecalculate.OnClick = [this] { Recalculate(); };
    bOptimize.OnClick = [this] { Optimize(); };
    bRemoveSelected.OnClick = [this] { RemoveSelected(); };
    bRenderAgain.OnClick = [this] { RenderAgain(); };
    bShowMosaic.OnClick = [this] {
        if (host_.ShowMosaic) host_.ShowMosaic();
    };
    bFillingGrid.OnClick = [this] {
        if (host_.ShowFillingGrid) host_.ShowFillingGrid();
    };
    bImageList.OnClick = [this] {
        if (host_.ShowImageList) host_.ShowImageList();
    };
    bZoomIn.OnClick = [this] { Zoom(+6); };
    bZoomOut.OnClick = [this] { Zoom(-6); };
    cbCellID.OnClick = [this] {
        if (host_.SetCellIdStamp) host_.SetCellIdStamp(cbCellID.Checked());
    };
    bClose.OnClick = [this] { Close(); };

    miPriceReport.OnClick = [this] { PriceReport(); };
    miPriceCsv.OnClick = [this] { SavePriceList(TExport::Csv); };
    miPriceHtml.OnClick = [this] { SavePriceList(TExport::Html); };
    miPriceText.OnClick = [this] { SavePriceList(TExport::Text); };
    miMatrixReport.OnClick = [this] { MatrixReport(); };
    miMatrixCsv.OnClick = [this] { ExportMatrixCsv(); };
}

// Each showing takes the host's current stamp setting and reloads the list from disk, so a render
// done while the window was hidden shows up.
void TfmPrice::FormShow() {
    if (host_.CellIdStamp) cbCellID.SetChecked(host_.CellIdStamp());
    LoadTable();
}

std::string TfmPrice::Folder() const { return TileReportFolder(host_); }

void TfmPrice::Message(const std::string& text) {
    if (host_.Dialogs) host_.Dialogs->ShowInformation(text);
}

TPriceInputs TfmPrice::Inputs() const {
    TPriceInputs in;
    in.PriceOne = ParseNumber(ePriceOne.Text()).value_or(0);
    const double set = ParseNumber(eMinimal.Text()).value_or(1);
    // Worked values for the set size: "0" or "-3" gives 1, "2.7" gives 2, "5e10" is capped at
    // 1000000000, and text that is not a number gives 1. A price that is not a number counts as 0.
    in.SetSize = set < 1 ? 1 : set > 1e9 ? 1000000000 : int(set);
    in.SetPrice = ParseNumber(ePrice100.Text()).value_or(0);
    return in;
}

bool TfmPrice::LoadTable() {
    std::optional<TUsedTiles> read = ReadUsedTiles(Folder() + "Img_Used.txt");
    if (!read) {
        Message("Calculation file not found !");
        return false;
    }
    TUsedTiles& used = *read;
    // A list of three lines or fewer holds no rows and leaves the table as it was.
    if (!used.Rows.empty() || !used.TileCount.empty()) {
        rows_ = std::move(used.Rows);
        tileCount_ = used.TileCount;
    }
    // The rows are already replaced here, so when a price field is not a number the result is
    // false and the grid keeps showing the old rows until a later recalculation succeeds.
    return Recalculate();
}

bool TfmPrice::Recalculate() {
    // The first bad field, checked in the order price per tile, set size, set price, gets the
    // focus; totals and grid stay as they were.
    for (TEdit* e : {&ePriceOne, &eMinimal, &ePrice100})
        if (!IsNumber(e->Text())) {
            if (host_.Dialogs) host_.Dialogs->ShowError("Please correct value");
            ActiveControl = e;
            return false;
        }
    totals_ = tess::Recalculate(rows_, tileCount_, Inputs());
    FillGrid();
    return true;
}

bool TfmPrice::ExitField(TEdit& field) {
    if (&field == &eMinimal) {
        const auto v = ParseNumber(field.Text());
        // Only the set size is corrected: "0" or "-2" becomes "1", while a zero or negative price
        // is kept as typed.
        if (v && *v <= 0) field.SetText("1");
    }
    if (!IsNumber(field.Text())) {
        if (host_.Dialogs) host_.Dialogs->ShowError("Please correct value");
        ActiveControl = &field;
        return false;
    }
    // This checks all three fields again, so leaving a good field while another is bad still
    // reports the other one.
    return Recalculate();
}

void TfmPrice::FillGrid() {
    std::vector<std::vector<std::string>> cells;
    cells.reserve(rows_.size());
    // One grid row per entry in rows_, in the same order; RemoveSelected relies on grid row r
    // being rows_[r - 1].
    for (const TPriceRow& r : rows_) cells.push_back({r.Name, r.UsedCount, r.RoundCount, r.Price, r.Path});
    StringGrid.SetRows(cells);
    lTileCount.SetCaption(TranslateMessage("Tile count:") + " " + tileCount_);
    lSum2.SetCaption("MIN: " + totals_.Min);
    lSum.SetCaption("MAX: " + totals_.Max);
    lTypes.SetCaption(TranslateMessage("Tile types:") + " " + std::to_string(totals_.Types));
}

TGridCellStyle TfmPrice::DrawCell(int col, int row) const {
    TGridCellStyle s;
    if (row == 0) {
        s.Text = StringGrid.Cell(col, 0);
        s.Bold = true;
        s.Align = col >= 1 && col <= 3 ? TCellAlign::Right : TCellAlign::Left;
        return s;
    }
    const std::string& text = StringGrid.Cell(col, row);
    // A count of 1 to 3 (the range under the four uses that Optimize drops) makes the numeric
    // cells bold, and a count of 0 colours them; a count that does not parse leaves them plain.
    const auto count = ParseCount(StringGrid.Cell(1, row));
    if (col == 0) {
        // Row 3 with the name "Red" shows "3. Red". One leading space on the path is dropped for
        // the picture, so " tiles/a.png" loads "tiles/a.png".
        s.Text = std::to_string(row) + ". " + text;
        const std::string& path = StringGrid.Cell(4, row);
        s.Picture = path.empty() || path[0] != ' ' ? path : path.substr(1);
        return s;
    }
    s.Text = text;
    if (col >= 1 && col <= 3) {
        s.Align = TCellAlign::Right;
        if (count && *count >= 1 && *count <= 3) s.Bold = true;
        if (count && *count == 0) s.Color = 0x008000;
    }
    return s;
}

void TfmPrice::Zoom(int step) {
    // Each step changes the height by 6. From 50, one step up gives 56 and is kept, but from 56
    // the result would be 62 and is refused. From 20, one step down gives 14, but from 14 it would
    // be 8 and is refused.
    const int h = StringGrid.DefaultRowHeight() + step;
    if (step > 0 && h > 56) return;
    if (step < 0 && h < 14) return;
    StringGrid.SetDefaultRowHeight(h);
}

void TfmPrice::Optimize() {
    // Renders again only when OptimizeTiles reports that it removed something.
    if (OptimizeTiles(host_, rows_) > 0) RenderAgain();
}

void TfmPrice::RemoveSelected() {
    const int top = StringGrid.SelectionTop(), bottom = StringGrid.SelectionBottom();
    // Below 1 means the header row or no selection. Rows past the end of rows_ are cut off, and
    // the mosaic is rendered again even when no path is left.
    if (top < 1) return;
    std::vector<std::string> paths;
    for (int row = top; row <= bottom && std::size_t(row) <= rows_.size(); ++row)
        paths.push_back(rows_[std::size_t(row - 1)].ListPath());
    RemoveTiles(host_, paths);
    RenderAgain();
}

void TfmPrice::RenderAgain() {
    if (host_.Render) host_.Render();
    LoadTable();
}

std::string TfmPrice::SavePriceList(TExport kind) {
    // Without a dialogs service nothing is asked or written, and the result is empty.
    if (!host_.Dialogs) return {};
    TFileDialogOptions o;
    o.Title = "Save price list";
    o.InitialDir = Folder();
    switch (kind) {
    case TExport::Text:
        o.Filter = "Text files TAB separated (*.txt)|*.txt";
        o.FileName = "Mosaic price.txt";
        break;
    case TExport::Csv:
        o.Filter = "Text CSV  (*.csv)|*.csv";
        o.FileName = "Mosaic price.csv";
        break;
    case TExport::Html:
        o.Filter = "HTML table (*.html)|*.html";
        o.FileName = "Mosaic price.html";
        break;
    }
    auto chosen = host_.Dialogs->SaveFile(o);
    if (!chosen || chosen->empty()) return {};
    std::string path = *chosen;
    const std::string ext = LowerFileExtension(path);
    const char* want = kind == TExport::Text ? ".txt" : kind == TExport::Csv ? ".csv" : ".html";
    // Only a missing extension gets the kind's own: "prices" becomes "prices.csv". HTML turns any
    // other extension into ".html" ("prices.txt" becomes "prices.html") but keeps ".htm". Text and
    // CSV keep whatever extension was typed.
    if (ext.empty())
        path += want;
    else if (kind == TExport::Html && ext != ".htm" && ext != ".html")
        path = path.substr(0, path.size() - ext.size()) + ".html";

    TPriceTitles titles;
    std::string text;
    if (kind == TExport::Html)
        text = PriceListHtml(rows_, titles, tileCount_, totals_.Types, totals_.Max);
    else
        text = PriceListText(rows_, titles,
                             kind == TExport::Text ? '\t' : (host_.Separator ? host_.Separator() : ';'));
    std::string error;
    // On failure the error is logged and shown, nothing is opened, and the empty result tells the
    // caller that nothing was saved.
    if (!WriteFileAtomic(path, text, &error)) {
        LogError("SavePriceList", error);
        host_.Dialogs->ShowError("Cannot write " + path + ": " + error);
        return {};
    }
    if (host_.Open) host_.Open(path);
    return path;
}

std::string TfmPrice::PriceReportHtml() const {
    TPriceReportInfo info;
    info.TileCount = tileCount_;
    info.MaxPrice = totals_.Max;
    // The set size is the capped number from Inputs, while the two prices go in as the raw field
    // texts.
    info.SetSize = Inputs().SetSize;
    info.SetPrice = ePrice100.Text();
    info.PriceOne = ePriceOne.Text();
    info.SourceFile = host_.SourceFile ? host_.SourceFile() : std::string();
    return CellListReportHtml(rows_, info);
}

void TfmPrice::PriceReport() {
    if (host_.PrintReport) host_.PrintReport("Tile price list", PriceReportHtml());
}

std::string TfmPrice::MatrixReportHtml() const { return FillingMatrixReportHtml(host_); }

void TfmPrice::MatrixReport() { PrintFillingMatrix(host_); }

std::string TfmPrice::ExportMatrixCsv() { return ExportFillingMatrixCsv(host_); }

} // namespace tess
