/*
 * Makes the gallery's picture copies and its EXIF information pages. ResizeThumbImage reads a
 * picture, fits it into the box with one or two smooth resizes, then stamps a text or logo
 * watermark, draws a border and optionally greys it before saving a JPEG. A text watermark is
 * drawn with FreeType onto an overlay filled with a key colour far from the font colour, at double
 * size and then blurred and shrunk when smoothing, and blended onto the picture with an alpha
 * taken from each pixel's distance to the font colour. ExifInfoLines reads metadata through Exiv2
 * into "Name: value" lines and headings, ExifPageText lays them out as an HTML table, and
 * WriteExifPage writes that page only over a missing file or one that carries the marker.
 */
#include "outputs/GalleryImages.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "base/WorkFolder.h"
#include "engine/text/Glyphs.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "imaging/Resize.h"
#include "outputs/ZoomPages.h"
#include "base/Text.h"
#include "base/ImageFormats.h"

#include <exiv2/exiv2.hpp>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <tuple>

namespace tess {

namespace {

// Channels 0..255 in plain R, G, B order, whatever the byte order of the bitmap lines.
struct TRgb {
    int R, G, B;
};
// A TColor holds red in its low byte and blue in bits 16..23, so 0x0000FF gives {255, 0, 0}.
TRgb RgbOfColor(TColor c) { return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)}; }
// Bitmap lines keep three bytes per pixel in B, G, R order, which is why pixels are found at x *
// 3.
TRgb RgbOfPixel(const std::uint8_t* p) { return {p[2], p[1], p[0]}; }
// Sum of the channel differences, 0..765; white to black is 765.
int Distance(TRgb a, TRgb b) { return std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B); }

// q + (p - q) x alpha per channel, cut toward zero and clamped.
void BlendPixel(std::uint8_t* q, TRgb p, double alpha) {
    // Reordered to B, G, R so that src lines up with q's bytes.
    const int src[3] = {p.B, p.G, p.R};
    for (int ch = 0; ch < 3; ++ch) {
        // With q = 100, p = 200 and alpha 0.5 the result is 150; alpha 1 replaces the pixel and
        // alpha 0 keeps it.
        const double v = std::trunc(q[ch] + (src[ch] - q[ch]) * alpha);
        q[ch] = std::uint8_t(std::clamp(v, 0.0, 255.0));
    }
}

// Every pixel becomes the mean of the four pixels one row and one column away diagonally.
void SplitBlur(TFastDIB& bmp) {
    if (bmp.Empty()) return;
    // Reads come from this copy, so each pixel's neighbours are still unblurred when that pixel is
    // computed.
    const TFastDIB src = bmp;
    const int w = bmp.Width(), h = bmp.Height();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* up = src.Line(std::max(0, y - 1));
        const std::uint8_t* down = src.Line(std::min(h - 1, y + 1));
        std::uint8_t* out = bmp.Line(y);
        for (int x = 0; x < w; ++x) {
            // Neighbours are clamped to the picture, so on a picture one pixel wide l and r are
            // both column 0.
            const int l = std::max(0, x - 1) * 3, r = std::min(w - 1, x + 1) * 3;
            for (int ch = 0; ch < 3; ++ch)
                out[x * 3 + ch] = std::uint8_t((up[l + ch] + up[r + ch] + down[l + ch] + down[r + ch]) / 4);
        }
    }
}

// Compares in the bitmap's B, G, R byte order.
bool SameColour(const std::uint8_t* p, TRgb c) { return p[2] == c.R && p[1] == c.G && p[0] == c.B; }

// Draws one line of text with FreeType into the overlay in the colour, inside the rectangle,
// aligned by position (1..7; -1: from the top left, line breaks honoured).
// The font file of a watermark's look. Every copy of a gallery asks for the same one, and a
// fontconfig look-up costs milliseconds, so the last answer is kept.
TResolvedFont WatermarkFace(const TGlyphFont& font) {
    // The mutex guards the cached answer when several copies draw their watermarks at once.
    static std::mutex mutex;
    static std::optional<std::tuple<std::string, bool, bool>> asked;
    static TResolvedFont answer;
    std::lock_guard lock(mutex);
    // Only name, bold and italic make up the key; only the last key is kept, so two looks used in
    // turn are each looked up every time.
    const auto key = std::make_tuple(font.Name, font.Bold, font.Italic);
    if (asked != key) {
        answer = ResolveFont(font);
        asked = key;
    }
    return answer;
}

