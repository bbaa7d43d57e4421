// The editing operations of the filling grid editor, as a model the editor window only
// shows: the brush, invert, emptying from an image, random fill, prefill, dividing by
// edges, and undo snapshots.
#pragma once

#include "base/EngineRandom.h"

#include "imaging/FastDIB.h"
#include "patterns/FillingGrid.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tess {

enum class TGridTool { Fill, Empty, Divide, Group1, Group2, Group3, Group4, Group5 };

// The value a tool paints: Fill 0, Empty 1, groups 2..6 (Divide paints none).
int ToolValue(TGridTool tool);

struct TBrush {
    int Pen = 1;        // 1..6 blocks each way
    int BlockW = 1;     // 1..64 units
    int BlockH = 1;
    bool Align = false; // "Allign to grid by cell size"
};

// Presets of the automatic division window.
struct TAutoDividePreset {
    int DivideRepeat = 0;
    std::optional<int> DivideLimit;
    std::optional<int> SizePriority;
    // Item of the automatic division window's prefill list ("no change", "2", "3" ...), so
    // the size is item + 1: item 3 prefills with 4, item 7 with 8.
    std::optional<int> PrefillItem;
    bool PrefillOnlyWithoutMerges = false;
};
// Items: "no divide cells", "2x render, 50% divide", "3x render, 30% divide",
// "4x render, 30% divide", "5x render, 20% divide", "6x render, 20% divide".
std::optional<TAutoDividePreset> AutoDividePreset(int item);

class TGridEditorModel {
public:
    explicit TGridEditorModel(TFillingGrid& grid) : grid_(grid) {}

    TFillingGrid& Grid() { return grid_; }
    TBrush Brush;
    TGridTool Tool = TGridTool::Fill;

    // A mouse button over the cell (row, column). The left button paints the tool's value
    // (or divides with the Divide tool); the right button paints Empty while the tool is
    // Fill and Fill while it is Empty, and nothing for the other tools.
    void PaintAt(int row, int column, bool rightButton);
    // One brush application of value t (ignored when dividing).
    void ApplyBrush(int row, int column, int t, const TBrush& brush, bool divide);

    // "Invert": filled cells become empty and empty ones filled; merged filled cells
    // dissolve into empty units.
    void Invert();
    // Empties the cells under dark pixels of a picture resized to the grid.
    void EmptyFromImage(const TFastDIB& image);
    // Random fill with item k of the random list ("10".."100", "+10".."+100",
    // "-10".."-100", then the empty item), drawing from the caller's generator.
    void RandomFill(int item, TEngineRandom& random);
    // Merges the grid into a x a squares centred, and fills the margins with smaller ones.
    void Prefill(int a);
    // The square size "Max" prefills with (the gcd rule), or nullopt when none fits.
    std::optional<int> MaxPrefillSize() const;
    // Splits merged cells where an edge picture of the image shows detail.
    // prefillWhenUnmerged: the prefill size used first when the grid has no merged cell.
    void DivideByEdges(const TFastDIB& image, int prefillWhenUnmerged);

    // Undo snapshots: values text, sizes text and "columns-rows".
    void Snapshot(bool force = false);
    bool Undo();
    bool Redo();
    int SnapshotCount() const { return int(values_.size()); }
    // Asked after a restore so the grid follows the main window's cell counts.
    std::function<std::pair<int, int>()> MainCellCounts; // columns, rows

private:
    bool RestoreSnapshot(int n);

    TFillingGrid& grid_;
    std::vector<std::string> values_, sizes_, dims_;
    int position_ = 0;
};

// The edge picture the divide step measures: an edge filter, grey, stretched so the
// brightest inner pixel is 255, resampled to 3 x columns by 3 x rows, stretched again.
TFastDIB EdgePicture(const TFastDIB& image, int columns, int rows);

} // namespace tess
