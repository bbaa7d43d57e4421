// The movie window's sequence on its worker thread: stopping or closing mid-sequence, the frames
// rendered with the main window's settings and drift, the grid fitted to every frame, and the
// settings loaded from a project file; a sequence is one undo step.
#include "windows/tools/MovieWindowRenderer.h"
#include "windows/tools/fm_Avi.h"
#include "windows/tools/fm_Movie.h"

#include "engine/U_MosaicComp.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "patterns/FillingGrid.h"
#include "MovieTestSupport.h"
#include "workspace/MainMosaicFixture.h"
#include "windows/main/ProjectCommands.h"
#include "windows/main/RenderCommand.h"
#include "windows/main/UndoCommands.h"
#include "windows/main/fm_Image.h"
#include "windows/main/fm_Progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace tess {
namespace {

using namespace movietest;
namespace fs = std::filesystem;

// Writes a plain frame per job until frame `stopAt`, which waits for the stop.
class StoppableRenderer : public IMovieFrameRenderer {
public:
    int Gap() const override { return 0; }
    int Rotation() const override { return 0; }
    void SetGapAndRotation(int, int) override {}
    // Frames before `stopAt` are drawn as a 24 x 16 pattern and written in bands of 16 rows,
    // returning 100 when the write succeeds and 0 when it fails. The frame at `stopAt` never
    // writes. With `stopAt` 2, frames 0 and 1 are written and frame 2 blocks.
    int RenderFrame(const TMovieFrameJob& job) override {
        if (job.Index < stopAt) {
            if (OnProgress) OnProgress(50);
            return WriteImageFileInBands(PatternFrame(24, 16, job.Index), job.Target, 16) ? 100 : 0;
        }
        // The blocking frame sets `reached` and notifies under the lock, which wakes
        // `WaitUntilReached` on the test thread. It then sleeps until `Stop` sets `stopped` and
        // returns 0, so this frame counts as not written.
        std::unique_lock lock(mutex);
        reached = true;
        changed.notify_all();
        changed.wait(lock, [this] { return stopped; });
        return 0;
    }
    // `stopped` is set under the same mutex that RenderFrame's predicate wait reads, so the
    // blocked frame cannot miss it and returns after this call.
    void Stop() override {
        std::lock_guard lock(mutex);
        stopped = true;
        changed.notify_all();
    }
    // Only `stopped` is cleared; `reached` stays true once any frame has blocked.
    void Reset() override {
        std::lock_guard lock(mutex);
        stopped = false;
    }
    // Waits until the frame that waits for the stop is rendering.
    bool WaitUntilReached() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return reached; });
    }
    // Index of the frame that blocks. With 0 the very first frame blocks and nothing is written.
    int stopAt = 2;
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are read and written only with `mutex` held.
    bool reached = false, stopped = false;
};

// Builds a movie form from scripted dialogs, an AVI options form and host callbacks that only
// count their calls. `form` is declared after the three members it is built from, so they are
// constructed before it and destroyed after it.
struct MovieWindowHost {
    TScriptedDialogs dialogs;
    TfmAvi avi;
    TMovieHost host;
    std::unique_ptr<TfmMovie> form;
    // Atomic because the test thread reads it while the worker thread is still inside a frame.
    std::atomic<int> wakes{0};
    // The stop tests expect each of these counters to be exactly 1 once a sequence has ended.
    int restored = 0, runningOn = 0, runningOff = 0;