// A new FreeType library and face are opened on every call and released at the end; with no font
// file or an unreadable face the overlay keeps its key colour and the picture gets no text.
void DrawText(TFastDIB& overlay, const TGalleryWatermark& w, int pixelHeight, bool heavier, TRgb colour) {
    TGlyphFont font;
    font.Name = w.FontName;
    font.Bold = w.Bold || heavier;
    font.Italic = w.Italic;
    const TResolvedFont face = WatermarkFace(font);
    if (face.File.empty()) return;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return;
    FT_Face ft = nullptr;
    if (FT_New_Face(lib, face.File.c_str(), face.Index, &ft) != 0) {
        FT_Done_FreeType(lib);
        return;
    }
    // The height is kept at one pixel or more.
    FT_Set_Pixel_Sizes(ft, 0, FT_UInt(std::max(1, pixelHeight)));
    std::vector<std::string> lines;
    // Position -1 keeps the user's line breaks; any other position joins the text into a single
    // line and drops CR and LF.
    if (w.Position == -1) {
        std::string line;
        for (char c : w.Text) {
            if (c == '\n') lines.push_back(line), line.clear();
            else if (c != '\r') line += c;
        }
        lines.push_back(line);
    } else {
        std::string line;
        for (char c : w.Text)
            if (c != '\n' && c != '\r') line += c;
        lines.push_back(line);
    }
    // Text bytes are Latin-1 (the "©" button adds 0xA9), unless they form UTF-8.
    const auto codes = [](const std::string& s) {
        std::vector<char32_t> out;
        for (std::size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            // Only two-byte UTF-8 sequences (lead byte 0xC2..0xDF plus a continuation byte) are
            // decoded; longer sequences and stray bytes are taken byte by byte as Latin-1.
            if (c >= 0xC2 && c <= 0xDF && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
                out.push_back(char32_t(((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F)));
                i += 2;
            } else {
                out.push_back(c);
                ++i;
            }
        }
        return out;
    };
    // FreeType metrics are 26.6 fixed point, so shifting by 6 gives whole pixels.
    const int ascent = int(ft->size->metrics.ascender >> 6);
    const int lineHeight = int(ft->size->metrics.height >> 6);
    // A 10-pixel margin is kept on every side of the overlay.
    const int left = 10, top = 10, right = overlay.Width() - 10, bottom = overlay.Height() - 10;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const std::vector<char32_t> text = codes(lines[li]);
        // The width is summed from glyph advances first, without kerning, so centring and right
        // alignment can use it.
        int width = 0;
        for (char32_t ch : text)
            if (FT_Load_Char(ft, ch, FT_LOAD_DEFAULT) == 0) width += int(ft->glyph->advance.x >> 6);
        int x = left, y = top + int(li) * lineHeight;
        const int pos = w.Position;
        // Positions 1 to 7: 1, 2 and 3 run along the top from left to right, 4 is the centre, and
        // 5, 6 and 7 run along the bottom; -1 and any other value start at the top left.
        if (pos == 2 || pos == 4 || pos == 6) x = left + (right - left - width) / 2;
        if (pos == 3 || pos == 7) x = right - width;
        if (pos == 4) y = top + (bottom - top - lineHeight) / 2;
        // All bottom positions put the line one line height above the bottom margin; this only
        // ever holds one line, as only position -1 keeps several.
        if (pos >= 5) y = bottom - lineHeight;
        int pen = x;
        for (char32_t ch : text) {
            if (FT_Load_Char(ft, ch, FT_LOAD_RENDER) != 0) continue;
            const FT_Bitmap& b = ft->glyph->bitmap;
            // The pen's baseline is y + ascent; bitmap_top lifts the glyph above it, and
            // bitmap_left shifts it right of the pen.
            const int gx = pen + ft->glyph->bitmap_left, gy = y + ascent - ft->glyph->bitmap_top;
            for (unsigned r = 0; r < b.rows; ++r) {
                const int py = gy + int(r);
                if (py < 0 || py >= overlay.Height()) continue;
                std::uint8_t* row = overlay.Line(py);
                for (unsigned c = 0; c < b.width; ++c) {
                    const int px = gx + int(c);
                    if (px < 0 || px >= overlay.Width()) continue;
                    // The glyph's coverage 0..255 becomes the blend alpha, so anti-aliased edges
                    // are only partly coloured.
                    const int a = b.buffer[r * unsigned(b.pitch) + c];
                    if (a == 0) continue;
                    std::uint8_t* p = row + px * 3;
                    BlendPixel(p, colour, a / 255.0);
                }
            }
            // Glyphs that fail to load are skipped and move the pen by nothing.
            pen += int(ft->glyph->advance.x >> 6);
        }
        if (w.Underline || w.StrikeOut) {
            // Line thickness is a fourteenth of the pixel height, at least 1; 28 pixels give 2.
            const int thick = std::max(1, pixelHeight / 14);
            for (int which = 0; which < 2; ++which) {
                if ((which == 0 && !w.Underline) || (which == 1 && !w.StrikeOut)) continue;
                // The underline sits one thickness below the baseline; the strike-out sits a third
                // of the ascent above it.
                const int ly = which == 0 ? y + ascent + thick : y + ascent - ascent / 3;
                for (int t = 0; t < thick; ++t)
                    for (int px = std::max(0, x); px < std::min(overlay.Width(), x + width); ++px)
                        if (ly + t >= 0 && ly + t < overlay.Height()) BlendPixel(overlay.Line(ly + t) + px * 3, colour, 1);
            }
        }
    }
    FT_Done_Face(ft);
    FT_Done_FreeType(lib);
}

} // namespace

