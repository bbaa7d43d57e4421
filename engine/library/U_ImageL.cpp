#include "engine/library/U_ImageL.h"

#include "base/AtomicFile.h"
#include "base/Checksum.h"
#include "base/Parallel.h"

#include "engine/EngineOptions.h"
#include "imaging/ColourDistance.h"
#include "imaging/ImageRead.h"
#include "base/Log.h"
#include "imaging/MappedFile.h"
#include "imaging/Resize.h"
#include "imaging/Variants.h"
#include "patterns/FillingGrid.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <zlib.h>

namespace tess {

// ---- Records ----------------------------------------------------------------------------

namespace {

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}
std::uint32_t Get16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
void Put24(std::uint8_t* p, std::uint32_t pixel) { // blue, green, red
    p[0] = std::uint8_t(pixel);
    p[1] = std::uint8_t(pixel >> 8);
    p[2] = std::uint8_t(pixel >> 16);
}
std::uint32_t Get24(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16; }

bool Fits16(std::int64_t v) { return v >= 0 && v <= 0xFFFF; }

} // namespace

bool PackImageLItem(const TImageLItem& item, std::uint8_t out[kImageLRecordSize]) {
    if (!Fits16(item.SampleCount) || !Fits16(item.Width) || !Fits16(item.Height) || !Fits16(item.Left) ||
        !Fits16(item.Top))
        return false;
    std::memset(out, 0, kImageLRecordSize);
    Put32(out + 0, std::uint32_t(item.Index));
    Put32(out + 4, std::uint32_t(item.Assigned));
    // Bytes 8 to 11: the sample pointer of the original layout, meaningless in a file.
    Put16(out + 12, item.SampleCount);
    Put32(out + 14, std::uint32_t(item.UseCount));
    Put16(out + 18, std::uint32_t(item.Width));
    Put16(out + 20, std::uint32_t(item.Height));
    Put16(out + 22, std::uint32_t(item.Left));
    Put16(out + 24, std::uint32_t(item.Top));
    Put24(out + 26, item.Average);
    Put24(out + 29, item.MeasuredAverage);
    Put32(out + 32, std::uint32_t(item.WorkA));
    Put32(out + 36, std::uint32_t(item.WorkB));
    out[40] = item.CharCode;
    out[41] = item.WorkFlag;
    out[42] = item.Group;
    Put16(out + 43, item.AspectPercent);
    Put32(out + 45, std::uint32_t(item.Variant));
    return true;
}

TImageLItem UnpackImageLItem(const std::uint8_t in[kImageLRecordSize]) {
    TImageLItem item;
    item.Index = std::int32_t(Get32(in + 0));
    item.Assigned = std::int32_t(Get32(in + 4));
    item.SampleCount = Get16(in + 12);
    item.UseCount = std::int32_t(Get32(in + 14));
    item.Width = std::int32_t(Get16(in + 18));
    item.Height = std::int32_t(Get16(in + 20));
    item.Left = std::int32_t(Get16(in + 22));
    item.Top = std::int32_t(Get16(in + 24));
    item.Average = Get24(in + 26);
    item.MeasuredAverage = Get24(in + 29);
    item.WorkA = std::int32_t(Get32(in + 32));
    item.WorkB = std::int32_t(Get32(in + 36));
    item.CharCode = in[40];
    item.WorkFlag = in[41];
    item.Group = in[42];
    item.AspectPercent = std::uint16_t(Get16(in + 43));
    item.Variant = std::int32_t(Get32(in + 45));
    return item;
}

// The CRC-32 register after the text, not inverted at the end: the cache names and
// identifiers of earlier versions hold it so.
std::int32_t CacheCrc(std::string_view text) {
    return std::int32_t(~std::uint32_t(::crc32_z(0L, reinterpret_cast<const Bytef*>(text.data()), text.size())));
}

int LevelSampleCount(int x, int y) {
    if (x < 9 || y < 9) return 0;
    int total = 0;
    while (x > 3 && y > 3) {
        x /= 2;
        y /= 2;
        total += x * y;
    }
    return total;
}

