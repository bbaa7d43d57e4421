#include "engine/library/CellPictures.h"

#include "engine/library/MeasureCellImages.h"
#include "engine/library/U_ImageL.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "base/Checksum.h"
#include "base/AtomicFile.h"
#include "imaging/BmpCodec.h"
#include "imaging/Filters.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "imaging/MappedFile.h"
#include "base/Log.h"
#include "imaging/Resize.h"
#include "imaging/SourceCorrections.h"
#include "imaging/Variants.h"
#include "base/WorkFolder.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <tuple>

#include <sys/stat.h>

namespace tess {

namespace {

std::string B(bool v) { return v ? "1" : "0"; }
std::string I(std::int64_t v) { return std::to_string(v); }

// The shortest decimal form that reads back as the same double ("1", "0.75").
std::string ShortestDouble(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsNeutral(const TCellPictureSettings& s) {
    return s.Sharpen == 0 && s.Saturation == 255 && s.Contrast == 0 && !(s.Gamma > 0 && s.Gamma != 1.0) &&
           s.Lightness == 0 && s.ColorR == 0 && s.ColorG == 0 && s.ColorB == 0 && !s.Grayscale;
}

// Steps shared by the cached and the private preparation. cachedPath: no variant and no
// aspect-ratio result, and a picture without pixels is refused.
bool BuildPicture(const std::string& fileName, const TCellPictureSettings& s, int variant, bool cachedPath,
                  TFastDIB& out) {
    const int cw = std::max(1, s.CellWidth), ch = std::max(1, s.CellHeight);
    std::string single;
    if (!s.CacheFolder.empty()) {
        const std::string name = SinglePictureCacheName(fileName, s, variant);
        if (!name.empty()) single = s.CacheFolder + name;
    }
    // The picture: its single-picture cache copy when there is one, else the file read near the cell size.
    TFastDIB pic;
    if (!single.empty() && !s.CellAspectRatio && FileExists(single)) {
        ReadImage(single, pic, s.ImageIo);
    } else {
        ReadImageForSize(fileName, pic, 24, cw, ch, 3, s.ImageIo);
        if (cachedPath && pic.Width() + pic.Height() < 2) {
            LogError("LoadImageEnhResize 3", "File:" + fileName);
            return false;
        }
        if (!cachedPath) ApplyVariant(pic, variant);
    }
    // A private picture whose aspect ratio is kept goes out whole: it is fitted when drawn.
    if (s.CellAspectRatio && !cachedPath) {
        out = std::move(pic);
        return true;
    }
    const int w = pic.Width(), h = pic.Height();
    // Scaled to the cell, whole or cropped.
    TFastDIB result(cw, ch, 24);
    if (!s.Crop) {
        Resample(pic, result, kFilterTriangle);
    } else {
        const imagel::TCropRect r = imagel::CropRectFor(w, h, cw, ch, s.CropMode);
        TFastDIB part(r.W, r.H, 24);
        pic.CopyRectTo(part, 0, 0, r.X, r.Y, r.W, r.H);
        Resample(part, result, kFilterTriangle);
    }
    // A cell-sized copy of a picture much larger than the cell.
    const double ratio = double(w) / cw;
    if (!single.empty() && ((ratio > 3 && w >= 401) || (ratio > 6 && cw >= 6)) && result.Height() >= 2 &&
        !FileExists(single)) {
        SaveJpegToCache(result, 98, single, nullptr, s.ImageIo);
    }
    // The cell picture adjustments.
    AdjustCellPicture(result, s);
    out = std::move(result);
    return true;
}

} // namespace

TCellPictureSettings TCellPictureSettings::From(const TMosaic& m, const std::string& cacheFolder) {
    TCellPictureSettings s;
    s.CellWidth = m.EffectiveCellWidth();
    s.CellHeight = m.EffectiveCellHeight();
    s.Crop = m.Crop;
    s.CropMode = m.CropMode;
    s.CellAspectRatio = m.CellAspectRatio;
    s.Antialias = m.Antialias;
    s.Sharpen = m.ProcessCellSharpen;
    s.Saturation = m.ProcessCellSaturation;
    s.Contrast = m.ProcessCellContrast;
    s.Gamma = m.ProcessCellGama;
    s.Lightness = m.ProcessCellLightness;
    s.ColorR = m.ProcessCellColorR;
    s.ColorG = m.ProcessCellColorG;
    s.ColorB = m.ProcessCellColorB;
    s.Grayscale = m.ProcessCellGrayscale;
    s.CellModificationType = m.EffectiveCellModificationType();
    s.CacheFolder = cacheFolder;
    s.ImageIo = m.Context().ImageIo;
    return s;
}

std::string PictureCacheFileName(const std::vector<std::string>& files, bool multiResolution,
                                 const TCellPictureSettings& s) {
    // The list's checksum text: names with size and time, then the multi-resolution switch.
    const std::string c = I(CellCacheIdentifier(files, multiResolution, false)) + B(multiResolution);
    return "img_" + c + "_" + I(s.CellWidth) + "_" + I(s.CellHeight) + "_" + B(s.Crop) + I(s.CropMode) + "_" +
           I(s.Antialias) + "_" + I(s.Sharpen) + "_" + I(s.Saturation) + "_" + I(s.Contrast) + "_" +
           ShortestDouble(s.Gamma) + "_" + I(s.Lightness) + I(s.ColorR) + "_" + I(s.ColorG) + "_" + I(s.ColorB) +
           "_" + B(s.Grayscale) + "_" + I(s.CellModificationType) + ".mem";
}

std::string SinglePictureCacheName(const std::string& fileName, const TCellPictureSettings& s, int variant) {
    const std::int32_t c = CacheCrc(CellCacheIdentifierText({fileName}, false, false));
    std::string name = "img_single_" + BaseName(fileName) + "_" + I(c) + "_" + I(s.CellWidth) + "_" +
                       I(s.CellHeight) + "_" + B(s.Crop) + "_" + I(s.CropMode) + "_" + I(variant) + ".mem.jpg";
    // Room for the temporary name's prefix as well.
    if (name.size() > 200 || name.find('/') != std::string::npos) return {};
    return name;
}

void AdjustCellPicture(TFastDIB& bmp, const TCellPictureSettings& s) {
    if (bmp.Empty() || IsNeutral(s)) return;
    if (s.Sharpen > 0) Sharpen(bmp, s.Sharpen * std::max(1, s.Antialias));
    if (s.Saturation != 255) Saturation(bmp, s.Saturation);
    // The tables follow each other, so they are folded into one per channel.
    ColourTable red = IdentityTable(), green = red, blue = red;
    bool tables = false;
    const auto then = [&](const ColourTable& r, const ColourTable& g, const ColourTable& b) {
        for (int i = 0; i < 256; ++i) {
            red[std::size_t(i)] = r[red[std::size_t(i)]];
            green[std::size_t(i)] = g[green[std::size_t(i)]];
            blue[std::size_t(i)] = b[blue[std::size_t(i)]];
        }
        tables = true;
    };
    if (s.Contrast != 0) {
        const ColourTable t = ContrastTable(s.Contrast);
        then(t, t, t);
    }
    if (s.Gamma > 0 && s.Gamma != 1.0) {
        const ColourTable t = GammaTable(s.Gamma);
        then(t, t, t);
    }
    if (s.Lightness != 0) {
        const ColourTable t = LightnessTable(s.Lightness);
        then(t, t, t);
    }
    if (s.ColorR != 0 || s.ColorG != 0 || s.ColorB != 0) then(AddTable(s.ColorR), AddTable(s.ColorG), AddTable(s.ColorB));
    if (tables) ApplyColourTables(bmp, red, green, blue);
    if (s.Grayscale) GreyscaleBitmap(bmp);
}

bool PrepareCellPicture(const std::string& fileName, TFastDIB& bmp, const TCellPictureSettings& s, int variant) {
    try {
        TFastDIB made;
        if (!BuildPicture(fileName, s, variant, false, made)) return false;
        bmp = std::move(made);
        return true;
    } catch (const std::exception& e) {
        LogError("GetImageCache2", "File:" + fileName + ", " + e.what());
        return false;
    }
}

// ---- TCellPictureCache ------------------------------------------------------------------------

bool TCellPictureCache::Key::operator<(const Key& o) const {
    return std::tie(FileName, Variant, Width, Height, Private) <
           std::tie(o.FileName, o.Variant, o.Width, o.Height, o.Private);
}

TCellPictureCache::TCellPictureCache(TCellPictureSettings settings, std::int64_t sizeMaxThousands, bool prefetchThread,
                                     int workers)
    : settings_(std::move(settings)), sizeMaxThousands_(sizeMaxThousands),
      threaded_(prefetchThread), workers_(std::max(1, workers)) {}

TCellPictureCache::~TCellPictureCache() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : pool_) t.join();
}

