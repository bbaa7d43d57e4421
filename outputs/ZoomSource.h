// Pictures read row by row for the pyramid: JPEG through libjpeg's scanlines and
// non-interlaced PNG through libpng's rows hold one row at a time; every other picture is
// read whole by the program's reader and handed out a row at a time.
#pragma once

#include "imaging/FastDIB.h"
#include "imaging/ImageOptions.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tess {

class TZoomPyramid;

class IRowSource {
public:
    virtual ~IRowSource() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The next row from the top: Width() pixels of blue, green, red. Null when the picture
    // cannot be read further (see Error()).
    virtual const std::uint8_t* NextRow() = 0;
    // Whether rows are decoded as they are asked for (worth reading ahead on another thread).
    virtual bool Decodes() const { return false; }
    // The next `count` rows into dest, `stride` bytes apart; false when they cannot all be read
    // (see Error()).
    virtual bool ReadRows(std::uint8_t* dest, std::size_t stride, int count);
    const std::string& Error() const { return error_; }

protected:
    std::string error_;
};

// The reader for a file: streaming where its format allows. Null with why set when the file
// cannot be read at all.
std::unique_ptr<IRowSource> OpenRowSource(const std::string& fileName, std::string& why,
                                          const TImageIoOptions& options = {});

// A picture already in memory, handed out from its top row.
std::unique_ptr<IRowSource> PictureRowSource(const TFastDIB& picture);

// Feeds every row of the source to the pyramid and finishes it. False when either failed or
// the pyramid was stopped; why says which (empty for a stop). When the pyramid writes its tiles
// on threads of its own, the source is read on one more thread, a few rows ahead.
bool FeedPyramid(IRowSource& source, TZoomPyramid& pyramid, std::string& why);

} // namespace tess
