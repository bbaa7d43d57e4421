/*
 * Turns a font choice into cell-sized glyph bitmaps. ResolveFont asks fontconfig for a face file,
 * and GlyphGeometryFor picks a supersampled working size. TGlyphPainter opens that face once with
 * FreeType and draws each code white on black, after CharsetCodeToUnicode maps the byte through
 * iconv. MakeGlyphSet sends codes 33 to 255 through the painter and FinishGlyph (blur, resample to
 * the cell, optional inversion, BMP save), then adds a plain space cell last. MeasureFontMetrics
 * reads the same face's tables for line height, leading and average width. Each function creates
 * and releases its own fontconfig or FreeType objects, so no such state is shared between calls.
 */
#include "engine/text/Glyphs.h"

#include "imaging/BmpCodec.h"
#include "imaging/Filters.h"
#include "base/Log.h"
#include "imaging/Masks.h"
#include "imaging/Resize.h"
#include "base/WorkFolder.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <strings.h>

namespace tess {

// ---- Fonts ---------------------------------------------------------------------------------------

namespace {

// The n-th string value of a pattern property, copied out; empty when there is none, which callers
// take as the end of a list.
std::string PatternString(FcPattern* p, const char* object, int n = 0) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, n, &s) == FcResultMatch && s) return reinterpret_cast<const char*>(s);
    return {};
}

} // namespace

// Builds a request for family, weight, slant and scalability, lets fontconfig apply substitutions
// and pick the closest face, then copies out the file, face index and family and decides what
// FreeType must fake. Every early return leaves File empty.
TResolvedFont ResolveFont(const TGlyphFont& font) {
    TResolvedFont out;
    // A configuration of our own for each look-up: nothing of fontconfig stays behind in the
    // process, and look-ups on different threads share nothing.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        LogError("ResolveFont", "fontconfig cannot be initialised");
        return out;
    }
    // Destroys the configuration on every return below, the early ones included.
    struct TConfigGuard {
        FcConfig* Config;
        ~TConfigGuard() { FcConfigDestroy(Config); }
    } guard{config};
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return out;
    // An empty name asks for Courier New, the same default TGlyphFont carries.
    const std::string name = font.Name.empty() ? std::string("Courier New") : font.Name;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, font.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, font.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's rules and then fontconfig's defaults are applied to the request before
    // matching, as FcFontMatch expects a fully substituted pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    // The request is no longer needed; the match lives on until its strings and integers have been
    // copied out.
    FcPatternDestroy(pattern);
    if (!match) {
        LogError("ResolveFont", "no font found for \"" + name + "\"");
        return out;
    }
    out.File = PatternString(match, FC_FILE);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.Index = index;
    out.Family = PatternString(match, FC_FAMILY);
    // A face may list several family names (localised ones); any of them counts as the name.
    out.Substituted = true;
    for (int n = 0;; ++n) {
        const std::string family = PatternString(match, FC_FAMILY, n);
        if (family.empty()) break;
        if (strcasecmp(family.c_str(), name.c_str()) == 0) {
            out.Substituted = false;
            out.Family = family;
            break;
        }
    }
    // These defaults stand when the match lacks a weight or slant, so such a face counts as
    // regular and upright.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    // Bold is faked only for a face lighter than demibold, and italic only for an upright one; an
    // oblique face is not slanted again.
    out.SynthesiseBold = font.Bold && weight < FC_WEIGHT_DEMIBOLD;
    out.SynthesiseItalic = font.Italic && slant == FC_SLANT_ROMAN;
    FcPatternDestroy(match);
    // A missing file is logged as an error, a substitution only as information; both still return
    // the result.
    if (out.File.empty()) {
        LogError("ResolveFont", "no font file for \"" + name + "\"");
    } else if (out.Substituted) {
        Log("Font \"" + name + "\" is not installed, using \"" + out.Family + "\" (" + out.File + ")");
    }
    return out;
}

// ---- Character sets --------------------------------------------------------------------------------

