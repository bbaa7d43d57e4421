#include "engine/draw/AssembleTarget.h"
#include "base/Parallel.h"
#include "base/ProgramFiles.h"

#include "engine/draw/DrawCell.h"
#include "engine/draw/TargetRows.h"
#include "engine/EngineOptions.h"
#include "engine/reports/Reports.h"
#include "engine/source/SourceCorrection.h"
#include "engine/library/U_ImageL.h"
#include "engine/layout/U_Layout.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "imaging/Composite.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "base/Log.h"
#include "imaging/Masks.h"
#include "imaging/Resize.h"
#include "imaging/SourceCorrections.h"
#include "base/WorkFolder.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

namespace tess {

namespace {

// Band bitmaps and files are addressed with int widths and heights.
constexpr std::int64_t kMaxSide = INT_MAX / 4;
// Whole-target assembly only below (height div 100) x (width div 100) of this.
constexpr std::int64_t kWholeTargetBlocks = 9500;

} // namespace

// ---- Pieces with plain answers -------------------------------------------------------------

std::vector<int> StripRows(int cellCountY, int numberOfParts) {
    const int rows = std::max(0, cellCountY);
    int parts = std::min(numberOfParts, rows);
    if (parts <= 1) return {rows};
    const int each = int(std::trunc(((long double)rows + 0.9L) / parts));
    std::vector<int> out(std::size_t(parts), each);
    out.back() = std::max(0, rows - each * (parts - 1));
    return out;
}

std::string StripFileName(const std::string& target, int strip, int stripCount) {
    // The extension is the last "." of the file's own name, not of a folder.
    const std::size_t slash = target.find_last_of('/');
    const std::size_t dot = target.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string base = hasExt ? target.substr(0, dot) : target;
    const std::string ext = hasExt ? target.substr(dot) : std::string();
    std::string number = std::to_string(strip);
    const std::size_t width = stripCount >= 10 ? std::to_string(stripCount).size() : 0;
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    return base + "_part_" + number + ext;
}

TTargetGeometry TargetGeometry(const TMosaic& m, bool wholeAllowed) {
    TTargetGeometry g;
    const int rows = std::max(1, m.CellCountY);
    if (m.EffectiveCellType() == 0) {
        g.Width = std::int64_t(m.EffectiveCellWidth()) * m.CellCountX;
        g.Height = std::int64_t(m.EffectiveCellHeight()) * m.CellCountY;
        g.BandHeight = m.EffectiveCellHeight();
    } else {
        g.Width = m.LayoutBounds.Width;
        g.Height = m.LayoutBounds.Height;
        while (g.Height % rows != 0) {
            ++g.Height;
            ++g.AddedRows;
        }
        g.BandHeight = int(g.Height / rows);
        const int aa = m.Antialias;
        if (aa > 1) {
            if (g.Width % aa != 0) ++g.Width;
            if (g.BandHeight % aa != 0) {
                ++g.BandHeight;
                g.Height += rows;
                g.AddedRows += rows;
            }
        }
        const int step = std::max(1, aa);
        g.LayoutTop = g.AddedRows;
        g.TopCut = std::min<std::int64_t>((g.AddedRows + step - 1) / step * step, g.Height - step);
        g.TopCut = std::max(0, g.TopCut);
    }
    g.Bands = m.CellCountY;
    if (wholeAllowed && (g.Height / 100) * (g.Width / 100) < kWholeTargetBlocks) {
        g.WholeTarget = true;
        g.Bands = 1;
        g.BandHeight = int(std::min<std::int64_t>(g.Height, kMaxSide));
    }
    return g;
}

TPreviewSize PreviewSize(std::int64_t width, std::int64_t height, int boxWidth, int boxHeight, int cellCountY) {
    TPreviewSize s;
    if (boxWidth <= 0 || boxHeight <= 0 || width <= 0 || height <= 0)
        throw std::domain_error("Floating point division by zero");
    const double scale = std::max(double(width) / boxWidth, double(height) / boxHeight);
    s.Width = int(std::trunc(width / scale));
    s.Height = int(std::trunc(height / scale));
    if (cellCountY <= 0 || s.Height <= 0) throw std::domain_error("Division by zero");
    const int cut = cellCountY * (s.Height / cellCountY);
    s.Width = int(std::trunc((long double)s.Width * cut / s.Height));
    s.Height = cut;
    return s;
}

void FitBackgroundToRows(TFastDIB& picture, int cellCountY) {
    const int rows = std::max(1, cellCountY);
    if (picture.Height() < rows) ResizeSmooth(picture, picture.Width() * 6, picture.Height() * 6);
    if (picture.Height() % rows != 0) {
        const int w = int(std::trunc((long double)picture.Width() / rows + 1)) * rows;
        const int h = int(std::trunc((long double)picture.Height() / rows + 1)) * rows;
        ResizeSmooth(picture, w, h);
    }
}

std::string CheckTargetSize(const TMosaic& m) {
    const std::int64_t width = std::int64_t(m.CellWidth) * m.CellCountX;
    const std::vector<int> strips = StripRows(m.CellCountY, m.NumberOfParts);
    const int count = int(strips.size());
    for (int i = 0; i < count; ++i) {
        const std::int64_t height = std::int64_t(m.CellHeight) * strips[std::size_t(i)];
        const std::string name = count == 1 ? m.TargetImageFileName : StripFileName(m.TargetImageFileName, i + 1, count);
        if (width > kMaxSide || height > kMaxSide)
            return name + ": the picture would be " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels, too large to write";
        if (std::string why = CheckImageFileSize(name, int(width), int(height)); !why.empty()) {
            const TImageFormat format = WriteFormatOfName(name);
            if (MaxImageSide(format) > 0 && width <= MaxImageSide(format) && count == 1)
                why += " (cut it into strips with NumberOfParts, or choose PNG, TIFF or BMP)";
            return name + ": " + why;
        }
    }
    return {};
}

std::string CheckTargetReplaceable(const TMosaic& m) {
    if (m.TargetImageFileName.empty()) return {};
    const int count = int(StripRows(m.CellCountY, m.NumberOfParts).size());
    for (int i = 0; i < count; ++i) {
        const std::string name = count == 1 ? m.TargetImageFileName : StripFileName(m.TargetImageFileName, i + 1, count);
        if (std::string why = WhyNotReplace(name); !why.empty()) return why;
    }
    return {};
}

// ---- The stage -------------------------------------------------------------------------------

namespace {

// The first thing that went wrong in assembling a target; later failures add nothing.
struct TAssemblyFailure {
    bool Failed = false;
    std::string Message;

