/*
 * Runs the progress window for mosaic renders and movie sequences, which a worker thread feeds
 * while the UI thread displays. The worker's calls (SheetStarted, Progress, PreviewBegin,
 * PreviewStrip, WorkerDone) store their news under mutex_, set change flags and call Wake. Pump,
 * driven by BeginRender and the timers, takes a snapshot of those flags and clears them. It then
 * updates the gauge, caption and preview, and calls AfterRender once the worker is done. Attach
 * wraps the main window's render commands so a started render calls BeginRender, and the tweak
 * controls mirror main-window settings with syncing_ blocking echoes.
 */
#include "windows/main/fm_Progress.h"

#include "base/Log.h"
#include "base/Translate.h"
#include "imaging/ImageRead.h"
#include "imaging/Resize.h"
#include "windows/PaintBitmap.h"
#include "workspace/Platform.h"
#include "windows/main/fm_MainMosaic.h"
#include "base/Paths.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace tess {

// Texts of up to 30 characters come back unchanged. Longer ones keep their first 14 and last 16
// characters around "...", so a 40-character path becomes characters 0–13, "..." and characters
// 24–39, 33 characters in all.
std::string ShortenForLabel(const std::string& text) {
    if (text.size() <= 30) return text;
    return text.substr(0, 14) + "..." + text.substr(text.size() - 16);
}

// Gives elapsed * (200 - progress) / progress. At 50 % after 60 s that is 60 * 150 / 50 = 180; at
// 100 % it equals the elapsed time. Zero or negative progress gives 0.
double EstimatedSeconds(double elapsed, int progress) {
    return progress > 0 ? elapsed * (200 - progress) / progress : 0;
}

// Whole frames count 100 each, plus the current frame's clamped position, divided by the frame
// count. Frame 2 of 4 at 50 gives (200 + 50) / 4 = 62. The product is taken in 64 bits so a large
// frame count cannot overflow int, and the result is capped at 100.
int SequencePercent(int frame, int frames, int position) {
    if (frames <= 0) return 0;
    const std::int64_t done = std::int64_t(std::clamp(frame, 0, frames)) * 100 + std::clamp(position, 0, 100);
    return int(std::min<std::int64_t>(100, done / frames));
}

// Projects the sequence's total time as elapsed / fraction done. After 120 s on frame 1 of 4 at 50
// %, done = 1.5 / 4 = 0.375, so the result is 320 s. It gives 0 before any progress, and the
// elapsed time once done reaches 1.
double SequenceEstimatedSeconds(double elapsed, int frame, int frames, int position) {
    if (frames <= 0) return 0;
    const double done = (std::clamp(frame, 0, frames) + std::clamp(position, 0, 100) / 100.0) / frames;
    if (done <= 0) return 0;
    return done >= 1 ? elapsed : elapsed / done;
}

// Height divided by the part count, never below 1. 600 rows in 7 parts gives 85; zero parts, or
// more parts than rows, gives 1.
int PreviewStripHeight(int height, int parts) {
    const int h = parts > 0 ? height / parts : 0;
    return h < 1 ? 1 : h;
}

// Minimum seconds between progressive preview refreshes, chosen by pixel count. Up to 89,999,999
// pixels it is 2/3 s, up to 179,999,999 it is 1 s, and above that 2 s.
double ProgressiveRefreshSeconds(std::int64_t pixels) {
    if (pixels <= 89'999'999) return 2.0 / 3.0;
    if (pixels > 179'999'999) return 2.0;
    return 1.0;
}

// Controls are built and placed first; WireTweaks then assigns the handlers that tie the tweak
// controls to the main window's controls.
TfmProgress::TfmProgress(TfmMainMosaic& main, TProgressEnvironment env) : TForm("fmProgress"), main_(main), env_(std::move(env)) {
    BuildControls();
    WireTweaks();
}

// The render command joins its worker when it is destroyed; it is made after this window and
// so goes first, while the worker can still report here.
TfmProgress::~TfmProgress() = default;

