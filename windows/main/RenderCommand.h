// The main window's Render command: the sizes of its Render menu, the checks and questions
// before a render, the series of sheets, the run on a worker thread and the steps after it.
//
// The desktop, the command line and tests run the same command; they differ only in who
// answers the questions (IDialogs) and who watches the run (IRenderProgress).
//
// Threads: Start() runs the checks and reads every control on the calling (window) thread,
// then the render runs on a worker thread, which touches no control. When the worker is done
// it tells the observer; the window thread then calls Complete() (Wait() does both), which
// puts the results back into the window.
#pragma once

#include "engine/library/U_ImageL.h"
#include "windows/main/MosaicDerivation.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tess {

class IDialogs;
class TFastDIB;
class IMosaicHost;
class TFillingGrid;
class TMosaic;
class TfmMainMosaic;
class TfmOptions;

// ---- The rules of a start, on plain values ---------------------------------------------------

// The size calculation's estimate of the target file in KB, in 64 bits so that no target is
// too large to be noticed; empty or 0 fields count as 1.
std::int64_t EstimateTargetKB(int cellsX, int cellsY, int cellWidth, int cellHeight);
// A file (or each strip of it) above 2 GB: the question must be asked.
bool ExceedsTwoGigabytes(std::int64_t estimateKB, int stripCount);

// Messages and questions of a start, as the user reads them.
inline constexpr const char* kLargeFileQuestion =
    "Your mosaic is greater than 2GB, do you want to continue render ?\r\nResult file may be corrupted or unreadable.";
inline constexpr const char* kSelectSourceMessage = "Select source image or check random source image";
inline constexpr const char* kMaxRepeatMessage = "Please set max cell image repetition parameter";
inline constexpr const char* kAddCellImagesMessage = "Please add cell images";
inline constexpr const char* kLimitedImagesQuestion =
    "Number of cell images is limited. Some parts of mosaic may be blank.\r\nDo you want to continue?";
inline constexpr const char* kTargetNameMessage = "Please insert target mosaic image name";
inline constexpr const char* kFixAspectQuestion =
    "Try to fix aspect ratio of target Mosaic Image?\r\n\r\n If you click Yes, mosaic aspect ratio will be fixed\r\n"
    " to source image aspect ratio.\r\n If you render tile mosaic, click No to avoid change mosaic dimensions.";
inline constexpr const char* kHtmlThumbnailQuestion = "Do you really want to create HTML thumbnail?";
inline constexpr const char* kCellIdQuestion =
    "Minimal size for display cell ID is 20 pixels, do you want really display cell ID?";

// The count raised to the next multiple of the pattern's period (a period below 2: as it is).
int RoundUpToPeriod(int count, int period);

// Sheets of a series: enough to use every file once, at least 1 and at most 500.
int SheetCount(std::int64_t cellImageFiles, std::int64_t cellsPerSheet);
// Sheet 1 keeps the name; sheet i gets "_i" before the extension (target.jpg, target_2.jpg).
std::string SheetFileName(const std::string& target, int sheet);
// A preview (a render made 2 to 16 times smaller) is written beside the target as
// "<stem>_preview<ext>", so it never replaces a full-size result.
std::string PreviewFileName(const std::string& target);
// "Don't overwrite existing files": the first of name_0001.ext ... name_99999.ext, counting on
// from `lastNumber` (updated), for which `taken` is false. The name itself when no number is
// free.
std::string FreeTargetName(const std::string& target, int& lastNumber,
                           const std::function<bool(const std::string&)>& taken);

// Seconds as "HH:NN:SS".
std::string ElapsedText(double seconds);

// ---- The command -----------------------------------------------------------------------------

// Watches a render. Every call but the last comes from the worker thread.
class IRenderProgress {
public:
    virtual ~IRenderProgress() = default;
    // Sheet `sheet` (from 1) of `sheets` starts.
    virtual void SheetStarted(int sheet, int sheets) { (void)sheet, (void)sheets; }
    // The engine's position 0..100 of the current sheet. (TRenderCommand::Stop may be called
    // from here.)
    virtual void Progress(int position) { (void)position; }
    // The worker is done; the window thread should now call TRenderCommand::Complete().
    virtual void WorkerDone() {}
};

// The undo history's side of a render (UndoCommands.h). Every call comes on the window thread.
class IRenderHistory {
public:
    virtual ~IRenderHistory() = default;
    // The checks passed and the render is about to run: the window's state is recorded.
    virtual void RenderStarting() = 0;
    // The render assembled its target: a small picture of it.
    virtual void RenderPicture(const TFastDIB& picture) = 0;
    // The text of the used cell images list the render wrote.
    virtual void RenderCellUsage(const std::string& text) = 0;
    // A movie sequence is about to render its first frame: that state is recorded once; the
    // sequence's frames then record nothing (no picture, no cell usage) until the next
    // ordinary render starts.
    virtual void SequenceStarting() {}
};

