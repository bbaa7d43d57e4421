/*
 * Filling grid editor: shows main.FillingGrid in a zoomable, scrollable paint box over a
 * background picture, and lets the mouse paint cells with the chosen tool and brush. Each edit
 * goes through model_, built on the same grid, which holds the tool, the brush, the undo snapshots
 * and the bulk operations (invert, random fill, prefill, mask image, edge division). Each edit
 * ends with a snapshot and Edited, which updates the counts, the scroll range and the drawing.
 * FormShow records the grid and the main window's cell counts so Cancel can restore them.
 * AttachGridWindows connects the window to the main menu, the auto size render window and the cell
 * groups window.
 */
#include "windows/editors/fm_Grid.h"

#include "base/Log.h"
#include "base/Translate.h"
#include "engine/source/SourceCorrection.h"
#include "imaging/ImageRead.h"
#include "imaging/Resize.h"
#include "patterns/Container.h"
#include "patterns/GridFile.h"
#include "windows/main/MosaicDerivation.h"
#include "windows/PaintBitmap.h"
#include "windows/main/RenderCommand.h"
#include "windows/main/fm_AutoSizeRender.h"
#include "windows/editors/fm_CellGroups.h"
#include "windows/main/fm_MainMosaic.h"
#include "base/Paths.h"
#include "base/Numbers.h"
#include "base/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace tess {

namespace {

namespace fs = std::filesystem;

// The picture under the grid never needs more detail than this on its longer side.
constexpr int kBackgroundSide = 1600;

} // namespace

TfmGrid::TfmGrid(TfmMainMosaic& main, TGridEnvironment env)
    : TForm("fmGrid"), main_(main), env_(std::move(env)), model_(main.FillingGrid) {
    SetCaption("Filling grid - Use left mouse button to disable cells, right button to enable cells");
    // Seeds the generator that RandomFill passes to the model.
    random_.Randomize();
    model_.MainCellCounts = [this] { return MainCellCounts(); };
    // Controls are built before their handlers are wired, and BrushChanged runs last so
    // model_.Brush starts from the sliders' initial positions.
    Build();
    Wire();
    BrushChanged();
}

// The cell list slot captures this, so it is disconnected before the window is destroyed.
TfmGrid::~TfmGrid() { main_.CellListChanged().Disconnect(cellListConnection_); }

TFillingGrid& TfmGrid::Grid() { return main_.FillingGrid; }