// Lays out the summary labels, preview box, gauge, times, sequence group, priority box, buttons
// and tweak rows, and sets up both timers.
void TfmProgress::BuildControls() {
    SetCaption("Mosaic generating in progress");
    const std::string render = "Render", preview = "Preview", tweaks = GroupTweaks;
    const int left = 0, right = 1;
    int row = 0;
    // Pairs a value label with the caption of the name label placed before it.
    struct Info {
        TLabel* label;
        const char* caption;
    };
    // Each name label is created on the heap and kept in names_, so it lives as long as the form.
    // Its control name is the value label's name plus "Name".
    for (auto [label, caption] : {Info{&lSource, "Source image"}, Info{&lTarget, "Target image"},
                                  Info{&lCellsInfo, "Cells"}, Info{&lImageSize, "Image size"},
                                  Info{&lFileSizeInfo, "File size"}, Info{&lPatternInfo, "Pattern"},
                                  Info{&lRepetitionInfo, "Repetition"}, Info{&lColorizeSingleInfo, "Single colorize"},
                                  Info{&lColorizeDetailInfo, "Detail colorize"}, Info{&lBordersInfo, "Borders"},
                                  Info{&lCellImagesInfo, "Cell images"}, Info{&lCellSizeInfo, "Cell size"},
                                  Info{&lAntialiasInfo, "Antialiasing"}}) {
        // The fixed name in front of each value.
        auto& name = *names_.emplace_back(std::make_unique<TLabel>(label->Name() + "Name"));
        name.SetCaption(std::string(caption) + ":");
        Add(name, {"", render, row, left});
        Add(*label, {"", render, row, left});
        ++row;
    }
    pbPreview.SetSize(kPreviewWidth, kPreviewHeight);
    // The background is filled first, so an empty preview still paints. The bitmap becomes a
    // canvas while mutex_ is held because the worker writes preview_; the fitted drawing runs
    // after the lock is released.
    pbPreview.OnPaint = [this](TPaintCanvas& canvas) {
        canvas.Fill(0x202020);
        TPaintCanvas image;
        {
            std::lock_guard lock(mutex_);
            if (preview_.Empty()) return;
            image = CanvasOfBitmap(preview_);
        }
        canvas.DrawFitted(image, 0, 0, canvas.Width, canvas.Height);
    };
    Add(pbPreview, {"", preview, -1, right});
    pbPreview.Grow = TGrow::Both;
    Add(Gauge, {"", preview});
    lFinished.SetCaption("FINISHED");
    lFinished.SetVisible(false);
    Add(lFinished, {"", preview});
    lElapsed.SetHint("Elapsed time");
    lEstimated.SetHint("Estimated time");
    lElapsed.SetCaption("00:00:00");
    lEstimated.SetCaption("00:00:00");
    for (auto [value, caption] : {Info{&lElapsed, "Elapsed"}, Info{&lEstimated, "Estimated"}}) {
        auto& name = *names_.emplace_back(std::make_unique<TLabel>(value->Name() + "Name"));
        name.SetCaption(std::string(caption) + ":");
        Add(name, {"", preview, 0});
        Add(*value, {"", preview, 0});
    }
    // The movie sequence's own progress, under the frame's.
    const std::string video = GroupVideo;
    Add(lVideoFrame, {"", video, -1, right});
    lVideoElapsed.SetHint("Elapsed time of the sequence");
    lVideoEstimated.SetHint("Estimated time of the sequence");
    for (auto [value, caption] : {Info{&lVideoElapsed, "Elapsed"}, Info{&lVideoEstimated, "Estimated"}}) {
        auto& name = *names_.emplace_back(std::make_unique<TLabel>(value->Name() + "Name"));
        name.SetCaption(std::string(caption) + ":");
        Add(name, {"", video, 0, right});
        Add(*value, {"", video, 0, right});
    }
    Add(gVideo, {"", video, -1, right});
    // The sequence controls stay hidden until BeginSequence shows them.
    ShowVideoGroup(false);

    cbPriority.SetCaption("Priority");
    cbPriority.SetItems({"High", "Normal", "Low"});
    cbPriority.SetItemIndex(1);
    // Item index 0..2 maps to priority level 1..3. syncing_ keeps BeginRender's programmatic
    // selection from applying the level a second time.
    cbPriority.OnChange = [this] {
        if (!syncing_ && cbPriority.ItemIndex() >= 0) ApplyPriority(cbPriority.ItemIndex() + 1);
    };
    Add(cbPriority, {"", preview, 1});
    cbShutdown.SetCaption("Shutdown computer after render");
    Add(cbShutdown, {"", preview, 1});

    bStop.SetCaption("Stop");
    bStop.OnClick = [this] { StopClick(); };
    bShowMosaic.SetCaption("Show Mosaic");
    bShowMosaic.OnClick = [this] {
        // A render with a planned target, such as a preview file, opens that file; otherwise the
        // main window's own button is used.
        if (command_ && !command_->PlannedTarget().empty())
            main_.ShowResult(command_->PlannedTarget());
        else
            main_.sbShowMosaic.Click();
    };
    bShowThumbnail.SetCaption("Show Thumbnail");
    bShowThumbnail.OnClick = [this] { main_.sbThumbnail.Click(); };
    bShowDir.SetCaption("Show Directory");
    bShowDir.OnClick = [this] { main_.sbShowDir.Click(); };
    // The result buttons appear only once AfterRender knows the outcome.
    for (TButton* b : {&bShowMosaic, &bShowThumbnail, &bShowDir}) b->SetVisible(false);
    Add(bStop);
    Add(bShowMosaic);
    Add(bShowThumbnail);
    Add(bShowDir);

    lDistance.SetHint("Distance of the same images");
    bDistancePlus.SetCaption("+");
    bDistanceMinus.SetCaption("-");
    lDuplicity.SetHint("Cell duplicity");
    bDuplicityPlus.SetCaption("+");
    bDuplicityMinus.SetCaption("-");
    lRandom.SetHint("Random filling");
    bRandomPlus.SetCaption("+");
    bRandomMinus.SetCaption("-");
    cbForceCells.SetCaption("Force cell images");
    cbSourceFix.SetCaption("Source color fix");
    cbColorizeSingle.SetCaption("Single Cell colorize");
    cbRelativeSingle.SetCaption("Relative");
    cbAdaptiveSingle.SetCaption("Adaptive");
    bColorSinglePlus.SetCaption("+");
    bColorSingleMinus.SetCaption("-");
    cbColorizeDetail.SetCaption("Detail Cell Colorize");
    cbRelativeDetail.SetCaption("Relative");
    cbAdaptiveDetail.SetCaption("Adaptive");
    bColorDetailPlus.SetCaption("+");
    bColorDetailMinus.SetCaption("-");
    cbVariation.SetCaption("Cell image variations");
    cbDuplicates.SetCaption("Recognized as duplicates");
    bRenderAgain.SetCaption("Render again");
    // The tweak rows are numbered from 100 up. The name labels take rows 100–102, and row is reset
    // below so each value and its -/+ buttons share a row with their name.
    row = 100;
    for (auto [value, caption] : {Info{&lDistance, "Distance of the same images"}, Info{&lDuplicity, "Cell duplicity"},
                                  Info{&lRandom, "Random filling"}}) {
        auto& name = *names_.emplace_back(std::make_unique<TLabel>(value->Name() + "Name"));
        name.SetCaption(std::string(caption) + ":");
        Add(name, {"", tweaks, row++, left});
    }
    row = 100;
    for (TControl* c : {static_cast<TControl*>(&lDistance), static_cast<TControl*>(&bDistanceMinus), static_cast<TControl*>(&bDistancePlus)})
        Add(*c, {"", tweaks, row, left});
    ++row;
    for (TControl* c : {static_cast<TControl*>(&lDuplicity), static_cast<TControl*>(&bDuplicityMinus), static_cast<TControl*>(&bDuplicityPlus)})
        Add(*c, {"", tweaks, row, left});
    ++row;
    for (TControl* c : {static_cast<TControl*>(&lRandom), static_cast<TControl*>(&bRandomMinus), static_cast<TControl*>(&bRandomPlus)})
        Add(*c, {"", tweaks, row, left});
    ++row;
    Add(cbForceCells, {"", tweaks, row, left});
    Add(cbSourceFix, {"", tweaks, row});
    ++row;
    for (TControl* c : {static_cast<TControl*>(&cbColorizeSingle), static_cast<TControl*>(&cbRelativeSingle),
                        static_cast<TControl*>(&cbAdaptiveSingle), static_cast<TControl*>(&bColorSingleMinus),
                        static_cast<TControl*>(&bColorSinglePlus)})
        Add(*c, {"", tweaks, row, left});
    ++row;
    for (TControl* c : {static_cast<TControl*>(&cbColorizeDetail), static_cast<TControl*>(&cbRelativeDetail),
                        static_cast<TControl*>(&cbAdaptiveDetail), static_cast<TControl*>(&bColorDetailMinus),
                        static_cast<TControl*>(&bColorDetailPlus)})
        Add(*c, {"", tweaks, row, left});
    ++row;
    Add(cbVariation, {"", tweaks, row});
    Add(cbDuplicates, {"", tweaks, row});
    Add(bRenderAgain, {"", tweaks});

    // tmStart is one-shot: it disables itself, then runs a single Pump 200 ms after BeginRender
    // enables it. tmClock ticks every second into ClockTick.
    tmStart.SetInterval(200);
    tmStart.SetEnabled(false);
    tmStart.OnTimer = [this] {
        tmStart.SetEnabled(false);
        Pump();
    };
    tmClock.SetInterval(1000);
    tmClock.SetEnabled(false);
    tmClock.OnTimer = [this] { ClockTick(); };
    AddTimer(tmStart);
    AddTimer(tmClock);
}

