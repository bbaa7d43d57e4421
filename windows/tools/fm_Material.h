// The window "Material editor": for every cell image of the main window's list, whether the
// tile may be used and how strongly it is preferred. Matching asks it through the engine's
// material interface, so a tile switched off never appears and a lower priority makes a tile
// look farther from every cell than it is.
#pragma once

#include "engine/match/MaterialPriorities.h"
#include "windows/tools/TileHost.h"
#include "ui/Form.h"
#include "ui/Grid.h"

#include <string>
#include <vector>

namespace tess {

class TMosaic;

class TfmMaterial : public TForm, public IMaterialPriorities {
public:
    explicit TfmMaterial(TTileHost host);

    TStringGrid StringGrid{"StringGrid"};
    TLabel lTileCount{"lTileCount"};
    TLabel lSum{"lSum"};
    TButton bUseAll{"bUseAll"};
    TButton bUnuseAll{"bUnuseAll"};
    TButton bAll100{"bAll100"};
    TButton bAllAsActive{"bAllAsActive"};
    TButton bOptimize{"bOptimize"};
    TButton bRemoveSelected{"bRemoveSelected"};
    TButton bRenderAgain{"bRenderAgain"};
    TButton bShowMosaic{"bShowMosaic"};
    TButton bFillingGrid{"bFillingGrid"};
    TButton bZoomIn{"bZoomIn"};
    TButton bZoomOut{"bZoomOut"};
    TCheckBox cbCellID{"cbCellID"};
    TButton bClose{"bClose"};

    TMenuItem& miFillingMatrix;
    TMenuItem& miMatrixReport;
    TMenuItem& miMatrixCsv;

    // The texts the priority list offers (with "50" and "45" twice, as the list always had).
    static const std::vector<std::string>& PriorityItems();

    // Rebuilds the table from the main window's list (every tile used at 100 %).
    void Rebuild();
    // The main window's list changed: the table is rebuilt when the window is next shown.
    void MarkStale() { stale_ = true; }

    // A click on a data cell: the use column toggles; the priority column offers its list
    // (views show it; ChoosePriority stores the choice).
    void CellClick(int col, int row);
    void ChoosePriority(int row, const std::string& text);
    void SetUse(int row, bool used);
    void UseAll(bool used);
    void All100();
    void AllAsActive();

    // The price window's shortcuts. "Optimize" drops the tiles the last render used fewer than
    // 4 times (by its list of used tiles) when the tiles are used 5 times on average; "Remove
    // selected tile" drops the tiles of the selected rows. Either takes the tiles out of the
    // main window's cell image list, keeps the settings of the other rows and renders again.
    void Optimize();
    void RemoveSelected();
    void RenderAgain();
    // The table follows the main window's list after tiles were taken out of it: each row keeps
    // its use and priority (a file listed twice keeps its later rows'), new files get the
    // defaults.
    void FollowList();

    int UsedTiles() const;

    // IMaterialPriorities
    bool IsDefault() const override;
    int PriorityOfRow(int fileIndex) const override;
    int PriorityOfFile(const std::string& path) const override;

    // Hands the table to a render: the switch is on exactly when the table says more than the
    // defaults, and matching asks this window.
    void ApplyTo(TMosaic& mosaic);

protected:
    void FormShow() override;

private:
    void Recount();
    TGridCellStyle DrawCell(int col, int row) const;
    int RowPriority(int row) const;
    void Zoom(int step);

    TTileHost host_;
    bool stale_ = true;
};

} // namespace tess