    void Fail(const std::string& message) {
        if (Failed) return;
        Failed = true;
        Message = message;
    }
};

// The target's files: the target itself, or the strips it is cut into, written band by band.
class TStripWriter {
public:
    TStripWriter(const TMosaic& m, TAssemblyFailure& failure) : m_(m), failure_(failure) {}

    // The strips the target is cut into (never more than its cell rows).
    void PlanStrips() {
        strips_ = StripRows(m_.CellCountY, m_.NumberOfParts);
    }
    bool SingleFile() const { return strips_.size() == 1; }
    int FirstStripRows() const { return strips_.empty() ? 0 : strips_.front(); }
    bool Opened() const { return !files_.empty(); }

    // The exact size of a pattern layout is known only with the geometry: the format must
    // hold every strip.
    bool SetGeometry(const TTargetGeometry& g) {
        g_ = g;
        const int aa = std::max(1, m_.Antialias);
        for (std::size_t i = 0; i < strips_.size(); ++i) {
            const std::string why = CheckImageFileSize(FileOfStrip(int(i)), int(g_.Width / aa), StripHeight(int(i)) / aa);
            if (!why.empty()) {
                failure_.Fail("Error - create file " + FileOfStrip(int(i)) + ": " + why);
                return false;
            }
        }
        StartSink();
        return true;
    }

