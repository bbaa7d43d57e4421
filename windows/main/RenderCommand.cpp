#include "windows/main/RenderCommand.h"

#include "base/Log.h"
#include "base/WorkFolder.h"
#include "engine/MemoryEstimate.h"
#include "engine/MosaicProperties.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "engine/draw/AssembleTarget.h"
#include "engine/text/TextMosaic.h"
#include "imaging/ImageRead.h"
#include "imaging/Resize.h"
#include "patterns/FillingGrid.h"
#include "patterns/Container.h"
#include "patterns/GridFile.h"
#include "patterns/PatternDef.h"
#include "ui/ControlText.h"
#include "ui/Dialogs.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"
#include "base/TimeStamp.h"
#include "base/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>

namespace tess {

// ---- Rules ---------------------------------------------------------------------------------

std::int64_t EstimateTargetKB(int cellsX, int cellsY, int cellWidth, int cellHeight) {
    auto atLeastOne = [](int v) { return std::int64_t(v <= 0 ? 1 : v); };
    const std::int64_t w = atLeastOne(cellWidth) * atLeastOne(cellsX);
    const std::int64_t h = atLeastOne(cellHeight) * atLeastOne(cellsY);
    return (w * h * 3 + 999) / 1000;
}

bool ExceedsTwoGigabytes(std::int64_t estimateKB, int stripCount) {
    const std::int64_t strips = std::max<std::int64_t>(1, std::llabs(std::int64_t(stripCount)));
    return estimateKB / strips > 2'147'483;
}

int RoundUpToPeriod(int count, int period) {
    if (period < 2 || count <= 0) return count;
    return (count + period - 1) / period * period;
}

int SheetCount(std::int64_t cellImageFiles, std::int64_t cellsPerSheet) {
    if (cellsPerSheet <= 0) return 1;
    const std::int64_t n = (cellImageFiles + cellsPerSheet - 1) / cellsPerSheet;
    return int(std::clamp<std::int64_t>(n, 1, 500));
}

namespace {

// Name and extension of a path.
std::pair<std::string, std::string> SplitExtension(const std::string& path) {
    return {WithoutExtension(path), ExtensionOf(path)};
}

} // namespace

std::string SheetFileName(const std::string& target, int sheet) {
    if (sheet <= 1) return target;
    const auto [name, ext] = SplitExtension(target);
    return name + "_" + std::to_string(sheet) + ext;
}

std::string PreviewFileName(const std::string& target) {
    return WithoutExtension(target) + "_preview" + ExtensionOf(target);
}

std::string FreeTargetName(const std::string& target, int& lastNumber,
                           const std::function<bool(const std::string&)>& taken) {
    const auto [name, ext] = SplitExtension(target);
    for (int n = std::max(1, lastNumber); n <= 99999; ++n) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04d", n);
        const std::string candidate = name + "_" + digits + ext;
        if (!taken(candidate)) {
            lastNumber = n;
            return candidate;
        }
    }
    return target;
}

