#include "engine/U_MosaicComp.h"
#include "base/Text.h"

#include "engine/MosaicProperties.h"
#include "engine/RenderContext.h"
#include "base/Log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace tess {

TMosaic::TMosaic(TFillingGrid* fillingGrid, TRenderContext* context) : fillingGrid_(fillingGrid), context_(context) {
    if (!context_) {
        ownContext_ = std::make_unique<TRenderContext>();
        context_ = ownContext_.get();
    }
}

TMosaic::~TMosaic() {
    // The lists share the context's image cache; they go first.
    FreeLists();
}

namespace {

// The value a stage worked out, else the setting.
template <class T> const T& Worked(const std::optional<T>& worked, const T& setting) {
    return worked ? *worked : setting;
}

} // namespace

std::int32_t TMosaic::EffectiveCellWidth() const {
    return Worked(context_->Run.Working.CellWidth, CellWidth);
}

std::int32_t TMosaic::EffectiveCellHeight() const {
    return Worked(context_->Run.Working.CellHeight, CellHeight);
}

std::int32_t TMosaic::EffectiveBorderSize() const {
    return Worked(context_->Run.Working.BorderSize, BorderSize);
}

std::int32_t TMosaic::EffectiveSourceImageWidth() const {
    return Worked(context_->Run.Working.SourceImageWidth, SourceImageWidth);
}

std::int32_t TMosaic::EffectiveSourceImageHeight() const {
    return Worked(context_->Run.Working.SourceImageHeight, SourceImageHeight);
}

std::int32_t TMosaic::EffectiveSourceImagePosX() const {
    return Worked(context_->Run.Working.SourceImagePosX, SourceImagePosX);
}

std::int32_t TMosaic::EffectiveSourceImagePosY() const {
    return Worked(context_->Run.Working.SourceImagePosY, SourceImagePosY);
}

std::int32_t TMosaic::EffectiveCellType() const {
    return Worked(context_->Run.Working.CellType, CellType);
}

std::int32_t TMosaic::EffectiveCellModificationType() const {
    return Worked(context_->Run.Working.CellModificationType, CellModificationType);
}

double TMosaic::EffectiveCellRepetition() const {
    return Worked(context_->Run.Working.CellRepetition, CellRepetition);
}

std::int32_t TMosaic::EffectiveForceCells() const {
    return Worked(context_->Run.Working.ForceCells, ForceCells);
}

bool TMosaic::EffectiveCalculateBordersOnly() const {
    return Worked(context_->Run.Working.CalculateBordersOnly, CalculateBordersOnly);
}

bool TMosaic::EffectiveUsePriorityMask() const {
    return Worked(context_->Run.Working.UsePriorityMask, UsePriorityMask);
}

bool TMosaic::EffectiveUseChars() const {
    return Worked(context_->Run.Working.UseChars, UseChars);
}

bool TMosaic::EffectiveUseAscii() const {
    return Worked(context_->Run.Working.UseAscii, UseAscii);
}

bool TMosaic::EffectiveUseAlphaMask() const {
    return Worked(context_->Run.Working.UseAlphaMask, UseAlphaMask);
}

bool TMosaic::EffectiveUseCellAlphaMask() const {
    return Worked(context_->Run.Working.UseCellAlphaMask, UseCellAlphaMask);
}

const std::string& TMosaic::EffectiveUseCharsText() const {
    return Worked(context_->Run.Working.UseCharsText, UseCharsText);
}

const std::string& TMosaic::EffectiveAlphaMaskFileName() const {
    return Worked(context_->Run.Working.AlphaMaskFileName, AlphaMaskFileName);
}

const std::string& TMosaic::EffectiveColorMaskFileName() const {
    return Worked(context_->Run.Working.ColorMaskFileName, ColorMaskFileName);
}

void TMosaic::SetCellImageList(const std::string& text) {
    CellImageFiles = SplitLines(text);
}

void TMosaic::ShuffleCellImageList() {
    const auto count = std::int32_t(CellImageFiles.size());
    for (std::int32_t round = 0; round < 2 * count; ++round) {
        const auto a = context_->Random.Next(count);
        const auto b = context_->Random.Next(count);
        std::swap(CellImageFiles[std::size_t(a)], CellImageFiles[std::size_t(b)]);
    }
}