std::vector<int> CellVariantIds(int cellModificationType) {
    auto range = [](std::vector<int>& v, int from, int to) {
        for (int id = from; id <= to; ++id) v.push_back(id);
    };
    std::vector<int> ids;
    switch (cellModificationType) {
    case 1: ids = {1}; break;
    case 2: ids = {2, 3, 4}; break;
    case 3: ids = {1, 2, 3, 4}; break;
    case 4: range(ids, 5, 9); break;
    case 5: ids = {1}; range(ids, 5, 9); break;
    case 6: ids = {1, 2, 3, 4}; range(ids, 5, 9); break;
    case 7: range(ids, 5, 14); break;
    case 8: range(ids, 5, 24); break;
    case 9: range(ids, 5, 34); break;
    case 10: range(ids, 5, 64); break;
    case 11: range(ids, 135, 144); break;
    case 12: range(ids, 135, 154); break;
    default: break;
    }
    return ids;
}

// ---- Measuring --------------------------------------------------------------------------

namespace imagel {

TCropRect CropRectFor(int pictureWidth, int pictureHeight, int cellWidth, int cellHeight, int cropMode) {
    const long double sx = pictureWidth > 0 ? (long double)cellWidth / pictureWidth : 1.0L;
    const long double sy = pictureHeight > 0 ? (long double)cellHeight / pictureHeight : 1.0L;
    // The scale is held as a double: 40 / (40 / 300) then gives 300, not 299.99...
    const double scale = double(std::max(sx, sy));
    if (!(scale > 0)) throw std::domain_error("Floating point division by zero");
    TCropRect r;
    r.W = std::max(1, int(std::trunc((long double)cellWidth / scale)));
    r.H = std::max(1, int(std::trunc((long double)cellHeight / scale)));
    r.X = (pictureWidth - r.W) / 2;
    int y = (pictureHeight - r.H) / 2;
    switch (cropMode) {
    case 1: y = 0; break;
    case 2: y = y / 2; break;
    case 3: y = 2 * y; break;
    case 4: y = 2 * y - y / 2; break;
    default: break;
    }
    r.Y = y;
    return r;
}

namespace {

// The background colour from the four corners of the grid as displayed.
PixelColour BackgroundOf(const TFastDIB& s) {
    const int top = s.Height() - 1, right = s.Width() - 1;
    const PixelColour bl = s.GetPixel(0, 0), br = s.GetPixel(0, right);
    const PixelColour tl = s.GetPixel(top, 0), tr = s.GetPixel(top, right);
    const int d1 = ColourDistance(br, bl), d2 = ColourDistance(tl, bl);
    const int d3 = ColourDistance(tr, tl), d4 = ColourDistance(tr, br);
    const int m = std::min({100, d1, d2, d3, d4});
    PixelColour bg = bl;
    if (m == d1) bg = bl;
    if (m == d2) bg = tl;
    if (m == d3) bg = tr;
    if (m == d4) bg = br;
    return bg;
}

bool Near(PixelColour a, PixelColour b, int limit) {
    return std::abs(PixelR(a) - PixelR(b)) < limit && std::abs(PixelG(a) - PixelG(b)) < limit &&
           std::abs(PixelB(a) - PixelB(b)) < limit;
}

constexpr std::uint32_t kBackgroundBit = 0x01000000u;

} // namespace

std::uint32_t SampleGrid(const TFastDIB& s, const TMeasureParams& p, bool backgroundDetection, std::uint32_t* samples) {
    const int X = s.Width(), Y = s.Height();
    const PixelColour bg = backgroundDetection && !s.Empty() ? BackgroundOf(s) : 0;
    std::uint64_t sumR = 0, sumG = 0, sumB = 0, count = 0;
    std::size_t k = 0;
    for (int col = 0; col < X; ++col) {
        for (int row = 0; row < Y; ++row) {
            const PixelColour c = s.GetPixel(row, col) & 0xFFFFFFu;
            if (backgroundDetection && Near(c, bg, 15)) {
                samples[k++] = c | kBackgroundBit;
                continue;
            }
            samples[k++] = c;
            sumR += std::uint64_t(PixelR(c));
            sumG += std::uint64_t(PixelG(c));
            sumB += std::uint64_t(PixelB(c));
            ++count;
        }
    }
    if (p.MultiResolution && X >= 9 && Y >= 9) {
        int a = X, b = Y;
        while (a > 3 && b > 3) {
            a /= 2;
            b /= 2;
            TFastDIB level(a, b, 24);
            Resample(s, level, kFilterTriangle);
            for (int col = 0; col < a; ++col) {
                for (int row = 0; row < b; ++row) {
                    const PixelColour c = level.GetPixel(row, col) & 0xFFFFFFu;
                    samples[k++] = backgroundDetection && Near(c, bg, 3) ? (c | kBackgroundBit) : c;
                }
            }
        }
    }
    if (count == 0) count = 1;
    return MakePixel(int(sumR / count), int(sumG / count), int(sumB / count));
}

} // namespace imagel

