#include "windows/tools/TileHost.h"

#include "windows/main/fm_MainMosaic.h"

namespace tess {

void ConnectMainWindow(TTileHost& host, TfmMainMosaic& main) {
    TfmMainMosaic* m = &main;
    host.CellImages = [m] { return m->CellImageFiles(); };
    host.RemoveCellImage = [m](const std::string& path) { return m->RemoveCellFile(path); };
    host.Render = [m] { m->sbStart.Click(); };
    host.ShowMosaic = [m] { m->ShowMosaic(); };
    // The grid editor opens as the window's own command opens it (sized to the window's cells).
    host.ShowFillingGrid = [m] { m->miGridEditor.Click(); };
    host.SourceFile = [m] { return m->cbUseRandomSource.Checked() ? std::string() : m->eSource.Text(); };
    host.CellIdStamp = [m] { return m->cbDisplayCellID.Checked(); };
    host.SetCellIdStamp = [m](bool on) { m->cbDisplayCellID.SetChecked(on); };
}

} // namespace tess