std::vector<std::string> TCellPictureCache::Names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const Entry& e : entries_) names.push_back(e.Name);
    return names;
}

void TCellPictureCache::Add(std::string name, TFastDIB picture) {
    entries_.push_back(Entry{std::move(name), std::move(picture)});
    auto it = std::prev(entries_.end());
    index_.emplace(it->Name, it); // a name loaded twice keeps its first entry
    bytes_ += std::int64_t(settings_.CellWidth) * settings_.CellHeight * 3;
}

void TCellPictureCache::EvictOne() {
    if (entries_.empty()) return;
    auto it = entries_.begin();
    auto found = index_.find(it->Name);
    if (found != index_.end() && found->second == it) index_.erase(found);
    entries_.erase(it);
    if (bytes_ >= 1) bytes_ -= std::int64_t(settings_.CellWidth) * settings_.CellHeight * 3;
}

TCellPictureCache::Key TCellPictureCache::KeyFor(const std::string& fileName, int variant,
                                                 const TCellPictureSettings& s, bool isPrivate) const {
    Key k;
    k.FileName = fileName;
    k.Private = isPrivate;
    k.Variant = isPrivate ? variant : 0;
    k.Width = isPrivate ? s.CellWidth : settings_.CellWidth;
    k.Height = isPrivate ? s.CellHeight : settings_.CellHeight;
    return k;
}