namespace {

using imagel::TMeasureParams;

std::string ErrorText(const std::exception& e) {
    const char* w = e.what();
    return w && *w ? w : "unknown error";
}

// What LastImageCache keeps of a decoded picture: the picture itself up to 200 pixels on a
// side, otherwise a half-size copy.
TFastDIB CacheCopyOf(const TFastDIB& pic) {
    if (pic.Width() <= 200 || pic.Height() <= 200) return pic;
    TFastDIB half(pic.Width() / 2, pic.Height() / 2, 24);
    Resample(pic, half, kFilterTriangle);
    return half;
}

// Decodes the picture of one item of a cell image file.
class TPictureSource {
public:
    virtual ~TPictureSource() = default;
    virtual void Picture(const std::string& name, int variant, TFastDIB& out) = 0;
};

// Reads as the list reads one item at a time, through the shared LastImageCache.
class TSharedCacheSource final : public TPictureSource {
public:
    TSharedCacheSource(const TMeasureParams& p, int cmt, TLastImageCache& cache) : p_(p), cmt_(cmt), cache_(cache) {}
    void Picture(const std::string& name, int variant, TFastDIB& out) override {
        if (variant == 0) {
            ReadImageForSize(name, out, 24, p_.X, p_.Y, cmt_ == 0 ? 1 : 2, p_.ImageIo);
            return;
        }
        TLastImageCache& cache = cache_;
        if (cache.FileName == name && cache.Bitmap.Width() >= 2 && cache.Bitmap.Height() >= 2) {
            out = cache.Bitmap;
        } else {
            ReadImageForSize(name, out, 24, p_.X, p_.Y, 2, p_.ImageIo);
            cache.FileName = name;
            cache.Bitmap = CacheCopyOf(out);
        }
        ApplyVariant(out, variant);
    }

private:
    TMeasureParams p_;
    int cmt_;
    TLastImageCache& cache_;
};

// The same pictures for the items of one file, decoding the file at most twice (once at the
// signature size when there are no variants, once at four times it) and keeping its own copy
// of what LastImageCache would hold, so that files can be measured side by side.
class TOneFileSource final : public TPictureSource {
public:
    // startState: what LastImageCache holds before the file; sameAsBefore: it holds this
    // very file's cached copy, made by the file before (an adjacent duplicate).
    TOneFileSource(const TMeasureParams& p, int cmt, TLastImageCache startState, bool sameAsBefore)
        : p_(p), cmt_(cmt), cache_(std::move(startState)), sameAsBefore_(sameAsBefore) {}
    void Picture(const std::string& name, int variant, TFastDIB& out) override {
        if (variant == 0) {
            if (cmt_ == 0) Read(name, out, 1);
            else out = Full(name);
            return;
        }
        if (sameAsBefore_) {
            sameAsBefore_ = false;
            cache_.FileName = name;
            cache_.Bitmap = CacheCopyOf(Full(name));
        }
        if (cache_.FileName == name && cache_.Bitmap.Width() >= 2 && cache_.Bitmap.Height() >= 2) {
            out = cache_.Bitmap;
        } else {
            out = Full(name);
            cache_.FileName = name;
            cache_.Bitmap = CacheCopyOf(out);
        }
        ApplyVariant(out, variant);
    }
    TLastImageCache& Cache() { return cache_; }
    // Why the file could not be read (empty when every read worked).
    const std::string& Unreadable() const { return why_; }

private:
    void Read(const std::string& name, TFastDIB& out, int mode) {
        std::string why;
        if (!TryReadImageForSize(name, out, p_.X, p_.Y, mode, &why, p_.ImageIo) && why_.empty()) why_ = why.empty() ? "unreadable" : why;
    }
    const TFastDIB& Full(const std::string& name) {
        if (!haveFull_) {
            Read(name, full_, 2);
            haveFull_ = true;
        }
        return full_;
    }
    std::string why_;
    TMeasureParams p_;
    int cmt_;
    TLastImageCache cache_;
    bool sameAsBefore_;
    TFastDIB full_;
    bool haveFull_ = false;
};

// Fills an item from a file (source given) or from a rectangle of a bitmap. Throws on
// failure, leaving what was filled.
void MeasureItem(const std::string& name, TImageLItem& item, std::uint32_t* samples, const TMeasureParams& p,
                 bool backgroundDetection, const TFastDIB* bitmap, TPictureSource* source) {
    TFastDIB grid(p.X, p.Y, 24);
    if (!bitmap) {
        TFastDIB pic;
        source->Picture(name, item.Variant, pic);
        const int w = pic.Width(), h = pic.Height();
        if (item.Width == 0 || item.Height == 0) {
            item.Left = 0;
            item.Top = 0;
            item.Width = w;
            item.Height = h;
            item.AspectPercent = 100;
        }
        if (h != 0) {
            const long double aspect = std::trunc((long double)w / (long double)h * 100.0L);
            item.AspectPercent = std::uint16_t(std::clamp<long double>(aspect, 0.0L, 65535.0L));
        }
        if (p.Crop) {
            const imagel::TCropRect r = imagel::CropRectFor(w, h, p.CellWidth, p.CellHeight, p.CropMode);
            TFastDIB part(r.W, r.H, 24);
            pic.CopyRectTo(part, 0, 0, r.X, r.Y, r.W, r.H);
            Resample(part, grid, kFilterTriangle);
        } else {
            Resample(pic, grid, kFilterTriangle);
        }
    } else {
        TFastDIB part(std::max(0, item.Width), std::max(0, item.Height), bitmap->Bpp() <= 8 ? 24 : bitmap->Bpp());
        bitmap->CopyRectTo(part, 0, 0, item.Left, item.Top, item.Width, item.Height);
        Resample(part, grid, kFilterTriangle);
    }
    const std::uint32_t average = imagel::SampleGrid(grid, p, backgroundDetection, samples);
    item.Average = average;
    item.MeasuredAverage = average;
}

void LogMeasureError(const std::string& name, const std::string& message) {
    LogError("TImageL.CalculateMosaic", "File: " + name + ", Error: " + message);
}

// Measures every item of one file into detached items; errors are kept to be logged in order.
struct TFileMeasure {
    std::vector<TImageLItem> Items;
    std::vector<std::uint32_t> Samples;
    std::vector<std::string> Errors;
    std::string Unreadable; // why the file could not be read; empty when it could
    TLastImageCache Cache;
};

void MeasureFile(const std::string& name, const std::vector<int>& variantIds, const TMeasureParams& p, int cmt,
                 bool backgroundDetection, std::size_t sampleCount, TLastImageCache startState, bool sameAsBefore,
                 TFileMeasure& out) {
    TOneFileSource source(p, cmt, std::move(startState), sameAsBefore);
    const std::size_t n = 1 + variantIds.size();
    out.Items.assign(n, TImageLItem{});
    out.Samples.assign(n * sampleCount, 0);
    for (std::size_t v = 0; v < n; ++v) {
        TImageLItem& item = out.Items[v];
        item.Variant = v == 0 ? 0 : variantIds[v - 1];
        try {
            MeasureItem(name, item, out.Samples.data() + v * sampleCount, p, backgroundDetection, nullptr, &source);
        } catch (const std::exception& e) {
            out.Errors.push_back(ErrorText(e));
        } catch (...) {
            out.Errors.push_back("unknown error");
        }
    }
    out.Unreadable = source.Unreadable();
    if (!variantIds.empty()) out.Cache = std::move(source.Cache());
}

} // namespace