// The scale divisor is the larger of the two ratios, so both sides fit: 3000 x 2000 into 600 x 400
// gives 600 x 400, and 1000 x 2000 gives 200 x 400. Smaller pictures are enlarged; a side of the
// box at or below zero counts as 1.
void FitThumbSize(int w, int h, int boxWidth, int boxHeight, int& newWidth, int& newHeight) {
    const double bw = boxWidth <= 0 ? 1 : boxWidth, bh = boxHeight <= 0 ? 1 : boxHeight;
    double s = std::max(h / bh, w / bw);
    // Only when both sides of the picture are zero; each result is then at least 1.
    if (s == 0) s = 1;
    newWidth = std::max(1, int(w / s));
    newHeight = std::max(1, int(h / s));
}

void ResizeThumbBitmap(TFastDIB& bmp, int newWidth, int newHeight) {
    try {
        const int w = bmp.Width(), h = bmp.Height();
        // A shrink to less than half on either side first passes through a size divided by 1.8:
        // 3000 x 2000 to 600 x 400 goes through 1666 x 1111.
        if (w > 2 * newWidth || h > 2 * newHeight)
            ResizeSmooth(bmp, std::max(1, int(w / 1.8)), std::max(1, int(h / 1.8)));
        ResizeSmooth(bmp, newWidth, newHeight);
    } catch (const std::exception& e) {
        // A failed resize is logged, not thrown, so ResizeThumbImage still saves the copy.
        LogError("ResizeThumbImage", e.what());
    }
}

// The border is painted over the picture's outer rings, not added around it; LineWidth is clamped
// to 1..20 and pixels outside the picture are ignored.
void DrawThumbBorder(TFastDIB& bmp, const TGalleryBorders& borders) {
    const int w = bmp.Width(), h = bmp.Height();
    const TRgb c = RgbOfColor(borders.BorderColor);
    const auto set = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        std::uint8_t* p = bmp.Line(y) + x * 3;
        p[0] = std::uint8_t(c.B), p[1] = std::uint8_t(c.G), p[2] = std::uint8_t(c.R);
    };
    for (int i = 0; i < std::clamp(borders.LineWidth, 1, 20); ++i) {
        for (int x = 0; x < w; ++x) set(x, i), set(x, h - 1 - i);
        for (int y = 0; y < h; ++y) set(i, y), set(w - 1 - i, y);
    }
}