    bool Open(int i) {
        const int aa = std::max(1, m_.Antialias);
        const std::string name = FileOfStrip(i);
        // Band writes overlap with drawing the next band when a second thread is allowed.
        auto file = std::make_unique<TOutputImageFile>(ResolveThreads(m_.Context().Options.Threads) >= 2);
        file->SetStopFlag(m_.StopFlag());
        TImageIoOptions io = m_.Context().ImageIo;
        io.Threads = m_.Context().Options.Threads; // the one thread setting governs the encoders too
        if (!file->Open(name, int(g_.Width / aa), StripHeight(i) / aa, io)) {
            failure_.Fail("Error - create file " + name + (file->Error().empty() ? std::string() : ": " + file->Error()));
            return false;
        }
        files_.push_back(std::move(file));
        strip_ = i;
        rowsInStrip_ = 0;
        sinkRowsInFile_ = 0;
        return true;
    }

    // Band n of the target (1 at the top), drawn: into the current file, which is finished
    // and followed by the next strip's when its last band is in.
    void WriteBand(const TFastDIB& band, int n) {
        ++rowsInStrip_;
        if (failure_.Failed) return;
        const int aa = std::max(1, m_.Antialias);
        if (files_.empty()) return;
        TOutputImageFile& file = Current();
        if (strips_.size() == 1) {
            if (!file.WriteBand(band, n, aa, m_.CellCountY)) WriteFailed(file);
            else FeedSink(band, n, m_.CellCountY);
            return;
        }
        const int rowsOfStrip = strips_[std::size_t(strip_)];
        if (!file.WriteBand(band, rowsInStrip_, aa, rowsOfStrip)) {
            WriteFailed(file);
            return;
        }
        FeedSink(band, rowsInStrip_, rowsOfStrip);
        if (rowsInStrip_ >= rowsOfStrip && strip_ + 1 < int(strips_.size())) {
            // A finished strip waits beside its target until every strip is done, so a stop or a
            // failure later leaves the previous set of strips as it was.
            if (!file.Finish()) {
                WriteFailed(file);
                return;
            }
            Open(strip_ + 1);
        }
    }

    // The whole target as one band.
    void WriteWhole(const TFastDIB& band) {
        // One band: writing it on the background thread would only copy the whole picture.
        TOutputImageFile& file = Current();
        file.SetBackground(false);
        if (!file.WriteBand(band, 1, std::max(1, m_.Antialias), 1)) WriteFailed(file);
        else FeedSink(band, 1, 1);
    }

    // The new files take the targets' places only when every one is complete (and `keep`);
    // otherwise their temporary files go and the previous targets stay as they were.
    void Close(bool keep) {
        if (keep && !failure_.Failed && !Stopped()) {
            for (auto& file : files_)
                if (!file->Finish()) WriteFailed(*file);
            for (auto& file : files_) {
                if (failure_.Failed || Stopped()) break;
                if (!file->Commit()) WriteFailed(*file);
            }
        }
        files_.clear();
        if (sink_) {
            ITargetRowSink* sink = sink_;
            sink_ = nullptr;
            sink->TargetEnd(keep && !failure_.Failed && !Stopped() && sinkRows_ == sinkHeight_);
        }
    }

private:
    bool Stopped() const { return m_.StopRequested(); }
    TOutputImageFile& Current() { return *files_.back(); }

    // A write that failed because of a stop is not a failure of the render.
    void WriteFailed(const TOutputImageFile& file) {
        if (Stopped()) return;
        const std::string& why = file.Error();
        failure_.Fail("Error - write file " + file.FileName() + (why.empty() ? std::string() : ": " + why));
    }

