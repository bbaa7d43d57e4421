// TFastDIB: the bitmap every picture of the program lives in.
//
// Pixels are one contiguous block, rows stored bottom-up (row 0 is the bottom row as
// displayed and as written to a file), every row padded to a multiple of 4 bytes.
// 24-bit pixels are the bytes blue, green, red; 32-bit pixels add a fourth byte.
// 1, 4 and 8-bit bitmaps hold palette indexes.
//
// Two colour packings are used around it and must not be confused:
//   pixel colour  = red << 16 | green << 8 | blue      (GetPixel / SetPixel / Fill)
//   window colour = red | green << 8 | blue << 16       (TColor, every colour setting)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tess {

using TColor = std::uint32_t;      // 0x00BBGGRR
using PixelColour = std::uint32_t; // 0x00RRGGBB

constexpr PixelColour MakePixel(int r, int g, int b) {
    return (PixelColour(r & 255) << 16) | (PixelColour(g & 255) << 8) | PixelColour(b & 255);
}
constexpr int PixelR(PixelColour c) { return int((c >> 16) & 255); }
constexpr int PixelG(PixelColour c) { return int((c >> 8) & 255); }
constexpr int PixelB(PixelColour c) { return int(c & 255); }
constexpr int TColorR(TColor c) { return int(c & 255); }
constexpr int TColorG(TColor c) { return int((c >> 8) & 255); }
constexpr int TColorB(TColor c) { return int((c >> 16) & 255); }
constexpr PixelColour TColorToPixel(TColor c) { return MakePixel(TColorR(c), TColorG(c), TColorB(c)); }

class TFastDIB {
public:
    TFastDIB() = default;
    TFastDIB(int width, int height, int bpp = 24) { SetSize(width, height, bpp); }
    TFastDIB(const TFastDIB&) = default;
    TFastDIB& operator=(const TFastDIB&) = default;
    TFastDIB(TFastDIB&&) noexcept = default;
    TFastDIB& operator=(TFastDIB&&) noexcept = default;

    static constexpr int StrideFor(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

    // Reallocates; previous pixels are not preserved (the new block is zeroed).
    // A negative size is taken as 0. Palette bitmaps get a grey ramp palette.
    void SetSize(int width, int height, int bpp = 24);
    // An empty 24-bit picture; its memory goes back (SetSize keeps what it had for reuse).
    void Clear() {
        SetSize(0, 0, 24);
        pixels_.shrink_to_fit();
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Bpp() const { return bpp_; }
    int Stride() const { return stride_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    std::size_t Size() const { return pixels_.size(); }
    std::uint8_t* Bits() { return pixels_.data(); }
    const std::uint8_t* Bits() const { return pixels_.data(); }

    // Row 0 is the bottom row.
    std::uint8_t* Row(int row) { return pixels_.data() + std::size_t(row) * std::size_t(stride_); }
    const std::uint8_t* Row(int row) const { return pixels_.data() + std::size_t(row) * std::size_t(stride_); }
    // Surface row y counts from the top.
    std::uint8_t* Line(int y) { return Row(height_ - 1 - y); }
    const std::uint8_t* Line(int y) const { return Row(height_ - 1 - y); }

    bool Inside(int row, int col) const { return row >= 0 && col >= 0 && row < height_ && col < width_; }

    // Pixel colour (red << 16 | green << 8 | blue); palette bitmaps go through the palette.
    PixelColour GetPixel(int row, int col) const;
    // Writes the three colour bytes; a 32-bit pixel keeps its fourth byte. For palette
    // bitmaps the nearest palette entry is chosen.
    void SetPixel(int row, int col, PixelColour c);
    int GetIndex(int row, int col) const;
    void SetIndex(int row, int col, int index);
    void Fill(PixelColour c);
    void FillIndex(int index);

    // Palette of 1, 4 and 8-bit bitmaps, entries as pixel colours.
    std::array<PixelColour, 256> Palette{};
    int PaletteSize() const { return bpp_ <= 8 ? 1 << bpp_ : 0; }
    void SetBWPalette() { Palette[0] = 0; Palette[1] = 0xFFFFFF; }

    // Header resolution, pixels per metre (written by the BMP writer).
    int XPelsPerMeter = 0;
    int YPelsPerMeter = 0;

    // Surface copies: (x, y) with y = 0 at the top. Parts outside either bitmap are clipped.
    void CopyRectTo(TFastDIB& dest, int destX, int destY, int srcX, int srcY, int w, int h) const;
    void DrawTo(TFastDIB& dest, int x, int y) const { CopyRectTo(dest, x, y, 0, 0, width_, height_); }

    void Mirror(); // left-right
    void Flip();   // top-bottom

    bool SameSize(const TFastDIB& o) const { return width_ == o.width_ && height_ == o.height_; }
    bool operator==(const TFastDIB& o) const {
        return width_ == o.width_ && height_ == o.height_ && bpp_ == o.bpp_ && pixels_ == o.pixels_;
    }

private:
    int width_ = 0;
    int height_ = 0;
    int bpp_ = 24;
    int stride_ = 0;
    std::vector<std::uint8_t> pixels_;
};

} // namespace tess
