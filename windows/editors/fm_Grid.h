// The filling grid editor "Filling grid": paints the main window's filling grid with the
// mouse (which cells are filled, left empty, merged or drawn from an image group), over the
// source picture or the last rendered mosaic; opens and saves ".grid" files; empties cells
// from a picture, fills at random, prefills with merged squares and divides them where a
// picture shows detail; keeps its own undo list; and sets the automatic division of the
// render through the window "Cell auto size render options" (TfmAutoSizeRender).
//
// The grid itself is the main window's (TfmMainMosaic::FillingGrid), so a render started
// from here or from the main window fills by what the editor shows.
#pragma once

#include "base/EngineRandom.h"
#include "patterns/GridEditor.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "windows/editors/GridView.h"

#include <functional>
#include <optional>
#include <string>

namespace tess {

class ISourceCorrection;
class TfmMainMosaic;

// What the editor asks of the rest of the program; unset entries are skipped.
struct TGridEnvironment {
    IDialogs* Dialogs = nullptr;
    // The corrections window, when the program has one: a corrected source is shown corrected.
    ISourceCorrection* Corrections = nullptr;
    // The picture of the last render the undo history keeps (empty when there is none).
    std::function<std::string()> LastRenderedImage;
    // Shows the cell groups window; the program calls GroupsChanged() once it closed.
    std::function<void()> ShowCellGroups;
};

class TfmAutoSizeRender;

class TfmGrid : public TForm {
public:
    TfmGrid(TfmMainMosaic& main, TGridEnvironment env = {});
    ~TfmGrid() override;

    // ---- The grid --------------------------------------------------------------------------
    TPaintBox pbGrid{"pbGrid"};
    TTrackBar tbScrollX{"tbScrollX"};
    TTrackBar tbScrollY{"tbScrollY"};
    TTrackBar tbZoom{"tbZoom"};        // cell size on screen, 6..30 pixels
    TLabel lFilled{"lFilled"};
    TLabel lEmpty{"lEmpty"};

    // ---- Grid file and edits ---------------------------------------------------------------
    TSpeedButton sbNew{"sbNew"};
    TSpeedButton sbOpen{"sbOpen"};
    TSpeedButton sbSave{"sbSave"};
    TSpeedButton sbUndo{"sbUndo"};
    TSpeedButton sbRedo{"sbRedo"};
    TButton BitBtn1{"BitBtn1"};        // "Invert"

    // ---- Tools -----------------------------------------------------------------------------
    TSpeedButton sbFill{"sbFill"};
    TSpeedButton sbAll{"sbAll"};       // "Empty"
    TSpeedButton sbDivide{"sbDivide"};
    TSpeedButton sbGroups{"sbGroups"};
    TSpeedButton sbGroup1{"sbGroup1"};
    TSpeedButton sbGroup2{"sbGroup2"};
    TSpeedButton sbGroup3{"sbGroup3"};
    TSpeedButton sbGroup4{"sbGroup4"};
    TSpeedButton sbGroup5{"sbGroup5"};
    TSpeedButton sbGroupAll{"sbGroupAll"}; // "All": back to Fill
    TButton bDefineGroups{"bDefineGroups"}; // "Setup": the cell groups window
    TSpeedButton sbDeleteGroups{"sbDeleteGroups"}; // "Clear All"

    // ---- Brush -----------------------------------------------------------------------------
    TTrackBar tbPen{"tbPen"};
    TLabel lPensize{"lPensize"};
    TTrackBar tbCellSizeX{"tbCellSizeX"};
    TTrackBar tbCellSizeY{"tbCellSizeY"};
    TCheckBox cbLockCellSize{"cbLockCellSize"};
    TCheckBox cbPosLock{"cbPosLock"};  // "Allign to grid by cell size"

    // ---- Background ------------------------------------------------------------------------
    TSpeedButton sbShowSource{"sbShowSource"};
    TSpeedButton sbShowLastUndo{"sbShowLastUndo"};
    TSpeedButton sbShowEmptyBackground{"sbShowEmptyBackground"};
    TCheckBox cbFixAspect{"cbFixAspect"}; // "Lock source aspect"

    // ---- Mask tools, random fill, prefill, division by edges --------------------------------
    TButton bLoadImage{"bLoadImage"};
    TComboBox cbRandom{"cbRandom"};
    TButton bRandom{"bRandom"};        // "GO"
    TComboBox cbPrefill{"cbPrefill"};
    TButton bPrefill{"bPrefill"};      // "GO"
    TButton bMaxDiv{"bMaxDiv"};        // "Max"
    TButton bLoadEdges{"bLoadEdges"};
    TButton bLoadEdgesSource{"bLoadEdgesSource"};

