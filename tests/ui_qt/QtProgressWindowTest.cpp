// The progress window as a real Qt window during a real render: the worker's news arrive as
// queued calls, the window stays live, and it ends showing the result. With TESS_SHOT_DIR set
// it also saves pictures of the window half way and at the end, and prints the longest time
// the event loop went without turning (the goal is under 50 ms).
#include "ui/qt/QtForm.h"

#include "support/SmallPictures.h"
#include "workspace/MainMosaicFixture.h"
#include "windows/main/RenderCommand.h"
#include "windows/main/fm_Progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace tess {
namespace {

TEST(QtProgressWindow, ARenderGrowsInTheWindowAndEndsFinished) {
    test::MainMosaicFixture main;
    const test::TSmallPictures pictures = test::WriteSmallPictures(main.home / "in/", 320, 240, 40);
    TfmMainMosaic& f = *main;
    f.eSource.SetText(pictures.Source);
    f.mFileImages.SetItems(pictures.Cells);
    f.eCX.SetText("80");
    f.eCY.SetText("60");
    f.eCW.SetText("20");
    f.eCH.SetText("20");
    f.eMaxCellRepeat.SetText("100000");
    f.eTarget.SetText(main.home / "out/mosaic.png");
    std::filesystem::create_directories(main.home / "out");
    main.dialogs.DefaultYesNo = true;

    TfmProgress* form = nullptr;
    std::atomic<bool> posted{false};
    std::atomic<int> pumps{0};
    TProgressEnvironment env;
    env.Dialogs = &main.dialogs;
    env.SetPriority = [](int) { return true; };
    env.Wake = QueuedOnce(posted, [&] {
        ++pumps;
        if (form) form->Pump();
    });
    TfmProgress progress(f, env);
    form = &progress;
    TRenderEnvironment renv;
    renv.Dialogs = &main.dialogs;
    renv.Options = main.options.get();
    renv.Progress = &progress;
    renv.Host = &progress;
    TRenderCommand command(f, renv);
    command.WireMenu();
    progress.Attach(command);
    TQtFormWindow window(progress);

    const char* shots = std::getenv("TESS_SHOT_DIR");
    bool halfShot = false;
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (shots && !halfShot && progress.Gauge.Position() >= 60) {
            halfShot = true;
            window.grab().save(QString::fromStdString(std::string(shots) + "/progress-running.png"));
        }
    });
    clock.start();
    beat.start(5);
    const qint64 clickStart = clock.elapsed();
    f.miFullSize.Click();
    const qint64 startCommand = clock.elapsed() - clickStart; // the checks and the plan, on the window thread
    last = clock.elapsed();
    longest = 0;
    ASSERT_TRUE(progress.Visible());
    // The beat timer wakes the loop every 5 ms, so waiting for events never hangs.
    while (progress.Rendering() && clock.elapsed() < 120000) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    beat.stop();
    form = nullptr;
    ASSERT_FALSE(progress.Rendering());
    EXPECT_GT(pumps.load(), 0);
    EXPECT_EQ(progress.Caption(), "Mosaic generating - Finished");
    EXPECT_TRUE(std::filesystem::exists(main.home / "out/mosaic.png"));
    if (shots) {
        QApplication::processEvents();
        window.grab().save(QString::fromStdString(std::string(shots) + "/progress-finished.png"));
        std::printf("start command on the window thread: %lld ms; longest event-loop gap during the render: %lld ms\n",
                    static_cast<long long>(startCommand), static_cast<long long>(longest));
    }
}

} // namespace
} // namespace tess