// ---- The list ---------------------------------------------------------------------------

TImageL::TImageL(TLastImageCache* sharedCache, bool multiResolution) : MultiResolution(multiResolution) {
    if (sharedCache) lastImage_ = sharedCache;
    *lastImage_ = TLastImageCache{};
}

TImageL::~TImageL() { *lastImage_ = TLastImageCache{}; }

int TImageL::ExpectedSampleCount() const {
    const int x = std::max(1, MosaicXCount), y = std::max(1, MosaicYCount);
    return x * y + (MultiResolution ? LevelSampleCount(x, y) : 0);
}

const std::string& TImageL::Name(int i) const {
    static const std::string none;
    if (i < 0 || i >= Count()) return none;
    if (!sharedNames_) return names_[std::size_t(i)];
    const std::size_t file = std::size_t(i) / namesPerFile_;
    return file < sharedNames_->size() ? (*sharedNames_)[file] : none;
}

void TImageL::SetName(int i, std::string name) {
    if (i < 0 || i >= Count()) return;
    KeepOwnNames();
    names_[std::size_t(i)] = std::move(name);
}

void TImageL::ShareFileNames(const std::vector<std::string>* files, int itemsPerFile) {
    KeepOwnNames();
    if (!files) return;
    // Items already in the list keep their own names only when they differ from the files'.
    for (int i = 0; i < Count(); ++i) {
        const std::size_t file = std::size_t(i) / std::size_t(std::max(1, itemsPerFile));
        if (file >= files->size() || (*files)[file] != names_[std::size_t(i)]) return;
    }
    names_.clear();
    names_.shrink_to_fit();
    sharedNames_ = files;
    namesPerFile_ = std::size_t(std::max(1, itemsPerFile));
}

