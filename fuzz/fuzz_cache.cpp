// Fuzz target for the render caches read back from the private cache folder: the measured
// lists ("Cell_" and "Source_" files, one format) and the prepared cell pictures ("img_").
// The first byte chooses the reader and the grid the list expects.
#include "FuzzFile.h"

#include "base/Log.h"
#include "engine/library/CellPictures.h"
#include "engine/library/U_ImageL.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (tess::SetLogSink({}), true);
    (void)quiet;
    static TFuzzFile file;
    if (size < 1) return 0;
    const std::uint8_t choice = data[0];
    const std::string& path = file.Hold(data + 1, size - 1);
    if (choice & 1) {
        tess::TCellPictureSettings s;
        s.CellWidth = s.CellHeight = 4;
        tess::TCellPictureCache cache(s, 100000, false);
        // A file that loads gives pictures of the cell size only.
        if (cache.LoadPictureCache(path))
            for (const std::string& name : cache.Names()) {
                const tess::TFastDIB* p = cache.CachedCellPicture(name);
                if (!p || p->Width() != 4 || p->Height() != 4) __builtin_trap();
            }
    } else {
        tess::TImageL list;
        list.MosaicXCount = 1 + (choice >> 1) % 4; // 1..4
        list.MosaicYCount = 1 + (choice >> 3) % 4;
        list.MultiResolution = (choice & 0x80) != 0;
        const int expected = (choice >> 5) & 3;
        if (list.LoadFromFile(path, 7, 1, expected)) {
            // Every item read back holds the list's sample count and values in range.
            for (int i = 0; i < list.Count(); ++i) {
                const tess::TImageLItem* item = list.GetItem(i);
                if (int(item->SampleCount) != list.ExpectedSampleCount() || item->UseCount < 0 ||
                    item->UseCount > tess::kImageLMaxLoadedUseCount || item->Assigned < -1)
                    __builtin_trap();
                const std::uint32_t* s = list.Samples(i);
                volatile std::uint32_t sum = 0;
                for (std::uint32_t k = 0; k < item->SampleCount; ++k) sum = sum + s[k];
            }
        }
    }
    return 0;
}