TCellPictureSettings TCellPictureCache::SettingsFor(const Key& k) const {
    TCellPictureSettings s = settings_;
    s.CellWidth = k.Width;
    s.CellHeight = k.Height;
    return s;
}

bool TCellPictureCache::Make(const Key& k, TFastDIB& out) const {
    const TCellPictureSettings s = SettingsFor(k);
    if (k.Private) return PrepareCellPicture(k.FileName, out, s, k.Variant);
    try {
        return BuildPicture(k.FileName, s, 0, true, out);
    } catch (const std::exception& e) {
        LogError("GetImageCache", e.what());
        return false;
    }
}

bool TCellPictureCache::Prepare(const Key& k, TFastDIB& pic) {
    bool ok = false;
    if (TakeAhead(k, ok, pic)) {
        ++preparedAhead_;
    } else {
        ok = Make(k, pic);
        ++prepared_;
    }
    return ok;
}

const TFastDIB* TCellPictureCache::CachedCellPicture(const std::string& fileName) {
    if (auto it = index_.find(fileName); it != index_.end()) return &it->second->Picture;
    // One eviction per miss, oldest first.
    if (sizeMaxThousands_ * 1000 < bytes_ || int(entries_.size()) > kPictureCacheMaxEntries) EvictOne();
    const Key k = KeyFor(fileName, 0, settings_, false);
    TFastDIB pic;
    if (!Prepare(k, pic)) return nullptr;
    Add(fileName, std::move(pic));
    return &std::prev(entries_.end())->Picture;
}

const TFastDIB* TCellPictureCache::PrivateCellPicture(const std::string& fileName, int variant,
                                                      const TCellPictureSettings& s) {
    const Key k = KeyFor(fileName, variant, s, true);
    if (auto it = privateIndex_.find(k); it != privateIndex_.end()) return &it->second->second;
    TFastDIB pic;
    if (!Prepare(k, pic)) return nullptr;
    // Recent pictures are kept up to 32 MB (and at least the newest one).
    constexpr std::size_t kMaxRecentBytes = 32u << 20;
    privateBytes_ += pic.Size();
    privateRecent_.emplace_back(k, std::move(pic));
    privateIndex_[k] = std::prev(privateRecent_.end());
    while (privateRecent_.size() > 1 && privateBytes_ > kMaxRecentBytes) {
        privateBytes_ -= privateRecent_.front().second.Size();
        privateIndex_.erase(privateRecent_.front().first);
        privateRecent_.pop_front();
    }
    return &privateRecent_.back().second;
}

