// TImageL: a list of measured images (cell images with their variants, source cells,
// priority-mask cells) and TImageLItem, one measured image.
//
// Every item carries a colour signature: the picture shrunk to MosaicXCount x MosaicYCount
// pixels, one 32-bit sample per pixel (red << 16 | green << 8 | blue, bit 24 set for
// detected background) in column order - the leftmost column from the bottom row up, then
// the next column - optionally followed by halved levels of the same grid.
//
// The signatures of one list live in one flat array, item after item at a fixed stride,
// so that matching walks them without chasing pointers.
//
// Lists are cached in ".mem" files: a 16-byte header, then per item its name, the packed
// 49-byte record (TImageLItemRecord) and its samples, then a trailer, then "TSUM" and the
// CRC-32 of every byte before "TSUM". A file whose checksum does not match is not used.
#pragma once

#include "imaging/FastDIB.h"
#include "imaging/ImageOptions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

class TFillingGrid;

struct TImageLItem {
    std::int32_t Index = 0;     // the list's item count when the item was added
    std::int32_t Assigned = -1; // source cell: the CellImages index matching chose; -1 = none
    std::uint32_t SampleCount = 0; // samples of this item (grid plus levels); at most the list's stride
    std::int32_t UseCount = 0;  // cell image: how often matching used it
    // Source cells: the rectangle in the working source; cell images: 0, 0 and the decoded
    // picture's size. Held in 32 bits; the cache file keeps 16 bits and refuses larger values.
    std::int32_t Width = 0, Height = 0, Left = 0, Top = 0;
    std::uint32_t Average = 0;         // pixel colour
    std::uint32_t MeasuredAverage = 0; // Average as measured, before the colour space fix
    std::int32_t WorkA = -1;           // working values of matching and drawing
    std::int32_t WorkB = 0;
    std::uint8_t CharCode = 0;         // character of a text mosaic or ASCII art cell
    std::uint8_t WorkFlag = 0;
    std::uint8_t Group = 0;            // 0 none, 2..6 = cell groups 1..5
    std::uint16_t AspectPercent = 100; // picture width / height x 100, truncated
    std::int32_t Variant = 0;          // variant id, 0 = the file itself
};

// Size of one item in a ".mem" file and the marker that ends the file.
constexpr std::size_t kImageLRecordSize = 49;
constexpr std::int32_t kImageLTrailer = 12345678;
// Limits a cache file must keep.
constexpr std::int32_t kImageLMaxNameLength = 400;
constexpr std::uint32_t kImageLMaxSamples = 40000;
// The checksum block after the trailer: this tag, then the checksum (base/Checksum.h) of every
// byte before the block (little-endian).
inline constexpr char kImageLChecksumTag[4] = {'T', 'S', 'U', 'M'};
// Use counts read back are held at or below this.
constexpr std::int32_t kImageLMaxLoadedUseCount = 1 << 20;

// True when a whole file image ends in its checksum block and the checksum matches.
bool VerifyImageLChecksum(const std::uint8_t* data, std::size_t size);

// The packed little-endian record of a cache file: Index, Assigned, a 4-byte pointer slot
// (written 0), SampleCount (16), UseCount, Width, Height, Left, Top (16 each), Average and
// MeasuredAverage (blue, green, red), the two working values, character code, working flag,
// Group, AspectPercent (16), Variant. False when a value does not fit its field.
bool PackImageLItem(const TImageLItem& item, std::uint8_t out[kImageLRecordSize]);
TImageLItem UnpackImageLItem(const std::uint8_t in[kImageLRecordSize]);

// The cache identifiers' checksum: CRC-32 with the reflected polynomial 0xEDB88320 and the
// register preset to all ones, without the final inversion, taken as a signed number.
std::int32_t CacheCrc(std::string_view text);

// Number of samples the halved levels add to an x by y grid under multi-resolution compare
// (0 when either side is below 9).
int LevelSampleCount(int x, int y);

