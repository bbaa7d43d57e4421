/*
 * Puts a first photo mosaic together by driving the main mosaic window's own controls; the form
 * keeps no settings of its own. Each step button forwards a click to the matching main-window
 * button and then rereads the main window's state through Refresh. ApplySize writes cells across
 * and cell size into the main window's eCX, eCW and eCH fields and has it recompute the mosaic
 * size. FormShow copies the main window's values in while refreshing_ is set, so the change
 * handlers do not write them straight back. bCreate sets started_ before calling StartRender, and
 * RenderFinished answers only a render this form started.
 */
#include "windows/tools/fm_WizardPhoto.h"

#include "base/Translate.h"
#include "windows/main/MosaicDerivation.h"
#include "windows/main/fm_MainMosaic.h"

#include <algorithm>
#include <string>

namespace tess {

namespace {

// The sizes offered in cbCellSize, in the same order as its items; ApplySize maps the chosen index
// back to a size here.
constexpr int kCellSizes[] = {20, 30, 40, 60, 80};

// Returns the part after the last '/', or the whole path when it has none; e.g. "pics/sea.jpg"
// gives "sea.jpg".
std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TfmWizardPhoto::TfmWizardPhoto(TfmMainMosaic& main) : TForm("fmWizardPhoto"), main_(main) {
    SetCaption("Photo Mosaic Wizard");
    bSource.SetCaption("Select...");
    Add(lSource, {"", Steps[0]});
    Add(bSource, {"", Steps[0]});
    bAddDir.SetCaption("Add folder...");
    bAddFiles.SetCaption("Add files...");
    Add(lCells, {"", Steps[1]});
    Add(bAddDir, {"", Steps[1], 0});
    Add(bAddFiles, {"", Steps[1], 0});
    seCellsAcross.SetCaption("Cells across");
    seCellsAcross.SetRange(1, 500);
    seCellsAcross.SetValue(50);
    cbCellSize.SetCaption("Cell size in pixels");
    std::vector<std::string> sizes;
    for (int s : kCellSizes) sizes.push_back(std::to_string(s) + " x " + std::to_string(s));
    cbCellSize.SetItems(sizes);
    // Index 2 starts the wizard at 40 x 40 pixel cells.
    cbCellSize.SetItemIndex(2);
    Add(seCellsAcross, {"", Steps[2]});
    Add(cbCellSize, {"", Steps[2]});
    Add(lSize, {"", Steps[2]});
    eTarget.SetCaption("Mosaic file");
    cbShowResult.SetCaption("Show the mosaic when it is finished");
    cbShowResult.SetChecked(true);
    Add(eTarget, {"", Steps[3]});
    Add(cbShowResult, {"", Steps[3]});
    bCreate.SetCaption("Create mosaic");
    bClose.SetCaption("Close");
    Add(bCreate);
    Add(bClose);

    // Choosing a source also reapplies the size, since the rows follow the new picture's aspect;
    // the cell buttons only need the count reread.
    bSource.OnClick = [this] {
        main_.bSource.Click();
        ApplySize();
    };
    bAddDir.OnClick = [this] {
        main_.bAddDir.Click();
        Refresh();
    };
    bAddFiles.OnClick = [this] {
        main_.BAddImages.Click();
        Refresh();
    };
    seCellsAcross.OnChange = [this] { ApplySize(); };
    cbCellSize.OnChange = [this] { ApplySize(); };
    // Skipped while FormShow copies the main window's target in, so that copy is not written
    // straight back.
    eTarget.OnChange = [this] {
        if (!refreshing_) main_.eTarget.SetText(eTarget.Text());
    };
    // The size is written once more before the render, so the main window holds exactly what the
    // form shows.
    bCreate.OnClick = [this] {
        ApplySize();
        started_ = true;
        if (StartRender) StartRender();
    };
    bClose.OnClick = [this] { Close(); };
}

void TfmWizardPhoto::FormShow() {
    refreshing_ = true;
    // SetValue fires OnChange, and ApplySize returns at once while refreshing_ is set. A cell
    // count outside 1..500 in the main window is clamped into the spin edit's range.
    seCellsAcross.SetValue(std::clamp(EditInteger(main_.eCX.Text()), 1, 500));
    eTarget.SetText(main_.eTarget.Text());
    refreshing_ = false;
    // A new showing forgets any render started earlier, so RenderFinished ignores it.
    started_ = false;
    Refresh();
}

void TfmWizardPhoto::ApplySize() {
    if (refreshing_) return;
    // A negative ItemIndex (nothing selected) clamps to 0 and gives 20; index 2 gives 40.
    const int size = kCellSizes[std::clamp(cbCellSize.ItemIndex(), 0, int(std::size(kCellSizes)) - 1)];
    main_.eCX.SetText(std::to_string(seCellsAcross.Value()));
    main_.eCW.SetText(std::to_string(size));
    main_.eCH.SetText(std::to_string(size));
    // The rows follow the picture, so it is not stretched.
    if (main_.SourceLoaded()) main_.FixAspectRatio();
    main_.CalculateMosaicSize();
    Refresh();
}

void TfmWizardPhoto::Refresh() {
    const std::string source = main_.eSource.Text();
    lSource.SetCaption(source.empty() ? TranslateMessage("No picture chosen yet")
                                      : FileNameOf(source) + "  (" + std::to_string(main_.SourceWidth()) + " x " +
                                            std::to_string(main_.SourceHeight()) + ")");
    lCells.SetCaption(std::to_string(main_.CellImageFiles().size()) + " " + TranslateMessage("files"));
    // The products are taken in long long so a large grid cannot overflow int; e.g. 50 cells
    // across of 40 pixels gives 2000 pixels.
    const long long w = (long long)EditInteger(main_.eCX.Text()) * EditInteger(main_.eCW.Text());
    const long long h = (long long)EditInteger(main_.eCY.Text()) * EditInteger(main_.eCH.Text());
    lSize.SetCaption(main_.eCX.Text() + " x " + main_.eCY.Text() + " " + TranslateMessage("cells") + ", " +
                     std::to_string(w) + " x " + std::to_string(h) + " " + TranslateMessage("pixels"));
    // Creating needs both a source picture and at least one cell picture.
    bCreate.SetEnabled(!source.empty() && !main_.CellImageFiles().empty());
}

void TfmWizardPhoto::RenderFinished(bool completed) {
    // Only a render this form started while it is still showing is answered, and only once,
    // because started_ is cleared here.
    if (!started_ || !Visible()) return;
    started_ = false;
    if (completed && cbShowResult.Checked()) main_.ShowMosaic();
}

} // namespace tess
