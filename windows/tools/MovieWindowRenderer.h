// The movie window's frames, rendered with the main window's settings.
//
// Threads: Begin reads every control on the window thread and keeps what the frames need (the
// derived mosaic, a copy of the filling grid); the frames then render on the movie's worker
// thread, which touches no control. The gap and rotation of the frame being rendered reach the
// main window's controls through Pump, on the window thread; End puts them back.
#pragma once

#include "outputs/MovieSequence.h"
#include "patterns/FillingGrid.h"
#include "windows/main/MosaicDerivation.h"
#include "windows/main/RenderCommand.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tess {

class TfmMainMosaic;
class TfmOptions;

struct TMovieWindowEnvironment {
    const TfmOptions* Options = nullptr; // image I/O, drawing cache, in-memory render, seed
    // The text and ASCII windows' values (as the Render command's).
    std::function<void(TDerivationInputs&)> CompleteInputs;
    // Runs on the worker before each frame's render (the material table).
    std::function<void(TMosaic&)> BeforeExecute;
    // From the worker: call Pump() on the window thread soon (the movie window's own wake).
    std::function<void()> Wake;
    // The undo history: a sequence that starts is one step (none: nothing is recorded).
    IRenderHistory* History = nullptr;
    // Shows each frame's target growing (the progress window's preview); called from the
    // worker.
    IMosaicHost* Host = nullptr;
};

class TWindowFrameRenderer final : public IMovieFrameRenderer {
public:
    TWindowFrameRenderer(TfmMainMosaic& form, TMovieWindowEnvironment env);
    ~TWindowFrameRenderer() override;

    std::string Begin(const TMovieSettings& settings) override;
    void Pump() override;
    void End() override;

    int Gap() const override { return gap0_; }
    int Rotation() const override { return rotation0_; }
    int RotationMaximum() const override { return rotationMaximum_; }
    void SetGapAndRotation(int gap, int rotation) override;
    int RenderFrame(const TMovieFrameJob& job) override;
    std::string FrameError() const override { return inner_ ? inner_->FrameError() : std::string(); }
    void Stop() override;
    void Reset() override;

    TMovieWindowEnvironment& Environment() { return env_; }

private:
    TfmMainMosaic& form_;
    TMovieWindowEnvironment env_;
    // Made by Begin, read by the worker.
    std::unique_ptr<TMosaic> prototype_;
    TCellTypeInputs layout_;
    TFillingGrid grid_{1, 1};
    bool autoresize_ = false;
    std::unique_ptr<TMosaicFrameRenderer> inner_;
    int gap0_ = 0, rotation0_ = 0, rotationMaximum_ = 360;
    // The frame's gap and rotation for the window, under mutex_.
    std::mutex mutex_;
    int gap_ = 0, rotation_ = 0;
    bool driftChanged_ = false;
};

} // namespace tess
