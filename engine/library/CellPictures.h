// Cell pictures: a cell image file turned into the picture a cell shows (decoded with a size
// hint, made into its variant, cropped or resampled to the cell, adjusted), and the caches that
// spare the decoding: a memory cache for one assembly, a persistent cache file that a later
// render with the same files and settings loads instead of decoding, and cell-sized JPEG copies
// of pictures much larger than the cell.
//
// Cache files live in the private cache folder only. They are written under a temporary name
// and renamed, never overwritten, and every length in them is checked before it is trusted.
#pragma once

#include "imaging/FastDIB.h"
#include "imaging/ImageOptions.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tess {

class TMosaic;

// Everything that decides how a file becomes a cell picture.
struct TCellPictureSettings {
    int CellWidth = 1, CellHeight = 1;
    bool Crop = false;
    int CropMode = 0;
    bool CellAspectRatio = false;
    int Antialias = 1;
    int Sharpen = 0;
    int Saturation = 255; // 255 leaves the colours alone
    int Contrast = 0;
    double Gamma = 1.0;   // 1 (or 0 and below) leaves the tones alone
    int Lightness = 0;
    int ColorR = 0, ColorG = 0, ColorB = 0;
    bool Grayscale = false;
    int CellModificationType = 0;
    // Folder of the cell-sized JPEG copies (ends with "/"); empty: no copies are read or made.
    std::string CacheFolder;
    // How the pictures, the copies and the persistent cache file are read and the copies written.
    TImageIoOptions ImageIo;

    static TCellPictureSettings From(const TMosaic& m, const std::string& cacheFolder);
};

// "img_" c "_" w "_" h "_" crop cropMode "_" antialias "_" sharpen "_" saturation "_" contrast "_"
// gamma "_" lightness colorR "_" colorG "_" colorB "_" grayscale "_" modificationType ".mem",
// where c is the checksum of the cell image list (every name with its size and modification
// time, so an edited picture makes a new name) followed by "0" or "1" for multi-resolution.
std::string PictureCacheFileName(const std::vector<std::string>& cellImageFiles, bool multiResolution,
                                 const TCellPictureSettings& s);
// "img_single_" base name "_" c "_" w "_" h "_" crop "_" cropMode "_" variant ".mem.jpg" with c
// the checksum of the full path (and its size and time). Empty when the name would be too long
// for the file system.
std::string SinglePictureCacheName(const std::string& fileName, const TCellPictureSettings& s, int variant);

// Sharpen, saturation, contrast, gamma, lightness, channel shifts and grey, each only when its
// setting is not neutral.
void AdjustCellPicture(TFastDIB& bmp, const TCellPictureSettings& s);

// Decodes and prepares one picture into bmp (variant applied; with CellAspectRatio the picture
// stays at its own size, unadjusted). Failures are logged as "ERROR GetImageCache2, File:..."
// and leave bmp as it was; returns whether bmp was filled.
bool PrepareCellPicture(const std::string& fileName, TFastDIB& bmp, const TCellPictureSettings& s, int variant);

// Limits of the memory cache and of the persistent cache file.
inline constexpr int kPictureCacheMaxEntries = 10000;
inline constexpr std::int32_t kPictureCacheMaxStored = 5'000'000;   // bytes of one stored picture
inline constexpr int kPictureCacheMinSaved = 20;                     // entries needed to write the file
inline constexpr std::int64_t kPictureCacheMaxSavedBytes = 20'000'000; // byte count allowed in the file
inline constexpr std::int32_t kPictureCacheEndMarker = 12345678;

// The memory cache of one assembly, with decoding ahead on a second thread.
//
// Prefetch gives the files the next cells will need; a worker prepares them while the caller
// draws. A picture prepared ahead is the same picture the caller would have made, and it
// enters the memory cache only when the caller asks for it, so the cache's order, eviction and
// byte count are those of preparing every picture on the caller's thread.
class TCellPictureCache {
public:
    // sizeMaxThousands: ImageCacheSizeMax (thousands of bytes). Pictures are made ahead on
    // `workers` threads when prefetchThread is on.
    TCellPictureCache(TCellPictureSettings settings, std::int64_t sizeMaxThousands, bool prefetchThread = true,
                      int workers = 1);
    ~TCellPictureCache();
    TCellPictureCache(const TCellPictureCache&) = delete;
    TCellPictureCache& operator=(const TCellPictureCache&) = delete;

