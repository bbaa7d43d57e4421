// The window "Rendering movie sequence": the mosaic definition to use, the list of frame
// pictures, where the frames go (numbered JPEG files or an AVI file) and the render mode; Start
// checks, asks the animation options and renders the sequence through the main window's side
// (the host below).
//
// Threads: Start runs its checks and the animation options on the window thread, then the
// frames render one after the other on a worker thread, which touches no control. What the
// worker reports is stored under a lock and the host's Wake asks for Pump() on the window
// thread, which moves it into the controls and, once the worker is done, puts the main window
// back (Complete). Stop ends the sequence after the frame's next progress check; closing the
// window does the same and waits, so the frames made so far stay a playable (shorter) movie.
#pragma once

#include "outputs/MovieFrameList.h"
#include "outputs/MovieSequence.h"
#include "windows/tools/fm_Avi.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/ProgressBar.h"

#include <cstdint>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tess {

// What the movie window asks of the main window.
struct TMovieHost {
    // Loads a project into the main window through its own load command; false when it failed.
    std::function<bool(const std::string& file)> LoadDefinition;
    // The main window's cell images and the mosaic's size in pixels.
    std::function<std::size_t()> CellImageCount;
    std::function<void(std::int64_t& width, std::int64_t& height)> MosaicSize;
    // Shows the animation options modally; returns when it is closed.
    std::function<void(TfmAvi&)> ShowModal;
    // Before the sequence: remember and switch off "Generate thumbnail" and the target;
    // after it (also when it ended early): put them back.
    std::function<void()> SaveWindowState;
    std::function<void()> RestoreWindowState;
    // Renders the frames.
    IMovieFrameRenderer* Renderer = nullptr;
    // From the worker thread: call TfmMovie::Pump() on the window thread soon. Without it the
    // controls follow only at the end (Wait).
    std::function<void()> Wake;
    // A sequence starts (true) or has ended (false): the main window's own render commands
    // wait meanwhile.
    std::function<void(bool running)> Running;
    // On the window thread, as the window shows it: frame `frame` (from 0) of `frames` has
    // reached `position` (0..100); frame == frames once the sequence is through.
    std::function<void(int frame, int frames, int position)> Progress;
};

class TfmMovie : public TForm {
public:
    TfmMovie(IDialogs& dialogs, TfmAvi& avi, TMovieHost host);

    static constexpr const char* GroupDefinition = "Mosaic definition";
    static constexpr const char* GroupFrames = "Source images";
    static constexpr const char* GroupOutput = "Output";
    static constexpr const char* GroupMode = "Render";

    TRadioGroup RGType{"RGType"};
    TEdit eDef{"eDef"};
    TButton bSelectDef{"bSelectDef"};
    TListBox mFileImages{"mFileImages"};
    TButton bAddFiles{"bAddFiles"};
    TButton bAddDir{"bAddDir"};
    TButton bRemove{"bRemove"};
    TButton bRemoveAll{"bRemoveAll"};
    TButton bUseSame{"bUseSame"};
    TEdit eRepe{"eRepe"};
    TLabel lFrames{"lFrames"};
    TRadioGroup RGOutput{"RGOutput"};
    TEdit eDir{"eDir"};
    TButton bDir{"bDir"};
    TEdit eAvi{"eAvi"};
    TButton bAvi{"bAvi"};
    TCheckBox cbFastRender{"cbFastRender"};
    TCheckBox cbVideoSeq{"cbVideoSeq"};
    TCheckBox cbForceFirst{"cbForceFirst"};
    TLabel lProgress{"lProgress"};
    TProgressBar pbFrames{"pbFrames"}; // the whole sequence
    TProgressBar pbFrame{"pbFrame"};   // the frame being rendered
    TButton bStart{"bStart"};
    TButton bStop{"bStop"};
    TButton bClose{"bClose"};

    ~TfmMovie() override;

    const TMovieFrameList& Frames() const { return frames_; }
    // "Start": the checks and the animation options, then the sequence on the worker thread.
    // False when it did not start.
    bool StartClick();
    // Asks the running sequence to stop after its frame's next progress check (any thread).
    void StopClick() {
        stopRequested_.store(true);
        sequence_.Stop();
    }
    bool Running() const { return running_.load(); }

    // ---- Window thread -----------------------------------------------------------------------
    // Moves what the worker reported into the controls; after the sequence, Complete().
    void Pump();
    // Waits for the worker, then Complete(). What the last sequence did.
    const TMovieResult& Wait();
    // The steps after a sequence: the main window put back, the messages shown. Once per run.
    void Complete();
    // What the last sequence did (complete once Running() is false and Complete() ran).
    const TMovieResult& LastResult() const { return result_; }
    // Told after the closing steps of every sequence.
    std::function<void()> OnFinished;

    // The movie writer of a sequence (tests lower its RIFF part size).
    std::function<void(TAviWriter&)> PrepareWriter;

protected:
    void FormClose() override;

private:
    void ShowFrames();
    bool Check(const std::string& message);
    void ShowProgress();
    void Wake();

    IDialogs& dialogs_;
    TfmAvi& avi_;
    TMovieHost host_;
    TMovieFrameList frames_;
    TMovieSequence sequence_;
    TMovieResult result_;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    bool completed_ = true;
    // What the worker reported, under mutex_.
    std::mutex mutex_;
    int frame_ = 0, frameCount_ = 0, position_ = 0;
    bool workerDone_ = false;
    TMovieResult workerResult_;
};

} // namespace tess
