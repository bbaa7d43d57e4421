#include "engine/MemoryEstimate.h"

#include "engine/EngineOptions.h"
#include "engine/U_MosaicComp.h"
#include "engine/source/PrepareSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace tess {

namespace {

// What one signature list item costs beyond its samples: the item record, its name and the
// vector slack of the lists that hold them.
constexpr std::uint64_t kItemOverhead = sizeof(TImageLItem) + sizeof(std::string) + 16;
// Per-cell tables besides the signatures: scores, auto-divide errors and saved assignments,
// and for pattern layouts the node, position and variation tables.
constexpr std::uint64_t kPlainCellTables = 3 * sizeof(std::int32_t);
constexpr std::uint64_t kPatternCellTables = 96;

std::uint64_t Saturating(long double v) {
    if (!(v >= 0)) return 0;
    if (v >= 1.8e19L) return UINT64_MAX;
    return std::uint64_t(v);
}

std::string Megabytes(std::uint64_t bytes) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0f MB", double(bytes) / (1024.0 * 1024.0));
    return buf;
}

} // namespace

TMemoryEstimate EstimateRenderMemory(const TMosaic& m, int sourceWidth, int sourceHeight,
                                     std::uint64_t cellImageFiles, bool wholeTargetAllowed) {
    TMemoryEstimate e;
    const long double cells = (long double)std::max(1, m.CellCountX) * std::max(1, m.CellCountY);
    const int aa = std::max(1, m.Antialias);

    // The source is sampled on a grid of up to ColorizeDetail x ColorizeDetail per cell; an
    // unknown source size gives the smallest grid (two samples a side).
    const int width = sourceWidth > 0 ? sourceWidth : 1;
    const int height = sourceHeight > 0 ? sourceHeight : 1;
    const TSourceGrid grid = ChooseSourceGrid(width, height, m.CellCountX, m.CellCountY, m.ColorizeDetail);
    const long double samples = (long double)grid.SampleCountX * grid.SampleCountY;
    // Multi-resolution levels add up to a third.
    const long double stride = samples * 4.0L / 3.0L + 1.0L;

    const int signatureLists = m.UsePriorityMask ? 2 : 1;
    const long double perCell = signatureLists * (kItemOverhead + stride * sizeof(std::uint32_t)) + kPlainCellTables +
                                (m.CellType == 1 ? kPatternCellTables : 0);
    e.Cells = Saturating(cells * perCell);

    // The working source, 24 bits a pixel, plus the decoded picture it was resized from.
    e.Source = Saturating((long double)grid.Width * grid.Height * 3.0L * 2.0L);

    // The target: cell rows are drawn into a band, a background band and the writer's band;
    // small targets are assembled whole.
    const long double targetWidth = (long double)std::max(1, m.CellWidth) * aa * std::max(1, m.CellCountX);
    const long double targetHeight = (long double)std::max(1, m.CellHeight) * aa * std::max(1, m.CellCountY);
    const long double bandHeight = (long double)std::max(1, m.CellHeight) * aa * (m.CellType == 1 ? 3 : 1);
    const bool whole = wholeTargetAllowed && (targetWidth / 100) * (targetHeight / 100) < 9500;
    e.Target = Saturating(whole ? targetWidth * targetHeight * 3.0L * 2.0L : targetWidth * bandHeight * 3.0L * 3.0L);

    // Cell image signatures, and the drawing cache, which stays within its limit.
    const long double variants = VariantsPerFileFor(m.CellModificationType);
    e.Library = Saturating((long double)cellImageFiles * variants *
                               (kItemOverhead + stride * sizeof(std::uint32_t) + 256) +
                           (m.DisableImageCaching ? 0.0L : (long double)std::max(0, m.ImageCacheSizeMax) * 1000.0L));

    const long double total = (long double)e.Cells + e.Source + e.Target + e.Library;
    e.Bytes = Saturating(total);
    return e;
}

std::uint64_t UsableMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    std::uint64_t usable = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : UINT64_MAX;
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            usable = std::min<std::uint64_t>(usable, limit.rlim_cur);
    }
    return usable;
}

std::optional<std::string> CheckRenderMemory(const TMemoryEstimate& e, std::uint64_t usable) {
    if (e.Bytes <= usable) return std::nullopt;
    return "the render would need about " + Megabytes(e.Bytes) + " of memory (cells " + Megabytes(e.Cells) +
           ", source " + Megabytes(e.Source) + ", target " + Megabytes(e.Target) + ", cell images " +
           Megabytes(e.Library) + "), more than the " + Megabytes(usable) + " this machine has";
}

} // namespace tess