    MovieWindowHost(IMovieFrameRenderer& renderer, std::function<std::size_t()> cells) {
        host.CellImageCount = std::move(cells);
        // A fixed mosaic size of 640 x 480, the width and height that ffprobe is expected to
        // report for the AVI.
        host.MosaicSize = [](std::int64_t& w, std::int64_t& h) { w = 640, h = 480; };
        // Instead of showing the AVI dialog, this clicks its start button at once, so its current
        // settings are taken.
        host.ShowModal = [](TfmAvi& a) { a.bStart.Click(); };
        host.RestoreWindowState = [this] { ++restored; };
        host.Renderer = &renderer;
        host.Wake = [this] { ++wakes; };
        host.Running = [this](bool on) { ++(on ? runningOn : runningOff); };
        form = std::make_unique<TfmMovie>(dialogs, avi, host);
    }
    // Queues the list as the answer to the next multi-file dialog, then clicks Add Files so the
    // form reads it.
    void AddFrames(const std::vector<std::string>& files) {
        dialogs.MultiPathAnswers.push_back(files);
        form->bAddFiles.Click();
    }
};

TEST(fmMovie, StopOrCloseMidSequenceLeavesTheFramesSoFar) {
    struct Case {
        const char* how;
        int stopAt;
        bool close;
    };
    // Each case names the frame that blocks and whether the window is closed or Stop is clicked.
    // Stopping at frame 0 covers the case where nothing was written.
    for (const Case& c : {Case{"Stop at the third frame", 2, false}, Case{"window closed at the third frame", 2, true},
                          Case{"Stop at the first frame", 0, false}}) {
        SCOPED_TRACE(c.how);
        TempDir dir;
        StoppableRenderer renderer;
        renderer.stopAt = c.stopAt;
        MovieWindowHost w(renderer, [] { return std::size_t(10); });
        TfmMovie& f = *w.form;
        // These pictures are never created; StoppableRenderer ignores its input and draws its own
        // pattern.
        w.AddFrames({dir / "a.png", dir / "b.png", dir / "c.png", dir / "d.png", dir / "e.png"});
        // Together with `eAvi`, this choice produces the AVI at `VIDEO/mosaic_video.avi` that is
        // checked below.
        f.RGOutput.SetItemIndex(1);
        f.eAvi.SetText(dir / "VIDEO/mosaic_video.avi");
        w.avi.cbScreenSize.SetText("640 x 480 pixels");
        f.Show();
        // StartClick returns while the frames are still rendering on the worker thread.
        ASSERT_TRUE(f.StartClick());
        // The window thread is free while the frames render.
        EXPECT_TRUE(f.Running());
        EXPECT_FALSE(f.bStart.Enabled());
        EXPECT_TRUE(f.bStop.Enabled());
        // The worker must be blocked inside frame `stopAt` before the progress is read, or the
        // captions could still be moving.
        ASSERT_TRUE(renderer.WaitUntilReached());
        EXPECT_GT(w.wakes.load(), 0);
        // Pump applies the worker's updates on the window thread. The caption shows the 1-based
        // frame in progress and the bar shows 20 per finished frame of five: for `stopAt` 2, "3 /
        // 5" and 40.
        f.Pump();
        EXPECT_EQ(f.lProgress.Caption(), std::to_string(c.stopAt + 1) + " / 5");
        EXPECT_EQ(f.pbFrames.Position(), c.stopAt * 20);
        // Closing and Stop must both release the blocked frame through the renderer's Stop.
        if (c.close) f.Close();
        else f.bStop.Click();
        const TMovieResult& r = f.Wait();
        EXPECT_FALSE(f.Running());
        EXPECT_TRUE(r.Stopped);
        // Only the frames before the blocking one were written, because the blocking frame
        // returned 0.
        EXPECT_EQ(r.FramesWritten, c.stopAt);
        EXPECT_TRUE(f.bStart.Enabled());
        EXPECT_FALSE(f.bStop.Enabled());
        EXPECT_EQ(w.restored, 1);
        EXPECT_EQ(w.runningOn, 1);
        EXPECT_EQ(w.runningOff, 1);
        EXPECT_EQ(w.dialogs.Texts(TScriptedDialogs::Kind::Error), std::vector<std::string>{});
        // A playable shorter movie, or none at all; never a broken file.
        std::vector<std::string> files;
        // `directory_iterator` throws on a missing folder, so the `VIDEO` folder must exist even
        // when no frame was written.
        for (const auto& e : fs::directory_iterator(dir / "VIDEO")) files.push_back(e.path().filename().string());
        if (c.stopAt == 0) {
            EXPECT_TRUE(files.empty());
            continue;
        }
        ASSERT_EQ(files, std::vector<std::string>{"mosaic_video.avi"});
        const std::string bytes = ReadAll(r.Output);
        std::vector<Chunk> chunks;
        // WalkRiff fails if any chunk size runs past its parent. The number of `00db` chunks must
        // equal the frames written.
        EXPECT_TRUE(WalkRiff(bytes, 0, bytes.size(), chunks));
        EXPECT_EQ(CountChunks(chunks, "00db"), c.stopAt);
        if (HaveFfmpeg()) {
            // Runs only where ffprobe and ffmpeg are installed. ffprobe prints fields in its own
            // order, codec name before type, and counts the frames it actually reads.
            EXPECT_EQ(ProbeStream(r.Output, "v:0"), "rawvideo,video,640,480,25/1," + std::to_string(c.stopAt));
        }
    }
}