void TfmGrid::Build() {
    const std::string gridGroup = "Grid";
    pbGrid.SetSize(660, 480);
    tbZoom.SetCaption("Zoom");
    tbZoom.SetRange(kMinZoom, kMaxZoom);
    tbZoom.SetPosition(10);
    tbZoom.ValueSuffix = " px";
    tbZoom.SetHint("Cell size on screen (keys + and -)");
    tbScrollX.SetCaption("Across");
    tbScrollX.ShowValue = false;
    tbScrollY.SetCaption("Down");
    tbScrollY.ShowValue = false;
    lFilled.SetCaption("Filled: 0");
    lEmpty.SetCaption("Empty: 0");
    Add(pbGrid, {"", gridGroup, -1, 0});
    pbGrid.Grow = TGrow::Both;
    Add(tbScrollX, {"", gridGroup, 1});
    Add(tbScrollY, {"", gridGroup, 1});
    Add(lFilled, {"", gridGroup, 2});
    Add(lEmpty, {"", gridGroup, 2});
    Add(tbZoom, {"", gridGroup, 2});

    const std::string fileGroup = "Grid file";
    sbNew.SetCaption("Clear");
    sbNew.SetHint("Clear|Clear grid");
    sbOpen.SetCaption("Open");
    sbOpen.SetHint("Open|Open grid");
    sbSave.SetCaption("Save");
    sbSave.SetHint("Save|Save grid");
    sbUndo.SetCaption("Undo");
    sbRedo.SetCaption("Redo");
    BitBtn1.SetCaption("Invert");
    for (TControl* c : std::initializer_list<TControl*>{&sbNew, &sbOpen, &sbSave}) Add(*c, {"", fileGroup, 0, 1});
    for (TControl* c : std::initializer_list<TControl*>{&sbUndo, &sbRedo, &BitBtn1}) Add(*c, {"", fileGroup, 1, 1});

    const std::string tools = "Tools";
    sbFill.SetCaption("Fill");
    sbFill.SetHint("Fill|Paint filled cells");
    sbAll.SetCaption("Empty");
    sbAll.SetHint("Empty|Paint empty cells");
    sbDivide.SetCaption("Divide");
    sbDivide.SetHint("Divide|Split merged cells");
    sbGroups.SetCaption("Groups");
    sbGroupAll.SetCaption("All");
    sbGroupAll.SetHint("All|Back to Fill");
    // Button i shows "i+1" and paints cells from image group i+1.
    TSpeedButton* groupButtons[] = {&sbGroup1, &sbGroup2, &sbGroup3, &sbGroup4, &sbGroup5};
    for (int i = 0; i < 5; ++i) {
        groupButtons[i]->SetCaption(std::to_string(i + 1));
        groupButtons[i]->SetHint("Group " + std::to_string(i + 1) + "|Paint cells filled from image group " +
                                 std::to_string(i + 1));
    }
    // All eight tool buttons share group index 1; SelectTool indexes them by TGridTool value in
    // this same order (Fill, Empty, Divide, Group1..Group5), so the list and the enum must stay in
    // step.
    for (TSpeedButton* b : {&sbFill, &sbAll, &sbDivide, &sbGroup1, &sbGroup2, &sbGroup3, &sbGroup4, &sbGroup5})
        b->SetGroupIndex(1);
    sbFill.SetDown(true);
    bDefineGroups.SetCaption("Setup");
    bDefineGroups.SetHint("Setup|Define the cell image groups");
    sbDeleteGroups.SetCaption("Clear All");
    sbDeleteGroups.SetHint("Clear All|Remove every cell group");
    Add(sbFill, {"", tools, 0});
    Add(sbAll, {"", tools, 0});
    Add(sbDivide, {"", tools, 0});
    Add(sbGroups, {"", tools, 1});
    for (int i = 0; i < 5; ++i) Add(*groupButtons[i], {"", tools, i < 3 ? 1 : 2});
    Add(sbGroupAll, {"", tools, 2});
    Add(bDefineGroups, {"", tools, 3});
    Add(sbDeleteGroups, {"", tools, 3});

    const std::string brush = "Brush";
    tbPen.SetCaption("Pen size");
    tbPen.SetRange(1, 6);
    tbPen.SetPosition(1);
    tbPen.ShowValue = false;
    lPensize.SetCaption("1");
    tbCellSizeX.SetCaption("Cell width");
    tbCellSizeX.SetRange(1, 64);
    tbCellSizeX.SetPosition(1);
    tbCellSizeY.SetCaption("Cell height");
    tbCellSizeY.SetRange(1, 64);
    tbCellSizeY.SetPosition(1);
    cbLockCellSize.SetCaption("Lock");
    cbLockCellSize.SetChecked(true);
    cbPosLock.SetCaption("Allign to grid by cell size");
    Add(tbPen, {"", brush, 0});
    Add(lPensize, {"", brush, 0});
    Add(tbCellSizeX, {"", brush});
    Add(tbCellSizeY, {"", brush});
    Add(cbLockCellSize, {"", brush, 3});
    Add(cbPosLock, {"", brush, 3});

    const std::string background = "Background";
    sbShowSource.SetCaption("Source image");
    sbShowLastUndo.SetCaption("Last rendered mosaic");
    sbShowEmptyBackground.SetCaption("Clean background");
    for (TSpeedButton* b : {&sbShowSource, &sbShowLastUndo, &sbShowEmptyBackground}) {
        b->SetGroupIndex(2);
        Add(*b, {"", background, b == &sbShowLastUndo ? 1 : 0});
    }
    sbShowSource.SetDown(true);
    cbFixAspect.SetCaption("Lock source aspect");
    cbFixAspect.SetChecked(true);
    Add(cbFixAspect, {"", background});

    const std::string mask = "Mask tools";
    bLoadImage.SetCaption("Image");
    bLoadImage.SetHint("Image|Empty the cells under the dark parts of a picture");
    Add(bLoadImage, {"", mask, 0, 2});
    // Items are "10".."100" (indices 0–9), "+10".."+100" (10–19), "-10".."-100" (20–29), then an
    // empty item at 30; RandomFill passes the index, so "+30" reaches the model as 12.
    std::vector<std::string> random;
    for (const char* sign : {"", "+", "-"})
        for (int p = 10; p <= 100; p += 10) random.push_back(sign + std::to_string(p));
    random.emplace_back("");
    cbRandom.SetItems(random);
    cbRandom.SetEditable(true);
    cbRandom.SetText("0");
    cbRandom.SetCaption("Random");
    bRandom.SetCaption("GO");
    Add(cbRandom, {"", mask, 1});
    Add(bRandom, {"", mask, 1});
    std::vector<std::string> sizes;
    // Item i stands for size i + 2 ("2".."64"); PrefillSize, MaxPrefill and the edge division all
    // rely on this offset.
    for (int a = 2; a <= 64; ++a) sizes.push_back(std::to_string(a));
    cbPrefill.SetItems(sizes);
    cbPrefill.SetCaption("Prefill");
    bPrefill.SetCaption("GO");
    bMaxDiv.SetCaption("Max");
    bMaxDiv.SetHint("Max|Prefill with the largest square that divides the grid");
    Add(cbPrefill, {"", mask, 2});
    Add(bPrefill, {"", mask, 2});
    Add(bMaxDiv, {"", mask, 2});

    const std::string edges = "Cell auto size from image";
    bLoadEdges.SetCaption("Image");
    bLoadEdges.SetHint("Image|Divide the merged cells where a picture shows detail");
    bLoadEdgesSource.SetCaption("Source");
    bLoadEdgesSource.SetHint("Source|Divide the merged cells where the source image shows detail");
    Add(bLoadEdges, {"", edges, 0});
    Add(bLoadEdgesSource, {"", edges, 0});

    const std::string autoSize = "Auto size render";
    cbAutoResizePresets.SetItems({"no divide cells", "2x render, 50% divide", "3x render, 30% divide",
                                  "4x render, 30% divide", "5x render, 20% divide", "6x render, 20% divide"});
    cbAutoResizePresets.SetCaption("Presets");
    cbResizeRender.SetCaption("Use resize render");
    SpeedButton2.SetCaption("Setup");
    SpeedButton2.SetHint("Setup|Cell auto size render options");
    Add(cbAutoResizePresets, {"", autoSize});
    Add(cbResizeRender, {"", autoSize, 1});
    Add(SpeedButton2, {"", autoSize, 1});
    bStartRender.SetCaption("Start render");
    bStartRender.SetHint("Start render|Start generating mosaic");
    bStartFastRender.SetCaption("Start fast render");
    bStartFastRender.SetHint("Start fast render|Start fast generating mosaic");
    Add(bStartRender, {"", "Render", 0});
    Add(bStartFastRender, {"", "Render", 0});

    bOK.SetCaption("OK");
    bOK.Default = true;
    bCancel.SetCaption("Cancel");
    Add(bOK);
    Add(bCancel);
    ActiveControl = &pbGrid;

    // The grid on the left, the editing tools in two columns beside it.
    for (TControl* c : Controls()) {
        // Column 0 holds the grid, column 1 the file, tool, brush and background groups, and
        // column 2 every other named group; controls without a group keep their own placement.
        const std::string& g = c->Placement.Group;
        if (g == gridGroup) c->Placement.Column = 0;
        else if (g == fileGroup || g == tools || g == brush || g == background) c->Placement.Column = 1;
        else if (!g.empty()) c->Placement.Column = 2;
    }
}

