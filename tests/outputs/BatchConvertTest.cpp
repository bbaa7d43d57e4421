/*
 * Drives the batch-conversion window without a user: it fills the window's fields, buttons and
 * spin edits, picks a page, presses Start, waits for the background worker, then checks the log,
 * the progress bar and the files written. The fixture writes a 300x200 PNG and a 120x90 JPEG into
 * src. An environment object can stand in for the shell that opens result pages, or stop the run
 * through its per-file hook. The slicing arithmetic, SliceGrid and SliceFileName, is also checked
 * directly.
 */
#include "ZoomTestUtil.h"

#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "windows/tools/fm_BatchConvert.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

using namespace tess;
namespace fs = std::filesystem;

namespace {

// The log lines without their "hh:nn:ss " stamps.
std::vector<std::string> Messages(const TfmBatchConvert& fm) {
    std::vector<std::string> out;
    // Each log line starts with a 9-character "hh:nn:ss " stamp. A line of 9 characters or fewer
    // is kept whole.
    for (const std::string& line : fm.MemoOut.Lines()) out.push_back(line.size() > 9 ? line.substr(9) : line);
    return out;
}

class BatchConvert : public ZoomFolder {
protected:
    void SetUp() override {
        ZoomFolder::SetUp();
        fs::create_directories(dir_ + "/src");
        fs::create_directories(dir_ + "/dst");
        // The third argument is the band height, so both pictures are written in several bands.
        ASSERT_TRUE(WriteImageFileInBands(ZoomPicture(300, 200), dir_ + "/src/one.png", 50));
        ASSERT_TRUE(WriteImageFileInBands(ZoomPicture(120, 90), dir_ + "/src/two.jpg", 30));
    }
    // The page chosen decides the kind of conversion. Pump after the worker ends lets the log and
    // controls show the finished run.
    void Run(TfmBatchConvert& fm, const char* page) {
        fm.Pages().SetActivePageIndex(fm.Pages().PageIndexOf(page));
        fm.bStart.Click();
        fm.WaitForWorker();
        fm.Pump();
    }
};

TEST_F(BatchConvert, MultiresolutionPageMakesEveryPyramidAndOpensThePages) {
    TRecordingShell shell;
    TBatchConvertEnvironment env;
    env.Shell = &shell;
    TfmBatchConvert fm(env);
    fm.eSrc.SetText(dir_ + "/src");
    fm.eDst.SetText(dir_ + "/dst");
    fm.rbOpenZoom.SetChecked(true);
    // Choosing the OpenZoom output disables the Zoomify option.
    EXPECT_FALSE(fm.rbZoomify.Enabled());
    Run(fm, TfmBatchConvert::kZoomPage);
    EXPECT_FALSE(fm.Running());
    EXPECT_EQ(fm.bStart.Caption(), "Start");
    EXPECT_EQ(fm.ProgressBar1.Position(), 100);
    const auto log = Messages(fm);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "Conversion STARTED");
    EXPECT_EQ(log.back(), "Conversion FINISHED");
    // A pyramid's top level is the power of two that covers the larger side: 2^9 = 512 >= 300, and
    // 2^7 = 128 >= 120 for the second picture.
    EXPECT_NE(std::find(log.begin(), log.end(), "Image saved: " + dir_ + "/dst/one/one_files/9/1_0.jpg"), log.end());
    EXPECT_TRUE(fs::exists(dir_ + "/dst/one/one.xml"));
    EXPECT_TRUE(fs::exists(dir_ + "/dst/two/two_files/7/0_0.jpg"));
    const std::vector<std::string> pages{dir_ + "/dst/one/index.htm", dir_ + "/dst/two/index.htm"};
    // Each picture gets its own index.htm, and each of those pages is also handed to the shell to
    // open.
    EXPECT_EQ(fm.ResultPages(), pages);
    EXPECT_EQ(shell.Files, pages);
}