// ---- Decoding ahead ---------------------------------------------------------------------------

void TCellPictureCache::Prefetch(const std::vector<TPrefetchItem>& items) {
    if (!threaded_) return;
    std::vector<Key> keys;
    std::int64_t budget = 64ll << 20; // pictures waiting to be asked for
    for (const TPrefetchItem& item : items) {
        TCellPictureSettings s = settings_;
        if (item.CellWidth > 0) s.CellWidth = item.CellWidth;
        if (item.CellHeight > 0) s.CellHeight = item.CellHeight;
        const Key k = KeyFor(item.FileName, item.Variant, s, item.Private);
        if (k.Private ? privateIndex_.count(k) != 0 : Holds(k.FileName)) continue;
        budget -= std::int64_t(std::max(1, k.Width)) * std::max(1, k.Height) * 3;
        if (budget < 0) break;
        keys.push_back(k);
    }
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        // Jobs of the call before last that were never asked for go; a running one finishes.
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            if (it->second->Status != Job::State::Running && it->second->Generation + 1 < generation_)
                it = jobs_.erase(it);
            else ++it;
        }
        queue_.clear(); // the present band's pictures not started yet are left to the caller
        for (const Key& k : keys) {
            auto it = jobs_.find(k);
            if (it == jobs_.end()) it = jobs_.emplace(k, std::make_shared<Job>()).first;
            it->second->Generation = generation_;
            if (it->second->Status == Job::State::Queued) queue_.push_back(k);
        }
        if (pool_.empty() && !queue_.empty())
            for (int i = 0; i < workers_; ++i) pool_.emplace_back([this] { WorkerLoop(); });
    }
    wake_.notify_all();
}

bool TCellPictureCache::TakeAhead(const Key& k, bool& ok, TFastDIB& out) {
    if (!threaded_) return false;
    std::unique_lock lock(mutex_);
    auto it = jobs_.find(k);
    if (it == jobs_.end()) return false;
    std::shared_ptr<Job> job = it->second;
    if (job->Status == Job::State::Queued) {
        // Not started yet: the caller makes it now rather than wait for the queue.
        jobs_.erase(it);
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                    [&](const Key& q) { return !(q < k) && !(k < q); }),
                     queue_.end());
        return false;
    }
    done_.wait(lock, [&] { return job->Status == Job::State::Done; });
    jobs_.erase(k);
    ok = job->Ok;
    out = std::move(job->Picture);
    return true;
}

void TCellPictureCache::WorkerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
        if (quit_) return;
        const Key k = queue_.front();
        queue_.pop_front();
        auto it = jobs_.find(k);
        if (it == jobs_.end() || it->second->Status != Job::State::Queued) continue;
        std::shared_ptr<Job> job = it->second;
        job->Status = Job::State::Running;
        lock.unlock();
        TFastDIB pic;
        const bool ok = Make(k, pic);
        lock.lock();
        job->Ok = ok;
        job->Picture = std::move(pic);
        job->Status = Job::State::Done;
        done_.notify_all();
    }
}

// ---- The persistent cache file ----------------------------------------------------------------

namespace {

// Writes the cache file's bytes and keeps the checksum of all of them.
class TChecksummedWriter {
public:
    explicit TChecksummedWriter(TAtomicFile& file) : file_(file) {}
    bool Put(const void* data, std::size_t size) {
        checksum_.Update(data, size);
        return file_.Write(data, size);
    }
    bool PutI32(std::int32_t v) {
        const std::uint32_t u = std::uint32_t(v);
        const std::uint8_t b[4] = {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16),
                                   std::uint8_t(u >> 24)};
        return Put(b, 4);
    }
    std::uint32_t Checksum() const { return checksum_.Value(); }

private:
    TAtomicFile& file_;
    TChecksum checksum_;
};

} // namespace