void TfmGrid::Wire() {
    pbGrid.OnPaint = [this](TPaintCanvas& canvas) { Paint(canvas); };
    pbGrid.OnMouseDown = [this](TMouseButton b, int x, int y) { MouseDown(b, x, y); };
    pbGrid.OnMouseMove = [this](int x, int y) { MouseMove(x, y); };
    pbGrid.OnMouseUp = [this](TMouseButton b, int x, int y) { MouseUp(b, x, y); };
    pbGrid.OnMouseWheel = [this](int delta, int x, int y) { Wheel(delta, x, y); };
    pbGrid.OnKeyDown = [this](const std::string& key) { KeyDown(key); };
    // A box the window made larger or smaller shows more or less of the grid.
    pbGrid.Changed().Connect([this] { UpdateScrollRange(); });
    tbScrollX.OnChange = [this] { pbGrid.Invalidate(); };
    tbScrollY.OnChange = [this] { pbGrid.Invalidate(); };
    tbZoom.OnChange = [this] {
        // The same part of the grid stays in view.
        const int before = zoom_, after = Zoom();
        // zoom_ keeps the previous zoom so the scroll positions can be scaled. For example, a
        // scroll of 100 at zoom 10 becomes 120 at zoom 12, keeping the same cell at the edge. The
        // range is widened first so the scaled position is not cut to the old maximum, and the
        // 64-bit product avoids overflow.
        zoom_ = after;
        const int x = tbScrollX.Position(), y = tbScrollY.Position();
        UpdateScrollRange();
        tbScrollX.SetPosition(int(std::int64_t(x) * after / before));
        tbScrollY.SetPosition(int(std::int64_t(y) * after / before));
        pbGrid.Invalidate();
    };

    sbNew.OnClick = [this] { ClearGrid(); };
    sbOpen.OnClick = [this] { OpenGrid(); };
    sbSave.OnClick = [this] { SaveGrid(); };
    sbUndo.OnClick = [this] { Undo(); };
    sbRedo.OnClick = [this] { Redo(); };
    BitBtn1.OnClick = [this] { InvertGrid(); };

    sbFill.OnClick = [this] { SelectTool(TGridTool::Fill); };
    sbAll.OnClick = [this] { SelectTool(TGridTool::Empty); };
    sbDivide.OnClick = [this] { SelectTool(TGridTool::Divide); };
    sbGroup1.OnClick = [this] { SelectTool(TGridTool::Group1); };
    sbGroup2.OnClick = [this] { SelectTool(TGridTool::Group2); };
    sbGroup3.OnClick = [this] { SelectTool(TGridTool::Group3); };
    sbGroup4.OnClick = [this] { SelectTool(TGridTool::Group4); };
    sbGroup5.OnClick = [this] { SelectTool(TGridTool::Group5); };
    sbGroups.OnClick = [this] {
        // The first group that holds images.
        TSpeedButton* buttons[] = {&sbGroup1, &sbGroup2, &sbGroup3, &sbGroup4, &sbGroup5};
        for (int i = 0; i < 5; ++i)
            if (buttons[i]->Enabled()) return SelectTool(TGridTool(int(TGridTool::Group1) + i));
        SelectTool(TGridTool::Fill);
    };
    sbGroupAll.OnClick = [this] { SelectTool(TGridTool::Fill); };
    bDefineGroups.OnClick = [this] {
        if (env_.ShowCellGroups) env_.ShowCellGroups();
    };
    sbDeleteGroups.OnClick = [this] { DeleteGroups(); };

    tbPen.OnChange = [this] { BrushChanged(); };
    tbCellSizeX.OnChange = [this] {
        // lockingSizes_ stops the two handlers from echoing each other: X sets Y, and Y's handler
        // then sees the flag, skips the copy and only updates the brush.
        if (cbLockCellSize.Checked() && !lockingSizes_) {
            lockingSizes_ = true;
            tbCellSizeY.SetPosition(tbCellSizeX.Position());
            lockingSizes_ = false;
        }
        BrushChanged();
    };
    tbCellSizeY.OnChange = [this] {
        if (cbLockCellSize.Checked() && !lockingSizes_) {
            lockingSizes_ = true;
            tbCellSizeX.SetPosition(tbCellSizeY.Position());
            lockingSizes_ = false;
        }
        BrushChanged();
    };
    cbLockCellSize.OnClick = [this] {
        if (cbLockCellSize.Checked()) tbCellSizeY.SetPosition(tbCellSizeX.Position());
    };
    cbPosLock.OnClick = [this] { BrushChanged(); };

    for (TSpeedButton* b : {&sbShowSource, &sbShowLastUndo, &sbShowEmptyBackground})
        b->OnClick = [this] { ReloadBackground(); };
    cbFixAspect.OnClick = [this] { ReloadBackground(); };

    bLoadImage.OnClick = [this] { EmptyFromImage(); };
    bRandom.OnClick = [this] { RandomFill(); };
    cbRandom.OnChange = [this] {
        // Only a chosen list item runs the fill, and nothing runs while the main window is loading
        // settings, so a loaded value does not rewrite the grid.
        if (cbRandom.ItemIndex() >= 0 && !main_.Loading) RandomFill();
    };
    bPrefill.OnClick = [this] { PrefillGrid(); };
    cbPrefill.OnChange = [this] {
        if (cbPrefill.ItemIndex() >= 0 && !main_.Loading) PrefillGrid();
    };
    bMaxDiv.OnClick = [this] { MaxPrefill(); };
    bLoadEdges.OnClick = [this] { DivideByEdgesFromFile(); };
    bLoadEdgesSource.OnClick = [this] { DivideByEdgesFromSource(); };

    cbAutoResizePresets.OnChange = [this] {
        if (!main_.Loading) ApplyPreset(cbAutoResizePresets.ItemIndex());
    };
    cbResizeRender.OnClick = [this] {
        // Together with AttachAutoSize's slider handler, this keeps the check box and the auto
        // divide slider consistent: unchecking sets the slider to 0, and any slider value above 0
        // checks the box.
        if (!cbResizeRender.Checked() && autoSize_) autoSize_->tbAutodivide.SetPosition(0);
    };
    SpeedButton2.OnClick = [this] {
        if (autoSize_) autoSize_->Show();
    };
    // Both buttons trigger the main window's menu commands instead of starting a render here.
    bStartRender.OnClick = [this] { main_.miFullSize.Click(); };
    bStartFastRender.OnClick = [this] { main_.miFastRender.Click(); };

    bOK.OnClick = [this] { Close(); };
    bCancel.OnClick = [this] {
        // The grid as it was when the window was shown (the group lists stay as they are).
        if (main_.eCX.Text() != shownCX_) main_.eCX.SetText(shownCX_);
        if (main_.eCY.Text() != shownCY_) main_.eCY.SetText(shownCY_);
        TFillingGrid& g = Grid();
        auto lists = g.GroupLists;
        const bool defined = g.GroupsDefined;
        g = shownGrid_;
        g.GroupLists = std::move(lists);
        g.GroupsDefined = defined;
        // The restored grid counts as unchanged.
        g.Changed = false;
        Close();
    };

    // The slot is stored so the destructor can disconnect it; a hidden window is refreshed when it
    // is next shown.
    cellListConnection_ = main_.CellListChanged().Connect([this] {
        if (Visible()) Refresh();
    });
}

