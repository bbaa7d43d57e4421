/*
 * Builds the main mosaic settings window. The constructor derives a work folder and a memory
 * budget, creates the menu tree in its initializer list, and then fills each settings page with
 * controls. It then writes default values and wires events. Every control goes through Place,
 * which sets its caption, an optional hint and a page, group and row placement. Many menu items
 * and buttons start disabled until other code attaches their commands. Hidden pages and groups are
 * kept as lists of names, and any real change to either list raises the layout-changed signal.
 * Closing runs an optional callback, closes the options window and may clear the signature cache.
 */
#include "windows/main/fm_MainMosaic.h"

#include "base/WorkFolder.h"
#include "engine/MosaicProperties.h"
#include "windows/main/fm_Options.h"
#include "workspace/Language.h"
#include "workspace/Platform.h"

#include <algorithm>
#include <utility>

namespace tess {

namespace {

// Registers a control with its caption, place and hint.
template <class C>
C& Place(TForm& form, C& control, const std::string& caption, TPlacement placement, const std::string& hint = {}) {
    control.SetCaption(caption);
    // An empty hint skips SetHint, so any hint the control already had is kept rather than
    // cleared.
    if (!hint.empty()) control.SetHint(hint);
    form.Add(control, std::move(placement));
    // Returns the same control so a caller can go on setting it up in one expression.
    return control;
}

void Range(TRangeControl& c, int min, int max, int position) {
    // The range is set before the position. If the control keeps its position inside its range,
    // the reverse order could clip the new default against the old bounds.
    c.SetRange(min, max);
    c.SetPosition(position);
}

} // namespace

// Each submenu item is created through its parent member (miNew through miFile, miPhotoTemplate
// through pmPhotoMode). So Menu, the popup menus and each parent item must be declared before
// their children in the class. Members are initialized in declaration order, not in the order of
// this list.
TfmMainMosaic::TfmMainMosaic(TfmOptions& options, TSettingsStore& settings, std::string cacheFolder,
                             TMainMosaicServices services)
    : TForm("fmMainMosaic"),
      miFile(Menu.Add("miFile", "&File")),
      miNew(miFile.Add("miNew", "&New")),
      miOpen(miFile.Add("miOpen", "&Load...")),
      miSave(miFile.Add("miSave", "&Save")),
      miSaveAs(miFile.Add("miSaveAs", "Save &As...")),
      miSaveAsTemplate(miFile.Add("miSaveAsTemplate", "Save As &template...")),
      miLoadTemplate(miFile.Add("miLoadTemplate", "Load te&mplate...")),
      miFileSeparator(miFile.AddSeparator()),
      miExit(miFile.Add("miExit", "E&xit")),
      miRender(Menu.Add("miRender", "&Render")),
      miFullSize(miRender.Add("miFullSize", "Full size")),
      miFastRender(miRender.Add("miFastRender", "Fast render")),
      miHalfSize(miRender.Add("miHalfSize", "1/2 size  (preview)")),
      miQuarterSize(miRender.Add("miQuarterSize", "1/4 size  (preview)")),
      miEighthSize(miRender.Add("miEighthSize", "1/8 size  (preview)")),
      miSixteenthSize(miRender.Add("miSixteenthSize", "1/16 size  (preview)")),
      miView(Menu.Add("miView", "&View")),
      miViewMosaic(miView.Add("miViewMosaic", "View mosaic")),
      miViewThumbnail(miView.Add("miViewThumbnail", "View thumbnail")),
      miViewFolder(miView.Add("miViewFolder", "Open destination directory")),
      miTools(Menu.Add("miTools", "&Tools")),
      miOptions(miTools.Add("miOptions", "&Program configuration...")),
      miGradient(miTools.Add("miGradient", "Gradient source...")),
      miGridEditor(miTools.Add("miGridEditor", "Filling grid editor...")),
      miPatternEditor(miTools.Add("miPatternEditor", "Pattern editor...")),
      miCalculator(miTools.Add("miCalculator", "Size calculator...")),
      miMaterialEditor(miTools.Add("miMaterialEditor", "Material editor...")),
      miPriceCalculation(miTools.Add("miPriceCalculation", "Price calculation...")),
      miPhotoWizard(miTools.Add("miPhotoWizard", "Photo Mosaic Wizard...")),
      miThumbWizard(miTools.Add("miThumbWizard", "Thumbnail Wizard...")),
      miTextOptions(miTools.Add("miTextOptions", "Text mosaic options...")),
      miAsciiOptions(miTools.Add("miAsciiOptions", "ASCII art options...")),
      miHtmlAscii(miTools.Add("miHtmlAscii", "HTML ASCII art...")),
      miLanguage(Menu.Add("miLanguage", "&Language")),
      EnglishLanguage(miLanguage.Add("EnglishLanguage", "English")),
      miPhotoWizardPopup(pmPhotoMode.Add("miPhotoWizardPopup", "Photo Mosaic Wizard")),
      miPhotoTemplate(pmPhotoMode.Add("miPhotoTemplate", "Select template")),
      miPhotoCalculator(pmPhotoMode.Add("miPhotoCalculator", "Size calculator")),
      miTileTemplate(pmTileMode.Add("miTileTemplate", "Select template")),
      miTileCalculator(pmTileMode.Add("miTileCalculator", "Size calculator")),
      miLoadTilePalette(pmTileMode.Add("miLoadTilePalette", "Load Tile palette")),
      miSelectGrout(pmTileMode.Add("miSelectGrout", "Select grout")),
      miTileMaterialEditor(pmTileMode.Add("miTileMaterialEditor", "Material Editor")),
      miTilePriceCalculation(pmTileMode.Add("miTilePriceCalculation", "Price calculation")),
      miThumbWizardPopup(pmThumbMode.Add("miThumbWizardPopup", "Thumbnail Wizard")),
      miThumbTemplate(pmThumbMode.Add("miThumbTemplate", "Select template")),
      miTextTemplate(pmTextMode.Add("miTextTemplate", "Select template")),
      miInsertText(pmTextMode.Add("miInsertText", "Insert text")),
      miAsciiTemplate(pmAsciiMode.Add("miAsciiTemplate", "Select template")),
      miAsciiArtOptions(pmAsciiMode.Add("miAsciiArtOptions", "ASCII art Options")),
      miRenderHtmlAscii(pmAsciiMode.Add("miRenderHtmlAscii", "Render HTML ASCII art")),
      options_(options),
      settings_(settings),
      cacheFolder_(std::move(cacheFolder)),
      services_(std::move(services)) {
    // The same bare caption that SetProjectFileName uses when no project name is set.
    SetCaption("Tessarion");
    // An empty WorkFolder in the services falls back to the program's default work folder.
    work_ = services_.WorkFolder.empty() ? tess::WorkFolder() : services_.WorkFolder;
    // A trailing slash lets SetDefaults append "Out/Mosaic.jpg" directly. "/data/work" becomes
    // "/data/work/". An empty folder stays empty, which leaves the default paths relative.
    if (!work_.empty() && work_.back() != '/') work_ += '/';
    // A zero or negative MemoryKB from the services means the physical memory of the machine is
    // used instead.
    const std::int64_t memory = services_.MemoryKB > 0 ? services_.MemoryKB : PhysicalMemoryKB();
    // Caps the memory at 2,000,000 KB and then halves it. 8,000,000 KB gives a budget of 1,000,000
    // KB, and 1,500,000 KB gives 750,000 KB. The budget therefore never exceeds 1,000,000 KB.
    memoryBudgetKB_ = std::min<std::int64_t>(memory, 2'000'000) / 2;

    // The order matters. Every page must exist before SetDefaults writes into its controls and
    // calls ShowPage. WireEvents comes last, so the defaults are written before any handlers it
    // attaches exist.
    BuildMenus();
    BuildToolBar();
    BuildSourcePage();
    BuildCellsPage();
    BuildSizePage();
    BuildFillingPage();
    BuildCellOptionsPage();
    BuildColorizePage();
    BuildBordersPage();
    BuildPatternPage();
    BuildMaskingPage();
    BuildBackgroundPage();
    BuildOutputPage();
    BuildThumbnailPage();
    BuildThumbImagesPage();
    SetDefaults();
    WireEvents();
}

void TfmMainMosaic::BuildMenus() {
    // Shortcuts are set even on items that BuildMenus disables below; only the enabled state
    // decides whether they act.
    miExit.SetShortCut("Ctrl+Q");
    miSave.SetShortCut("Ctrl+S");
    miOptions.SetHint("Program configuration");
    // Exit only closes the window; the closing work (callback, options window, cache) is in
    // FormClose.
    miExit.OnClick = [this] { Close(); };
    // The options window is shared by reference and only shown here; FormClose closes it together
    // with this window.
    miOptions.OnClick = [this] { options_.Show(); };
    // Windows built elsewhere: the program attaches them; until then no dead click.
    for (TMenuItem* item : {&miGradient, &miGridEditor, &miPatternEditor, &miCalculator, &miMaterialEditor,
                            &miPriceCalculation, &miPhotoWizard, &miThumbWizard, &miTextOptions, &miAsciiOptions,
                            &miHtmlAscii, &miPhotoWizardPopup, &miPhotoCalculator, &miTileCalculator,
                            &miTileMaterialEditor, &miTilePriceCalculation, &miThumbWizardPopup, &miInsertText,
                            &miAsciiArtOptions, &miRenderHtmlAscii})
        item->SetEnabled(false);
    // Commands of the project file and the render: disabled until their owners attach them.
    for (TMenuItem* item : {&miNew, &miOpen, &miSave, &miSaveAs, &miSaveAsTemplate, &miLoadTemplate, &miFullSize,
                            &miFastRender, &miHalfSize, &miQuarterSize, &miEighthSize, &miSixteenthSize,
                            &miPhotoTemplate, &miTileTemplate, &miThumbTemplate, &miTextTemplate, &miAsciiTemplate})
        item->SetEnabled(false);
}

TMenuItem* TfmMainMosaic::PopupMenuOf(const TSpeedButton& button) {
    // Compares addresses, not values, so only these five member buttons map to menus. Any other
    // button, sbExpert included, gets nullptr, which BuildToolBar relies on for no drop-down.
    if (&button == &sbPhotoMode) return &pmPhotoMode;
    if (&button == &sbTileMode) return &pmTileMode;
    if (&button == &sbThumbMode) return &pmThumbMode;
    if (&button == &sbTextMode) return &pmTextMode;
    if (&button == &sbAsciiMode) return &pmAsciiMode;
    return nullptr;
}

void TfmMainMosaic::BuildToolBar() {
    // Every tool bar control uses this single placement: no page, no group, row 0.
    const TPlacement bar{"", "", 0};
    Place(*this, sbNew, "New", bar, "New|New mosaic");
    Place(*this, sbOpen, "Open", bar, "Open|Open mosaic definition");
    Place(*this, sbSave, "Save", bar, "Save|Save mosaic definition");
    // The project file buttons start disabled, like their File menu counterparts in BuildMenus.
    for (TSpeedButton* b : {&sbNew, &sbOpen, &sbSave}) b->SetEnabled(false);
    Place(*this, sbPhotoMode, "PHOTO", bar, "Photo mosaic mode");
    Place(*this, sbTileMode, "TILE", bar, "Tile mosaic mode");
    Place(*this, sbThumbMode, "THUMB", bar, "Thumbnail gallery mode");
    Place(*this, sbTextMode, "TEXT", bar, "Text mosaic mode");
    Place(*this, sbAsciiMode, "TEXT", bar, "ASCII art mode");
    Place(*this, sbExpert, "EXPERT", bar, "Expert mode: every option");
    // Group index 1 puts the six mode buttons in one group; SetDefaults presses sbPhotoMode, so
    // exactly one starts down.
    for (TSpeedButton* b : {&sbPhotoMode, &sbTileMode, &sbThumbMode, &sbTextMode, &sbAsciiMode, &sbExpert})
        b->SetGroupIndex(1);
    // sbExpert is left out of this list, so it has no drop-down menu. Each other mode button gets
    // its own popup from PopupMenuOf.
    for (TSpeedButton* b : {&sbPhotoMode, &sbTileMode, &sbThumbMode, &sbTextMode, &sbAsciiMode})
        b->DropDownMenu = PopupMenuOf(*b);
    Place(*this, sbStart, "Start", bar, "Start|Render mosaic");
    // Start stays disabled until rendering is attached by other code.
    sbStart.SetEnabled(false);
    Place(*this, sbShowMosaic, "Show", bar, "Show mosaic|Show mosaic image");
    Place(*this, sbThumbnail, "Thumbnail", bar, "Show thumbnail|Show last saved thumbnail");
    Place(*this, sbShowDir, "Folder", bar, "Open destination directory");
    // Undo and Redo each have a pair of buttons: sbUndod and sbRedoD carry the "No Undo" and "No
    // Redo" hints, and sbUndo and sbRedo the active ones.
    Place(*this, sbUndod, "Undo", bar, "No Undo");
    Place(*this, sbUndo, "Undo", bar, "Undo");
    Place(*this, sbRedoD, "Redo", bar, "No Redo");
    Place(*this, sbRedo, "Redo", bar, "Redo");
    // No dead click until the history attaches them.
    for (TSpeedButton* b : {&sbUndod, &sbUndo, &sbRedoD, &sbRedo}) b->SetEnabled(false);
    // A 1200 ms interval. The timer starts disabled and is only registered here, so nothing in
    // this file starts it.
    TimerUndoRedo.SetInterval(1200);
    TimerUndoRedo.SetEnabled(false);
    AddTimer(TimerUndoRedo);
}

void TfmMainMosaic::BuildSourcePage() {
    // Placements give the page, the group and, where present, a row number; controls given the
    // same row number in a group are placed on one row.
    const char* p = PageSource;
    Place(*this, eSource, "Source image", {p, "Source image", 0}, "|Source image file");
    // Editable, so a source path can be typed in as well as chosen with the Select button.
    eSource.SetEditable(true);
    Place(*this, bSource, "Select", {p, "Source image", 0}, "|Select source image");
    Place(*this, pSourceIMG, "", {p, "Source image"});
    // The preview grows in both directions with the page and starts at 320 by 240 pixels.
    pSourceIMG.Grow = TGrow::Both;
    pSourceIMG.SetSize(320, 240);
    Place(*this, lWidthSource, "", {p, "Source image", 1});
    Place(*this, lRatioSource, "", {p, "Source image", 1});
    Place(*this, lSourceCorrection, "Source correction is set", {p, "Source image", 2});
    // The correction notice starts hidden because no correction is set on a fresh window.
    lSourceCorrection.SetVisible(false);
    Place(*this, bSourceCorrect, "Correct source...", {p, "Source image", 2}, "|Crop and correct the source image");
    Place(*this, bReset, "Reset", {p, "Source image", 2}, "|Switch the source corrections off");
    Place(*this, bFixAspectRatio, "Fix aspect ratio", {p, "Source image", 2},
          "|Fit the rows to the aspect ratio of the source image");
    Place(*this, cbUseRandomSource, "Use random source image", {p, "Source image"});
    Place(*this, rgCellFillingType, "Mosaic type", {p, ""});
    rgCellFillingType.SetItems({"Photo mosaic / Tile mosaic", "Random mosaic", "Cell image file name / Thumbnails",
                                "Gradient mosaic", "ASCII Art", "Text mosaic", "HTML ASCII Art"});
    // Two columns: the seven entries fill four rows, with the last row holding only "HTML ASCII
    // Art". SetDefaults selects entry 0.
    rgCellFillingType.SetColumns(2);
    Place(*this, pCellFillingInfo, "", {p, ""});
    // The info panel starts hidden.
    pCellFillingInfo.SetVisible(false);
}

void TfmMainMosaic::BuildCellsPage() {
    const char* p = PageCells;
    Place(*this, BAddImages, " Add files", {p, "Cell images", 0}, "|Add cell image files");
    Place(*this, bAddDir, " Add Dir", {p, "Cell images", 0}, "|Add every picture of a folder");
    Place(*this, cbIncludeSubDirs, "Include sub-folders", {p, "Cell images", 0});
    Place(*this, bLoadPallete, "Palette", {p, "Cell images", 0}, "| Load image with palette colors");
    Place(*this, bRemoveAll, "Remove All", {p, "Cell images", 0}, "|Empty the cell image list");
    Place(*this, cellClear, "Remove file", {p, "Cell images", 0}, "|Remove the selected file from the list");
    // The list commands include this one; the other list buttons on this page stay enabled.
    cellClear.SetEnabled(false); // until the list commands are attached
    Place(*this, mFileImages, "", {p, "Cell images"});
    // The file list grows with the page in both directions, like the source preview.
    mFileImages.Grow = TGrow::Both;
    Place(*this, lCellImages, "Cell images:", {p, "Cell images", 1});
    Place(*this, lCellCount, "0 files", {p, "Cell images", 1});
    // Links the "Cell images:" label to the file list, so focusing through the label lands on
    // mFileImages.
    lCellImages.FocusControl = &mFileImages;
    Place(*this, cbCellList, "Saved lists", {p, "Image lists", 0}, "| Load image list from saved lists");
    Place(*this, bLoadIL, "Load list...", {p, "Image lists", 0}, "|Load image list");
    Place(*this, bSaveIL, "Save list...", {p, "Image lists", 0}, "|Save image list");
    Place(*this, bSaveIL2, "Save list...", {p, "Image lists", 0}, "|Save image list");
    // A second "Save list..." button with the same caption and hint, kept hidden.
    bSaveIL2.SetVisible(false);
    Place(*this, sbListImages, "Show list", {p, "Image lists", 0}, "|Show image list");
    // Disabled from the start; nothing in this file enables it.
    sbListImages.SetEnabled(false);
}

void TfmMainMosaic::BuildSizePage() {
    const char* p = PageSize;
    Place(*this, eCX, "Cells across", {p, "Mosaic cells", 0}, "|Number of cells in a row");
    Place(*this, eCY, "Cells down", {p, "Mosaic cells", 0}, "|Number of cells in a column");
    Place(*this, eCW, "Cell Width", {p, "Mosaic cells", 1}, "|Cell width in pixels");
    Place(*this, eCH, "Cell Height", {p, "Mosaic cells", 1}, "|Cell height in pixels");
    // The fields take what the render settings they feed take.
    const std::pair<TEdit*, const char*> ranged[] = {
        {&eCX, "CellCountX"}, {&eCY, "CellCountY"}, {&eCW, "CellWidth"}, {&eCH, "CellHeight"}};
    // A setting missing from the property table leaves its field without a range. The cast to long
    // long drops any fractional part of Min and Max, truncating toward zero.
    for (const auto& [field, setting] : ranged)
        if (const TPropertyInfo* info = FindMosaicProperty(setting))
            field->SetWholeNumberRange((long long)info->Min, (long long)info->Max);
    Place(*this, cbSizes, "Cell size", {p, "Mosaic cells", 2}, "|Cell size shortcuts");
    // The first entry is empty and SetDefaults selects it, so no shortcut shows as chosen on a
    // fresh window.
    cbSizes.SetItems({"", "sq 20 x 20", "sq 40 x 40", "sq 60 x 60", "sq 80 x 80", "sq 100 x 100", "sq 120 x 120",
                      "rec 32 x 24", "rec 64 x 48", "rec 96 x 72", "rec 128 x 96", "Own size", "3/8''", "4/8''",
                      "5/8''", "6/8''", "3/4''", "1''"});
    Place(*this, cbResolutions, "Resolution", {p, "Print", 0}, "|Print resolution");
    // The list is not sorted by value: 25, 60, 75, 90, 360, 720 and 1440 DPI follow 1200 DPI.
    // Index 2, which SetDefaults selects, is "100 DPI".
    cbResolutions.SetItems({"50 DPI", "72 DPI", "100 DPI", "150 DPI", "200 DPI", "250 DPI", "300 DPI", "400 DPI",
                            "450 DPI", "500 DPI", "600 DPI", "1200 DPI", "25 DPI", "60 DPI", "75 DPI", "90 DPI",
                            "360 DPI", "720 DPI", "1440 DPI"});
    Place(*this, lPrintDPI, "", {p, "Print", 0});
    Place(*this, cbImgSizes, "Paper", {p, "Print", 1}, "|Paper size");
    // SetDefaults selects index 4, "A4", and checks Portrait.
    cbImgSizes.SetItems({"A6", "A5", "B5", "Letter", "A4", "A3", "A2", "A1", "A0", "User defined"});
    Place(*this, rbPortrait, "Portrait", {p, "Print", 1});
    Place(*this, rbLandscape, "Landscape", {p, "Print", 1});
    Place(*this, cbFixImageSize, "Fit cells to paper", {p, "Print", 2}, "|Fit the cell counts to the paper size");
    Place(*this, lImgPixSize, "", {p, "Print", 2});
    const char* m = "Mosaic image";
    Place(*this, lTextWidth, "Width (pixels):", {p, m, 0});
    Place(*this, lWidth, "", {p, m, 0});
    Place(*this, lTextHeight, "Height (pixels):", {p, m, 0});
    Place(*this, lHeight, "", {p, m, 0});
    Place(*this, lTextCells, "Cells:", {p, m, 1});
    Place(*this, lCells, "", {p, m, 1});
    Place(*this, lTextFileSize, "File size (KB):", {p, m, 1});
    Place(*this, lFileSize, "", {p, m, 1});
    Place(*this, lTextPrint, "Print size:", {p, m, 2});
    Place(*this, lFileSizeinch, "", {p, m, 2});
    Place(*this, lFileSizeCm, "", {p, m, 2});
    Place(*this, lFileSizeM, "", {p, m, 2});
    Place(*this, lTextRatio, "Mosaic aspect ratio:", {p, m, 3});
    Place(*this, lRatio, "", {p, m, 3});
    Place(*this, lTextRatioSource, "Source aspect ratio:", {p, m, 3});
    Place(*this, lAspectSource2, "", {p, m, 3});
    const char* q = "Cell recognition quality";
    Place(*this, tbColorDetail, "Color detail", {p, q, 0}, "|Samples per cell side used to compare colours");
    // From 2 to 200 samples per cell side, starting at 20.
    Range(tbColorDetail, 2, 200, 20);
    Place(*this, Button1, "Auto", {p, q, 0}, "|Choose the colour detail from the cell size");
    // The values say what they are: the samples compared per cell side and the memory the
    // comparison takes.
    Place(*this, lTextColorDetail, "Samples per cell side:", {p, q, 1});
    Place(*this, lColorDetail, "", {p, q, 1});
    Place(*this, lTextCompareMem, "Comparison memory:", {p, q, 1});
    Place(*this, lCompareMemSize, "", {p, q, 1});
    Place(*this, cbMultiresolution, "Multi-resolution compare", {p, q, 2});
    Place(*this, cbSourceColorFix, "Source color fix", {p, q, 2});
    Place(*this, cbBorderCompare, "Border compare", {p, q, 3});
    Place(*this, cbColorSpace, "Force cell images", {p, q, 3},
          "|Remap the colours of the cell images onto the colour range of the source");
}

void TfmMainMosaic::BuildFillingPage() {
    const char* p = PageFilling;
    Place(*this, cbFillPresets, "Filling presets", {p, "Presets"});
    // No preset is selected by SetDefaults, so the combo starts with no item chosen.
    cbFillPresets.SetItems(
        {"Max duplicity", "Average duplicity", "Minimal duplicity", "Tile mosaic basic", "Tile mosaic average"});
    const char* r = "Cell image repetition";
    Place(*this, tbRepetition, "Repetition", {p, r}, "|Penalty for using a cell image again nearby");
    // Starts at 15, the top of its 1 to 15 range.
    Range(tbRepetition, 1, 15, 15);
    Place(*this, rgUseLocalDistance, "Local mode", {p, r, 0});
    Place(*this, rgUseGlobalDistance, "Global mode", {p, r, 0});
    Place(*this, eMaxCellRepeat, "Max cell image repeat", {p, r, 1}, "|Maximum uses of one cell image");
    Place(*this, bMinimalCellRepeat, "Min", {p, r, 1},
          "Calculate minimal available reuse - use large set of cell images");
    Place(*this, boptimalCellRepeat, "Optimal", {p, r, 1});
    Place(*this, bopHighCellRepeat, "High", {p, r, 1});
    Place(*this, bopMaxCellRepeat, "Max", {p, r, 1});
    Place(*this, eMinCellDistance, "Minimal distance", {p, r, 2}, "|Minimal distance in cells between two uses");
    Place(*this, bDistance14, "1.4", {p, r, 2});
    Place(*this, bDistance6, "6", {p, r, 2});
    Place(*this, bDistance7, "7", {p, r, 2});
    Place(*this, bDistance8, "8", {p, r, 2});
    Place(*this, bAutodistance, "Auto", {p, r, 2}, "|Repetition settings for the number of cell images");
    Place(*this, tbDistance, "Distance", {p, r});
    // From 0 to 40, starting at 0; the randomize slider below likewise starts at 0 and goes up to
    // 200.
    Range(tbDistance, 0, 40, 0);
    Place(*this, tbCellImageRandomize, "Randomize", {p, r}, "|Random noise added to the choice");
    Range(tbCellImageRandomize, 0, 200, 0);
    const char* f = "Filling";
    Place(*this, cbFillingOrder, "Filling order", {p, f, 0});
    // SetDefaults selects entry 0, "auto".
    cbFillingOrder.SetItems({"auto", "center", "random", "center-random", "top-left", "bottom-right",
                             "top-left-random", "bottom-right-random", "image"});
    Place(*this, cbFastRender, "Fast render", {p, f, 0}, "|Faster, coarser search");
    Place(*this, cbForce, "Force use each cell image", {p, f, 1});
    Place(*this, cbForceMode, "", {p, f, 1});
    // SetDefaults selects entry 0, "rand first".
    cbForceMode.SetItems({"rand first", "rand full", "free first", "free full"});
    Place(*this, cbRefinePlacement, "Refine placement", {p, f, 2},
          "|After the fill, trade and replace cell images where the mosaic then matches the source better");
    Place(*this, tbRefineStrength, "Refine passes", {p, f, 2}, "|Most passes of the placement refinement");
    // From 1 to 10 passes, starting at 3.
    Range(tbRefineStrength, 1, 10, 3);
    Place(*this, cbIgnoreBlack, "Ignore black cell images", {p, f});
    Place(*this, cbIgnoreBlackSource, "Ignore black source parts", {p, f});
    Place(*this, cbIgnoreWhiteSource, "Ignore white source parts", {p, f});
    const char* c = GroupColorPriority;
    Place(*this, rbColorBasic, "Basic compare", {p, c, 0});
    Place(*this, rbColorFast, "Detailed compare", {p, c, 0});
    Place(*this, rbColorSlow, "Extra Slow compare", {p, c, 0});
    Place(*this, cbRenderingcolorPriority, "Color priority", {p, c});
    // The first entry is empty; SetDefaults selects it.
    cbRenderingcolorPriority.SetItems({"", "Clear", "Red", "Green", "Blue", "Grayscale", "All"});
    const std::pair<TCheckBox*, TTrackBar*> channels[] = {
        {&CbRed, &TrackBarRed}, {&cbGreen, &TrackBarGreen}, {&cbBlue, &TrackBarBlue}, {&cbGray, &TrackBarGray}};
    const char* names[] = {"Red", "Green", "Blue", "Gray"};
    // row starts at 1 and serves twice: names[row - 1] picks the caption, and the row number
    // places the box and its slider together. Red lands on row 1 and Gray on row 4, below the
    // three compare buttons on row 0. Each slider goes from 0 to 50 and starts at 0.
    int row = 1;
    for (auto [box, slider] : channels) {
        Place(*this, *box, names[row - 1], {p, c, row});
        Place(*this, *slider, "", {p, c, row});
        Range(*slider, 0, 50, 0);
        ++row;
    }
}

void TfmMainMosaic::BuildCellOptionsPage() {
    const char* p = PageCellOptions;
    const char* g = "Cell images";
    Place(*this, cbCrop, "Crop images to cell size", {p, g, 0});
    Place(*this, cbCropMode, "", {p, g, 0});
    // SetDefaults selects entry 0, "middle (center)"; the aspect limit combo below starts at entry
    // 0, "no check".
    cbCropMode.SetItems({"middle (center)", "top", "top-middle", "bottom", "bottom-middle"});
    Place(*this, cbStretchCellImages, "Stretch cell images", {p, g, 1});
    Place(*this, cbStretchAspectRatio, "Aspect limit", {p, g, 1});
    cbStretchAspectRatio.SetItems({"no check", "90% limit", "80% limit", "70% limit", "60% limit", "50% limit"});
    Place(*this, cbCellModification, "Cell variations", {p, g, 2});
    // Thirteen entries; SetDefaults selects entry 0, the one without variations.
    cbCellModification.SetItems({"No variations (default)", "Horizotal mirror (photos)", "Rotation 3x (tiles)",
                                 "Horizontal mirror + Rotation 3x (tiles)", "Smart (photos)",
                                 "Smart + Horizotal mirror  (photos)", "Smart + Mirror + Rotation (tiles )",
                                 "Smart Extreme (take a cofee)  (photos)", "Smart Hardcore (take a lunch)  (photos)",
                                 "Don't try it  (photos)", "End of Earth  (photos)", "Horizontal extra (photos)",
                                 "Horizontal extra + mirror (photos)"});
    Place(*this, cbModificationDuplicates, "Variations count as one image", {p, g, 2});
    Place(*this, cbCellAlphaMask, "Auto Cell alpha mask ", {p, g, 3},
          "|Treat the background of each cell image as transparent");
    Place(*this, cbPhotoType, "Cell pictures", {p, g, 3});
    cbPhotoType.SetItems({"Photographs", "Drawings"});
    Place(*this, cbBWMode, "Grayscale mode", {p, g, 4});
    const char* q = GroupCellProcessing;
    Place(*this, cbProcessing, "Presets", {p, q});
    // The first entry is empty and SetDefaults selects it.
    cbProcessing.SetItems({"", "Clear", "Photographs", "Enhanced colors", "Overload"});
    Place(*this, TrackBarSharpen, "Sharpen", {p, q});
    // Only three sharpen steps, 0 to 2, starting at 0.
    Range(TrackBarSharpen, 0, 2, 0);
    Place(*this, tbSaturation, "Saturation", {p, q});
    Range(tbSaturation, -50, 50, 0);
    Place(*this, tbContrast, "Contrast", {p, q});
    Range(tbContrast, -50, 50, 0);
    Place(*this, tbBrightness, "Brightness", {p, q});
    Range(tbBrightness, -50, 50, 0);
    Place(*this, tbGamma, "Gamma", {p, q});
    // From 50 to 150, starting at 100, which sits in the middle of its range like the 0 defaults
    // of the symmetric sliders around it.
    Range(tbGamma, 50, 150, 100);
    Place(*this, tbRed, "Red", {p, q});
    // The three colour sliders each go from -128 to 128, starting at 0.
    Range(tbRed, -128, 128, 0);
    Place(*this, tbgreen, "Green", {p, q});
    Range(tbgreen, -128, 128, 0);
    Place(*this, tbblue, "Blue", {p, q});
    Range(tbblue, -128, 128, 0);
    Place(*this, cbCellGrayscale, "Grayscale cell images", {p, q});
}

void TfmMainMosaic::BuildColorizePage() {
    const char* p = PageColorize;
    const char* s = "Single Cell colorize";
    Place(*this, chColorizeSingle, "Single Cell colorize", {p, s}, "|Tint each cell towards the source colour");
    Place(*this, tbColorIntSingle, "Intensity", {p, s});
    // Both intensity sliders go from 0 to 100, start at 50 and show their value with a " %"
    // suffix.
    Range(tbColorIntSingle, 0, 100, 50);
    tbColorIntSingle.ValueSuffix = " %";
    Place(*this, bRelativeSingle, "Relative", {p, s, 0});
    Place(*this, cbAdaptiveSingle, "Adaptive", {p, s, 0});
    Place(*this, cbColorRevert, "Color revert", {p, s, 0});
    const char* d = "Detail Cell Colorize";
    Place(*this, chColorizeDetail, "Detail Cell Colorize", {p, d}, "|Tint each cell sample by sample");
    Place(*this, tbColorInt, "Intensity", {p, d});
    Range(tbColorInt, 0, 100, 50);
    tbColorInt.ValueSuffix = " %";
    Place(*this, bRelativeDetail, "Relative", {p, d, 0});
    Place(*this, cbAdaptiveDetail, "Adaptive", {p, d, 0});
    Place(*this, cbColorRevertDetail, "Color revert", {p, d, 0});
}

void TfmMainMosaic::BuildBordersPage() {
    const char* p = PageBorders;
    const char* b = "Cell borders";
    Place(*this, cbUseBorders, "Use borders", {p, b, 0});
    Place(*this, pBorderColor, "Color", {p, b, 0});
    Place(*this, tbBorderWidth, "Width", {p, b});
    // Width starts at its minimum of 1; colorize and transparency start at 0 of 100.
    Range(tbBorderWidth, 1, 50, 1);
    Place(*this, tbBorderAvg, "Colorize", {p, b});
    Range(tbBorderAvg, 0, 100, 0);
    Place(*this, tbBorderTrans, "Transparency", {p, b});
    Range(tbBorderTrans, 0, 100, 0);
    tbBorderTrans.ValueSuffix = " %";
    Place(*this, cbBlur, "3D effect", {p, b, 1});
    Place(*this, cbBorderResize, "Resize", {p, b, 1});
    Place(*this, cbAntialias, "Use Antialiasing", {p, "Quality"});
    const char* s = "Cells drop shadows";
    Place(*this, cbShadows, "Cells drop shadows", {p, s});
    Place(*this, tbShadowX, "Shadow X", {p, s});
    // Both shadow offsets start at 25 within 1 to 40; size starts at 90 of 1 to 99, and blur at 3
    // of 0 to 20.
    Range(tbShadowX, 1, 40, 25);
    Place(*this, tbShadowY, "Shadow Y", {p, s});
    Range(tbShadowY, 1, 40, 25);
    Place(*this, tbShadowSize, "Shadow size", {p, s});
    Range(tbShadowSize, 1, 99, 90);
    Place(*this, tbShadowBlur, "Shadow blur", {p, s});
    Range(tbShadowBlur, 0, 20, 3);
    const char* m = "Seamless";
    Place(*this, cbSeamless, "Seamless mode", {p, m});
    // SetDefaults checks "No seamless".
    Place(*this, rbSeam1, "No seamless", {p, m, 0});
    Place(*this, rbSeam2, "Small merge", {p, m, 0});
    Place(*this, rbSeam3, "Medium merge", {p, m, 0});
    Place(*this, rbSeam4, "Large merge", {p, m, 0});
}

void TfmMainMosaic::BuildPatternPage() {
    const char* p = PagePattern;
    const char* g = "Pattern";
    Place(*this, listPatterns, "", {p, g});
    Place(*this, pbPattern, "", {p, g});
    // The pattern preview has a fixed starting size of 200 by 150 pixels.
    pbPattern.SetSize(200, 150);
    Place(*this, lPatternName, "...", {p, g});
    Place(*this, bSelectPattern, "Select", {p, g, 0}, "|Select pattern definition");
    Place(*this, bPatternEditor, "Editor...", {p, g, 0}, "|Pattern editor");
    // The editor and test buttons start disabled; the other pattern buttons stay enabled.
    bPatternEditor.SetEnabled(false);
    Place(*this, bPatternTest, "Test...", {p, g, 0}, "|Test of the pattern in a larger drawing");
    bPatternTest.SetEnabled(false);
    Place(*this, bSelectBasicPattern, "Default", {p, g, 1});
    Place(*this, bSelectTiledPatter, "Tile mosaic", {p, g, 1});
    Place(*this, bResetPatternOptions, "Reset", {p, g, 1});
    const char* o = "Pattern options";
    Place(*this, tbPatternErode, "Erode", {p, o, 0});
    Range(tbPatternErode, 0, 50, 0);
    Place(*this, cbRandomGap, "Random", {p, o, 0});
    Place(*this, tbCompressCells, "Gap (%)", {p, o, 1}, "|100 = no gap");
    // From 1 to 200, starting at 100, which the hint calls "no gap".
    Range(tbCompressCells, 1, 200, 100);
    Place(*this, cbCropToShape, "Crop to shape", {p, o, 1});
    Place(*this, TrackBarPos, "Position jitter", {p, o, 2}, "|Percent of the cell width");
    // A percentage of the cell width, so the top of 500 allows up to five cell widths of jitter.
    Range(TrackBarPos, 0, 500, 0);
    Place(*this, cbHorizontal, "Horizontal", {p, o, 2});
    Place(*this, TrackBarRotate, "Rotation", {p, o, 3});
    // Degrees from 0 to 360, starting at 0; SetDefaults selects entry 0 of the mode combo next to
    // it, "Random both".
    Range(TrackBarRotate, 0, 360, 0);
    Place(*this, cbRotate, "", {p, o, 3});
    cbRotate.SetItems({"Random both", "Random left", "Random right", "Fixed left", "Fixed right", "Calc Sin",
                       "Calc Cos", "Calc Tan", "Calc Sinh", "Star", "Leaf", "Half Circle", "Circle", "Experiment 1",
                       "Experiment 2", "Experiment 3", "Experiment 4"});
    // Only its modes (or none, after "Reset"): a typed name that is no mode would rotate nothing.
}

void TfmMainMosaic::BuildMaskingPage() {
    const char* p = PageMasking;
    const char* a = "Alpha mask";
    Place(*this, cbUseAlphaMask, "Use alpha mask image", {p, a, 0});
    Place(*this, eAlphaMask, "", {p, a, 0});
    // Read-only, like every path field on this page, so its text changes only through code, not by
    // typing.
    eAlphaMask.SetReadOnly(true);
    Place(*this, bAlphaMask, "Select", {p, a, 0});
    Place(*this, rgAlphaMaskColor, "Transparent color", {p, a});
    rgAlphaMaskColor.SetItems({"Black", "White"});
    // Two columns put both choices on one line; SetDefaults selects "Black".
    rgAlphaMaskColor.SetColumns(2);
    Place(*this, tbAlphaMaskTransparent, "Transparency", {p, a});
    Range(tbAlphaMaskTransparent, 0, 100, 0);
    Place(*this, cbAlphaMaskStretch, "Stretch", {p, a});
    // SetDefaults checks the first of these four choices, "Background".
    Place(*this, rbUseBackground0, "Background", {p, a, 1});
    Place(*this, rbUseBackground1, "Cell average color", {p, a, 1});
    Place(*this, rbUseBackground2, "Source image", {p, a, 1});
    Place(*this, rbUseBackground3, "Image", {p, a, 1});
    Place(*this, eAlphaBackground, "", {p, a, 2});
    eAlphaBackground.SetReadOnly(true);
    Place(*this, bAlphaBackground, "Select", {p, a, 2});
    const char* c = "Color mask";
    Place(*this, cbUseColorMask, "Use color mask", {p, c, 0});
    Place(*this, eColorMask, "", {p, c, 0});
    eColorMask.SetReadOnly(true);
    Place(*this, bColorMask, "Select", {p, c, 0});
    Place(*this, pColorMaskColor, "Mask color", {p, c, 1});
    Place(*this, cbColorMaskStretch, "Stretch", {p, c, 1});
    Place(*this, tbColorMaskTolerance, "Tolerance", {p, c});
    // Tolerance from 0 to 200 and transparency from 0 to 100, both starting at 0.
    Range(tbColorMaskTolerance, 0, 200, 0);
    Place(*this, tbColorMaskTransparent, "Transparency", {p, c});
    Range(tbColorMaskTransparent, 0, 100, 0);
    const char* r = "Priority selection";
    Place(*this, cbUsePriorityMask, "Use priority mask", {p, r, 0});
    Place(*this, ePriorityMask, "", {p, r, 0});
    ePriorityMask.SetReadOnly(true);
    Place(*this, bPriorityMask, "Select", {p, r, 0});
    Place(*this, cbNegativePriorityMask, "Negative", {p, r, 1});
    Place(*this, cbPriorityMaskColor, "Mosaic rendering", {p, r, 1});
    Place(*this, cbPriorityApplyforColorization, "Colorization", {p, r, 1});
    Place(*this, cbPrioritySourceImage, "Source image", {p, r, 1});
    const char* s = "Cell size from Image";
    Place(*this, cbUseSizeMask, "Use size mask", {p, s, 0});
    Place(*this, eSizeMask, "", {p, s, 0});
    eSizeMask.SetReadOnly(true);
    Place(*this, bSizeMask, "Select", {p, s, 0});
    Place(*this, cbNegativeSizeMask, "Negative", {p, s});
}

void TfmMainMosaic::BuildBackgroundPage() {
    const char* p = PageBackground;
    const char* b = "Mosaic background";
    // SetDefaults checks "Color" and sets the background colour to white.
    Place(*this, rbBack0, "Color", {p, b, 0});
    Place(*this, rbBack1, "Source image", {p, b, 0});
    Place(*this, rbBack2, "Image", {p, b, 0});
    Place(*this, rbBack3, "Tiled image (texture)", {p, b, 1});
    Place(*this, rbBack4, "Last rendered image", {p, b, 1});
    Place(*this, pBackgound, "Background color", {p, b, 2});
    Place(*this, bUseGrout, "Use grout", {p, b, 2}, "|Tile a grout picture under the cells");
    Place(*this, eBackgroundImage, "", {p, b, 3});
    // Read-only, like the other image path fields on this page.
    eBackgroundImage.SetReadOnly(true);
    Place(*this, bBackgroundImage, "Select", {p, b, 3});
    Place(*this, cbStretchBackImage, "Stretch to cell", {p, b, 3});
    const char* a = "Fix aspect ratio (for thumbnails)";
    Place(*this, cbFixAspect, "Fix aspect ratio", {p, a, 0}, "|Keep the aspect ratio of each cell image");
    Place(*this, cbFixedRatioTransparent, "Transparent gap", {p, a, 0});
    Place(*this, pAspectBackColor, "Gap color", {p, a, 1});
    Place(*this, cbCellAspectBorders, "Borders", {p, a, 1});
    Place(*this, pAspectBorderColor, "Border color", {p, a, 1});
    Place(*this, tbAspectGap, "Gap", {p, a});
    // From 0 to 20, starting at 5.
    Range(tbAspectGap, 0, 20, 5);
    Place(*this, cbAspectImage, "Background image", {p, a, 2});
    Place(*this, eAspectImage, "", {p, a, 2});
    eAspectImage.SetReadOnly(true);
    Place(*this, bAspectImage, "Select", {p, a, 2});
}

void TfmMainMosaic::BuildOutputPage() {
    const char* p = PageOutput;
    const char* t = "Target mosaic image";
    Place(*this, eTarget, "Target", {p, t, 0}, "|Target mosaic image file");
    Place(*this, bTarget, "Select", {p, t, 0});
    Place(*this, eShowDir, "Open folder", {p, t, 0}, "Open destination directory");
    Place(*this, seMulti, "Strips", {p, t, 1}, "|Cut the target into horizontal strips");
    // From 1 to 50 strips, starting at 1.
    Range(seMulti, 1, 50, 1);
    const char* k = "Kind of mosaic";
    // Both kinds start unchecked on a fresh window; SetDefaults leaves them alone.
    Place(*this, cbUseChars, "Create TEXT mosaic", {p, k, 0});
    Place(*this, cbAsciiArt, "ASCII art", {p, k, 0});
    const char* r = "Reports";
    Place(*this, cbDisplayCellID, "Display cell ID in mosaic", {p, r});
    Place(*this, cbGenerateThumbnailInfo, "Generate tile list", {p, r});
    Place(*this, cbFDoDetailedExport, "Detailed export", {p, r});
}

void TfmMainMosaic::BuildThumbnailPage() {
    const char* p = PageThumbnail;
    const char* g = "Thumbnail gallery";
    Place(*this, cbGenerateThumbnail, "Generate thumbnail", {p, g});
    Place(*this, eThumbTitle, "Thumbnail title", {p, g});
    Place(*this, eThumbDir, "Thumbnail destination directory", {p, g});
    Place(*this, cbThumbFileName, "Index file name", {p, g, 0});
    cbThumbFileName.SetItems({"thumb.html", "index.html", "index.htm", "mosaic.html"});
    // Editable, so an index file name outside the four offered can be typed in; SetDefaults
    // selects entry 0, "thumb.html".
    cbThumbFileName.SetEditable(true);
    Place(*this, cbCodePage, "HTML page encoding", {p, g, 0});
    cbCodePage.SetItems({"charset=iso-8859-1 (Western)", "charset=utf-8 (Unicode)",
                         "charset=iso-8859-2 (Central European)", "charset=windows-1250 (Central European)",
                         "charset=windows-1251 (Cyrillic)"});
    Place(*this, cbImageButtonSet, "Image button set", {p, g, 1});
    cbImageButtonSet.SetItems({"Default buttons", "Small buttons", "Plain green", "Round brown"});
    Place(*this, cbColorScheme, "Color scheme", {p, g, 1});
    cbColorScheme.SetItems(
        {"Default (white-gray)", "black", "white", "green", "dark green", "blue", "light blue", "red"});
    Place(*this, pFontColor, "Font color", {p, g, 2});
    Place(*this, cbFontSizeHTML, "Font size", {p, g, 2});
    cbFontSizeHTML.SetItems({"none", "1", "2", "3", "4", "5", "6", "7", "+1", "+2", "+3", "+4", "+5", "+6", "+7",
                             "-1", "-2", "-3", "-4", "-5", "-6", "-7"});
    const char* n = "Navigation bar";
    Place(*this, rbThumbBar1, "Top", {p, n, 0});
    Place(*this, rbThumbBar2, "Bottom", {p, n, 0});
    Place(*this, rbThumbBar3, "None", {p, n, 0});
    // The doubled "&&" in this caption shows a literal ampersand, since a single "&" marks a
    // shortcut letter elsewhere in this window.
    Place(*this, RadioButton1, "Top && Bottom", {p, n, 0});
    const char* captions[] = {"Home", "First", "Previous", "Next", "Last", "Use gap images"};
    TCheckBox* buttons[] = {&cbThumbButton1, &cbThumbButton2, &cbThumbButton3,
                            &cbThumbButton4, &cbThumbButton5, &cbThumbButton6};
    // 1 + i / 3 puts Home, First and Previous on row 1 and Next, Last and "Use gap images" on row
    // 2. SetDefaults checks all six.
    for (int i = 0; i < 6; ++i) Place(*this, *buttons[i], captions[i], {p, n, 1 + i / 3});
    Place(*this, cbTextButtons, "Use text buttons", {p, n});
    const char* m = "Mosaic image";
    Place(*this, cbCopyMosaicImage, "Copy mosaic image to destination directory", {p, m});
    Place(*this, cbDecompose, "Decompose image", {p, m, 0});
    Place(*this, cbdecoposeValue, "", {p, m, 0});
    // SetDefaults selects index 2, which is "4".
    cbdecoposeValue.SetItems({"2", "3", "4", "5", "6", "7", "8", "9", "10"});
}

void TfmMainMosaic::BuildThumbImagesPage() {
    const char* p = PageThumbImages;
    const char* g = "Cell image pages";
    Place(*this, eThumbIMGDir, "Destination cell image directory", {p, g});
    Place(*this, cbGenerateHTML, "Generate HTML file for each image", {p, g});
    Place(*this, cbCopyThumbImages, "Copy cell images to cell image directory", {p, g});
    Place(*this, cbResizeThumbCells, "Resize images", {p, g});
    Place(*this, seThumbWidth, "Width", {p, g, 0});
    // Both sizes go from 16 to 10000 and start at 600 by 400, matching the first size button.
    Range(seThumbWidth, 16, 10000, 600);
    Place(*this, seThumbHeight, "Height", {p, g, 0});
    Range(seThumbHeight, 16, 10000, 400);
    Place(*this, bThumbSize600, "600 x 400", {p, g, 1});
    Place(*this, bThumbSize700, "700 x 450", {p, g, 1});
    Place(*this, bThumbSize800, "800 x 600", {p, g, 1});
    Place(*this, bThumbSize900, "900 x 675", {p, g, 1});
    Place(*this, rgExif, "Image EXIF detail pages", {p, g});
    // SetDefaults selects "no details".
    rgExif.SetItems({"no details", "EXIF Summary", "EXIF Detail"});
}

// The values a fresh window shows.
void TfmMainMosaic::SetDefaults() {
    // The combo indexes below refer to the item lists set in the Build calls, so the constructor
    // has to run those calls first.
    cbSizes.SetItemIndex(0);
    cbResolutions.SetItemIndex(2);
    cbImgSizes.SetItemIndex(4);
    rbPortrait.SetChecked(true);
    eCX.SetText("50");
    eCY.SetText("50");
    eCW.SetText("40");
    eCH.SetText("40");
    // work_ is empty or ends with "/", so a work folder of "/data/work/" gives
    // "/data/work/Out/Mosaic.jpg". Both thumbnail folders get the same "Thumbnail/" path.
    eTarget.SetText(work_ + "Out/Mosaic.jpg");
    eThumbDir.SetText(work_ + "Thumbnail/");
    eThumbIMGDir.SetText(work_ + "Thumbnail/");
    // Eight combos start at their first entry in one loop; the rest get their index one by one
    // below.
    for (TComboBox* c : {&cbImageButtonSet, &cbThumbFileName, &cbPhotoType, &cbRotate, &cbCodePage, &cbForceMode,
                         &cbCellModification, &cbFontSizeHTML})
        c->SetItemIndex(0);
    cbdecoposeValue.SetItemIndex(2);
    rbSeam1.SetChecked(true);
    rgCellFillingType.SetItemIndex(0);
    cbFillingOrder.SetItemIndex(0);
    cbCropMode.SetItemIndex(0);
    cbStretchAspectRatio.SetItemIndex(0);
    cbProcessing.SetItemIndex(0);
    cbRenderingcolorPriority.SetItemIndex(0);
    // -1 leaves the colour scheme unselected.
    cbColorScheme.SetItemIndex(-1);
    rgAlphaMaskColor.SetItemIndex(0);
    rgExif.SetItemIndex(0);
    eMaxCellRepeat.SetText("5000");
    eMinCellDistance.SetText("0");
    rgUseLocalDistance.SetChecked(true);
    rbColorBasic.SetChecked(true);
    // Red, green and blue start checked; gray does not.
    for (TCheckBox* b : {&CbRed, &cbGreen, &cbBlue}) b->SetChecked(true);
    rbUseBackground0.SetChecked(true);
    rbBack0.SetChecked(true);
    pBackgound.SetColor(0xFFFFFF);
    pBorderColor.SetColor(0x666666);
    pAspectBackColor.SetColor(0x808080);
    pAspectBorderColor.SetColor(0x000000);
    pFontColor.SetColor(0x000000);
    pColorMaskColor.SetColor(0x000000);
    cbCrop.SetChecked(true);
    cbCropToShape.SetChecked(true);
    cbModificationDuplicates.SetChecked(true);
    cbCellAspectBorders.SetChecked(true);
    rbThumbBar1.SetChecked(true);
    // All six navigation buttons and the four cell image page options start checked.
    for (TCheckBox* b : {&cbThumbButton1, &cbThumbButton2, &cbThumbButton3, &cbThumbButton4, &cbThumbButton5,
                         &cbThumbButton6, &cbGenerateHTML, &cbCopyThumbImages, &cbCopyMosaicImage,
                         &cbResizeThumbCells})
        b->SetChecked(true);
    cbIncludeSubDirs.SetChecked(true);
    // Presses the photo mode button, the first of the grouped mode buttons.
    sbPhotoMode.SetDown(true);
    // Opens on the source page; SetDefaults runs from the constructor, so every fresh window
    // starts there.
    ShowPage(PageSource);
}

void TfmMainMosaic::SetProjectFileName(const std::string& name) {
    projectFile_ = name;
    // An empty name gives "Tessarion", and "garden.mos" gives "Tessarion (garden.mos)".
    SetCaption(name.empty() ? "Tessarion" : "Tessarion (" + name + ")");
}

void TfmMainMosaic::SetSourceSize(int width, int height) {
    // A zero or negative side marks the source as not loaded and stores 1 by 1. As a result, any
    // ratio of the stored width and height never divides by zero. For example, 800 by 0 is stored
    // as 1 by 1 with sourceLoaded_ false.
    sourceLoaded_ = width > 0 && height > 0;
    sourceWidth_ = sourceLoaded_ ? width : 1;
    sourceHeight_ = sourceLoaded_ ? height : 1;
}

bool TfmMainMosaic::PageVisible(const std::string& page) const {
    // A page counts as visible unless it is listed, so a name never hidden, or not a page at all,
    // reads as visible.
    return std::find(hiddenPages_.begin(), hiddenPages_.end(), page) == hiddenPages_.end();
}

void TfmMainMosaic::SetPageVisible(const std::string& page, bool visible) {
    auto it = std::find(hiddenPages_.begin(), hiddenPages_.end(), page);
    // Returns early when nothing would change: asked to show a page that is not listed, or to hide
    // one already listed. So each name appears at most once, and layoutChanged_ fires only on real
    // changes.
    if (visible == (it == hiddenPages_.end())) return;
    // it is valid here because visible being true with an early return not taken means the name
    // was found.
    if (visible) hiddenPages_.erase(it);
    else hiddenPages_.push_back(page);
    layoutChanged_.Emit();
}

bool TfmMainMosaic::GroupVisible(const std::string& group) const {
    return std::find(hiddenGroups_.begin(), hiddenGroups_.end(), group) == hiddenGroups_.end();
}

void TfmMainMosaic::SetGroupVisible(const std::string& group, bool visible) {
    auto it = std::find(hiddenGroups_.begin(), hiddenGroups_.end(), group);
    // The same rule as SetPageVisible: no duplicate names and no signal without a change.
    if (visible == (it == hiddenGroups_.end())) return;
    if (visible) hiddenGroups_.erase(it);
    else hiddenGroups_.push_back(group);
    layoutChanged_.Emit();
}

void TfmMainMosaic::ShowPage(const std::string& page) {
    // Translates the page name into its index in the page control and activates that index.
    Pages().SetActivePageIndex(Pages().PageIndexOf(page));
}

void TfmMainMosaic::FormClose() {
    // OnClosing is optional; an empty callback is skipped.
    if (OnClosing) {
        try {
            OnClosing();
        } catch (...) {
            // Nothing recorded at the end may keep the window from closing.
        }
    }
    // The options window is closed along with this one, before any cache cleanup.
    options_.Close();
    // Runs the exit cleanup from FormClose, so every close of this window reaches it.
    ProgramExit();
}

void TfmMainMosaic::ProgramExit() {
    // The user settings are read from the shared store at this moment, so a choice changed during
    // the session still applies. The cache is cleared only when that setting is on.
    if (TUserSettings(settings_).ClearCacheOnExit()) ClearSignatureCache(cacheFolder_);
}

void FollowLanguage(TLanguage& language, TfmMainMosaic& main) {
    // Assigning replaces any handler set before. The lambda keeps a reference to main, so main
    // must outlive the language object while this handler can run. Each completed translation
    // refreshes the cell count.
    language.OnAfterTranslation = [&main] { main.UpdateCellCount(); };
}

} // namespace tess