void TImageL::KeepOwnNames() {
    if (!sharedNames_) return;
    std::vector<std::string> own;
    own.reserve(items_.size());
    for (int i = 0; i < Count(); ++i) own.push_back(Name(i));
    sharedNames_ = nullptr;
    names_ = std::move(own);
}

void TImageL::Restride(std::size_t stride) {
    if (stride <= stride_) return;
    if (items_.empty()) {
        stride_ = stride;
        return;
    }
    std::vector<std::uint32_t> wider(items_.size() * stride, 0);
    for (std::size_t i = 0; i < items_.size(); ++i)
        std::copy_n(samples_.data() + i * stride_, stride_, wider.data() + i * stride);
    samples_ = std::move(wider);
    stride_ = stride;
}

TImageLItem& TImageL::Append(std::string name, TImageLItem item) {
    item.Index = Count();
    Restride(item.SampleCount);
    if (!sharedNames_) names_.push_back(std::move(name));
    items_.push_back(item);
    samples_.resize(items_.size() * stride_, 0);
    return items_.back();
}

void TImageL::TruncateTo(int count) {
    count = std::clamp(count, 0, Count());
    if (!sharedNames_) names_.resize(std::size_t(count));
    items_.resize(std::size_t(count));
    samples_.resize(std::size_t(count) * stride_);
    if (count == 0) stride_ = 0;
}

void TImageL::Clear() { TruncateTo(0); }

void TImageL::AddImage(const std::string& fileName, int left, bool backgroundDetection, bool groupLookup,
                       const TFastDIB* bitmap, int top, int width, int height) {
    TImageLItem item;
    item.SampleCount = std::uint32_t(ExpectedSampleCount());
    item.Left = left;
    item.Top = top;
    item.Width = width;
    item.Height = height;
    item.Variant = ImageModification;
    item.Group = groupLookup && GroupSource ? std::uint8_t(GroupSource->GroupOf(fileName)) : 0;
    Append(fileName, item);
    CalculateMosaic(fileName, Count() - 1, backgroundDetection, bitmap);
}

void TImageL::RemoveImage(const std::string& fileName) {
    KeepOwnNames();
    const auto it = std::find(names_.begin(), names_.end(), fileName);
    if (it == names_.end()) return;
    const std::size_t i = std::size_t(it - names_.begin());
    names_.erase(it);
    items_.erase(items_.begin() + std::ptrdiff_t(i));
    samples_.erase(samples_.begin() + std::ptrdiff_t(i * stride_), samples_.begin() + std::ptrdiff_t((i + 1) * stride_));
}

imagel::TMeasureParams TImageL::MeasureParams() const {
    TMeasureParams p;
    p.X = std::max(1, MosaicXCount);
    p.Y = std::max(1, MosaicYCount);
    p.Crop = Crop;
    p.CropMode = CropMode;
    p.CellWidth = CellWidth;
    p.CellHeight = CellHeight;
    p.MultiResolution = MultiResolution;
    p.ImageIo = ImageIo;
    return p;
}