void TfmGrid::AttachAutoSize(TfmAutoSizeRender& autoSize) {
    autoSize_ = &autoSize;
    // Any auto divide repeat above 0 turns on "Use resize render".
    autoSize.tbAutodivide.OnChange = [this] {
        if (autoSize_->tbAutodivide.Position() > 0) cbResizeRender.SetChecked(true);
    };
    autoSize.OnPrefillChosen = [this](int item) {
        if (!main_.Loading) ChoosePrefillItem(item);
    };
}

// ---- Showing -----------------------------------------------------------------------------

void TfmGrid::FormShow() {
    // The grid is resized to the main window's counts before it is recorded, so Cancel returns to
    // the resized grid and not to an older size.
    main_.ResizeFillingGrid();
    SelectTool(TGridTool::Fill);
    // Clearing the key makes ReloadBackground read the picture again, which picks up a source file
    // that changed on disk.
    backgroundKey_.clear();
    Refresh();
    model_.Snapshot(true);
    shownGrid_ = Grid();
    shownCX_ = main_.eCX.Text();
    shownCY_ = main_.eCY.Text();
}

std::pair<int, int> TfmGrid::MainCellCounts() const {
    // Each count is at least 1; "0" in either edit gives 1.
    return {std::max(1, EditInteger(main_.eCX.Text())), std::max(1, EditInteger(main_.eCY.Text()))};
}

