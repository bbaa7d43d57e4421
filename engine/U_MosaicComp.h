// TMosaic: the render engine as one object. It carries every setting of one render as a
// published property, owns the working lists of one run, and turns a source image and a
// list of cell image files into the target image with Execute.
//
// Calling order for a render: create, set properties and the render context's options and
// hosts, SetCellImageList, optionally ShuffleCellImageList, assign FOnProgress, Execute, read
// back the stop flag, the run state's results and the effective values (the cell size a
// pattern layout normalised, for one), destroy.
//
// Everything a render uses besides its properties lives in its render context (options,
// hosts, generator, layout, caches, run state), so renders in different threads do not touch
// each other. Execute leaves the properties as the caller set them: the stages see the mosaic
// const, and what they work out from a setting goes to the run state's working values.
#pragma once

#include "engine/library/U_ImageL.h"
#include "imaging/FastDIB.h"
#include "patterns/FillingGrid.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tess {

class TMosaic;
class TRenderContext;

// Progress event: position 0..100; a handler that sets stop to true stops the run.
using TMosaicProgress = std::function<void(TMosaic& sender, int progress, bool& stop)>;

// The stages after which a watcher may look at the render (a dump of the choices, a test):
// the cell images measured, and each matching pass done.
enum class TStageDone { ImagesPrepared, CellsMatched };
using TMosaicStageDone = std::function<void(const TMosaic& sender, TStageDone stage)>;

// The window side of a render. The engine tells it about passes and the end of a run;
// the desktop's progress window, the CLI and tests implement it.
class IMosaicHost {
public:
    virtual ~IMosaicHost() = default;
    virtual void ResetPreview() {}
    // An auto-divide pass ended at this position; the next pass starts from 0 again.
    virtual void AutodividePassDone(int positionReached) { (void)positionReached; }
    virtual void RenderFinished() {}
    // The first sheet of a thumbnail series finished: the sheet count may be recounted.
    virtual void RecountSheets(TMosaic& mosaic) { (void)mosaic; }

    // The growing preview of the target while it is assembled. The size of the box the preview
    // is shown in (0 x 0: no preview is shown).
    virtual void PreviewBoxSize(int& width, int& height) { width = height = 0; }
    // Assembly starts: the preview's size, the number of strips it arrives in, whether every
    // strip is the whole target so far (progressive), and the source to show beneath (empty:
    // none).
    virtual void PreviewBegin(int width, int height, int parts, bool progressive, const std::string& sourceFileName) {
        (void)width, (void)height, (void)parts, (void)progressive, (void)sourceFileName;
    }
    // Strip `index` (from 1) is finished; `band` holds it at target resolution.
    virtual void PreviewStrip(int index, const TFastDIB& band) { (void)index, (void)band; }
    virtual void PreviewEnd() {}
};

// The stages Execute drives. TMosaicStages holds the program's stages; tests replace
// single stages to watch the driver.
class IMosaicStages {
public:
    virtual ~IMosaicStages() = default;
    virtual void PrepareSource(TMosaic& m) = 0;
    virtual void PrepareLayout(TMosaic& m) = 0;
    virtual void FreeLayout(TMosaic& m) = 0; // per-cell tables, and the pattern layout when CellType = 1
    virtual void PrepareImages(TMosaic& m) = 0;
    virtual void MatchCells(TMosaic& m) = 0;
    virtual void FillMosaic(TMosaic& m) = 0; // drawing and assembly, writes the target
    virtual void WriteThumbnailPage(TMosaic& m) = 0;
    virtual void WriteMatrixFile(TMosaic& m) = 0;
    virtual void ResetMatrixList(TMosaic& m) = 0;
};

struct TLayoutBounds {
    std::int64_t Width = 0, Height = 0, MinX = 0, MinY = 0;
};

