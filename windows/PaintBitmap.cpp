/*
 * Copies a TFastDIB into a TPaintCanvas of packed 0x00RRGGBB words, one row at a time, starting
 * from the top row.
 */
#include "windows/PaintBitmap.h"

namespace tess {

TPaintCanvas CanvasOfBitmap(const TFastDIB& bmp) {
    TPaintCanvas canvas;
    canvas.Width = bmp.Width();
    canvas.Height = bmp.Height();
    canvas.Pixels.resize(std::size_t(bmp.Width()) * std::size_t(bmp.Height()));
    for (int y = 0; y < bmp.Height(); ++y) {
        std::uint32_t* out = canvas.Pixels.data() + std::size_t(y) * std::size_t(bmp.Width());
        // The bytes of a 24-bit pixel run blue, green, red: bytes 10, 20, 30 give 0x1E140A.
        if (bmp.Bpp() == 24) {
            // Straight from the bytes: previews repaint often.
            const std::uint8_t* p = bmp.Line(y);
            for (int x = 0; x < bmp.Width(); ++x, p += 3)
                out[x] = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        } else {
            // GetPixel takes the row first, counted from the bottom, so canvas row 0 of a 4-row
            // bitmap reads row 3; the mask drops the top byte.
            for (int x = 0; x < bmp.Width(); ++x) out[x] = bmp.GetPixel(bmp.Height() - 1 - y, x) & 0xFFFFFF;
        }
    }
    return canvas;
}

} // namespace tess
