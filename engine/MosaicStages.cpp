// The program's own render stages, in the order Execute drives them.
//
// Stages that are not built yet leave their results empty: no layout tables, no measured
// items, no assignments, no target file.
#include "engine/U_MosaicComp.h"

namespace tess {

namespace {

class TMosaicStages final : public IMosaicStages {
public:
    void PrepareSource(TMosaic&) override {}
    void PrepareLayout(TMosaic&) override {}
    void FreeLayout(TMosaic&) override {}
    void PrepareImages(TMosaic&) override {}
    void MatchCells(TMosaic&) override {}
    void ResetDrawingCounters(TMosaic&) override {}
    void FillMosaic(TMosaic&) override {}
    void WriteThumbnailPage(TMosaic&) override {}
    void WriteMatrixFile(TMosaic&) override {}
    void ResetMatrixList(TMosaic&) override {}
};

} // namespace

std::unique_ptr<IMosaicStages> MakeMosaicStages() { return std::make_unique<TMosaicStages>(); }

} // namespace tess
