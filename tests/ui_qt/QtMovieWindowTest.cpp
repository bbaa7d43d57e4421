// The movie window as a real Qt window: the animation options shown modally, the frames
// rendered with the main window's settings on the worker thread while the window stays live,
// the news arriving as queued calls, the progress window showing the frames and the sequence,
// and an AVI that ffprobe reads. With TESS_SHOT_DIR set it also saves pictures of the movie
// window and the progress window while it renders and of the animation options.
#include "ui/qt/QtForm.h"

#include "imaging/ImageWrite.h"
#include "windows/tools/MovieWindowRenderer.h"
#include "windows/tools/fm_Avi.h"
#include "windows/tools/fm_Movie.h"
#include "workspace/MainMosaicFixture.h"
#include "windows/main/fm_Progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPixmap>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tess {
namespace {

std::string Probe(const std::string& file) {
    const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
                                file + "' 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(QtMovieWindow, AShortMovieFromTheWindow) {
    test::MainMosaicFixture main;
    test::ScopedEnv tmp("TMPDIR", main.home.Path());
    const std::string dir = main.home / "in/";
    std::filesystem::create_directories(dir);
    // Six frames panning across a picture, and a small cell library.
    TFastDIB wide(480, 180, 24);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 480; ++x)
            wide.SetPixel(y, x, MakePixel((x * 255 / 479) & 255, (y * 255 / 179) & 255, ((x / 30 + y / 30) & 1) ? 200 : 40));
    std::vector<std::string> frames;
    for (int i = 0; i < 6; ++i) {
        TFastDIB crop(240, 180, 24);
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 240; ++x) crop.SetPixel(y, x, wide.GetPixel(y, x + i * 40));
        frames.push_back(dir + "frame" + std::to_string(i) + ".png");
        ASSERT_TRUE(SavePng(crop, frames.back()));
    }
    std::vector<std::string> cells;
    for (int i = 0; i < 40; ++i) {
        TFastDIB c(16, 16, 24);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                c.SetPixel(y, x, MakePixel((i * 23 + x * 3) & 255, (i * 61 + y * 5) & 255, (i * 37) & 255));
        cells.push_back(dir + "c" + std::to_string(i) + ".png");
        ASSERT_TRUE(SavePng(c, cells.back()));
    }
    TfmMainMosaic& f = *main;
    f.eSource.SetText(frames[0]);
    f.mFileImages.SetItems(cells);
    f.eCX.SetText("32");
    f.eCY.SetText("24");
    f.eCW.SetText("10");
    f.eCH.SetText("10");
    f.eTarget.SetText(main.home / "out/mosaic.png");

    // The progress window, wired as the desktop program wires it.
    TfmProgress* progressForm = nullptr;
    std::atomic<bool> progressPosted{false};
    TProgressEnvironment progressEnv;
    progressEnv.Dialogs = &main.dialogs;
    progressEnv.SetPriority = [](int) { return true; };
    progressEnv.Wake = QueuedOnce(progressPosted, [&] {
        if (progressForm) progressForm->Pump();
    });
    TfmProgress progress(f, progressEnv);
    progressForm = &progress;
    TQtFormWindow progressWindow(progress);
    QGroupBox* videoBox = nullptr;
    for (QGroupBox* box : progressWindow.findChildren<QGroupBox*>())
        if (box->title() == TfmProgress::GroupVideo) videoBox = box;
    ASSERT_NE(videoBox, nullptr);
    EXPECT_TRUE(videoBox->isHidden());

    TfmMovie* form = nullptr;
    std::atomic<bool> posted{false};
    std::atomic<int> pumps{0};
    TMovieWindowEnvironment env;
    env.Options = main.options.get();
    env.Host = &progress;
    env.Wake = QueuedOnce(posted, [&] {
        ++pumps;
        if (form) form->Pump();
    });
    TWindowFrameRenderer renderer(f, env);
    TfmAvi avi;
    TQtFormWindow* aviWindow = nullptr;
    const char* shots = std::getenv("TESS_SHOT_DIR");
    TMovieHost host;
    host.CellImageCount = [&f] { return f.CellImageFiles().size(); };
    host.MosaicSize = [](std::int64_t& w, std::int64_t& h) { w = 320, h = 240; };
    host.ShowModal = [&](TfmAvi& a) {
        // The user picks 640 x 480 at 29.97 and presses Start.
        QTimer::singleShot(50, [&] {
            a.cbScreenSize.SetText("640 x 480 pixels");
            a.cbFPS.SetText("29.97");
            a.tbAniGap.SetPosition(1);
            QApplication::processEvents();
            if (shots) aviWindow->grab().save(QString::fromStdString(std::string(shots) + "/movie-animation-options.png"));
            a.bStart.Click();
        });
        aviWindow->exec();
    };
    host.Renderer = &renderer;
    host.Wake = env.Wake;
    host.Running = [&](bool running) {
        if (running)
            progress.BeginSequence([&] {
                if (form) form->StopClick();
            });
        else
            progress.EndSequence();
    };
    host.Progress = [&](int frame, int frames, int position) { progress.SequenceProgress(frame, frames, position); };
    TScriptedDialogs dialogs;
    TfmMovie movie(dialogs, avi, host);
    form = &movie;
    TQtFormWindow movieWindow(movie);
    TQtFormWindow aviForm(avi, &movieWindow);
    aviWindow = &aviForm;

    dialogs.MultiPathAnswers.push_back(frames);
    movie.bAddFiles.Click();
    movie.RGOutput.SetItemIndex(1);
    movie.eAvi.SetText(main.home / "VIDEO/mosaic_video.avi");
    movie.Show();
    QApplication::processEvents();

    bool shot = false, groupSeen = false;
    int previewStrips = 0;
    QElapsedTimer clock;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (progressWindow.isVisible() && videoBox->isVisible()) groupSeen = true;
        previewStrips = std::max(previewStrips, progress.PreviewStripsDone());
        // Half way, while a frame's preview shows.
        if (shots && !shot && movie.pbFrames.Position() >= 50 && progress.PreviewStripsDone() > 0) {
            // The next frame may have cleared the preview meanwhile: then the next beat tries again.
            const QPixmap picture = progressWindow.grab();
            if (progress.PreviewStripsDone() == 0) return;
            shot = true;
            picture.save(QString::fromStdString(std::string(shots) + "/movie-progress-window.png"));
            movieWindow.grab().save(QString::fromStdString(std::string(shots) + "/movie-rendering.png"));
        }
    });
    clock.start();
    beat.start(5);
    movie.bStart.Click();
    ASSERT_TRUE(movie.Running());
    // The beat timer wakes the loop every 5 ms, so waiting for events never hangs.
    while ((movie.Running() || movie.bStop.Enabled()) && clock.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = clock.elapsed() / 1000.0;
    beat.stop();
    form = nullptr;
    ASSERT_FALSE(movie.Running());
    EXPECT_GT(pumps.load(), 0);
    const TMovieResult& r = movie.LastResult();
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.FramesWritten, 6);
    EXPECT_EQ(movie.lProgress.Caption(), "6 / 6");
    EXPECT_EQ(f.tbPatternErode.Position(), 0); // the drift is undone
    // The progress window showed the sequence, and each frame's preview, and went with it.
    EXPECT_TRUE(groupSeen);
    EXPECT_GT(previewStrips, 0);
    QApplication::processEvents();
    EXPECT_FALSE(progressWindow.isVisible());
    EXPECT_TRUE(videoBox->isHidden());
    EXPECT_EQ(progress.lVideoFrame.Caption(), "Frame 6 of 6");
    EXPECT_EQ(progress.gVideo.Position(), 100);
    if (std::system("ffprobe -version >/dev/null 2>&1") == 0) {
        EXPECT_EQ(Probe(r.Output), "rawvideo,640,480,30000/1001,6");
    }
    if (shots) {
        QApplication::processEvents();
        movieWindow.grab().save(QString::fromStdString(std::string(shots) + "/movie-finished.png"));
        std::printf("%d frames of 320 x 240 in %.2f s (%.3f s a frame)\n", r.FramesWritten, seconds,
                    seconds / std::max(1, r.FramesWritten));
    }
}

} // namespace
} // namespace tess