    // The row sink sees the target as one picture of all its files' rows.
    void StartSink() {
        sink_ = m_.Context().TargetRows;
        if (!sink_) return;
        const int aa = std::max(1, m_.Antialias);
        sinkHeight_ = 0;
        for (std::size_t i = 0; i < strips_.size(); ++i) sinkHeight_ += StripHeight(int(i)) / aa;
        sinkRows_ = 0;
        sink_->TargetBegin(int(g_.Width / aa), int(sinkHeight_));
    }

    // Band n of the N bands of the current file, as that file's streaming writer takes it:
    // shrunk by the antialias factor, surplus rows cut from the top, missing rows at the
    // bottom repeated from the last one.
    void FeedSink(const TFastDIB& band, int n, int N) {
        if (!sink_) return;
        const int aa = std::max(1, m_.Antialias);
        const int fileHeight = StripHeight(strip_) / aa;
        const TFastDIB* rows = &band;
        TFastDIB scratch;
        if (aa > 1 || band.Bpp() != 24) {
            scratch.SetSize(band.Width(), band.Height(), 24);
            band.DrawTo(scratch, 0, 0);
            if (aa > 1) ResizeSmooth(scratch, std::max(1, band.Width() / aa), std::max(1, band.Height() / aa));
            rows = &scratch;
        }
        const int h = rows->Height();
        if (h <= 0) return;
        const std::int64_t surplus = std::max<std::int64_t>(0, std::int64_t(h) * N - fileHeight);
        const std::int64_t skip = std::clamp<std::int64_t>(surplus - std::int64_t(n - 1) * h, 0, h);
        const std::uint8_t* last = nullptr;
        for (int y = int(skip); y < h && sinkRowsInFile_ < fileHeight; ++y, ++sinkRowsInFile_, ++sinkRows_)
            sink_->TargetRow(last = rows->Line(y));
        if (n == N)
            for (; sinkRowsInFile_ < fileHeight; ++sinkRowsInFile_, ++sinkRows_) sink_->TargetRow(last ? last : rows->Line(0));
    }

    std::string FileOfStrip(int i) const {
        return strips_.size() == 1 ? m_.TargetImageFileName
                                   : StripFileName(m_.TargetImageFileName, i + 1, int(strips_.size()));
    }
    // Supersampled rows of a file; the first goes without the rows cut at the top.
    int StripHeight(int i) const {
        const int cut = i == 0 ? g_.TopCut : 0;
        if (strips_.size() == 1) return int(g_.Height) - cut;
        return strips_[std::size_t(i)] * g_.BandHeight - cut;
    }

    const TMosaic& m_;
    TAssemblyFailure& failure_;
    TTargetGeometry g_;
    std::vector<int> strips_{1};
    int strip_ = 0;
    int rowsInStrip_ = 0;
    std::vector<std::unique_ptr<TOutputImageFile>> files_; // the target, or the strips so far
    ITargetRowSink* sink_ = nullptr;
    std::int64_t sinkHeight_ = 0, sinkRows_ = 0;
    int sinkRowsInFile_ = 0;
};

// What the cells are drawn over: the background colour, a picture stretched over the whole
// target (the source or a background file), or a picture tiled band after band.
class TBandBackground {
public:
    explicit TBandBackground(const TMosaic& m) : m_(m) {}