const char* CharsetCodePage(int charset) {
    // Windows character set numbers map to iconv code page names; the ANSI, default and symbol
    // sets and any unknown number all get CP1252.
    switch (charset) {
        case 77: return "MACINTOSH";
        case 161: return "CP1253";
        case 162: return "CP1254";
        case 163: return "CP1258";
        case 177: return "CP1255";
        case 178: return "CP1256";
        case 186: return "CP1257";
        case 204: return "CP1251";
        case 222: return "CP874";
        case 238: return "CP1250";
        case 255: return "CP437";
        default: return "CP1252";
    }
}

// ASCII codes pass through unchanged; a symbol-set code moves into the private area (0xB7 becomes
// U+F0B7); any other code goes through an iconv converter opened and closed for this one byte.
std::optional<char32_t> CharsetCodeToUnicode(unsigned char code, int charset) {
    if (code < 0x80) return char32_t(code);
    // Symbol fonts map their codes into the private area.
    if (charset == kSymbolCharset) return char32_t(0xF000 + code);
    iconv_t cd = iconv_open("UTF-32LE", CharsetCodePage(charset));
    // An unknown code page name falls back to CP1252. With no converter at all, codes 0xA0 and
    // above are taken as Latin-1, where the byte equals the code point, and 0x80..0x9F get none.
    if (cd == iconv_t(-1)) cd = iconv_open("UTF-32LE", "CP1252");
    if (cd == iconv_t(-1)) return code >= 0xA0 ? std::optional<char32_t>(char32_t(code)) : std::nullopt;
    char in[1] = {char(code)};
    unsigned char outBytes[8] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(outBytes);
    std::size_t inLeft = 1, outLeft = sizeof outBytes;
    // UTF-32LE gives one four-byte little-endian unit per character; a failed conversion, or fewer
    // than four bytes written, means the code has no character.
    const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == std::size_t(-1) || sizeof outBytes - outLeft < 4) return std::nullopt;
    // Bytes are assembled low first: 0x80 in CP1252 gives AC 20 00 00, U+20AC.
    return char32_t(outBytes[0] | outBytes[1] << 8 | outBytes[2] << 16 | char32_t(outBytes[3]) << 24);
}

// ---- Geometry -----------------------------------------------------------------------------------------

TGlyphGeometry GlyphGeometryFor(int w, int h, bool bold, bool italic, int sizePercent) {
    TGlyphGeometry g;
    const int s = w + h;
    // Supersampling factor by w + h: above 800 uses 2, 201..800 uses 4, 121..200 uses 8, and 120
    // or less uses 4 again; a 40 x 60 cell (sum 100) works at 4.
    g.Factor = s > 800 ? 2 : s > 200 ? 4 : s > 120 ? 8 : 4;
    // Italic and bold each widen the box by 0.15 of the height, so bold italic gives 0.95; a plain
    // 40 x 60 cell at factor 4 gives 4 x int(39) = 156 by 240.
    g.BoxRatio = 0.65 + (italic ? 0.15 : 0.0) + (bold ? 0.15 : 0.0);
    g.BitmapWidth = g.Factor * int(h * g.BoxRatio);
    g.BitmapHeight = g.Factor * h;
    int q = 15;
    // The font fills the bitmap height divided by 1.1 (at least 15 before the slider), scaled by
    // the percent and kept between 5 and 5 below the bitmap height; 240 / 1.1 gives 218 at 100 %,
    // inside 5..235.
    const int byHeight = int(g.BitmapHeight / 1.1);
    if (byHeight > q) q = byHeight;
    // A 64-bit product keeps a large height times the percent from overflowing int.
    q = int(std::int64_t(q) * sizePercent / 100);
    q = std::max(q, 5);
    q = std::min(q, g.BitmapHeight - 5);
    // The floor of 1 matters when the bitmap is 5 pixels high or less, where the upper bound drops
    // below 1; a cell 1 high at factor 4 gives a font height of 1.
    g.FontHeight = std::max(q, 1);
    // Margins are a thirtieth of the width and a tenth of the height; for 156 x 240 that is left
    // 5, right 151, top 24, bottom 216.
    g.TextLeft = g.BitmapWidth / 30;
    g.TextRight = g.BitmapWidth - g.BitmapWidth / 30;
    g.TextTop = g.BitmapHeight / 10;
    g.TextBottom = g.BitmapHeight - g.BitmapHeight / 10;
    return g;
}