bool TCellPictureCache::LoadPictureCache(const std::string& path) {
    replaceFile_ = false;
    if (path.empty()) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    // Only a regular file is read (a FIFO would block); anything else there, or a file that
    // fails its checks below, is replaced by the next save.
    replaceFile_ = true;
    if (!S_ISREG(st.st_mode)) return false;
    TMappedFile file;
    if (!file.Open(path)) return false;
    // The checksum first: a changed name or pixel must not reach a mosaic.
    if (!VerifyImageLChecksum(file.Data(), file.Size())) return false;
    const std::uint8_t* const data = file.Data();
    const std::int64_t size = std::int64_t(file.Size()) - 8;
    std::int64_t offset = 0;
    auto readI32 = [&](std::int32_t& v) {
        if (size - offset < 4) return false;
        const std::uint8_t* b = data + offset;
        v = std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                         std::uint32_t(b[3]) << 24);
        offset += 4;
        return true;
    };
    std::int32_t count = 0, length = 0;
    if (!readI32(count) || !readI32(length)) return false;
    // Every entry needs at least its 4-byte size, so the file's length bounds both numbers.
    if (count < 0 || length < 0 || 8 + std::int64_t(length) > size ||
        std::int64_t(count) * 4 > size - 8 - std::int64_t(length))
        return false;
    const std::string text(reinterpret_cast<const char*>(data + offset), std::size_t(length));
    offset += length;
    std::vector<std::string> names;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) return false; // a name without its line end
        names.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (std::int64_t(names.size()) != count) return false;

    // The whole file is checked before the memory cache takes anything from it.
    std::vector<std::pair<std::string, TFastDIB>> pictures;
    for (const std::string& name : names) {
        std::int32_t s = 0;
        if (!readI32(s)) return false;
        if (s < 0 || s > kPictureCacheMaxStored || std::int64_t(s) > size - offset) return false;
        TFastDIB pic;
        if (!LoadBmpFromStream(data + offset, std::size_t(s), pic, settings_.ImageIo)) return false;
        offset += s;
        // Only pictures of this cell size can be drawn as they are.
        if (pic.Bpp() != 24 || pic.Width() != settings_.CellWidth || pic.Height() != settings_.CellHeight)
            return false;
        pictures.emplace_back(name, std::move(pic));
    }
    std::int32_t marker = 0;
    if (!readI32(marker) || marker != kPictureCacheEndMarker || offset != size) return false;
    replaceFile_ = false;
    for (auto& [name, pic] : pictures) Add(name, std::move(pic));
    return !pictures.empty();
}

bool TCellPictureCache::SavePictureCache(const std::string& path) {
    // A good file of this name is kept; one that failed its checks when loaded is replaced.
    if (path.empty() || int(entries_.size()) < kPictureCacheMinSaved || bytes_ > kPictureCacheMaxSavedBytes ||
        (FileExists(path) && !replaceFile_))
        return false;
    // Only this user reads the private cache folder's files.
    TAtomicFile file(path, 0600, TAtomicTarget::ReplaceName);
    if (!file.IsOpen()) return false;
    // Buffered: the entries are many small writes.
    if (!file.Stream()) return false;
    TChecksummedWriter out(file);
    std::string text;
    for (const Entry& e : entries_) text += e.Name + "\r\n";
    bool ok = out.PutI32(std::int32_t(entries_.size())) && out.PutI32(std::int32_t(text.size())) &&
              out.Put(text.data(), text.size());
    std::vector<std::uint8_t> stream;
    for (const Entry& e : entries_) {
        if (!ok) break;
        SaveBmpToStream(e.Picture, stream);
        ok = out.PutI32(std::int32_t(stream.size())) && out.Put(stream.data(), stream.size());
    }
    // The checksum block over every byte before it.
    ok = ok && out.PutI32(kPictureCacheEndMarker);
    const std::uint32_t sum = out.Checksum();
    ok = ok && file.Write(kImageLChecksumTag, 4) && out.PutI32(std::int32_t(sum));
    if (!ok) return false;
    // A file found damaged (or whatever else stood at that name) is replaced in one step; a
    // good one another run wrote meanwhile is kept.
    const bool replace = replaceFile_;
    replaceFile_ = false;
    return replace ? file.Commit() : file.CommitNew();
}

void TCellPictureCache::Release() {
    entries_.clear();
    index_.clear();
    bytes_ = 0;
    privateRecent_.clear();
    privateIndex_.clear();
    privateBytes_ = 0;
}

} // namespace tess
