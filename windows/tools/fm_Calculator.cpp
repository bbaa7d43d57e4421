/*
 * Works out mosaic dimensions on two pages. The physical page relates mosaic size, tile and grout
 * size, tile counts and a filling mode. The paper page relates paper size, printing DPI, cell size
 * and cell counts, and shows the resulting pixel sizes and file size. A length is read as its text
 * plus the English name of the chosen unit through ReadLength, giving millimetres at the current
 * dpi_, and WriteLength turns millimetres back into the list's unit. Each "Clear && calculate"
 * button empties one group so the calculation refills it from the others. Messages decides whether
 * problems open dialogs, and Ok passes the counts to OnApply before closing.
 */
#include "windows/tools/fm_Calculator.h"

#include "base/Translate.h"
#include "tiles/PriceList.h"
#include "tiles/SizeCalc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tess {

namespace {

// The order must follow unit codes 0 to 5, because ItemOfUnit uses a code in that range directly
// as the item index.
const std::vector<std::string> kUnits = {"inch", "foot", "yard", "mm", "cm", "m"};
// Same as kUnits plus "pixels" as item 6, which ItemOfUnit gives for kUnitPixels.
const std::vector<std::string> kPaperUnits = {"inch", "foot", "yard", "mm", "cm", "m", "pixels"};

// Item 6, "300 DPI", is the default selection. RecommendDpi finds an entry by its leading number,
// so only values listed here can be selected by it.
const std::vector<std::string> kDpis = {"50 DPI",  "72 DPI",  "100 DPI", "150 DPI",  "200 DPI", "250 DPI", "300 DPI",
                                        "400 DPI", "450 DPI", "500 DPI", "600 DPI",  "1200 DPI", "25 DPI",  "60 DPI",
                                        "75 DPI",  "90 DPI",  "360 DPI", "720 DPI", "1440 DPI"};

// Each paper gives a portrait entry and then a landscape entry, so even indices are portrait and
// odd ones landscape; ChoosePaper depends on this. The 15 papers fill indices 0 to 29, and "Custom
// size" is index 30, which is even.
std::vector<std::string> PaperNames() {
    std::vector<std::string> papers;
    for (const char* p : {"Letter", "A4", "Legal", "Ledger", "A3", "A2", "A1", "A0", "2A0", "4A0", "B4", "B3", "B2",
                          "B1", "B0"}) {
        papers.push_back(std::string(p) + " - portrait");
        papers.push_back(std::string(p) + " - landscape");
    }
    papers.push_back("Custom size");
    return papers;
}
// Built once, so an index into the paper list on screen maps to the same English caption.
const std::vector<std::string> kPapers = PaperNames();

// The chosen item as the program wrote it: the list on screen may be in another language, the
// sizes, units and resolutions are read from the English words.
std::string EnglishChoice(const TComboBox& list, const std::vector<std::string>& english) {
    const int i = list.ItemIndex();
    // A negative index (typed text) or an index past the English list falls back to the text shown
    // on screen.
    return i >= 0 && std::size_t(i) < english.size() ? english[std::size_t(i)] : list.SelectedText();
}

// The list item of a unit code (pixels are the seventh item of the paper lists).
int ItemOfUnit(int unit) { return unit == kUnitPixels ? 6 : unit >= 0 && unit <= 5 ? unit : -1; }

// The tile page's unit lists are the first six items of the paper page's.
int UnitOf(const TComboBox& list) { return ReadUnitCode("_" + EnglishChoice(list, kPaperUnits)); }

// Strips every space, so a count containing spaces is read as one number.
std::string NoBlanks(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// True for empty text as well as text made only of spaces.
bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Fixed decimals with no grouping; for example Plain(1.5, 2) gives "1.50".
std::string Plain(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

} // namespace

TfmCalculator::TfmCalculator(IDialogs& dialogs) : TForm("fmCalculator"), dialogs_(dialogs) {
    SetCaption("Mosaic calculator");
    Modal = true;
    // P and Q name the two pages for the Add calls below.
    const std::string P = PhysicalPage, Q = PaperPage;

    // Physical page
    eWidth.SetCaption("Width");
    eHeight.SetCaption("Height");
    // The physical page's lists have no pixels item, so UnitFromText cannot select pixels on them.
    for (TComboBox* c : {&cbMeasure1, &cbMeasure2, &cbMeasure3, &cbMeasure4}) c->SetItems(kUnits);
    Add(eWidth, {P, "Mosaic size", 0});
    Add(cbMeasure1, {P, "Mosaic size", 0});
    Add(eHeight, {P, "Mosaic size", 1});
    Add(cbMeasure2, {P, "Mosaic size", 1});
    bClearSize.SetCaption("Clear && calculate");
    Add(bClearSize, {P, "Mosaic size", 2});

    cbTile.SetCaption("Tile size");
    cbTile.SetEditable(true);
    cbTile.SetItems({"3/8'' (3/8 inch)", "3/4'' (3/4 inch)", "1'' (1 inch)", "1 cm", "2 cm", "5 cm"});
    cbGap.SetCaption("Grout gap");
    cbGap.SetEditable(true);
    cbGap.SetItems({"no gap", "1/8'' (1/8 inch)", "2/8'' (2/8 inch)", "2 mm", "3 mm", "5 mm", "1 cm",
                    "1/16'' (1/16 inch)", "1/10'' (1/10 inch)", "1/12'' (1/12 inch)", "1'' (1 inch)"});
    cbPresets.SetCaption("Presets");
    cbPresets.SetItems({"Tiles 3/8\" with 1/8\" grout joint", "Tiles 3/4\"  with 1/8\" grout joint",
                        "Tiles 3/8\" with no grout", "Tiles 3/4\" with no grout"});
    Add(cbPresets, {P, "Tile"});
    Add(cbTile, {P, "Tile", 0});
    Add(cbMeasure3, {P, "Tile", 0});
    Add(cbGap, {P, "Tile", 1});
    Add(cbMeasure4, {P, "Tile", 1});

    eRow.SetCaption("Number of tiles in row");
    eCol.SetCaption("Number of tiles in column");
    eTotal.SetCaption("Total count of tiles");
    Add(eRow, {P, "Tiles count"});
    Add(eCol, {P, "Tiles count"});
    Add(eTotal, {P, "Tiles count"});
    bClearCount.SetCaption("Clear && calculate");
    Add(bClearCount, {P, "Tiles count"});
    rgType.SetCaption("Filling mode");
    rgType.SetItems({"rectangle (full fill)", "triangle", "circle"});
    rgType.SetItemIndex(0);
    Add(rgType, {P, ""});
    cbFixSource.SetCaption("Fix source aspect ratio");
    cbFixSource.SetChecked(true);
    Add(cbFixSource, {P, ""});

    // Paper page
    cbPredefPaperSize.SetCaption("Presets - paper dimensions");
    cbPredefPaperSize.SetItems(kPapers);
    Add(cbPredefPaperSize, {Q, "Paper size"});
    eWidth2.SetCaption("Width");
    eHeight2.SetCaption("Height");
    // The paper page's lists include pixels, which WriteLength writes as whole numbers at dpi_.
    for (TComboBox* c : {&cbMeasure5, &cbMeasure6, &cbMeasure7, &cbMeasure8}) c->SetItems(kPaperUnits);
    Add(eWidth2, {Q, "Paper size", 10});
    Add(cbMeasure5, {Q, "Paper size", 10});
    Add(eHeight2, {Q, "Paper size", 11});
    Add(cbMeasure6, {Q, "Paper size", 11});
    const std::pair<TButton*, const char*> unitLabels[] = {{&lInch, "inch"}, {&lFeet, "feet"}, {&lMm, "mm"},
                                                           {&lCm, "cm"},     {&lM, "m"},       {&lPixels, "pixels"}};
    const int unitCodes[] = {kUnitInch, kUnitFoot, kUnitMm, kUnitCm, kUnitM, kUnitPixels};
    // Each button carries its unit code into SwitchPaperUnits; there is no button for yards.
    for (int i = 0; i < 6; ++i) {
        unitLabels[i].first->SetCaption(unitLabels[i].second);
        unitLabels[i].first->SetHint("Show every length of this page in " + std::string(unitLabels[i].second));
        Add(*unitLabels[i].first, {Q, "Paper size", 12});
        const int code = unitCodes[i];
        unitLabels[i].first->OnClick = [this, code] { SwitchPaperUnits(code); };
    }
    cbFixSource2.SetCaption("Fix source aspect ratio");
    cbFixSource2.SetChecked(true);
    Add(cbFixSource2, {Q, "Paper size", 13});
    Add(lbAspectSourceInfo, {Q, "Paper size", 13});
    bClearPaper.SetCaption("Clear && calculate");
    Add(bClearPaper, {Q, "Paper size", 14});

    cbSelectDPI.SetCaption("Select printing DPI");
    cbSelectDPI.SetItems(kDpis);
    // 300 DPI is selected until the user or RecommendDpi chooses another entry.
    cbSelectDPI.SetItemIndex(6);
    bRecommendDPI.SetCaption("Recommend DPI");
    Add(cbSelectDPI, {Q, "Printing", 20});
    Add(bRecommendDPI, {Q, "Printing", 20});

    cbTileWidth2.SetCaption("Cell width");
    cbTileHeight2.SetCaption("Cell height");
    Add(cbTileWidth2, {Q, "Cell size", 30});
    Add(cbMeasure7, {Q, "Cell size", 30});
    Add(cbTileHeight2, {Q, "Cell size", 31});
    Add(cbMeasure8, {Q, "Cell size", 31});
    bClearCell.SetCaption("Clear && calculate");
    Add(bClearCell, {Q, "Cell size", 32});
    eRow2.SetCaption("Cells in row");
    eCol2.SetCaption("Cells in column");
    Add(eRow2, {Q, "Cell counts", 40});
    Add(eCol2, {Q, "Cell counts", 40});
    bClearCells.SetCaption("Clear && calculate");
    Add(bClearCells, {Q, "Cell counts", 40});

    eTotal2.SetCaption("0");
    lCellWidth.SetCaption("0 pixels");
    lCelHeight.SetCaption("0 pixels");
    lPixelW.SetCaption("0 pixels");
    lPixelH.SetCaption("0 pixels");
    lFileSize.SetCaption("0.0 MB");
    lDPIe.SetCaption("Decrease DPI value");
    // Shown only when PaperCalculate finds a file size above 1000 MB.
    lDPIe.SetVisible(false);
    TLabel* info[] = {&eTotal2, &lCellWidth, &lCelHeight, &lPixelW, &lPixelH, &lFileSize};
    TLabel* titles[] = {&lInfoTotal, &lInfoCellW, &lInfoCellH, &lInfoPixelW, &lInfoPixelH, &lInfoFile};
    const char* infoCaptions[] = {"Total cells:", "Cell width:", "Cell height:", "Picture width:", "Picture height:",
                                  "File size:"};
    // Puts each caption label next to the value label that PaperCalculate fills.
    for (int i = 0; i < 6; ++i) {
        titles[i]->SetCaption(infoCaptions[i]);
        Add(*titles[i], {Q, "Info", 50 + i});
        Add(*info[i], {Q, "Info", 50 + i});
    }
    Add(lDPIe, {Q, "Info", 56});

    bTiles.SetCaption("CALCULATE");
    bTiles.Default = true;
    bOK.SetCaption("OK");
    bCancel.SetCaption("Cancel");
    Add(bTiles);
    Add(bOK);
    Add(bCancel);

    // Lists that always show the same unit.
    PairLists(cbMeasure1, cbMeasure2);
    PairLists(cbMeasure3, cbMeasure4);
    PairLists(cbMeasure5, cbMeasure6);
    PairLists(cbMeasure7, cbMeasure8);
    // A unit typed into an edit switches its list.
    eWidth.OnChange = [this] { UnitFromText(eWidth.Text(), cbMeasure1); };
    eHeight.OnChange = [this] { UnitFromText(eHeight.Text(), cbMeasure2); };
    eWidth2.OnChange = [this] { UnitFromText(eWidth2.Text(), cbMeasure5); };
    eHeight2.OnChange = [this] { UnitFromText(eHeight2.Text(), cbMeasure6); };
    cbTileWidth2.OnChange = [this] { UnitFromText(cbTileWidth2.Text(), cbMeasure7); };
    cbTileHeight2.OnChange = [this] { UnitFromText(cbTileHeight2.Text(), cbMeasure8); };
    cbTile.OnChange = [this] { UnitFromText(cbTile.Text(), cbMeasure3); };
    // The gap's unit list is cbMeasure4, but CalculatePhysical reads the gap with cbMeasure3;
    // PairLists keeps the two on the same item.
    cbGap.OnChange = [this] { UnitFromText(cbGap.Text(), cbMeasure4); };
    cbPresets.OnChange = [this] {
        // For preset i, tile[i] is the item in cbTile (0 is 3/8", 1 is 3/4") and gap[i] is the
        // item in cbGap (1 is 1/8", 0 is no gap). For example, preset 2 sets items 0 and 0.
        static const int tile[] = {0, 1, 0, 1}, gap[] = {1, 1, 0, 0};
        const int i = cbPresets.ItemIndex();
        if (i < 0 || i > 3) return;
        cbTile.SetItemIndex(tile[i]);
        cbGap.SetItemIndex(gap[i]);
    };
    cbPredefPaperSize.OnChange = [this] { ChoosePaper(cbPredefPaperSize.ItemIndex()); };
    // Recalculates with dialogs suppressed so a change of DPI never pops up a message, then
    // restores the earlier Messages value.
    cbSelectDPI.OnChange = [this] {
        const bool m = Messages;
        Messages = false;
        CalculatePaper();
        Messages = m;
    };

    bTiles.OnClick = [this] { Calculate(); };
    bRecommendDPI.OnClick = [this] { RecommendDpi(); };
    // Each clear button empties one group and recalculates, so that group is refilled from the
    // remaining fields.
    bClearSize.OnClick = [this] {
        eWidth.SetText("");
        eHeight.SetText("");
        CalculatePhysical();
    };
    bClearCount.OnClick = [this] {
        eRow.SetText("");
        eCol.SetText("");
        eTotal.SetText("");
        CalculatePhysical();
    };
    bClearPaper.OnClick = [this] {
        eWidth2.SetText("");
        eHeight2.SetText("");
        CalculatePaper();
    };
    bClearCell.OnClick = [this] {
        cbTileWidth2.SetText("");
        cbTileHeight2.SetText("");
        CalculatePaper();
    };
    bClearCells.OnClick = [this] {
        eRow2.SetText("");
        eCol2.SetText("");
        // The total is a label, so it is reset to "0" rather than emptied.
        eTotal2.SetCaption("0");
        CalculatePaper();
    };
    bOK.OnClick = [this] { Ok(); };
    bCancel.OnClick = [this] { Close(); };
}

// The lambdas capture the lists by reference; both are members of this form.
void TfmCalculator::PairLists(TComboBox& a, TComboBox& b) {
    a.OnChange = [&a, &b] { b.SetItemIndex(a.ItemIndex()); };
    b.OnChange = [&a, &b] { a.SetItemIndex(b.ItemIndex()); };
}

// A negative code means no unit word was found in the text. The bounds check drops pixels (item 6)
// on the six-item physical lists.
void TfmCalculator::UnitFromText(const std::string& text, TComboBox& list) {
    const int unit = ReadUnitCode(text);
    if (unit < 0) return;
    const int item = ItemOfUnit(unit);
    if (item >= 0 && item < list.Count()) list.SetItemIndex(item);
}

// Turns dialogs back on, gives every unselected unit list its first unit, and clears the last
// results so Ok cannot apply cell sizes from an earlier showing.
void TfmCalculator::FormShow() {
    Messages = true;
    for (TComboBox* c : {&cbMeasure1, &cbMeasure2, &cbMeasure3, &cbMeasure4, &cbMeasure5, &cbMeasure6, &cbMeasure7,
                         &cbMeasure8})
        if (c->ItemIndex() < 0) c->SetItemIndex(0);
    cellW_ = cellH_ = 0;
    fileSize_ = 0;
}

void TfmCalculator::ShowPage(bool paper) {
    Pages().SetActivePageIndex(Pages().PageIndexOf(paper ? PaperPage : PhysicalPage));
}

void TfmCalculator::SetSourceAspect(double aspect) {
    aspect_ = aspect;
    // The aspect is kept for ChoosePaper and ExitSize and shown with two decimals.
    lbAspectSourceInfo.SetCaption("( " + Plain(aspect, 2) + " )");
}

// Silent while Messages is false, as in the quiet recalculations.
void TfmCalculator::Error(const std::string& text) {
    if (Messages) dialogs_.ShowError(text);
}

void TfmCalculator::Info(const std::string& text) {
    if (Messages) dialogs_.ShowInformation(text);
}

// Joins the number and the unit word, so "10" with "cm" is read as "10 cm". dpi_ is used for pixel
// values, so it should be current.
double TfmCalculator::Length(const TEdit& e, const TComboBox& unit) const {
    return ReadLength(e.Text() + " " + EnglishChoice(unit, kPaperUnits), dpi_);
}

// The same for the editable combo boxes that hold cell sizes.
double TfmCalculator::Length(const TComboBox& e, const TComboBox& unit) const {
    return ReadLength(e.Text() + " " + EnglishChoice(unit, kPaperUnits), dpi_);
}

// Caches the chosen DPI in dpi_, which every later Length and WriteLength call uses. The paper
// page calls this before reading any length.
double TfmCalculator::ReadDpi() {
    dpi_ = ReadLength(EnglishChoice(cbSelectDPI, kDpis), 0);
    return dpi_;
}

// Pixels are truncated; for example 25.4 mm at 300 DPI gives 300. An unknown unit code is written
// in mm. grouped chooses the grouped format over plain digits.
void TfmCalculator::WriteLength(TEdit& e, double mm, const TComboBox& unit, bool grouped) {
    const int u = UnitOf(unit);
    if (u == kUnitPixels) {
        const long long px = (long long)(dpi_ / 25.4 * mm);
        e.SetText(grouped ? FormatCount(px) : std::to_string(px));
    } else {
        const double v = mm / MmPerUnit(u < 0 ? kUnitMm : u);
        e.SetText(grouped ? FormatGrouped(v, 2) : Plain(v, 2));
    }
}

void TfmCalculator::Calculate() {
    // Calculates for whichever page is showing.
    if (Pages().ActivePageIndex() == Pages().PageIndexOf(PaperPage))
        CalculatePaper();
    else
        CalculatePhysical();
}

// Either the mosaic's two sides or its two tile counts must be given; says which is missing.
bool TfmCalculator::SizeOrCountGiven(double W, double H, long long R, long long C) {
    // Everything is empty.
    if (W == 0 && H == 0 && R == 0 && C == 0) {
        Error("Please set mosaic size or tiles count");
        return false;
    }
    // There is no size and at most one count.
    if (W == 0 && H == 0 && (R == 0 || C == 0)) {
        Error("Please set tiles count");
        return false;
    }
    // Exactly one side is given and there are no counts. For example, W=100 with H=R=C=0 fails
    // here, while W=100 with R=5 passes.
    if ((W != 0) != (H != 0) && R == 0 && C == 0) {
        Error("Please set mosaic size");
        return false;
    }
    return true;
}

void TfmCalculator::CalculatePhysical() {
    const double W = Length(eWidth, cbMeasure1), H = Length(eHeight, cbMeasure2);
    // Tile and gap are in mm; a blank gap reads as 0.
    const double T = Length(cbTile, cbMeasure3), G = Length(cbGap, cbMeasure3);
    // Counts go through ReadLength and are truncated to whole tiles.
    long long R = (long long)ReadLength(eRow.Text(), dpi_), C = (long long)ReadLength(eCol.Text(), dpi_);
    if (T == 0) {
        Error("Please set tile size");
        ActiveControl = &cbTile;
        return;
    }
    // With both sides and both counts given, nothing is left to derive.
    if (W != 0 && H != 0 && R != 0 && C != 0) {
        Info("Please clear mosaic size or tiles count");
        return;
    }
    if (!SizeOrCountGiven(W, H, R, C)) return;
    // P is the pitch of one tile plus its joint. For example, a 20 mm tile with a 5 mm gap gives
    // P=25, so a 1000 mm width holds 40 tiles.
    const double P = T + G;
    // Triangle mode halves the product with integer division. Circle mode uses half the smaller
    // count as the radius: R=C=10 gives r=5, and 25×3.1419=78.55 rounds to 79.
    auto total = [&] {
        switch (rgType.ItemIndex()) {
        case 1: return (long long)(R * C / 2);
        case 2: {
            const double r = double(std::min(R, C)) / 2;
            return (long long)std::nearbyint(r * r * 3.1419);
        }
        default: return R * C;
        }
    };
    // Counts come from the sizes and are truncated, so a partial tile is left out. Rows follow the
    // width and columns follow the height.
    if (R == 0 && C == 0) {
        R = (long long)(W / P);
        C = (long long)(H / P);
        eRow.SetText(FormatCount(R));
        eCol.SetText(FormatCount(C));
        eTotal.SetText(FormatCount(total()));
    }
    if (W == 0 && H == 0) {
        // Both sides are written in cbMeasure1's unit; cbMeasure2 is kept on the same item.
        eWidth.SetText(FormatGrouped(P * double(R) / MmPerUnit(UnitOf(cbMeasure1)), 2));
        eHeight.SetText(FormatGrouped(P * double(C) / MmPerUnit(UnitOf(cbMeasure1)), 2));
    }
    // Fills the counts and total whenever the total box is still blank after the steps above.
    if (Blank(eTotal.Text())) {
        eRow.SetText(FormatCount(R));
        eCol.SetText(FormatCount(C));
        eTotal.SetText(FormatCount(total()));
    }
}

// A NaN or infinite size is reset to 0, and the user is asked for a correct value.
void TfmCalculator::CalculatePaper() {
    PaperCalculate();
    if (!std::isfinite(fileSize_)) {
        fileSize_ = 0;
        Info("Please correct value");
    }
}

void TfmCalculator::PaperCalculate() {
    // When paper width, cell width and row count are all filled, the counts are cleared so they
    // are rebuilt from the sizes.
    if (!Blank(eWidth2.Text()) && !Blank(cbTileWidth2.Text()) && !Blank(eRow2.Text())) {
        eRow2.SetText("");
        eCol2.SetText("");
        eTotal2.SetCaption("0");
    }
    // Must come before the Length calls, because pixel values depend on dpi_.
    ReadDpi();
    double W = Length(eWidth2, cbMeasure5), H = Length(eHeight2, cbMeasure6);
    double w = Length(cbTileWidth2, cbMeasure7), h = Length(cbTileHeight2, cbMeasure8);
    long long R = (long long)ReadLength(NoBlanks(eRow2.Text()), dpi_);
    long long C = (long long)ReadLength(NoBlanks(eCol2.Text()), dpi_);

    // The calculation needs either a full cell size or all four of size and counts.
    if (!((w != 0 && h != 0) || (W != 0 && H != 0 && R != 0 && C != 0))) {
        Info("Please set mosaic size or tiles count");
        return;
    }
    if (!SizeOrCountGiven(W, H, R, C)) return;
    if (R == 0 && C == 0) {
        // The small addition stops a ratio that is exact in decimal from truncating one short in
        // floating point; for example, 297/29.7 must give 10.
        R = (long long)(W / w + 0.00001);
        C = (long long)(H / h + 0.00001);
    }
    // The cell size is derived from the paper size and the counts.
    if (w == 0 || h == 0) {
        if (R == 0 || C == 0) {
            fileSize_ = NAN; // a division by zero: the caller asks for a correct value
            return;
        }
        w = W / double(R);
        h = H / double(C);
        WriteLength(cbTileWidth2, w, cbMeasure7);
        WriteLength(cbTileHeight2, h, cbMeasure8);
    }
    // The paper size is derived from the counts and the cell size.
    if (W == 0 && H == 0) {
        W = double(R) * w;
        H = double(C) * h;
        WriteLength(eWidth2, W, cbMeasure5);
        WriteLength(eHeight2, H, cbMeasure6);
    }
    eRow2.SetText(FormatCount(R));
    eCol2.SetText(FormatCount(C));
    eTotal2.SetCaption(FormatCount(R * C));

    // Cell pixels are truncated with the same allowance; for example, a 25.4 mm cell at 300 DPI
    // gives 300.
    cellW_ = int(w * dpi_ / 25.4 + 0.00001);
    cellH_ = int(h * dpi_ / 25.4 + 0.00001);
    const std::string pixels = " " + TranslateMessage("pixels");
    lCellWidth.SetCaption(FormatCount(cellW_) + pixels);
    lCelHeight.SetCaption(FormatCount(cellH_) + pixels);
    lPixelW.SetCaption(FormatCount(R * cellW_) + pixels);
    lPixelH.SetCaption(FormatCount(C * cellH_) + pixels);
    // Three bytes per pixel in MB. For example, 10×10 cells of 300×300 px make 27,000,000 bytes,
    // which is about 25.7 MB.
    fileSize_ = double(R) * cellW_ * double(C) * cellH_ * 3 / 1048576.0;
    lFileSize.SetCaption(FormatGrouped(fileSize_, 1) + " MB");
    // Black by default, red with the DPI hint above 1000 MB, and green below 300 MB.
    fileSizeColor_ = 0x000000;
    lDPIe.SetVisible(false);
    if (fileSize_ > 1000) {
        fileSizeColor_ = 0xFF0000;
        lDPIe.SetVisible(true);
    } else if (fileSize_ < 300) {
        fileSizeColor_ = 0x008000;
    }
}

void TfmCalculator::RecommendDpi() {
    ReadDpi();
    const double W = Length(eWidth2, cbMeasure5), H = Length(eHeight2, cbMeasure6);
    if (W == 0 && H == 0) {
        Error("Please set mosaic size");
        return;
    }
    // The larger side is converted to inches for the recommendation.
    const int dpi = tess::RecommendDpi(std::max(W, H) / 25.4);
    // The trailing space keeps 50 from matching "500 DPI". If no entry matches, nothing changes.
    const std::string prefix = std::to_string(dpi) + " ";
    for (int i = 0; i < int(kDpis.size()); ++i)
        if (kDpis[std::size_t(i)].rfind(prefix, 0) == 0) {
            // Setting the index that is already selected would not trigger the quiet
            // recalculation, so it is run here.
            if (cbSelectDPI.ItemIndex() == i) {
                const bool m = Messages;
                Messages = false;
                CalculatePaper();
                Messages = m;
            } else {
                cbSelectDPI.SetItemIndex(i); // recalculates quietly
            }
            break;
        }
}

void TfmCalculator::ChoosePaper(int index) {
    // The index is checked against both the screen list and kPapers.
    if (index < 0 || index >= cbPredefPaperSize.Count() || std::size_t(index) >= kPapers.size()) return;
    const std::string caption = kPapers[std::size_t(index)];
    auto size = PaperSize(caption);
    if (!size) return;
    if (caption.rfind("Custom ", 0) == 0) dialogs_.ShowInformation("Enter any paper size");
    double w = size->first, h = size->second;
    // Odd indices are landscape. The sides are swapped so that landscape has w ≥ h and portrait
    // has w ≤ h.
    const bool landscape = index % 2 == 1;
    if (landscape ? w < h : w > h) std::swap(w, h);
    // The longer side is shortened to fit the source aspect and rounded to whole millimetres. For
    // example, aspect 2 on a 210×297 portrait sheet keeps w=210 and sets h=105.
    if (cbFixSource2.Checked() && aspect_ > 0) {
        if (h < w / aspect_)
            w = std::nearbyint(aspect_ * h);
        else if (h > w / aspect_)
            h = std::nearbyint(w / aspect_);
    }
    // A pixel list is switched to inches, using the unit code as the item index as ItemOfUnit
    // does.
    for (TComboBox* c : {&cbMeasure5, &cbMeasure6})
        if (UnitOf(*c) == kUnitPixels) c->SetItemIndex(kUnitInch);
    ReadDpi();
    WriteLength(eWidth2, w, cbMeasure5);
    WriteLength(eHeight2, h, cbMeasure6);
}

void TfmCalculator::ExitSize(TEdit& edit) {
    const bool paper = &edit == &eWidth2 || &edit == &eHeight2;
    const TCheckBox& fix = paper ? cbFixSource2 : cbFixSource;
    // Does nothing when the aspect is unset (0) or square (1), or when the edit is blank.
    if (!fix.Checked() || Blank(edit.Text()) || aspect_ == 0 || aspect_ == 1) return;
    TEdit& width = paper ? eWidth2 : eWidth;
    TEdit& height = paper ? eHeight2 : eHeight;
    const TComboBox& wu = paper ? cbMeasure5 : cbMeasure1;
    const TComboBox& hu = paper ? cbMeasure6 : cbMeasure2;
    ReadDpi();
    const bool fromWidth = &edit == &width;
    // From the width the height is width/aspect; for example, 300 mm at aspect 1.5 gives 200 mm.
    // From the height the width is height×aspect.
    const double mm = fromWidth ? Length(width, wu) / aspect_ : Length(height, hu) * aspect_;
    TEdit& other = fromWidth ? height : width;
    const TComboBox& ou = fromWidth ? hu : wu;
    // The physical page writes grouped text. The paper page writes pixels rounded to the nearest
    // whole pixel instead of truncated, and checks only cbMeasure5 because it is paired with
    // cbMeasure6.
    if (!paper) {
        WriteLength(other, mm, ou, true);
    } else if (UnitOf(cbMeasure5) == kUnitPixels) {
        other.SetText(std::to_string((long long)std::nearbyint(dpi_ / 25.4 * mm)));
    } else {
        WriteLength(other, mm, ou, false);
    }
}

void TfmCalculator::SwitchPaperUnits(int unit) {
    const int item = ItemOfUnit(unit);
    if (item < 0) return;
    // All four lengths are read in the old units before the lists switch; switching first would
    // read the numbers in the new unit.
    ReadDpi();
    const double cw = Length(cbTileWidth2, cbMeasure7), ch = Length(cbTileHeight2, cbMeasure8);
    const double pw = Length(eWidth2, cbMeasure5), ph = Length(eHeight2, cbMeasure6);
    for (TComboBox* c : {&cbMeasure5, &cbMeasure6, &cbMeasure7, &cbMeasure8}) c->SetItemIndex(item);
    // A pair that is empty (both zero) is left empty rather than written as zeros.
    if (pw != 0 || ph != 0) {
        WriteLength(eWidth2, pw, cbMeasure5);
        WriteLength(eHeight2, ph, cbMeasure6);
    }
    if (cw != 0 || ch != 0) {
        WriteLength(cbTileWidth2, cw, cbMeasure7);
        WriteLength(cbTileHeight2, ch, cbMeasure8);
    }
}

void TfmCalculator::Ok() {
    const bool paper = Pages().ActivePageIndex() == Pages().PageIndexOf(PaperPage);
    // The physical page offers only the two counts.
    if (!paper) {
        if (!Blank(eRow.Text()) && !Blank(eCol.Text()) &&
            dialogs_.AskYesNo("Do you want to set calculated tiles count?")) {
            TCalculatorResult r;
            r.CountX = NoBlanks(eRow.Text());
            r.CountY = NoBlanks(eCol.Text());
            if (OnApply) OnApply(r);
        }
    } else {
        // Recalculates first so the applied values match the fields. Above 4000 MB the dialog
        // stays open.
        CalculatePaper();
        if (fileSize_ > 4000) {
            dialogs_.ShowError("Please correct parameters, result file is too big.");
            return;
        }
        // Incomplete results return without closing.
        if (Blank(eRow2.Text()) || Blank(eCol2.Text()) || Blank(cbTileWidth2.Text()) || Blank(cbTileHeight2.Text()))
            return;
        // A zero cell size means no successful calculation, so nothing is offered.
        if (cellW_ != 0 && cellH_ != 0 && dialogs_.AskYesNo("Do you want to set calculated tiles count?")) {
            TCalculatorResult r;
            r.CountX = NoBlanks(eRow2.Text());
            r.CountY = NoBlanks(eCol2.Text());
            r.CellWidth = cellW_;
            r.CellHeight = cellH_;
            r.ResolutionIndex = cbSelectDPI.ItemIndex();
            if (OnApply) OnApply(r);
        }
    }
    try {
        if (OnResolutionChanged) OnResolutionChanged();
    } catch (...) {
        // The main window's own handling reports its problems; the calculator closes anyway.
    }
    // Reached whether or not the user accepted the counts.
    Close();
}

} // namespace tess
