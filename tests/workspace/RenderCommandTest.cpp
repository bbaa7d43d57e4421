// The Render command of the main window, driven headless: its checks and questions, a small
// render on the worker thread, sheet series, free target names, the menu's sizes and stopping.
#include "MainMosaicFixture.h"
#include "TestPicture.h"

#include "base/Log.h"
#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageWrite.h"
#include "patterns/PatternDef.h"
#include "windows/main/RenderCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::MainMosaicFixture;

using test::Picture;

// A window ready for a small render: an 80 x 64 source, six plain cell pictures, 10 x 8
// cells of 8 px, the target in the test's folder.
struct SmallRender {
    // fx is declared before f, so the fixture exists when f is bound to its window; members are
    // initialised in declaration order.
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    std::string source = fx.home / "src.bmp";
    std::string target = fx.home / "out/target.png";
    std::vector<std::string> cells;

    SmallRender() {
        // The channel values stay within 0 to 255. For example, x*3 reaches 237 at x 79, and y*4
        // reaches 252 at y 63.
        Picture(source, 80, 64, [](int x, int y) { return MakePixel(x * 3, y * 4, 128); });
        for (int i = 0; i < 6; ++i) {
            cells.push_back(fx.home / ("cells/c" + std::to_string(i) + ".bmp"));
            // Each cell picture's first two channels are fixed by i, so the six pictures differ
            // from one another. Its last channel runs from i*17 up to i*17+15, at most 100.
            Picture(cells.back(), 16, 16, [i](int x, int) { return MakePixel(i * 40, 250 - i * 30, i * 17 + x); });
        }
        f.mFileImages.SetItems(cells);
        f.eSource.SetText(source);
        f.eTarget.SetText(target);
        // 10 by 8 cells of 8 px make an 80 by 64 mosaic, the same size as the source.
        f.eCX.SetText("10");
        f.eCY.SetText("8");
        f.eCW.SetText("8");
        f.eCH.SetText("8");
    }
    // Only Dialogs and Options are filled in. Progress and DontOverwrite keep their defaults
    // unless a test sets them.
    TRenderEnvironment Env() {
        TRenderEnvironment env;
        env.Dialogs = &fx.dialogs;
        env.Options = fx.options.get();
        return env;
    }
};