void TMosaic::DoProgress() const {
    if (!FOnProgress) return;
    bool stop = stop_.load();
    // The handler is the caller's and gets its own mosaic, which is never a const object.
    FOnProgress(const_cast<TMosaic&>(*this), position_, stop);
    if (stop) stop_.store(true);
}

void TMosaic::SetPosition(int p) const { position_ = std::clamp(p, 0, 100); }

bool TMosaic::FireAndCheck(int p) {
    SetPosition(p);
    DoProgress();
    return stop_.load();
}

void TMosaic::ProgressUpgrader(double i, double base, double scale) const {
    try {
        if (scale == 0) throw std::domain_error("Floating point division by zero");
        const long double value = (long double)base + std::trunc((long double)i / (long double)scale);
        if (!std::isfinite(value)) throw std::overflow_error("Invalid floating point operation");
        if (value > position_) {
            SetPosition(value > 100 ? 100 : int(value));
            DoProgress();
        }
    } catch (const std::exception& e) {
        LogError("ProgressUpgrader", e.what());
    }
}

std::unique_ptr<TImageL> TMosaic::NewList() const {
    auto list = std::make_unique<TImageL>(&context_->ImageCache, context_->Options.MultiResolutionCompare);
    list->ImageIo = context_->ImageIo;
    return list;
}

void TMosaic::CreateLists() {
    SourceCells = NewList();
    CellImages = NewList();
    PriorityCells = NewList();
}

void TMosaic::FreeLists() {
    SourceCells.reset();
    CellImages.reset();
    PriorityCells.reset();
}

void TMosaic::NormalizeCellScores() {
    if (CellScores.empty()) return;
    const std::int32_t largest = *std::max_element(CellScores.begin(), CellScores.end());
    if (largest < 2) return;
    for (auto& s : CellScores) s = std::int32_t((long double)s / largest * 100.0L);
}

void TMosaic::Execute() {
    IMosaicStages* stages = stages_;
    if (!stages) {
        if (!ownStages_) ownStages_ = MakeMosaicStages();
        stages = ownStages_.get();
    }
    stages_ = stages;

    // A setting outside its range would reach stages that cannot handle it (a sharpen count
    // that runs for hours, a distance that overflows): nothing runs with one.
    if (auto why = CheckMosaicSettings(*this)) throw std::invalid_argument(*why);

    // Start: the run state from the settings, the position at 0.
    stop_.store(false);
    position_ = 0;
    PassIndex = 0;
    DrawModificationCode = 0;
    TRunState& run = context_->Run;
    run = TRunState{};
    DoProgress();
    passesLeft_ = AutodivideCells;

    // A gallery page with an area per cell is only made for fewer than 10000 cells.
    run.HtmlThumbnail = context_->Options.HtmlThumbnail && CellCount() < 10000;

    try {
        // The cell lists of this run.
        CreateLists();
        if (!Scratch) Scratch = std::make_unique<TFastDIB>(1, 1, 24);
        if (host_) host_->ResetPreview();
        // Auto-divide splits cells of the filling grid: keep what the user drew.
        gridSnapshotTaken_ = false;
        if (AutodivideCells > 0 && fillingGrid_) {
            snapshotValues_ = fillingGrid_->ValuesText();
            snapshotSizes_ = fillingGrid_->SizesText();
            gridSnapshotTaken_ = true;
        }
        largestSplitW_ = largestSplitH_ = 1000;
        // The working source and its grid of samples.
        stages_->PrepareSource(*this);
        // Scores and the auto-divide memory start empty.
        PassIndex = 0;
        CellScores.assign(std::size_t(std::max<std::int64_t>(0, CellCount())), 0);
        SavedAssignments.clear();
        SavedUseCounts.clear();
        if (AutodivideCellsIterate && AutodivideCells > 0)
            SavedAssignments.assign(std::size_t(std::max<std::int64_t>(0, CellCount())), 0);
        // Layout, cell images, matching and drawing, repeated while auto-divide splits cells.
        RunPasses();
    } catch (...) {
        try {
            ClosingSteps();
        } catch (const std::exception& e) {
            LogError("Execute", e.what());
        } catch (...) {
            LogError("Execute", "unknown failure while closing");
        }
        throw;
    }
    ClosingSteps();
}