TEST_F(BatchConvert, StartRefusesWhatIsMissing) {
    struct Case {
        const char* page;
        std::string src, dst, message;
    };
    const Case cases[] = {
        {TfmBatchConvert::kLogPage, dir_ + "/src", dir_ + "/dst", "Please select conversion type - select one of tabs"},
        {TfmBatchConvert::kZoomPage, dir_ + "/nowhere/x.png", dir_ + "/dst", "Please select source directory or Image"},
        {TfmBatchConvert::kZoomPage, dir_ + "/src", dir_ + "/nowhere", "Please select destination directory"},
    };
    // Each case must stop at its check before anything is written, so dst stays empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TfmBatchConvert fm;
        fm.eSrc.SetText(c.src);
        fm.eDst.SetText(c.dst);
        Run(fm, c.page);
        EXPECT_EQ(Messages(fm).back(), c.message);
        EXPECT_FALSE(fm.Running());
        EXPECT_TRUE(fs::is_empty(dir_ + "/dst"));
    }
}

TEST_F(BatchConvert, StopEndsTheRunBetweenFiles) {
    TfmBatchConvert* form = nullptr;
    TBatchConvertEnvironment env;
    // The hook sees the index of the file about to start. Index 1 is the second picture, so the
    // stop lands between the two files.
    env.OnFileStart = [&](int index) {
        if (index == 1) form->RequestStop();
    };
    TfmBatchConvert fm(env);
    form = &fm;
    fm.eSrc.SetText(dir_ + "/src");
    fm.eDst.SetText(dir_ + "/dst");
    Run(fm, TfmBatchConvert::kZoomPage);
    EXPECT_EQ(Messages(fm).back(), "Conversion STOPPED");
    EXPECT_TRUE(fs::exists(dir_ + "/dst/one/one.dzi"));
    EXPECT_FALSE(fs::exists(dir_ + "/dst/two"));
    // One of two files done gives 50 percent.
    EXPECT_EQ(fm.ProgressBar1.Position(), 50);
}

TEST_F(BatchConvert, SlicePageCutsPiecesNamedByRowAndColumn) {
    TfmBatchConvert fm;
    fm.eSrc.SetText(dir_ + "/src/one.png");
    fm.eDst.SetText(dir_ + "/dst");
    fm.rbPNG.SetChecked(true);
    // 4 columns by 3 rows gives 12 pieces. The two digits give names like p_one_03-02, where the
    // row comes before the column.
    fm.seColumns.SetValue(4);
    fm.seRows.SetValue(3);
    fm.eSlicePrefix.SetText("p_");
    fm.seSliceDigits.SetValue(2);
    Run(fm, TfmBatchConvert::kSlicePage);
    EXPECT_EQ(Messages(fm).back(), "Conversion FINISHED");
    int pieces = 0;
    for (const auto& e : fs::directory_iterator(dir_ + "/dst")) (void)e, ++pieces;
    EXPECT_EQ(pieces, 12);
    TFastDIB piece, whole = ZoomPicture(300, 200);
    ReadImage(dir_ + "/dst/p_one_03-02.png", piece);
    ASSERT_EQ(piece.Width(), 75);
    // By count, the borders fall at i*200/3 rounded down: 0, 66, 133, 200. Row 3 therefore runs
    // from 133 to 199, and column 2 starts at x 75.
    ASSERT_EQ(piece.Height(), 67); // rows 133..199
    for (int y = 0; y < piece.Height(); ++y)
        ASSERT_EQ(std::memcmp(piece.Line(y), whole.Line(133 + y) + 75 * 3, 75 * 3), 0) << y;
}

TEST(SliceGrid, ByCountAndBySize) {
    // By count, the borders are floor(i*size/count): 10 in 3 gives 0,3,6,10, and 7 in 2 gives
    // 0,3,7.
    const TSliceGrid count = SliceGrid(10, 7, true, 3, 2, 0, 0);
    EXPECT_EQ(count.X, (std::vector<int>{0, 3, 6, 10}));
    EXPECT_EQ(count.Y, (std::vector<int>{0, 3, 7}));
    // By size, the pieces are cut every 4 or 7 pixels and the last one takes what is left: 10
    // gives 0,4,8,10, and 7 fits in one row.
    const TSliceGrid size = SliceGrid(10, 7, false, 0, 0, 4, 7);
    EXPECT_EQ(size.X, (std::vector<int>{0, 4, 8, 10}));
    EXPECT_EQ(size.Y, (std::vector<int>{0, 7}));
    // The name is prefix + name + pattern, with row 3 and column 12 each padded to 3 digits.
    EXPECT_EQ(SliceFileName("a", "b", "_%ROW%-%COLUMN%", 3, 12, 3), "ab_003-012");
}

} // namespace