// The watermark is drawn at the copy's final size, since ResizeThumbImage calls this after
// resizing.
void Thumb_AddWaterText(TFastDIB& bmp, const TGalleryWatermark& wm) {
    try {
        const int w = bmp.Width(), h = bmp.Height();
        if (w <= 0 || h <= 0 || wm.Text.empty()) return;
        int b = wm.FontSize;
        // A font taller than the picture becomes h - 5 and anything below 2 becomes 6: FontSize 10
        // on a picture 8 high gives 3, on one 5 high gives 6.
        if (h < b) b = h - 5;
        if (b < 2) b = 6;
        // Smoothing above 6 points, or any size above 1000, draws at double size; that drawing
        // then always uses the bold face.
        const bool super = (wm.Smooth && b > 6) || b > 1000;
        const int f = super ? 2 : 1;
        const TRgb font = RgbOfColor(wm.FontColour);
        // The key colour is white for a dark font (channel mean below 100) and black otherwise, so
        // text pixels stay distinguishable from the untouched overlay.
        const TRgb key = (font.R + font.G + font.B) / 3 < 100 ? TRgb{255, 255, 255} : TRgb{0, 0, 0};
        TFastDIB overlay(w * f, h * f, 24);
        overlay.Fill((PixelColour(key.R) << 16) | (PixelColour(key.G) << 8) | PixelColour(key.B));
        const int size = b * f;
        // Points to pixels at PixelsPerInch: 10 points at 96 gives 13 pixels, 26 when drawn at
        // double size.
        const int pixelHeight = int(size * std::max(1, wm.PixelsPerInch) / 72.0);
        DrawText(overlay, wm, pixelHeight, super && !wm.Bold, font);
        if (super) {
            SplitBlur(overlay);
            ResizeSmooth(overlay, w, h);
        }
        // Opacity 1.0 at Transparency 0, down to 0.1 at the largest allowed value of 90.
        const double o = (100 - std::clamp(wm.Transparency, 0, 90)) / 100.0;
        const int D = std::max(1, Distance(font, key));
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* src = overlay.Line(y);
            std::uint8_t* dst = bmp.Line(y);
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = src + x * 3;
                if (SameColour(p, key)) continue;
                const TRgb pc = RgbOfPixel(p);
                const int d = Distance(font, pc);
                // A pixel equal to the font colour at opacity 1 gives 1.1, clamped to 1; at
                // Transparency 50 it gives 0.6. A pixel halfway to the key colour at opacity 1
                // gives 0.6.
                const double alpha = std::clamp(double(D - d) / D - (1 - o) + 0.1, 0.0, 1.0);
                // The overlay pixel's own colour is blended in, so blurred edges carry their
                // blended shade.
                BlendPixel(dst + x * 3, pc, alpha);
            }
        }
    } catch (const std::exception& e) {
        LogError("Thumb_AddWaterLogo", e.what());
    }
}

// The logo is never scaled: an unreadable logo or one larger than the picture in either side
// leaves the picture unchanged.
void Thumb_AddWaterLogo(TFastDIB& bmp, const TGalleryWatermark& wm) {
    try {
        if (wm.LogoFile.empty() || !FileExists(wm.LogoFile)) return;
        TFastDIB logo;
        if (!TryReadImage(wm.LogoFile, logo) || logo.Empty()) return;
        const int W = bmp.Width(), H = bmp.Height(), w = logo.Width(), h = logo.Height();
        if (w > W || h > H) return;
        // Outside positions 1..7 the logo sits flush in the bottom-left corner, without the
        // 10-pixel margin.
        int x0 = 0, y0 = H - h;
        switch (wm.Position) {
        case 1: x0 = 10, y0 = 10; break;
        case 2: x0 = W / 2 - w / 2, y0 = 10; break;
        case 3: x0 = W - w - 10, y0 = 10; break;
        // Vertically centred: with H = 400 and h = 100, y0 = 400 - 100 - 150 = 150.
        case 4: x0 = W / 2 - w / 2, y0 = H - h - (H / 2 - h / 2); break;
        case 5: x0 = 10, y0 = H - h - 10; break;
        case 6: x0 = W / 2 - w / 2, y0 = H - h - 10; break;
        case 7: x0 = W - w - 10, y0 = H - h - 10; break;
        default: break;
        }
        const double o = (100 - std::clamp(wm.Transparency, 0, 90)) / 100.0;
        // A negative MaskColor means no mask, and every logo pixel is blended.
        const bool hasMask = wm.MaskColor >= 0;
        const TRgb mask = RgbOfColor(TColor(hasMask ? wm.MaskColor : 0));
        const auto target = [&](int x, int y) -> std::uint8_t* {
            const int px = x0 + x, py = y0 + y;
            if (px < 0 || py < 0 || px >= W || py >= H) return nullptr;
            return bmp.Line(py) + px * 3;
        };
        // Without smoothing or a mask, each logo pixel not of the mask colour is blended at the
        // plain opacity.
        if (!wm.Smooth || !hasMask) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* p = logo.Line(y) + x * 3;
                    if (hasMask && SameColour(p, mask)) continue;
                    if (std::uint8_t* q = target(x, y)) BlendPixel(q, RgbOfPixel(p), o);
                }
            return;
        }
        // For smoothing, a copy of the logo's mask-coloured pixels is laid on a key colour of
        // opposite brightness (mask mean below 50 gives white) and blurred, so pixels next to
        // masked areas take in-between colours.
        const TRgb key = (mask.R + mask.G + mask.B) / 3 < 50 ? TRgb{255, 255, 255} : TRgb{0, 0, 0};
        TFastDIB m(w, h, 24);
        m.Fill((PixelColour(key.R) << 16) | (PixelColour(key.G) << 8) | PixelColour(key.B));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = logo.Line(y) + x * 3;
                if (SameColour(p, mask)) {
                    std::uint8_t* q = m.Line(y) + x * 3;
                    q[0] = p[0], q[1] = p[1], q[2] = p[2];
                }
            }
        SplitBlur(m);
        const int D = std::max(1, Distance(mask, key));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = logo.Line(y) + x * 3;
                const std::uint8_t* mp = m.Line(y) + x * 3;
                // Masked logo pixels, and pixels whose four diagonal neighbours are all masked,
                // are left out.
                if (SameColour(p, mask) || SameColour(mp, mask)) continue;
                // Untouched key pixels give 1; a blurred pixel halfway between mask and key colour
                // gives 0.5, so the logo fades out towards masked areas.
                double alpha = SameColour(mp, key) ? 1.0 : 1.0 - double(D - Distance(mask, RgbOfPixel(mp))) / D;
                alpha = std::clamp(alpha - (1 - o), 0.0, 1.0);
                if (std::uint8_t* q = target(x, y)) BlendPixel(q, RgbOfPixel(p), alpha);
            }
    } catch (const std::exception& e) {
        LogError("Thumb_AddWaterLogo", e.what());
    }
}