    void Prepare() {
        const int type = m_.BackGroundType;
        if (type == 1 || type == 2) {
            background_.SetSize(1, 1, 24);
            const std::string& file = type == 1 ? m_.SourceImageFileName : m_.BackgroundFileName;
            try {
                if (!(type == 1 && m_.UseRandomSource) && !file.empty() && FileExists(file)) {
                    ReadImage(file, background_, m_.Context().ImageIo);
                    if (type == 1) {
                        if (ISourceCorrection* c = m_.Context().ActiveSourceCorrection()) {
                            c->ApplyCrop(background_);
                            c->ApplyAdjustments(background_, 1);
                        }
                    }
                }
                FitBackgroundToRows(background_, m_.CellCountY);
            } catch (const std::exception& e) {
                LogError(type == 1 ? "DrawOneCell3" : "DrawOneCell4", e.what());
            }
            hasPicture_ = !background_.Empty();
        } else if (type == 3) {
            background_.SetSize(1, 1, 24);
            if (!m_.BackgroundFileName.empty() && FileExists(m_.BackgroundFileName))
                ReadImage(m_.BackgroundFileName, background_, m_.Context().ImageIo);
            if (m_.BackgroundStretch) ResizeSmooth(background_, m_.EffectiveCellWidth(), m_.EffectiveCellHeight());
            else if (m_.Antialias > 1)
                ResizeSmooth(background_, background_.Width() * m_.Antialias, background_.Height() * m_.Antialias);
            hasPicture_ = !background_.Empty();
        }
    }

    // Band i of `bands` (0 at the top) before its cells are drawn.
    void Lay(TFastDIB& bmp, int i, int bands) {
        const PixelColour colour = TColorToPixel(m_.BackgoundColor);
        switch (m_.BackGroundType) {
        case 1:
        case 2: {
            bmp.Fill(colour);
            if (!hasPicture_) return;
            int k = 0;
            try {
                if (bands <= 0) throw std::domain_error("Division by zero");
                k = background_.Height() / bands;
                sliceStart_ = i == 0 ? 0 : std::max(0, sliceStart_ + k);
                sliceStart_ = std::min(sliceStart_, background_.Height() - 1);
            } catch (const std::exception& e) {
                LogError("DrawOneCell5", e.what());
                return;
            }
            if (k <= 0) return;
            TFastDIB slice(background_.Width(), k, 24);
            background_.CopyRectTo(slice, 0, 0, 0, sliceStart_, background_.Width(), k);
            ResizeBilinearInto(slice, bmp);
            return;
        }
        case 3: {
            if (!hasPicture_) {
                bmp.Fill(colour);
                return;
            }
            const int tileH = background_.Height(), bandH = bmp.Height();
            TileFill(bmp, background_, 0, bandH, bmp.Width(), tilePhase_);
            if (!m_.BackgroundStretch) {
                if (tileH < bandH) tilePhase_ -= bandH % tileH;
                if (bandH < tileH) tilePhase_ -= bandH;
                if (tilePhase_ < 0 && tileH < -tilePhase_) tilePhase_ = tileH + tilePhase_;
            }
            return;
        }
        default: bmp.Fill(colour); return;
        }
    }

    void Clear() { background_.Clear(); }

private:
    const TMosaic& m_;
    TFastDIB background_;
    bool hasPicture_ = false;
    int sliceStart_ = 0;
    int tilePhase_ = 0;
};

// Draws every cell into bands and hands the bands to the writer (or the whole target at once
// when it fits in memory), with the window's preview alongside.
class TAssembly {
public:
    explicit TAssembly(const TMosaic& m) : m_(m), drawer_(m), host_(m.Host()), writer_(m, failure_), background_(m) {}

    void Run() {
        try {
            if (Start()) {
                if (m_.EffectiveCellType() == 0) PlainGrid();
                else Patterns();
            }
        } catch (...) {
            // Whatever was written stays unfinished: it never replaces the target.
            aborted_ = true;
            try {
                End();
            } catch (const std::exception& e) {
                LogError("CompleteTargetImage", e.what());
            }
            throw;
        }
        End();
        if (failure_.Failed) throw TTargetError(failure_.Message);
    }

private:
    bool Stopped() const { return m_.StopRequested(); }

    // ---- Start ----

    bool Start() {
        PrepareDrawer();
        background_.Prepare();
        writer_.PlanStrips();
        if (!PlanTarget()) return false;
        StartPreview();
        // The target, or its first strip.
        return writer_.Open(0);
    }