// Variant ids a file gets after its own item (id 0) for a CellModificationType, in the
// order they are added; empty for 0 and unknown types.
std::vector<int> CellVariantIds(int cellModificationType);

// The last decoded cell image file, shared by the lists of one render so that the variants
// of one file are decoded once. Large pictures are kept at half size.
struct TLastImageCache {
    std::string FileName;
    TFastDIB Bitmap{1, 1, 24};
};

// Options of measuring a list of files (TImageL::AddFiles).
struct TMeasureFilesOptions {
    bool BackgroundDetection = false;
    bool GroupLookup = true;
    // 0: every core; 1: one file after the other on the calling thread. The items are the
    // same either way.
    int Threads = 0;
    // Called before file i is added for i = 0, 5, 10, ...; returning true stops the loop.
    std::function<bool(int fileIndex)> Checkpoint;
    // A file that cannot be read adds no items (otherwise it adds black 1 x 1 items). Either
    // way it is listed in UnreadableFiles.
    bool SkipUnreadable = false;
};

// A file that could not be decoded, with the reader's reason.
struct TUnreadableFile {
    std::string FileName;
    std::string Reason;
};

namespace imagel {
struct TMeasureParams;
}

class TImageL {
public:
    // A list sharing the given cache of the last decoded file with the other lists of its
    // render (none: a cache of its own); making or destroying a list empties the cache.
    explicit TImageL(TLastImageCache* sharedCache = nullptr, bool multiResolution = false);
    virtual ~TImageL();
    TImageL(const TImageL&) = delete;
    TImageL& operator=(const TImageL&) = delete;

    // ---- Properties -------------------------------------------------------------------
    int MosaicXCount = 3;
    int MosaicYCount = 3;
    bool Crop = false;
    int CropMode = 0; // 0 middle, 1 top, 2 top-middle, 3 bottom, 4 bottom-middle
    int CellHeight = 0;
    int CellWidth = 0;
    int ImageModification = 0;    // variant id given to the next item added
    int CellModificationType = 0; // 0 lets the reader shrink straight to the sample grid
    // Halved levels after the grid (from the render's options when the list is made).
    bool MultiResolution = false;
    // How the files are read (the render's own settings when the list is made).
    TImageIoOptions ImageIo;
    // The cache of the last decoded file this list reads through.
    TLastImageCache& LastImageCache() const { return *lastImage_; }
    // Where AddImage's group lookup asks; none gives group 0.
    const TFillingGrid* GroupSource = nullptr;

    // Samples an item measured now gets: the grid plus its levels.
    int ExpectedSampleCount() const;

    // ---- Items ------------------------------------------------------------------------
    int Count() const { return int(items_.size()); }
    TImageLItem* GetItem(int i) { return i >= 0 && i < Count() ? &items_[std::size_t(i)] : nullptr; }
    const TImageLItem* GetItem(int i) const { return i >= 0 && i < Count() ? &items_[std::size_t(i)] : nullptr; }
    // Empty for an index out of range; setting one out of range does nothing.
    const std::string& Name(int i) const;
    void SetName(int i, std::string name);
    // A list measured from a file list names item i after files[i / itemsPerFile], the
    // render's own list, which outlives it and holds exactly the files that gave items: the
    // names are not held twice (a million files of 80-character names save 100 MB). Appending
    // then keeps no name of its own; setting a name or removing an item makes the list keep
    // its own names from then on. Null stops sharing (the names are copied).
    void ShareFileNames(const std::vector<std::string>* files, int itemsPerFile);

    // The signatures: item i's samples start at SampleData() + i * SampleStride(); the
    // item's SampleCount of them are its own.
    std::uint32_t* Samples(int i) { return i >= 0 && i < Count() ? samples_.data() + std::size_t(i) * stride_ : nullptr; }
    const std::uint32_t* Samples(int i) const {
        return i >= 0 && i < Count() ? samples_.data() + std::size_t(i) * stride_ : nullptr;
    }
    const std::uint32_t* SampleData() const { return samples_.data(); }
    std::size_t SampleStride() const { return stride_; }

