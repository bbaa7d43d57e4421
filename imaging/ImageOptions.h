// Settings the image readers and writers take from the program's options and the main
// window. Every read and every output file is given the value it works with: a render keeps
// its own copy in its context, the options window and the command line keep theirs, so two
// reads or renders side by side never see each other's settings.
#pragma once

#include "imaging/FastDIB.h"

#include <cstdint>

namespace tess {

struct TImageIoOptions {
    // Pictures with more pixels than this are refused by the readers (1 x 1 result and a
    // log line), so a forged header cannot make us allocate gigabytes.
    std::uint64_t MaxPixels = 1'000'000'000ULL;
    // "JPEG save quality", 1..100.
    int JpegQuality = 100;
    // Whether a written file is synced to the disk before it takes its name (off for many small
    // files that are cheap to make again, such as web page pictures).
    bool SyncToDisk = true;
    // "Progressive" JPEG.
    bool JpegProgressive = true;
    // A progressive JPEG encoder keeps every coefficient of the picture until the end
    // (about 3 bytes a pixel); above this many pixels band-wise JPEGs are written baseline
    // so that memory stays bounded by the band, and the log says so.
    std::uint64_t MaxProgressivePixels = 64'000'000ULL;
    // TIFF compression code: 0 none, 1 PackBits, 2/3 CCITT G3, 4 CCITT G4, 5 Deflate, 6 JPEG.
    int TiffCompression = 1;
    // Resolution written into every format ("100 DPI" is the main window's default).
    int Dpi = 100;
    // The mosaic background colour (window colour), under transparent pictures.
    TColor Background = 0;
    // Threads a writer may compress on (large PNGs, progressive JPEGs): 0 one per core, 1 none
    // of our own. The file is the same whatever the number.
    int Threads = 0;
};

// TIFF compression code for the options window's "TIFF Compression method" item
// (0 PackBits, 1 Zip, 2 Jpeg, 3 None); -1 for any other item.
int TiffCompressionForItem(int item);

} // namespace tess
