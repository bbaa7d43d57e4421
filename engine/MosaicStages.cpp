// The program's own render stages, in the order Execute drives them.
//
// Stages that are not built yet leave their results empty: no layout tables, no measured
// items, no assignments, no target file.
#include "engine/draw/AssembleTarget.h"
#include "engine/draw/DrawCell.h"
#include "engine/match/Matching.h"
#include "engine/library/MeasureCellImages.h"
#include "engine/source/PrepareSource.h"
#include "engine/reports/Reports.h"
#include "engine/text/TextMosaic.h"
#include "engine/layout/U_Layout.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"

namespace tess {

namespace {

class TMosaicStages final : public IMosaicStages {
public:
    void PrepareSource(TMosaic& m) override {
        // A target the file format cannot hold is refused before any work.
        if (const std::string why = CheckTargetSize(m); !why.empty()) throw TTargetError(why);
        if (const std::string why = CheckTargetReplaceable(m); !why.empty()) throw TTargetError(why);
        // Text mosaics and ASCII art get their glyph set at the cell size the user entered.
        PrepareCharacterMosaic(m);
        tess::PrepareSource(m);
    }
    void PrepareLayout(TMosaic& m) override { tess::PrepareLayout(m); }
    void FreeLayout(TMosaic& m) override { tess::FreeLayout(m); }
    void PrepareImages(TMosaic& m) override {
        if (!MeasureCellImages(m, m.Context().Options.Threads)) return; // a stop request ends the stage at once
        PrepareSourceCells(m);
    }
    void MatchCells(TMosaic& m) override {
        tess::MatchCells(m);
        WriteMatchReports(m);
    }
    void FillMosaic(TMosaic& m) override { AssembleTarget(m); }
    void WriteThumbnailPage(TMosaic& m) override {
        if (IGalleryHooks* gallery = m.Context().Gallery) gallery->SheetEnd(m);
    }
    void WriteMatrixFile(TMosaic& m) override {
        if (!SaveMatrix(m)) m.Context().Run.ReportsNotWritten.push_back(m.Context().OutputFolder + "Img_matrix.txt");
    }
    void ResetMatrixList(TMosaic& m) override { m.Context().MatrixList.Clear(); }

private:
    // The second half of PrepareImages: source cells and priority cells.
    void PrepareSourceCells(TMosaic& m) { MeasureSourceCells(m); }
};

} // namespace

std::unique_ptr<IMosaicStages> MakeMosaicStages() { return std::make_unique<TMosaicStages>(); }

} // namespace tess