void TfmGrid::Refresh() {
    const TFillingGrid& g = main_.FillingGrid;
    lFilled.SetCaption(TranslateMessage("Filled:") + " " + std::to_string(g.FilledCount()));
    lEmpty.SetCaption(TranslateMessage("Empty:") + " " + std::to_string(g.EmptyCount()));
    const bool images = !main_.CellImageFiles().empty();
    TSpeedButton* buttons[] = {&sbGroup1, &sbGroup2, &sbGroup3, &sbGroup4, &sbGroup5};
    // A group button is enabled only when there are cell images and its list holds entries;
    // "Groups" and "All" also need the groups-defined flag.
    for (int i = 0; i < 5; ++i) buttons[i]->SetEnabled(images && !g.GroupLists[std::size_t(i)].empty());
    sbGroups.SetEnabled(images && g.GroupsDefined);
    sbGroupAll.SetEnabled(images && g.GroupsDefined);
    bDefineGroups.SetEnabled(images);
    sbDeleteGroups.SetEnabled(images);
    // Edge division from the source needs an existing source file.
    bLoadEdgesSource.SetEnabled(IsRegularFile(main_.eSource.Text()));
    UpdateScrollRange();
    ReloadBackground();
    pbGrid.Invalidate();
}

// A lighter Refresh for edits of cells: button states and the background do not change.
void TfmGrid::Edited() {
    const TFillingGrid& g = main_.FillingGrid;
    lFilled.SetCaption(TranslateMessage("Filled:") + " " + std::to_string(g.FilledCount()));
    lEmpty.SetCaption(TranslateMessage("Empty:") + " " + std::to_string(g.EmptyCount()));
    UpdateScrollRange();
    pbGrid.Invalidate();
}

void TfmGrid::ReloadBackground() {
    std::string file;
    // "Clean background" leaves file empty, as does a missing file, which gives an empty picture.
    if (sbShowSource.Down())
        file = main_.eSource.Text();
    else if (sbShowLastUndo.Down() && env_.LastRenderedImage)
        file = env_.LastRenderedImage();
    if (!IsRegularFile(file)) file.clear();
    const bool corrected = sbShowSource.Down() && env_.Corrections && env_.Corrections->CorrectionsOn();
    // The key combines the file, the aspect mode and whether corrections apply, for example
    // "a.jpg|aspect|corrected"; an unchanged key skips the read and resize.
    const std::string key = file + (cbFixAspect.Checked() ? "|aspect" : "|stretch") + (corrected ? "|corrected" : "");
    if (key == backgroundKey_) return;
    backgroundKey_ = key;
    TPaintCanvas picture;
    if (!file.empty()) {
        TFastDIB bmp;
        std::string why;
        if (TryReadImageForSize(file, bmp, kBackgroundSide, kBackgroundSide, 2, &why) && bmp.Width() > 0) {
            const int side = std::max(bmp.Width(), bmp.Height());
            // The longer side is cut to 1600 with the aspect kept: 3200×2000 becomes 1600×1000.
            // Each side is at least 1.
            if (side > kBackgroundSide)
                ResizeSmooth(bmp, std::max(1, int(std::int64_t(bmp.Width()) * kBackgroundSide / side)),
                             std::max(1, int(std::int64_t(bmp.Height()) * kBackgroundSide / side)));
            // The source is shown cropped and adjusted as the render would use it, but only while
            // corrections are on.
            if (corrected) {
                env_.Corrections->ApplyCrop(bmp);
                env_.Corrections->ApplyAdjustments(bmp, 0);
            }
            picture = CanvasOfBitmap(bmp);
        } else {
            // The failure is only logged, and an empty background is set.
            LogError("GridBackground", file + ": " + why);
        }
    }
    painter_.SetBackground(std::move(picture), cbFixAspect.Checked());
    pbGrid.Invalidate();
}

// ---- View ---------------------------------------------------------------------------------

TGridViewport TfmGrid::Viewport() const { return {Zoom(), tbScrollX.Position(), tbScrollY.Position()}; }

void TfmGrid::UpdateScrollRange() {
    const TFillingGrid& g = main_.FillingGrid;
    // The maximum is the grid's size on screen minus the box: 100 columns at 10 px in a 660 px box
    // give 340, and a grid smaller than the box gives 0, which disables the slider.
    tbScrollX.SetMax(std::max(0, g.Columns() * Zoom() - pbGrid.Width()));
    tbScrollY.SetMax(std::max(0, g.Rows() * Zoom() - pbGrid.Height()));
    tbScrollX.SetEnabled(tbScrollX.Max() > 0);
    tbScrollY.SetEnabled(tbScrollY.Max() > 0);
}

void TfmGrid::ScrollBy(int dx, int dy) {
    tbScrollX.SetPosition(tbScrollX.Position() + dx);
    tbScrollY.SetPosition(tbScrollY.Position() + dy);
}