// The order is resize, watermark, border, grey: the border is never covered by the watermark, and
// greying also greys both. False only when the source cannot be read or the JPEG cannot be saved.
bool ResizeThumbImage(const std::string& source, const std::string& destination, const TCopySettings& s) {
    TFastDIB bmp;
    if (!TryReadImage(source, bmp) || bmp.Empty()) return false;
    if (s.ResizeImages) {
        int nw = 0, nh = 0;
        FitThumbSize(bmp.Width(), bmp.Height(), s.BoxWidth, s.BoxHeight, nw, nh);
        ResizeThumbBitmap(bmp, nw, nh);
    }
    if (s.Watermark.On) {
        if (s.Watermark.IsText) Thumb_AddWaterText(bmp, s.Watermark);
        else Thumb_AddWaterLogo(bmp, s.Watermark);
    }
    if (s.Borders.AddBorders) DrawThumbBorder(bmp, s.Borders);
    if (s.Grayscale) {
        for (int y = 0; y < bmp.Height(); ++y) {
            std::uint8_t* p = bmp.Line(y);
            for (int x = 0; x < bmp.Width(); ++x, p += 3) {
                // Luma weights 0.299, 0.587 and 0.114 in thousandths; white stays 255.
                const std::uint8_t g = std::uint8_t((299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000);
                p[0] = p[1] = p[2] = g;
            }
        }
    }
    TImageIoOptions io;
    io.SyncToDisk = false; // one of thousands of copies, cheap to make again
    // The copy is always JPEG, whatever extension the destination carries.
    return SaveJpeg(bmp, s.JpegQuality, destination, nullptr, io);
}

// ---- Information pages -----------------------------------------------------------------------

namespace {

// The extension is compared lower-cased, so ".JPG" counts too.
bool IsJpegName(const std::string& file) {
    const std::string ext = LowerFileExtension(file);
    return ext == ".jp" || ext == ".jpg" || ext == ".jpeg";
}

// Mutes Exiv2's own logging once for the whole process; the static initialiser runs only once even
// with several threads.
void SilenceExiv2() {
    static const bool once = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        return true;
    }();
    (void)once;
}

// "Name: value" for one datum (values cut to a sane length).
std::string DatumLine(const std::string& name, const std::string& value) {
    // Line breaks become blanks so each datum stays on one line, since ExifPageText makes one
    // table row per line.
    std::string v = Trim(value);
    if (v.size() > 400) v = v.substr(0, 400) + "...";
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    return name + ": " + v;
}

} // namespace