// The tweak controls, their main-window twins and the buttons that move main-window sliders.
void TfmProgress::WireTweaks() {
    // Copies a tweak box's state to its main-window twin. syncing_ stops the copy from running
    // while FillTweaks sets these boxes from the main window.
    auto twin = [this](TCheckBox& mine, TCheckBox& theirs) {
        mine.OnClick = [this, &mine, &theirs] {
            if (syncing_) return;
            syncing_ = true;
            theirs.SetChecked(mine.Checked());
            syncing_ = false;
        };
    };
    twin(cbForceCells, main_.cbColorSpace);
    twin(cbSourceFix, main_.cbSourceColorFix);
    twin(cbColorizeSingle, main_.chColorizeSingle);
    twin(cbRelativeSingle, main_.bRelativeSingle);
    twin(cbAdaptiveSingle, main_.cbAdaptiveSingle);
    twin(cbColorizeDetail, main_.chColorizeDetail);
    twin(cbRelativeDetail, main_.bRelativeDetail);
    twin(cbAdaptiveDetail, main_.cbAdaptiveDetail);
    twin(cbDuplicates, main_.cbModificationDuplicates);
    // The variation combo writes only its index; its items were copied from the main combo by
    // FillTweaks, so the indexes match.
    cbVariation.OnChange = [this] {
        if (syncing_) return;
        syncing_ = true;
        main_.cbCellModification.SetItemIndex(cbVariation.ItemIndex());
        syncing_ = false;
    };
    // Steps the main-window slider by one, then reloads the tweak labels so they show the slider's
    // position after the change.
    auto move = [this](TButton& button, TRangeControl& slider, int step) {
        button.OnClick = [this, &slider, step] {
            slider.SetPosition(slider.Position() + step);
            FillTweaks();
        };
    };
    move(bDistancePlus, main_.tbDistance, +1);
    move(bDistanceMinus, main_.tbDistance, -1);
    // More duplicity is a lower repetition slider.
    move(bDuplicityPlus, main_.tbRepetition, -1);
    move(bDuplicityMinus, main_.tbRepetition, +1);
    move(bRandomPlus, main_.tbCellImageRandomize, +1);
    move(bRandomMinus, main_.tbCellImageRandomize, -1);
    move(bColorSinglePlus, main_.tbColorIntSingle, +1);
    move(bColorSingleMinus, main_.tbColorIntSingle, -1);
    move(bColorDetailPlus, main_.tbColorInt, +1);
    move(bColorDetailMinus, main_.tbColorInt, -1);
    // Render again works only when no render or sequence is running; it goes through the main
    // start button, which Attach has wrapped.
    bRenderAgain.OnClick = [this] {
        if (!rendering_ && !sequence_) main_.sbStart.Click();
    };
}