void TImageL::CalculateMosaic(const std::string& fileName, int i, bool backgroundDetection, const TFastDIB* bitmap) {
    if (i < 0 || i >= Count()) return;
    try {
        const std::uint32_t expected = std::uint32_t(ExpectedSampleCount());
        if (items_[std::size_t(i)].SampleCount != expected) {
            Restride(expected);
            items_[std::size_t(i)].SampleCount = expected;
        }
        const TMeasureParams p = MeasureParams();
        TSharedCacheSource source(p, CellModificationType, *lastImage_);
        MeasureItem(fileName, items_[std::size_t(i)], Samples(i), p, backgroundDetection, bitmap, &source);
    } catch (const std::exception& e) {
        LogMeasureError(fileName, ErrorText(e));
    } catch (...) {
        LogMeasureError(fileName, "unknown error");
    }
}

bool TImageL::AddFiles(const std::vector<std::string>& files, const std::vector<int>& variantIds,
                       const TMeasureFilesOptions& options) {
    unreadable_.clear();
    const int n = int(files.size());
    if (n == 0) return true;
    const TMeasureParams p = MeasureParams();
    const std::size_t sampleCount = std::size_t(ExpectedSampleCount());
    // The list's final size is known: room for it at once, rather than growing by doubling
    // (which for a large list held the old and the new signatures side by side).
    const std::size_t items = std::size_t(Count()) + std::size_t(n) * (1 + variantIds.size());
    if (!sharedNames_) names_.reserve(items);
    items_.reserve(items);
    samples_.reserve(items * std::max(stride_, sampleCount));
    const int cmt = CellModificationType;
    const bool bg = options.BackgroundDetection;
    // What LastImageCache holds before file i when the files are added one by one: the
    // state now before the first file; after a file with variants, that file's cached copy.
    // Only a copy of the same file matters, and then it is what decoding the file gives -
    // unless a run of that file starts the list and the state now already holds it.
    const TLastImageCache initial = *lastImage_;
    const bool initialUsable = initial.Bitmap.Width() >= 2 && initial.Bitmap.Height() >= 2;
    auto measure = [&](int i, TFileMeasure& out) {
        const std::string& name = files[std::size_t(i)];
        try {
            TLastImageCache start;
            bool sameAsBefore = false;
            if (!variantIds.empty()) {
                int j = i;
                while (j > 0 && files[std::size_t(j - 1)] == name) --j;
                if (j == 0 && initial.FileName == name && initialUsable) start = initial;
                else if (j < i) sameAsBefore = true;
            }
            MeasureFile(name, variantIds, p, cmt, bg, sampleCount, std::move(start), sameAsBefore, out);
        } catch (const std::exception& e) {
            out.Errors.push_back(ErrorText(e));
        } catch (...) {
            out.Errors.push_back("unknown error");
        }
    };
    auto append = [&](int i, TFileMeasure& r) {
        const std::string& name = files[std::size_t(i)];
        const std::uint8_t group = options.GroupLookup && GroupSource ? std::uint8_t(GroupSource->GroupOf(name)) : 0;
        for (const std::string& e : r.Errors) LogMeasureError(name, e);
        if (!r.Unreadable.empty()) {
            unreadable_.push_back({name, r.Unreadable});
            if (options.SkipUnreadable) return;
        }
        const std::size_t itemsPerFile = 1 + variantIds.size();
        for (std::size_t v = 0; v < itemsPerFile; ++v) {
            TImageLItem item;
            item.SampleCount = std::uint32_t(sampleCount);
            item.Variant = v == 0 ? 0 : variantIds[v - 1];
            item.Group = group;
            if (v < r.Items.size()) {
                const TImageLItem& m = r.Items[v];
                item.Left = m.Left;
                item.Top = m.Top;
                item.Width = m.Width;
                item.Height = m.Height;
                item.AspectPercent = m.AspectPercent;
                item.Average = m.Average;
                item.MeasuredAverage = m.MeasuredAverage;
            }
            Append(name, item);
            if ((v + 1) * sampleCount <= r.Samples.size())
                std::copy_n(r.Samples.data() + v * sampleCount, sampleCount, Samples(Count() - 1));
        }
        ImageModification = variantIds.empty() ? 0 : variantIds.back();
        if (!variantIds.empty()) *lastImage_ = std::move(r.Cache);
    };
    auto checkpoint = [&](int i) { return i % 5 == 0 && options.Checkpoint && options.Checkpoint(i); };

    // Workers measure files ahead of the list; this thread appends them in order, so the list
    // is the one measuring file by file gives. Files go out in runs: handing over every small
    // file on its own cost more in waking threads than measuring it.
    const int threads = ResolveThreads(options.Threads);
    const int run = threads > 1 ? std::clamp(n / (threads * 64), 1, 32) : 1;
    const int runs = (n + run - 1) / run;
    return OrderedParallelFor<std::vector<TFileMeasure>>(
        runs, threads, threads * 4,
        [&](int r, std::vector<TFileMeasure>& out) {
            const int first = r * run, last = std::min(n, first + run);
            out.resize(std::size_t(last - first));
            for (int i = first; i < last; ++i) measure(i, out[std::size_t(i - first)]);
        },
        [&](int r, std::vector<TFileMeasure>& measured) {
            for (int j = 0; j < int(measured.size()); ++j) {
                const int i = r * run + j;
                if (checkpoint(i)) return false;
                append(i, measured[std::size_t(j)]);
            }
            return true;
        });
}

