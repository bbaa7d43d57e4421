#include "engine/library/MeasureCellImages.h"
#include "base/FileStamp.h"

#include "engine/EngineOptions.h"
#include "engine/library/U_ImageL.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "base/Log.h"
#include "base/WorkFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>
#include <zlib.h>

namespace tess {

namespace {

// File name order as a name-sorted list shows it: letters compared without case, then bytes.
bool NameLess(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

} // namespace

std::string CellCacheIdentifierText(const std::vector<std::string>& files, bool multiResolution,
                                    bool useCellAlphaMask) {
    std::string text;
    for (const std::string& name : files) {
        text += name;
        text += FileStamp(name);
        text += "\r\n";
    }
    text += multiResolution ? "1" : "0";
    text += "GROUPS";
    if (useCellAlphaMask) text += "Alphacell";
    return text;
}

std::int32_t CellCacheIdentifier(const std::vector<std::string>& files, bool multiResolution, bool useCellAlphaMask) {
    // CRC-32 chains: the checksum of a text is that of its pieces one after the other.
    uLong crc = 0;
    auto add = [&crc](std::string_view piece) {
        crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
    };
    for (const std::string& name : files) {
        add(name);
        add(FileStamp(name));
        add("\r\n");
    }
    add(multiResolution ? "1" : "0");
    add("GROUPS");
    if (useCellAlphaMask) add("Alphacell");
    return std::int32_t(~std::uint32_t(crc));
}

std::string CellCacheFileName(std::int32_t identifier, int sampleCountX, int sampleCountY, bool crop, int cropMode,
                              int cellModificationType) {
    std::string name = "Cell_" + std::to_string(identifier) + "_" + std::to_string(sampleCountX) + "_" +
                       std::to_string(sampleCountY);
    if (crop) name += "_CROP";
    if (cropMode > 0) name += "_CROPMODE" + std::to_string(cropMode);
    name += "_CellMod" + std::to_string(cellModificationType) + "_300_aspect.mem";
    return name;
}

bool MeasureCellImages(const TMosaic& m, int threads, TCellMeasureReport* report) {
    TCellMeasureReport local;
    TCellMeasureReport& r = report ? *report : local;
    r = TCellMeasureReport{};
    TRenderContext& context = m.Context();
    const TEngineOptions& options = context.Options;
    TRunState& run = context.Run;
    if (!m.CellImages) m.CellImages = m.NewList();
    TImageL& list = *m.CellImages;

    if (m.CellImageFiles.size() == 1) run.Working.CellRepetition = 1.0;
    if (m.UseFileNameOrder) {
        if (!options.SingleUseThumbnailSheets)
            std::stable_sort(m.CellImageFiles.begin(), m.CellImageFiles.end(), NameLess);
        run.Working.CellModificationType = 0;
        // The items per file follow the type just changed.
        run.VariantsPerFile = VariantsPerFileFor(0);
        run.DuplicateGroupSize = 1;
    }
    const std::vector<std::string>& files = m.CellImageFiles;
    r.Files = int(files.size());

    r.Identifier = CellCacheIdentifier(files, options.MultiResolutionCompare, m.EffectiveUseCellAlphaMask());
    const std::string folder = PrivateCacheFolder();
    if (!folder.empty())
        r.CachePath = folder + CellCacheFileName(r.Identifier, m.SampleCountX, m.SampleCountY, m.Crop, m.CropMode,
                                                 m.EffectiveCellModificationType());

    list.MosaicXCount = m.SampleCountX;
    list.MosaicYCount = m.SampleCountY;
    list.Crop = m.Crop;
    list.CropMode = m.CropMode;
    list.CellHeight = m.EffectiveCellHeight();
    list.CellWidth = m.EffectiveCellWidth();
    list.CellModificationType = m.EffectiveCellModificationType();
    list.MultiResolution = options.MultiResolutionCompare;
    list.ImageIo = context.ImageIo;

    const TFillingGrid* grid = m.FillingGrid();
    const bool groupsInUse = grid && grid->GroupsDefined;
    const std::vector<int> variantIds = CellVariantIds(m.EffectiveCellModificationType());
    // Item k is named after file k / items per file of the render's own list (below, files
    // that cannot be read leave that list with the items they did not give).
    list.ShareFileNames(&m.CellImageFiles, int(1 + variantIds.size()));
    if (!groupsInUse && !options.AutoresizeVideoCells && !r.CachePath.empty() &&
        list.LoadFromFile(r.CachePath, r.Identifier, run.DuplicateGroupSize, int(files.size()))) {
        // The count check divides by the group size; item k must still belong to file
        // k / items per file, so anything but the exact count is measured anew.
        if (std::size_t(list.Count()) == files.size() * (1 + variantIds.size())) {
            r.CacheReused = true;
            r.Items = list.Count();
            return true;
        }
        list.Clear();
    }

    list.GroupSource = grid;
    TMeasureFilesOptions measure;
    measure.BackgroundDetection = m.EffectiveUseCellAlphaMask();
    measure.GroupLookup = true;
    measure.Threads = threads;
    // A file that cannot be read is left out, not drawn as a black cell.
    measure.SkipUnreadable = true;
    const double tenth = double(files.size()) / 10.0;
    measure.Checkpoint = [&m, tenth](int i) {
        m.ProgressUpgrader(double(i), 2.0, tenth);
        return m.StopRequested();
    };
    const bool completed = list.AddFiles(files, variantIds, measure);
    list.GroupSource = nullptr;
    r.Items = list.Count();
    if (!completed) {
        r.Stopped = true;
        return false;
    }
    const std::vector<TUnreadableFile>& unreadable = list.UnreadableFiles();
    // An auto-divide pass measures again the files the first pass kept: the first pass's
    // report stands.
    if (m.Context().Run.CellImageFilesTried == 0) m.Context().Run.CellImageFilesTried = int(files.size());
    if (!unreadable.empty()) {
        m.Context().Run.CellImageFilesTried = int(files.size());
        m.Context().Run.UnreadableCellImages = unreadable;
        for (const TUnreadableFile& u : unreadable) Log("Cell image left out: " + u.FileName + ", " + u.Reason);
        if (unreadable.size() == files.size())
            throw TCellImagesError(files.size() == 1 ? "the cell image \"" + files[0] + "\" cannot be read: " +
                                                           unreadable[0].Reason
                                                     : "none of the " + std::to_string(files.size()) +
                                                           " cell images can be read");
        // The files left are the run's cell images: later stages number and cache them by
        // this list. No cache is written, so the next run measures (and reports) them anew.
        std::vector<std::string> readable;
        readable.reserve(files.size() - unreadable.size());
        std::size_t u = 0;
        for (const std::string& f : files) {
            if (u < unreadable.size() && unreadable[u].FileName == f) {
                ++u;
                continue;
            }
            readable.push_back(f);
        }
        m.CellImageFiles = std::move(readable);
        r.Files = int(m.CellImageFiles.size());
        r.Items = list.Count();
        return true;
    }
    // A cache that cannot be written only costs the next render the measuring time.
    if (!r.CachePath.empty()) r.CacheWritten = list.SaveToFile(r.CachePath);
    return true;
}

std::string MovieFramePath() {
    const std::string folder = PrivateCacheFolder();
    return folder.empty() ? std::string() : folder + "Vidi.tmp";
}

} // namespace tess