    // Appends an item under a name with item.SampleCount zero samples; its Index becomes
    // the count before the call.
    TImageLItem& Append(std::string name, TImageLItem item = {});
    void Clear();

    // Measures one picture and appends it. Cell images: left, top, width, height 0 and no
    // bitmap (the file is decoded); source and priority cells: their rectangle of the
    // prepared bitmap. Variant = ImageModification; Group from GroupSource when asked.
    virtual void AddImage(const std::string& fileName, int left, bool backgroundDetection, bool groupLookup,
                          const TFastDIB* bitmap, int top, int width, int height);
    // Removes the first item of that name; nothing when there is none.
    virtual void RemoveImage(const std::string& fileName);

    // Fills item i's samples, averages and (for files) rectangle and aspect. Failures are
    // logged and the item keeps what was filled.
    void CalculateMosaic(const std::string& fileName, int i, bool backgroundDetection, const TFastDIB* bitmap);

    // Adds every file followed by its variants (ids after 0), in list order, as AddImage
    // would one by one; decoding and shrinking run on several cores. False when stopped.
    bool AddFiles(const std::vector<std::string>& files, const std::vector<int>& variantIds,
                  const TMeasureFilesOptions& options);
    // The files the last AddFiles could not read, in list order.
    const std::vector<TUnreadableFile>& UnreadableFiles() const { return unreadable_; }

    // ---- Cache files ------------------------------------------------------------------
    // Writes the list (to a temporary name, then renamed over the path). False, with a log
    // line, when it cannot be written or a value does not fit the file.
    bool SaveToFile(const std::string& path) const;
    // Appends the items of a cache file when the file matches: identifier, grid, item count
    // (count / groupSize = expectedCount), names, sample counts, size and trailer. Any
    // mismatch leaves the list as it was and answers false.
    bool LoadFromFile(const std::string& path, std::int32_t identifier, int groupSize, int expectedCount);
    // The identifier of the last LoadFromFile (0 when none was tried); SaveToFile writes it.
    std::int32_t LoadIdentifier() const { return loadIdentifier_; }

private:
    void Restride(std::size_t stride);
    imagel::TMeasureParams MeasureParams() const;

    TLastImageCache ownLastImage_;
    TLastImageCache* lastImage_ = &ownLastImage_;
    void TruncateTo(int count);

    // Takes the names from the shared file list into names_.
    void KeepOwnNames();

    std::vector<std::string> names_; // empty while the names are shared
    const std::vector<std::string>* sharedNames_ = nullptr;
    std::size_t namesPerFile_ = 1;
    std::vector<TImageLItem> items_;
    std::vector<std::uint32_t> samples_;
    std::size_t stride_ = 0;
    std::int32_t loadIdentifier_ = 0;
    std::vector<TUnreadableFile> unreadable_;
};

// The measuring steps on their own, for the list and its tests.
namespace imagel {

struct TMeasureParams {
    int X = 3, Y = 3;
    bool Crop = false;
    int CropMode = 0;
    int CellWidth = 0, CellHeight = 0;
    bool MultiResolution = false;
    TImageIoOptions ImageIo; // how the pictures are read
};

// The rectangle (surface coordinates, y from the top) a cell-sized crop takes from a
// picture of w x h.
struct TCropRect {
    int X = 0, Y = 0, W = 0, H = 0;
};
TCropRect CropRectFor(int pictureWidth, int pictureHeight, int cellWidth, int cellHeight, int cropMode);

// Samples and average of the shrunk grid S (p.X x p.Y), plus the levels; writes
// ExpectedSampleCount samples and returns the average as a pixel colour.
std::uint32_t SampleGrid(const TFastDIB& s, const TMeasureParams& p, bool backgroundDetection,
                         std::uint32_t* samples);

} // namespace imagel

// The movie frame memory: "Vidi.tmp" in the private cache folder (empty when there is none).
std::string MovieFramePath();

} // namespace tess