// Each case breaks one input and starts from the Borders page. Start must fail with exactly that
// case's message, switch to the page that holds the input, and write no target.
TEST(RenderCommand, ChecksEndTheStartWithTheirMessage) {
    struct Case {
        const char* what;
        std::function<void(TfmMainMosaic&)> set;
        const char* message;
        const char* page;
    };
    const Case cases[] = {
        {"no source", [](auto& f) { f.eSource.SetText(""); }, kSelectSourceMessage, TfmMainMosaic::PageSource},
        {"repeat 0", [](auto& f) { f.eMaxCellRepeat.SetText("0"); }, kMaxRepeatMessage, TfmMainMosaic::PageFilling},
        {"repeat text", [](auto& f) { f.eMaxCellRepeat.SetText("many"); }, kMaxRepeatMessage,
         TfmMainMosaic::PageFilling},
        {"repeat too high", [](auto& f) { f.eMaxCellRepeat.SetText("10000001"); }, kMaxRepeatMessage,
         TfmMainMosaic::PageFilling},
        {"no cell images", [](auto& f) { f.mFileImages.SetItems({}); }, kAddCellImagesMessage,
         TfmMainMosaic::PageCells},
        {"no target", [](auto& f) { f.eTarget.SetText(""); }, kTargetNameMessage, TfmMainMosaic::PageOutput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallRender r;
        r.f.ShowPage(TfmMainMosaic::PageBorders);
        c.set(r.f);
        TRenderCommand command(r.f, r.Env());
        EXPECT_FALSE(command.Start(1));
        EXPECT_FALSE(command.Running());
        EXPECT_EQ(r.fx.dialogs.Texts(TScriptedDialogs::Kind::Error), std::vector<std::string>{c.message});
        EXPECT_EQ(r.f.Pages().ActivePageIndex(), r.f.Pages().PageIndexOf(c.page));
        EXPECT_FALSE(test::Exists(r.target));
    }
    // Settings the engine cannot take are refused before anything runs, naming the setting.
    {
        SmallRender r;
        // These settings reach 20000 by 10000 px per side. DefaultYesNo answers every question
        // with Yes, so only the single error can end the start.
        r.f.tbBorderWidth.SetPosition(r.f.tbBorderWidth.Max());
        r.f.cbUseBorders.SetChecked(true);
        r.f.eCW.SetText("10000");
        r.f.eCH.SetText("10000");
        r.f.eCX.SetText("20000");
        r.f.eCY.SetText("20000");
        r.fx.dialogs.DefaultYesNo = true;
        TRenderCommand command(r.f, r.Env());
        EXPECT_FALSE(command.Start(1));
        const auto errors = r.fx.dialogs.Texts(TScriptedDialogs::Kind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_FALSE(test::Exists(r.target));
    }
    // A source is not needed for a mosaic in file-name order, nor with a random source.
    SmallRender r;
    r.f.eSource.SetText("");
    r.f.cbUseRandomSource.SetChecked(true);
    TRenderCommand command(r.f, r.Env());
    EXPECT_TRUE(command.Start(1));
    EXPECT_FALSE(command.Wait().Failed);
}

// A number field that does not hold a whole number in its range is refused by the name the
// window shows for it (not the setting's), with the text the user typed, before any of the
// questions a valid mosaic of that size would ask (2 GB, too few cell images, aspect ratio).
TEST(RenderCommand, NumberFieldsAreRefusedByTheirNameBeforeAnyQuestion) {
    struct Case {
        const char* field;
        std::string text;
        const char* says;
    };
    // The expected texts are compared by find, so a shorter entry checks only the field's name and
    // the quoted input. The 20000-digit case expects the quoted text cut short and ended with
    // "...".
    const Case cases[] = {
        {"eCX", "999999", "Cells across: \"999999\" is not a whole number from 1 to 20000"},
        {"eCX", "abc", "Cells across: \"abc\""},
        {"eCY", "", "Cells down: \"\""},
        {"eCW", "0", "Cell Width: \"0\" is not a whole number from 1 to 10000"},
        {"eCH", "-1", "Cell Height: \"-1\""},
        {"eCW", "1e308", "Cell Width: \"1e308\""},
        {"eCH", std::string(20000, '9'), "Cell Height: \"999999999999999999999999...\""},
    };
    for (const Case& c : cases) {
        // Only the first 12 characters go into the trace, so the 20000-digit text stays out of it.
        SCOPED_TRACE(std::string(c.field) + "=" + c.text.substr(0, 12));
        SmallRender r;
        // Every question would be asked for these sizes.
        r.f.eCX.SetText("20000");
        r.f.eCY.SetText("400");
        r.f.eCW.SetText("100");
        r.f.eCH.SetText("100");
        r.f.eMaxCellRepeat.SetText("1");
        // The field is looked up by its name and used as a TEdit.
        static_cast<TEdit*>(r.f.FindControl(c.field))->SetText(c.text);
        r.fx.dialogs.DefaultYesNo = true;
        TRenderCommand command(r.f, r.Env());
        EXPECT_FALSE(command.Start(1));
        EXPECT_TRUE(r.fx.dialogs.Texts(TScriptedDialogs::Kind::Question).empty());
        const auto errors = r.fx.dialogs.Texts(TScriptedDialogs::Kind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].find("CellCount"), std::string::npos) << errors[0];
        // Focus goes to the refused field, and the Size page is shown.
        EXPECT_EQ(r.f.ActiveControl, r.f.FindControl(c.field));
        EXPECT_EQ(r.f.Pages().ActivePageIndex(), r.f.Pages().PageIndexOf(TfmMainMosaic::PageSize));
        EXPECT_FALSE(test::Exists(r.target));
    }
}

// The window replaces an existing file only when it is a picture that is not one of the
// program's own files, and says why before any work.
TEST(RenderCommand, FilesThatAreNoPicturesOrTheProgramsOwnAreNotReplaced) {
    // The program's own files are a language file, an undo picture and a template, and a .txt file
    // is not a picture. All are refused with their path named and their contents left as "old".
    for (const std::string name : {"German.lng", "notes.txt", "Undo/u_0.mos.jpg", "Template/basic.mot"}) {
        SCOPED_TRACE(name);
        SmallRender r;
        // TESSARION_HOME points at the window's work folder while work lives, so these names lie
        // among the program's own files.
        const test::ScopedEnv work("TESSARION_HOME", r.f.WorkFolder());
        const std::string file = r.f.WorkFolder() + name;
        test::WriteAll(file, "old");
        r.f.eTarget.SetText(file);
        r.fx.dialogs.DefaultYesNo = true;
        TRenderCommand command(r.f, r.Env());
        EXPECT_FALSE(command.Start(1));
        const auto errors = r.fx.dialogs.Texts(TScriptedDialogs::Kind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(file), std::string::npos) << errors[0];
        EXPECT_EQ(test::ReadAll(file), "old");
    }
}

// A source whose data is cut short is refused with the reason when it is chosen, and again
// at Start (the render would show grey blocks where the data is missing).
TEST(RenderCommand, ASourceCutShortIsRefusedWhenChosenAndAtStart) {
    SmallRender r;
    const std::string jpeg = r.fx.home / "photo.jpg";
    // A 64 by 48, 24-bit picture. SetPixel takes the row first.
    TFastDIB photo(64, 48, 24);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) photo.SetPixel(y, x, MakePixel(x * 4, y * 5, (x * y) % 256));
    ASSERT_TRUE(SaveJpeg(photo, 90, jpeg));
    const std::string whole = test::ReadAll(jpeg);
    const std::string cut = r.fx.home / "cut.jpg";
    // Only the first half of a valid JPEG's bytes is kept.
    test::WriteAll(cut, whole.substr(0, whole.size() / 2));
    r.f.ChooseSource(cut);
    auto errors = r.fx.dialogs.Texts(TScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(cut), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("cut short"), std::string::npos) << errors[0];
    r.f.ShowPage(TfmMainMosaic::PageBorders);
    TRenderCommand command(r.f, r.Env());
    EXPECT_FALSE(command.Start(1));
    errors = r.fx.dialogs.Texts(TScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 2u);
    // Start repeats the message given when the source was chosen, word for word, and shows the
    // Source page.
    EXPECT_EQ(errors[1], errors[0]);
    EXPECT_EQ(r.f.Pages().ActivePageIndex(), r.f.Pages().PageIndexOf(TfmMainMosaic::PageSource));
    EXPECT_FALSE(test::Exists(r.target));
    // The whole picture is taken.
    r.f.ChooseSource(jpeg);
    EXPECT_EQ(r.fx.dialogs.Texts(TScriptedDialogs::Kind::Error).size(), 2u);
    // Choosing the whole file adds no error and clears the stored problem.
    EXPECT_TRUE(r.f.SourceProblem().empty());
}