    const TCellPictureSettings& Settings() const { return settings_; }

    // The prepared picture of the file through the memory cache (no variant), or nullptr when
    // none could be made. The picture belongs to the cache and stays valid until the next call.
    const TFastDIB* CachedCellPicture(const std::string& fileName);

    // The prepared picture of one file, variant and cell size without the memory cache (for
    // renders that switch it off): pictures recently made for the same key are reused, so a
    // file shown by many cells at the same size is decoded once. Valid until the next call.
    const TFastDIB* PrivateCellPicture(const std::string& fileName, int variant, const TCellPictureSettings& s);

    // Files (with their variants and cell sizes for PrivateCellPicture) the next band of cells
    // will show, while the caller draws the present band. Pictures made ahead wait to be asked
    // for until the call after the next one; older ones are dropped.
    struct TPrefetchItem {
        std::string FileName;
        int Variant = 0;
        int CellWidth = 0, CellHeight = 0; // 0: the cache's cell size
        bool Private = false;
    };
    void Prefetch(const std::vector<TPrefetchItem>& items);

    // Fills the memory cache from a persistent cache file; false when nothing was loaded. The
    // file must be a regular file whose checksum, names, sizes and pictures all check out;
    // otherwise nothing of it is used.
    bool LoadPictureCache(const std::string& path);
    // Writes the persistent cache file (at least 20 entries, byte count at most 20,000,000, no
    // good file of that name yet: one that failed to load is replaced); false when it was not
    // written. The file ends with "TSUM" and the CRC-32 of the bytes before it.
    bool SavePictureCache(const std::string& path);
    // Empties the memory cache.
    void Release();

    int Count() const { return int(entries_.size()); }
    std::int64_t ByteCount() const { return bytes_; }
    bool Holds(const std::string& fileName) const { return index_.count(fileName) != 0; }
    // Names oldest first.
    std::vector<std::string> Names() const;
    // Pictures made on either thread (for tests and benchmarks).
    int Prepared() const { return prepared_; }
    int PreparedAhead() const { return preparedAhead_; }

private:
    struct Entry {
        std::string Name;
        TFastDIB Picture;
    };
    struct Key {
        std::string FileName;
        int Variant = 0, Width = 0, Height = 0;
        bool Private = false;
        bool operator<(const Key& o) const;
    };
    struct Job {
        enum class State { Queued, Running, Done } Status = State::Queued;
        std::uint64_t Generation = 0;
        bool Ok = false;
        TFastDIB Picture;
    };

    void Add(std::string name, TFastDIB picture);
    void EvictOne();
    Key KeyFor(const std::string& fileName, int variant, const TCellPictureSettings& s, bool isPrivate) const;
    TCellPictureSettings SettingsFor(const Key& k) const;
    // Makes the picture of a key (on whichever thread).
    bool Make(const Key& k, TFastDIB& out) const;
    // Takes the picture of a key from the worker, waiting when it is being made; false when the
    // key was not asked for ahead (or its job was dropped).
    bool TakeAhead(const Key& k, bool& ok, TFastDIB& out);
    // The picture of k, from the decode-ahead thread when it made it, else made here.
    bool Prepare(const Key& k, TFastDIB& pic);
    void WorkerLoop();

    TCellPictureSettings settings_;
    std::int64_t sizeMaxThousands_;
    std::list<Entry> entries_;
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::int64_t bytes_ = 0;
    bool replaceFile_ = false; // the last file loaded failed its checks: a save replaces it
    int prepared_ = 0;
    int preparedAhead_ = 0;

    // Recently made private pictures, oldest first, and where each key sits.
    std::list<std::pair<Key, TFastDIB>> privateRecent_;
    std::map<Key, std::list<std::pair<Key, TFastDIB>>::iterator> privateIndex_;
    std::size_t privateBytes_ = 0;

    // Decoding ahead.
    bool threaded_ = false;
    int workers_ = 1;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::map<Key, std::shared_ptr<Job>> jobs_;
    std::deque<Key> queue_;
    std::uint64_t generation_ = 0;
    bool quit_ = false;
    std::vector<std::thread> pool_;
};

} // namespace tess
