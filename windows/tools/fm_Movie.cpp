/*
 * Collects the frame pictures and output choice for a mosaic movie and runs the sequence on a
 * worker thread. StartClick checks the input, shows the AVI options window modally, calls the
 * renderer's Begin on the calling thread, and only then starts worker_ on sequence_.Run. The
 * worker and the progress callbacks write the counters and result under mutex_ and call Wake. The
 * owner's repeated Pump calls then refresh the progress and, once workerDone_ is set, call
 * Complete. Complete joins the thread, copies the result, ends the renderer and restores the
 * host's state. FormClose, Wait and the destructor all end by joining the worker.
 */
#include "windows/tools/fm_Movie.h"

#include "base/WorkFolder.h"

#include <filesystem>

namespace tess {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPictureFilter =
    "Pictures|*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.gif;*.tga;*.pcx;*.pcc;*.emf;*.wmf;*.afi;*.vst|All files|*";

} // namespace

TfmMovie::TfmMovie(IDialogs& dialogs, TfmAvi& avi, TMovieHost host)
    : TForm("fmMovie"), dialogs_(dialogs), avi_(avi), host_(std::move(host)) {
    SetCaption("Rendering movie sequence");
    RGType.SetItems({"Use current mosaic settings", "Load settings from file"});
    RGType.SetItemIndex(0);
    RGType.SetCaption(GroupDefinition);
    eDef.SetReadOnly(true);
    bSelectDef.SetCaption("Select");
    bAddFiles.SetCaption("Add File(s)");
    bAddDir.SetCaption("Add Dir");
    bRemove.SetCaption("Remove");
    bRemoveAll.SetCaption("Remove all");
    bUseSame.SetCaption("Use the same");
    eRepe.SetText("100");
    RGOutput.SetItems({"Jpeg Output Directory", "AVI file"});
    RGOutput.SetItemIndex(0);
    RGOutput.SetCaption(GroupOutput);
    eDir.SetText(WorkFolder() + "VIDEO");
    bDir.SetCaption("...");
    eAvi.SetText(WorkFolder() + "VIDEO/mosaic_video.avi");
    bAvi.SetCaption("...");
    cbFastRender.SetCaption("Fast render mode");
    cbFastRender.SetChecked(true);
    cbVideoSeq.SetCaption("Cell images video sequence");
    cbForceFirst.SetCaption("Force first frames on start");
    bStart.SetCaption("Start");
    bStop.SetCaption("Stop");
    bStop.SetEnabled(false);
    bClose.SetCaption("Close");

    Add(RGType, {"", GroupDefinition});
    Add(eDef, {"", GroupDefinition, 0});
    Add(bSelectDef, {"", GroupDefinition, 0});
    Add(mFileImages, {"", GroupFrames});
    mFileImages.Grow = TGrow::Both;
    for (TControl* c : std::initializer_list<TControl*>{&bAddFiles, &bAddDir, &bRemove, &bRemoveAll})
        Add(*c, {"", GroupFrames, 1});
    Add(bUseSame, {"", GroupFrames, 2});
    Add(eRepe, {"", GroupFrames, 2});
    Add(lFrames, {"", GroupFrames, 2});
    Add(RGOutput, {"", GroupOutput});
    Add(eDir, {"", GroupOutput, 0});
    Add(bDir, {"", GroupOutput, 0});
    Add(eAvi, {"", GroupOutput, 1});
    Add(bAvi, {"", GroupOutput, 1});
    Add(cbFastRender, {"", GroupMode});
    Add(cbVideoSeq, {"", GroupMode});
    Add(cbForceFirst, {"", GroupMode});
    Add(lProgress, {"", GroupMode});
    Add(pbFrames, {"", GroupMode});
    Add(pbFrame, {"", GroupMode});
    Add(bStart, {"", "", 0});
    Add(bStop, {"", "", 0});
    Add(bClose, {"", "", 0});

    bSelectDef.OnClick = [this] {
        TFileDialogOptions o;
        o.Title = "Mosaic definition";
        o.Filter = "Mosaic definition|*.mos;*.mot";
        o.InitialDir = WorkFolder() + "Data";
        const auto file = dialogs_.OpenFile(o);
        if (!file) return;
        // When the host's loader exists and fails, the edit and the chosen type stay unchanged.
        if (host_.LoadDefinition && !host_.LoadDefinition(*file)) return;
        eDef.SetText(*file);
        RGType.SetItemIndex(1);
    };
    bAddFiles.OnClick = [this] {
        TFileDialogOptions o;
        o.Title = "Add File(s)";
        o.Filter = kPictureFilter;
        if (const auto files = dialogs_.OpenFiles(o)) {
            frames_.AddFiles(*files);
            ShowFrames();
        }
    };
    bAddDir.OnClick = [this] {
        if (const auto folder = dialogs_.SelectFolder("Add Dir", WorkFolder())) {
            frames_.AddFolder(*folder);
            ShowFrames();
        }
    };
    bRemove.OnClick = [this] {
        frames_.Remove(mFileImages.ItemIndex());
        ShowFrames();
    };
    bRemoveAll.OnClick = [this] {
        frames_.Clear();
        ShowFrames();
    };
    bUseSame.OnClick = [this] {
        frames_.UseTheSame(mFileImages.ItemIndex(), EditInteger(eRepe.Text()));
        ShowFrames();
    };
    bDir.OnClick = [this] {
        if (const auto folder = dialogs_.SelectFolder("Jpeg Output Directory", eDir.Text())) {
            eDir.SetText(*folder);
            RGOutput.SetItemIndex(0);
        }
    };
    bAvi.OnClick = [this] {
        TFileDialogOptions o;
        o.Title = "AVI file";
        o.Filter = "AVI movie|*.avi";
        o.DefaultExt = "avi";
        o.FileName = eAvi.Text();
        if (const auto file = dialogs_.SaveFile(o)) {
            eAvi.SetText(*file);
            RGOutput.SetItemIndex(1);
        }
    };
    bStart.OnClick = [this] { StartClick(); };
    bStop.OnClick = [this] { StopClick(); };
    bClose.OnClick = [this] { Close(); };
    ShowFrames();
}