    // ---- Automatic division and render ------------------------------------------------------
    TComboBox cbAutoResizePresets{"cbAutoResizePresets"};
    TCheckBox cbResizeRender{"cbResizeRender"}; // "Use resize render"
    TButton SpeedButton2{"SpeedButton2"};       // "Setup": the automatic division window
    TButton bStartRender{"bStartRender"};
    TButton bStartFastRender{"bStartFastRender"};

    TButton bOK{"bOK"};
    TButton bCancel{"bCancel"};

    // ---- Model and view --------------------------------------------------------------------
    TGridEditorModel& Model() { return model_; }
    TFillingGrid& Grid();
    TGridViewport Viewport() const;
    int Zoom() const { return tbZoom.Position(); }
    // The unit under a point of the box (clamped into the grid when `clamp`), or none.
    std::optional<std::pair<int, int>> CellAt(int x, int y, bool clamp = false) const;

    // The mouse over pbGrid, as the box's events deliver it (tests call these too).
    void MouseDown(TMouseButton button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(TMouseButton button, int x, int y);
    bool Painting() const { return painting_.has_value(); }

    // Commands.
    void ClearGrid();
    void OpenGrid();
    // Opens a grid file as the Open command does after its dialog; false when nothing changed.
    bool OpenGridFile(const std::string& path);
    void SaveGrid();
    void Undo();
    void Redo();
    void InvertGrid();
    void EmptyFromImage();
    void RandomFill();
    void PrefillGrid();
    void MaxPrefill();
    void DivideByEdgesFromFile();
    void DivideByEdgesFromSource();
    void ApplyPreset(int item);
    // After the cell groups window closed: the group buttons follow the lists, Fill is chosen.
    void GroupsChanged();
    void DeleteGroups();
    void SelectTool(TGridTool tool);
    TGridTool Tool() const { return model_.Tool; }
    // Refreshes the counters, the group buttons and the picture under the grid.
    void Refresh();
    void ReloadBackground();

    // The automatic division window, once the program has made it.
    void AttachAutoSize(TfmAutoSizeRender& autoSize);
    // The generator random fills draw from (tests seed it).
    TEngineRandom& Random() { return random_; }

    static constexpr const char* kGridFilter = "grid|*.grid";
    static constexpr int kMinZoom = 6;
    static constexpr int kMaxZoom = 30;

protected:
    void FormShow() override;

private:
    void Build();
    void Wire();
    void BrushChanged();
    void KeyDown(const std::string& key);
    void Wheel(int delta, int x, int y);
    void ScrollBy(int dx, int dy);
    void UpdateScrollRange();
    void Paint(TPaintCanvas& canvas);
    void Edited();
    int PrefillSize() const;
    // Selects an item of cbPrefill and prefills with it.
    void ChoosePrefillItem(int item);
    std::optional<TFastDIB> ReadPicture(const std::string& path);
    std::optional<std::string> ChoosePicture(const std::string& title, const std::string& folder);
    std::pair<int, int> MainCellCounts() const;
    void PaintLine(std::pair<int, int> from, std::pair<int, int> to, bool right);

    TfmMainMosaic& main_;
    TGridEnvironment env_;
    TGridEditorModel model_;
    TGridPainter painter_;
    TEngineRandom random_;
    TfmAutoSizeRender* autoSize_ = nullptr;
    std::optional<TMouseButton> painting_;
    std::optional<std::pair<int, int>> lastCell_;  // the unit the drag painted last
    std::optional<std::pair<int, int>> hover_;     // the unit under the pointer
    std::string maskFile_;                         // the picture "Image" emptied from last
    std::string backgroundKey_;                    // what the picture under the grid shows
    TFillingGrid shownGrid_{1, 1};                 // as it was when the window was shown
    std::string shownCX_, shownCY_;
    bool lockingSizes_ = false;
    int zoom_ = 10;
    int cellListConnection_ = 0;
};

class TfmCellGroups;

// Ties the editor to the main window: "Filling grid editor..." in the Tools menu shows it,
// its "Setup" of the groups shows the cell groups window and the window's closing refreshes
// the group buttons; the editor's "Setup" of the division shows `autoSize`.
void AttachGridWindows(TfmMainMosaic& main, TfmGrid& grid, TfmAutoSizeRender& autoSize, TfmCellGroups& groups);

} // namespace tess
