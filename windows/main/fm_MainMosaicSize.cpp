// The main window's size logic: the mosaic size and its labels, the colour detail limit,
// cell size shortcuts, paper fitting, the aspect ratio fix, repetition shortcuts and presets.
#include "windows/main/fm_MainMosaic.h"
#include "base/Translate.h"

#include "windows/main/MainMosaicMath.h"
#include "base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>

namespace tess {

namespace {

// One sheet size in whole millimetres, long side first; PrintableArea turns it into pixels at the
// chosen resolution and decides which side is horizontal from rbPortrait.
struct TPaper {
    const char* Name;
    int LongMm;
    int ShortMm;
};
// ResolutionChange indexes this table by the item index of cbImgSizes, so its order must match
// that list's items; any index past the last entry is treated as the user-defined size.
constexpr TPaper kPapers[] = {{"A6", 148, 105},    {"A5", 210, 148},  {"B5", 257, 182},
                              {"Letter", 279, 216}, {"A4", 297, 210},  {"A3", 420, 297},
                              {"A2", 594, 420},     {"A1", 840, 594},  {"A0", 1188, 840}};

// Removes every space, so that the grouped cell count caption can be read back as a plain number
// by HighCellRepeat and MaxCellRepeat.
std::string WithoutBlanks(std::string s) {
    std::erase(s, ' ');
    return s;
}

// A size item whose text ends in two apostrophes, such as "3/8''", gives the cell side as a
// fraction of an inch rather than in pixels.
bool IsInchItem(const std::string& item) { return item.size() >= 2 && item.substr(item.size() - 2) == "''"; }

} // namespace

// Takes the leading number of the resolution text, up to its first space, so a text such as "300
// dpi" gives 300; text that does not parse falls back to 300.
int TfmMainMosaic::ResolutionDpi() const {
    const std::string text = cbResolutions.Text();
    return ParseInteger<int>(text.substr(0, text.find(' '))).value_or(300);
}

TfmMainMosaic::TMosaicSize TfmMainMosaic::CalculateMosaicSize() {
    TMosaicSize size;
    // A call made while another is still running returns a default size and changes no label; the
    // flag is cleared before the follow-up calls at the end, so they may call back in.
    if (calculating_) return size;
    calculating_ = true;
    // A field that does not hold a number counts as 1 for the labels; its text stays as it is
    // and the render refuses it by the field's name (it is never cut back until it parses).
    const std::int64_t x = SizeFieldOrOne(eCX.Text()), y = SizeFieldOrOne(eCY.Text());
    const std::int64_t w = SizeFieldOrOne(eCW.Text()), h = SizeFieldOrOne(eCH.Text());
    // Source controls follow the random source box.
    if (cbUseRandomSource.Checked()) {
        eSource.SetEnabled(false);
        bSource.SetEnabled(false);
        pCellFillingInfo.SetVisible(true);
    }
    // Example: cells of 20 x 20 pixels in a grid of 40 x 30 give a mosaic of 800 x 600 pixels and
    // 1,200 cells.
    size.Width = w * x;
    size.Height = h * y;
    size.Cells = x * y;
    size.FileSizeKB = EstimateFileSizeKB(size.Width, size.Height);
    lWidth.SetCaption(FormatGrouped(size.Width, 0, 2));
    lHeight.SetCaption(FormatGrouped(size.Height, 0, 2));
    lCells.SetCaption(FormatGrouped(size.Cells, 0, 2));
    lFileSize.SetCaption(FormatGrouped(size.FileSizeKB, 0, 2));
    lWidthSource.SetCaption(FormatGrouped(sourceWidth_, 0, 1) + " x " + FormatGrouped(sourceHeight_, 0, 1));

    // Print size at the chosen resolution: 800 pixels at 300 dpi is 2.67 inch, times 2.54 is 6.77
    // cm, and divided by 100 is 0.068 m.
    const long double d = ResolutionDpi();
    const long double wi = size.Width / d, hi = size.Height / d;
    lFileSizeinch.SetCaption(FormatGrouped(wi, 2, 2) + " x " + FormatGrouped(hi, 2, 2) + TranslateMessage(" inch"));
    lFileSizeCm.SetCaption(FormatGrouped(wi * 2.54L, 2, 2) + " x " + FormatGrouped(hi * 2.54L, 2, 2) + " cm");
    lFileSizeM.SetCaption(FormatGrouped(wi * 2.54L / 100, 3, 2) + " x " + FormatGrouped(hi * 2.54L / 100, 3, 2) +
                          " m");
    lPrintDPI.SetCaption("(" + cbResolutions.Text() + ")");

    // The mosaic's own ratio follows its size whether or not a source is loaded.
    mosaicAspect_ = double(size.Width) / double(size.Height);
    lRatio.SetCaption(FormatGrouped(mosaicAspect_, 2, 1));
    // A random source has no picture, so its ratio comes from the cell counts (40 x 30 gives
    // 1.33); otherwise it comes from the loaded picture's pixel size.
    if (sourceLoaded_ || cbUseRandomSource.Checked()) {
        sourceAspect_ = cbUseRandomSource.Checked() ? double(x) / double(y)
                                                    : double(sourceWidth_) / double(sourceHeight_);
        lRatioSource.SetCaption(FormatGrouped(sourceAspect_, 2, 1));
        lAspectSource2.SetCaption(FormatGrouped(sourceAspect_, 2, 1));
    }
    calculating_ = false;
    // Runs after the size labels are set, so the colour detail limit and the memory label follow
    // the new cell size and image count.
    ColorDetailChange();
    SetProjectFileName(projectFile_); // the caption
    UpdateCellCount();
    return size;
}

void TfmMainMosaic::ColorDetailChange() {
    // Setting tbColorDetail's position fires its OnChange, which calls this method again; the flag
    // stops that nested call.
    if (detailChanging_) return;
    detailChanging_ = true;
    std::int64_t w = 1, h = 1;
    // A cell side that does not parse counts as 1.
    if (!ReadSizeField(eCW.Text(), w)) w = 1;
    if (!ReadSizeField(eCH.Text(), h)) h = 1;
    const std::int64_t n = mFileImages.Count();
    // The cell sides are capped at 1 << 20 (1,048,576) before the int conversion; the slider then
    // takes whatever ColorDetailWithinBudget returns for this cell size, image count and
    // memoryBudgetKB_.
    const int detail = ColorDetailWithinBudget(tbColorDetail.Position(), int(std::min<std::int64_t>(w, 1 << 20)),
                                               int(std::min<std::int64_t>(h, 1 << 20)), n, memoryBudgetKB_);
    tbColorDetail.SetPosition(detail);
    // The label reads the position back from the track bar, so it shows the value the slider holds
    // after the set, not the computed one.
    lColorDetail.SetCaption(std::to_string(tbColorDetail.Position()));
    lCompareMemSize.SetCaption(
        std::to_string(CompareMemoryKB(tbColorDetail.Position(), int(std::min<std::int64_t>(w, 1 << 20)),
                                       int(std::min<std::int64_t>(h, 1 << 20)), n)) +
        " KB");
    detailChanging_ = false;
}

void TfmMainMosaic::SizesChange() {
    const std::string item = cbSizes.Text();
    if (item.empty()) return;
    // The free-size item only points the user to the width field and changes no value.
    if (item == "Own size") {
        if (services_.Dialogs) services_.Dialogs->ShowInformation(kOwnSizeMessage);
        ActiveControl = &eCW;
        return;
    }
    // Example: with "3/8''" at 300 dpi, p is 3 and q is 8, so the side is int(300 * 3 / 8) =
    // int(112.5) = 112; "1''" has no slash and gives 300. A zero denominator is treated as 1.
    if (IsInchItem(item)) {
        // "3/8''": p / q of an inch at the chosen resolution; a missing part counts as 1.
        const std::string fraction = item.substr(0, item.size() - 2);
        const auto slash = fraction.find('/');
        const int p = ParseInteger<int>(fraction.substr(0, slash)).value_or(1);
        const int q = slash == std::string::npos ? 1 : ParseInteger<int>(fraction.substr(slash + 1)).value_or(1);
        const std::string side = std::to_string(int(double(ResolutionDpi()) * p / (q == 0 ? 1 : q)));
        eCW.SetText(side);
        eCH.SetText(side);
        CalculateMosaicSize();
        return;
    }
    // "sq 20 x 20", "rec 32 x 24": width and height.
    const auto first = item.find_first_of("0123456789");
    const auto x = item.find(" x ");
    if (first == std::string::npos || x == std::string::npos) return;
    eCW.SetText(item.substr(first, x - first));
    eCH.SetText(item.substr(x + 3));
    // Passes through ResolutionChange so that a fixed paper size refits the cell counts to the new
    // cell size before the totals are recalculated.
    ResolutionChange(false);
}

void TfmMainMosaic::ResolutionChange(bool fromPaperList) {
    // An inch-based cell size depends on the resolution, so it is worked out again first; that
    // path only recalculates and does not come back here.
    if (IsInchItem(cbSizes.Text())) SizesChange();
    // Cell counts are fitted to paper only when the image size is fixed, the call comes from the
    // paper list, or the wizard is open; otherwise only the totals are refreshed.
    if (!(cbFixImageSize.Checked() || fromPaperList || WizardOpen)) {
        CalculateMosaicSize();
        return;
    }
    const int paper = cbImgSizes.ItemIndex();
    if (paper < 0) return;
    // Indexes past the table open the calculator with -1 and leave the fields as they are.
    if (paper >= int(std::size(kPapers))) { // "User defined"
        if (OnShowCalculator) OnShowCalculator(-1);
        return;
    }
    const TPaperArea area =
        PrintableArea(ResolutionDpi(), kPapers[paper].ShortMm, kPapers[paper].LongMm, rbPortrait.Checked());
    std::int64_t w = 1, h = 1;
    if (!ReadSizeField(eCW.Text(), w)) w = 1;
    if (!ReadSizeField(eCH.Text(), h)) h = 1;
    // The counts that fit the printable area come from the cell size and the source's ratio, or
    // 1.0 without a loaded source, and are written to the count fields.
    const TCellCounts cells =
        FitCellsToArea(area, int(w), int(h), sourceLoaded_ ? double(sourceWidth_) / sourceHeight_ : 1.0);
    lImgPixSize.SetCaption("(" + std::to_string(area.Width) + " x " + std::to_string(area.Height) + " pix)");
    eCX.SetText(std::to_string(cells.X));
    eCY.SetText(std::to_string(cells.Y));
    CalculateMosaicSize();
}

void TfmMainMosaic::SizeFieldExit(TEdit& field) {
    // A size field left empty is set to 20 when focus leaves it.
    if (field.Text().empty()) field.SetText("20");
    ResizeFillingGrid();
}

// Each side is capped at kMaxGridSide; if the product still exceeds kMaxGridCells the grid keeps
// its old size. Resize takes rows (y) first, then columns (x).
void TfmMainMosaic::ResizeFillingGrid() {
    std::int64_t x = 1, y = 1;
    if (!ReadSizeField(eCX.Text(), x)) x = 1;
    if (!ReadSizeField(eCY.Text(), y)) y = 1;
    x = std::min<std::int64_t>(x, kMaxGridSide);
    y = std::min<std::int64_t>(y, kMaxGridSide);
    if (x * y > kMaxGridCells) return; // larger than any grid the editor can hold
    FillingGrid.Resize(int(y), int(x));
}

void TfmMainMosaic::FixAspectRatio() {
    std::int64_t x = 1, y = 1, w = 1, h = 1;
    TEdit* fields[] = {&eCX, &eCY, &eCW, &eCH};
    std::int64_t* values[] = {&x, &y, &w, &h};
    // Nothing to fix from a field that does not hold a number: the render names it.
    for (int i = 0; i < 4; ++i)
        if (!ReadSizeField(fields[i]->Text(), *values[i])) return;
    const double s = double(sourceWidth_) / double(sourceHeight_);
    // This reduces to x * w / (h * s): the row count at which the mosaic's pixel ratio equals the
    // source ratio. Example: 40 columns of 20 x 20 pixels with a 4:3 source give 40 * 20 / (20 *
    // 1.333) = 30 rows.
    const double rows = double(y) / s * ((double(x) * double(w)) / (double(y) * double(h)));
    const long long rounded = std::llround(std::nearbyint(rows));
    // The row count is kept within 1 to 999.
    const std::string text = std::to_string(std::clamp<long long>(rounded, 1, 999));
    // When the text is unchanged, no SetText is done, so the field's change event does not fire
    // and the grid is not resized.
    if (text == eCY.Text()) return;
    eCY.SetText(text);
    ResizeFillingGrid();
}

void TfmMainMosaic::AutoDistance() {
    const int n = mFileImages.Count();
    // The maximum repeat starts at the image count, even in the ASCII art case, which returns next
    // with its other settings untouched.
    eMaxCellRepeat.SetText(std::to_string(n));
    if (cbAsciiArt.Checked() && n > 0) return;
    eMinCellDistance.SetText("0");
    tbDistance.SetPosition(0);
    tbRepetition.SetPosition(tbRepetition.Max());
    tbCellImageRandomize.SetPosition(tbCellImageRandomize.Min());
    rgUseLocalDistance.SetChecked(true);
    if (n < 2) return; // nothing to compute below two images
    // m in tenths, so that the slider position (m - 1) / 0.2 is exact (1.4 gives 2, not 1.999).
    const long long tenths = std::max(0LL, std::llround(std::nearbyint(std::sqrt(std::sqrt(double(n)) - 1) * 10)));
    if (tenths > 10) {
        // One decimal only when the tenths are not a whole number, so 60 tenths becomes "6".
        eMinCellDistance.SetText(FormatGrouped(tenths / 10.0L, tenths % 10 ? 1 : 0, 0));
        tbDistance.SetPosition(int(std::min<long long>((tenths - 10) / 2, tbDistance.Max())));
    }
}

void TfmMainMosaic::DistanceChange() { eMinCellDistance.SetText(DistanceText(tbDistance.Position())); }

void TfmMainMosaic::SetMinimalDistance(const std::string& text, int position) {
    // The position is set first: its OnChange writes DistanceText into the field, and the button's
    // own text then overwrites that.
    tbDistance.SetPosition(position);
    eMinCellDistance.SetText(text);
}

void TfmMainMosaic::MinimalCellRepeat() {
    eMaxCellRepeat.SetText("1");
    CalculateMosaicSize();
    ResizeFillingGrid();
    const std::int64_t n = FillingGrid.FilledCount();
    const std::int64_t k = mFileImages.Count();
    // Repeats needed so every filled cell gets an image, rounded up: 1,200 cells and 500 images
    // give 2 + 1 = 3. With no images, or at least as many images as cells, the value stays 1.
    if (k > 0 && k < n) eMaxCellRepeat.SetText(std::to_string(n / k + (n % k > 0 ? 1 : 0)));
}

void TfmMainMosaic::OptimalCellRepeat() {
    eMaxCellRepeat.SetText("2");
    CalculateMosaicSize();
    // The field is read back after the recalculation; with the 2 still in it, the result is 30.
    eMaxCellRepeat.SetText(std::to_string(ParseInteger<int>(eMaxCellRepeat.Text()).value_or(2) * 15));
}

void TfmMainMosaic::HighCellRepeat() {
    eMaxCellRepeat.SetText("2");
    CalculateMosaicSize();
    // Half the cell count plus one, taken from the cell label after the recalculation: 1,200 cells
    // give 601.
    const long long cells = std::atoll(WithoutBlanks(lCells.Caption()).c_str());
    eMaxCellRepeat.SetText(std::to_string(cells / 2 + 1));
}

void TfmMainMosaic::MaxCellRepeat() {
    eMaxCellRepeat.SetText("2");
    CalculateMosaicSize();
    eMaxCellRepeat.SetText(WithoutBlanks(lCells.Caption()));
}

void TfmMainMosaic::RecognitionQualityAuto() {
    // Example: cells of 20 x 16 give 8; cells of 8 x 8 give 4, which is below 5, so the full 8 is
    // used; large cells are capped at 20. A side that does not parse counts as 10.
    const int m = std::min(ParseInteger<int>(eCW.Text()).value_or(10), ParseInteger<int>(eCH.Text()).value_or(10));
    int d = m / 2;
    if (d < 5) d = m;
    tbColorDetail.SetPosition(std::min(d, 20));
    for (TCheckBox* box : {&cbMultiresolution, &cbSourceColorFix, &cbBorderCompare, &cbColorSpace})
        box->SetChecked(false);
    // Called so that the memory limit and the detail labels follow the new position.
    ColorDetailChange();
}

void TfmMainMosaic::ProcessingPresetChange() {
    struct Preset {
        const char* Item;
        int Sharpen, Saturation, Contrast, Brightness, Gamma;
    };
    static constexpr Preset presets[] = {{"Clear", 0, 0, 0, 0, 100},
                                         {"Photographs", 1, 5, 5, 0, 105},
                                         {"Enhanced colors", 1, 20, 20, 10, 110},
                                         {"Overload", 1, 50, 50, 20, 115}};
    const std::string item = cbProcessing.Text();
    // Typed text that is not a list item changes nothing, not even the colour shifts.
    if (cbProcessing.ItemIndex() < 0) return;
    // A chosen item always zeroes the three colour shifts; the five processing sliders change only
    // when the text matches a preset name.
    for (TTrackBar* shift : {&tbRed, &tbgreen, &tbblue}) shift->SetPosition(0);
    for (const Preset& p : presets) {
        if (item != p.Item) continue;
        TrackBarSharpen.SetPosition(p.Sharpen);
        tbSaturation.SetPosition(p.Saturation);
        tbContrast.SetPosition(p.Contrast);
        tbBrightness.SetPosition(p.Brightness);
        tbGamma.SetPosition(p.Gamma);
    }
}

void TfmMainMosaic::ColorPriorityPresetChange() {
    const std::string item = cbRenderingcolorPriority.Text();
    if (item.empty()) return;
    TTrackBar* sliders[] = {&TrackBarRed, &TrackBarGreen, &TrackBarBlue, &TrackBarGray};
    TCheckBox* boxes[] = {&CbRed, &cbGreen, &cbBlue, &cbGray};
    // All four weights start at 0. The colour boxes are on except for "Grayscale", the grey box is
    // on for "Grayscale" and "All", and a single colour item puts only its own slider at 20.
    for (TTrackBar* s : sliders) s->SetPosition(0);
    const bool grey = item == "Grayscale", all = item == "All";
    for (int i = 0; i < 3; ++i) boxes[i]->SetChecked(!grey);
    cbGray.SetChecked(grey || all);
    if (item == "Red") TrackBarRed.SetPosition(20);
    if (item == "Green") TrackBarGreen.SetPosition(20);
    if (item == "Blue") TrackBarBlue.SetPosition(20);
}

void TfmMainMosaic::FillPresetChange() {
    struct Preset {
        int Repetition;
        const char* Distance;
        int Randomize;
    };
    // Rows are taken by the list's item index, so their order must match cbFillPresets; an index
    // outside the table changes nothing.
    static constexpr Preset presets[] = {{15, "0", 0}, {13, "2", 0}, {7, "5", 150}, {14, "2", 20}, {13, "0", 20}};
    const int item = cbFillPresets.ItemIndex();
    if (item < 0 || item >= int(std::size(presets))) return;
    for (TCheckBox* box : {&cbColorSpace, &cbSourceColorFix, &cbBorderCompare, &cbMultiresolution, &cbForce})
        box->SetChecked(false);
    rgUseLocalDistance.SetChecked(true);
    // Every preset lifts the per-image repeat limit to 50000 and then sets repetition, minimum
    // distance and randomisation from its row.
    eMaxCellRepeat.SetText("50000");
    tbRepetition.SetPosition(presets[item].Repetition);
    eMinCellDistance.SetText(presets[item].Distance);
    tbCellImageRandomize.SetPosition(presets[item].Randomize);
}

} // namespace tess