// Writes a 24-bit PNG of `colour(x, y)`, creating missing parent folders first. Rows are passed as
// `h - 1 - y`, the same flip PatternFrame uses.
void Picture(const std::string& path, int w, int h, const std::function<PixelColour(int x, int y)>& colour) {
    TFastDIB dib(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) dib.SetPixel(h - 1 - y, x, colour(x, y));
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(SavePng(dib, path));
}

// A picture with fine detail on one side and a plain other side.
PixelColour HalfDetail(int x, int y, int width, bool detailLeft) {
    // For width 96 with detail on the left, columns 0–47 are detail and 48–95 are plain.
    const bool detail = detailLeft ? x < width / 2 : x >= width / 2;
    if (!detail) return MakePixel(90, 120, 150);
    // A checkerboard of 2 x 2 blocks: pixels (0,0) and (1,1) are black, (2,0) is white.
    return ((x / 2 + y / 2) & 1) ? MakePixel(250, 250, 250) : MakePixel(0, 0, 0);
}

// Merged cells wider than one unit on each half of the grid.
std::pair<int, int> MergedUnitsPerHalf(const TFillingGrid& g) {
    // Counts cell units that are a merged cell or covered by one, split by column. The middle
    // column goes to the right: with 24 columns, columns 0–11 count as left.
    int left = 0, right = 0;
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Columns(); ++c) {
            const TCellSpan s = g.Span(r, c);
            if (s.Covered() || s.Merged()) (c < g.Columns() / 2 ? left : right) += 1;
        }
    return {left, right};
}