std::optional<std::pair<int, int>> TfmGrid::CellAt(int x, int y, bool clamp) const {
    const TFillingGrid& g = main_.FillingGrid;
    const int z = Zoom();
    const TGridViewport v = Viewport();
    // The part of the box the grid covers.
    const int w = std::min(pbGrid.Width(), g.Columns() * z - v.ScrollX);
    const int h = std::min(pbGrid.Height(), g.Rows() * z - v.ScrollY);
    if (w <= 0 || h <= 0) return std::nullopt;
    // With clamp, a point outside is moved to the nearest visible cell, which keeps a drag
    // painting at the edge; without it, such a point gives no cell.
    if (clamp) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
    } else if (x < 0 || y < 0 || x >= w || y >= h) {
        return std::nullopt;
    }
    // Returns (row, column). At zoom 10 with horizontal scroll 25, x = 7 gives column (7 + 25)/10
    // = 3.
    return std::make_pair((y + v.ScrollY) / z, (x + v.ScrollX) / z);
}

void TfmGrid::Paint(TPaintCanvas& canvas) {
    std::optional<TBrushOutline> outline;
    if (hover_) {
        const TBrush& b = model_.Brush;
        // The outline covers Pen × BlockW by Pen × BlockH cells at the hovered cell.
        outline = TBrushOutline{hover_->first, hover_->second, b.Pen * b.BlockW, b.Pen * b.BlockH};
    }
    painter_.Paint(canvas, main_.FillingGrid, Viewport(), outline);
}

void TfmGrid::KeyDown(const std::string& key) {
    const int z = Zoom();
    // "+" and "=" raise the zoom, "-" lowers it; Shift changes the cell width (the locked height
    // follows), Alt changes the pen. Arrows scroll one cell, and the page keys scroll one box
    // height less one cell.
    if (key == "+" || key == "=")
        tbZoom.SetPosition(z + 1);
    else if (key == "-")
        tbZoom.SetPosition(z - 1);
    else if (key == "Shift++" || key == "Shift+=")
        tbCellSizeX.SetPosition(tbCellSizeX.Position() + 1);
    else if (key == "Shift+-" || key == "_")
        tbCellSizeX.SetPosition(tbCellSizeX.Position() - 1);
    else if (key == "Alt++" || key == "Alt+=")
        tbPen.SetPosition(tbPen.Position() + 1);
    else if (key == "Alt+-")
        tbPen.SetPosition(tbPen.Position() - 1);
    else if (key == "Left")
        ScrollBy(-z, 0);
    else if (key == "Right")
        ScrollBy(z, 0);
    else if (key == "Up")
        ScrollBy(0, -z);
    else if (key == "Down")
        ScrollBy(0, z);
    else if (key == "PgUp")
        ScrollBy(0, -pbGrid.Height() + z);
    else if (key == "PgDown")
        ScrollBy(0, pbGrid.Height() - z);
    else if (key == "Ctrl+Z")
        Undo();
    else if (key == "Ctrl+Y")
        Redo();
}

void TfmGrid::Wheel(int delta, int, int) {
    // Only the wheel direction counts. Shift changes the cell width, Ctrl changes the pen, and
    // otherwise three cells are scrolled per notch, up for a positive delta.
    const int step = delta > 0 ? 1 : delta < 0 ? -1 : 0;
    const TShiftState s = pbGrid.MouseShift;
    if (s.Shift)
        tbCellSizeX.SetPosition(tbCellSizeX.Position() + step);
    else if (s.Ctrl)
        tbPen.SetPosition(tbPen.Position() + step);
    else
        ScrollBy(0, -step * 3 * Zoom());
}

// ---- Mouse ---------------------------------------------------------------------------------

void TfmGrid::MouseDown(TMouseButton button, int x, int y) {
    // The middle button never paints, and a second button pressed during a stroke is ignored.
    if (button == TMouseButton::Middle || painting_) return;
    const auto cell = CellAt(x, y);
    if (!cell) return;
    // The button that started the stroke decides, through the move handler, whether the whole
    // stroke enables or disables cells.
    painting_ = button;
    lastCell_ = cell;
    hover_ = cell;
    // The right button passes true to PaintAt.
    model_.PaintAt(cell->first, cell->second, button == TMouseButton::Right);
    pbGrid.Invalidate();
}

void TfmGrid::MouseMove(int x, int y) {
    // Without a stroke, the window only tracks the hovered cell for the brush outline and repaints
    // when it changes.
    if (!painting_) {
        const auto cell = CellAt(x, y);
        if (cell != hover_) {
            hover_ = cell;
            pbGrid.Invalidate();
        }
        return;
    }
    // While a button is held the pointer stays inside the grid's part of the box.
    const auto cell = CellAt(x, y, true);
    // Moves within the cell already painted paint nothing more.
    if (!cell || cell == lastCell_) return;
    PaintLine(*lastCell_, *cell, painting_ == TMouseButton::Right);
    lastCell_ = cell;
    hover_ = cell;
    pbGrid.Invalidate();
}

