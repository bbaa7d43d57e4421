#include "base/ImageFormats.h"

#include <gtest/gtest.h>

namespace {

using tess::TImageFormat;

TEST(ImageFormats, ExtensionsNameTheSameFormatForReadingAndWriting) {
    struct Case {
        const char* name;
        TImageFormat read, write;
    };
    const Case cases[] = {
        {"out.jpg", TImageFormat::Jpeg, TImageFormat::Jpeg},     {"OUT.JPEG", TImageFormat::Jpeg, TImageFormat::Jpeg},
        {"a/b.jpe", TImageFormat::Jpeg, TImageFormat::Jpeg},     {"x.png", TImageFormat::Png, TImageFormat::Png},
        {"x.Tif", TImageFormat::Tiff, TImageFormat::Tiff},       {"x.tiff", TImageFormat::Tiff, TImageFormat::Tiff},
        {"x.bmp", TImageFormat::Bmp, TImageFormat::Bmp},         {"x.gif", TImageFormat::Other, TImageFormat::Bmp},
        {"noext", TImageFormat::Other, TImageFormat::Bmp},       {"dir.jpg/x", TImageFormat::Other, TImageFormat::Bmp},
        {"dir.png\\x", TImageFormat::Other, TImageFormat::Bmp},  {"x.jpg.bak", TImageFormat::Other, TImageFormat::Bmp},
        {"/a/.png", TImageFormat::Png, TImageFormat::Png},       {"my.photos/mosaic", TImageFormat::Other, TImageFormat::Bmp},
    };
    for (const Case& c : cases) {
        // Names the case in any failure from the two expectations below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tess::ImageFormatOfName(c.name), c.read);
        EXPECT_EQ(tess::WriteFormatOfName(c.name), c.write);
    }
    // Jpeg has a side limit of 65500, while Png yields 0.
    EXPECT_EQ(tess::MaxImageSide(TImageFormat::Jpeg), 65500);
    EXPECT_EQ(tess::MaxImageSide(TImageFormat::Png), 0);
}

} // namespace
