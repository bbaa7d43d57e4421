// The window "Batch conversion": cuts a picture, or every picture of a folder, into a zoomable
// tile pyramid with its viewer page (page "Multiresolution"), or into pieces (page "Slice
// image"). "Start" runs the job on a worker thread and becomes "Stop"; the page "Process
// information" shows the log, the gauge counts the source files.
//
// Threads: the worker only stores log lines and the count of files done, under a lock, and
// calls Wake; Pump() moves them into the controls on the window thread. The desktop makes Wake
// post a queued Pump(); tests call Pump() themselves.
#pragma once

#include "imaging/FastDIB.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/ProgressBar.h"
#include "ui/DesktopShell.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tess {

struct TBatchConvertEnvironment {
    IDesktopShell* Shell = nullptr;               // opens the pages; none: nothing is opened
    std::function<void()> Wake;                   // from the worker: call Pump() on the window thread soon
    std::function<void(int index)> OnFileStart;   // on the worker, before each source file (tests)
    int Threads = 0;                              // tile encoding threads (0: one per core)
};

// How a picture of width x height is cut: the pieces' columns (x offsets, count + 1 values)
// and rows (y offsets), by count or by piece size (the last piece the rest).
struct TSliceGrid {
    std::vector<int> X, Y;
};
TSliceGrid SliceGrid(int width, int height, bool byCount, int columns, int rows, int pieceWidth, int pieceHeight);
// prefix + name + postfix, "%ROW%" and "%COLUMN%" replaced by the numbers padded to `digits`.
std::string SliceFileName(const std::string& prefix, const std::string& name, const std::string& postfix, int row,
                          int column, int digits);

class TfmBatchConvert : public TForm {
public:
    explicit TfmBatchConvert(TBatchConvertEnvironment env = {});
    ~TfmBatchConvert() override;

    // ---- Window thread ------------------------------------------------------------------------
    void Pump();
    bool Running() const { return running_; }
    // Waits for the worker to end (the program's closing and tests); Pump() afterwards.
    void WaitForWorker();
    // Asks the running job to stop after its current tile (what "Stop" does); any thread.
    void RequestStop() { stop_ = true; }
    // The pages written by the last run.
    const std::vector<std::string>& ResultPages() const { return pages_; }

    // ---- Controls ----------------------------------------------------------------------------
    TEdit eSrc{"eSrc"};
    TEdit eDst{"eDst"};
    TRadioButton rbJPG{"rbJPG"};
    TRadioButton rbPNG{"rbPNG"};
    TTrackBar tbJpeg{"tbJpeg"};
    TCheckBox cbOver{"cbOver"};

    TRadioButton rbDeepZoom{"rbDeepZoom"};
    TRadioButton rbOpenZoom{"rbOpenZoom"};
    TRadioButton rbZoomify{"rbZoomify"};
    TCheckBox cbOpenZoomOpen{"cbOpenZoomOpen"};
    TTrackBar tbZoomCellSize{"tbZoomCellSize"};
    TComboBox cbZoomSize{"cbZoomSize"};
    TColorPanel pBackColor{"pBackColor"};
    TColorPanel pBackColor2{"pBackColor2"};

    TRadioButton rbSliceByCount{"rbSliceByCount"};
    TRadioButton rbSliceBySize{"rbSliceBySize"};
    TSpinEdit seColumns{"seColumns"};
    TSpinEdit seRows{"seRows"};
    TSpinEdit sePixelColumn{"sePixelColumn"};
    TSpinEdit sePixelRow{"sePixelRow"};
    TEdit eSlicePrefix{"eSlicePrefix"};
    TEdit eSlicePosftix{"eSlicePosftix"};
    TSpinEdit seSliceDigits{"seSliceDigits"};
    TCheckBox cbSliceStretch{"cbSliceStretch"};

    TMemo MemoOut{"MemoOut"};
    TButton bStart{"bStart"};
    TProgressBar ProgressBar1{"ProgressBar1"};

    static constexpr const char* kZoomPage = "Multiresolution";
    static constexpr const char* kSlicePage = "Slice image";
    static constexpr const char* kLogPage = "Process information";

private:
    struct TJob;
    void StartClick();
    void Begin();
    void RunJob(const TJob& job); // on the worker
    void Post(const std::string& message);
    void Finished(int filesDone, bool stopped);
    void SliceFile(const TJob& job, const std::string& file);
    void AddLine(const std::string& line);

    TBatchConvertEnvironment env_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
    std::vector<std::string> pages_;
    bool openPages_ = false;

    // Filled by the worker, emptied by Pump.
    std::mutex mu_;
    std::vector<std::string> lines_;
    std::vector<std::string> donePages_;
    int filesDone_ = 0, fileCount_ = 0;
    bool workerEnded_ = false;
};

} // namespace tess