// ---- Drawing -------------------------------------------------------------------------------------------

namespace {

// One FreeType face at one size, for drawing a whole set.
class TGlyphPainter {
public:
    // On any failure the painter is not Ready and Draw does nothing, so callers still get blank
    // cells rather than an error.
    TGlyphPainter(const TGlyphFont& font, const TResolvedFont& face, const TGlyphGeometry& g)
        : font_(font), resolved_(face), g_(g) {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return;
        }
        if (face.File.empty() || FT_New_Face(library_, face.File.c_str(), face.Index, &face_) != 0) {
            face_ = nullptr;
            LogError("MakeGlyphSet", "cannot open the font file " + face.File);
            return;
        }
        // The font height is the height of a text line (ascent plus descent), as fonts are
        // sized by cell height.
        FT_Size_RequestRec req{};
        req.type = FT_SIZE_REQUEST_TYPE_CELL;
        req.width = 0;
        req.height = FT_Long(g.FontHeight) * 64;
        // When the cell-height request fails, the height is set as a pixel size instead.
        if (FT_Request_Size(face_, &req) != 0) FT_Set_Pixel_Sizes(face_, 0, FT_UInt(g.FontHeight));
        // The symbol map lets the 0xF000-based codes from CharsetCodeToUnicode be found in a
        // symbol face.
        if (font.Charset == kSymbolCharset) FT_Select_Charmap(face_, FT_ENCODING_MS_SYMBOL);
    }
    ~TGlyphPainter() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    // Copying is forbidden because two copies would both release the same face and library.
    TGlyphPainter(const TGlyphPainter&) = delete;
    TGlyphPainter& operator=(const TGlyphPainter&) = delete;

    bool Ready() const { return face_ != nullptr; }