std::vector<std::string> ExifInfoLines(const std::string& source, bool summaryOnly) {
    std::vector<std::string> lines;
    // Only existing files with a JPEG name are read; anything else gives no lines, and
    // WriteExifPage then writes nothing.
    if (!IsJpegName(source) || !FileExists(source)) return lines;
    SilenceExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(source);
        if (!image.get()) return lines;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const Exiv2::IptcData& iptc = image->iptcData();
        if (!exif.empty()) {
            // The summary: the few facts a viewer of the picture asks first.
            static const std::pair<const char*, const char*> summary[] = {
                {"Exif.Image.Make", "Camera make"},          {"Exif.Image.Model", "Camera model"},
                {"Exif.Photo.DateTimeOriginal", "Date/Time"}, {"Exif.Photo.ExposureTime", "Exposure time"},
                {"Exif.Photo.FNumber", "F number"},          {"Exif.Photo.ISOSpeedRatings", "ISO speed"},
                {"Exif.Photo.FocalLength", "Focal length"},  {"Exif.Photo.Flash", "Flash"},
                {"Exif.Image.Artist", "Artist"},             {"Exif.Image.ImageDescription", "Description"}};
            // Summary lines follow the table's order, with one line for each key found.
            std::vector<std::string> found;
            for (const auto& [key, label] : summary) {
                auto it = exif.findKey(Exiv2::ExifKey(key));
                if (it != exif.end()) found.push_back(DatumLine(label, it->print(&exif)));
            }
            if (!found.empty()) {
                // The " " line becomes a black spacer row, and a line with neither ':' nor '='
                // becomes a heading row in ExifPageText.
                lines.push_back(" ");
                lines.push_back("SUMMARY");
                lines.insert(lines.end(), found.begin(), found.end());
            }
            // In summary mode the result is empty when none of the summary keys is present.
            if (summaryOnly) return lines;
            lines.push_back(" ");
            lines.push_back("EXIF Data");
            std::vector<std::string> maker;
            for (const Exiv2::Exifdatum& d : exif) {
                const std::string group = d.groupName();
                // Data of these groups are listed in full; data of other groups, such as maker
                // notes, go to their own section and only when their printed value is not blank.
                const bool standard = group == "Image" || group == "Photo" || group == "GPSInfo" || group == "Iop" ||
                                      group == "Thumbnail" || group.rfind("SubImage", 0) == 0;
                // Data over 512 bytes are left out of both sections.
                if (d.size() > 512) continue; // blobs (maker notes, previews) are no text
                const std::string line = DatumLine(d.tagName(), d.print(&exif));
                if (standard) lines.push_back(line);
                else if (!Trim(d.print(&exif)).empty()) maker.push_back(line);
            }
            if (!maker.empty()) {
                lines.push_back(" ");
                lines.push_back("Maker Specific Data");
                lines.insert(lines.end(), maker.begin(), maker.end());
            }
        } else if (summaryOnly) {
            return lines;
        }
        // IPTC is listed only in detail mode.
        if (!iptc.empty() && !summaryOnly) {
            lines.push_back(" ");
            lines.push_back("IPTC Segment");
            for (const Exiv2::Iptcdatum& d : iptc) lines.push_back(DatumLine(d.tagName(), d.print()));
        }
    } catch (const std::exception& e) {
        // What was read so far stays.
        LogError("WriteExifPage", e.what());
    }
    return lines;
}

