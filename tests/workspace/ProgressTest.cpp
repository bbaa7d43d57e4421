// The progress window driving real renders through the main window's Render command, headless:
// the worker's news reach the controls only through Pump(); the preview strips cover the
// target once; a stop leaves no target; closing the main window mid-render stops and waits.
#include "MainMosaicFixture.h"

#include "imaging/ImageWrite.h"
#include "windows/main/RenderCommand.h"
#include "windows/main/fm_Progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tess {
namespace {

// A scripted host around the progress window: counts wake-ups, records the gauge positions in
// the order the window shows them, and can stop the render at a chosen position.
struct ProgressRig {
    test::MainMosaicFixture main;
    double clock = 1000;
    int wakes = 0;
    std::unique_ptr<TfmProgress> progress;
    std::unique_ptr<TRenderCommand> command;
    std::vector<int> gauge;

    ProgressRig() {
        TProgressEnvironment env;
        env.Dialogs = &main.dialogs;
        env.Shell = &main.shell;
        env.Settings = &main.store;
        env.Now = [this] { return clock; };
        env.Wake = [this] { ++wakes; };
        env.SetPriority = [](int) { return true; };
        progress = std::make_unique<TfmProgress>(*main, env);
        TRenderEnvironment renv;
        renv.Dialogs = &main.dialogs;
        renv.Options = main.options.get();
        renv.Progress = progress.get();
        renv.Host = progress.get();
        command = std::make_unique<TRenderCommand>(*main, renv);
        command->WireMenu();
        progress->Attach(*command);
        progress->Gauge.Changed().Connect([this] { gauge.push_back(progress->Gauge.Position()); });
        MakeInputs();
    }

    void MakeInputs() {
        const std::string dir = main.home / "in/";
        std::filesystem::create_directories(dir);
        TFastDIB source(160, 120, 24);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) source.SetPixel(y, x, MakePixel(x * 255 / 159, y * 2, 128));
        ASSERT_TRUE(SavePng(source, dir + "source.png"));
        std::vector<std::string> cells;
        for (int i = 0; i < 12; ++i) {
            TFastDIB c(16, 16, 24);
            c.Fill(MakePixel(i * 20, 255 - i * 20, (i * 77) % 256));
            const std::string name = dir + "cell" + std::to_string(i) + ".png";
            ASSERT_TRUE(SavePng(c, name));
            cells.push_back(name);
        }
        TfmMainMosaic& f = *main;
        f.eSource.SetText(dir + "source.png");
        f.mFileImages.SetItems(cells);
        f.eCX.SetText("16");
        f.eCY.SetText("12");
        f.eCW.SetText("10");
        f.eCH.SetText("10");
        f.eMaxCellRepeat.SetText("1000");
        f.eTarget.SetText(main.home / "out/mosaic.jpg");
        std::filesystem::create_directories(main.home / "out");
        main.dialogs.DefaultYesNo = true;
    }