    // Draws the character in white into the black working bitmap: centred between the text
    // rectangle's sides, its line resting on the rectangle's bottom.
    void Draw(TFastDIB& bmp, unsigned char code) {
        if (!face_) return;
        // A code with no character in the set draws nothing, leaving the bitmap as it was.
        const auto ch = CharsetCodeToUnicode(code, font_.Charset);
        if (!ch) return;
        FT_UInt index = FT_Get_Char_Index(face_, FT_ULong(*ch));
        // A symbol face lacking the private-area character is tried once more with the raw code.
        if (index == 0 && font_.Charset == kSymbolCharset) index = FT_Get_Char_Index(face_, FT_ULong(code));
        // Outlines only, without embedded bitmaps, so the oblique and embolden steps below work on
        // the outline before it is rendered.
        if (FT_Load_Glyph(face_, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return;
        FT_GlyphSlot slot = face_->glyph;
        if (resolved_.SynthesiseItalic) FT_GlyphSlot_Oblique(slot);
        if (resolved_.SynthesiseBold) FT_GlyphSlot_Embolden(slot);
        // Normal render mode gives 8-bit coverage, one byte per pixel, with rows b.pitch bytes
        // apart.
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;

        const long ascender = face_->size->metrics.ascender >> 6;
        const long descender = -(face_->size->metrics.descender >> 6); // positive
        (void)ascender;
        const long advance = slot->advance.x >> 6;
        // The advance, not the inked width, is centred: sides 5 and 151 with an advance of 90 put
        // the pen at 5 + (146 - 90) / 2 = 33.
        const long originX = g_.TextLeft + (g_.TextRight - g_.TextLeft - advance) / 2;
        // The baseline sits one descent above the text bottom, so descenders end on it; bottom 216
        // and descent 40 give a baseline of 176.
        const long baseline = g_.TextBottom - descender;

        const FT_Bitmap& b = slot->bitmap;
        const long left = originX + slot->bitmap_left;
        // bitmap_top counts upward from the baseline, hence the subtraction.
        const long top = baseline - slot->bitmap_top;
        for (unsigned y = 0; y < b.rows; ++y) {
            const long sy = top + long(y);
            // Rows and columns falling outside the bitmap are skipped one by one, so glyphs larger
            // than the box are clipped, not rejected.
            if (sy < 0 || sy >= bmp.Height()) continue;
            const unsigned char* src = b.buffer + std::ptrdiff_t(y) * b.pitch;
            std::uint8_t* line = bmp.Line(int(sy));
            for (unsigned x = 0; x < b.width; ++x) {
                const long sx = left + long(x);
                if (sx < 0 || sx >= bmp.Width()) continue;
                const std::uint8_t v = src[x];
                std::uint8_t* px = line + sx * 3;
                // Coverage is kept by maximum, so overlapping ink never darkens a pixel already
                // drawn.
                if (v > px[0]) px[0] = px[1] = px[2] = v;
            }
        }
        if (font_.Underline) {
            // Position and thickness are font units scaled by the size's y scale into 26.6 pixels,
            // then shifted to whole pixels; a position below the baseline is negative, so
            // subtracting it moves the line down. The line is at least 1 pixel thick and spans the
            // advance from the pen, clipped to the bitmap.
            const long position = FT_MulFix(face_->underline_position, face_->size->metrics.y_scale) >> 6;
            long thickness = FT_MulFix(face_->underline_thickness, face_->size->metrics.y_scale) >> 6;
            thickness = std::max(1L, thickness);
            const long y0 = baseline - position - thickness / 2;
            for (long sy = y0; sy < y0 + thickness; ++sy) {
                if (sy < 0 || sy >= bmp.Height()) continue;
                std::uint8_t* line = bmp.Line(int(sy));
                for (long sx = std::max(0L, originX); sx < std::min<long>(bmp.Width(), originX + advance); ++sx)
                    line[sx * 3] = line[sx * 3 + 1] = line[sx * 3 + 2] = 255;
            }
        }
    }

private:
    TGlyphFont font_;
    TResolvedFont resolved_;
    TGlyphGeometry g_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// Blur, shrink to the cell and invert as the set asks, then save.
bool FinishGlyph(TFastDIB& working, const TGlyphGeometry& g, int w, int h, bool invert, const std::string& path) {
    // Factors above 2 are blurred before the shrink; factor 2 goes straight to resampling.
    if (g.Factor > 2) Blur(working, 1);
    // The cell is at least 1 x 1 and is filled from the working bitmap with a triangle filter.
    TFastDIB cell(std::max(1, w), std::max(1, h), 24);
    Resample(working, cell, kFilterTriangle);
    if (invert) InvertBytes(cell);
    return SaveBmpFile(cell, path);
}

} // namespace

// Uses a painter of its own for this one glyph, so every call opens the font again; a face that
// cannot be opened leaves the bitmap as constructed.
TFastDIB DrawGlyphWorking(const TGlyphFont& font, const TResolvedFont& face, const TGlyphGeometry& g,
                          unsigned char code) {
    TFastDIB bmp(g.BitmapWidth, g.BitmapHeight, 24);
    TGlyphPainter painter(font, face, g);
    painter.Draw(bmp, code);
    return bmp;
}

std::vector<std::string> MakeGlyphSet(const TGlyphFont& font, int w, int h, const std::string* characterSet,
                                      bool invertMask, const std::string& folder) {
    std::vector<std::string> written;
    // Both sides must be at least 1, otherwise nothing is written.
    if (w + h <= 1 || w < 1 || h < 1) return written;
    if (!MakeFolders(folder)) {
        LogError("MakeGlyphSet", "cannot make the folder " + folder);
        return written;
    }
    const TGlyphGeometry g =
        GlyphGeometryFor(w, h, font.Bold, font.Italic, std::clamp(font.SizePercent, 1, 130));
    const TResolvedFont face = ResolveFont(font);
    // One painter serves the whole set, so the face is opened and sized once; an unresolved face
    // yields blank cells.
    TGlyphPainter painter(font, face, g);
    // A character set's glyphs are dark on light; the full set follows the invert switch.
    const bool invert = characterSet ? true : invertMask;
    // One flag per byte value: a character set marks its bytes, duplicates merely marking again,
    // and without one every code is marked.
    bool wanted[256] = {};
    if (characterSet) {
        for (char ch : *characterSet) wanted[static_cast<unsigned char>(ch)] = true;
    } else {
        std::fill(std::begin(wanted), std::end(wanted), true);
    }
    TFastDIB working;
    // Codes below 33 are never drawn, and the space cell is made below. Each code gets a freshly
    // blackened bitmap, because Draw only brightens pixels.
    for (int code = 33; code <= 255; ++code) {
        if (!wanted[code]) continue;
        working.SetSize(g.BitmapWidth, g.BitmapHeight, 24); // black
        painter.Draw(working, static_cast<unsigned char>(code));
        // Files are named by the decimal code, so code 65 writes folder + "65.bmp".
        const std::string path = folder + std::to_string(code) + ".bmp";
        // The first failed save stops the set; the files listed so far are returned.
        if (!FinishGlyph(working, g, w, h, invert, path)) {
            LogError("MakeGlyphSet", "cannot write " + path);
            return written;
        }
        written.push_back(path);
    }
    // The space cell is a blank cell of the cell size, inverted like the glyphs, and it comes last
    // in the list.
    if (!characterSet || wanted[' ']) {
        TFastDIB space(w, h, 24);
        if (invert) InvertBytes(space);
        const std::string path = folder + "32.bmp";
        if (!SaveBmpFile(space, path)) {
            LogError("MakeGlyphSet", "cannot write " + path);
            return written;
        }
        written.push_back(path);
    }
    return written;
}

// Opens the resolved face with its own FreeType library and converts font units to pixels at the
// em size; every early return gives all zeros.
TFontMetrics MeasureFontMetrics(const TGlyphFont& font, int pointSize) {
    TFontMetrics out;
    const TResolvedFont resolved = ResolveFont(font);
    if (resolved.File.empty()) return out;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return out;
    FT_Face face = nullptr;
    if (FT_New_Face(library, resolved.File.c_str(), resolved.Index, &face) != 0) {
        FT_Done_FreeType(library);
        LogError("MeasureFontMetrics", "cannot open the font file " + resolved.File);
        return out;
    }
    // A size in points is an em of points x 96 / 72 pixels, rounded as the window system does.
    const double em = std::max(1, (std::max(1, pointSize) * 96 + 36) / 72);
    // A face with no units per em is taken as 2048. At 10 points the em is (960 + 36) / 72 = 13
    // pixels, so 1434 units become lround(9.10) = 9.
    const double units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    const auto px = [&](long fontUnits) { return int(std::lround(double(fontUnits) * em / units)); };
    // These tables exist only in SFNT faces; when either is absent the OS/2 branch or the leading
    // step is skipped.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // An OS/2 version of 0xFFFF, or a zero Windows ascent plus descent, sends the face to its
    // generic metrics.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        // The line a window system measures is the font's Windows ascent and descent; the
        // external leading is what the font's own line gap adds beyond that line.
        out.Height = px(os2->usWinAscent) + px(os2->usWinDescent);
        if (hhea)
            out.ExternalLeading = std::max(
                0, px(long(hhea->Line_Gap) - (long(os2->usWinAscent) + long(os2->usWinDescent) -
                                              (long(hhea->Ascender) - long(hhea->Descender)))));
        out.AverageCharWidth = px(os2->xAvgCharWidth);
    } else {
        // The ascender minus the negative descender gives the line; the leading is whatever the
        // face's line height adds beyond it.
        out.Height = px(long(face->ascender) - long(face->descender));
        out.ExternalLeading = std::max(0, px(long(face->height) - (long(face->ascender) - long(face->descender))));
    }
    if (out.AverageCharWidth <= 0) {
        // No average in the font: the advance of "x".
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(em));
        if (FT_Load_Char(face, 'x', FT_LOAD_NO_BITMAP) == 0) out.AverageCharWidth = int((face->glyph->advance.x + 32) >> 6);
    }
    // A faked bold widens the average by one pixel; a real bold face keeps its own width.
    if (font.Bold && out.AverageCharWidth > 0 && resolved.SynthesiseBold) ++out.AverageCharWidth;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

// A 5 x 5 tile filled with the colour converted by TColorToPixel.
bool MakeFontColourTile(TColor colour, const std::string& path) {
    TFastDIB tile(5, 5, 24);
    tile.Fill(TColorToPixel(colour));
    if (SaveBmpFile(tile, path)) return true;
    LogError("MakeFontColourTile", "cannot write " + path);
    return false;
}

} // namespace tess