// No cell image of the run can be read: there is nothing to build the mosaic from.
class TCellImagesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TMosaic {
public:
    // Without a context the mosaic makes and owns one; a given context must outlive it.
    explicit TMosaic(TFillingGrid* fillingGrid = nullptr, TRenderContext* context = nullptr);
    ~TMosaic();
    TMosaic(const TMosaic&) = delete;
    TMosaic& operator=(const TMosaic&) = delete;

    // ---- Published properties -------------------------------------------------------
    std::string Name;
    std::int32_t Tag = 0;

    // Grid, cells and layout.
    std::int32_t CellCountX = 10;
    std::int32_t CellCountY = 10;
    std::int32_t CellWidth = 10;
    std::int32_t CellHeight = 10;
    std::int32_t CellType = 0;
    std::string PatternName;
    std::int32_t Antialias = 1;
    bool UseDifferentCellSizes = false;
    std::int32_t AutodivideCells = 0;
    std::int32_t AutodivideCellsLimit = 80;
    std::int32_t AutodivideRecursive = 0;
    std::int32_t AutodivideSizePriority = 5;
    bool AutodivideCellsIterate = false;
    bool CropToShape = false;
    std::int32_t RandomSeed = 0;

    // Source image.
    std::string SourceImageFileName;
    std::int32_t SourceImageWidth = 0;
    std::int32_t SourceImageHeight = 0;
    std::int32_t SourceImagePosX = 0;
    std::int32_t SourceImagePosY = 0;
    bool UseRandomSource = false;
    bool UseColorSpaceFixing = true;
    bool EnhancedCellCompare = false;

    // Cell images.
    bool Crop = false;
    std::int32_t CropMode = 0;
    bool StretchCellImages = false;
    std::int32_t CellModificationType = 0;
    bool ModificationDuplicates = false;
    bool UseCellAlphaMask = false;
    bool UseFileNameOrder = false;
    bool FixedRatioTransparent = false;
    bool CellAspectRatio = false;
    std::string CellAspectRatioFile;
    TColor CellAspectRatioBackColor = 0x808080;
    bool CellAspectRatioBorder = true;
    TColor CellAspectRatioBorderColor = 0;
    std::int32_t CellAspectRatioGap = 5;
    std::int32_t ProcessCellSharpen = 0;
    std::int32_t ProcessCellSaturation = 0;
    std::int32_t ProcessCellContrast = 0;
    std::int32_t ProcessCellLightness = 0;
    double ProcessCellGama = 0.0;
    std::int32_t ProcessCellColorR = 0;
    std::int32_t ProcessCellColorG = 0;
    std::int32_t ProcessCellColorB = 0;
    bool ProcessCellGrayscale = false;
    bool DisableImageCaching = false;
    std::int32_t ImageCacheSizeMax = 100000;
    bool LoadCellImagesFromCache = false;

    // Matching and filling.
    std::int32_t MaxCellImageRepeat = 5000;
    std::int32_t MaxRepeatCells = 100;
    double CellRepetition = 1.0;
    double RepetitionDistance = 4.0;
    bool UseGlobalRepetitionDistance = false;
    double MinCellDistance = 5.0;
    double MinCellDistance2 = 0.0;
    std::int32_t RandomFillNoise = 0;
    std::int32_t FillingOrderMode = 0;
    std::int32_t ForceCells = 0;
    bool FastRender = false;
    bool CalculateBordersDistance = false;
    bool CalculateBordersOnly = false;
    bool UsedCellPriority = false;
    bool UsePriorityMask = false;
    bool UsePriorityMaskNegative = false;
    std::string PriorityMaskFileName;
    bool PriorityMaskColor = false;
    bool PriorityApplyforColorization = false;
    std::int32_t ImageLimit = 0;
    std::int32_t ImageLimitStart = 0;
    std::int32_t ImageNumber = 0;
    std::int32_t ImageCountTotal = 0;
    bool VideoRendering = false;
    bool UseVideoThreshold = false;
    std::int32_t VideoMinChangeCellInterval = 0;
    std::int32_t VideoMinChangeCellChange = 0;
    std::int32_t VideoMaxChangeCellChange = 0;
    bool VideoCellImageSequence = false;
    bool VideoCellImageSequenceFirst = false;
    bool VideoLock = false;
    // After the fill, trade and replace images where that lowers the placement error.
    bool RefinePlacement = false;
    std::int32_t RefineStrength = 3; // improvement passes at most