// 1000 by 500 cells of 50 by 40 px make a mosaic of 50000 by 20000 px. Both answers uncheck the
// thumbnail, and only Yes unchecks antialiasing and sets LargeFile.
TEST(RenderCommand, TwoGigabyteQuestion) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        SmallRender r;
        r.f.eCX.SetText("1000");
        r.f.eCY.SetText("500");
        r.f.eCW.SetText("50");
        r.f.eCH.SetText("40");
        r.f.cbGenerateThumbnail.SetChecked(true);
        r.f.cbAntialias.SetChecked(true);
        // With No the start ends at the question with no error. With Yes it goes on to the
        // empty-source check, which adds the one error.
        r.f.eSource.SetText(""); // the next check ends the start after the question
        r.fx.dialogs.YesNoAnswers = {yes};
        TRenderCommand command(r.f, r.Env());
        EXPECT_FALSE(command.Start(1));
        EXPECT_EQ(r.fx.dialogs.Texts(TScriptedDialogs::Kind::Question), std::vector<std::string>{kLargeFileQuestion});
        EXPECT_FALSE(r.f.cbGenerateThumbnail.Checked());
        EXPECT_EQ(command.LargeFile(), yes);
        EXPECT_EQ(r.f.cbAntialias.Checked(), !yes);
        // Yes goes on to the next check.
        EXPECT_EQ(r.fx.dialogs.Texts(TScriptedDialogs::Kind::Error).size(), yes ? 1u : 0u);
    }
    // Cut into two strips, each strip stays below 2 GB: no question.
    SmallRender r;
    r.f.eCX.SetText("1000");
    r.f.eCY.SetText("500");
    r.f.eCW.SetText("50");
    r.f.eCH.SetText("40");
    // seMulti 2 cuts the same mosaic into two strips, and no question is asked.
    r.f.seMulti.SetValue(2);
    r.f.eSource.SetText("");
    TRenderCommand command(r.f, r.Env());
    EXPECT_FALSE(command.Start(1));
    EXPECT_TRUE(r.fx.dialogs.Texts(TScriptedDialogs::Kind::Question).empty());
}

