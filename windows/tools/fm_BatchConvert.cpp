/*
 * Converts a source image or folder either into zoom pyramids or into slices, on a worker thread.
 * Begin validates the folders and copies every control into a TJob, then starts RunJob with it.
 * The worker reports only through fields guarded by mu_ (queued log lines, finished pages, the
 * file counters, the end flag) and calls env_.Wake. Pump, on the window thread, drains those
 * fields into the memo and progress bar; once the worker has ended it joins it, restores "Start"
 * and may open the pages. stop_ is shared: the button's second click and the destructor set it,
 * and the worker and the zoom maker poll it.
 */
#include "windows/tools/fm_BatchConvert.h"

#include "base/Log.h"
#include "imaging/ImageRead.h"
#include "imaging/Resize.h"
#include "outputs/ZoomExport.h"
#include "base/TimeStamp.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace tess {

namespace fs = std::filesystem;

namespace {

// Left-pads with zeros to at least `digits`: Padded(7, 3) gives "007", while 1234 stays "1234".
std::string Padded(int n, int digits) {
    std::string s = std::to_string(n);
    if (int(s.size()) < digits) s.insert(0, std::size_t(digits) - s.size(), '0');
    return s;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    // Searching resumes after the inserted text, so a replacement that contains `what` is not
    // replaced again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

// X and Y are cut positions from 0 to the size inclusive, so piece i spans out[i] to out[i+1]. By
// count, n is clamped to 1..size and the cuts are size*i/n in 64 bits: width 10 with 3 columns
// gives 0, 3, 6, 10. By size, the cuts fall every piece and end at the size: width 10 with pieces
// of 4 gives 0, 4, 8, 10, so the last piece is narrower.
TSliceGrid SliceGrid(int width, int height, bool byCount, int columns, int rows, int pieceWidth, int pieceHeight) {
    TSliceGrid g;
    auto cut = [&](int size, bool count, int n, int piece, std::vector<int>& out) {
        if (count) {
            n = std::clamp(n, 1, std::max(1, size));
            for (int i = 0; i <= n; ++i) out.push_back(int(std::int64_t(size) * i / n));
        } else {
            piece = std::max(1, piece);
            for (int x = 0; x < size; x += piece) out.push_back(x);
            out.push_back(size);
        }
    };
    cut(width, byCount, columns, pieceWidth, g.X);
    cut(height, byCount, rows, pieceHeight, g.Y);
    return g;
}

// Only the postfix takes %ROW% and %COLUMN%. For example, prefix "a_", name "pic", postfix
// "_%ROW%-%COLUMN%", row 2, column 11 and 3 digits give "a_pic_002-011".
std::string SliceFileName(const std::string& prefix, const std::string& name, const std::string& postfix, int row,
                          int column, int digits) {
    std::string tail = postfix;
    ReplaceAll(tail, "%ROW%", Padded(row, digits));
    ReplaceAll(tail, "%COLUMN%", Padded(column, digits));
    return prefix + name + tail;
}

// A snapshot of the window's controls, taken in Begin, so the worker reads no control.
struct TfmBatchConvert::TJob {
    bool Slice = false;
    std::vector<std::string> Files;
    std::string Destination;
    TZoomOptions Zoom;
    TZoomPageOptions Page;
    bool SliceByCount = true;
    int Columns = 5, Rows = 5, PieceWidth = 50, PieceHeight = 50, Digits = 3;
    std::string Prefix, Postfix;
    bool Stretch = false;
};

TfmBatchConvert::TfmBatchConvert(TBatchConvertEnvironment env) : TForm("fmBatchConvert"), env_(std::move(env)) {
    SetCaption("Batch conversion");
    auto place = [this](TControl& c, const std::string& caption, const char* page, const char* group, int row = -1) {
        if (!caption.empty()) c.SetCaption(caption);
        // A null page or group is passed as an empty name.
        Add(c, {page ? page : "", group ? group : "", row, 0});
    };
    place(eSrc, "Source directory or Image", kZoomPage, "Files");
    place(eDst, "Destination directory", kZoomPage, "Files");
    place(rbJPG, "JPEG", kZoomPage, "Output", 0);
    place(rbPNG, "PNG", kZoomPage, "Output", 0);
    place(tbJpeg, "Jpeg compression", kZoomPage, "Output");
    place(cbOver, "Overwrite files (NO WARNING!)", kZoomPage, "Output");
    place(rbDeepZoom, "Deep Zoom", kZoomPage, "Format", 0);
    place(rbOpenZoom, "OpenZoom", kZoomPage, "Format", 0);
    place(rbZoomify, "Zoomify", kZoomPage, "Format", 0);
    place(tbZoomCellSize, "tile size", kZoomPage, "Format");
    place(cbZoomSize, "Zoom view size", kZoomPage, "Viewer");
    place(pBackColor, "Zoom background", kZoomPage, "Viewer", 1);
    place(pBackColor2, "Page background", kZoomPage, "Viewer", 1);
    place(cbOpenZoomOpen, "Open result in web browser", kZoomPage, "Viewer");

    place(rbSliceByCount, "Slice by number of columns and rows", kSlicePage, "Pieces");
    place(seColumns, "Columns", kSlicePage, "Pieces", 0);
    place(seRows, "Rows", kSlicePage, "Pieces", 0);
    place(rbSliceBySize, "Slice by size of piece in pixels", kSlicePage, "Pieces");
    place(sePixelColumn, "Width", kSlicePage, "Pieces", 1);
    place(sePixelRow, "Height", kSlicePage, "Pieces", 1);
    place(eSlicePrefix, "Prefix", kSlicePage, "Names");
    place(eSlicePosftix, "Postfix", kSlicePage, "Names");
    place(seSliceDigits, "digits", kSlicePage, "Names");
    place(cbSliceStretch, "Stretch Source image -> the same size of slices", kSlicePage, "Names");

    place(MemoOut, "", kLogPage, nullptr);
    place(ProgressBar1, "", nullptr, nullptr);
    place(bStart, "Start", nullptr, nullptr);

    rbJPG.SetChecked(true);
    tbJpeg.SetRange(1, 100);
    tbJpeg.SetPosition(95);
    rbDeepZoom.SetChecked(true);
    // Begin maps only OpenZoom and DeepZoom, so this choice stays disabled.
    rbZoomify.SetEnabled(false);
    cbOpenZoomOpen.SetChecked(true);
    tbZoomCellSize.SetRange(64, 512);
    tbZoomCellSize.SetPosition(256);
    tbZoomCellSize.ValueSuffix = " px";
    cbZoomSize.SetItems(ZoomViewSizes());
    cbZoomSize.SetItemIndex(kDefaultZoomViewSize);
    pBackColor.SetColor(0);
    pBackColor2.SetColor(0);
    rbSliceByCount.SetChecked(true);
    seColumns.SetRange(1, 1000);
    seColumns.SetValue(5);
    seRows.SetRange(1, 1000);
    seRows.SetValue(5);
    sePixelColumn.SetRange(1, 100000);
    sePixelColumn.SetValue(50);
    sePixelRow.SetRange(1, 100000);
    sePixelRow.SetValue(50);
    eSlicePosftix.SetText("_%ROW%-%COLUMN%");
    seSliceDigits.SetRange(1, 9);
    seSliceDigits.SetValue(3);
    MemoOut.SetReadOnly(true);
    bStart.OnClick = [this] { StartClick(); };
}

TfmBatchConvert::~TfmBatchConvert() {
    // The worker's lambdas use `this`, so the worker is told to stop and joined before the members
    // go.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

void TfmBatchConvert::AddLine(const std::string& line) {
    // The memo has no append, so the whole line list is read and set again.
    std::vector<std::string> lines = MemoOut.Lines();
    lines.push_back(line);
    MemoOut.SetLines(lines);
}

void TfmBatchConvert::StartClick() {
    // While a job runs the button reads "Stop", so a second click asks the worker to stop rather
    // than start another job.
    if (running_) {
        RequestStop();
        return;
    }
    Begin();
}

void TfmBatchConvert::Begin() {
    MemoOut.SetLines({});
    pages_.clear();
    ProgressBar1.SetPosition(0);
    const int active = Pages().ActivePageIndex();
    // The conversion type is the active tab; an index outside the pages gives "" and the job is
    // refused.
    const std::string page = active >= 0 && active < int(Pages().Pages().size()) ? Pages().Pages()[std::size_t(active)] : "";
    auto say = [this](const std::string& m) { AddLine(LocalTimeText("%H:%M:%S") + " " + m); };
    if (page != kZoomPage && page != kSlicePage) {
        say("Please select conversion type - select one of tabs");
        return;
    }
    say("Conversion STARTED");
    std::error_code ec;
    const std::string src = eSrc.Text(), dst = eDst.Text();
    // The source may be a folder or a file; a bare file name has an empty parent and is checked as
    // ".".
    const fs::path srcFolder = fs::is_directory(src, ec) ? fs::path(src) : fs::path(src).parent_path();
    if (src.empty() || !fs::is_directory(srcFolder.empty() ? "." : srcFolder, ec)) {
        say("Please select source directory or Image");
        return;
    }
    if (dst.empty() || !fs::is_directory(dst, ec)) {
        say("Please select destination directory");
        return;
    }
    TJob job;
    job.Slice = page == kSlicePage;
    job.Files = ZoomSourceFiles(src);
    job.Destination = dst;
    job.Zoom.Format = rbOpenZoom.Checked() ? TZoomFormat::OpenZoom : TZoomFormat::DeepZoom;
    job.Zoom.TileSize = tbZoomCellSize.Position();
    job.Zoom.Png = rbPNG.Checked();
    job.Zoom.Quality = tbJpeg.Position();
    job.Zoom.Overwrite = cbOver.Checked();
    job.Zoom.Threads = env_.Threads;
    // The zoom maker gets the stop flag itself, so it can stop partway through one file.
    job.Zoom.Stop = &stop_;
    job.Zoom.Log = [this](const std::string& line) { Post(line); };
    job.Page.ViewSize = cbZoomSize.ItemIndex();
    job.Page.ZoomBackground = pBackColor.Color();
    job.Page.PageBackground = pBackColor2.Color();
    job.SliceByCount = rbSliceByCount.Checked();
    job.Columns = seColumns.Value();
    job.Rows = seRows.Value();
    job.PieceWidth = sePixelColumn.Value();
    job.PieceHeight = sePixelRow.Value();
    job.Digits = seSliceDigits.Value();
    job.Prefix = eSlicePrefix.Text();
    job.Postfix = eSlicePosftix.Text();
    job.Stretch = cbSliceStretch.Checked();
    // Pages are opened only for zoom output, never for slices.
    openPages_ = cbOpenZoomOpen.Checked() && !job.Slice;

    {
        // The shared fields are reset under the lock before the worker exists, so Pump cannot see
        // the last job's end flag.
        std::lock_guard lock(mu_);
        lines_.clear();
        donePages_.clear();
        filesDone_ = 0;
        fileCount_ = int(job.Files.size());
        workerEnded_ = false;
    }
    stop_ = false;
    running_ = true;
    bStart.SetCaption("Stop");
    // Assigning to a std::thread that is still joinable terminates the program, so any earlier
    // worker is joined first.
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([this, job = std::move(job)] { RunJob(job); });
}

// Queues a time-stamped line for the window thread; Wake asks for a Pump soon.
void TfmBatchConvert::Post(const std::string& message) {
    {
        std::lock_guard lock(mu_);
        lines_.push_back(LocalTimeText("%H:%M:%S") + " " + message);
    }
    if (env_.Wake) env_.Wake();
}

void TfmBatchConvert::RunJob(const TJob& job) {
    int done = 0;
    // Stop is checked before each file and again after the OnFileStart callback, so a stop during
    // that callback skips the file.
    for (std::size_t i = 0; i < job.Files.size() && !stop_; ++i) {
        if (env_.OnFileStart) env_.OnFileStart(int(i));
        if (stop_) break;
        const std::string& file = job.Files[i];
        try {
            if (job.Slice) {
                SliceFile(job, file);
            } else {
                const TZoomResult r = MakeZoomForFile(file, job.Destination, job.Zoom, &job.Page);
                if (!r.Error.empty()) Post("ERROR " + file + ": " + r.Error);
                if (r.Made && !r.Page.empty()) {
                    std::lock_guard lock(mu_);
                    donePages_.push_back(r.Page);
                }
            }
        } catch (const std::exception& e) {
            // One file's failure ends that file; the others still come.
            Post("ERROR " + file + ": " + e.what());
        }
        // A file counts as done whether it succeeded, failed or was skipped, so the progress bar
        // always reaches 100 %.
        ++done;
        {
            std::lock_guard lock(mu_);
            filesDone_ = done;
        }
        if (env_.Wake) env_.Wake();
    }
    // The last line is queued before workerEnded_ is set, so the Pump that sees the end has
    // already drained it or drains it then.
    Post(stop_ ? "Conversion STOPPED" : "Conversion FINISHED");
    {
        std::lock_guard lock(mu_);
        workerEnded_ = true;
    }
    if (env_.Wake) env_.Wake();
}

void TfmBatchConvert::SliceFile(const TJob& job, const std::string& file) {
    const TProbedSize size = ProbeImageSize(file, ImageFormatOfName(file));
    // Files without a pyramid extension, or whose size cannot be probed, are skipped without a
    // message.
    if (!ZoomPyramidExtension(file) || !size.Ok) return;
    TFastDIB picture;
    std::string why;
    if (!TryReadImage(file, picture, &why)) {
        Post("ERROR " + file + ": " + why);
        return;
    }
    if (job.Stretch) {
        // A whole number of pieces of the same size.
        int w = picture.Width(), h = picture.Height();
        // By count the size is rounded down to a multiple of the count: 1003 pixels over 5 columns
        // becomes 1000. By size it is rounded to the nearest whole number of pieces: 130 pixels in
        // pieces of 50 gives (130+25)/50 = 3, so 150. Both keep at least one piece.
        if (job.SliceByCount) {
            w = std::max(1, w / job.Columns) * job.Columns;
            h = std::max(1, h / job.Rows) * job.Rows;
        } else {
            w = std::max(1, (w + job.PieceWidth / 2) / job.PieceWidth) * job.PieceWidth;
            h = std::max(1, (h + job.PieceHeight / 2) / job.PieceHeight) * job.PieceHeight;
        }
        if (w != picture.Width() || h != picture.Height()) ResizeSmooth(picture, w, h);
    }
    const TSliceGrid g = SliceGrid(picture.Width(), picture.Height(), job.SliceByCount, job.Columns, job.Rows,
                                   job.PieceWidth, job.PieceHeight);
    const std::string name = ZoomName(file), ext = job.Zoom.Png ? ".png" : ".jpg";
    // Rows go outer, so files are written row by row; row and column in the names count from 1.
    for (std::size_t r = 0; r + 1 < g.Y.size(); ++r)
        for (std::size_t c = 0; c + 1 < g.X.size(); ++c) {
            if (stop_) return;
            const int x = g.X[c], y = g.Y[r], w = g.X[c + 1] - x, h = g.Y[r + 1] - y;
            // Zero-width or zero-height pieces, such as those of an empty image, are skipped.
            if (w <= 0 || h <= 0) continue;
            const std::string path = job.Destination + "/" +
                                     SliceFileName(job.Prefix, name, job.Postfix, int(r) + 1, int(c) + 1, job.Digits) + ext;
            bool skipped = false;
            std::string error;
            // The piece's rows from the top, packed (the bitmap stores them bottom-up).
            std::vector<std::uint8_t> rows(std::size_t(w) * 3 * std::size_t(h));
            for (int k = 0; k < h; ++k)
                std::copy_n(picture.Line(y + k) + std::size_t(x) * 3, std::size_t(w) * 3, rows.data() + std::size_t(k) * w * 3);
            if (!WriteZoomTile(path, rows.data(), std::size_t(w) * 3, w, h, job.Zoom.Png, job.Zoom.Quality,
                               job.Zoom.Overwrite, skipped, error)) {
                Post("ERROR " + path + ": " + error);
                // A failed write ends the rest of this file's pieces; the other files still run.
                return;
            }
            Post((skipped ? "Image skipped (no rewrite): " : "Image saved: ") + path);
        }
}

void TfmBatchConvert::Pump() {
    std::vector<std::string> lines, pages;
    int done = 0, count = 0;
    bool ended = false;
    {
        std::lock_guard lock(mu_);
        // The queues are swapped out under the lock and the controls are updated after it is
        // released, so the worker never waits on the window.
        lines.swap(lines_);
        pages.swap(donePages_);
        done = filesDone_;
        count = fileCount_;
        ended = workerEnded_;
    }
    if (!lines.empty()) {
        std::vector<std::string> all = MemoOut.Lines();
        all.insert(all.end(), lines.begin(), lines.end());
        MemoOut.SetLines(all);
    }
    pages_.insert(pages_.end(), pages.begin(), pages.end());
    // Integer percent: 3 files done of 8 shows 37.
    if (count > 0) ProgressBar1.SetPosition(done * 100 / count);
    if (ended && running_) {
        if (worker_.joinable()) worker_.join();
        running_ = false;
        bStart.SetCaption("Start");
        // Pages open only when there are between 1 and 10 of them.
        if (openPages_ && env_.Shell && !pages_.empty() && pages_.size() <= 10)
            for (const std::string& p : pages_) env_.Shell->OpenFile(p);
    }
}

// Joins without setting stop_, so the current job runs to its end.
void TfmBatchConvert::WaitForWorker() {
    if (worker_.joinable()) worker_.join();
}

} // namespace tess
