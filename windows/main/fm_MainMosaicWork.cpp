// The main window's work: start-up, the modes and mosaic types, cell images and palettes,
// the source with its recent list, the pattern list and showing the results.
#include "windows/main/fm_MainMosaic.h"

#include "base/CellFolderScan.h"
#include "base/Translate.h"
#include "base/WorkFolder.h"
#include "engine/draw/AssembleTarget.h"
#include "engine/layout/CellShapes.h"
#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"
#include "windows/main/MainMosaicMath.h"
#include "windows/PaintBitmap.h"
#include "base/Paths.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unordered_set>

namespace fs = std::filesystem;

namespace tess {

namespace {

// Keeps the path up to and including the last '/', so "a/b/c.jpg" gives "a/b/"; a path with no '/'
// gives an empty string. Backslashes are not treated as separators.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The part after the last '/', or the whole path when there is none.
std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Pairs of label and pattern list separated by '|'; the first pair covers every listed extension.
const char* const kCellImageFilter =
    "All Files |*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.tga;*.pcx;*.png;*.emf;*.wmf;*.webp|JPEG Image File "
    "|*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|TIFF |*.tif;*.tiff|TGA |*.tga|PCX |*.pcx|PNG |*.png|WEBP|*.webp";

// ---- Events --------------------------------------------------------------------------------

void TfmMainMosaic::WireEvents() {
    // Each edit recalculates the totals, except while Loading is set, when many fields are written
    // one after another.
    for (TEdit* field : {&eCX, &eCY, &eCW, &eCH})
        field->OnChange = [this] {
            if (!Loading) CalculateMosaicSize();
        };
    cbSizes.OnChange = [this] { SizesChange(); };
    // The resolution list and orientation buttons only refit the cell counts when the image size
    // is fixed, while the paper list passes true and always refits.
    cbResolutions.OnChange = [this] { ResolutionChange(false); };
    cbImgSizes.OnChange = [this] { ResolutionChange(true); };
    // OnClick fires on both radio buttons, so only the one that has just become checked acts.
    rbPortrait.OnClick = [this] {
        if (rbPortrait.Checked()) ResolutionChange(false);
    };
    rbLandscape.OnClick = [this] {
        if (rbLandscape.Checked()) ResolutionChange(false);
    };
    // ColorDetailChange sets this slider's position itself, which fires this handler again; its
    // own flag ends that second call.
    tbColorDetail.OnChange = [this] { ColorDetailChange(); };
    tbDistance.OnChange = [this] { DistanceChange(); };
    bAutodistance.OnClick = [this] { AutoDistance(); };
    bMinimalCellRepeat.OnClick = [this] { MinimalCellRepeat(); };
    boptimalCellRepeat.OnClick = [this] { OptimalCellRepeat(); };
    bopHighCellRepeat.OnClick = [this] { HighCellRepeat(); };
    bopMaxCellRepeat.OnClick = [this] { MaxCellRepeat(); };
    // Each button's text and position agree with AutoDistance's rule (tenths - 10) / 2: 1.4 gives
    // 2, 6 gives 25, 7 gives 30 and 8 gives 35.
    bDistance14.OnClick = [this] { SetMinimalDistance("1.4", 2); };
    bDistance6.OnClick = [this] { SetMinimalDistance("6", 25); };
    bDistance7.OnClick = [this] { SetMinimalDistance("7", 30); };
    bDistance8.OnClick = [this] { SetMinimalDistance("8", 35); };
    Button1.OnClick = [this] { RecognitionQualityAuto(); };
    cbProcessing.OnChange = [this] { ProcessingPresetChange(); };
    cbRenderingcolorPriority.OnChange = [this] { ColorPriorityPresetChange(); };
    cbFillPresets.OnChange = [this] { FillPresetChange(); };
    bFixAspectRatio.OnClick = [this] { FixAspectRatio(); };
    cbUseRandomSource.OnClick = [this] {
        // Only unchecking is handled here; when the box is checked, CalculateMosaicSize disables
        // the source controls.
        if (!cbUseRandomSource.Checked()) {
            eSource.SetEnabled(true);
            bSource.SetEnabled(true);
        }
        CalculateMosaicSize();
    };

    sbPhotoMode.OnClick = [this] { PhotoMode(); };
    sbTileMode.OnClick = [this] { TileMode(); };
    sbThumbMode.OnClick = [this] { ThumbMode(); };
    sbTextMode.OnClick = [this] { TextMode(); };
    sbAsciiMode.OnClick = [this] { AsciiMode(); };
    sbExpert.OnClick = [this] { ExpertMode(); };
    rgCellFillingType.OnClick = [this] { CellFillingTypeClick(); };

    BAddImages.OnClick = [this] { AddFiles(); };
    bAddDir.OnClick = [this] { AddDir(); };
    bLoadPallete.OnClick = [this] { LoadPalette(); };
    bRemoveAll.OnClick = [this] {
        // ConfirmListReplaced returns true at once for an empty list, so removing nothing asks no
        // question.
        if (ConfirmListReplaced("Remove all %d cell images from the list?")) RemoveAllCellImages();
    };
    miLoadTilePalette.OnClick = [this] { LoadTilePalette(); };
    bUseGrout.OnClick = [this] { SelectGrout(); };
    miSelectGrout.OnClick = [this] { SelectGrout(); };

    bSource.OnClick = [this] { SelectSource(); };
    eSource.OnChange = [this] {
        // Choosing another recent entry makes it the source.
        if (eSource.ItemIndex() >= 0 && !choosingSource_) ChooseSource(eSource.SelectedText());
    };
    // The picture as large as the box allows with its own proportions, centred.
    pSourceIMG.OnPaint = [this](TPaintCanvas& canvas) {
        if (sourcePreview_.empty()) return;
        TPaintCanvas picture;
        picture.Width = sourcePreviewWidth_;
        picture.Height = sourcePreviewHeight_;
        picture.Pixels = sourcePreview_;
        canvas.DrawFitted(picture, 0, 0, canvas.Width, canvas.Height);
    };

    // A few cells of the chosen pattern, each in a plain colour, drawn through the real layout.
    pbPattern.OnPaint = [this](TPaintCanvas& canvas) {
        canvas.Fill(0xFFFFFF);
        const std::string file = lPatternName.Caption();
        // The preview is drawn only when the pattern file name changes and is kept in
        // patternPreview_ between paints; RefreshPatterns clears patternPreviewFile_ to force a
        // redraw.
        if (file != patternPreviewFile_) {
            patternPreviewFile_ = file;
            patternPreview_ = {};
            std::error_code ec;
            // The error_code overload turns a missing or unreadable path into false instead of an
            // exception.
            if (file.size() > 3 && std::filesystem::is_regular_file(file, ec)) {
                TPatternTestSettings settings;
                settings.PatternFile = file;
                settings.CountX = 8;
                settings.CountY = 6;
                settings.CellWidth = settings.CellHeight = 24;
                settings.BorderWidth = 1;
                TPatternTestResult drawn = DrawPatternTest(settings);
                // If drawing fails, the preview stays empty, and since the file name is already
                // stored it is not tried again until the name changes.
                if (drawn.Drawn && !drawn.Canvas.Empty()) patternPreview_ = CanvasOfBitmap(drawn.Canvas);
            }
        }
        if (patternPreview_.Pixels.empty()) return;
        canvas.DrawFitted(patternPreview_, 0, 0, canvas.Width, canvas.Height);
    };
    listPatterns.OnClick = [this] { PatternClick(); };
    bSelectPattern.OnClick = [this] { SelectPatternFile(); };
    bSelectBasicPattern.OnClick = [this] { SelectBasicPattern(); };
    bSelectTiledPatter.OnClick = [this] { SelectTiledPattern(); };
    bResetPatternOptions.OnClick = [this] { ResetPatternOptions(); };
    cbRotate.OnChange = [this] { RotateModeChange(); };
    cbCellAlphaMask.OnClick = [this] { CellAlphaMaskClick(); };

    sbShowMosaic.OnClick = [this] { ShowMosaic(); };
    miViewMosaic.OnClick = [this] { ShowMosaic(); };
    sbThumbnail.OnClick = [this] { ShowThumbnail(); };
    miViewThumbnail.OnClick = [this] { ShowThumbnail(); };
    sbShowDir.OnClick = [this] { ShowTargetFolder(); };
    eShowDir.OnClick = [this] { ShowTargetFolder(); };
    miViewFolder.OnClick = [this] { ShowTargetFolder(); };
    bThumbSize600.OnClick = [this] { ThumbSizePreset(600, 400); };
    bThumbSize700.OnClick = [this] { ThumbSizePreset(700, 450); };
    bThumbSize800.OnClick = [this] { ThumbSizePreset(800, 600); };
    bThumbSize900.OnClick = [this] { ThumbSizePreset(900, 675); };
}

// ---- Start-up ------------------------------------------------------------------------------

void TfmMainMosaic::FormCreate() {
    MakeFolders(work_);
    // A missing pattern folder is reported and created empty before the other work folders.
    if (!IsFolder(work_ + "Pat")) {
        if (services_.Dialogs) services_.Dialogs->ShowInformation(kPatternFolderMissing);
        MakeFolders(work_ + "Pat");
    }
    CreateWorkFolders(work_);
    for (const char* sub : {"Data", "Out", "Undo", "Template", "Images/chars", "Thumbnail"}) MakeFolders(work_ + sub);
    // The recent sources, saved image lists and patterns are read before any of them is used
    // below.
    ReadRecentSources();
    ScanSavedImageLists();
    ScanPatterns();
    eTarget.SetText(work_ + "Out/Mosaic.jpg");
    MakeFolders(FolderOf(eTarget.Text()));
    eThumbDir.SetText(work_ + "Thumbnail/");
    eThumbIMGDir.SetText(work_ + "Thumbnail/");
    // The first recent entry is reloaded only if it is still a regular file.
    if (eSource.Count() > 0 && IsRegularFile(eSource.Items()[0])) ChooseSource(eSource.Items()[0]);
    // Applies the size list's current item, then the totals and the grid size, in that order.
    SizesChange();
    CalculateMosaicSize();
    ResizeFillingGrid();
}

void TfmMainMosaic::ReadRecentSources() {
    std::vector<std::string> items = eSource.Items();
    // Stored entries 1 to kRecentSources are appended after the entries already in the list; empty
    // values and duplicates are skipped, and the result is cut back to kRecentSources.
    for (int i = 1; i <= kRecentSources; ++i) {
        const std::string value = settings_.Get(setting::SourceImage(i));
        if (!value.empty() && std::find(items.begin(), items.end(), value) == items.end()) items.push_back(value);
    }
    if (int(items.size()) > kRecentSources) items.resize(kRecentSources);
    eSource.SetItems(items);
}

void TfmMainMosaic::StoreRecentSources() {
    // Slot 1 holds the current text and slots 2 onward hold the list from its first item, so the
    // current source can appear twice; ReadRecentSources drops that duplicate. Unused slots are
    // written empty, so older values are overwritten.
    std::vector<std::pair<std::string, std::string>> values{{setting::SourceImage(1), eSource.Text()}};
    const auto& items = eSource.Items();
    for (int i = 2; i <= kRecentSources; ++i)
        values.emplace_back(setting::SourceImage(i),
                            std::size_t(i - 2) < items.size() ? items[std::size_t(i - 2)] : std::string());
    settings_.Set(values);
}

void TfmMainMosaic::ScanSavedImageLists() {
    std::vector<std::string> entries;
    std::error_code ec;
    // Walks the whole work folder, skipping folders it may not read; the error_code overloads end
    // the walk on an error instead of throwing.
    fs::recursive_directory_iterator it(work_, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        // The extension is compared in upper case, so ".il" and ".IL" both match.
        for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
        std::error_code e2;
        if (ext != ".IL" || !it->is_regular_file(e2)) continue;
        const std::string name = it->path().filename().string();
        // Each entry is the file name without its three-character extension, two spaces, '|', two
        // spaces, then the full path; sorting therefore orders entries by name.
        entries.push_back(name.substr(0, name.size() - 3) + "  |  " + it->path().string());
    }
    std::sort(entries.begin(), entries.end());
    cbCellList.SetItems(entries);
}

// ---- Modes and mosaic types ----------------------------------------------------------------

void TfmMainMosaic::CommonModeReset() {
    // Each mode starts here: all optional pages and groups are shown, the listed boxes are
    // cleared, and the presets go back to "Clear", with their handlers called directly after the
    // text is set.
    for (const char* page : {PageMasking, PageThumbnail, PageThumbImages}) SetPageVisible(page, true);
    SetGroupVisible(GroupCellProcessing, true);
    SetGroupVisible(GroupColorPriority, true);
    for (TCheckBox* box : {&cbGenerateThumbnailInfo, &cbGenerateThumbnail, &cbUseChars, &cbAsciiArt, &cbFixAspect,
                           &cbUsePriorityMask, &cbPriorityMaskColor, &cbPriorityApplyforColorization,
                           &cbPrioritySourceImage})
        box->SetChecked(false);
    cbProcessing.SetText("Clear");
    ProcessingPresetChange();
    cbRenderingcolorPriority.SetText("Clear");
    ColorPriorityPresetChange();
    cbStretchAspectRatio.SetText("no check");
    cbCropMode.SetText("middle (center)");
    rbColorBasic.SetChecked(true);
}

void TfmMainMosaic::PhotoMode() {
    CommonModeReset();
    SetPageVisible(PageThumbnail, false);
    SetPageVisible(PageThumbImages, false);
    // Each mode passes its own number to the calculator.
    if (OnShowCalculator) OnShowCalculator(0);
    // Item 0 is set and its handler is called directly, so the source controls are switched on
    // again.
    rgCellFillingType.SetItemIndex(0);
    CellFillingTypeClick();
}

void TfmMainMosaic::TileMode() {
    CommonModeReset();
    // Set after CommonModeReset, which clears this box.
    cbGenerateThumbnailInfo.SetChecked(true);
    for (const char* page : {PageMasking, PageThumbnail, PageThumbImages}) SetPageVisible(page, false);
    SetGroupVisible(GroupCellProcessing, false);
    for (TCheckBox* box : {&cbUseAlphaMask, &cbCellAlphaMask, &cbShadows, &cbUseColorMask, &chColorizeSingle,
                           &chColorizeDetail, &cbAntialias, &cbBlur})
        box->SetChecked(false);
    tbBorderAvg.SetPosition(0);
    tbBorderTrans.SetPosition(0);
    rbSeam1.SetChecked(true);
    cbSeamless.SetChecked(false);
    if (OnShowCalculator) OnShowCalculator(1);
    rgCellFillingType.SetItemIndex(0);
    CellFillingTypeClick();
}

void TfmMainMosaic::ThumbMode() {
    CommonModeReset();
    cbGenerateThumbnail.SetChecked(true);
    cbFixAspect.SetChecked(true);
    SetGroupVisible(GroupColorPriority, false);
    // Item 2 hides the source and fills the cells in file name order.
    rgCellFillingType.SetItemIndex(2);
    CellFillingTypeClick();
}

void TfmMainMosaic::TextMode() {
    CommonModeReset();
    SetPageVisible(PageThumbnail, false);
    SetPageVisible(PageThumbImages, false);
    cbUseChars.SetChecked(true);
    SetGroupVisible(GroupColorPriority, false);
}

void TfmMainMosaic::AsciiMode() {
    CommonModeReset();
    cbAsciiArt.SetChecked(true);
    SetPageVisible(PageThumbnail, false);
    SetPageVisible(PageThumbImages, false);
}

// Expert mode only undoes the other modes' changes and hides nothing.
void TfmMainMosaic::ExpertMode() { CommonModeReset(); }

// Turns the source controls back on and undoes the random-source state; when shown is false, it
// stops before showing the preview and recalculating.
void TfmMainMosaic::EnableSource(bool shown) {
    eSource.SetEnabled(true);
    bSource.SetEnabled(true);
    pCellFillingInfo.SetVisible(false);
    bFixAspectRatio.SetVisible(true);
    cbUseRandomSource.SetChecked(false);
    rbBack1.SetEnabled(true);
    rbUseBackground2.SetEnabled(true);
    if (!shown) return;
    pSourceIMG.SetVisible(true);
    bSourceCorrect.SetVisible(true);
    bReset.SetVisible(true);
    if (eSource.ItemIndex() < 0 && eSource.Count() > 0 && !eSource.Text().empty()) eSource.SetText(eSource.Text());
    CalculateMosaicSize();
}

void TfmMainMosaic::CellFillingTypeClick() {
    const int type = rgCellFillingType.ItemIndex();
    // The cell image list controls come back unless ASCII art hides them.
    for (TControl* c : std::initializer_list<TControl*>{&mFileImages, &lCellCount, &lCellImages, &cbCellList, &bLoadIL})
        c->SetVisible(type != 4);
    bSaveIL2.SetVisible(type == 4);
    // Used by items 1 and 2: background options 1 and 2 need the source, so if one is selected it
    // is moved to option 0 before being disabled.
    auto withoutSource = [this](const char* info) {
        bFixAspectRatio.SetVisible(false);
        pCellFillingInfo.SetCaption(info);
        pCellFillingInfo.SetVisible(true);
        eSource.SetEnabled(false);
        bSource.SetEnabled(false);
        chColorizeSingle.SetChecked(false);
        if (rbBack1.Checked()) rbBack0.SetChecked(true);
        rbBack1.SetEnabled(false);
        if (rbUseBackground2.Checked()) rbUseBackground0.SetChecked(true);
        rbUseBackground2.SetEnabled(false);
    };
    switch (type) {
    case 0:
        cbUseChars.SetChecked(false);
        cbAsciiArt.SetChecked(false);
        EnableSource(true);
        break;
    case 1:
        // With the random source checked, CalculateMosaicSize takes the ratio from the cell
        // counts.
        cbUseRandomSource.SetChecked(true);
        withoutSource("Cell images will be random selected");
        break;
    case 2:
        cbCellModification.SetItemIndex(0);
        withoutSource("Cell images will be in file name order");
        break;
    case 3:
        EnableSource(true);
        if (OnSourceChanged) OnSourceChanged();
        break;
    case 4:
        cbCellModification.SetItemIndex(0);
        cbAsciiArt.SetChecked(true);
        cbColorSpace.SetChecked(true);
        cbUseChars.SetChecked(false);
        rgAlphaMaskColor.SetItemIndex(1);
        // ASCII art keeps the repetition slider at 10 or more.
        if (tbRepetition.Position() < 10) tbRepetition.SetPosition(10);
        EnableSource(true);
        break;
    case 5:
        cbCellModification.SetItemIndex(0);
        cbUseChars.SetChecked(true);
        cbUseAlphaMask.SetChecked(true);
        cbAsciiArt.SetChecked(false);
        rgAlphaMaskColor.SetItemIndex(0);
        EnableSource(true);
        break;
    case 6:
        cbCellModification.SetItemIndex(0);
        cbUseAlphaMask.SetChecked(false);
        rgAlphaMaskColor.SetItemIndex(0);
        EnableSource(true);
        break;
    // Other indexes change only the list controls above.
    default:
        break;
    }
}

// ---- Cell images ---------------------------------------------------------------------------

int TfmMainMosaic::AddCellFiles(const std::vector<std::string>& files) {
    // New paths are added in order after the existing ones; a path already listed, or repeated
    // within files, is skipped. The count label is not refreshed here, so callers follow with
    // UpdateCellCount or CalculateMosaicSize, which calls it.
    std::vector<std::string> items = mFileImages.Items();
    std::unordered_set<std::string> listed(items.begin(), items.end());
    const std::size_t before = items.size();
    for (const std::string& f : files)
        if (listed.insert(f).second) items.push_back(f);
    const int added = int(items.size() - before);
    // The list is rewritten and the change signal sent only when something was added.
    if (added > 0) {
        mFileImages.SetItems(items);
        cellListChanged_.Emit();
    }
    return added;
}

void TfmMainMosaic::UpdateCellCount() {
    const int n = mFileImages.Count();
    lCellCount.SetCaption(std::to_string(n) + " " + TranslateMessage("files"));
    bSaveIL.SetEnabled(n > 0);
    bSaveIL2.SetEnabled(n > 0);
}

void TfmMainMosaic::AddFiles() {
    if (!services_.Dialogs) return;
    TFileDialogOptions o;
    o.Title = "Add cell images";
    o.Filter = kCellImageFilter;
    // Starts in the folder of the last added files, or in the sample cell images folder the first
    // time.
    o.InitialDir = lastAddedFolder_.empty() ? work_ + "Images/Sample cell images/" : lastAddedFolder_;
    const auto chosen = services_.Dialogs->OpenFiles(o);
    if (!chosen || chosen->empty()) return;
    lastAddedFolder_ = FolderOf(chosen->back());
    AddCellFiles(*chosen);
    CalculateMosaicSize();
}

std::vector<std::string> TfmMainMosaic::ScanFolderDialog(const std::string& start, bool subFolders,
                                                         std::string* chosen) {
    if (!services_.Dialogs) return {};
    const auto folder = services_.Dialogs->SelectFolder("Select folder with cell images", start);
    if (!folder || folder->empty()) return {};
    // chosen is left untouched when the dialog is cancelled, which lets callers tell a cancel from
    // an empty folder.
    if (chosen) *chosen = *folder;
    return ScanCellImageFolder(*folder, subFolders);
}

void TfmMainMosaic::AddDir() {
    std::string chosen;
    const std::string start = lastDirFolder_.empty() ? work_ + "Images/Sample cell images/" : lastDirFolder_;
    const std::vector<std::string> files = ScanFolderDialog(start, cbIncludeSubDirs.Checked(), &chosen);
    if (chosen.empty()) return;
    lastDirFolder_ = chosen;
    AddCellFiles(files);
    UpdateCellCount();
    // A first large list (over 500 images) with no minimum distance yet gets one automatically.
    if (eMinCellDistance.Text() == "0" && mFileImages.Count() > 500) AutoDistance();
    CalculateMosaicSize();
}

void TfmMainMosaic::RemoveAllCellImages() {
    const bool had = mFileImages.Count() > 0;
    mFileImages.SetItems({});
    // The cell groups are cleared even for an empty list, but the change signal is sent only if
    // images were removed.
    if (OnClearCellGroups) OnClearCellGroups();
    if (had) cellListChanged_.Emit();
    UpdateCellCount();
}

bool TfmMainMosaic::RemoveCellFile(const std::string& path) {
    std::vector<std::string> items = mFileImages.Items();
    const auto it = std::find(items.begin(), items.end(), path);
    if (it == items.end()) return false;
    const int removed = int(it - items.begin());
    int index = mFileImages.ItemIndex();
    items.erase(it);
    // Keeps the same item selected: with 5 items, selected index 3 and item 1 removed, the
    // selection becomes 2. Removing the selected last item falls back to the new last item, and an
    // empty list gives -1.
    if (index > removed) --index;
    mFileImages.SetItems(items);
    mFileImages.SetItemIndex(std::min(index, int(items.size()) - 1));
    cellListChanged_.Emit();
    UpdateCellCount();
    CalculateMosaicSize();
    return true;
}

bool TfmMainMosaic::ConfirmListReplaced(const char* question) {
    const int count = mFileImages.Count();
    if (count == 0 || !services_.Dialogs) return true;
    std::string text = TranslateMessage(question);
    // A translation that has lost its "%d" is replaced by the untranslated question; the first
    // "%d" then becomes the count.
    if (text.find("%d") == std::string::npos) text = question;
    text.replace(text.find("%d"), 2, std::to_string(count));
    return services_.Dialogs->AskYesNo(text);
}

void TfmMainMosaic::LoadTilePalette() {
    // The palette takes the list's place: the user's own list is never emptied unasked.
    if (!ConfirmListReplaced("The tile palette replaces the %d cell images of the list. Go on?")) return;
    // The list is emptied before the folder dialog opens, so cancelling that dialog leaves the
    // list empty.
    RemoveAllCellImages();
    std::string chosen;
    // Sub-folders are included by default here; the folder is not remembered.
    const std::vector<std::string> files = ScanFolderDialog(work_ + "Images/Tiles/", true, &chosen);
    AddCellFiles(files);
    UpdateCellCount();
    CalculateMosaicSize();
}

void TfmMainMosaic::LoadPalette() {
    // The cell groups are cleared and the change signal sent before the dialog, so this happens
    // even if it is cancelled.
    if (OnClearCellGroups) OnClearCellGroups();
    cellListChanged_.Emit();
    if (!services_.Dialogs) return;
    TFileDialogOptions o;
    o.Title = "Load palette image";
    o.Filter = PictureOpenFilter();
    o.InitialDir = lastPaletteFolder_.empty() ? work_ + "Images/Palette/" : lastPaletteFolder_;
    const auto file = services_.Dialogs->OpenFile(o);
    if (!file) return;
    TFastDIB picture;
    TryReadImage(*file, picture);
    lastPaletteFolder_ = FolderOf(*file);
    // Pictures over 255 pixels on either side are refused with a message.
    if (picture.Width() > 255 || picture.Height() > 255) {
        services_.Dialogs->ShowInformation(kPaletteTooLarge);
        return;
    }
    // Colours column by column from the left, each column from the bottom row up.
    std::vector<std::string> colours;
    std::unordered_set<PixelColour> seen;
    // At most 256 distinct colours, in order of first appearance; the top byte is masked off, so
    // colours that differ only there count as one.
    for (int col = 0; col < picture.Width() && colours.size() < 256; ++col)
        for (int row = 0; row < picture.Height() && colours.size() < 256; ++row) {
            const PixelColour c = picture.GetPixel(row, col) & 0xFFFFFF;
            if (!seen.insert(c).second) continue;
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06X", unsigned(c));
            colours.emplace_back(hex);
        }
    // The colour tiles live in the work folder: projects refer to them and they must outlive
    // a restart (the temporary folder is emptied at boot).
    std::vector<std::string> files;
    MakeFolders(work_);
    for (const std::string& hex : colours) {
        // Each colour becomes a 2 x 2, 24-bit tile named by its hex text, so loading the same
        // palette again overwrites the same files, and AddCellFiles skips paths already listed.
        TFastDIB tile(2, 2, 24);
        tile.Fill(PixelColour(std::stoul(hex, nullptr, 16)));
        const std::string name = work_ + "_color__" + hex + ".bmp";
        std::vector<std::uint8_t> bytes;
        SaveBmpToStream(tile, bytes);
        // No flush to disk for each tile: they are made again from the palette at will.
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Only tiles whose write succeeded are added to the list.
        if (out.good()) files.push_back(name);
    }
    AddCellFiles(files);
    CalculateMosaicSize();
}

void TfmMainMosaic::SelectGrout() {
    if (!services_.Dialogs) return;
    TFileDialogOptions o;
    o.Title = "Select grout";
    o.Filter = PictureOpenFilter();
    // Opens in the folder of the last grout with its name preselected; a chosen grout becomes the
    // unstretched background image (option 3).
    o.InitialDir = lastGrout_.empty() ? work_ + "Images/Grout/" : FolderOf(lastGrout_);
    o.FileName = NameOf(lastGrout_);
    const auto file = services_.Dialogs->OpenFile(o);
    if (!file) return;
    lastGrout_ = *file;
    eBackgroundImage.SetText(*file);
    rbBack3.SetChecked(true);
    cbStretchBackImage.SetChecked(false);
}

// ---- Source --------------------------------------------------------------------------------

void TfmMainMosaic::SelectSource() {
    if (!services_.Dialogs) return;
    TFileDialogOptions o;
    o.Title = "Select source image";
    o.Filter = PictureOpenFilter();
    const std::string current = eSource.Text();
    // Starts in the folder of the current source if that folder exists, otherwise in the sample
    // images folder.
    o.InitialDir = !current.empty() && IsFolder(FolderOf(current)) ? FolderOf(current)
                                                                       : work_ + "Images/Sample images/";
    const auto file = services_.Dialogs->OpenFile(o);
    if (file) ChooseSource(*file);
}

void TfmMainMosaic::ChooseSource(const std::string& file) {
    choosingSource_ = true;
    std::vector<std::string> items = eSource.Items();
    const auto it = std::find(items.begin(), items.end(), file);
    // A new file goes to the top of the list, which is cut to kRecentSources; a file already
    // listed is selected where it is and not moved.
    if (it == items.end()) {
        items.insert(items.begin(), file);
        if (int(items.size()) > kRecentSources) items.resize(kRecentSources);
        eSource.SetItems(items);
        eSource.SetItemIndex(0);
        StoreRecentSources();
    } else {
        eSource.SetItemIndex(int(it - items.begin()));
        // The current source is kept too, so the next start brings back this one.
        StoreRecentSources();
    }
    choosingSource_ = false;
    eSource.SetHint("|" + file);
    lSourceCorrection.SetVisible(false);
    // Listeners hear of the change before the picture is loaded.
    if (OnSourceChanged) OnSourceChanged();
    LoadSourceImage();
    // A picture that cannot be used is said at once, with the reason (and again at Start).
    if (const std::string problem = SourceProblem(); !problem.empty() && services_.Dialogs)
        services_.Dialogs->ShowError(problem);
}

std::string TfmMainMosaic::SourceProblem() const {
    // A problem is reported only while the source field still names the file that failed, so
    // choosing another source silences the old message.
    if (sourceProblem_.empty() || sourceProblemFile_ != eSource.Text()) return {};
    return TranslateMessage("The source image cannot be used") + ": " + sourceProblemFile_ + " (" +
           TranslateMessage(sourceProblem_) + ")";
}

void TfmMainMosaic::LoadSourceImage() {
    const std::string file = eSource.Text();
    TFastDIB picture;
    std::string why;
    // A missing or empty path clears the size and preview but records no problem; only an existing
    // file that cannot be read gets a reason.
    const bool exists = !file.empty() && IsRegularFile(file);
    sourceProblemFile_ = file;
    sourceProblem_.clear();
    if (exists && TryReadImage(file, picture, &why) && picture.Width() > 0 && picture.Height() > 0) {
        SetSourceSize(picture.Width(), picture.Height());
        // A copy for the preview box (rows top-down), as large as a big window shows it and
        // with the picture's proportions.
        const TPaintCanvas::Rect fit = FitRect(picture.Width(), picture.Height(), 0, 0, 960, 720, false);
        // Each side of the preview is at least one pixel.
        const int pw = std::max(1, fit.X1 - fit.X0), ph = std::max(1, fit.Y1 - fit.Y0);
        sourcePreview_.assign(std::size_t(pw) * std::size_t(ph), 0);
        // Nearest-pixel sampling with source rows taken from the bottom up: for a 3,000-row
        // picture shown in 720 rows, preview row 0 reads row 2999 and row 719 reads row 2999 -
        // 2995 = 4.
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                sourcePreview_[std::size_t(y) * std::size_t(pw) + std::size_t(x)] =
                    picture.GetPixel(picture.Height() - 1 - y * picture.Height() / ph, x * picture.Width() / pw) &
                    0xFFFFFF;
        sourcePreviewWidth_ = pw;
        sourcePreviewHeight_ = ph;
        if (OnSourceLoaded) OnSourceLoaded(picture);
    } else {
        SetSourceSize(0, 0);
        sourcePreview_.clear();
        if (exists) sourceProblem_ = why.empty() ? "the picture cannot be read" : why;
    }
    // Repaints the box, then recalculates, since the source size feeds the ratio labels.
    pSourceIMG.Invalidate();
    CalculateMosaicSize();
}

// ---- Patterns ------------------------------------------------------------------------------

void TfmMainMosaic::ScanPatterns() {
    std::vector<std::string> names;
    std::error_code ec;
    // Only the Pat folder itself is searched, not its sub-folders.
    for (fs::directory_iterator it(work_ + "Pat", ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        std::error_code e2;
        // The shipped definitions are named in capitals ("HEXAGON.MPD").
        if (ext == ".mpd" && it->is_regular_file(e2)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    listPatterns.SetItems(names);
    // Selecting the default also sets the pattern caption through PatternClick.
    SelectPatternNamed("Rectangle.mpd");
}

void TfmMainMosaic::RefreshPatterns() {
    const std::string chosen = lPatternName.Caption();
    ScanPatterns();
    // ScanPatterns chose the default entry; the user's choice comes back, listed or not.
    if (!chosen.empty()) {
        // The list selection returns only for a file in the Pat folder; the caption is restored
        // for any file.
        if (FolderOf(chosen) == work_ + "Pat/") SelectPatternNamed(NameOf(chosen));
        lPatternName.SetCaption(chosen);
    }
    // Clearing the cached name makes the next paint draw the preview again.
    patternPreviewFile_.clear();
    pbPattern.Invalidate();
}

void TfmMainMosaic::PatternClick() {
    if (listPatterns.ItemIndex() < 0) return;
    // The caption holds the full path built from the work folder and the list entry.
    lPatternName.SetCaption(work_ + "Pat/" + listPatterns.SelectedText());
    pbPattern.Invalidate();
}

void TfmMainMosaic::SelectPatternFile() {
    if (!services_.Dialogs) return;
    TFileDialogOptions o;
    o.Title = "Select pattern";
    o.Filter = "MPD|*.mpd";
    o.InitialDir = work_ + "Pat/";
    const auto file = services_.Dialogs->OpenFile(o);
    if (!file) return;
    lPatternName.SetCaption(*file);
    const auto& items = listPatterns.Items();
    // The list follows the chosen file only when it sits in the Pat folder and its name matches an
    // entry exactly.
    const auto it = std::find(items.begin(), items.end(), NameOf(*file));
    if (FolderOf(*file) == work_ + "Pat/" && it != items.end()) listPatterns.SetItemIndex(int(it - items.begin()));
    pbPattern.Invalidate();
}

// Selects a pattern of the list by its name in any case (the shipped ones are in capitals).
bool TfmMainMosaic::SelectPatternNamed(const std::string& name) {
    auto lower = [](std::string n) {
        for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
        return n;
    };
    const auto& items = listPatterns.Items();
    // Compares in lower case, so "Rectangle.mpd" finds "RECTANGLE.MPD"; the first match wins. With
    // no match, the selection and caption stay as they were.
    const auto it = std::find_if(items.begin(), items.end(), [&](const std::string& n) { return lower(n) == lower(name); });
    if (it == items.end()) return false;
    listPatterns.SetItemIndex(int(it - items.begin()));
    PatternClick();
    return true;
}

void TfmMainMosaic::SelectBasicPattern() {
    SelectPatternNamed("Rectangle.mpd");
    tbPatternErode.SetPosition(0);
    TrackBarPos.SetPosition(0);
    TrackBarRotate.SetPosition(0);
}

void TfmMainMosaic::SelectTiledPattern() { SelectPatternNamed("Rectangle_0.mpd"); }

void TfmMainMosaic::ResetPatternOptions() {
    tbPatternErode.SetPosition(0);
    tbCompressCells.SetPosition(100);
    cbRandomGap.SetChecked(false);
    TrackBarPos.SetPosition(0);
    TrackBarRotate.SetPosition(0);
    // Index -1 leaves no rotation mode selected, and the shape crop is switched on only when no
    // alpha mask is in use.
    cbRotate.SetItemIndex(-1);
    if (!cbUseAlphaMask.Checked() && !cbCellAlphaMask.Checked()) cbCropToShape.SetChecked(true);
}

void TfmMainMosaic::RotateModeChange() {
    // A project sets both values as they were saved.
    if (Loading || TrackBarRotate.Position() != 0) return;
    const int mode = cbRotate.ItemIndex();
    // Only modes 5 to 16 have a start value; the table has one entry for each, so mode 7 gives
    // start[2] = 180.
    if (mode < 5 || mode > 16) return;
    // "Calc Sin" 5, "Calc Cos" 6, "Calc Tan" 7, "Calc Sinh" 8, "Star" 9, "Leaf" 10,
    // "Half Circle" 11, "Circle" 12, "Experiment 1".."4" 13..16.
    static constexpr int start[] = {360, 1, 180, 200, 1, 1, 180, 180, 360, 360, 360, 360};
    TrackBarRotate.SetPosition(start[mode - 5]);
}

void TfmMainMosaic::CellAlphaMaskClick() {
    if (Loading) return; // a project keeps the crop boxes as they were saved
    const bool on = cbCellAlphaMask.Checked();
    // The crop boxes are the opposite of the cell alpha mask: switching the mask on turns both
    // off.
    cbCrop.SetChecked(!on);
    cbCropToShape.SetChecked(!on);
}

// ---- Results -------------------------------------------------------------------------------

void TfmMainMosaic::ShowMosaic() { ShowResult(eTarget.Text()); }

void TfmMainMosaic::ShowResult(const std::string& target) {
    std::string file = target;
    // When the target file does not exist and the multi count is not plus or minus 1, the name
    // StripFileName builds from it with 1 and that count is tried instead.
    if (!IsRegularFile(file) && std::abs(seMulti.Value()) != 1)
        file = StripFileName(file, 1, std::abs(seMulti.Value()));
    if (IsRegularFile(file) && services_.Shell) services_.Shell->OpenFile(file);
}

void TfmMainMosaic::ShowThumbnail() {
    std::string folder = eThumbDir.Text();
    // Adds a trailing '/' so the file name can be appended.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string file = folder + cbThumbFileName.Text();
    if (IsRegularFile(file) && services_.Shell) services_.Shell->OpenFile(file);
}

void TfmMainMosaic::ShowTargetFolder() {
    const std::string folder = FolderOf(eTarget.Text());
    // The folder is opened only if it exists; otherwise a message names it.
    if (!folder.empty() && IsFolder(folder)) {
        if (services_.Shell) services_.Shell->OpenFolder(folder);
    } else if (services_.Dialogs) {
        services_.Dialogs->ShowInformation("Directory " + folder + " not exists !");
    }
}

void TfmMainMosaic::ThumbSizePreset(int width, int height) {
    seThumbWidth.SetValue(width);
    seThumbHeight.SetValue(height);
    // Each preset also turns on resizing of the thumbnail cells.
    cbResizeThumbCells.SetChecked(true);
}

} // namespace tess