TEST(MovieSequence, AutoresizeFitsTheGridToEachFrame) {
    TempDir dir;
    for (const bool left : {true, false})
        Picture(dir / (left ? "left.png" : "right.png"), 96, 64, [left](int x, int y) { return HalfDetail(x, y, 96, left); });
    TFillingGrid grid(24, 16);
    // Detail keeps cells small; plain areas get large merged cells.
    ASSERT_TRUE(FitGridToPicture(grid, dir / "left.png"));
    auto [l, r] = MergedUnitsPerHalf(grid);
    EXPECT_LT(l, r / 4) << l << " " << r;
    ASSERT_TRUE(FitGridToPicture(grid, dir / "right.png"));
    std::tie(l, r) = MergedUnitsPerHalf(grid);
    EXPECT_LT(r, l / 4) << l << " " << r;
    // A picture that cannot be read leaves the grid as it was.
    const TFillingGrid before = grid;
    EXPECT_FALSE(FitGridToPicture(grid, dir / "missing.png"));
    EXPECT_TRUE(grid == before);

    // Frames rendered with autoresize: the grid follows every frame, the mosaic stays whole.
    test::ScopedEnv tmp("TMPDIR", dir.Path());
    std::vector<std::string> cells;
    for (int i = 0; i < 8; ++i) {
        cells.push_back(dir / ("cells/c" + std::to_string(i) + ".png"));
        Picture(cells.back(), 8, 8, [i](int x, int) { return MakePixel(i * 30, 255 - i * 30, x * 20); });
    }
    TFillingGrid frameGrid(24, 16);
    // 24 x 16 cells of 4 px give a 96 x 64 mosaic, the size of the frames, which the JPEG checks
    // below rely on. The renderer fits `frameGrid`, and OnFrameDone reads that grid.
    TMosaicFrameRenderer renderer(
        [&](TMosaic& m) {
            m.CellCountX = 24;
            m.CellCountY = 16;
            m.CellWidth = 4;
            m.CellHeight = 4;
            m.CellImageFiles = cells;
        },
        0, 0, &frameGrid);
    TMovieSettings s;
    s.Frames = {dir / "left.png", dir / "right.png"};
    s.JpegFolder = dir / "VIDEO";
    s.Autoresize = true;
    std::vector<std::pair<int, int>> perFrame;
    TMovieSequence movie;
    // Takes a snapshot of the grid right after each frame, before the next frame refits it.
    movie.OnFrameDone = [&](int, int, double) { perFrame.push_back(MergedUnitsPerHalf(frameGrid)); };
    const TMovieResult res = movie.Run(s, renderer);
    EXPECT_EQ(res.Error, "");
    ASSERT_EQ(res.JpegFiles.size(), 2u);
    ASSERT_EQ(perFrame.size(), 2u);
    // Frame 0 has detail on the left, so it has fewer merged units there; frame 1 is the mirror
    // case.
    EXPECT_LT(perFrame[0].first, perFrame[0].second);
    EXPECT_GT(perFrame[1].first, perFrame[1].second);
    for (const std::string& jpeg : res.JpegFiles) {
        TFastDIB back;
        ASSERT_TRUE(TryReadImage(jpeg, back));
        EXPECT_EQ(back.Width(), 96);
        EXPECT_EQ(back.Height(), 64);
    }
}

// A main window ready for small frames: six plain cell pictures, 10 x 8 cells of 8 px.
struct SmallWindow {
    // `tmp` is declared after `fx` because it is built from `fx.home`, so `fx` must be constructed
    // first.
    test::MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    std::vector<std::string> cells, frames;
    test::ScopedEnv tmp{"TMPDIR", fx.home.Path()};

    SmallWindow() {
        for (int i = 0; i < 6; ++i) {
            cells.push_back(fx.home / ("cells/c" + std::to_string(i) + ".png"));
            Picture(cells.back(), 16, 16, [i](int x, int) { return MakePixel(i * 40, 250 - i * 30, i * 17 + x); });
        }
        for (int i = 0; i < 3; ++i) {
            frames.push_back(fx.home / ("frames/f" + std::to_string(i) + ".png"));
            // The 80 x 64 frames match 10 x 8 cells of 8 px.
            Picture(frames.back(), 80, 64, [i](int x, int y) { return MakePixel(x * 3 + i * 20, y * 4, 128); });
        }
        f.mFileImages.SetItems(cells);
        f.eSource.SetText(frames[0]);
        f.eTarget.SetText(fx.home / "out/target.png");
        f.eCX.SetText("10");
        f.eCY.SetText("8");
        f.eCW.SetText("8");
        f.eCH.SetText("8");
    }
    // Only the options are set; the tests add History or Host where they need them.
    TMovieWindowEnvironment Env() {
        TMovieWindowEnvironment env;
        env.Options = fx.options.get();
        return env;
    }
};

