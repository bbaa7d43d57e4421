// Fuzz target for the picture readers. The first byte chooses the reader, the rest is the
// file image.
//
// By default only our own readers and the libraries we drive ourselves are fuzzed (BMP,
// TIFF through libtiff, JPEG through libjpeg, the row-by-row reduced PNG decoder through
// libpng, the probes and the JPEG marker walk). With
// TESS_FUZZ_FREEIMAGE=1 the FreeImage routes (PNG, GIF, Targa, hinted JPEG) are added;
// what crashes inside FreeImage itself is FreeImage's to fix.
#include "imaging/BmpCodec.h"
#include "imaging/ImageOptions.h"
#include "imaging/ImageRead.h"
#include "imaging/JpegCodec.h"
#include "base/Log.h"
#include "imaging/PngCodec.h"
#include "imaging/TiffCodec.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool Setup() {
    tess::SetLogSink({});
    return true;
}

// Enough for real pictures, small enough that a forged size cannot exhaust the fuzzer.
tess::TImageIoOptions FuzzOptions() {
    tess::TImageIoOptions options;
    options.MaxPixels = 16'000'000;
    return options;
}

void Read(const std::uint8_t* file, std::size_t n, const char* name, tess::TFastDIB& out, bool hint = false,
          int mode = 0) {
    static const tess::TImageIoOptions options = FuzzOptions();
    tess::ReadImageFromMemory(file, n, name, out, hint, hint ? 40 : 0, hint ? 40 : 0, mode, options);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = Setup();
    static const bool withFreeImage = std::getenv("TESS_FUZZ_FREEIMAGE") != nullptr;
    (void)ready;
    if (size < 1) return 0;
    const std::uint8_t choice = data[0];
    const std::uint8_t* file = data + 1;
    const std::size_t n = size - 1;
    tess::TFastDIB out;
    std::string error;
    int w = 0, h = 0;
    switch (choice % (withFreeImage ? 13 : 9)) {
    case 0: Read(file, n, "fuzz.bmp", out); break;
    case 1: Read(file, n, "fuzz.tif", out); break;
    case 2: Read(file, n, "fuzz.jpe", out); break;
    case 3: tess::DecodeBmp(file, n, out, 16'000'000, true, &error); break;
    case 4: tess::DecodeJpeg(file, n, out, 1 << (choice >> 6), 16'000'000, &error); break;
    case 5: tess::WalkJpegMarkers(file, n); tess::ProbeJpegHeader(file, n, w, h); break;
    case 6: tess::ProbeBmpHeader(file, n, w, h); tess::ProbePngHeader(file, n, w, h); break;
    case 7: tess::ProbeTiffHeader(file, n, w, h); break;
    case 8: tess::DecodePngReduced(file, n, 1 + (choice >> 4), 1 + (choice & 0x30), 0x808080, out, &error); break;
    case 9: Read(file, n, "fuzz.png", out); break;
    case 10: Read(file, n, "fuzz.gif", out); break;
    case 11: Read(file, n, "fuzz.jpg", out, true, 1 + (choice >> 6) % 3); break;
    case 12: Read(file, n, "fuzz.vst", out); break;
    }
    return 0;
}
