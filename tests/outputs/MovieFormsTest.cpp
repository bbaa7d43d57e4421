/*
 * Exercises the movie dialogs through their controls, the way a user would. The TfmAvi test covers
 * the defaults, the presets, the frame size and rate read from combo texts, the gap slider, and
 * what Start and Close leave in GoAhead. MovieWindow wires a TfmMovie to scripted dialogs, a
 * TfmAvi and a host. The host's callbacks count window-state saves and restores, record the loaded
 * definition, and answer the modal AVI window with Start or Close. Any button that asks for a path
 * needs an answer pushed into the scripted dialogs before it is clicked.
 */
#include "windows/tools/fm_Avi.h"
#include "windows/tools/fm_Movie.h"

#include "imaging/ImageWrite.h"
#include "MovieTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tess {
namespace {

using namespace movietest;
namespace fs = std::filesystem;

TEST(fmAvi, DefaultsPresetsAndChoices) {
    TfmAvi avi;
    EXPECT_EQ(avi.FrameWidth(), 1920);
    EXPECT_EQ(avi.FrameHeight(), 1080);
    EXPECT_DOUBLE_EQ(avi.FramesPerSecond(), 25);
    TVideoSettings v = avi.Video();
    EXPECT_TRUE(v.UseThreshold);
    EXPECT_EQ(v.MinChangeCellInterval, 10);
    EXPECT_EQ(v.MinChangeCellChange, 20);
    EXPECT_EQ(v.MaxChangeCellChange, 50);
    EXPECT_FALSE(v.MinChangeAtMaximum);
    struct Case {
        int preset;
        bool use;
        int lock, min, max;
    };
    // Preset 1 only turns the threshold off and keeps 10/20/50. MinChangeAtMaximum is expected
    // only for preset 2, the one whose minimum is 300.
    for (const Case& c : {Case{2, true, 200, 300, 300}, Case{1, false, 10, 20, 50}, Case{0, true, 10, 20, 50}}) {
        avi.cbAniPresets.SetItemIndex(c.preset);
        v = avi.Video();
        EXPECT_EQ(v.UseThreshold, c.use) << c.preset;
        EXPECT_EQ(v.MinChangeCellInterval, c.lock) << c.preset;
        EXPECT_EQ(v.MinChangeCellChange, c.min) << c.preset;
        EXPECT_EQ(v.MaxChangeCellChange, c.max) << c.preset;
        EXPECT_EQ(v.MinChangeAtMaximum, c.min == 300) << c.preset;
    }
    avi.cbScreenSize.SetText("640 x 480 pixels");
    avi.cbFPS.SetText("29.97");
    EXPECT_EQ(avi.FrameWidth(), 640);
    EXPECT_EQ(avi.FrameHeight(), 480);
    // A text rate of 29.97 is turned into the exact ratio 30000/1001.
    const TFrameRate r = ExactFrameRate(avi.FramesPerSecond());
    EXPECT_EQ(r.Rate, 30000u);
    EXPECT_EQ(r.Scale, 1001u);
    // The gap step is not the raw slider position: the slider's end at -30 is expected to read as
    // a step of -20.
    avi.tbAniGap.SetPosition(-30); // the slider's end
    EXPECT_EQ(avi.GapStep(), -20);
    avi.Show();
    // Start hides the window and leaves GoAhead true. Close, after a fresh Show, leaves it false.
    avi.bStart.Click();
    EXPECT_TRUE(avi.GoAhead());
    EXPECT_FALSE(avi.Visible());
    avi.Show();
    avi.bClose.Click();
    EXPECT_FALSE(avi.GoAhead());
}

// Renders a plain frame per job.
class PlainRenderer : public IMovieFrameRenderer {
public:
    int Gap() const override { return gap; }
    int Rotation() const override { return 0; }
    void SetGapAndRotation(int g, int) override { gap = g; }
    // Records each job's gap and video settings and writes a 32x24 pattern frame to the job's
    // target. It returns 100 when the write succeeds and 0 when it fails.
    int RenderFrame(const TMovieFrameJob& job) override {
        gaps.push_back(job.Gap);
        video.push_back(job.Video);
        return WriteImageFileInBands(PatternFrame(32, 24, job.Index), job.Target, 24) ? 100 : 0;
    }
    void Stop() override {}
    // Starts at 4 so the test can see that the sequence puts the renderer's own gap back.
    int gap = 4;
    std::vector<int> gaps;
    std::vector<TVideoSettings> video;
};

struct MovieWindow {
    // Defaults to 10 cell images and a 640x480 mosaic, which pass every start check.
    explicit MovieWindow(std::size_t cells = 10, std::int64_t width = 640, std::int64_t height = 480) {
        host.CellImageCount = [cells] { return cells; };
        host.MosaicSize = [width, height](std::int64_t& w, std::int64_t& h) { w = width, h = height; };
        // Judges whether the AVI group is shown by the visibility of the screen-size combo, then
        // presses Start or Close as answerStart says.
        host.ShowModal = [this](TfmAvi& a) {
            ++shownModal;
            aviGroupShown = a.cbScreenSize.Visible();
            if (answerStart) a.bStart.Click();
            else a.bClose.Click();
        };
        host.SaveWindowState = [this] { ++saved; };
        host.RestoreWindowState = [this] { ++restored; };
        host.LoadDefinition = [this](const std::string& f) { loaded = f; return true; };
        host.Renderer = &renderer;
        // The form is built once the host callbacks and renderer it is given are filled in.
        form = std::make_unique<TfmMovie>(dialogs, avi, host);
    }
    TScriptedDialogs dialogs;
    TfmAvi avi;
    TMovieHost host;
    PlainRenderer renderer;
    std::unique_ptr<TfmMovie> form;
    int shownModal = 0, saved = 0, restored = 0;
    bool aviGroupShown = false, answerStart = true;
    std::string loaded;
};

TEST(fmMovie, ListCommandsThroughTheButtons) {
    TempDir dir;
    // x.txt is not an image, so the folder adds three frames, subfolders included, in path order.
    for (const char* name : {"b.jpg", "a.png", "sub/c.bmp", "x.txt"}) {
        fs::create_directories(fs::path(dir / name).parent_path());
        WriteAll(dir / name, "x");
    }
    MovieWindow w;
    TfmMovie& f = *w.form;
    EXPECT_EQ(f.lFrames.Caption(), "0 frames");
    w.dialogs.PathAnswers.push_back(dir.Path());
    f.bAddDir.Click();
    EXPECT_EQ(f.mFileImages.Items(), (std::vector<std::string>{dir / "a.png", dir / "b.jpg", dir / "sub/c.bmp"}));
    EXPECT_EQ(f.lFrames.Caption(), "3 frames");
    // 0.jpg sorts before the other names, so it comes first.
    w.dialogs.MultiPathAnswers.push_back(std::vector<std::string>{dir / "0.jpg"});
    f.bAddFiles.Click();
    EXPECT_EQ(f.mFileImages.Items().front(), dir / "0.jpg");
    // The list is now 0.jpg, a.png, b.jpg, sub/c.bmp. "Use the same" with 4 brings b.jpg up to
    // four copies, taking 4 frames to 7.
    f.mFileImages.SetItemIndex(2); // b.jpg
    f.eRepe.SetText("4");
    f.bUseSame.Click();
    EXPECT_EQ(f.lFrames.Caption(), "7 frames");
    f.mFileImages.SetItemIndex(0);
    f.bRemove.Click();
    EXPECT_EQ(f.lFrames.Caption(), "6 frames");
    f.bRemoveAll.Click();
    EXPECT_EQ(f.lFrames.Caption(), "0 frames");
    // A definition chosen with "Select" is loaded and chooses "Load settings from file".
    w.dialogs.PathAnswers.push_back(dir / "def.mos");
    f.bSelectDef.Click();
    EXPECT_EQ(w.loaded, dir / "def.mos");
    EXPECT_EQ(f.eDef.Text(), dir / "def.mos");
    EXPECT_EQ(f.RGType.ItemIndex(), 1);
}

TEST(fmMovie, StartChecksInOrder) {
    struct Case {
        const char* name;
        std::size_t cells;
        std::int64_t width;
        bool fromFile, frames, avi, emptyOutput;
        const char* message;
    };
    // Each case breaks one check while the later ones pass, so the single error shows the checks
    // run in this order. A width of 3901 is one pixel over the limit.
    const Case cases[] = {
        {"definition without a name", 10, 640, true, true, false, false, kMovieSelectDefinition},
        {"no cell images", 0, 640, false, true, false, false, kMovieNoCellImages},
        {"no frames", 10, 640, false, false, false, false, kMovieSelectSources},
        {"no folder", 10, 640, false, true, false, true, kMovieSelectFolder},
        {"no AVI file", 10, 640, false, true, true, true, kMovieSelectAvi},
        {"too wide", 10, 3901, false, true, true, false, kMovieTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovieWindow w(c.cells, c.width);
        TfmMovie& f = *w.form;
        f.RGType.SetItemIndex(c.fromFile ? 1 : 0);
        if (c.frames) {
            w.dialogs.MultiPathAnswers.push_back(std::vector<std::string>{"/x/a.png"});
            f.bAddFiles.Click();
        }
        f.RGOutput.SetItemIndex(c.avi ? 1 : 0);
        // Blanks the output field of whichever output, AVI or JPEG folder, the case has chosen.
        if (c.emptyOutput) (c.avi ? f.eAvi : f.eDir).SetText("");
        f.bStart.Click();
        // A failed check shows exactly one error, never opens the AVI window and renders nothing.
        EXPECT_EQ(w.dialogs.Texts(TScriptedDialogs::Kind::Error), std::vector<std::string>{c.message});
        EXPECT_EQ(w.shownModal, 0);
        EXPECT_TRUE(w.renderer.gaps.empty());
    }
}

TEST(fmMovie, StartRendersAnAviWithTheAnimationOptions) {
    TempDir dir;
    MovieWindow w;
    TfmMovie& f = *w.form;
    // The source files need not exist, because PlainRenderer draws its own frames.
    w.dialogs.MultiPathAnswers.push_back(std::vector<std::string>{dir / "a.png", dir / "b.png", dir / "c.png"});
    f.bAddFiles.Click();
    f.RGOutput.SetItemIndex(1);
    f.eAvi.SetText(dir / "VIDEO/mosaic_video.avi");
    f.cbVideoSeq.SetChecked(true);
    w.avi.cbScreenSize.SetText("640 x 480 pixels");
    w.avi.cbFPS.SetText("29.97");
    w.avi.tbAniGap.SetPosition(-2);
    // Declined: nothing is rendered and the main window is put back.
    w.answerStart = false;
    // answerStart is false here, so the AVI window is declined; the window state is still saved
    // and restored once.
    f.bStart.Click();
    EXPECT_EQ(w.shownModal, 1);
    EXPECT_TRUE(w.aviGroupShown);
    EXPECT_TRUE(w.renderer.gaps.empty());
    EXPECT_EQ(w.saved, 1);
    EXPECT_EQ(w.restored, 1);

    w.answerStart = true;
    f.bStart.Click();
    f.Wait();
    EXPECT_EQ(w.dialogs.Texts(TScriptedDialogs::Kind::Error), std::vector<std::string>{});
    // The renderer's gap is 4 and the step is -2. Frame 0 gets 4-2=2, frame 1 gets 0, and frame 2
    // gets -2, which stops at 0.
    EXPECT_EQ(w.renderer.gaps, (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(w.renderer.gap, 4); // put back
    ASSERT_EQ(w.renderer.video.size(), 3u);
    EXPECT_TRUE(w.renderer.video[0].CellImageSequence);
    EXPECT_EQ(w.restored, 2);
    EXPECT_EQ(f.LastResult().FramesWritten, 3);
    EXPECT_EQ(f.LastResult().Output, dir / "VIDEO/mosaic_video.avi");
    EXPECT_EQ(f.lProgress.Caption(), "3 / 3");
    // Only when ffmpeg is present: the stream must be raw video at 640x480 and 30000/1001 with
    // three frames.
    if (HaveFfmpeg()) {
        EXPECT_EQ(ProbeStream(f.LastResult().Output, "v:0"), "rawvideo,video,640,480,30000/1001,3");
    }
}

} // namespace
} // namespace tess
