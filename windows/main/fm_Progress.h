// The progress window "Mosaic generating in progress": shown for every render started from the
// main window. It shows the settings of the render, the gauge, the elapsed and estimated time
// and a preview of the target growing strip by strip; Stop ends the render at its next check.
// When the render is over it offers the result and a few quick changes ("Fast mosaic tweaks")
// that go straight into the main window, and "Render again".
//
// Threads: the render runs on the render command's worker thread, which calls this window as
// the engine's host (IMosaicHost) and as the command's observer (IRenderProgress). Those calls
// only store what arrived, under a lock, and call Wake; Pump() moves it into the controls on
// the window thread. The desktop makes Wake post a queued Pump(); tests call Pump() themselves.
//
// A movie sequence renders its frames outside the Render command; the movie window tells this
// window about it (BeginSequence, SequenceProgress, EndSequence, on the window thread), and
// the window shows the frame being rendered and, in its "Video rendering progress" group, the
// whole sequence. The group is hidden at any other time.
#pragma once

#include "engine/U_MosaicComp.h"
#include "imaging/FastDIB.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/ProgressBar.h"
#include "ui/Timer.h"
#include "ui/DesktopShell.h"
#include "windows/main/RenderCommand.h"
#include "workspace/Settings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>
#include <mutex>
#include <string>

namespace tess {

class TfmMainMosaic;

struct TProgressEnvironment {
    IDialogs* Dialogs = nullptr;
    IDesktopShell* Shell = nullptr;
    TSettingsStore* Settings = nullptr;          // "Priority"
    std::function<double()> Now;                 // seconds on a steady clock; a real clock when empty
    std::function<void()> Wake;                  // from the worker: call Pump() on the window thread soon
    std::function<bool(int)> SetPriority;        // 1 high, 2 normal, 3 low; SetProcessPriority when empty
    std::function<bool()> Shutdown;              // powers the computer off; never set in tests
    std::function<bool()> AutoShowMosaic;        // the options' "show the mosaic when finished"
};

// "C:/a/very/long/name.jpg" longer than 30 characters: its first 14, "...", its last 16.
std::string ShortenForLabel(const std::string& text);
// Elapsed seconds and progress p (1..99) → the estimated seconds, elapsed × (200 − p) / p.
double EstimatedSeconds(double elapsed, int progress);
// A movie sequence's whole estimated time: the elapsed time spread over the part done so far
// (frame `frame`, from 0, of `frames` at `position` 0..100); 0 while nothing is done.
double SequenceEstimatedSeconds(double elapsed, int frame, int frames, int position);
// The sequence's gauge, 0..100, for the same values.
int SequencePercent(int frame, int frames, int position);
// The strip height of a preview `height` pixels high drawn in `parts` strips (at least 1).
int PreviewStripHeight(int height, int parts);
// The least time between two refreshes of a progressive preview of this many pixels.
double ProgressiveRefreshSeconds(std::int64_t pixels);

class TfmProgress : public TForm, public IMosaicHost, public IRenderProgress {
public:
    static constexpr int kPreviewWidth = 480;
    static constexpr int kPreviewHeight = 320;

    TfmProgress(TfmMainMosaic& main, TProgressEnvironment env);
    ~TfmProgress() override;

    // Points the main window's Render commands at this window: a render that passes the
    // command's checks shows the window. Call once, after TRenderCommand::WireMenu. The command
    // must be destroyed before this window (it joins its worker, which reports here).
    void Attach(TRenderCommand& command);

    // ---- Window thread -----------------------------------------------------------------------
    // Moves what the worker reported into the controls; after the run, the closing steps.
    void Pump();
    // A render is running (between the start and the closing steps).
    bool Rendering() const { return rendering_; }
    // The main window is closing: a running render is stopped and waited for (true), unless
    // the user keeps it running (false).
    bool MainWindowMayClose();
    // The number of auto-divide passes after the first (rescales the gauge below 56).
    void SetExtraPasses(int n) { extraPasses_ = n < 0 ? 0 : n; }

    // ---- Movie sequences (window thread) -----------------------------------------------------
    // A sequence starts: the window shows for all its frames; Stop calls `stop`. Refused
    // (false) while a render of the Render command runs.
    bool BeginSequence(std::function<void()> stop);
    // Frame `frame` (from 0) of `frames` is rendering and has reached `position` (0..100);
    // frame == frames when the sequence is through.
    void SequenceProgress(int frame, int frames, int position);
    // The sequence ended: the group hides and the window closes.
    void EndSequence();
    bool SequenceRunning() const { return sequence_; }

    // Told after the closing steps of every render (the command line ends the program).
    std::function<void()> OnFinished;

    // A copy of the preview as drawn so far (tests and views).
    TFastDIB PreviewCopy() const;
    // Strips of the target drawn into the preview since the run began (0: it shows nothing yet).
    int PreviewStripsDone() const;
    int PreviewStripHeightNow() const;