// Each case asks exactly one question and checks the window's state afterwards. A target exists
// only when the render started.
TEST(RenderCommand, QuestionsBeforeTheRender) {
    struct Case {
        const char* what;
        std::function<void(TfmMainMosaic&)> set;
        const char* question;
        bool answer;
        bool starts;
        std::function<bool(TfmMainMosaic&)> after;
    };
    const Case cases[] = {
        {"too few images, No", [](auto& f) { f.eMaxCellRepeat.SetText("2"); }, kLimitedImagesQuestion, false, false,
         [](auto&) { return true; }},
        {"too few images, Yes", [](auto& f) { f.eMaxCellRepeat.SetText("2"); }, kLimitedImagesQuestion, true, true,
         [](auto&) { return true; }},
        {"aspect, No", [](auto& f) { f.eCX.SetText("20"); }, kFixAspectQuestion, false, true,
         [](auto& f) { return f.eCX.Text() == "20"; }},
        {"cell id, No", [](auto& f) { f.cbDisplayCellID.SetChecked(true); }, kCellIdQuestion, false, true,
         [](auto& f) { return !f.cbDisplayCellID.Checked(); }},
        {"cell id, Yes", [](auto& f) { f.cbDisplayCellID.SetChecked(true); }, kCellIdQuestion, true, true,
         [](auto& f) { return f.cbDisplayCellID.Checked(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallRender r;
        c.set(r.f);
        r.fx.dialogs.YesNoAnswers = {c.answer};
        TRenderCommand command(r.f, r.Env());
        EXPECT_EQ(command.Start(1), c.starts);
        // Wait is also called after a refused start, before the target is checked.
        command.Wait();
        EXPECT_EQ(r.fx.dialogs.Texts(TScriptedDialogs::Kind::Question), std::vector<std::string>{c.question});
        EXPECT_TRUE(c.after(r.f));
        EXPECT_EQ(test::Exists(r.target), c.starts);
    }
}

TEST(RenderCommand, RendersOnTheWorkerAndLogsTheRun) {
    SmallRender r;
    // The counters are atomics because the callbacks run on the worker thread while the test
    // thread reads them.
    struct Watch : IRenderProgress {
        std::atomic<int> last{-1}, sheets{0}, done{0};
        void SheetStarted(int, int) override { ++sheets; }
        void Progress(int p) override { last = p; }
        void WorkerDone() override { ++done; }
    } watch;
    TRenderEnvironment env = r.Env();
    env.Progress = &watch;
    TLogCapture log;
    TRenderCommand command(r.f, env);
    ASSERT_TRUE(command.Start(1));
    // Read right after Start and before Wait: the button is disabled while the run is going.
    EXPECT_FALSE(r.f.sbShowMosaic.Enabled()); // until the run is over
    const TRenderResult& result = command.Wait();
    EXPECT_TRUE(r.f.sbShowMosaic.Enabled());
    EXPECT_FALSE(result.Failed) << result.Error;
    EXPECT_FALSE(result.Stopped);
    EXPECT_EQ(result.Targets, std::vector<std::string>{r.target});
    EXPECT_TRUE(test::Exists(r.target));
    // The elapsed time is kept as an eight-character text.
    EXPECT_EQ(result.Elapsed.size(), 8u);
    EXPECT_EQ(watch.last.load(), 100);
    EXPECT_EQ(watch.sheets.load(), 1);
    EXPECT_EQ(watch.done.load(), 1);
    EXPECT_EQ(command.LastRenderedImage(), r.target);
    // The run's lines, in order.
    std::vector<std::string> lines;
    for (const std::string& l : log.lines)
        if (l == "----------------------------" || l.rfind("Start ", 0) == 0 || l.rfind("SrcImg ", 0) == 0 ||
            l.rfind("Finished ", 0) == 0)
            lines.push_back(l.substr(0, l.find(' ')));
    EXPECT_EQ(lines, (std::vector<std::string>{"----------------------------", "Start", "SrcImg", "Finished"}));
    EXPECT_TRUE(log.Has("SrcImg " + r.source));
}

TEST(RenderCommand, SheetSeriesAndFreeNames) {
    SmallRender r;
    // Six images, four cells a sheet, every image once: two sheets.
    r.f.rgCellFillingType.SetItemIndex(2);
    r.f.cbGenerateThumbnail.SetChecked(true);
    r.f.eMaxCellRepeat.SetText("1");
    r.f.eCX.SetText("2");
    r.f.eCY.SetText("2");
    TRenderCommand command(r.f, r.Env());
    ASSERT_TRUE(command.Start(1));
    const TRenderResult& result = command.Wait();
    EXPECT_FALSE(result.Failed) << result.Error;
    EXPECT_EQ(result.Sheets, 2);
    // The second sheet's file adds "_2" before the extension.
    const std::string second = r.fx.home / "out/target_2.png";
    EXPECT_EQ(result.Targets, (std::vector<std::string>{r.target, second}));
    EXPECT_TRUE(test::Exists(second));

    // "Don't overwrite": the existing target is kept, the new one gets a number.
    SmallRender again;
    test::WriteAll(again.target, "keep me");
    TRenderEnvironment env = again.Env();
    // With DontOverwrite, the existing target stays "keep me". The render goes to target_0001.png,
    // and eTarget is changed to that name.
    env.DontOverwrite = true;
    TRenderCommand keep(again.f, env);
    ASSERT_TRUE(keep.Start(1));
    const TRenderResult& kept = keep.Wait();
    const std::string numbered = again.fx.home / "out/target_0001.png";
    EXPECT_EQ(kept.Targets, std::vector<std::string>{numbered});
    EXPECT_EQ(again.f.eTarget.Text(), numbered);
    EXPECT_EQ(test::ReadAll(again.target), "keep me");
    EXPECT_TRUE(test::Exists(numbered));
}

TEST(RenderCommand, MenuSizes) {
    struct Case {
        const char* item;
        bool fastBefore;
        int divisor;
        bool fastAfter;
    };
    // Half, quarter and eighth size turn fast rendering on. Full size turns it off. Sixteenth size
    // leaves it as it was, as its two cases show.
    const Case cases[] = {
        {"miFullSize", true, 1, false}, {"miFastRender", false, 1, true}, {"miHalfSize", false, 2, true},
        {"miQuarterSize", false, 4, true}, {"miEighthSize", false, 8, true}, {"miSixteenthSize", false, 16, false},
        {"miSixteenthSize", true, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        SmallRender r;
        r.f.cbFastRender.SetChecked(c.fastBefore);
        TRenderCommand command(r.f, r.Env());
        command.WireMenu();
        r.f.Menu.Find(c.item)->Click();
        command.Wait();
        EXPECT_EQ(command.PreviewDivisor(), c.divisor);
        EXPECT_EQ(r.f.PreviewDivisor(), c.divisor);
        EXPECT_EQ(r.f.cbFastRender.Checked(), c.fastAfter);
        // A preview goes to its own file beside the target.
        EXPECT_TRUE(test::Exists(c.divisor > 1 ? PreviewFileName(r.target) : r.target));
        EXPECT_EQ(test::Exists(r.target), c.divisor == 1);
        EXPECT_EQ(command.PlannedTarget(), c.divisor > 1 ? PreviewFileName(r.target) : r.target);
    }
}

TEST(RenderCommand, APreviewNeverReplacesTheFullSizeResult) {
    SmallRender r;
    TRenderCommand command(r.f, r.Env());
    command.WireMenu();
    r.f.miFullSize.Click();
    command.Wait();
    const std::string full = test::ReadAll(r.target);
    ASSERT_FALSE(full.empty());
    r.f.miQuarterSize.Click();
    command.Wait();
    // The target's bytes after the quarter-size run match the full render.
    EXPECT_EQ(test::ReadAll(r.target), full);
    EXPECT_TRUE(test::Exists(PreviewFileName(r.target)));
    const struct {
        const char* target;
        const char* preview;
    } names[] = {{"/a/my.photos/mosaic.jpg", "/a/my.photos/mosaic_preview.jpg"},
                 {"/a/my.photos/mosaic", "/a/my.photos/mosaic_preview"},
                 {"out/.hidden", "out/.hidden_preview"},
                 {"C:\\my.photos\\mosaic", "C:\\my.photos\\mosaic_preview"},
                 {"m.tif", "m_preview.tif"}};
    for (const auto& n : names) EXPECT_EQ(PreviewFileName(n.target), n.preview);
}

TEST(RenderCommand, StopEndsTheRunAsStopped) {
    SmallRender r;
    struct StopAtOnce : IRenderProgress {
        TRenderCommand* Command = nullptr;
        void Progress(int p) override {
            // Stops on the first progress report of at least 1. Stop is called from the worker
            // thread that reports progress.
            if (p >= 1) Command->Stop();
        }
    } stopper;
    TRenderEnvironment env = r.Env();
    env.Progress = &stopper;
    TLogCapture log;
    TRenderCommand command(r.f, env);
    stopper.Command = &command;
    ASSERT_TRUE(command.Start(1));
    const TRenderResult& result = command.Wait();
    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.Targets.empty());
    // "Stoped " is matched as the log writes it.
    EXPECT_TRUE(log.Has("Stoped "));
    EXPECT_FALSE(log.Has("Finished "));
    EXPECT_TRUE(command.LastRenderedImage().empty());
}

TEST(RenderCommand, PatternPeriodRoundsTheCellCountsUp) {
    SmallRender r;
    TPatternDefinition def;
    def.Roots.push_back(MakePatternNode(pkLineGroup));
    // MultiX 3 and MultiY 5 round the counts up to multiples: 10 across becomes 12, and 8 down
    // becomes 10.
    def.MultiX = 3;
    def.MultiY = 5;
    const std::string pattern = r.fx.home / "Pat/Three.mpd";
    std::filesystem::create_directories(r.fx.home / "Pat");
    ASSERT_TRUE(SavePatternFile(pattern, def));
    r.f.lPatternName.SetCaption(pattern);
    r.f.eSource.SetText("");
    r.f.cbUseRandomSource.SetChecked(true);
    r.f.eTarget.SetText(""); // ends the start after the rounding
    TRenderCommand command(r.f, r.Env());
    EXPECT_FALSE(command.Start(1));
    // The target check comes before the rounding: nothing changed yet.
    EXPECT_EQ(r.f.eCX.Text(), "10");
    r.f.eTarget.SetText(r.target);
    // Yes answers every question the rounded size might raise, so the run goes on to change the
    // counts.
    r.fx.dialogs.DefaultYesNo = true;
    command.Start(1);
    command.Wait();
    EXPECT_EQ(r.f.eCX.Text(), "12");
    EXPECT_EQ(r.f.eCY.Text(), "10");
}

} // namespace
} // namespace tess