// Every unit the pointer passed between two events gets the brush, in order.
void TfmGrid::PaintLine(std::pair<int, int> from, std::pair<int, int> to, bool right) {
    // Steps along the longer axis, rounding the other one. From (0,0) to (2,5) there are 5 steps,
    // painting (0,1), (1,2), (1,3), (2,4) and (2,5); the start cell was painted by the previous
    // event.
    const int dr = to.first - from.first, dc = to.second - from.second;
    const int steps = std::max(std::abs(dr), std::abs(dc));
    std::pair<int, int> previous = from;
    for (int i = 1; i <= steps; ++i) {
        const std::pair<int, int> at{from.first + int(std::lround(double(dr) * i / steps)),
                                     from.second + int(std::lround(double(dc) * i / steps))};
        if (at == previous) continue;
        model_.PaintAt(at.first, at.second, right);
        previous = at;
    }
}

void TfmGrid::MouseUp(TMouseButton, int, int) {
    if (!painting_) return;
    // One snapshot per stroke, taken only on release, so a single undo removes the whole stroke.
    painting_.reset();
    lastCell_.reset();
    model_.Snapshot();
    Edited();
}

// ---- Tools and brush -----------------------------------------------------------------------

void TfmGrid::SelectTool(TGridTool tool) {
    TSpeedButton* buttons[] = {&sbFill, &sbAll, &sbDivide, &sbGroup1, &sbGroup2, &sbGroup3, &sbGroup4, &sbGroup5};
    // The button's index in this array must equal the tool's enum value.
    buttons[int(tool)]->SetDown(true);
    model_.Tool = tool;
}

void TfmGrid::BrushChanged() {
    // The brush is the pen size, the cell width and height from the sliders, and the
    // align-to-cell-size flag.
    model_.Brush = {tbPen.Position(), tbCellSizeX.Position(), tbCellSizeY.Position(), cbPosLock.Checked()};
    lPensize.SetCaption(std::to_string(tbPen.Position()));
    pbGrid.Invalidate();
}

void TfmGrid::GroupsChanged() {
    // The flag is recomputed from the lists, and the tool returns to Fill because the chosen group
    // may now be empty.
    Grid().RecomputeGroupsDefined();
    Refresh();
    SelectTool(TGridTool::Fill);
}

void TfmGrid::DeleteGroups() {
    TFillingGrid& g = Grid();
    // The lists and the flag are emptied before OnClearCellGroups runs, so the cell groups window
    // and the grid agree.
    for (auto& list : g.GroupLists) list.clear();
    g.GroupsDefined = false;
    // The cell groups window forgets them too.
    if (main_.OnClearCellGroups) main_.OnClearCellGroups();
    // Each cell holding a group value (above 1) is set to 0; values 0 and 1 stay.
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Columns(); ++c)
            if (g.Value(r, c) > 1) g.SetValue(r, c, 0);
    model_.Snapshot();
    Refresh();
    SelectTool(TGridTool::Fill);
}

// ---- Commands ------------------------------------------------------------------------------

void TfmGrid::ClearGrid() {
    // The cleared grid becomes an undo step like any paint stroke.
    Grid().Clear();
    model_.Snapshot();
    Edited();
}

void TfmGrid::OpenGrid() {
    if (!env_.Dialogs) return;
    TFileDialogOptions o;
    o.Title = "Open grid";
    o.Filter = kGridFilter;
    o.DefaultExt = "grid";
    o.InitialDir = main_.WorkFolder() + "Grids/";
    if (const auto path = env_.Dialogs->OpenFile(o)) OpenGridFile(*path);
}

bool TfmGrid::OpenGridFile(const std::string& path) {
    if (!env_.Dialogs) return false;
    // OpenFillingGrid returns an error text on failure, which is only logged here.
    if (const auto why = OpenFillingGrid(main_, path, *env_.Dialogs)) {
        LogError("OpenGrid", *why);
        return false;
    }
    // After a successful open, the grid is marked changed and the view is fully refreshed.
    Grid().Changed = true;
    Refresh();
    model_.Snapshot(true);
    return true;
}

void TfmGrid::SaveGrid() {
    if (!env_.Dialogs) return;
    TFileDialogOptions o;
    o.Title = "Save grid";
    o.Filter = kGridFilter;
    o.DefaultExt = "grid";
    o.InitialDir = main_.WorkFolder() + "Grids/";
    std::error_code ec;
    // The Grids folder is created so the dialog can start there; a failure is ignored through ec.
    fs::create_directories(o.InitialDir, ec);
    const auto path = env_.Dialogs->SaveFile(o);
    if (!path) return;
    const TGridSaveResult r = SaveGridFile(Grid(), *path, DefaultLockKeys().Project);
    if (!r.Ok) {
        LogError("SaveGrid", r.Path + ": " + r.Error);
        env_.Dialogs->ShowError(r.Error);
    }
}

void TfmGrid::Undo() {
    if (model_.Undo()) Edited();
}

void TfmGrid::Redo() {
    if (model_.Redo()) Edited();
}

void TfmGrid::InvertGrid() {
    model_.Invert();
    Edited();
}

std::optional<std::string> TfmGrid::ChoosePicture(const std::string& title, const std::string& folder) {
    if (!env_.Dialogs) return std::nullopt;
    TFileDialogOptions o;
    o.Title = title;
    o.Filter = "Images|*.bmp;*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.gif;*.webp|All files|*";
    o.InitialDir = folder;
    return env_.Dialogs->OpenFile(o);
}