std::string ElapsedText(double seconds) {
    const long s = seconds < 0 ? 0 : long(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    return text;
}

std::optional<std::string> OpenFillingGrid(TfmMainMosaic& form, const std::string& path, IDialogs& dialogs) {
    bool declined = false;
    const TGridLoadResult r = LoadGridFile(form.FillingGrid, path, DefaultLockKeys().Project, [&] {
        declined = !dialogs.AskYesNo(kGridSizeQuestion);
        return !declined;
    });
    if (r.Status == TGridLoadStatus::SizeDeclined || declined) return std::string(kGridSizeQuestion);
    if (r.Status != TGridLoadStatus::Loaded) {
        dialogs.ShowError(kNotValidGridFile);
        return path + ": " + kNotValidGridFile + (r.Detail.empty() ? "" : " " + r.Detail);
    }
    form.eCX.SetText(std::to_string(form.FillingGrid.Columns()));
    form.eCY.SetText(std::to_string(form.FillingGrid.Rows()));
    // Setting the counts may have resized the grid (and emptied it): read it again.
    if (form.FillingGrid.Columns() != r.Columns || form.FillingGrid.Rows() != r.Rows)
        LoadGridFile(form.FillingGrid, path, DefaultLockKeys().Project, [] { return true; });
    return std::nullopt;
}

// ---- The command ---------------------------------------------------------------------------

namespace {

// A picture of a finished target no larger than the history keeps (the first strip of a
// target cut into strips).
TFastDIB HistoryPictureOf(const std::string& target, int strips) {
    std::string file = target;
    if (!FileExists(file) && strips > 1) file = StripFileName(target, 1, strips);
    TFastDIB picture;
    // A large target is read no larger than a few times the picture (JPEG decodes it smaller).
    if (!FileExists(file) || !TryReadImageForSize(file, picture, kHistoryPictureWidth, kHistoryPictureHeight, 2) ||
        picture.Empty())
        return {};
    const double scale = std::min({1.0, double(kHistoryPictureWidth) / picture.Width(),
                                   double(kHistoryPictureHeight) / picture.Height()});
    if (scale < 1.0) {
        const int w = std::max(1, int(picture.Width() * scale)), h = std::max(1, int(picture.Height() * scale));
        TFastDIB small(w, h, 24);
        ResampleInto(picture, small, kFilterTriangle);
        return small;
    }
    return picture;
}

bool Taken(const std::string& target, int strips) {
    return FileExists(target) || (strips > 1 && FileExists(StripFileName(target, 1, strips)));
}

} // namespace

struct TRenderCommand::TPlan {
    std::unique_ptr<TMosaic> Prototype; // the derived settings; every sheet is a copy
    TFillingGrid* Grid = nullptr;
    int Sheets = 1;
    bool Series = false;
    bool RecountAfterFirst = false; // the gallery page decides how many images a sheet holds
    std::int64_t Cells = 0;
    std::int64_t Files = 0;
    bool DontOverwrite = false;
    int Strips = 1;
    std::string Target;
    std::string Source;
    std::function<void(TMosaic&)> BeforeExecute;
    IRenderProgress* Progress = nullptr;
    IMosaicHost* Host = nullptr;
    std::chrono::steady_clock::time_point Started;
};

TRenderCommand::TRenderCommand(TfmMainMosaic& form, TRenderEnvironment env) : form_(form), env_(std::move(env)) {}

TRenderCommand::~TRenderCommand() {
    Stop();
    if (worker_.joinable()) worker_.join();
}

void TRenderCommand::WireMenu() {
    auto render = [this](int divisor, int fast) {
        // fast: 1 ticks "Fast render", 0 clears it, -1 leaves it.
        if (fast >= 0) form_.cbFastRender.SetChecked(fast == 1);
        // "HTML ASCII Art" is a page, not a picture: its own output makes it.
        if (form_.rgCellFillingType.ItemIndex() == 6 && env_.HtmlAsciiArt) {
            env_.HtmlAsciiArt();
            return;
        }
        Start(divisor);
    };
    form_.miFullSize.OnClick = [render] { render(1, 0); };
    form_.miFastRender.OnClick = [render] { render(1, 1); };
    form_.miHalfSize.OnClick = [render] { render(2, 1); };
    form_.miQuarterSize.OnClick = [render] { render(4, 1); };
    form_.miEighthSize.OnClick = [render] { render(8, 1); };
    form_.miSixteenthSize.OnClick = [render] { render(16, -1); };
    form_.sbStart.OnClick = [render] { render(1, -1); };
    for (TMenuItem* item : {&form_.miFullSize, &form_.miFastRender, &form_.miHalfSize, &form_.miQuarterSize,
                            &form_.miEighthSize, &form_.miSixteenthSize})
        item->SetEnabled(true);
    form_.sbStart.SetEnabled(true);
}

bool TRenderCommand::Checks() {
    TfmMainMosaic& f = form_;
    IDialogs* dialogs = env_.Dialogs;
    auto ask = [dialogs](const char* text) { return dialogs ? dialogs->AskYesNo(text) : false; };
    auto tell = [dialogs](const char* text) {
        if (dialogs) dialogs->ShowError(text);
    };

    // A number field the render cannot take is refused first, by the name the window shows
    // for it, before anything is asked.
    if (const TFieldProblem field = CheckWholeNumberFields(f)) {
        f.ShowPage(TfmMainMosaic::PageSize);
        if (dialogs) dialogs->ShowError(field.Message);
        f.ActiveControl = field.Field;
        return false;
    }
    const int maxRepeat = EditInteger(f.eMaxCellRepeat.Text());
    if (maxRepeat < 1 || maxRepeat > 10'000'000) {
        f.ShowPage(TfmMainMosaic::PageFilling);
        tell(kMaxRepeatMessage);
        f.ActiveControl = &f.eMaxCellRepeat;
        return false;
    }

    // A file above 2 GB: most viewers cannot open it, so the user decides.
    largeFile_ = false;
    const int cx = EditInteger(f.eCX.Text()), cy = EditInteger(f.eCY.Text());
    const int cw = EditInteger(f.eCW.Text()), ch = EditInteger(f.eCH.Text());
    const std::int64_t kb = EstimateTargetKB(cx, cy, cw, ch);
    if (ExceedsTwoGigabytes(kb, f.seMulti.Value())) {
        f.cbGenerateThumbnail.SetChecked(false);
        if (!ask(kLargeFileQuestion)) return false;
        f.cbAntialias.SetChecked(false);
        largeFile_ = true;
    }

    const int mosaicType = f.rgCellFillingType.ItemIndex();
    const bool fileNameOrder = mosaicType == 2;
    if (f.eSource.Text().empty() && !f.cbUseRandomSource.Checked() && !fileNameOrder) {
        f.ShowPage(TfmMainMosaic::PageSource);
        tell(kSelectSourceMessage);
        return false;
    }
    // A source whose data is cut short or damaged would render grey blocks where it is missing.
    if (!f.cbUseRandomSource.Checked() && !fileNameOrder) {
        if (const std::string problem = f.SourceProblem(); !problem.empty()) {
            f.ShowPage(TfmMainMosaic::PageSource);
            if (dialogs) dialogs->ShowError(problem);
            return false;
        }
    }
    const std::int64_t files = std::int64_t(f.CellImageFiles().size());
    if (files == 0 && !f.cbAsciiArt.Checked()) {
        f.ShowPage(TfmMainMosaic::PageCells);
        tell(kAddCellImagesMessage);
        return false;
    }
    const std::int64_t cells = std::int64_t(std::max(1, cx)) * std::max(1, cy);
    const bool movie = env_.Movie;
    if (mosaicType == 0 && files * maxRepeat < cells && !f.cbUseChars.Checked() && !f.cbAsciiArt.Checked() &&
        !movie) {
        if (!ask(kLimitedImagesQuestion)) return false;
    }
    if (f.eTarget.Text().empty()) {
        f.ShowPage(TfmMainMosaic::PageOutput);
        tell(kTargetNameMessage);
        return false;
    }

    // A mosaic much wider or taller than its source stretches the picture.
    if (!f.cbUseRandomSource.Checked() && !movie && mosaicType != 2 && mosaicType != 3 && !f.eSource.Text().empty()) {
        int sw = 0, sh = 0;
        if (f.SourceLoaded()) {
            sw = f.SourceWidth(), sh = f.SourceHeight();
        } else if (FileExists(f.eSource.Text())) {
            const TProbedSize size = ProbeImageSize(f.eSource.Text(), ImageFormatOfName(f.eSource.Text()));
            if (size.Ok) sw = size.Width, sh = size.Height;
        }
        if (sw > 0 && sh > 0) {
            const double sourceAspect = double(sw) / sh;
            const double mosaicAspect =
                double(std::max(1, cw)) * std::max(1, cx) / (double(std::max(1, ch)) * std::max(1, cy));
            if (std::fabs(mosaicAspect - sourceAspect) > 0.2 && ask(kFixAspectQuestion)) f.bFixAspectRatio.Click();
        }
    }

    // A pattern repeats every so many cells: the mosaic holds whole repeats.
    const std::string pattern = f.lPatternName.Caption();
    if (pattern.size() >= 5 && FileExists(pattern)) {
        TPatternDefinition def;
        if (LoadPatternFile(pattern, def).Usable()) {
            const int x = EditInteger(f.eCX.Text()), y = EditInteger(f.eCY.Text());
            if (RoundUpToPeriod(x, def.MultiX) != x) f.eCX.SetText(std::to_string(RoundUpToPeriod(x, def.MultiX)));
            if (RoundUpToPeriod(y, def.MultiY) != y) f.eCY.SetText(std::to_string(RoundUpToPeriod(y, def.MultiY)));
        }
    }

    // Web thumbnails of very large mosaics.
    if (f.cbGenerateThumbnail.Checked()) {
        const std::int64_t now = EstimateTargetKB(EditInteger(f.eCX.Text()), EditInteger(f.eCY.Text()), cw, ch);
        const std::int64_t cellsNow = std::int64_t(std::max(1, EditInteger(f.eCX.Text()))) *
                                      std::max(1, EditInteger(f.eCY.Text()));
        if (now >= 26'000) {
            f.cbGenerateThumbnail.SetChecked(false);
        } else if ((cellsNow > 500 || now > 6'000) && !ask(kHtmlThumbnailQuestion)) {
            f.cbGenerateThumbnail.SetChecked(false);
        }
    }
    if (f.cbDisplayCellID.Checked() && (std::max(1, cw) < 20 || std::max(1, ch) < 20) && !ask(kCellIdQuestion))
        f.cbDisplayCellID.SetChecked(false);
    return true;
}

bool TRenderCommand::Start(int previewDivisor) {
    if (running_.load()) return false;
    if (!completed_) Complete();
    divisor_ = previewDivisor < 1 ? 1 : previewDivisor;
    form_.SetPreviewDivisor(divisor_);
    result_ = TRenderResult{};
    if (!Checks()) return false;

    TfmMainMosaic& f = form_;
    TFillingGrid* grid = env_.Grid ? env_.Grid : &f.FillingGrid;
    // The grid covers the mosaic's cells (as leaving the size fields makes it).
    const int cx = std::max(1, EditInteger(f.eCX.Text())), cy = std::max(1, EditInteger(f.eCY.Text()));
    // (Counts no grid may have are refused below with the settings.)
    if ((grid->Columns() != cx || grid->Rows() != cy) && cx <= kMaxGridSide && cy <= kMaxGridSide &&
        std::int64_t(cx) * cy <= kMaxGridCells)
        grid->Resize(cy, cx);

    TDerivationInputs in;
    in.PreviewDivisor = divisor_;
    in.LargeFile = largeFile_;
    in.Grid = grid;
    in.LastRenderedImage = lastRendered_;
    TakeOptionsWindow(env_.Options, in);
    if (env_.CompleteInputs) env_.CompleteInputs(in);

    auto plan = std::make_unique<TPlan>();
    plan->Grid = grid;
    plan->Prototype = std::make_unique<TMosaic>(grid);
    DeriveMosaic(f, in, *plan->Prototype);
    const TMosaic& proto = *plan->Prototype;
    // Settings no stage can handle (a typed cell count of a million), or a render that cannot
    // fit in memory, are refused now rather than after minutes of work.
    std::optional<std::string> refused = CheckMosaicSettings(proto);
    if (!refused) {
        const TMemoryEstimate memory = EstimateRenderMemory(proto, 0, 0, proto.CellImageFiles.size(),
                                                            proto.Context().Options.InMemoryRender);
        refused = CheckRenderMemory(memory, UsableMemory());
    }
    if (refused) {
        if (env_.Dialogs) env_.Dialogs->ShowError(*refused);
        return false;
    }
    plan->Cells = proto.CellCount();
    plan->Files = std::int64_t(proto.CellImageFiles.size());
    const bool sheetMode = proto.Context().Options.SingleUseThumbnailSheets;
    plan->Series = (f.rgCellFillingType.ItemIndex() == 2 && f.cbGenerateThumbnail.Checked()) || sheetMode;
    plan->Sheets = plan->Series ? SheetCount(plan->Files, plan->Cells) : 1;
    plan->RecountAfterFirst = plan->Series && proto.Context().Options.HtmlThumbnail;
    plan->DontOverwrite = env_.DontOverwrite;
    plan->Strips = proto.NumberOfParts;
    plan->Target = divisor_ > 1 ? PreviewFileName(proto.TargetImageFileName) : proto.TargetImageFileName;
    plan->Source = f.eSource.Text();
    plan->BeforeExecute = env_.BeforeExecute;
    plan->Progress = env_.Progress;
    plan->Host = env_.Host;
    plan->Started = std::chrono::steady_clock::now();

    // The first sheet's free name is known now; the field shows it.
    if (plan->DontOverwrite && Taken(plan->Target, plan->Strips)) {
        plan->Target = FreeTargetName(plan->Target, lastFreeNumber_,
                                      [strips = plan->Strips](const std::string& n) { return Taken(n, strips); });
        f.eTarget.SetText(plan->Target);
    }
    // An existing file that is no picture, or one of the program's own, is not replaced: the
    // window says so now (the engine refuses it too, however a target was named).
    plan->Prototype->TargetImageFileName = plan->Target;
    if (const std::string why = CheckTargetReplaceable(*plan->Prototype); !why.empty()) {
        f.ShowPage(TfmMainMosaic::PageOutput);
        if (env_.Dialogs) env_.Dialogs->ShowError(why);
        return false;
    }

    plannedTarget_ = plan->Target;
    f.sbShowMosaic.SetEnabled(false);
    f.sbThumbnail.SetEnabled(false);
    f.CellUsageKnown = f.cbGenerateThumbnailInfo.Checked();
    {
        std::lock_guard lock(mutex_);
        cellUsage_.clear();
    }
    // The state the render starts from is the undo step it can be brought back to.
    if (env_.History && !env_.Movie) env_.History->RenderStarting();
    plan_ = std::move(plan);
    stopRequested_.store(false);
    completed_ = false;
    result_.Started = true;
    running_.store(true);
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([this] { RunSheets(); });
    return true;
}

void TRenderCommand::RunSheets() {
    TPlan& p = *plan_;
    int usedSoFar = 0;
    int sheets = p.Sheets;
    int imageLimit = int(std::min<std::int64_t>(p.Cells, INT32_MAX));
    for (int sheet = 1; sheet <= sheets; ++sheet) {
        // A stop asked for between sheets ends the series.
        if (stopRequested_.load()) {
            std::lock_guard lock(mutex_);
            result_.Stopped = true;
            break;
        }
        if (p.Progress) p.Progress->SheetStarted(sheet, sheets);
        TMosaic mosaic(p.Grid);
        // The last sheet takes the prototype's cell list rather than a copy: a list of a
        // million names is then held once here, not twice.
        std::vector<std::string> files;
        // (A series whose first sheet decides how many follow may go on after it.)
        const bool last = sheet == sheets && !(sheet == 1 && p.RecountAfterFirst);
        if (last) files.swap(p.Prototype->CellImageFiles);
        CopyMosaicSettings(*p.Prototype, mosaic);
        if (last) mosaic.CellImageFiles = std::move(files);
        std::string target = SheetFileName(p.Target, sheet);
        if (p.Series) {
            mosaic.ImageLimit = imageLimit;
            mosaic.ImageLimitStart = usedSoFar;
            mosaic.ImageNumber = sheet - 1;
            mosaic.ImageCountTotal = sheets;
        }
        if (sheet > 1 && p.DontOverwrite && Taken(target, p.Strips)) {
            int number = 1;
            target = FreeTargetName(target, number, [strips = p.Strips](const std::string& n) { return Taken(n, strips); });
        }
        mosaic.TargetImageFileName = target;
        if (p.Host) mosaic.SetHost(p.Host);
        // A run clears its stop flag as it starts: a stop asked for just before is passed on
        // at its first progress event.
        mosaic.FOnProgress = [this, progress = p.Progress](TMosaic&, int position, bool& stop) {
            if (progress) progress->Progress(position);
            if (stopRequested_.load()) stop = true;
        };
        if (p.BeforeExecute) p.BeforeExecute(mosaic);
        if (env_.History && !env_.Movie)
            mosaic.Context().Reports.UsedImagesListener = [this](const std::string& text) {
                std::lock_guard lock(mutex_);
                cellUsage_ = text;
            };

        Log("----------------------------");
        Log("Start " + LocalTimeStamp());
        Log("SrcImg " + p.Source);
        {
            std::lock_guard lock(mutex_);
            current_ = &mosaic;
        }
        bool failed = false;
        try {
            mosaic.Execute();
        } catch (const std::exception& e) {
            failed = true;
            LogError("Render", e.what());
            std::lock_guard lock(mutex_);
            result_.Error = e.what();
        } catch (...) {
            failed = true;
            std::lock_guard lock(mutex_);
            result_.Error = "unknown error";
        }
        if (mosaic.UseAscii) RemoveFontColourTile();
        const bool stopped = mosaic.StopRequested();
        // Reports that could not be written (a full disk) fail the render: it never says
        // "Finished" over lost files.
        if (!failed && !stopped && !mosaic.Context().Run.ReportsNotWritten.empty()) {
            failed = true;
            const std::string why = "cannot write " + mosaic.Context().Run.ReportsNotWritten.front();
            LogError("Render", why);
            std::lock_guard lock(mutex_);
            result_.Error = why;
            result_.Targets.push_back(target); // the picture itself was written
        }
        {
            std::lock_guard lock(mutex_);
            current_ = nullptr;
            result_.Sheets = sheet;
            result_.UnreadableCellImages = mosaic.Context().Run.UnreadableCellImages;
            result_.CellImageFilesTried = mosaic.Context().Run.CellImageFilesTried;
            if (!failed && !stopped) result_.Targets.push_back(target);
            result_.Stopped = result_.Stopped || stopped;
            result_.Failed = result_.Failed || failed;
        }
        // A failed write is never reported as finished.
        Log(std::string(failed ? "Failed " : stopped ? "Stoped " : "Finished ") + LocalTimeStamp());
        if (failed || stopped) break;
        const int used = mosaic.Context().Run.CellsAssigned;
        usedSoFar += used;
        if (sheet == 1 && p.RecountAfterFirst && used > 0) {
            sheets = int(std::min<std::int64_t>(500, (p.Files + used - 1) / used));
            imageLimit = used;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - p.Started).count();
    {
        std::lock_guard lock(mutex_);
        result_.Seconds = seconds;
        result_.Elapsed = ElapsedText(seconds);
    }
    IRenderProgress* progress = p.Progress;
    running_.store(false);
    if (progress) progress->WorkerDone();
}

void TRenderCommand::Stop() {
    stopRequested_.store(true);
    std::lock_guard lock(mutex_);
    if (current_) current_->Stop();
}

const TRenderResult& TRenderCommand::Wait() {
    if (worker_.joinable()) worker_.join();
    Complete();
    return result_;
}

void TRenderCommand::Complete() {
    if (completed_) return;
    if (worker_.joinable()) worker_.join();
    completed_ = true;
    form_.sbShowMosaic.SetEnabled(true);
    form_.sbThumbnail.SetEnabled(true);
    // A finished render is the "Last rendered image" a later render may lie on.
    const bool finished = !result_.Stopped && !result_.Failed && !result_.Targets.empty();
    if (finished) lastRendered_ = result_.Targets.front();
    if (finished && env_.History && !env_.Movie) {
        TFastDIB picture;
        if (env_.ResultPicture) picture = env_.ResultPicture();
        if (picture.Empty()) picture = HistoryPictureOf(result_.Targets.front(), plan_ ? plan_->Strips : 1);
        if (!picture.Empty()) env_.History->RenderPicture(picture);
        std::string usage;
        {
            std::lock_guard lock(mutex_);
            usage.swap(cellUsage_);
        }
        if (!usage.empty()) env_.History->RenderCellUsage(usage);
    }
    plan_.reset();
}

} // namespace tess