    // Pumps until the render is over (the worker's last news delivered).
    void RunToEnd() {
        for (int i = 0; i < 20000 && progress->Rendering(); ++i) {
            progress->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        progress->Pump();
    }
};

TEST(Progress, RenderShowsProgressInOrderThePreviewAndTheSummary) {
    ProgressRig rig;
    rig.main->miFullSize.Click();
    ASSERT_TRUE(rig.progress->Visible());
    EXPECT_TRUE(rig.progress->Rendering());
    EXPECT_EQ(rig.progress->bStop.Caption(), "Stop");
    EXPECT_EQ(rig.progress->lCellsInfo.Caption().rfind("16 x 12 = ", 0), 0u);
    // An ordinary render is no movie sequence: no video progress.
    EXPECT_FALSE(rig.progress->lVideoFrame.Visible());
    EXPECT_FALSE(rig.progress->gVideo.Visible());
    EXPECT_FALSE(rig.progress->SequenceRunning());
    EXPECT_FALSE(rig.progress->BeginSequence([] {}));
    // Nothing may start another render or change this one while it runs.
    EXPECT_FALSE(rig.main->miFullSize.Enabled());
    EXPECT_FALSE(rig.main->sbStart.Enabled());
    EXPECT_FALSE(rig.main->bSourceCorrect.Enabled());
    int finished = 0;
    rig.progress->OnFinished = [&finished] { ++finished; };
    rig.clock += 5;
    rig.RunToEnd();
    ASSERT_FALSE(rig.progress->Rendering());
    EXPECT_GT(rig.wakes, 0);
    ASSERT_FALSE(rig.gauge.empty());
    EXPECT_TRUE(std::is_sorted(rig.gauge.begin(), rig.gauge.end() - 1)); // the last change hides it at the end
    EXPECT_EQ(rig.progress->Caption(), "Mosaic generating - Finished");
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(rig.main->miFullSize.Enabled());
    EXPECT_TRUE(rig.main->sbStart.Enabled());
    EXPECT_EQ(rig.progress->bStop.Caption(), "Close");
    EXPECT_TRUE(rig.progress->lFinished.Visible());
    EXPECT_TRUE(rig.progress->bShowDir.Visible());
    EXPECT_TRUE(std::filesystem::exists(rig.main.home / "out/mosaic.jpg"));

    // The preview: every row of it drawn (no black row left: the source is never black).
    const TFastDIB preview = rig.progress->PreviewCopy();
    ASSERT_FALSE(preview.Empty());
    for (int row = 0; row < preview.Height(); ++row) {
        bool lit = false;
        for (int x = 0; x < preview.Width() && !lit; ++x) lit = preview.GetPixel(row, x) != 0;
        EXPECT_TRUE(lit) << "preview row " << row;
    }
    // Render again from the tweak panel starts a new render in the same window.
    rig.progress->bRenderAgain.Click();
    EXPECT_TRUE(rig.progress->Rendering());
    rig.RunToEnd();
    EXPECT_EQ(rig.progress->Caption(), "Mosaic generating - Finished");
}

TEST(Progress, StopLeavesNoTargetAndSaysSo) {
    ProgressRig rig;
    // Stop as soon as the engine reports the matching position.
    rig.progress->Gauge.Changed().Connect([&rig] {
        if (rig.progress->Rendering() && rig.progress->Gauge.Position() >= 25) rig.progress->bStop.Click();
    });
    rig.main->miFullSize.Click();
    rig.RunToEnd();
    EXPECT_EQ(rig.progress->Caption(), "Mosaic generating - Stop");
    EXPECT_FALSE(std::filesystem::exists(rig.main.home / "out/mosaic.jpg"));
    EXPECT_FALSE(rig.progress->bShowMosaic.Visible());
    // The main window is usable again.
    EXPECT_FALSE(rig.command->Running());
    rig.progress->bStop.Click();
    EXPECT_FALSE(rig.progress->Visible());
}

TEST(Progress, ClosingTheMainWindowMidRenderStopsAndWaits) {
    ProgressRig rig;
    rig.main->miFullSize.Click();
    rig.main.dialogs.YesNoAnswers.push_back(false);
    EXPECT_FALSE(rig.progress->MainWindowMayClose()); // the user keeps it running
    rig.main.dialogs.YesNoAnswers.push_back(true);
    EXPECT_TRUE(rig.progress->MainWindowMayClose());
    EXPECT_FALSE(rig.command->Running());
    EXPECT_FALSE(rig.progress->Rendering());
}

TEST(Progress, TweaksWriteThroughToTheMainWindow) {
    ProgressRig rig;
    TfmMainMosaic& f = *rig.main;
    rig.main->miFullSize.Click();
    rig.RunToEnd();
    const int repetition = f.tbRepetition.Position();
    rig.progress->bDuplicityPlus.Click(); // more duplicity: the repetition slider goes down
    EXPECT_EQ(f.tbRepetition.Position(), repetition - 1);
    EXPECT_EQ(rig.progress->lDuplicity.Caption(), std::to_string(f.tbRepetition.Max() - f.tbRepetition.Position()));
    const bool force = f.cbColorSpace.Checked();
    rig.progress->cbForceCells.SetChecked(!force);
    EXPECT_EQ(f.cbColorSpace.Checked(), !force);
    rig.progress->cbVariation.SetItemIndex(2);
    EXPECT_EQ(f.cbCellModification.ItemIndex(), 2);
}

TEST(ProgressRules, LabelsTimesAndStrips) {
    EXPECT_EQ(ShortenForLabel(std::string(30, 'a')), std::string(30, 'a'));
    const std::string name = "abcdefghijklmnopqrstuvwxyz01234"; // 31 characters
    EXPECT_EQ(ShortenForLabel(name), "abcdefghijklmn...pqrstuvwxyz01234");
    EXPECT_DOUBLE_EQ(EstimatedSeconds(10, 50), 30);
    EXPECT_DOUBLE_EQ(EstimatedSeconds(10, 0), 0);
    EXPECT_EQ(PreviewStripHeight(100, 7), 14);
    EXPECT_EQ(PreviewStripHeight(100, 500), 1);
    EXPECT_DOUBLE_EQ(ProgressiveRefreshSeconds(89'999'999), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(ProgressiveRefreshSeconds(90'000'000), 1.0);
    EXPECT_DOUBLE_EQ(ProgressiveRefreshSeconds(180'000'000), 2.0);
}

TEST(ProgressRules, NonProgressiveStripsCoverThePreviewOnceInOrder) {
    test::MainMosaicFixture main;
    TfmProgress progress(*main, {});
    progress.PreviewBegin(100, 100, 7, false, "");
    for (int i = 1; i <= 7; ++i) {
        TFastDIB band(300, 42, 24);
        band.Fill(MakePixel(i * 30, 0, 0));
        progress.PreviewStrip(i, band);
    }
    const TFastDIB p = progress.PreviewCopy();
    for (int y = 0; y < 98; ++y) EXPECT_EQ(p.GetPixel(p.Height() - 1 - y, 50), MakePixel((y / 14 + 1) * 30, 0, 0)) << y;
}

TEST(ProgressRules, ProgressiveRefreshIsThrottledButFirstAndLastAlwaysDraw) {
    test::MainMosaicFixture main;
    double now = 0;
    TProgressEnvironment env;
    env.Now = [&now] { return now; };
    TfmProgress progress(*main, env);
    progress.PreviewBegin(40, 40, 4, true, "");
    auto strip = [&](int index, PixelColour c) {
        TFastDIB whole(80, 80, 24);
        whole.Fill(c);
        progress.PreviewStrip(index, whole);
        return progress.PreviewCopy().GetPixel(39, 5); // the top row
    };
    EXPECT_EQ(strip(1, 0x111111), 0x111111u);
    EXPECT_EQ(strip(2, 0x222222), 0x111111u); // too soon
    now += 1;
    EXPECT_EQ(strip(3, 0x333333), 0x333333u);
    EXPECT_EQ(strip(4, 0x444444), 0x444444u); // the last one, however soon
}

} // namespace
} // namespace tess
