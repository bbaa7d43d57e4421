// The progress window during a movie sequence: its "Video rendering progress" group shows the
// frame, the sequence's times and gauge while the sequence runs and is hidden otherwise; its
// Stop ends the sequence.
#include "windows/tools/fm_Avi.h"
#include "windows/tools/fm_Movie.h"

#include "MovieTestSupport.h"
#include "imaging/ImageWrite.h"
#include "workspace/MainMosaicFixture.h"
#include "windows/main/fm_Progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tess {
namespace {

using namespace movietest;

// Each frame reports half way, then waits until the test lets it finish (or stops it).
class GatedRenderer : public IMovieFrameRenderer {
public:
    int Gap() const override { return 0; }
    int Rotation() const override { return 0; }
    void SetGapAndRotation(int, int) override {}
    int RenderFrame(const TMovieFrameJob& job) override {
        if (OnProgress) OnProgress(50);
        {
            std::unique_lock lock(mutex_);
            reached_ = job.Index;
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_ > job.Index || stopped_; });
            if (stopped_) return 0;
        }
        return WriteImageFileInBands(PatternFrame(24, 16, job.Index), job.Target, 16) ? 100 : 0;
    }
    void Stop() override {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    void Reset() override {
        std::lock_guard lock(mutex_);
        stopped_ = false;
    }
    // Waits until frame `index` is rendering.
    bool WaitUntilRendering(int index) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return reached_ >= index; });
    }
    void Finish(int index) {
        std::lock_guard lock(mutex_);
        released_ = index + 1;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int reached_ = -1, released_ = 0;
    bool stopped_ = false;
};

bool VideoGroupShown(const TfmProgress& p) {
    bool all = true, any = false;
    for (const TControl* c : p.Controls())
        if (c->Placement.Group == TfmProgress::GroupVideo) {
            all = all && c->Visible();
            any = any || c->Visible();
        }
    EXPECT_EQ(all, any) << "the group shows whole or not at all";
    return any;
}

TEST(MovieProgressWindow, TheVideoGroupFollowsTheSequenceFrameByFrame) {
    // The sequence runs to its end, or the progress window's Stop ends it at the third frame.
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped from the progress window" : "run to the end");
        test::MainMosaicFixture fx;
        double now = 1000;
        TProgressEnvironment penv;
        penv.Dialogs = &fx.dialogs;
        penv.SetPriority = [](int) { return true; };
        penv.Now = [&now] { return now; };
        TfmProgress progress(*fx, penv);

        GatedRenderer renderer;
        TfmMovie* movieForm = nullptr;
        TMovieHost host;
        host.CellImageCount = [] { return std::size_t(10); };
        host.MosaicSize = [](std::int64_t& w, std::int64_t& h) { w = 640, h = 480; };
        host.ShowModal = [](TfmAvi& a) { a.bStart.Click(); };
        host.Renderer = &renderer;
        // As the desktop program wires it.
        host.Running = [&](bool running) {
            if (running)
                progress.BeginSequence([&movieForm] { movieForm->StopClick(); });
            else
                progress.EndSequence();
        };
        host.Progress = [&](int frame, int frames, int position) { progress.SequenceProgress(frame, frames, position); };
        TScriptedDialogs dialogs;
        TfmAvi avi;
        TfmMovie movie(dialogs, avi, host);
        movieForm = &movie;
        TempDir dir;
        dialogs.MultiPathAnswers.push_back(std::vector<std::string>{dir / "a.png", dir / "b.png", dir / "c.png"});
        movie.bAddFiles.Click();
        movie.eDir.SetText(dir / "VIDEO");

        EXPECT_FALSE(VideoGroupShown(progress));
        ASSERT_TRUE(movie.StartClick());
        EXPECT_TRUE(progress.Visible());
        EXPECT_TRUE(VideoGroupShown(progress));
        EXPECT_TRUE(progress.SequenceRunning());

        // Per frame: the frame shown, the sequence's gauge, its elapsed and estimated time
        // (10 s per half frame; the estimate is the elapsed time over the part done).
        struct Step {
            const char* frame;
            int gauge;
            const char* elapsed;
            const char* estimated;
        };
        const Step steps[] = {{"Frame 1 of 3", 16, "00:00:10", "00:01:00"},
                              {"Frame 2 of 3", 50, "00:00:20", "00:00:40"},
                              {"Frame 3 of 3", 83, "00:00:30", "00:00:36"}};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(renderer.WaitUntilRendering(i));
            movie.Pump();
            now += 10;
            progress.tmClock.Fire();
            EXPECT_TRUE(VideoGroupShown(progress));
            EXPECT_EQ(progress.lVideoFrame.Caption(), steps[i].frame);
            EXPECT_EQ(progress.gVideo.Position(), steps[i].gauge);
            EXPECT_EQ(progress.lVideoElapsed.Caption(), steps[i].elapsed);
            EXPECT_EQ(progress.lVideoEstimated.Caption(), steps[i].estimated);
            // The frame's own gauge and time start again with every frame.
            EXPECT_EQ(progress.Gauge.Position(), 50);
            EXPECT_EQ(progress.lElapsed.Caption(), "00:00:10");
            if (i < 2 || !stop) renderer.Finish(i);
        }
        if (stop) progress.bStop.Click();
        const TMovieResult& r = movie.Wait();
        EXPECT_EQ(r.Stopped, stop);
        EXPECT_EQ(r.FramesWritten, stop ? 2 : 3);
        // The window goes with the sequence; the group is hidden until the next one.
        EXPECT_FALSE(progress.SequenceRunning());
        EXPECT_FALSE(progress.Visible());
        EXPECT_FALSE(VideoGroupShown(progress));
        EXPECT_TRUE(fx->sbStart.Enabled() || !fx->sbStart.OnClick);
    }
}

TEST(MovieProgressWindow, SequenceGaugeAndEstimate) {
    struct Case {
        int frame, frames, position;
        int percent;
        double elapsed, estimated;
    };
    for (const Case& c : {Case{0, 4, 0, 0, 5, 0}, Case{0, 4, 50, 12, 5, 40}, Case{2, 4, 0, 50, 30, 60},
                          Case{3, 4, 100, 100, 80, 80}, Case{4, 4, 100, 100, 81, 81}, Case{0, 0, 0, 0, 5, 0}}) {
        SCOPED_TRACE(std::to_string(c.frame) + "/" + std::to_string(c.frames) + " at " + std::to_string(c.position));
        EXPECT_EQ(SequencePercent(c.frame, c.frames, c.position), c.percent);
        EXPECT_DOUBLE_EQ(SequenceEstimatedSeconds(c.elapsed, c.frame, c.frames, c.position), c.estimated);
    }
}

} // namespace
} // namespace tess