void TfmMovie::ShowFrames() {
    const int index = mFileImages.ItemIndex();
    mFileImages.SetItems(frames_.Items());
    // The previous selection is kept but limited to the last item; an empty list gives -1.
    mFileImages.SetItemIndex(std::min(index, frames_.Count() - 1));
    lFrames.SetCaption(frames_.CountText());
}

// Checks and Begin return an empty string for success. Any other text is shown as an error and
// turns into false.
bool TfmMovie::Check(const std::string& message) {
    if (message.empty()) return true;
    dialogs_.ShowError(message);
    return false;
}

// Stopping and joining before the members are destroyed matters because the worker captures this.
TfmMovie::~TfmMovie() {
    // The sequence ends with its frame; what was made so far is written.
    StopClick();
    if (worker_.joinable()) worker_.join();
}

void TfmMovie::Wake() {
    if (host_.Wake) host_.Wake();
}

bool TfmMovie::StartClick() {
    if (running_.load()) return false;
    // A run that finished but was not yet collected is completed first, so its result and window
    // state are handled before a new run starts.
    if (!completed_) Complete();
    const bool fromFile = RGType.ItemIndex() == 1;
    std::error_code ec;
    if (fromFile && eDef.Text().empty()) return Check(kMovieSelectDefinition);
    const std::size_t cells = host_.CellImageCount ? host_.CellImageCount() : 0;
    if (cells == 0) return Check(kMovieNoCellImages);
    // The error_code overload of exists does not throw; a missing file gives the same message as
    // an empty name.
    if (fromFile && !fs::exists(eDef.Text(), ec)) return Check(kMovieSelectDefinition);

    TMovieSettings s;
    s.Frames = frames_.Items();
    s.AviOutput = RGOutput.ItemIndex() == 1;
    // Only one of JpegFolder and AviFile is filled, matching the chosen output.
    s.JpegFolder = s.AviOutput ? std::string() : eDir.Text();
    s.AviFile = s.AviOutput ? eAvi.Text() : std::string();
    std::int64_t width = 0, height = 0;
    // Without a MosaicSize callback, the size stays 0 x 0 for CheckMovieSettings.
    if (host_.MosaicSize) host_.MosaicSize(width, height);
    if (!Check(CheckMovieSettings(s, cells, width, height))) return false;
    if (!host_.Renderer) return false;

    // The host's window state is saved before the modal AVI window and restored on every path that
    // stops before the worker starts.
    if (host_.SaveWindowState) host_.SaveWindowState();
    avi_.ShowAviGroup(s.AviOutput);
    avi_.Show();
    if (host_.ShowModal) host_.ShowModal(avi_);
    avi_.Close();
    if (!avi_.GoAhead()) {
        if (host_.RestoreWindowState) host_.RestoreWindowState();
        return false;
    }
    s.Width = avi_.FrameWidth();
    s.Height = avi_.FrameHeight();
    s.Rate = ExactFrameRate(avi_.FramesPerSecond());
    s.FastRender = cbFastRender.Checked();
    s.Autoresize = avi_.Autoresize();
    s.GapStep = avi_.GapStep();
    s.RotationStep = avi_.RotationStep();
    s.Video = avi_.Video();
    s.Video.CellImageSequence = cbVideoSeq.Checked();
    s.Video.CellImageSequenceFirst = cbForceFirst.Checked();

    // The frames' settings are read now, on this thread.
    IMovieFrameRenderer& renderer = *host_.Renderer;
    if (!Check(renderer.Begin(s))) {
        if (host_.RestoreWindowState) host_.RestoreWindowState();
        return false;
    }

    bStart.SetEnabled(false);
    bStop.SetEnabled(true);
    // The counters are reset under the lock before the worker exists, so ShowProgress reads the
    // new totals.
    result_ = TMovieResult{};
    {
        std::lock_guard lock(mutex_);
        frame_ = 0, frameCount_ = int(s.Frames.size()), position_ = 0;
        workerDone_ = false;
    }
    ShowProgress();
    sequence_.PrepareWriter = PrepareWriter;
    // The flag is cleared before the worker starts, so only a stop requested during this run is
    // seen by OnProgress.
    stopRequested_.store(false);
    sequence_.OnProgress = [this](int frame, int frames, int position) {
        // A stop asked for before the sequence began its first frame holds.
        if (stopRequested_.load()) sequence_.Stop();
        {
            std::lock_guard lock(mutex_);
            frame_ = frame, frameCount_ = frames, position_ = position;
        }
        Wake();
    };
    renderer.OnProgress = [this](int position) {
        {
            std::lock_guard lock(mutex_);
            position_ = position;
        }
        Wake();
    };
    if (host_.Running) host_.Running(true);
    // completed_ is cleared before running_ is set, so Pump and FormClose treat the new run as
    // unfinished.
    completed_ = false;
    running_.store(true);
    // Assigning to a joinable std::thread calls std::terminate, so any earlier worker is joined
    // first.
    if (worker_.joinable()) worker_.join();
    // The settings are moved into the thread. The renderer is held by reference, so host_.Renderer
    // must stay alive until the worker ends.
    worker_ = std::thread([this, s = std::move(s), &renderer] {
        TMovieResult r = sequence_.Run(s, renderer);
        {
            std::lock_guard lock(mutex_);
            // The result and done flag are published together under the lock. running_ drops only
            // afterwards, and Wake prompts a Pump that notices them.
            workerResult_ = std::move(r);
            workerDone_ = true;
        }
        running_.store(false);
        Wake();
    });
    return true;
}