TEST(MovieWindowRenderer, FramesTakeTheWindowsSettingsAndDrift) {
    SmallWindow w;
    // The window's own gap of 3 must survive a sequence that used a gap of 2 and a rotation of 5.
    w.f.tbPatternErode.SetPosition(3);
    TWindowFrameRenderer renderer(w.f, w.Env());
    MovieWindowHost movie(renderer, [&] { return w.f.CellImageFiles().size(); });
    TfmMovie& m = *movie.form;
    movie.AddFrames(w.frames);
    m.eDir.SetText(w.fx.home / "VIDEO");
    movie.avi.tbAniGap.SetPosition(2);
    movie.avi.tbAniRotation.SetPosition(5);
    ASSERT_TRUE(m.StartClick());
    const TMovieResult& r = m.Wait();
    EXPECT_EQ(r.Error, "");
    EXPECT_FALSE(r.Stopped);
    ASSERT_EQ(r.JpegFiles.size(), 3u);
    for (const std::string& jpeg : r.JpegFiles) {
        TFastDIB back;
        ASSERT_TRUE(TryReadImage(jpeg, back)) << jpeg;
        // Each frame is 10 cells x 8 px by 8 cells x 8 px.
        EXPECT_EQ(back.Width(), 80);
        EXPECT_EQ(back.Height(), 64);
    }
    // The main window's gap and rotation are back where they started.
    EXPECT_EQ(w.f.tbPatternErode.Position(), 3);
    EXPECT_EQ(w.f.TrackBarRotate.Position(), 0);
    // The sequence must not leave its frame paths in the window's target field.
    EXPECT_EQ(w.f.eTarget.Text(), w.fx.home / "out/target.png");

    // While a frame renders, the window shows its gap and rotation (from Pump, on the window
    // thread).
    TMovieSettings s;
    s.Video = movie.avi.Video();
    // Begin returns an empty string on success, which End relies on to restore the window.
    ASSERT_EQ(renderer.Begin(s), "");
    renderer.SetGapAndRotation(7, 15);
    // The new gap and rotation are only held until Pump runs on the window thread.
    EXPECT_EQ(w.f.tbPatternErode.Position(), 3);
    renderer.Pump();
    EXPECT_EQ(w.f.tbPatternErode.Position(), 7);
    EXPECT_EQ(w.f.TrackBarRotate.Position(), 15);
    renderer.End();
    // End puts back the gap and rotation saved at Begin.
    EXPECT_EQ(w.f.tbPatternErode.Position(), 3);
    EXPECT_EQ(w.f.TrackBarRotate.Position(), 0);
}

TEST(MovieWindowRenderer, AutoresizedFramesLeaveTheWindowTheLastFramesGrid) {
    SmallWindow w;
    // Only the last frame gets a detailed half, so the grid the window keeps must come from that
    // frame.
    Picture(w.frames[2], 80, 64, [](int x, int y) { return HalfDetail(x, y, 80, true); });
    TWindowFrameRenderer renderer(w.f, w.Env());
    MovieWindowHost movie(renderer, [&] { return w.f.CellImageFiles().size(); });
    movie.AddFrames(w.frames);
    movie.form->eDir.SetText(w.fx.home / "VIDEO");
    movie.avi.cbAutoresizeVideo.SetChecked(true);
    EXPECT_FALSE(w.f.FillingGrid.HasMergedCells());
    ASSERT_TRUE(movie.form->StartClick());
    const TMovieResult& r = movie.form->Wait();
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.JpegFiles.size(), 3u);
    // Built from a fresh 10 x 8 grid, matching eCX and eCY, so the window's grid must be the fit
    // of the last frame alone.
    TFillingGrid expected(10, 8);
    ASSERT_TRUE(FitGridToPicture(expected, w.frames[2]));
    EXPECT_TRUE(w.f.FillingGrid == expected);
    EXPECT_TRUE(w.f.FillingGrid.HasMergedCells());
}