// Each line is split at its first ':', or at its first '=' when that comes before the first ':';
// "F number: F2.8" gives the name "F number" and the value " F2.8". Lines with neither become bold
// headings.
std::string ExifPageText(const std::vector<std::string>& lines, const std::string& pageName,
                         const std::string& shownPicture) {
    const char* font2 = "<font face=\"Verdana, Arial, Helvetica, sans-serif\" size=\"-2\">";
    std::vector<std::string> p = {
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
        "<html>",
        "<head>",
        kGalleryMarker,
        "<title>EXIF INFO FOR FILE - " + NonAsciiAsReferences(HtmlEscape(pageName)) + "</title>",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
        "</head>",
        "",
        "<body bgcolor=\"#000000\" text=\"#FFFFFF\" link=\"#CCCCCC\"  vlink=\"#CCCCCC\" alink=\"#EEEEEE\">",
        "<center>",
        "<table width=\"710\" border=\"0\" align=\"center\">",
        "<tr>",
        "     <td  align=\"center\" valign=\"top\">",
        "       <img src=\"" + HtmlEscape(shownPicture) + "\" width=\"100\" height=\"100\" align=\"top\" alt=\"\">",
        "     </td>",
        "    <td align=\"center\">",
        "      <table width=\"600\" border=\"0\">",
        "        <tr>",
        "          <td colspan=\"2\" bgcolor=\"#666666\"><font face=\"Verdana, Arial, Helvetica, sans-serif\" "
        "size=\"-1\"><b>EXIF",
        "            INFORMATION </b></font></td>",
        "        </tr>"};
    // Counts rows since the last heading to stripe the data rows.
    int counter = 0;
    for (const std::string& raw : lines) {
        std::string line = raw;
        const std::size_t eq = line.find('='), colon = line.find(':');
        std::string name, value, colour;
        bool heading = false;
        if (eq != std::string::npos || colon != std::string::npos) {
            if (eq != std::string::npos) line[eq] = ':';
            const std::size_t at = line.find(':');
            name = line.substr(0, at);
            value = line.substr(at + 1);
        } else {
            heading = true;
            name = line;
            // The reset makes the heading row 1, so the first datum after it is row 2 (#333333),
            // and rows then alternate with #222222.
            counter = 0;
        }
        ++counter;
        const bool blankName = Trim(name).empty(), blankValue = Trim(value).empty();
        colour = heading ? "#555555" : "#222222";
        // A row blank on both sides, such as the " " spacer, is drawn black.
        if (blankName && blankValue) colour = "#000000";
        else if (!heading && counter % 2 == 0) colour = "#333333";
        const auto cell = [&](const std::string& text) {
            if (Trim(text).empty()) return std::string("&nbsp;");
            // Escaped text with non-ASCII as numeric references, to go with the page's UTF-8
            // declaration.
            if (heading) return "<b>" + NonAsciiAsReferences(HtmlEscape(text)) + "</b>";
            return "&nbsp;&nbsp;" + NonAsciiAsReferences(HtmlEscape(Trim(text)));
        };
        p.push_back("        <tr>");
        p.push_back("          <td width=\"250\" bgcolor=\"" + colour + "\">" + font2 + cell(name) + "</font></td>");
        p.push_back("          <td width=\"350\" bgcolor=\"" + colour + "\">" + font2 + cell(value) + "</font></td>");
        p.push_back("        </tr>");
    }
    const std::vector<std::string> closing = {
        "        <tr>",
        "          <td width=\"250\"><font face=\"Verdana, Arial, Helvetica, sans-serif\" size=\"-1\">&nbsp;</font></td>",
        "          <td width=\"350\"><font face=\"Verdana, Arial, Helvetica, sans-serif\" size=\"-1\">&nbsp;</font></td>",
        "        </tr>",
        "        <tr>",
        "          <td colspan=\"2\"><font face=\"Verdana, Arial, Helvetica, sans-serif\" size=\"-2\">Data",
        "            extracted with ",
        "            Tessarion</font></td>",
        "        </tr>",
        "      </table>",
        "    </td>",
        "  </tr>",
        "</table>",
        "</center>",
        "</body>",
        "</html>"};
    p.insert(p.end(), closing.begin(), closing.end());
    std::string text;
    // Lines end in CRLF.
    for (const std::string& l : p) text += l + "\r\n";
    return text;
}

// Nothing when there is no metadata to show, Kept when an existing file lacks the marker, Failed
// when the page cannot be written; the page's own file name goes into its title.
TGalleryWrite WriteExifPage(const std::string& source, const std::string& pageFile, const std::string& shownPicture,
                            bool summaryOnly) {
    const std::vector<std::string> lines = ExifInfoLines(source, summaryOnly);
    if (lines.empty()) return TGalleryWrite::Nothing;
    if (FileExists(pageFile) && !IsOurPage(pageFile)) return TGalleryWrite::Kept;
    const std::size_t slash = pageFile.find_last_of('/');
    const std::string name = slash == std::string::npos ? pageFile : pageFile.substr(slash + 1);
    TAtomicFile out(pageFile);
    // No sync to disk, as with the picture copies; the page counts as written only once Commit
    // succeeds.
    out.SetSync(false);
    if (!out.IsOpen() || !out.Write(ExifPageText(lines, name, shownPicture)) || !out.Commit()) {
        LogError("WriteExifPage", "cannot write " + pageFile + ": " + out.Error());
        return TGalleryWrite::Failed;
    }
    return TGalleryWrite::Written;
}

} // namespace tess