    // ---- Controls ----------------------------------------------------------------------------
    TLabel lSource{"lSource"};
    TLabel lTarget{"lTarget"};
    TLabel lCellsInfo{"lCellsInfo"};
    TLabel lImageSize{"lImageSize"};
    TLabel lFileSizeInfo{"lFileSizeInfo"};
    TLabel lPatternInfo{"lPatternInfo"};
    TLabel lRepetitionInfo{"lRepetitionInfo"};
    TLabel lColorizeSingleInfo{"lColorizeSingleInfo"};
    TLabel lColorizeDetailInfo{"lColorizeDetailInfo"};
    TLabel lBordersInfo{"lBordersInfo"};
    TLabel lCellImagesInfo{"lCellImagesInfo"};
    TLabel lCellSizeInfo{"lCellSizeInfo"};
    TLabel lAntialiasInfo{"lAntialiasInfo"};

    TPaintBox pbPreview{"pbPreview"};
    TProgressBar Gauge{"Gauge"};
    TLabel lFinished{"lFinished"};
    TLabel lElapsed{"lElapsed"};
    TLabel lEstimated{"lEstimated"};
    // Video rendering progress: the frame, the sequence's times and its gauge.
    TLabel lVideoFrame{"lVideoFrame"};
    TLabel lVideoElapsed{"lVideoElapsed"};
    TLabel lVideoEstimated{"lVideoEstimated"};
    TProgressBar gVideo{"gVideo"};
    TComboBox cbPriority{"cbPriority"};
    TCheckBox cbShutdown{"cbShutdown"};

    TButton bStop{"bStop"};
    TButton bShowMosaic{"bShowMosaic"};
    TButton bShowThumbnail{"bShowThumbnail"};
    TButton bShowDir{"bShowDir"};

    // Fast mosaic tweaks
    TLabel lDistance{"lDistance"};
    TButton bDistancePlus{"bDistancePlus"};
    TButton bDistanceMinus{"bDistanceMinus"};
    TLabel lDuplicity{"lDuplicity"};
    TButton bDuplicityPlus{"bDuplicityPlus"};
    TButton bDuplicityMinus{"bDuplicityMinus"};
    TLabel lRandom{"lRandom"};
    TButton bRandomPlus{"bRandomPlus"};
    TButton bRandomMinus{"bRandomMinus"};
    TCheckBox cbForceCells{"cbForceCells"};
    TCheckBox cbSourceFix{"cbSourceFix"};
    TCheckBox cbColorizeSingle{"cbColorizeSingle"};
    TCheckBox cbRelativeSingle{"cbRelativeSingle"};
    TCheckBox cbAdaptiveSingle{"cbAdaptiveSingle"};
    TButton bColorSinglePlus{"bColorSinglePlus"};
    TButton bColorSingleMinus{"bColorSingleMinus"};
    TCheckBox cbColorizeDetail{"cbColorizeDetail"};
    TCheckBox cbRelativeDetail{"cbRelativeDetail"};
    TCheckBox cbAdaptiveDetail{"cbAdaptiveDetail"};
    TButton bColorDetailPlus{"bColorDetailPlus"};
    TButton bColorDetailMinus{"bColorDetailMinus"};
    TComboBox cbVariation{"cbVariation"};
    TCheckBox cbDuplicates{"cbDuplicates"};
    TButton bRenderAgain{"bRenderAgain"};

    TTimer tmStart{"tmStart"};
    TTimer tmClock{"tmClock"};

    static constexpr const char* GroupTweaks = "Fast mosaic tweaks";
    static constexpr const char* GroupVideo = "Video rendering progress";

    // ---- IMosaicHost (worker thread) ---------------------------------------------------------
    void ResetPreview() override;
    void AutodividePassDone(int positionReached) override;
    void PreviewBoxSize(int& width, int& height) override;
    void PreviewBegin(int width, int height, int parts, bool progressive, const std::string& sourceFileName) override;
    void PreviewStrip(int index, const TFastDIB& band) override;

    // ---- IRenderProgress (worker thread) -----------------------------------------------------
    void SheetStarted(int sheet, int sheets) override;
    void Progress(int position) override;
    void WorkerDone() override;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void BuildControls();
    void WireTweaks();
    void BeginRender();
    void FillSummary(bool sequence);
    void FillTweaks();
    void ClockTick();
    void SequenceClock();
    void ShowVideoGroup(bool on);
    void AfterRender();
    void StopClick();
    void ShowStarting(bool sequence);
    // The main window's commands that would start another render or change the running one.
    void EnableRenderCommands(bool on);
    void ApplyPriority(int level);
    double Now() const;
    void Wake();

    TfmMainMosaic& main_;
    TProgressEnvironment env_;
    TRenderCommand* command_ = nullptr;
    bool rendering_ = false;
    bool syncing_ = false; // a tweak is being written through: don't echo it back
    double started_ = 0;
    int extraPasses_ = 0;

    // What the worker reported, under mutex_.
    mutable std::mutex mutex_;
    int position_ = 0;
    int pass_ = 0;
    bool positionChanged_ = false;
    bool previewChanged_ = false;
    bool workerDone_ = false;
    int sheet_ = 0, sheets_ = 0;
    TFastDIB preview_;
    int previewW_ = 0, previewH_ = 0, parts_ = 1, stripH_ = 1;
    bool progressive_ = false;
    double lastRefresh_ = -1e9;
    std::vector<std::unique_ptr<TLabel>> names_; // the fixed names shown before values
    // The movie sequence being shown.
    bool sequence_ = false;
    std::function<void()> stopSequence_;
    double sequenceStarted_ = 0;
    int sequenceFrame_ = -1, sequenceFrames_ = 0, sequencePosition_ = 0;
    int stripsDone_ = 0;
};

} // namespace tess