    // Cell pictures kept from earlier renders, the matrix of used images, and the masks every
    // cell is drawn through.
    void PrepareDrawer() {
        TRenderContext& context = m_.Context();
        const TEngineOptions& options = context.Options;
        drawer_.LoadPictureCache();
        if (options.MatrixFile) {
            context.MatrixList.Start(context.Reports.Translator);
            drawer_.Matrix = &context.MatrixList;
        }
        drawer_.DisplayCellId = options.DisplayCellId;
        if (context.Run.HtmlThumbnail && context.Gallery) {
            drawer_.Gallery = context.Gallery;
            drawer_.Gallery->SheetStart(m_);
        }
        // The alpha mask, and what shows through it.
        const std::string& alphaMaskFile = m_.EffectiveAlphaMaskFileName();
        if (m_.EffectiveUseAlphaMask() && !alphaMaskFile.empty() && FileExists(alphaMaskFile)) {
            TFastDIB mask;
            ReadImage(alphaMaskFile, mask, context.ImageIo);
            if (m_.AlphaMaskColor == 0) InvertBytes(mask);
            drawer_.UnscaledAlphaMask = mask;
            ResizeSmooth(mask, m_.EffectiveCellWidth(), m_.EffectiveCellHeight());
            drawer_.AlphaMask = std::move(mask);
            if (m_.AlphaMaskType == 3 && !m_.AlphaMaskBackFileName.empty() && FileExists(m_.AlphaMaskBackFileName)) {
                ReadImage(m_.AlphaMaskBackFileName, drawer_.AlphaBack, context.ImageIo);
                ResizeSmooth(drawer_.AlphaBack, m_.EffectiveCellWidth(), m_.EffectiveCellHeight());
            }
        }
        // One colour mask for every cell.
        drawer_.ColourMaskCounter = 0;
        const std::string& colourMaskFile = m_.EffectiveColorMaskFileName();
        if (m_.UseColorMask && !colourMaskFile.empty() && FileExists(colourMaskFile)) {
            ReadImage(colourMaskFile, drawer_.ColourMaskPicture, context.ImageIo);
            CleanColourKey(drawer_.ColourMaskPicture, m_.EffectiveCellWidth(), m_.EffectiveCellHeight(),
                           m_.ColorMaskTolerance, TColor(m_.ColorMaskColor));
            drawer_.ColourMaskCounter = -1;
        }
    }

    // The target's size and bands; false (a failure) when it cannot be written.
    bool PlanTarget() {
        // A target cut into strips is assembled band by band.
        g_ = TargetGeometry(m_, m_.Context().Options.InMemoryRender && writer_.SingleFile());
        const int aa = std::max(1, m_.Antialias);
        // The first strip keeps at least one written row.
        if (!writer_.SingleFile())
            g_.TopCut = std::clamp(g_.TopCut, 0, std::max(0, writer_.FirstStripRows() * g_.BandHeight - aa) / aa * aa);
        if (g_.Width > kMaxSide || g_.Height > kMaxSide || g_.Width <= 0 || g_.Height <= 0 || g_.BandHeight <= 0) {
            failure_.Fail("Error - create file " + m_.TargetImageFileName + ": the picture would be " +
                          std::to_string(g_.Width / aa) + " x " + std::to_string(g_.Height / aa) + " pixels");
            return false;
        }
        if (!writer_.SetGeometry(g_)) return false;
        band_.SetSize(int(g_.Width), g_.BandHeight, 24);
        return true;
    }

    void StartPreview() {
        if (!host_) return;
        int boxW = 0, boxH = 0;
        host_->PreviewBoxSize(boxW, boxH);
        if (boxW <= 0 || boxH <= 0) return;
        TPreviewSize size;
        try {
            size = PreviewSize(g_.Width, std::int64_t(g_.BandHeight) * g_.Bands, boxW, boxH, m_.CellCountY);
        } catch (const std::exception& e) {
            LogError("CompleteTargetImage2", e.what());
            return;
        }
        try {
            host_->PreviewBegin(size.Width, size.Height, std::max(1, m_.CellCountY), g_.WholeTarget,
                                m_.UseRandomSource ? std::string() : m_.SourceImageFileName);
            previewing_ = true;
        } catch (const std::exception& e) {
            LogError("CompleteTargetImage3", e.what());
        }
    }