std::optional<TFastDIB> TfmGrid::ReadPicture(const std::string& path) {
    TFastDIB bmp;
    std::string why;
    if (!TryReadImage(path, bmp, &why)) {
        LogError("GridImage", path + ": " + why);
        if (env_.Dialogs) env_.Dialogs->ShowError(path + ": " + why);
        return std::nullopt;
    }
    return bmp;
}

void TfmGrid::EmptyFromImage() {
    // The first mask picture is chosen from the work folder's Fillmask folder, later ones from the
    // folder of the last mask used.
    const std::string folder =
        maskFile_.empty() ? main_.WorkFolder() + "Images/Fillmask/" : fs::path(maskFile_).parent_path().string() + "/";
    const auto path = ChoosePicture("Open image", folder);
    if (!path) return;
    maskFile_ = *path;
    if (const auto bmp = ReadPicture(*path)) {
        model_.EmptyFromImage(*bmp);
        Edited();
    }
}

void TfmGrid::RandomFill() {
    model_.RandomFill(cbRandom.ItemIndex(), random_);
    Edited();
}

int TfmGrid::PrefillSize() const {
    // A typed number wins: "12" gives 12. Otherwise the size is the item index plus 2, so no
    // selection and a non-number give −1 + 2 = 1.
    const std::string text = cbPrefill.Text();
    if (const auto typed = ParseInteger<int>(TrimView(text))) return *typed;
    return cbPrefill.ItemIndex() + 2;
}

void TfmGrid::PrefillGrid() {
    model_.Prefill(PrefillSize());
    Edited();
}

void TfmGrid::MaxPrefill() {
    const auto a = model_.MaxPrefillSize();
    // With no size from the model, nothing happens; a size of 8 selects item 6, whose text is "8".
    if (!a) return;
    ChoosePrefillItem(*a - 2);
}

void TfmGrid::ChoosePrefillItem(int item) {
    // Selecting the item that is already selected fires no change, so the prefill is run directly.
    // Otherwise cbPrefill's handler runs it, which it skips while the main window is loading.
    if (cbPrefill.ItemIndex() == item)
        PrefillGrid();
    else
        cbPrefill.SetItemIndex(item); // its change runs the prefill
}

void TfmGrid::DivideByEdgesFromFile() {
    const auto path = ChoosePicture("Open image", main_.WorkFolder() + "Images/");
    if (!path) return;
    if (const auto bmp = ReadPicture(*path)) {
        // The block size is the chosen prefill size, or 8 when no item is chosen.
        model_.DivideByEdges(*bmp, cbPrefill.ItemIndex() >= 0 ? cbPrefill.ItemIndex() + 2 : 8);
        Edited();
    }
}

void TfmGrid::DivideByEdgesFromSource() {
    const std::string source = main_.eSource.Text();
    if (!IsRegularFile(source)) return;
    auto bmp = ReadPicture(source);
    if (!bmp) return;
    // As with the background, the source is cropped and adjusted only while corrections are on.
    if (env_.Corrections && env_.Corrections->CorrectionsOn()) {
        env_.Corrections->ApplyCrop(*bmp);
        env_.Corrections->ApplyAdjustments(*bmp, 0);
    }
    model_.DivideByEdges(*bmp, cbPrefill.ItemIndex() >= 0 ? cbPrefill.ItemIndex() + 2 : 8);
    Edited();
}

void TfmGrid::ApplyPreset(int item) {
    // An item without a preset (such as −1 for no selection) changes nothing.
    const auto preset = AutoDividePreset(item);
    if (!preset) return;
    if (autoSize_) {
        // The recursive and iterate modes are turned off so the preset's repeat count acts alone;
        // a limit or priority the preset leaves unset keeps the slider's value.
        autoSize_->cbDivideRecursive.SetChecked(false);
        autoSize_->cbDivideIterate.SetChecked(false);
        autoSize_->tbAutodivide.SetPosition(preset->DivideRepeat);
        if (preset->DivideLimit) autoSize_->tbDividelimit.SetPosition(*preset->DivideLimit);
        if (preset->SizePriority) autoSize_->tbDivideSizePriority.SetPosition(*preset->SizePriority);
    }
    // The preset names an item of the division window's list, whose first item is "no change".
    if (preset->PrefillItem && !(preset->PrefillOnlyWithoutMerges && Grid().HasMergedCells()))
        ChoosePrefillItem(*preset->PrefillItem - 1);
}

void AttachGridWindows(TfmMainMosaic& main, TfmGrid& grid, TfmAutoSizeRender& autoSize, TfmCellGroups& groups) {
    grid.AttachAutoSize(autoSize);
    // Connects the main menu, the groups button and the auto size window. The groups window's
    // earlier OnGroupsChanged handler is kept and runs before the grid's own update.
    AttachCommand(main.miGridEditor, [&grid] { grid.Show(); });
    grid.bDefineGroups.OnClick = [&groups] { groups.Show(); };
    auto before = std::move(groups.OnGroupsChanged);
    groups.OnGroupsChanged = [&grid, before] {
        if (before) before();
        grid.GroupsChanged();
    };
}

} // namespace tess
