/*
 * Stamps a cell's id text onto the target picture. CellIdGeometry picks the text height and
 * whether to draw at double size, CellIdOverlay draws white text into an overlay of the cell's
 * size, and StampCellId lays that overlay at the cell's place. It skips key-coloured pixels and
 * mixes the rest in by their brightness. Glyphs come from one shared FreeType face, opened on
 * first use, kept for the program's life and used under a mutex, so cells may be stamped from
 * several threads; when no face opens, the text is left out.
 */
#include "engine/draw/CellIdStamp.h"

#include "base/Log.h"
#include "engine/text/Glyphs.h"
#include "imaging/Resize.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <mutex>

namespace tess {

namespace {

constexpr int kKey = 5; // the key colour's three components without supersampling

// The stamp's face, opened once: fontconfig and the font file are far too slow to ask for
// every cell. Cells are stamped from any render thread, so the face is used under a lock.
class TStampFace {
public:
    static TStampFace& Get() {
        // A function-local static is built once, on the first call, and C++ makes that
        // construction thread-safe; every later call gets the same face.
        static TStampFace face;
        return face;
    }
    std::mutex Lock;
    FT_Face Face = nullptr;
    bool SynthesiseBold = false;

private:
    TStampFace() {
        TGlyphFont font;
        font.Name = "Arial";
        font.Bold = true;
        // A failure while starting FreeType or opening the face only logs and leaves Face null,
        // which DrawText treats as nothing to draw.
        const TResolvedFont resolved = ResolveFont(font);
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            LogError("Thumb_AddWaterMark2", "FreeType cannot be initialised");
            return;
        }
        // An empty file name from the resolver counts as no font, and no face is opened.
        if (resolved.File.empty() || FT_New_Face(library_, resolved.File.c_str(), resolved.Index, &Face) != 0) {
            Face = nullptr;
            LogError("Thumb_AddWaterMark2", "cannot open the font file " + resolved.File);
            return;
        }
        SynthesiseBold = resolved.SynthesiseBold;
    }
    ~TStampFace() {
        if (Face) FT_Done_Face(Face);
        if (library_) FT_Done_FreeType(library_);
    }
    FT_Library library_ = nullptr;
};

// White text over what the overlay holds, centred in the rectangle [left, right) x [top,
// bottom) (surface rows from the top); coverage mixes the background towards white.
void DrawText(TFastDIB& bmp, const std::string& text, int pixelHeight, int left, int top, int right, int bottom) {
    TStampFace& stamp = TStampFace::Get();
    std::lock_guard lock(stamp.Lock);
    FT_Face face = stamp.Face;
    if (!face) return;
    // Heights below 1 are raised to 1; if the size cannot be set, no text is drawn.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(1, pixelHeight))) != 0) return;
    // Loads one byte's glyph as an outline, ignoring bitmaps in the font; bytes are read unsigned
    // so values above 127 index 128–255 rather than going negative.
    auto load = [&](char c) {
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(static_cast<unsigned char>(c)));
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return false;
        if (stamp.SynthesiseBold) FT_GlyphSlot_Embolden(face->glyph);
        return true;
    };
    // FreeType metrics are 26.6 fixed point, so >> 6 gives whole pixels; a glyph that fails to
    // load adds no width here and is skipped when drawn, so the centring matches what is drawn.
    long width = 0;
    for (char c : text)
        if (load(c)) width += face->glyph->advance.x >> 6;
    const long ascender = face->size->metrics.ascender >> 6;
    const long descender = -(face->size->metrics.descender >> 6);
    // Text wider than the box gets a negative offset and is clipped on both sides by the bounds
    // checks below.
    long penX = left + (right - left - width) / 2;
    // Centres the ascender-plus-descender line in the box, with the baseline one ascender below
    // its top: a 20-row box with ascender 12 and descender 4 puts the baseline at top + 2 + 12.
    const long baseline = top + (bottom - top - (ascender + descender)) / 2 + ascender;
    for (char c : text) {
        if (!load(c) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& b = slot->bitmap;
        const long x0 = penX + slot->bitmap_left, y0 = baseline - slot->bitmap_top;
        for (unsigned y = 0; y < b.rows; ++y) {
            const long sy = y0 + long(y);
            if (sy < 0 || sy >= bmp.Height()) continue;
            const unsigned char* src = b.buffer + std::ptrdiff_t(y) * b.pitch;
            std::uint8_t* line = bmp.Line(int(sy));
            for (unsigned x = 0; x < b.width; ++x) {
                const long sx = x0 + long(x);
                if (sx < 0 || sx >= bmp.Width() || src[x] == 0) continue;
                std::uint8_t* px = line + sx * 3;
                // Mixes towards white by coverage: a pixel of 5 under coverage 128 becomes 5 +
                // 250*128/255 = 5 + 125 = 130.
                for (int k = 0; k < 3; ++k) px[k] = std::uint8_t(px[k] + (255 - px[k]) * src[x] / 255);
            }
        }
        penX += slot->advance.x >> 6;
    }
}

// Each pixel becomes the mean of its four neighbours `amount` pixels away (edges repeat): a
// soft edge around the text without a blur box's smear.
void SplitBlur(TFastDIB& bmp, int amount) {
    // Neighbours are read from this unchanged copy; reading bmp while writing it would feed
    // blurred pixels into later ones.
    const TFastDIB src = bmp;
    const int w = bmp.Width(), h = bmp.Height();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* up = src.Line(std::max(0, y - amount));
        const std::uint8_t* down = src.Line(std::min(h - 1, y + amount));
        const std::uint8_t* mid = src.Line(y);
        std::uint8_t* out = bmp.Line(y);
        for (int x = 0; x < w; ++x) {
            const int l = std::max(0, x - amount) * 3, r = std::min(w - 1, x + amount) * 3, c = x * 3;
            // Adding 2 before dividing by 4 rounds the mean to the nearest value, halves up.
            for (int k = 0; k < 3; ++k)
                out[c + k] = std::uint8_t((up[c + k] + down[c + k] + mid[l + k] + mid[r + k] + 2) / 4);
        }
    }
}

} // namespace

