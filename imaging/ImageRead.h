// Reading picture files into 24-bit bitmaps. Nothing here raises: a picture that cannot
// be read becomes a 1 x 1 bitmap and one line in the log.
#pragma once

#include "base/ImageFormats.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageOptions.h"
#include "imaging/JpegCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tess {

// Every reader takes the settings it reads with: pictures above options.MaxPixels are
// refused, and transparent pictures are laid over options.Background. The default is the
// program's defaults.

// The picture at full size.
void ReadImage(const std::string& fileName, TFastDIB& bmp, const TImageIoOptions& options = {});

// As ReadImage, for a picture that will only be shown small. mode 1: shrunk to the
// hint's height; mode 2: shrunk to four times the hint; mode 3: only the JPEG decoder
// skips detail; mode 4: only a picture read row by row (a large PNG) is shrunk, to four
// times the hint, everything else comes at full size. A PNG above 16 million pixels is
// reduced row by row while it is decoded in modes 1 to 4. bitsPerPixel is always 24.
void ReadImageForSize(const std::string& fileName, TFastDIB& bmp, int bitsPerPixel, int widthHint, int heightHint,
                      int mode, const TImageIoOptions& options = {});

// The same two readers, answering whether the picture was read; when it was not, the bitmap
// is the usual 1 x 1 and why (when given) gets a short reason ("the file cannot be opened",
// "not a picture of a known format", the decoder's complaint...).
bool TryReadImage(const std::string& fileName, TFastDIB& bmp, std::string* why = nullptr,
                  const TImageIoOptions& options = {});
bool TryReadImageForSize(const std::string& fileName, TFastDIB& bmp, int widthHint, int heightHint, int mode,
                         std::string* why = nullptr, const TImageIoOptions& options = {});

// The same two readers on a file image already in memory; fileName chooses the decoder
// and names the picture in log lines. hint = false reads like ReadImage.
void ReadImageFromMemory(const std::uint8_t* data, std::size_t size, const std::string& fileName, TFastDIB& bmp,
                         bool hint = false, int widthHint = 0, int heightHint = 0, int mode = 0,
                         const TImageIoOptions& options = {});

// Frame size from the JPEG markers; reads only as far as the frame header.
TJpegHeaderSize ReadJpegHeaderSize(const std::string& fileName);

struct TProbedSize {
    bool Ok = false;
    int Width = 0;
    int Height = 0;
};
TProbedSize ProbeBmpSize(const std::string& fileName);
TProbedSize ProbeJpegSize(const std::string& fileName);
TProbedSize ProbePngSize(const std::string& fileName);
TProbedSize ProbeTiffSize(const std::string& fileName);
// The header size as a picture of the given format (JPEG by its markers); not Ok for Other.
TProbedSize ProbeImageSize(const std::string& fileName, TImageFormat format);
// The header size of a picture the readers reduce row by row when asked for a smaller size
// (a PNG of more than 16 million pixels under a FreeImage extension); not Ok for any other.
TProbedSize ProbeStreamedSize(const std::string& fileName);

// Size in bytes of the first file matching the name (wildcards allowed), -1 when none.
std::int64_t FileSizeOf(const std::string& fileName);

// True when the name's extension sends the file to FreeImage.
bool IsFreeImageExtension(const std::string& fileName);

// "All supported formats|..." of FreeImage's readable formats.
std::string SupportedFormatsFilter();
// The filter of our own loader (BMP, TIFF, JPEG variants, GIF, Targa variants, PCX).
std::string PlatformPictureFilter();
// The picture open dialogs' filter: our own loader's formats joined with FreeImage's.
std::string PictureOpenFilter();
// The joining rule on its own (platform filter first, FreeImage's entries after it).
std::string CombinePictureFilters(const std::string& platformFilter, const std::string& freeImageFilter);

} // namespace tess