void TMosaic::RunPasses() {
    // The pattern layout normalises the run's cell size; every pass must normalise from the
    // size the source preparation left, not from the last pass's result, or cells would grow
    // with each auto-divide pass.
    TRunState::TWorkingValues& working = context_->Run.Working;
    const std::optional<std::int32_t> startWidth = working.CellWidth, startHeight = working.CellHeight;
    for (;;) {
        if (FireAndCheck(1)) return;
        if (EffectiveCellType() == 1) {
            Log("Prepare mosaic image");
            working.CellWidth = startWidth;
            working.CellHeight = startHeight;
            stages_->PrepareLayout(*this);
        } else {
            LayoutBounds = {TargetWidth(), TargetHeight(), 0, 0};
        }
        // Auto-divide needs merged cells.
        TRunState& run = context_->Run;
        run.AutodivideCells = UseDifferentCellSizes ? AutodivideCells : 0;
        run.VariantsPerFile = VariantsPerFileFor(EffectiveCellModificationType());
        run.DuplicateGroupSize = ModificationDuplicates ? run.VariantsPerFile : 1;

        if (FireAndCheck(2)) return;
        Log("Prepare images");
        stages_->PrepareImages(*this);
        if (FOnStageDone) FOnStageDone(*this, TStageDone::ImagesPrepared);

        if (run.AutodivideCells > 0) AutodivideErrors.assign(std::size_t(std::max<std::int64_t>(0, CellCount())), 0);

        if (FireAndCheck(25)) return;
        Log("Image recognition");
        stages_->MatchCells(*this);
        if (FOnStageDone) FOnStageDone(*this, TStageDone::CellsMatched);
        run.CellsAssigned = 0;
        for (int i = 0, n = SourceCells ? SourceCells->Count() : 0; i < n; ++i)
            run.CellsAssigned += SourceCells->GetItem(i)->Assigned >= 0;

        if (run.AutodivideCells > 0 && passesLeft_ > 0 && AutodivideStep() > 0) {
            --passesLeft_;
            stages_->FreeLayout(*this);
            FreeLists();
            CreateLists();
            for (TImageL* list : {SourceCells.get(), CellImages.get(), PriorityCells.get()}) {
                list->MosaicXCount = SampleCountX;
                list->MosaicYCount = SampleCountY;
            }
            Scratch.reset();
            AutodivideErrors.clear();
            ++PassIndex;
            if (host_) host_->AutodividePassDone(position_);
            continue;
        }

        SavedAssignments.clear();
        SavedUseCounts.clear();
        if (UseRelativeSingle || UseRelativeDetail) NormalizeCellScores();
        if (FireAndCheck(55)) return;
        Log("Filling mosaic");
        stages_->FillMosaic(*this);
        FireAndCheck(100);
        // A stopped run has left the previous target as it was (the new one is only put in
        // its place when complete).
        if (!stop_.load() && host_) host_->RenderFinished();
        return;
    }
}

void TMosaic::ClosingSteps() {
    // Clean-up.
    stages_->FreeLayout(*this);
    FreeLists();
    AutodivideErrors.clear();
    AutodivideErrors.shrink_to_fit();
    SavedAssignments.clear();
    SavedUseCounts.clear();
    CellScores.assign(1, 0);
    // The grid goes back to what the user drew.
    if (gridSnapshotTaken_ && fillingGrid_) {
        // The snapshot was taken from this grid, so it always applies.
        fillingGrid_->SetValuesText(snapshotValues_);
        fillingGrid_->SetSizesText(snapshotSizes_);
        gridSnapshotTaken_ = false;
    }
    // The gallery page; its failures must not spoil the render.
    if (context_->Run.HtmlThumbnail && !stop_.load()) {
        try {
            if (ImageNumber == 0 && host_) host_->RecountSheets(*this);
            stages_->WriteThumbnailPage(*this);
        } catch (const std::exception& e) {
            LogError("WriteThumbnailPage", e.what());
        } catch (...) {
        }
    }
    // The matrix of used images.
    if (context_->Options.MatrixFile && !stop_.load()) {
        stages_->WriteMatrixFile(*this);
        stages_->ResetMatrixList(*this);
    }
    // A stopped run leaves the progress at 0.
    if (stop_.load()) {
        position_ = 0;
        DoProgress();
    }
}