// ---- Cache files ------------------------------------------------------------------------

namespace {

// Collects the cache's bytes in a buffer, passes them on to the atomic file now and then, and
// keeps the checksum of all it passed on.
class TCacheWriter {
public:
    // Only this user reads the private cache folder's files; a damaged file, a link or a FIFO
    // at the name is replaced.
    explicit TCacheWriter(const std::string& path) : file_(path, 0600, TAtomicTarget::ReplaceName) {}
    bool Ok() const { return file_.IsOpen() && file_.Error().empty(); }
    const std::string& Error() const { return file_.Error(); }
    std::vector<std::uint8_t>& Buffer() { return buf_; }
    // The checksum of every byte flushed so far.
    bool Checksum(std::uint32_t& sum) const {
        if (!Ok()) return false;
        sum = checksum_.Value();
        return true;
    }
    void Flush() {
        if (!Ok()) return;
        checksum_.Update(buf_.data(), buf_.size());
        if (file_.Write(buf_.data(), buf_.size())) buf_.clear();
    }
    bool Commit() {
        Flush();
        return Ok() && file_.Commit();
    }

private:
    TAtomicFile file_;
    std::vector<std::uint8_t> buf_;
    TChecksum checksum_;
};

void Append32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    std::uint8_t t[4];
    Put32(t, v);
    b.insert(b.end(), t, t + 4);
}

} // namespace

bool TImageL::SaveToFile(const std::string& path) const {
    auto fail = [&](const std::string& why) {
        LogError("TImageL.SaveToFile", path + ", " + why);
        return false;
    };
    // Check every item first: a list that does not fit the file's 16-bit fields is not cached.
    std::uint8_t record[kImageLRecordSize];
    for (const TImageLItem& item : items_)
        if (!PackImageLItem(item, record)) return fail("a cell rectangle or sample count is too large for the cache");
    TCacheWriter out(path);
    if (!out.Ok()) return fail(out.Error());
    std::vector<std::uint8_t>& b = out.Buffer();
    Append32(b, std::uint32_t(loadIdentifier_));
    Append32(b, std::uint32_t(MosaicXCount));
    Append32(b, std::uint32_t(MosaicYCount));
    Append32(b, std::uint32_t(Count()));
    for (int i = 0; i < Count(); ++i) {
        const std::string& name = Name(i);
        const TImageLItem& item = items_[std::size_t(i)];
        Append32(b, std::uint32_t(name.size()));
        b.insert(b.end(), name.begin(), name.end());
        PackImageLItem(item, record);
        b.insert(b.end(), record, record + kImageLRecordSize);
        const std::uint32_t* s = Samples(i);
        for (std::uint32_t k = 0; k < item.SampleCount; ++k) Append32(b, s[k]);
        if (i % 100 == 0) out.Flush();
    }
    Append32(b, std::uint32_t(kImageLTrailer));
    // The checksum covers everything before it; it is computed over what was flushed too.
    out.Flush();
    if (!out.Ok()) return fail(out.Error());
    std::uint32_t sum = 0;
    if (!out.Checksum(sum)) return fail(out.Error());
    b.insert(b.end(), kImageLChecksumTag, kImageLChecksumTag + 4);
    Append32(b, sum);
    if (!out.Commit()) return fail(out.Error());
    return true;
}