TEST(fmMovie, SettingsLoadedFromAProjectFile) {
    // A project of 6 x 4 cells of 8 px, saved from one window ...
    SmallWindow saved;
    // 6 x 4 cells of 8 px make frames of 48 x 32, checked at the end.
    saved.f.eCX.SetText("6");
    saved.f.eCY.SetText("4");
    TProjectCommands saving(saved.f, saved.fx.dialogs, &saved.fx.store);
    const std::string project = saved.fx.work + "Data/movie.mos";
    fs::create_directories(saved.fx.work + "Data");
    // The answer for SaveAs's file dialog.
    saved.fx.dialogs.PathAnswers.push_back(project);
    saving.SaveAs();
    ASSERT_TRUE(test::Exists(project));

    // ... and chosen in the movie window of another, whose own settings differ.
    SmallWindow w;
    // Emptied so the cell pictures that appear at the check below can only have come from the
    // project.
    w.f.mFileImages.SetItems({});
    TProjectCommands projects(w.f, w.fx.dialogs, &w.fx.store);
    TWindowFrameRenderer renderer(w.f, w.Env());
    MovieWindowHost movie(renderer, [&] { return w.f.CellImageFiles().size(); });
    movie.host.LoadDefinition = [&](const std::string& file) { return projects.OpenFile(file); };
    // Rebuilt because the form made in the host's constructor existed before LoadDefinition was
    // set.
    movie.form = std::make_unique<TfmMovie>(movie.dialogs, movie.avi, movie.host);
    TfmMovie& m = *movie.form;
    movie.AddFrames(w.frames);
    m.eDir.SetText(w.fx.home / "VIDEO");
    // Chosen, not yet loaded: its name is needed first.
    m.RGType.SetItemIndex(1);
    m.StartClick();
    EXPECT_EQ(movie.dialogs.Texts(TScriptedDialogs::Kind::Error), std::vector<std::string>{kMovieSelectDefinition});

    movie.dialogs.PathAnswers.push_back(project);
    // Choosing the file loads it into the main window at once: 6 columns and the saved cell list.
    m.bSelectDef.Click();
    EXPECT_EQ(m.eDef.Text(), project);
    EXPECT_EQ(m.RGType.ItemIndex(), 1);
    EXPECT_EQ(w.f.eCX.Text(), "6");
    EXPECT_EQ(w.f.CellImageFiles(), saved.cells);
    ASSERT_TRUE(m.StartClick());
    const TMovieResult& r = m.Wait();
    EXPECT_EQ(r.Error, "");
    ASSERT_EQ(r.JpegFiles.size(), 3u);
    TFastDIB back;
    ASSERT_TRUE(TryReadImage(r.JpegFiles[0], back));
    EXPECT_EQ(back.Width(), 48);
    EXPECT_EQ(back.Height(), 32);

    // A definition that is gone by the start is refused.
    fs::remove(project);
    EXPECT_FALSE(m.StartClick());
    EXPECT_EQ(movie.dialogs.Texts(TScriptedDialogs::Kind::Error).back(), kMovieSelectDefinition);
}

// The undo history's files of the window: step numbers with a state file, and picture files.
std::vector<int> UndoSteps(const std::string& folder, const char* suffix) {
    // Probes only `u_0` to `u_49`, so a step number above 49 is not seen. Gaps in the numbering
    // are kept.
    std::vector<int> steps;
    for (int n = 0; n < 50; ++n)
        if (test::Exists(folder + "u_" + std::to_string(n) + suffix)) steps.push_back(n);
    return steps;
}