struct TRenderResult {
    bool Started = false;   // the checks let the render start
    bool Stopped = false;
    bool Failed = false;    // a sheet raised an error (its text below); the series ended
    std::string Error;
    std::vector<std::string> Targets; // the files the sheets wrote
    // Cell images that could not be read (damaged, no picture, not there) and were left out,
    // of how many were given (the last sheet's).
    std::vector<TUnreadableFile> UnreadableCellImages;
    int CellImageFilesTried = 0;
    int Sheets = 0;         // sheets run
    double Seconds = 0;
    std::string Elapsed;    // "HH:NN:SS"
};

// What the command needs besides the window.
struct TRenderEnvironment {
    IDialogs* Dialogs = nullptr;
    TFillingGrid* Grid = nullptr;           // the filling grid the render fills by
    const TfmOptions* Options = nullptr;    // image I/O, drawing cache, in-memory render, seed
    IRenderProgress* Progress = nullptr;
    IMosaicHost* Host = nullptr;
    // The text and ASCII windows' values, the movie settings: filled in by their owners.
    std::function<void(TDerivationInputs&)> CompleteInputs;
    // Runs on the worker thread after the derivation, before Execute (the command line's
    // --set and its thread count; tests' small changes).
    std::function<void(TMosaic&)> BeforeExecute;
    // "Don't overwrite existing files": an existing target gets a numbered free name instead.
    bool DontOverwrite = false;
    // The output of the mosaic type "HTML ASCII Art", which the Render menu runs instead of a
    // render (none: the menu renders).
    std::function<void()> HtmlAsciiArt;
    // The movie window is rendering a frame (its own checks apply). Its renders record no
    // undo step: the movie window decides.
    bool Movie = false;
    // The undo history (none: nothing is recorded).
    IRenderHistory* History = nullptr;
    // The picture of a finished render for the history (the progress window's preview); when
    // empty the first target file is read, shrunk to fit kHistoryPictureWidth x Height.
    std::function<TFastDIB()> ResultPicture;
};
inline constexpr int kHistoryPictureWidth = 480;
inline constexpr int kHistoryPictureHeight = 320;

// Opens a filling grid file into the window's grid as the grid editor's Open does: a file of
// another size asks whether to change the grid's size (Yes: eCX and eCY take the file's). The
// reason when the file is not a valid grid or the question was answered No.
std::optional<std::string> OpenFillingGrid(TfmMainMosaic& form, const std::string& path, IDialogs& dialogs);

class TRenderCommand {
public:
    TRenderCommand(TfmMainMosaic& form, TRenderEnvironment env);
    ~TRenderCommand();
    TRenderCommand(const TRenderCommand&) = delete;
    TRenderCommand& operator=(const TRenderCommand&) = delete;

    // Points the window's Render menu entries at this command.
    void WireMenu();

    // The checks and questions, then the render on the worker thread. False when a check
    // ended the start (or a render is running).
    bool Start(int previewDivisor);
    bool Running() const { return running_.load(); }
    // Asks the running sheet to stop; the series ends with it.
    void Stop();
    // Waits for the worker, then Complete(). The result of the last render.
    const TRenderResult& Wait();
    // The steps after a run that touch the window; on the window thread, once per run.
    void Complete();
    const TRenderResult& Result() const { return result_; }

    // The large-file flag of the last start (the 2 GB question answered Yes).
    bool LargeFile() const { return largeFile_; }
    // The target of the last finished render: the "Last rendered image" background.
    const std::string& LastRenderedImage() const { return lastRendered_; }
    // The preview divisor of the last start.
    int PreviewDivisor() const { return divisor_; }
    // The file the last start renders into: the target, or its preview's name.
    const std::string& PlannedTarget() const { return plannedTarget_; }

private:
    bool Checks();
    void RunSheets();

    TfmMainMosaic& form_;
    TRenderEnvironment env_;
    std::thread worker_;
    std::atomic<bool> running_{false};
    bool completed_ = true;
    bool largeFile_ = false;
    int divisor_ = 1;
    int lastFreeNumber_ = 1;
    std::string lastRendered_;
    std::string plannedTarget_;
    int savedJpegQuality_ = -1;

    // Made on the window thread for the worker.
    struct TPlan;
    std::unique_ptr<TPlan> plan_;
    std::mutex mutex_;
    TMosaic* current_ = nullptr; // the sheet running, under mutex_
    std::atomic<bool> stopRequested_{false};
    TRenderResult result_;
    std::string cellUsage_; // the used cell images text of the run, under mutex_
};

} // namespace tess