void TfmMovie::ShowProgress() {
    int frame = 0, frames = 0, position = 0;
    {
        std::lock_guard lock(mutex_);
        frame = frame_, frames = frameCount_, position = position_;
    }
    // Example: frame 0 of 10 shows "1 / 10". Frame 10 of 10 shows min(11, 10) = "10 / 10".
    lProgress.SetCaption(std::to_string(std::min(frame + 1, std::max(frames, 1))) + " / " + std::to_string(frames));
    pbFrame.SetPosition(position);
    // Example: frame 3 of 10 at position 50 gives (300 + 50) / 10 = 35.
    pbFrames.SetPosition(frames > 0 ? int((std::int64_t(std::min(frame, frames)) * 100 + position) / frames) : 0);
    if (host_.Progress) host_.Progress(frame, frames, position);
}

void TfmMovie::Pump() {
    if (completed_) return;
    ShowProgress();
    // The renderer's own Pump runs on the calling thread on every call until completion.
    if (host_.Renderer) host_.Renderer->Pump();
    bool done = false;
    {
        std::lock_guard lock(mutex_);
        done = workerDone_;
    }
    if (done) Complete();
}

const TMovieResult& TfmMovie::Wait() {
    if (worker_.joinable()) worker_.join();
    // Complete returns at once if the run was already completed, so Wait can follow a Pump that
    // finished it.
    Complete();
    return result_;
}

void TfmMovie::Complete() {
    // The guard makes repeated calls from Pump, Wait and StartClick harmless.
    if (completed_) return;
    if (worker_.joinable()) worker_.join();
    completed_ = true;
    {
        std::lock_guard lock(mutex_);
        result_ = workerResult_;
    }
    ShowProgress();
    if (host_.Renderer) {
        host_.Renderer->Pump();
        host_.Renderer->End();
        // Clearing OnProgress stops the renderer from calling into this window after the run.
        host_.Renderer->OnProgress = nullptr;
    }
    bStart.SetEnabled(true);
    bStop.SetEnabled(false);
    if (host_.RestoreWindowState) host_.RestoreWindowState();
    if (host_.Running) host_.Running(false);
    // The audio message and the error each get their own dialog, in that order.
    if (!result_.AudioMessage.empty()) dialogs_.ShowError(result_.AudioMessage);
    if (!result_.Error.empty()) dialogs_.ShowError(result_.Error);
    if (OnFinished) OnFinished();
}

void TfmMovie::FormClose() {
    // Closing mid-sequence keeps the frames made so far as a shorter movie.
    if (!running_.load() && completed_) return;
    StopClick();
    Wait();
}

} // namespace tess