TEST(MovieWindowRenderer, ASequenceIsOneUndoStepAndRecordingReturnsAfterIt) {
    // What brings the recording back after the sequence.
    for (const bool byRender : {true, false}) {
        SCOPED_TRACE(byRender ? "ordinary render" : "options closed");
        SmallWindow w;
        TProjectCommands projects(w.f, w.fx.dialogs, &w.fx.store, w.fx.options.get());
        TfmImage preview;
        TUndoEnvironment undoEnv;
        undoEnv.Dialogs = &w.fx.dialogs;
        undoEnv.Host = [&projects] { return projects.Host(); };
        TUndoCommands undo(w.f, *w.fx.options, preview, undoEnv);
        w.fx.options->FormCreate(); // "Enable Undo/Redo" is on by default
        w.f.FormCreate();
        projects.Attach();
        undo.Startup();
        TRenderEnvironment renderEnv;
        renderEnv.Dialogs = &w.fx.dialogs;
        renderEnv.Options = w.fx.options.get();
        renderEnv.History = &undo;
        TRenderCommand command(w.f, renderEnv);
        command.WireMenu();
        const std::string folder = undo.History().Folder();

        // An ordinary render first: one step with its picture.
        w.f.sbStart.Click();
        ASSERT_TRUE(command.Result().Started);
        ASSERT_FALSE(command.Wait().Failed);
        command.Complete();
        ASSERT_EQ(UndoSteps(folder, ".mos"), std::vector<int>{0});
        ASSERT_EQ(UndoSteps(folder, ".mos.jpg"), std::vector<int>{0});

        TMovieWindowEnvironment env = w.Env();
        env.History = &undo;
        TWindowFrameRenderer renderer(w.f, env);
        MovieWindowHost movie(renderer, [&] { return w.f.CellImageFiles().size(); });
        movie.AddFrames(w.frames);
        movie.form->eDir.SetText(w.fx.home / "VIDEO");
        ASSERT_TRUE(movie.form->StartClick());
        const TMovieResult& r = movie.form->Wait();
        ASSERT_EQ(r.JpegFiles.size(), 3u);
        // Three frames, one new step, and no picture of it.
        EXPECT_EQ(UndoSteps(folder, ".mos"), (std::vector<int>{0, 1}));
        EXPECT_EQ(UndoSteps(folder, ".mos.jpg"), std::vector<int>{0});
        EXPECT_EQ(undo.History().Position(), 1);
        EXPECT_FALSE(undo.History().Recording());

        if (byRender) {
            w.f.sbStart.Click();
            ASSERT_TRUE(command.Result().Started);
            ASSERT_FALSE(command.Wait().Failed);
            command.Complete();
            // The next render records step 2 with a picture, so the picture steps are 0 and 2.
            EXPECT_EQ(UndoSteps(folder, ".mos"), (std::vector<int>{0, 1, 2}));
            EXPECT_EQ(UndoSteps(folder, ".mos.jpg"), (std::vector<int>{0, 2}));
        } else {
            // Showing and closing the options window is the other way to resume recording.
            w.fx.options->Show();
            w.fx.options->Close();
        }
        EXPECT_TRUE(undo.History().Recording());
    }
}

TEST(MovieWindowRenderer, ThePreviewOfTheFramesLeavesThemAsTheyWere) {
    SmallWindow w;
    TProgressEnvironment progressEnv;
    // The priority stub reports success without changing anything.
    progressEnv.SetPriority = [](int) { return true; };
    TfmProgress progress(w.f, progressEnv);
    std::vector<std::string> runs[2];
    for (const bool preview : {false, true}) {
        TMovieWindowEnvironment env = w.Env();
        if (preview) env.Host = &progress;
        TWindowFrameRenderer renderer(w.f, env);
        MovieWindowHost movie(renderer, [&] { return w.f.CellImageFiles().size(); });
        movie.AddFrames(w.frames);
        // Separate folders, so the second run cannot overwrite the first run's JPEGs.
        movie.form->eDir.SetText(w.fx.home / (preview ? "VIDEO2" : "VIDEO1"));
        ASSERT_TRUE(movie.form->StartClick());
        const TMovieResult& r = movie.form->Wait();
        ASSERT_EQ(r.JpegFiles.size(), 3u);
        // `runs[false]` holds the run without preview and `runs[true]` the run with it.
        for (const std::string& jpeg : r.JpegFiles) runs[preview].push_back(ReadAll(jpeg));
    }
    EXPECT_GT(progress.PreviewStripsDone(), 0);
    EXPECT_FALSE(progress.PreviewCopy().Empty());
    // The preview must have drawn strips, yet the JPEG bytes of both runs must be identical.
    EXPECT_TRUE(runs[0] == runs[1]);
}

} // namespace
} // namespace tess
