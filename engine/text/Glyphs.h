// Glyph sets of text mosaics and ASCII art: one cell-sized 24-bit BMP per character code,
// named by the code in decimal ("65.bmp" for A, "32.bmp" the plain space cell), rendered
// from a font with FreeType. The font is looked up through fontconfig; a name that is not
// installed falls back to the closest installed face and the substitution is logged.
//
// Character codes are bytes of the font's Windows character set (code page 1252 for the
// default set), so a text keeps one cell per character.
#pragma once

#include "imaging/FastDIB.h"

#include <optional>
#include <string>
#include <vector>

namespace tess {

// Windows character set numbers a font can carry.
inline constexpr int kAnsiCharset = 0;
inline constexpr int kDefaultCharset = 1;
inline constexpr int kSymbolCharset = 2;

struct TGlyphFont {
    std::string Name = "Courier New";
    int Charset = kAnsiCharset;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    TColor Colour = 0;      // the ASCII art's drawing colour
    int SizePercent = 100;  // the font size slider, 1..130
};

// The face fontconfig chose for a font.
struct TResolvedFont {
    std::string File;
    int Index = 0;
    std::string Family;     // the family of the face found
    bool Substituted = false; // the name asked for is not installed
    bool SynthesiseBold = false;
    bool SynthesiseItalic = false;
};
// Empty File when fontconfig finds no face at all. Logs "Font ... is not installed ..." when
// the family found is not the one named.
TResolvedFont ResolveFont(const TGlyphFont& font);

// The sizes glyph drawing works at for a cell of w x h.
struct TGlyphGeometry {
    int Factor = 0;         // supersampling factor f
    double BoxRatio = 0.65; // glyph box width / height
    int BitmapWidth = 0;    // f x trunc(h x p)
    int BitmapHeight = 0;   // f x h
    int FontHeight = 0;     // cell height of the font in working pixels
    int TextLeft = 0, TextTop = 0, TextRight = 0, TextBottom = 0;
};
TGlyphGeometry GlyphGeometryFor(int w, int h, bool bold, bool italic, int sizePercent);

// The Unicode character a code of the character set stands for (none for unassigned codes).
std::optional<char32_t> CharsetCodeToUnicode(unsigned char code, int charset);
// The iconv name of a Windows character set's code page (the default set's for unknown ones).
const char* CharsetCodePage(int charset);

// Writes the glyph files for a cell of w x h into the folder (ends with "/"; made when missing).
// Without a character set: every code 33..255 and "32.bmp", white on black (black on white
// when invertMask). With one: only the codes it holds (and "32.bmp" when it holds a space),
// black on white. Returns the files written, in code order with "32.bmp" last. Nothing when
// w + h <= 1. A file that cannot be written ends the set there (logged); the files made so
// far are kept.
std::vector<std::string> MakeGlyphSet(const TGlyphFont& font, int w, int h, const std::string* characterSet,
                                      bool invertMask, const std::string& folder);

// One glyph at its working size before blur, resize and inversion: white on black. Public
// for tests.
TFastDIB DrawGlyphWorking(const TGlyphFont& font, const TResolvedFont& face, const TGlyphGeometry& g,
                          unsigned char code);

// A font's text metrics at a size in points on a 96 dots-per-inch screen, in pixels, as a
// window system reports them: the character cell height (ascent plus descent), the extra gap
// the font asks for between lines, and the average character width. All 0 when no face is
// found.
struct TFontMetrics {
    int Height = 0;
    int ExternalLeading = 0;
    int AverageCharWidth = 0;
};
TFontMetrics MeasureFontMetrics(const TGlyphFont& font, int pointSize);

// A 5 x 5 bitmap of the colour saved as a 24-bit BMP; false (logged) when it cannot be written.
bool MakeFontColourTile(TColor colour, const std::string& path);

} // namespace tess