    // Colourisation.
    std::int32_t ColorizeDetail = 5;
    bool ColorizeDoSingle = false;
    double ColorizeIntensitySingle = 0.0;
    bool ColorizeDoDetail = false;
    double ColorizeIntensity = 0.0;
    bool UseRevertedColors = false;
    bool UseRevertedColorsDetail = false;
    bool UseRelativeSingle = false;
    bool UseRelativeDetail = false;
    bool UseAdaptiveSingle = false;
    bool UseAdaptiveDetail = false;
    bool BWmode = false;

    // Borders.
    bool UseBorders = true;
    std::int32_t BorderSize = 1;
    TColor BorderColor = 0;
    bool UseBordersAvgColor = false;
    double BorderColorizeIntensity = 0.0;
    std::int32_t BorderTransparency = 0;
    bool BorderBlur = false;
    bool BorderResize = false;

    // Masks and background.
    bool UseAlphaMask = false;
    std::string AlphaMaskFileName;
    std::int32_t AlphaMaskType = 0;
    std::string AlphaMaskBackFileName;
    std::int32_t AlphaMaskColor = 0;
    bool AlphaMaskStretch = false;
    std::int32_t AlphaMaskTransparency = 0;
    bool UseColorMask = false;
    std::string ColorMaskFileName;
    std::string ColorMaskFileList;
    std::int32_t ColorMaskMode = 0;
    std::int32_t ColorMaskRandomFlip = 0;
    std::int32_t ColorMaskColor = 0;
    std::int32_t ColorMaskTolerance = 0;
    std::int32_t ColorMaskTransparency = 0;
    bool ColorMaskStretch = false;
    std::int32_t BackGroundType = 0;
    std::string BackgroundFileName;
    bool BackgroundStretch = false;
    TColor BackgoundColor = 0;
    bool UseSizeMask = false;
    bool UseSizeMaskNegative = false;
    std::string SizeMaskFileName;

    // Text mosaics.
    bool UseChars = false;
    bool UseAscii = false;
    std::string UseCharsText;
    bool UseCharsResized = false;
    std::int32_t UseCharsResizedMode = 0;

    // Output.
    std::string TargetImageFileName;
    std::int32_t NumberOfParts = 1;
    TMosaicProgress FOnProgress;
    TMosaicStageDone FOnStageDone; // optional

    // ---- Operations -------------------------------------------------------------------
    // Replaces the cell image file list by the lines of the text (LF or CR LF).
    void SetCellImageList(const std::string& text);
    // 2 x count rounds of swapping two random entries, from the render's generator.
    void ShuffleCellImageList();
    void Execute();
    // Safe to call from any thread; the run ends at its next check.
    void Stop() { stop_.store(true); }
    bool StopRequested() const { return stop_.load(); }
    // The flag itself, for work that checks it between small steps (a file being encoded).
    const std::atomic<bool>* StopFlag() const { return &stop_; }

    // Raises the position to base + trunc(i / scale) when that is higher; failures are logged.
    // (The position is the run's, not a setting: stages that see the settings const report.)
    void ProgressUpgrader(double i, double base, double scale) const;
    int Position() const { return position_; }

    // The window side and the stages; both default to the program's own.
    void SetHost(IMosaicHost* host) { host_ = host; }
    IMosaicHost* Host() const { return host_; }
    void SetStages(IMosaicStages* stages) { stages_ = stages; }
    TFillingGrid* FillingGrid() const { return fillingGrid_; }
    // The render context: its options and hosts are set by the caller, the rest is the run's.
    // (Not part of the mosaic's constness: stages that only read the mosaic still draw from
    // the run's generator.)
    TRenderContext& Context() const { return *context_; }

