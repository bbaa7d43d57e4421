/*
 * Maps a file name's extension, lower-cased, to a picture format through one small table;
 * LowerFileExtension extracts the extension, ImageFormatOfName looks it up, and WriteFormatOfName
 * builds on that answer.
 */
#include "base/ImageFormats.h"

#include "base/Paths.h"

#include <cctype>

namespace tess {

namespace {

struct Entry {
    const char* extension;
    TImageFormat format;
};

constexpr Entry kTable[] = {
    {".bmp", TImageFormat::Bmp},  {".dib", TImageFormat::Bmp},   {".jpg", TImageFormat::Jpeg},
    {".jpeg", TImageFormat::Jpeg}, {".jpe", TImageFormat::Jpeg}, {".jfif", TImageFormat::Jpeg},
    {".png", TImageFormat::Png},  {".tif", TImageFormat::Tiff},  {".tiff", TImageFormat::Tiff},
};

} // namespace

std::string LowerFileExtension(const std::string& path) {
    // A name that is only an extension still says its type: ".png" is a PNG.
    const std::string name = FileNameOf(path);
    const std::size_t dot = name.rfind('.');
    // From the last dot of the name itself to its end: "a.b/c" has none, "x.tar.gz" gives ".gz".
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

TImageFormat ImageFormatOfName(const std::string& fileName) {
    const std::string ext = LowerFileExtension(fileName);
    // The table holds lower-case extensions with their dot, so the lowered extension is compared
    // exactly, with no further folding.
    for (const Entry& e : kTable)
        if (ext == e.extension) return e.format;
    return TImageFormat::Other;
}

TImageFormat WriteFormatOfName(const std::string& fileName) {
    const TImageFormat f = ImageFormatOfName(fileName);
    // An unknown or missing extension falls back to BMP: "out.xyz" and "out" are both written as
    // BMP.
    return f == TImageFormat::Other ? TImageFormat::Bmp : f;
}

int MaxImageSide(TImageFormat format) {
    // JPEG stores its size in 16 bits, and libjpeg refuses more than 65500 on a side.
    return format == TImageFormat::Jpeg ? 65500 : 0;
}

const char* ImageFormatName(TImageFormat format) {
    switch (format) {
    case TImageFormat::Bmp: return "BMP";
    case TImageFormat::Jpeg: return "JPEG";
    case TImageFormat::Png: return "PNG";
    case TImageFormat::Tiff: return "TIFF";
    case TImageFormat::Other: break;
    }
    return "other";
}

} // namespace tess