    // ---- Cells ----

    bool Ignored(int q) const {
        const TEngineOptions& o = m_.Context().Options;
        if (!o.IgnoreBlackSource && !o.IgnoreWhiteSource) return false;
        const TImageLItem* cell = m_.SourceCells ? m_.SourceCells->GetItem(q) : nullptr;
        if (!cell) return false;
        const int r = PixelR(cell->Average), g = PixelG(cell->Average), b = PixelB(cell->Average);
        if (o.IgnoreBlackSource && r < 3 && g < 3 && b < 3) return true;
        if (o.IgnoreWhiteSource && r > 253 && g > 253 && b > 253) return true;
        return false;
    }

    // Decodes the pictures of cell rows [first, last] ahead of drawing them.
    void Prefetch(int first, int last) {
        first = std::max(0, first);
        last = std::min(m_.CellCountY - 1, last);
        std::vector<int> cells;
        for (int r = first; r <= last; ++r)
            for (int c = 0; c < m_.CellCountX; ++c) cells.push_back(r * m_.CellCountX + c);
        if (!cells.empty()) drawer_.PrefetchCells(cells);
    }

    // ---- Plain grid ----

    void PlainGrid() {
        const std::int64_t count = m_.CellCount();
        scale_ = (long double)count / 44;
        const bool whole = g_.WholeTarget;
        int x = 0, rowOffset = 0, rowsDone = 0;
        background_.Lay(band_, 0, g_.Bands);
        Prefetch(0, whole ? m_.CellCountY - 1 : 1);
        for (std::int64_t q = 0; q < count && !failure_.Failed; ++q) {
            last_ = q;
            if (q % 20 == 0 && Stopped()) break;
            if (!Ignored(int(q))) {
                drawer_.ChooseColourMask(int(q));
                TCellPlacement place;
                place.Band = &band_;
                place.X = x;
                place.RowOffset = rowOffset;
                place.WholeTarget = whole;
                drawer_.DrawMosaicCell(int(q), place);
            }
            x += m_.EffectiveCellWidth();
            if (x >= band_.Width()) {
                x = 0;
                rowOffset += m_.EffectiveCellHeight();
                ++rowsDone;
                if (drawer_.Gallery) drawer_.Gallery->RowDone(m_.EffectiveCellHeight());
                FinishBand(rowsDone);
                if (!whole && rowsDone < m_.CellCountY) {
                    background_.Lay(band_, rowsDone, g_.Bands);
                    Prefetch(rowsDone + 1, rowsDone + 1);
                }
            }
            if (q % 10 == 0) {
                m_.ProgressUpgrader(double(q), 55, double(scale_));
                if (Stopped()) break;
            }
        }
        if (whole) WriteWhole();
    }

    // ---- Pattern layouts ----

    // How many cell rows above and below a band can reach into it.
    int CandidateReach() const {
        const TEngineOptions& o = m_.Context().Options;
        int reach = 5;
        if (o.PositionJitter > 0) {
            const int j = (o.PositionJitter + 99) / 100; // the jitter range in cell rows, rounded up
            if (j >= 1) reach = 2 * j + 4;
        }
        if (o.RotationAngle != 0 || o.DropShadows) reach += 5;
        const int e = g_.AddedRows;
        if (g_.BandHeight < e && e >= 11) reach = e <= 50 ? 10 : e <= 100 ? 16 : 20;
        if (m_.UseDifferentCellSizes && m_.FillingGrid())
            reach = m_.FillingGrid()->LargestSpan() + 10;
        return reach;
    }

