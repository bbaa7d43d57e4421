#include "engine/source/PrepareSource.h"
#include "base/FileStamp.h"

#include "engine/EngineOptions.h"
#include "engine/source/SourceCorrection.h"
#include "engine/library/U_ImageL.h"
#include "engine/layout/U_Layout.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "base/EngineRandom.h"
#include "imaging/ImageRead.h"
#include "base/Log.h"
#include "imaging/Masks.h"
#include "imaging/Resize.h"
#include "imaging/SourceCorrections.h"
#include "base/WorkFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace tess {

namespace {

std::int64_t RoundUpTo(std::int64_t v, std::int64_t step) { return (v + step - 1) / step * step; }

int ClampInt(std::int64_t v) { return int(std::clamp<std::int64_t>(v, 1, 1 << 30)); }

// The last path component, after "/" or "\".
std::string FileNamePart(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Prepares a list for items measured from rectangles of the working source.
void ConfigureList(TImageL& list, const TMosaic& m, bool multiResolution) {
    list.MosaicXCount = m.SampleCountX;
    list.MosaicYCount = m.SampleCountY;
    list.MultiResolution = multiResolution;
    list.Crop = false;
    list.CellWidth = m.EffectiveCellWidth();
    list.CellHeight = m.EffectiveCellHeight();
}

// The priority mask as a grey picture of the working size; false when it cannot be had.
bool LoadPriorityMask(const TMosaic& m, int width, int height, TFastDIB& mask) {
    try {
        if (m.PriorityMaskFileName.empty() || !FileExists(m.PriorityMaskFileName)) return false;
        TFastDIB picture;
        ReadImage(m.PriorityMaskFileName, picture, m.Context().ImageIo);
        if (picture.Empty()) return false;
        GreyscaleBitmap(picture);
        if (m.UsePriorityMaskNegative) InvertBytes(picture);
        mask.SetSize(width, height, 24);
        Resample(picture, mask, kFilterTriangle);
        return true;
    } catch (const std::exception& e) {
        LogError("PrepareImages", std::string("priority mask: ") + e.what());
        return false;
    }
}

} // namespace

TSourceGrid ChooseSourceGrid(int width, int height, int cellCountX, int cellCountY, int colorizeDetail) {
    const std::int64_t cx = std::max(1, cellCountX), cy = std::max(1, cellCountY);
    const int detail = std::max(1, colorizeDetail);
    std::int64_t w = std::max(1, width), h = std::max(1, height);
    if (w < 500) {
        w *= 2;
        h *= 2;
    }
    w = RoundUpTo(w, cx);
    h = RoundUpTo(h, cy);
    if (w / cx < 2 || h / cy < 2) {
        w *= 2;
        h *= 2;
    }
    TSourceGrid g;
    g.SampleCountX = int(std::min<std::int64_t>(w / cx, detail));
    g.SampleCountY = int(std::min<std::int64_t>(h / cy, detail));
    g.Width = ClampInt(cx * g.SampleCountX);
    g.Height = ClampInt(cy * g.SampleCountY);
    return g;
}

void MakeRandomSource(const TMosaic& m, TFastDIB& bmp) {
    bmp.SetSize(std::max(1, m.CellCountX), std::max(1, m.CellCountY), 24);
    if (m.UseFileNameOrder) return;
    TEngineRandom& random = m.Context().Random;
    for (int r = 0; r < bmp.Height(); ++r) {
        std::uint8_t* p = bmp.Row(r);
        for (int c = 0; c < bmp.Width(); ++c, p += 3) {
            const int red = random.Next(2560) % 255;
            const int green = random.Next(2560) % 255;
            const int blue = random.Next(2560) % 255;
            p[0] = std::uint8_t(blue);
            p[1] = std::uint8_t(green);
            p[2] = std::uint8_t(red);
        }
    }
}

void LoadSourcePicture(const TMosaic& m, TFastDIB& bmp, int wantedWidth, int wantedHeight) {
    if (m.UseRandomSource) {
        MakeRandomSource(m, bmp);
    } else if (m.SourceImageFileName.empty()) {
        ReadImage(m.SourceImageFileName, bmp, m.Context().ImageIo); // no source named: the blank 1 x 1 picture
    } else {
        std::string why;
        // A picture that does not decode would otherwise become a 1 x 1 black source and a
        // black mosaic reported as a success. With a wanted size a large PNG is reduced while
        // it is decoded (the crop of the corrections needs the whole picture).
        const bool reduced = wantedWidth > 0 && wantedHeight > 0 && !m.Context().ActiveSourceCorrection();
        const TImageIoOptions& io = m.Context().ImageIo;
        if (!(reduced ? TryReadImageForSize(m.SourceImageFileName, bmp, wantedWidth, wantedHeight, 4, &why, io)
                      : TryReadImage(m.SourceImageFileName, bmp, &why, io)))
            throw TSourceError("the source image \"" + m.SourceImageFileName + "\" cannot be read: " + why);
    }
    if (ISourceCorrection* corrections = m.Context().ActiveSourceCorrection()) corrections->ApplyCrop(bmp);
}

void PrepareSource(const TMosaic& m) {
    TRunState& run = m.Context().Run;
    TRunState::TWorkingValues& working = run.Working;
    // The window gives the working size when it knows it (a crop of the corrections window);
    // otherwise the source itself is read for it.
    int width = m.SourceImageWidth, height = m.SourceImageHeight;
    if (width == 0 || height == 0) {
        // A picture read row by row is only measured here; it is decoded once, reduced, when
        // the cells are measured (and refused there when it does not decode).
        const TProbedSize streamed = m.UseRandomSource || m.Context().ActiveSourceCorrection()
                                         ? TProbedSize{}
                                         : ProbeStreamedSize(m.SourceImageFileName);
        if (streamed.Ok) {
            width = streamed.Width;
            height = streamed.Height;
        } else {
            TFastDIB picture;
            LoadSourcePicture(m, picture);
            width = picture.Width();
            height = picture.Height();
        }
        working.SourceImagePosX = 0;
        working.SourceImagePosY = 0;
    }
    // The ignore switches are engine options the main window sets before every render.
    // The working size and the sample grid of every cell.
    const TSourceGrid grid = ChooseSourceGrid(width, height, m.CellCountX, m.CellCountY, m.ColorizeDetail);
    // Antialiasing draws at a multiple of the cell size and shrinks the result.
    const int antialias = std::max(1, m.Antialias);
    working.CellHeight = m.CellHeight * antialias;
    working.CellWidth = m.CellWidth * antialias;
    // No border size without borders.
    working.BorderSize = m.UseBorders ? m.BorderSize * antialias : 0;
    m.SampleCountX = grid.SampleCountX;
    m.SampleCountY = grid.SampleCountY;
    working.SourceImageWidth = grid.Width;
    working.SourceImageHeight = grid.Height;
    // The target size follows from the cell size and counts (TMosaic::TargetWidth/Height); a
    // pattern layout changes the cell size later, so the size is kept for measuring its cells.
    run.PreparedTargetWidth = m.TargetWidth();
    run.PreparedTargetHeight = m.TargetHeight();
    for (TImageL* list : {m.SourceCells.get(), m.CellImages.get(), m.PriorityCells.get()})
        if (list) {
            list->MosaicXCount = m.SampleCountX;
            list->MosaicYCount = m.SampleCountY;
        }
    // Cells are stretched when any stretch switch is on.
    run.StretchCells = m.StretchCellImages || m.ColorMaskStretch || m.AlphaMaskStretch;
}

std::string SourceCacheIdentifierText(const std::string& sourceFileName, bool multiResolution,
                                      const std::string& patternFileName) {
    std::string text = sourceFileName + FileStamp(sourceFileName);
    text += "-";
    text += multiResolution ? "1" : "0";
    text += "SOURCE";
    if (!patternFileName.empty()) text += "PATTERN" + patternFileName + FileStamp(patternFileName);
    return text;
}

std::string SourceCacheFileName(const TMosaic& m, std::int32_t identifier, int cellGapPercent) {
    std::string name = "Source_";
    auto number = [&name](const char* before, long long v) {
        name += before;
        name += std::to_string(v);
    };
    number("", identifier);
    number("_", m.CellCountX);
    number("_", m.CellCountY);
    if (m.Crop) name += "_CROP";
    number("_", m.EffectiveCellHeight());
    number("_", m.EffectiveCellWidth());
    name += '_';
    name += FileNamePart(m.PatternName);
    if (m.CropMode > 0) number("_CROPMODE", m.CropMode);
    if (m.UseColorSpaceFixing) name += "_csfix";
    number("_x-", m.SampleCountX);
    number("_y-", m.SampleCountY);
    number("_gap-", cellGapPercent);
    number("_ct-", m.EffectiveCellType());
    name += "_100.mem";
    return name;
}

namespace {

// The pictures source cells are measured from: the working source, and the priority mask
// when it is measured too.
struct TWorkingPictures {
    TFastDIB Source;
    TFastDIB Mask;
    bool MeasurePriority = false;
};

int CellCountOf(const TMosaic& m) { return int(std::max<std::int64_t>(0, m.CellCount())); }

// The cache holds plain measurements only: anything that changes them reads the source.
bool SourceCacheReadable(const TMosaic& m, const TEngineOptions& options, bool priority) {
    return !m.UseRandomSource && !m.Context().ActiveSourceCorrection() && !m.UseDifferentCellSizes && !priority &&
           !m.UseRelativeSingle && !m.UseRelativeDetail && !options.GradientMosaic;
}

// The working source: the source picture resampled to the working size, with the
// corrections' adjustments (kept at that size).
void MakeWorkingSource(const TMosaic& m, int width, int height, TFastDIB& working) {
    working.SetSize(width, height, 24);
    TFastDIB picture;
    LoadSourcePicture(m, picture, width, height);
    Resample(picture, working, kFilterTriangle);
}

void ApplyAdjustments(ISourceCorrection& corrections, int width, int height, TFastDIB& working) {
    corrections.ApplyAdjustments(working, 1);
    if (working.Width() != width || working.Height() != height || working.Bpp() != 24) {
        TFastDIB resized(width, height, 24);
        Resample(working, resized, kFilterTriangle);
        working = std::move(resized);
    }
}

// Progress every 10 cells, and whether to go on (false: a stop, noted in the report).
bool ReportProgress(const TMosaic& m, int count, TSourceMeasureReport& r) {
    m.ProgressUpgrader(double(count), 11.0, double(CellCountOf(m)) / 12.0);
    if (!m.StopRequested()) return true;
    r.Stopped = true;
    return false;
}

// The plain grid, one SampleCountX x SampleCountY rectangle per cell.
bool MeasureGridCells(const TMosaic& m, TWorkingPictures& w, TSourceMeasureReport& r) {
    TImageL& cells = *m.SourceCells;
    TImageL& priorityCells = *m.PriorityCells;
    int count = 0;
    for (int y = 0; y < m.CellCountY; ++y)
        for (int x = 0; x < m.CellCountX; ++x) {
            const int left = m.SampleCountX * x, top = m.SampleCountY * y;
            cells.AddImage(m.SourceImageFileName, left, false, false, &w.Source, top, m.SampleCountX, m.SampleCountY);
            if (w.MeasurePriority)
                priorityCells.AddImage(m.PriorityMaskFileName, left, false, false, &w.Mask, top, m.SampleCountX,
                                       m.SampleCountY);
            ++count;
            if (count % 10 == 0 && !ReportProgress(m, count, r)) return false;
        }
    return true;
}

// Pattern cells, at their layout positions scaled to the working source.
bool MeasurePatternCells(const TMosaic& m, TWorkingPictures& w, int width, int height, TSourceMeasureReport& r) {
    TImageL& cells = *m.SourceCells;
    TImageL& priorityCells = *m.PriorityCells;
    // The layout spans the target size the source preparation fixed, not the counts times the
    // cell size the layout rewrote (its shapes' images overlap).
    const TRunState& run = m.Context().Run;
    const std::int64_t targetWidth = run.PreparedTargetWidth > 0 ? run.PreparedTargetWidth : m.TargetWidth();
    const std::int64_t targetHeight = run.PreparedTargetHeight > 0 ? run.PreparedTargetHeight : m.TargetHeight();
    const long double mx = static_cast<long double>(targetWidth) / width;
    const long double my = static_cast<long double>(targetHeight) / height;
    const bool scalable = mx != 0 && my != 0;
    int baseWidth = 1, baseHeight = 1;
    if (scalable) {
        baseWidth = int(std::nearbyint(m.EffectiveCellWidth() / mx));
        baseHeight = int(std::nearbyint(m.EffectiveCellHeight() / my));
    } else {
        LogError("PrepareImages2", "Division by zero");
    }
    const bool differentSizes = m.UseDifferentCellSizes;
    const TFillingGrid* fillingGrid = m.FillingGrid();
    TLayout& layout = m.Context().Layout;
    int count = 0, originX = 0, originY = 0;
    for (int y = 0; y < m.CellCountY; ++y)
        for (int x = 0; x < m.CellCountX; ++x) {
            const TLayoutPoint p = layout.CellPositionNoGap(x, y);
            int px = p.X, py = p.Y;
            if (scalable) {
                px = int(std::nearbyint(px / mx));
                py = int(std::nearbyint(py / my));
            }
            if (x == 0) originX = px;
            if (y == 0) originY = py;
            int cw = baseWidth, ch = baseHeight;
            if (differentSizes && fillingGrid) {
                const TCellSpan span = fillingGrid->Span(y, x);
                cw = std::max(1, span.W) * baseWidth;
                ch = std::max(1, span.H) * baseHeight;
            }
            cw = cw == 0 ? 1 : cw;
            ch = ch == 0 ? 1 : ch;
            cells.AddImage(m.SourceImageFileName, px - originX, false, false, &w.Source, py - originY, cw, ch);
            if (w.MeasurePriority)
                priorityCells.AddImage(m.SourceImageFileName, px - originX, false, false, &w.Mask, py - originY, cw,
                                       ch);
            ++count;
            if ((x + y) % 10 == 0 && !ReportProgress(m, count, r)) return false;
        }
    return true;
}

} // namespace

bool MeasureSourceCells(const TMosaic& m, TSourceMeasureReport* report) {
    TSourceMeasureReport local;
    TSourceMeasureReport& r = report ? *report : local;
    r = TSourceMeasureReport{};
    const TEngineOptions& options = m.Context().Options;
    ISourceCorrection* corrections = m.Context().ActiveSourceCorrection();
    if (!m.SourceCells) m.SourceCells = m.NewList();
    if (!m.PriorityCells) m.PriorityCells = m.NewList();
    TImageL& cells = *m.SourceCells;
    ConfigureList(cells, m, options.MultiResolutionCompare);
    ConfigureList(*m.PriorityCells, m, options.MultiResolutionCompare);

    // The source cache, named after the source file, its stamp and the comparison mode.
    m.ProgressUpgrader(0, 12, 1);
    r.Identifier = CacheCrc(SourceCacheIdentifierText(m.SourceImageFileName, options.MultiResolutionCompare,
                                                      m.EffectiveCellType() == 1 ? m.PatternName : std::string()));
    const std::string folder = PrivateCacheFolder();
    if (!folder.empty()) r.CachePath = folder + SourceCacheFileName(m, r.Identifier, options.CellGapPercent);

    const bool priority = m.EffectiveUsePriorityMask() || m.PriorityApplyforColorization || m.PriorityMaskColor;
    // The colour space fix belongs to the cell images of this run, not to the source cells:
    // it runs whether the source cells were measured or read back, or a render from the
    // cache would match against unfixed cell image colours.
    auto fixCellColours = [&] {
        if (m.UseColorSpaceFixing && m.CellImages) ColorSpaceFixing(cells, *m.CellImages);
    };
    if (SourceCacheReadable(m, options, priority) && !r.CachePath.empty()) {
        r.CacheTried = true;
        if (cells.LoadFromFile(r.CachePath, r.Identifier, 1, CellCountOf(m))) {
            r.CacheReused = true;
            fixCellColours();
            return true;
        }
    }

    const int width = std::max(1, m.EffectiveSourceImageWidth()), height = std::max(1, m.EffectiveSourceImageHeight());
    TWorkingPictures w;
    MakeWorkingSource(m, width, height, w.Source);
    // The working mask; a mask that cannot be had switches the mask off, nothing more.
    if (priority) {
        w.MeasurePriority = LoadPriorityMask(m, width, height, w.Mask);
        if (!w.MeasurePriority) m.Context().Run.Working.UsePriorityMask = false;
    }
    r.PriorityCellsMeasured = w.MeasurePriority;
    if (corrections) ApplyAdjustments(*corrections, width, height, w.Source);

    const bool measured =
        m.EffectiveCellType() != 1 ? MeasureGridCells(m, w, r) : MeasurePatternCells(m, w, width, height, r);
    if (!measured) return false;

    // The fix changes only the cell images, so the source cache written below holds the
    // source cells as measured either way.
    fixCellColours();

    // The 16-bit rectangles of the cache file cannot describe a larger working source.
    if (!m.UseRandomSource && !corrections && !m.UseDifferentCellSizes && !r.CachePath.empty() &&
        width <= kMaxCachedSourceSide && height <= kMaxCachedSourceSide)
        r.CacheWritten = cells.SaveToFile(r.CachePath);
    return true;
}

bool ColorSpaceFixing(const TImageL& sourceCells, TImageL& cellImages) {
    if (sourceCells.Count() == 0 || cellImages.Count() == 0) return false;
    long double srcMin[3] = {255.0L, 255.0L, 255.0L}, srcMax[3] = {0.0L, 0.0L, 0.0L};
    long double cellMin[3] = {255.0L, 255.0L, 255.0L}, cellMax[3] = {0.0L, 0.0L, 0.0L};
    auto channel = [](std::uint32_t colour, int ch) { return int((colour >> (16 - 8 * ch)) & 255); };
    auto widen = [&](const TImageL& list, long double* lo, long double* hi) {
        for (int i = 0; i < list.Count(); ++i)
            for (int ch = 0; ch < 3; ++ch) {
                const long double v = channel(list.GetItem(i)->Average, ch);
                lo[ch] = std::min(lo[ch], v);
                hi[ch] = std::max(hi[ch], v);
            }
    };
    widen(sourceCells, srcMin, srcMax);
    widen(cellImages, cellMin, cellMax);

    long double factor[3], offset[3];
    bool agree = true;
    for (int ch = 0; ch < 3; ++ch) {
        if (cellMax[ch] == cellMin[ch]) cellMax[ch] = cellMin[ch] + 1.0L;
        factor[ch] = (srcMax[ch] - srcMin[ch]) / (cellMax[ch] - cellMin[ch]);
        offset[ch] = std::fabs(cellMin[ch] - srcMin[ch]);
        agree = agree && factor[ch] > 0.95L && factor[ch] < 1.05L && offset[ch] < 8.0L;
    }
    if (agree) return false;

    for (int i = 0; i < cellImages.Count(); ++i) {
        TImageLItem* item = cellImages.GetItem(i);
        int out[3];
        for (int ch = 0; ch < 3; ++ch) {
            const int v = channel(item->Average, ch);
            const long double target = srcMin[ch] + factor[ch] * (v - cellMin[ch]);
            const long long delta = std::clamp<long long>(static_cast<long long>(v - target), -254, 254);
            out[ch] = int(std::clamp<long long>(v - delta, 0, 255));
        }
        item->Average = (item->Average & 0xFF000000u) | MakePixel(out[0], out[1], out[2]);
    }
    return true;
}

} // namespace tess
