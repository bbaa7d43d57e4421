// One table from a file name's extension to the picture format it stands for. Reading,
// writing and the checks of a target's size all ask it, so a name means the same everywhere.
#pragma once

#include <string>

namespace tess {

enum class TImageFormat { Other, Bmp, Jpeg, Png, Tiff };

// The type a file's name says: the extension of its own name (not of a folder), lower case,
// with its dot; empty when it has none. Unlike ExtensionOf (base/Paths.h), which splits names
// to make new ones, a name that is only an extension counts: ".png" is a PNG.
std::string LowerFileExtension(const std::string& fileName);

// The format an extension names: .bmp .dib, .jpg .jpeg .jpe .jfif, .png, .tif .tiff; Other
// for any other (readers then look at the content).
TImageFormat ImageFormatOfName(const std::string& fileName);

// The format a file of that name is written in: the named one, and BMP for any other name.
TImageFormat WriteFormatOfName(const std::string& fileName);

// The largest width and height a format can hold (0: no limit of its own).
int MaxImageSide(TImageFormat format);

const char* ImageFormatName(TImageFormat format);

} // namespace tess