namespace {

// Working values read back from a file are held to what a run can produce, so that no
// arithmetic on them can overflow (a use count near 2^31 would wrap in matching).
TImageLItem ClampLoadedItem(TImageLItem item) {
    item.UseCount = std::clamp<std::int32_t>(item.UseCount, 0, kImageLMaxLoadedUseCount);
    if (item.Assigned < -1) item.Assigned = -1;
    if (item.Group > 6) item.Group = 0;
    return item;
}

} // namespace

bool TImageL::LoadFromFile(const std::string& path, std::int32_t identifier, int groupSize, int expectedCount) {
    loadIdentifier_ = identifier;
    TMappedFile file;
    if (!file.Open(path)) return false;
    const std::uint8_t* const data = file.Data();
    // A file changed after it was written (a damaged disk, an edit) is measured anew: its
    // checksum must match before any value in it is used. The records end before it.
    if (!VerifyImageLChecksum(data, file.Size())) return false;
    const std::size_t size = file.Size() - 8;
    if (size < 16) return false;
    const std::int32_t fileId = std::int32_t(Get32(data));
    const std::int32_t x = std::int32_t(Get32(data + 4));
    const std::int32_t y = std::int32_t(Get32(data + 8));
    const std::int32_t count = std::int32_t(Get32(data + 12));
    const int g = groupSize == 0 ? 1 : groupSize;
    if (fileId != identifier || x != MosaicXCount || y != MosaicYCount || count < 0 || count / g != expectedCount)
        return false;
    const std::uint32_t samplesPerItem = std::uint32_t(ExpectedSampleCount());
    if (samplesPerItem > kImageLMaxSamples) return false;
    // Each item needs at least its name length, its record and its samples.
    const std::uint64_t leastPerItem = 4 + kImageLRecordSize + 4ull * samplesPerItem;
    if (16 + std::uint64_t(count) * leastPerItem + 4 > size) return false;

    const int before = Count();
    // Room for every item at once (the count was checked against the file's size above).
    const std::size_t items = std::size_t(before) + std::size_t(count);
    if (!sharedNames_) names_.reserve(items);
    items_.reserve(items);
    samples_.reserve(items * std::max<std::size_t>(stride_, samplesPerItem));
    std::size_t pos = 16;
    auto failed = [&] {
        TruncateTo(before);
        return false;
    };
    for (std::int32_t i = 0; i < count; ++i) {
        if (size - pos < 4) return failed();
        const std::int32_t len = std::int32_t(Get32(data + pos));
        pos += 4;
        if (len < 0 || len > kImageLMaxNameLength || size - pos < std::size_t(len) + kImageLRecordSize) return failed();
        const std::string_view stored(reinterpret_cast<const char*>(data + pos), std::size_t(len));
        pos += std::size_t(len);
        TImageLItem item = ClampLoadedItem(UnpackImageLItem(data + pos));
        pos += kImageLRecordSize;
        if (item.SampleCount > kImageLMaxSamples || item.SampleCount != samplesPerItem) return failed();
        if (size - pos < 4ull * item.SampleCount) return failed();
        const std::int32_t index = item.Index;
        // Names shared with the file list must be the files', in order.
        if (sharedNames_) {
            const std::size_t file = std::size_t(Count()) / namesPerFile_;
            if (file >= sharedNames_->size() || (*sharedNames_)[file] != stored) return failed();
        }
        Append(std::string(sharedNames_ ? std::string_view() : stored), item).Index = index;
        std::uint32_t* s = Samples(Count() - 1);
        for (std::uint32_t k = 0; k < item.SampleCount; ++k, pos += 4) s[k] = Get32(data + pos);
    }
    if (size - pos < 4 || std::int32_t(Get32(data + pos)) != kImageLTrailer) return failed();
    return true;
}

bool VerifyImageLChecksum(const std::uint8_t* data, std::size_t size) {
    if (size < 8 || std::memcmp(data + size - 8, kImageLChecksumTag, 4) != 0) return false;
    const std::uint32_t stored = Get32(data + size - 4);
    return TChecksum::Of(data, size - 8) == stored;
}

} // namespace tess