// Captures each command's current OnClick, so the main window's handlers must be set before this
// is called. The wrapper does nothing while a render runs or when there is no original handler.
// After the original runs, BeginRender follows only if the command reports Started.
void TfmProgress::Attach(TRenderCommand& command) {
    command_ = &command;
    auto wrap = [this](auto& commandControl) {
        auto original = commandControl.OnClick;
        AttachCommand(commandControl, [this, original] {
            if (rendering_ || !original) return;
            original();
            if (command_->Result().Started) BeginRender();
        });
    };
    for (TMenuItem* item : {&main_.miFullSize, &main_.miFastRender, &main_.miHalfSize, &main_.miQuarterSize,
                            &main_.miEighthSize, &main_.miSixteenthSize})
        wrap(*item);
    wrap(main_.sbStart);
}

double TfmProgress::Now() const {
    // env_.Now replaces the steady clock when it is set. Only differences between readings are
    // used, so the clock's epoch does not matter.
    if (env_.Now) return env_.Now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TfmProgress::Wake() {
    // Without a Wake hook, the worker's news reaches the window only through the timers.
    if (env_.Wake) env_.Wake();
}

// Showing the window for a render that just started.
void TfmProgress::BeginRender() {
    // rendering_ is set first so the wrapped commands and Render again refuse a second start.
    rendering_ = true;
    {
        // workerDone_ and pass_ are shared with the worker, so they are reset under the lock.
        std::lock_guard lock(mutex_);
        workerDone_ = false;
        pass_ = 0;
    }
    started_ = Now();
    ShowStarting(false);
    if (env_.Settings) {
        // The stored level (1..3) selects item level - 1. syncing_ blocks OnChange so the level is
        // applied once, by the call below.
        const int level = TUserSettings(*env_.Settings).Priority();
        syncing_ = true;
        cbPriority.SetItemIndex(level - 1);
        syncing_ = false;
        ApplyPriority(level);
    }
    FillTweaks();
    tmStart.SetEnabled(true);
    tmClock.SetEnabled(true);
    EnableRenderCommands(false);
    Show();
    // The worker may already have news.
    Pump();
}

// The window as a render or a movie sequence starts: gauge and times at zero, the summary
// filled, the result buttons and the tweaks hidden.
void TfmProgress::ShowStarting(bool sequence) {
    Gauge.SetVisible(true);
    Gauge.SetPosition(0);
    lFinished.SetVisible(false);
    lElapsed.SetCaption("00:00:00");
    lEstimated.SetCaption("00:00:00");
    ShowVideoGroup(sequence);
    SetCaption("Mosaic generating in progress");
    FillSummary(sequence);
    bStop.SetCaption("Stop");
    for (TButton* b : {&bShowMosaic, &bShowThumbnail, &bShowDir}) b->SetVisible(false);
    // Tweak controls are hidden during the run and shown again by AfterRender.
    for (TControl* c : Controls())
        if (c->Placement.Group == GroupTweaks) c->SetVisible(false);
}

void TfmProgress::EnableRenderCommands(bool on) {
    for (TMenuItem* item : {&main_.miFullSize, &main_.miFastRender, &main_.miHalfSize, &main_.miQuarterSize,
                            &main_.miEighthSize, &main_.miSixteenthSize, &main_.miMaterialEditor,
                            &main_.miTileMaterialEditor})
        if (item->OnClick) item->SetEnabled(on);
    if (main_.sbStart.OnClick) main_.sbStart.SetEnabled(on);
    // The corrections and the material table are read while the render runs.
    main_.bSourceCorrect.SetEnabled(on);
}

void TfmProgress::FillSummary(bool sequence) {
    const TfmMainMosaic& m = main_;
    // With a random source there is no file name, so fixed text is shown.
    lSource.SetCaption(m.cbUseRandomSource.Checked() ? TranslateMessage("RANDOM SOURCE IMAGE")
                                                  : ShortenForLabel(m.eSource.Text()));
    // A preview goes to its own file beside the target: the window names the one being made.
    const bool planned = !sequence && command_ && !command_->PlannedTarget().empty();
    lTarget.SetCaption(ShortenForLabel(planned ? command_->PlannedTarget() : m.eTarget.Text()));
    lCellsInfo.SetCaption(m.eCX.Text() + " x " + m.eCY.Text() + " = " + m.lCells.Caption() + " " + TranslateMessage("cells") +
                          " ");
    lImageSize.SetCaption(m.lWidth.Caption() + "  x " + m.lHeight.Caption() + "  " + TranslateMessage("pixels"));
    lFileSizeInfo.SetCaption(m.lFileSize.Caption() + " KB");
    lPatternInfo.SetCaption(FileNameOf(m.lPatternName.Caption()));
    // A literal "0 %" follows the position, so position 7 reads "70 %".
    lRepetitionInfo.SetCaption(std::to_string(m.tbRepetition.Position()) + "0 %");
    const std::string notUsed = TranslateMessage("Not used");
    lColorizeSingleInfo.SetCaption(m.chColorizeSingle.Checked() ? std::to_string(m.tbColorIntSingle.Position()) + " %"
                                                                : notUsed);
    lColorizeDetailInfo.SetCaption(m.chColorizeDetail.Checked() ? std::to_string(m.tbColorInt.Position()) + " %"
                                                                : notUsed);
    std::string borders = notUsed;
    if (m.cbUseBorders.Checked()) {
        borders = TranslateMessage("Width") + "=" + std::to_string(m.tbBorderWidth.Position());
        if (m.cbBlur.Checked()) borders += ", " + TranslateMessage("3D effect");
    }
    lBordersInfo.SetCaption(borders);
    lCellImagesInfo.SetCaption(std::to_string(m.CellImageFiles().size()));
    lCellSizeInfo.SetCaption(m.eCW.Text() + " x " + m.eCH.Text() + "  " + TranslateMessage("pixels"));
    lAntialiasInfo.SetCaption(TranslateMessage(m.cbAntialias.Checked() ? "on" : "off"));
}

void TfmProgress::FillTweaks() {
    const TfmMainMosaic& m = main_;
    // syncing_ keeps the SetChecked and SetItemIndex calls below from writing back into the main
    // window.
    syncing_ = true;
    lDistance.SetCaption(m.eMinCellDistance.Text());
    // Duplicity is shown as the slider's max minus its position, matching the inverted +/-
    // buttons: max 10, position 3 shows 7.
    lDuplicity.SetCaption(std::to_string(m.tbRepetition.Max() - m.tbRepetition.Position()));
    lRandom.SetCaption(std::to_string(m.tbCellImageRandomize.Position()));
    cbForceCells.SetChecked(m.cbColorSpace.Checked());
    cbSourceFix.SetChecked(m.cbSourceColorFix.Checked());
    cbColorizeSingle.SetChecked(m.chColorizeSingle.Checked());
    cbRelativeSingle.SetChecked(m.bRelativeSingle.Checked());
    cbAdaptiveSingle.SetChecked(m.cbAdaptiveSingle.Checked());
    cbColorizeDetail.SetChecked(m.chColorizeDetail.Checked());
    cbRelativeDetail.SetChecked(m.bRelativeDetail.Checked());
    cbAdaptiveDetail.SetChecked(m.cbAdaptiveDetail.Checked());
    // The items are copied before the index so the index refers to the same entry.
    cbVariation.SetItems(m.cbCellModification.Items());
    cbVariation.SetItemIndex(m.cbCellModification.ItemIndex());
    cbDuplicates.SetChecked(m.cbModificationDuplicates.Checked());
    syncing_ = false;
}

void TfmProgress::ApplyPriority(int level) {
    // env_.SetPriority replaces the platform call when it is set. On failure an error is shown,
    // but the level is still saved to settings.
    const bool ok = env_.SetPriority ? env_.SetPriority(level) : SetProcessPriority(level);
    if (!ok && env_.Dialogs) env_.Dialogs->ShowError("The process priority could not be changed (higher priority needs more rights).");
    if (env_.Settings) env_.Settings->Set(setting::Priority, std::to_string(level));
}

void TfmProgress::Pump() {
    int position = 0;
    bool positionChanged, previewChanged, done;
    int sheet, sheets;
    {
        std::lock_guard lock(mutex_);
        position = position_;
        positionChanged = positionChanged_;
        previewChanged = previewChanged_;
        // Done needs a running render too, so a WorkerDone that arrives with no render in progress
        // is ignored here.
        done = workerDone_ && rendering_;
        sheet = sheet_;
        sheets = sheets_;
        positionChanged_ = previewChanged_ = false;
    }
    if (positionChanged) {
        Gauge.SetPosition(position);
        // Sheet numbers appear in the caption only when a render has more than one sheet.
        if (sheets > 1)
            SetCaption(TranslateMessage("Mosaic generating in progress") + " (" + std::to_string(sheet) + " / " +
                       std::to_string(sheets) + ")");
    }
    if (previewChanged) pbPreview.Invalidate();
    if (done) AfterRender();
}

void TfmProgress::ClockTick() {
    // Each tick also pumps, so news still arrives without a Wake hook.
    Pump();
    if (sequence_) SequenceClock();
    if (!rendering_) return;
    const double elapsed = Now() - started_;
    lElapsed.SetCaption(ElapsedText(elapsed));
    const int p = Gauge.Position();
    // At 100 % the estimate equals the elapsed time; at 0 % the previous estimate text is left as
    // it was.
    if (p >= 100)
        lEstimated.SetCaption(lElapsed.Caption());
    else if (p > 0)
        lEstimated.SetCaption(ElapsedText(EstimatedSeconds(elapsed, p)));
}

void TfmProgress::AfterRender() {
    // Guarded so a second call, such as a Pump after MainWindowMayClose, does nothing.
    if (!rendering_) return;
    // Complete runs before Result is read below.
    if (command_) command_->Complete();
    rendering_ = false;
    EnableRenderCommands(true);
    tmClock.SetEnabled(false);
    const TRenderResult result = command_ ? command_->Result() : TRenderResult{};
    Gauge.SetVisible(false);
    lFinished.SetCaption(result.Failed ? "FAILED" : result.Stopped ? "STOPPED" : "FINISHED");
    lFinished.SetHint(result.Error);
    lFinished.SetVisible(true);
    // The command's own elapsed text is preferred; the window's clock is the fallback.
    lElapsed.SetCaption(result.Elapsed.empty() ? ElapsedText(Now() - started_) : result.Elapsed);
    if (!result.Stopped && !result.Failed) lEstimated.SetCaption(lElapsed.Caption());
    FillTweaks();
    for (TControl* c : Controls())
        if (c->Placement.Group == GroupTweaks) c->SetVisible(true);

    // Shutdown runs only when the box is checked, a hook exists and the render was not stopped.
    if (cbShutdown.Checked() && env_.Shutdown && !result.Stopped) {
        Log(ShutdownNotice);
        if (!env_.Shutdown() && env_.Dialogs) env_.Dialogs->ShowError(ShutdownFailedMessage);
    }
    bShowDir.SetVisible(true);
    bShowMosaic.SetVisible(!result.Stopped && !result.Failed);
    std::string thumb = main_.eThumbDir.Text();
    // A '/' is added between directory and file name only when the directory is non-empty and
    // lacks one.
    if (!thumb.empty() && thumb.back() != '/') thumb += '/';
    thumb += main_.cbThumbFileName.Text();
    // The error_code overload of exists reports errors as false instead of throwing, which hides
    // the button.
    std::error_code ec;
    bShowThumbnail.SetVisible(main_.cbGenerateThumbnail.Checked() && !thumb.empty() && std::filesystem::exists(thumb, ec));
    // A failed render is never called finished: the window says what went wrong.
    SetCaption(result.Failed ? "Mosaic generating - Failed" : result.Stopped ? "Mosaic generating - Stop"
                                                                           : "Mosaic generating - Finished");
    if (result.Failed && env_.Dialogs) env_.Dialogs->ShowError(result.Error.empty() ? "The render failed." : result.Error);
    // The mosaic is shown automatically only after a successful render and when the hook says so.
    if (!result.Stopped && !result.Failed && env_.AutoShowMosaic && env_.AutoShowMosaic()) bShowMosaic.Click();
    // With rendering_ now false, the next click of this button closes the window.
    bStop.SetCaption("Close");
    if (OnFinished) OnFinished();
}

void TfmProgress::StopClick() {
    // The button has three roles: stop a sequence, stop a render, or close once idle.
    if (sequence_) {
        // The sequence ends after its frame's next check; EndSequence closes the window.
        if (stopSequence_) stopSequence_();
        bStop.SetCaption("Stopping...");
        return;
    }
    if (rendering_) {
        // The render ends at its next check; the window stays to say so.
        if (command_) command_->Stop();
        bStop.SetCaption("Stopping...");
        return;
    }
    Close();
}

void TfmProgress::FormShow() {}

void TfmProgress::FormClose() {
    // The pending one-shot Pump is cancelled. Closing during a render or sequence also stops it.
    tmStart.SetEnabled(false);
    if (sequence_ && stopSequence_) stopSequence_();
    if (rendering_ && command_) command_->Stop();
}

bool TfmProgress::MainWindowMayClose() {
    // Nothing to stop: the main window may close at once. A declined question returns false and
    // leaves the render running.
    if (!rendering_ || !command_) return true;
    if (env_.Dialogs && !env_.Dialogs->AskYesNo("A mosaic is being rendered. Stop the render and quit?")) return false;
    command_->Stop();
    // Wait blocks until the worker ends. workerDone_ is then set here and AfterRender runs
    // directly, because no later Pump will come.
    command_->Wait();
    {
        std::lock_guard lock(mutex_);
        workerDone_ = true;
    }
    AfterRender();
    return true;
}

// ---- Movie sequences ---------------------------------------------------------------------------

void TfmProgress::ShowVideoGroup(bool on) {
    for (TControl* c : Controls())
        if (c->Placement.Group == GroupVideo) c->SetVisible(on);
}

bool TfmProgress::BeginSequence(std::function<void()> stop) {
    // A sequence cannot start while a single render runs.
    if (rendering_) return false;
    sequence_ = true;
    stopSequence_ = std::move(stop);
    // Frame -1 makes the first SequenceProgress count as a new frame and restart its clock.
    sequenceFrame_ = -1, sequenceFrames_ = 0, sequencePosition_ = 0;
    started_ = sequenceStarted_ = Now();
    for (TLabel* l : {&lVideoElapsed, &lVideoEstimated}) l->SetCaption("00:00:00");
    lVideoFrame.SetCaption("");
    gVideo.SetPosition(0);
    ShowStarting(true);
    FillTweaks();
    tmClock.SetEnabled(true);
    EnableRenderCommands(false);
    Show();
    return true;
}

void TfmProgress::SequenceProgress(int frame, int frames, int position) {
    // Reports that arrive outside a sequence are ignored.
    if (!sequence_) return;
    if (frame != sequenceFrame_) {
        // Each frame is a render of its own: its gauge and times start again.
        sequenceFrame_ = frame;
        started_ = Now();
        lElapsed.SetCaption("00:00:00");
        lEstimated.SetCaption("00:00:00");
    }
    sequenceFrames_ = frames;
    sequencePosition_ = position;
    Gauge.SetPosition(position);
    // Shows frames counting from 1, clamped to the frame count: frame 0 of 5 reads "Frame 1 of 5".
    // With no frames the shown frame is 1.
    const int shown = std::clamp(frame + 1, 1, std::max(frames, 1));
    lVideoFrame.SetCaption(TranslateMessage("Frame") + " " + std::to_string(shown) + " " + TranslateMessage("of") + " " +
                           std::to_string(frames));
    // The sequence gauge takes the whole-sequence percentage, counting partial progress of the
    // current frame.
    gVideo.SetPosition(SequencePercent(frame, frames, position));
}

void TfmProgress::SequenceClock() {
    const double now = Now();
    const double frameElapsed = now - started_;
    lElapsed.SetCaption(ElapsedText(frameElapsed));
    // The frame times follow the same rules as ClockTick, but are measured from the current
    // frame's start.
    if (Gauge.Position() >= 100)
        lEstimated.SetCaption(lElapsed.Caption());
    else if (Gauge.Position() > 0)
        lEstimated.SetCaption(ElapsedText(EstimatedSeconds(frameElapsed, Gauge.Position())));
    const double elapsed = now - sequenceStarted_;
    lVideoElapsed.SetCaption(ElapsedText(elapsed));
    const double estimated = SequenceEstimatedSeconds(elapsed, sequenceFrame_, sequenceFrames_, sequencePosition_);
    // A zero estimate (no progress yet) leaves the previous text.
    if (estimated > 0) lVideoEstimated.SetCaption(ElapsedText(estimated));
}

void TfmProgress::EndSequence() {
    if (!sequence_) return;
    // A last clock update runs before the sequence state is cleared, so the final times are shown.
    SequenceClock();
    sequence_ = false;
    stopSequence_ = nullptr;
    tmClock.SetEnabled(false);
    ShowVideoGroup(false);
    EnableRenderCommands(true);
    // As after a render the movie window started: the window goes.
    Close();
}

// ---- Worker thread ------------------------------------------------------------------------------

void TfmProgress::SheetStarted(int sheet, int sheets) {
    {
        // pass_ is reset so each sheet's auto-divide passes are counted afresh. The flag makes
        // Pump refresh the sheet caption even if the position is unchanged.
        std::lock_guard lock(mutex_);
        sheet_ = sheet;
        sheets_ = sheets;
        pass_ = 0;
        positionChanged_ = true;
    }
    Wake();
}

void TfmProgress::Progress(int position) {
    {
        std::lock_guard lock(mutex_);
        // Several auto-divide passes share the measuring part of the gauge.
        if (extraPasses_ > 0 && position < 56) position = position / (extraPasses_ + 1) + pass_ * 56 / (extraPasses_ + 1);
        position_ = position;
        positionChanged_ = true;
    }
    Wake();
}

void TfmProgress::WorkerDone() {
    {
        std::lock_guard lock(mutex_);
        workerDone_ = true;
    }
    Wake();
}

// The pass count is capped at extraPasses_. The argument is ignored, and no Wake follows because
// nothing visible changes.
void TfmProgress::AutodividePassDone(int) {
    std::lock_guard lock(mutex_);
    if (pass_ < extraPasses_) ++pass_;
}

void TfmProgress::ResetPreview() {
    {
        std::lock_guard lock(mutex_);
        preview_.SetSize(kPreviewWidth, kPreviewHeight, 24); // black
        // Zero sizes make PreviewStrip ignore strips until PreviewBegin sets new ones.
        previewW_ = previewH_ = 0;
        stripsDone_ = 0;
        previewChanged_ = true;
    }
    Wake();
}

// The preview box has a fixed size, whatever the caller passes in.
void TfmProgress::PreviewBoxSize(int& width, int& height) {
    width = kPreviewWidth;
    height = kPreviewHeight;
}

void TfmProgress::PreviewBegin(int width, int height, int parts, bool progressive, const std::string& sourceFileName) {
    // The source image is read and scaled before the lock is taken, so slow file access does not
    // hold up the UI. If reading fails, background stays empty and a plain canvas is used instead.
    TFastDIB background;
    if (!sourceFileName.empty() && width > 0 && height > 0) {
        // Read no larger than the preview needs (always 24 bits), then fitted exactly.
        TFastDIB source;
        if (TryReadImageForSize(sourceFileName, source, width, height, 2) && !source.Empty()) {
            background.SetSize(width, height, 24);
            ResizeBilinearInto(source, background);
        }
    }
    {
        std::lock_guard lock(mutex_);
        // Sizes and the part count are kept at 1 or more, so the strip arithmetic never divides by
        // zero.
        previewW_ = std::max(width, 1);
        previewH_ = std::max(height, 1);
        parts_ = std::max(parts, 1);
        stripH_ = PreviewStripHeight(previewH_, parts_);
        progressive_ = progressive;
        stripsDone_ = 0;
        // A far-past refresh time lets the first progressive strip through the throttle.
        lastRefresh_ = -1e9;
        if (background.Empty())
            preview_.SetSize(previewW_, previewH_, 24);
        else
            preview_ = std::move(background);
        previewChanged_ = true;
    }
    Wake();
}

void TfmProgress::PreviewStrip(int index, const TFastDIB& band) {
    // Empty bands are dropped. The sizes are copied under the lock, and nothing is drawn before
    // PreviewBegin.
    if (band.Empty()) return;
    int w, h, stripH, parts;
    bool progressive;
    {
        std::lock_guard lock(mutex_);
        w = previewW_, h = previewH_, stripH = stripH_, parts = parts_, progressive = progressive_;
    }
    if (w <= 0 || h <= 0) return;
    const double now = Now();
    if (progressive) {
        // The first and last strips always draw; strips between them wait for
        // ProgressiveRefreshSeconds to pass since the last refresh.
        const bool always = index == 1 || index >= parts;
        {
            std::lock_guard lock(mutex_);
            if (!always && now - lastRefresh_ < ProgressiveRefreshSeconds(std::int64_t(w) * h)) return;
        }
        // The whole band is scaled to the full preview outside the lock. Previews wider than 4000
        // use nearest-neighbour instead of bilinear scaling.
        TFastDIB scaled(w, h, 24);
        if (w <= 4000)
            ResizeBilinearInto(band, scaled);
        else
            ResizeNearestInto(band, scaled);
        std::lock_guard lock(mutex_);
        if (preview_.Width() != w || preview_.Height() != h) preview_.SetSize(w, h, 24);
        // Only the rows the finished strips cover are new; the last strip completes the picture.
        const int rows = index >= parts ? h : std::min(h, index * stripH);
        scaled.CopyRectTo(preview_, 0, 0, 0, 0, w, rows);
        lastRefresh_ = now;
        stripsDone_ = index;
        previewChanged_ = true;
    } else {
        // Non-progressive bands are scaled to one strip and placed at (index - 1) * strip height,
        // so the index starts at 1: index 2 with strips of 100 lands at y = 100.
        TFastDIB strip(w, stripH, 24);
        ResizeBilinearInto(band, strip);
        std::lock_guard lock(mutex_);
        if (preview_.Width() != w || preview_.Height() != h) preview_.SetSize(w, h, 24);
        strip.CopyRectTo(preview_, 0, (index - 1) * stripH, 0, 0, w, stripH);
        stripsDone_ = index;
        previewChanged_ = true;
    }
    Wake();
}

// Returns preview_ as it stands under the lock, so the caller does not see a strip half-copied by
// the worker.
TFastDIB TfmProgress::PreviewCopy() const {
    std::lock_guard lock(mutex_);
    return preview_;
}

int TfmProgress::PreviewStripsDone() const {
    std::lock_guard lock(mutex_);
    return stripsDone_;
}

int TfmProgress::PreviewStripHeightNow() const {
    std::lock_guard lock(mutex_);
    return stripH_;
}

} // namespace tess
