#include "windows/tools/MovieWindowRenderer.h"

#include "engine/MemoryEstimate.h"
#include "engine/MosaicProperties.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"

#include <algorithm>

namespace tess {

TWindowFrameRenderer::TWindowFrameRenderer(TfmMainMosaic& form, TMovieWindowEnvironment env)
    : form_(form), env_(std::move(env)) {}

TWindowFrameRenderer::~TWindowFrameRenderer() { Stop(); }

std::string TWindowFrameRenderer::Begin(const TMovieSettings& s) {
    TfmMainMosaic& f = form_;
    // The grid covers the mosaic's cells, as for any render from the window.
    const int cx = std::max(1, EditInteger(f.eCX.Text())), cy = std::max(1, EditInteger(f.eCY.Text()));
    if ((f.FillingGrid.Columns() != cx || f.FillingGrid.Rows() != cy) && cx <= kMaxGridSide && cy <= kMaxGridSide &&
        std::int64_t(cx) * cy <= kMaxGridCells)
        f.FillingGrid.Resize(cy, cx);
    // The frames lay out by their own copy: the grid editor may change the window's meanwhile,
    // and autoresized frames change theirs.
    grid_ = f.FillingGrid;
    autoresize_ = s.Autoresize;

    TDerivationInputs in;
    in.Grid = &grid_;
    TakeOptionsWindow(env_.Options, in);
    if (env_.CompleteInputs) env_.CompleteInputs(in);
    in.Video = s.Video;
    prototype_ = std::make_unique<TMosaic>(&grid_);
    DeriveMosaic(f, in, *prototype_, &layout_);
    std::optional<std::string> refused = CheckMosaicSettings(*prototype_);
    if (!refused) {
        const TMemoryEstimate memory =
            EstimateRenderMemory(*prototype_, 0, 0, prototype_->CellImageFiles.size(),
                                 prototype_->Context().Options.InMemoryRender);
        refused = CheckRenderMemory(memory, UsableMemory());
    }
    if (refused) {
        prototype_.reset();
        return *refused;
    }

    // The state the first frame renders from is the undo step of the whole sequence.
    if (env_.History) env_.History->SequenceStarting();

    gap0_ = f.tbPatternErode.Position();
    rotation0_ = f.TrackBarRotate.Position();
    rotationMaximum_ = f.TrackBarRotate.Max();
    {
        std::lock_guard lock(mutex_);
        gap_ = gap0_, rotation_ = rotation0_;
        driftChanged_ = false;
    }
    // Each frame: the window's settings, then the frame's gap, rotation and grid decide the
    // layout again (a gap back at 0 may need no pattern layout).
    inner_ = std::make_unique<TMosaicFrameRenderer>(
        [this](TMosaic& m) {
            CopyMosaicSettings(*prototype_, m);
            TEngineOptions& o = m.Context().Options;
            o.PatternErode = 0;
            o.RotationAngle = 0;
            RederiveCellLayout(m, layout_, grid_.HasMergedCells());
            if (env_.Host) m.SetHost(env_.Host);
            if (env_.BeforeExecute) env_.BeforeExecute(m);
        },
        gap0_, rotation0_, &grid_);
    inner_->OnProgress = [this](int position) {
        if (OnProgress) OnProgress(position);
    };
    return {};
}

void TWindowFrameRenderer::SetGapAndRotation(int gap, int rotation) {
    if (inner_) inner_->SetGapAndRotation(gap, rotation);
    {
        std::lock_guard lock(mutex_);
        if (gap_ == gap && rotation_ == rotation) return;
        gap_ = gap, rotation_ = rotation;
        driftChanged_ = true;
    }
    if (env_.Wake) env_.Wake();
}

int TWindowFrameRenderer::RenderFrame(const TMovieFrameJob& job) {
    if (!inner_ || !prototype_) return 0;
    return inner_->RenderFrame(job);
}

void TWindowFrameRenderer::Stop() {
    if (inner_) inner_->Stop();
}

void TWindowFrameRenderer::Reset() {
    if (inner_) inner_->Reset();
}

void TWindowFrameRenderer::Pump() {
    int gap = 0, rotation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!driftChanged_) return;
        driftChanged_ = false;
        gap = gap_, rotation = rotation_;
    }
    form_.tbPatternErode.SetPosition(gap);
    form_.TrackBarRotate.SetPosition(rotation);
}

void TWindowFrameRenderer::End() {
    form_.tbPatternErode.SetPosition(gap0_);
    form_.TrackBarRotate.SetPosition(rotation0_);
    {
        std::lock_guard lock(mutex_);
        driftChanged_ = false;
    }
    // The window keeps the grid the last frame was fitted to.
    if (autoresize_ && grid_.Columns() == form_.FillingGrid.Columns() && grid_.Rows() == form_.FillingGrid.Rows()) {
        const auto groups = form_.FillingGrid.GroupLists;
        const bool defined = form_.FillingGrid.GroupsDefined;
        form_.FillingGrid = grid_;
        form_.FillingGrid.GroupLists = groups;
        form_.FillingGrid.GroupsDefined = defined;
        form_.FillingGrid.Changed = true;
    }
    inner_.reset();
    prototype_.reset();
}

} // namespace tess