TCellIdGeometry CellIdGeometry(const std::string& text, int height) {
    TCellIdGeometry g;
    // Longer ids get a smaller share of the height: half for up to 2 characters, height/2.5 for
    // 3–4, height/3.5 for more; height 40 with "123" gives 16, height 20 with "12345" gives 5,
    // then 7 after the bump below.
    int q = height / 2;
    if (text.size() > 4)
        q = int(std::trunc(height / 3.5));
    else if (text.size() > 2)
        q = int(std::trunc(height / 2.5));
    // Very small cells, e.g. height 3 giving 1, get a 6-pixel text height.
    if (q < 2) q = 6;
    if (height > 14 && height < 30) q += 2;
    g.TextHeight = q;
    // Text 20 pixels or taller is drawn at double size and scaled down.
    g.Supersample = q >= 20;
    return g;
}

TFastDIB CellIdOverlay(const std::string& text, int width, int height, const TCellIdGeometry& g) {
    // The margin is in overlay pixels, so 3 at double size is 1.5 cell pixels.
    const int f = g.Supersample ? 2 : 1;
    const int margin = g.Supersample ? 3 : 1;
    TFastDIB overlay(width * f, height * f, 24); // black
    if (!g.Supersample) {
        // All but the left column and the bottom row: the text's ground, left out when laid.
        for (int y = 0; y < overlay.Height() - 1; ++y) {
            std::uint8_t* line = overlay.Line(y);
            std::fill(line + 3, line + std::ptrdiff_t(overlay.Width()) * 3, std::uint8_t(kKey));
        }
    }
    DrawText(overlay, text, g.TextHeight * f, margin, margin, overlay.Width() - margin, overlay.Height() - margin);
    // TextHeight > 19 holds exactly when Supersample is set, so only double-size overlays are
    // blurred, by half a cell pixel.
    if (g.TextHeight > 19) SplitBlur(overlay, 1);
    if (g.Supersample) {
        TFastDIB small(width, height, 24);
        // Scaling back to the cell's size turns the text's edges into intermediate greys; black
        // far from the text stays 0 and is skipped as key.
        Resample(overlay, small, kFilterTriangle);
        overlay = std::move(small);
    }
    return overlay;
}

void StampCellId(TFastDIB& target, const std::string& text, int width, int y, int x, int height) {
    // Empty or "-1" ids, empty cells and targets under 24 bits are left untouched.
    if (text.empty() || text == "-1" || width <= 0 || height <= 0 || target.Empty() || target.Bpp() < 24)
        return;
    try {
        const TCellIdGeometry g = CellIdGeometry(text, height);
        const TFastDIB overlay = CellIdOverlay(text, width, height, g);
        // The supersampled overlay has no key colour drawn: its untouched black is left out.
        const int key = g.Supersample ? 0 : kKey;
        // Larger text gets less lift, so its dark halo stays more transparent.
        const double lift = g.TextHeight > 18 ? 0.15 : 0.3;
        // Pixels are stepped by the target's own byte size (4 at 32 bits), and only the first
        // three bytes are changed.
        const int bytes = target.Bpp() / 8;
        for (int row = 0; row < overlay.Height(); ++row) {
            const int ty = y + row;
            if (ty < 0 || ty >= target.Height()) continue;
            const std::uint8_t* o = overlay.Row(row);
            std::uint8_t* t = target.Row(ty);
            for (int col = 0; col < overlay.Width(); ++col) {
                const int tx = x + col;
                if (tx < 0 || tx >= target.Width()) continue;
                int p[3] = {o[col * 3], o[col * 3 + 1], o[col * 3 + 2]};
                if (p[0] == key && p[1] == key && p[2] == key) continue;
                // Dark overlay pixels (the halo, the black edge) darken the cell.
                if (p[0] < 180 && p[1] < 180 && p[2] < 180)
                    for (int& v : p) v /= 4;
                const int d = (255 - p[0]) + (255 - p[1]) + (255 - p[2]);
                // Brighter overlay pixels weigh more: white gives 1 - 0.05 + lift, clamped to 1,
                // and replaces the cell; black gives lift - 0.05 (0.25 or 0.10); grey 128 becomes
                // 32 above, giving (765 - 669)/765 - 0.05 + 0.3 ≈ 0.38.
                const double alpha = std::clamp((765.0 - d) / 765.0 - 0.05 + lift, 0.0, 1.0);
                std::uint8_t* px = t + std::ptrdiff_t(tx) * bytes;
                for (int k = 0; k < 3; ++k) {
                    // Moves the cell pixel alpha of the way towards the overlay pixel, truncating
                    // towards zero.
                    const int v = px[k] + int(std::trunc((p[k] - px[k]) * alpha));
                    px[k] = std::uint8_t(std::clamp(v, 0, 255));
                }
            }
        }
    } catch (const std::exception& e) {
        // An exception while building or laying the overlay is logged and not passed on, so a
        // failed stamp does not stop the render.
        LogError("Thumb_AddWaterMark2", e.what());
    }
}

} // namespace tess