int TMosaic::AutodivideStep() {
    if (!fillingGrid_ || !SourceCells) return 0;
    TFillingGrid& grid = *fillingGrid_;
    // A size priority below 1 would divide by zero; 1 weighs cells by their plain area.
    const long double priority = AutodivideSizePriority < 1 ? 1.0L : (long double)AutodivideSizePriority;
    const int columns = std::max(1, CellCountX);
    const std::int64_t cells = std::min<std::int64_t>(CellCount(), SourceCells->Count());

    auto weighted = [&](std::int64_t j, TCellSpan s) {
        const std::uint32_t err = std::size_t(j) < AutodivideErrors.size() ? AutodivideErrors[std::size_t(j)] : 0u;
        return (long double)s.W * s.H / priority * err;
    };
    auto spanOf = [&](std::int64_t j) { return grid.Span(int(j / columns), int(j % columns)); };

    // The threshold among the merged cells that got an image.
    std::vector<std::int64_t> values;
    for (std::int64_t j = 0; j < cells; ++j) {
        if (SourceCells->GetItem(int(j))->Assigned < 0) continue;
        const TCellSpan s = spanOf(j);
        if (s.W > 1 || s.H > 1) values.push_back(std::int64_t(weighted(j, s)));
    }
    if (values.empty()) return 0; // nothing eligible: the threshold does not exist
    if (values.size() > 1) std::sort(values.begin(), values.end());
    long double index = (100.0L - AutodivideCellsLimit) / 100.0L * (long double)values.size();
    const auto idx = std::size_t(std::clamp<long double>(std::trunc(index), 0.0L, (long double)(values.size() - 1)));
    const std::int64_t threshold = values[idx];

    // Split the cells above it.
    int splitCount = 0;
    int splitW = 0, splitH = 0;
    for (std::int64_t j = 0; j < cells; ++j) {
        TImageLItem* item = SourceCells->GetItem(int(j));
        if (item->Assigned < 0) continue;
        const TCellSpan s = spanOf(j);
        if ((long double)threshold >= weighted(j, s)) continue;
        if (AutodivideRecursive != 0 && s.W >= largestSplitW_ && s.H >= largestSplitH_) continue;
        if (s.W <= 1 && s.H <= 1) continue;
        splitW = std::max(splitW, s.W);
        splitH = std::max(splitH, s.H);
        ++splitCount;
        if (CellImages) {
            if (TImageLItem* used = CellImages->GetItem(item->Assigned)) used->UseCount -= 1;
        }
        item->Assigned = -1;
        grid.SplitCell(int(j / columns), int(j % columns));
    }
    // A recursive pass leaves alone cells as large as the largest one split in this pass.
    if (splitCount > 0) {
        largestSplitW_ = splitW;
        largestSplitH_ = splitH;
    }
    // A split always starts another pass, which begins from this pass's choices.
    if (AutodivideCellsIterate && splitCount > 0) {
        SavedAssignments.assign(std::size_t(std::max<std::int64_t>(0, CellCount())), -1);
        SavedUseCounts.assign(std::size_t(CellImages ? CellImages->Count() : 0), 0);
        for (int j = 0; j < SourceCells->Count(); ++j) {
            const std::int32_t a = SourceCells->GetItem(j)->Assigned;
            if (std::size_t(j) < SavedAssignments.size()) SavedAssignments[std::size_t(j)] = a;
            if (CellImages && a >= 0 && a < CellImages->Count())
                SavedUseCounts[std::size_t(a)] = CellImages->GetItem(a)->UseCount;
        }
    }
    return splitCount;
}

} // namespace tess