    // ---- The settings as this run uses them ---------------------------------------------
    // A stage that works a setting out again (the cell size after antialias scaling, no
    // border without borders, ...) keeps the result in the run state's working values; these
    // give that result, or the setting while no stage has worked it out.
    std::int32_t EffectiveCellWidth() const;
    std::int32_t EffectiveCellHeight() const;
    std::int32_t EffectiveBorderSize() const;
    std::int32_t EffectiveSourceImageWidth() const;
    std::int32_t EffectiveSourceImageHeight() const;
    std::int32_t EffectiveSourceImagePosX() const;
    std::int32_t EffectiveSourceImagePosY() const;
    std::int32_t EffectiveCellType() const;
    std::int32_t EffectiveCellModificationType() const;
    double EffectiveCellRepetition() const;
    std::int32_t EffectiveForceCells() const;
    bool EffectiveCalculateBordersOnly() const;
    bool EffectiveUsePriorityMask() const;
    bool EffectiveUseChars() const;
    bool EffectiveUseAscii() const;
    bool EffectiveUseAlphaMask() const;
    bool EffectiveUseCellAlphaMask() const;
    const std::string& EffectiveUseCharsText() const;
    const std::string& EffectiveAlphaMaskFileName() const;
    const std::string& EffectiveColorMaskFileName() const;

    // ---- Working state of one run -------------------------------------------------------
    // The lists and tables the stages fill. They are not settings, so they stay writable for
    // the stages, which see the mosaic const.
    mutable std::vector<std::string> CellImageFiles;
    mutable std::unique_ptr<TImageL> SourceCells, CellImages, PriorityCells;
    mutable std::int32_t SampleCountX = 3;
    mutable std::int32_t SampleCountY = 3;
    mutable TLayoutBounds LayoutBounds;
    mutable std::vector<std::int32_t> CellScores;
    mutable std::vector<std::uint32_t> AutodivideErrors;
    mutable std::vector<std::int32_t> SavedAssignments; // AutodivideCellsIterate: image per cell
    mutable std::vector<std::int32_t> SavedUseCounts;   // AutodivideCellsIterate: uses per image
    mutable int PassIndex = 0;
    mutable int DrawModificationCode = 0; // the drawing stage's per-run variant code
    mutable std::unique_ptr<TFastDIB> Scratch; // 1 x 1, 24 bits

    // At the effective cell size.
    std::int64_t TargetWidth() const { return std::int64_t(EffectiveCellWidth()) * CellCountX; }
    std::int64_t TargetHeight() const { return std::int64_t(EffectiveCellHeight()) * CellCountY; }
    std::int64_t CellCount() const { return std::int64_t(CellCountX) * CellCountY; }

    // An empty list sharing the render's image cache, multi-resolution as the options say.
    std::unique_ptr<TImageL> NewList() const;

    // Scales every score to percent of the largest when the largest is at least 2.
    void NormalizeCellScores();
    // One auto-divide step on the filling grid; returns the number of cells split.
    int AutodivideStep();

private:
    void DoProgress() const;
    void SetPosition(int p) const;
    bool FireAndCheck(int p); // sets the position, fires, answers whether to stop
    void RunPasses();
    void CreateLists();
    void FreeLists();
    void ClosingSteps();

    TFillingGrid* fillingGrid_ = nullptr;
    std::unique_ptr<TRenderContext> ownContext_;
    TRenderContext* context_ = nullptr;
    IMosaicHost* host_ = nullptr;
    IMosaicStages* stages_ = nullptr;
    std::unique_ptr<IMosaicStages> ownStages_;
    mutable std::atomic<bool> stop_{false};
    mutable int position_ = 0;
    int passesLeft_ = 0;
    bool gridSnapshotTaken_ = false;
    std::string snapshotValues_, snapshotSizes_;
    int largestSplitW_ = 1000, largestSplitH_ = 1000;
};

// The program's own stages.
std::unique_ptr<IMosaicStages> MakeMosaicStages();

} // namespace tess
