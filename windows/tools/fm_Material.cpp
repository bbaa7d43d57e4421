/*
 * Keeps a five-column grid with one row per cell image of the host's list (name, use flag,
 * priority text, priority bar, path), with row 0 holding the titles. FormShow rebuilds the grid
 * with defaults when the list changed or MarkStale was called. Optimize and RemoveSelected change
 * the host's list and then call FollowList, which keeps the surviving rows' settings before
 * rendering again. Matching reads the table through IsDefault, PriorityOfRow and PriorityOfFile,
 * all based on RowPriority. ApplyTo places a pointer to this window in the mosaic's context, so
 * the window has to outlive the renders that use it.
 */
#include "windows/tools/fm_Material.h"

#include "base/Translate.h"
#include "base/WorkFolder.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "tiles/PriceList.h"
#include "windows/tools/TileCommands.h"
#include "base/Paths.h"

#include <algorithm>

namespace tess {

const std::vector<std::string>& TfmMaterial::PriorityItems() {
    static const std::vector<std::string> items = {"100", "95", "90", "85", "80", "75", "70", "65",
                                                   "60",  "55", "50", "45", "50", "45", "40", "35",
                                                   "30",  "25", "20", "15", "10", "5"};
    return items;
}

TfmMaterial::TfmMaterial(TTileHost host)
    : TForm("fmMaterial"), miFillingMatrix(Menu.Add("miFillingMatrix", "&Filling matrix")),
      miMatrixReport(miFillingMatrix.Add("miMatrixReport", "Standard report")),
      miMatrixCsv(miFillingMatrix.Add("miMatrixCsv", "CSV file")), host_(std::move(host)) {
    SetCaption("Material editor");
    const char* titles[5] = {"Tile Name", "Use tile  ", "Priority in %  ", "Priority graph  ", "File Name  "};
    const int widths[5] = {250, 50, 60, 100, 500};
    StringGrid.SetColCount(5);
    for (int c = 0; c < 5; ++c) {
        StringGrid.SetCell(c, 0, titles[c]);
        StringGrid.SetColWidth(c, widths[c]);
    }
    // Column 2 offers these texts as its pick list; a choice arrives through OnPick at
    // ChoosePriority.
    StringGrid.PickList(2) = PriorityItems();
    StringGrid.OnDrawCell = [this](int col, int row) { return DrawCell(col, row); };
    StringGrid.OnClick = [this](int col, int row) { CellClick(col, row); };
    StringGrid.OnPick = [this](int, int row, const std::string& text) { ChoosePriority(row, text); };
    // A double click on the name or path column of a data row opens the file, but only when it
    // exists on disk.
    StringGrid.OnDblClick = [this](int col, int row) {
        if ((col == 0 || col == 4) && row >= 1 && host_.Open) {
            const std::string& path = StringGrid.Cell(4, row);
            if (FileExists(path)) host_.Open(path);
        }
    };
    Add(StringGrid, {"", "Tiles"});
    StringGrid.Grow = TGrow::Both;

    lTileCount.SetCaption("Tiles count: 0");
    lSum.SetCaption("Used tiles: 0");
    Add(lTileCount, {"", "Result", 0});
    Add(lSum, {"", "Result", 0});

    bUseAll.SetCaption("Use all");
    bUnuseAll.SetCaption("Unuse all");
    bAll100.SetCaption("All 100%");
    bAllAsActive.SetCaption("All as active");
    bAllAsActive.SetHint("Give every tile the priority of the selected row");
    for (TButton* b : {&bUseAll, &bUnuseAll, &bAll100, &bAllAsActive}) Add(*b, {"", "Set", 0});
    bOptimize.SetCaption("Optimize");
    bOptimize.SetHint("Drop the tiles used fewer than 4 times and render again");
    bRemoveSelected.SetCaption("Remove selected tile");
    bRenderAgain.SetCaption("Render again");
    bShowMosaic.SetCaption("Show mosaic");
    bFillingGrid.SetCaption("Filling grid");
    bZoomIn.SetCaption("+");
    bZoomOut.SetCaption("-");
    cbCellID.SetCaption("Display cell ID in mosaic");
    for (TControl* c : std::initializer_list<TControl*>{&bOptimize, &bRemoveSelected, &bRenderAgain, &bShowMosaic,
                                                        &bFillingGrid, &bZoomIn, &bZoomOut})
        Add(*c, {"", "Tools", 0});
    Add(cbCellID, {"", "Tools", 1});
    bClose.SetCaption("Close");
    Add(bClose);

    bUseAll.OnClick = [this] { UseAll(true); };
    bUnuseAll.OnClick = [this] { UseAll(false); };
    bAll100.OnClick = [this] { All100(); };
    bAllAsActive.OnClick = [this] { AllAsActive(); };
    bOptimize.OnClick = [this] { Optimize(); };
    bRemoveSelected.OnClick = [this] { RemoveSelected(); };
    bRenderAgain.OnClick = [this] { RenderAgain(); };
    bShowMosaic.OnClick = [this] {
        if (host_.ShowMosaic) host_.ShowMosaic();
    };
    bFillingGrid.OnClick = [this] {
        if (host_.ShowFillingGrid) host_.ShowFillingGrid();
    };
    bZoomIn.OnClick = [this] { Zoom(+6); };
    bZoomOut.OnClick = [this] { Zoom(-6); };
    cbCellID.OnClick = [this] {
        if (host_.SetCellIdStamp) host_.SetCellIdStamp(cbCellID.Checked());
    };
    bClose.OnClick = [this] { Close(); };
    miMatrixReport.OnClick = [this] { PrintFillingMatrix(host_); };
    miMatrixCsv.OnClick = [this] { ExportFillingMatrixCsv(host_); };
}

void TfmMaterial::FormShow() {
    // A changed cell image list makes the table stale; the user's settings stay otherwise.
    const std::vector<std::string> files = host_.CellImages ? host_.CellImages() : std::vector<std::string>{};
    // The table counts as current when it has one row per file, in the same order, with matching
    // paths. Rebuild discards every use and priority setting, so it runs only when needed.
    bool same = int(files.size()) == StringGrid.RowCount() - 1;
    for (std::size_t i = 0; same && i < files.size(); ++i) same = StringGrid.Cell(4, int(i) + 1) == files[i];
    if (stale_ || !same) Rebuild();
    // The checkbox is reloaded from the host each time, so it follows changes made elsewhere.
    if (host_.CellIdStamp) cbCellID.SetChecked(host_.CellIdStamp());
}

void TfmMaterial::Rebuild() {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> files = host_.CellImages ? host_.CellImages() : std::vector<std::string>{};
    // Each new row is marked used ("1") at priority "100". The bar column stays empty because
    // DrawCell draws it from the priority.
    for (const std::string& f : files) rows.push_back({StemOf(f), "1", "100", "", f});
    StringGrid.SetRows(rows);
    stale_ = false;
    Recount();
}

void TfmMaterial::FollowList() {
    const std::vector<std::string> files = host_.CellImages ? host_.CellImages() : std::vector<std::string>{};
    // Matched from the end: a list drops the first of equal names, so the later rows are the
    // ones that stay.
    std::vector<std::vector<std::string>> rows(files.size());
    // Example: old rows a, b, a and a new list b, a. For i = 1 (a), the search starts at row 3 and
    // matches it, so old becomes 2. For i = 0 (b), row 2 matches. The new a therefore keeps row
    // 3's settings. Because the search only moves upward, the rows keep their order, and a file
    // that is not found gets the defaults.
    int old = StringGrid.RowCount() - 1;
    for (int i = int(files.size()) - 1; i >= 0; --i) {
        const std::string& f = files[std::size_t(i)];
        int match = old;
        while (match >= 1 && StringGrid.Cell(4, match) != f) --match;
        if (match >= 1) {
            rows[std::size_t(i)] = {StemOf(f), StringGrid.Cell(1, match), StringGrid.Cell(2, match), "", f};
            old = match - 1;
        } else {
            rows[std::size_t(i)] = {StemOf(f), "1", "100", "", f};
        }
    }
    StringGrid.SetRows(rows);
    stale_ = false;
    Recount();
}

void TfmMaterial::Optimize() {
    // The last render's report of used tiles is required. Without it, the user is told and nothing
    // changes.
    const std::optional<TUsedTiles> used = ReadUsedTiles(TileReportFolder(host_) + "Img_Used.txt");
    if (!used) {
        if (host_.Dialogs) host_.Dialogs->ShowInformation("Calculation file not found !");
        return;
    }
    // When OptimizeTiles returns 0, the table and the last render are both left as they are.
    if (OptimizeTiles(host_, used->Rows) == 0) return;
    FollowList();
    RenderAgain();
}

void TfmMaterial::RemoveSelected() {
    const int top = StringGrid.SelectionTop(), bottom = StringGrid.SelectionBottom();
    // A top below 1 means the header or no selection, and nothing is removed. Rows past the last
    // one are ignored.
    if (top < 1) return;
    std::vector<std::string> paths;
    for (int row = top; row <= bottom && row < StringGrid.RowCount(); ++row) paths.push_back(StringGrid.Cell(4, row));
    RemoveTiles(host_, paths);
    FollowList();
    RenderAgain();
}

void TfmMaterial::RenderAgain() {
    if (host_.Render) host_.Render();
}

void TfmMaterial::Recount() {
    // The header row is not counted.
    lTileCount.SetCaption(TranslateMessage("Tiles count:") + " " + std::to_string(StringGrid.RowCount() - 1));
    lSum.SetCaption(TranslateMessage("Used tiles:") + " " + std::to_string(UsedTiles()));
    StringGrid.Invalidate();
}

int TfmMaterial::UsedTiles() const {
    int n = 0;
    for (int r = 1; r < StringGrid.RowCount(); ++r)
        if (auto v = ParseNumber(StringGrid.Cell(1, r)); v && *v > 0) ++n;
    return n;
}

void TfmMaterial::CellClick(int col, int row) {
    if (row < 1 || row >= StringGrid.RowCount()) return;
    StringGrid.Select(row, row);
    // A click on the use column toggles it: "0" becomes used, and any other text becomes unused.
    if (col == 1) SetUse(row, StringGrid.Cell(1, row) == "0");
}

void TfmMaterial::SetUse(int row, bool used) {
    StringGrid.SetCell(1, row, used ? "1" : "0");
    Recount();
}

void TfmMaterial::ChoosePriority(int row, const std::string& text) {
    if (row < 1 || row >= StringGrid.RowCount()) return;
    StringGrid.SetCell(2, row, text);
    Recount();
}

void TfmMaterial::UseAll(bool used) {
    for (int r = 1; r < StringGrid.RowCount(); ++r) StringGrid.SetCell(1, r, used ? "1" : "0");
    Recount();
}

void TfmMaterial::All100() {
    for (int r = 1; r < StringGrid.RowCount(); ++r) StringGrid.SetCell(2, r, "100");
    Recount();
}

void TfmMaterial::AllAsActive() {
    const int active = StringGrid.Row();
    if (active < 1) return;
    const std::string p = StringGrid.Cell(2, active);
    for (int r = 1; r < StringGrid.RowCount(); ++r) StringGrid.SetCell(2, r, p);
    Recount();
}

void TfmMaterial::Zoom(int step) {
    const int h = StringGrid.DefaultRowHeight() + step;
    // Heights change in steps of 6 within 14 to 56. For example, 50 + 6 = 56 is accepted, but 56 +
    // 6 = 62 is refused and the height stays as it was.
    if ((step > 0 && h > 56) || (step < 0 && h < 14)) return;
    StringGrid.SetDefaultRowHeight(h);
}

// Out-of-range rows, unused rows and unparsable priorities all give 0. Parsed values are clamped,
// so "150" gives 100.
int TfmMaterial::RowPriority(int row) const {
    if (row < 1 || row >= StringGrid.RowCount()) return 0;
    if (StringGrid.Cell(1, row) == "0") return 0;
    const auto p = ParseCount(StringGrid.Cell(2, row));
    if (!p) return 0;
    return int(std::clamp<long long>(*p, 0, 100));
}

bool TfmMaterial::IsDefault() const {
    // With fewer than three rows (one tile or none), the table is always default, and both
    // priority queries return 0.
    if (StringGrid.RowCount() < 3) return true;
    for (int r = 1; r < StringGrid.RowCount(); ++r)
        if (StringGrid.Cell(2, r) != "100" || StringGrid.Cell(1, r) != "1") return false;
    return true;
}

int TfmMaterial::PriorityOfRow(int fileIndex) const {
    if (StringGrid.RowCount() < 3) return 0;
    // fileIndex counts from 0 in the host's list, and row 1 is its first entry.
    return RowPriority(fileIndex + 1);
}

int TfmMaterial::PriorityOfFile(const std::string& path) const {
    if (StringGrid.RowCount() < 3) return 0;
    int found = -1;
    // The last row with the path wins, the same rule FollowList uses for files listed twice.
    for (int r = 1; r < StringGrid.RowCount(); ++r)
        if (StringGrid.Cell(4, r) == path) found = r;
    return found < 0 ? 0 : RowPriority(found);
}

void TfmMaterial::ApplyTo(TMosaic& mosaic) {
    // Priorities are switched on only when some row differs from "used at 100".
    mosaic.UsedCellPriority = !IsDefault();
    mosaic.Context().MaterialPriorities = this;
}

TGridCellStyle TfmMaterial::DrawCell(int col, int row) const {
    TGridCellStyle s;
    if (row == 0) {
        s.Text = StringGrid.Cell(col, 0);
        s.Bold = true;
        return s;
    }
    // Unused rows draw their name, priority and bar in red, with a bar of 0.
    const bool unused = StringGrid.Cell(1, row) == "0";
    const std::uint32_t red = 0xC00000;
    switch (col) {
    case 0:
        // The name gets its 1-based row number in front, and the path cell supplies the thumbnail.
        s.Text = std::to_string(row) + ". " + StringGrid.Cell(0, row);
        s.Picture = StringGrid.Cell(4, row);
        break;
    case 1: s.Mark = unused ? TCellMark::No : TCellMark::Yes; break;
    case 2:
        s.Text = StringGrid.Cell(2, row);
        s.Align = TCellAlign::Right;
        break;
    case 3: s.Bar = unused ? 0 : RowPriority(row); break;
    default: s.Text = StringGrid.Cell(col, row);
    }
    if (unused && (col == 0 || col == 2 || col == 3)) s.Color = red;
    return s;
}

} // namespace tess