    void Patterns() {
        const int rows = m_.CellCountY;
        scale_ = (long double)rows / 44;
        const bool whole = g_.WholeTarget;
        const int reach = CandidateReach();
        const int count = m_.SourceCells ? m_.SourceCells->Count() : 0;
        if (whole) background_.Lay(band_, 0, 1);
        bool stopped = false;
        for (int i = 0; i < rows && !stopped && !failure_.Failed; ++i) {
            last_ = i;
            if (!whole) background_.Lay(band_, i, g_.Bands);
            if (i % 10 == 0) {
                m_.ProgressUpgrader(i, 55, double(scale_));
                if (Stopped()) break;
            }
            const int first = whole ? i : std::max(0, i - reach);
            const int lastRow = whole ? i : std::min(rows - 1, i + reach);
            Prefetch(whole ? i : i + reach, whole ? i + 1 : i + reach + 1);
            TCellPlacement place;
            place.Band = &band_;
            place.WholeTarget = whole;
            place.TargetHeight = whole ? 0 : int(g_.Height);
            place.PatternRowOffset = whole ? 0 : (rows - 1 - i) * g_.BandHeight;
            place.PatternLayoutTop = g_.LayoutTop;
            place.PatternTopCut = g_.TopCut;
            int k = 0;
            for (int r = first; r <= lastRow && !stopped; ++r)
                for (int c = 0; c < m_.CellCountX; ++c, ++k) {
                    const int q = r * m_.CellCountX + c;
                    if (k % 30 == 0 && Stopped()) {
                        stopped = true;
                        break;
                    }
                    if (q >= count || Ignored(q)) continue;
                    drawer_.ChooseColourMask(q);
                    drawer_.DrawMosaicCell(q, place);
                }
            if (stopped) break;
            FinishBand(i + 1);
        }
        if (whole) WriteWhole();
    }

    // ---- Bands out ----

    void FinishBand(int n) {
        const bool whole = g_.WholeTarget;
        if (m_.BWmode && !whole) GreyscaleBitmap(band_);
        if (previewing_) {
            try {
                host_->PreviewStrip(n, band_);
            } catch (...) {
                // The preview only misses an update.
            }
        }
        if (!whole) writer_.WriteBand(band_, n);
    }

    void WriteWhole() {
        if (Stopped() || failure_.Failed || !writer_.Opened()) return;
        if (m_.BWmode) GreyscaleBitmap(band_);
        writer_.WriteWhole(band_);
    }

    // ---- End (always) ----

    void End() {
        if (ended_) return;
        ended_ = true;
        drawer_.DisplayCellId = false;
        band_.Clear();
        try {
            drawer_.SavePictureCache();
        } catch (const std::exception& e) {
            LogError("SavePictureCache", e.what());
        }
        drawer_.AlphaMask.Clear();
        drawer_.UnscaledAlphaMask.Clear();
        drawer_.AlphaBack.Clear();
        drawer_.ColourMaskPicture.Clear();
        background_.Clear();
        writer_.Close(!aborted_);
        if (previewing_) {
            previewing_ = false;
            try {
                host_->PreviewEnd();
            } catch (...) {
            }
        }
        if (scale_ > 0) m_.ProgressUpgrader(double(last_), 55, double(scale_));
    }

    const TMosaic& m_;
    TCellDrawer drawer_;
    IMosaicHost* host_ = nullptr;
    TAssemblyFailure failure_;
    TStripWriter writer_;
    TBandBackground background_;
    TTargetGeometry g_;
    TFastDIB band_;
    bool previewing_ = false;
    bool ended_ = false;
    bool aborted_ = false;
    std::int64_t last_ = 0;
    long double scale_ = 0;
};

} // namespace

void AssembleTarget(const TMosaic& m) {
    // The windows never start a render without a target; a run without one (a dry run of the
    // earlier stages) has nothing to draw into.
    if (m.TargetImageFileName.empty()) {
        Log("Filling mosaic: no target file name, nothing drawn");
        return;
    }
    TAssembly assembly(m);
    assembly.Run();
}

} // namespace tess
