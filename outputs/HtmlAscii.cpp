/*
 * Turns a picture into an HTML page of characters. The picture is resampled to a grid with one
 * pixel per character cell, optionally dithered to an optimised palette, and each cell writes one
 * character, coloured according to the mode. RenderHtmlAscii drives the path: it checks that the
 * source is a regular file, reads it, applies corrections, measures the font to get the cell
 * proportions, sizes the grid, builds the grid picture and then the page text. In the
 * background-colour mode the header from HtmlAsciiHeader carries a placeholder, which
 * HtmlAsciiPageText replaces with the style rules it collected. WriteHtmlAsciiPage stores the
 * finished page through TAtomicFile.
 */
#include "outputs/HtmlAscii.h"

#include "base/AtomicFile.h"
#include "engine/text/Glyphs.h"
#include "imaging/Dither.h"
#include "imaging/ImageRead.h"
#include "imaging/Palette.h"
#include "imaging/Resize.h"

#include <algorithm>
#include <cstdint>
#include <sys/stat.h>
#include <vector>

namespace tess {

namespace {

// a x b / c rounded half away from zero, as the window system's multiply-divide; 0 when c is 0.
int MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0) return 0;
    const std::int64_t p = a * b;
    const bool negative = (p < 0) != (c < 0);
    // Doubling the numerator and adding the divisor rounds halves up in magnitude: 7 x 1 / 2 gives
    // (14 + 2) / 4 = 4, and 5 / 3 gives (10 + 3) / 6 = 2.
    const std::int64_t q = (std::abs(p) * 2 + std::abs(c)) / (std::abs(c) * 2);
    return int(negative ? -q : q);
}

// Colour attributes and class names use the lowercase digits; the header colours and the style
// rule values use the uppercase ones.
constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

// Only the low eight bits of v are written, as two digits.
void AppendHexByte(std::string& out, int v, const char* digits) {
    out += digits[(v >> 4) & 15];
    out += digits[v & 15];
}

// "#rrggbb" in the given digits.
void AppendHexColour(std::string& out, int r, int g, int b, const char* digits) {
    out += '#';
    AppendHexByte(out, r, digits);
    AppendHexByte(out, g, digits);
    AppendHexByte(out, b, digits);
}

// Unlike HtmlAsciiCharacter, which turns spaces into &nbsp;, this keeps spaces literal, so a font
// name such as "Courier New" stays a usable attribute value.
std::string AttributeText(std::string_view text) {
    std::string out;
    for (char32_t ch : HtmlAsciiCharacters(text)) {
        if (ch == ' ')
            out += ' ';
        else
            out += HtmlAsciiCharacter(ch);
    }
    return out;
}

} // namespace

// Rows start as one per pixel row, and columns are the width stretched by line height over
// character width, so the page keeps the picture's proportions. For width 200, line height 16 and
// character width 8, there are 400 columns. With a line length of 100, columns drop to 100 and a
// height of 300 gives 300 x 100 / 400 = 75 rows.
THtmlAsciiGrid HtmlAsciiGridSize(int width, int height, int lineHeight, int averageCharWidth, int lineLength) {
    THtmlAsciiGrid grid;
    const int unconstrained = MulDiv(width, lineHeight, averageCharWidth);
    grid.Columns = unconstrained;
    grid.Rows = height;
    if (unconstrained > lineLength) {
        grid.Columns = lineLength;
        grid.Rows = MulDiv(height, lineLength, unconstrained);
    }
    grid.Columns = std::max(grid.Columns, 1);
    // One row is always added, so even a zero height yields a row.
    grid.Rows = std::max(grid.Rows, 0) + 1;
    return grid;
}

std::string HtmlAsciiHeader(int mode, TColor background, TColor text) {
    std::string b, t;
    AppendHexColour(b, TColorR(background), TColorG(background), TColorB(background), kUpperHex);
    AppendHexColour(t, TColorR(text), TColorG(text), TColorB(text), kUpperHex);
    // The transitional document type names the markup the page uses, so validators accept
    // it; without a system identifier browsers still lay it out in their compatible mode,
    // where lines are as high as their own small font.
    std::string out = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"
                      "<html><head><title>TESSARION - ASCII ART</title>"
                      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
    // Only this mode gets the style block; HtmlAsciiPageText later swaps the placeholder for one
    // rule per background colour.
    if (mode == kHtmlAsciiColourBackground) out += "<style type=\"text/css\"><!-- SSSTYLEEE --></style>";
    out += "</head>";
    if (mode == kHtmlAsciiRamp || mode == kHtmlAsciiColourBackground)
        out += "<body bgcolor=\"" + b + "\" text=\"" + t + "\">";
    else
        out += "<body bgcolor=\"" + b + "\">";
    return out;
}

std::string HtmlAsciiCharacter(char32_t ch) {
    switch (ch) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: break;
    }
    // Space itself falls under ch <= ' ', so every blank cell becomes a non-breaking space and
    // keeps its width. DEL and the C1 controls are treated the same way.
    if (ch <= ' ' || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) return "&nbsp;";
    if (ch < 0x80) return std::string(1, char(ch));
    // Everything past ASCII becomes a decimal reference: for example 0xE9 becomes "&#233;".
    return "&#" + std::to_string(std::uint32_t(ch)) + ";";
}

std::u32string HtmlAsciiCharacters(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // A lead byte of 0xC2 to 0xF4 sets the number of continuation bytes. Lone continuation
        // bytes, 0xC0, 0xC1 and bytes from 0xF5 up get 0 and are taken on their own.
        const int extra = c >= 0xF5 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
        char32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
        // All continuation bytes must lie inside the string; a truncated sequence falls back to
        // single bytes.
        bool valid = extra > 0 && i + std::size_t(extra) < s.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((cc & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        if (valid && ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                      (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        // A failed sequence emits only its first byte, as the code point of the same value, and
        // decoding restarts at the next byte.
        if (valid) {
            out += cp;
            i += std::size_t(extra) + 1;
        } else {
            out += char32_t(c);
            ++i;
        }
    }
    return out;
}

std::string HtmlAsciiPageText(const TFastDIB& grid, const std::u32string& chars, std::string_view header,
                              std::string_view footer, const THtmlAsciiFont* font, int mode) {
    std::vector<std::string> written;
    written.reserve(chars.size());
    for (char32_t ch : chars) written.push_back(HtmlAsciiCharacter(ch));
    // An empty character list still gives every cell one non-breaking space.
    if (written.empty()) written.push_back("&nbsp;");

    const int width = grid.Empty() ? 0 : grid.Width();
    const int height = grid.Empty() ? 0 : grid.Height();
    // Pixels are read as blue, green, red from each line, stepping by this many bytes.
    const int bytesPerPixel = grid.Bpp() / 8;
    // One buffer sized for the whole page up front: a few bytes a pixel for the ramp, a colour
    // tag's worth for the colour modes.
    const std::size_t perPixel = mode == kHtmlAsciiRamp ? 6 : 40;
    std::string out;
    out.reserve(header.size() + footer.size() + 256 + std::size_t(width) * std::size_t(height) * perPixel);
    out += header;
    out += "<!-- START MOSAIC--><center><tt>";
    if (font) {
        out += "<font face=\"" + AttributeText(font->Name) + "\" STYLE=\"font-size: " + std::to_string(font->Size) +
               "pt\">";
        if (font->Bold) out += "<b>";
        if (font->Italic) out += "<i>";
        if (font->Underline) out += "<u>";
        if (font->StrikeOut) out += "<s>";
        if (mode == kHtmlAsciiRamp) {
            out += "<font color=\"";
            AppendHexColour(out, TColorR(font->Colour), TColorG(font->Colour), TColorB(font->Colour), kLowerHex);
            out += "\">";
        }
    }

    std::string style;
    // Each background colour gets its style rule once.
    std::vector<bool> styled(mode == kHtmlAsciiColourBackground ? std::size_t(1) << 24 : 0);
    // Starting at -1 makes the first pixel always pick a colour. Neither this nor previousGrey is
    // reset at a row start, so a run of one colour carries across line breaks without new tags.
    std::int64_t previousColour = -1;
    int previousGrey = -1;
    bool opened = false;
    std::size_t current = 0;
    const std::size_t rampLength = written.size();
    for (int y = 0; y < height; ++y) {
        if (y > 0) out += "<br>";
        const std::uint8_t* p = grid.Line(y);
        for (int x = 0; x < width; ++x, p += bytesPerPixel) {
            const int b = p[0], g = p[1], r = p[2];
            const std::int64_t colour = (r << 16) | (g << 8) | b;
            if (colour != previousColour) {
                previousColour = colour;
                // The weights are 30, 59 and 11 percent; pure red (255, 0, 0) gives 76.
                const int grey = (30 * r + 59 * g + 11 * b) / 100;
                switch (mode) {
                case kHtmlAsciiColourText:
                    if (opened) out += "</font>";
                    out += "<font color=\"";
                    AppendHexColour(out, r, g, b, kLowerHex);
                    out += "\">";
                    opened = true;
                    break;
                case kHtmlAsciiGreyText:
                    if (grey != previousGrey) {
                        previousGrey = grey;
                        if (opened) out += "</font>";
                        out += "<font color=\"";
                        AppendHexColour(out, grey, grey, grey, kLowerHex);
                        out += "\">";
                        opened = true;
                    }
                    break;
                case kHtmlAsciiRamp:
                    if (grey != previousGrey) {
                        previousGrey = grey;
                        // Brightness chooses the ramp character: with 10 characters, grey 200
                        // gives index 200 x 10 / 256 = 7, and grey 255 never passes the last
                        // index.
                        current = std::size_t(grey) * rampLength / 256;
                    }
                    break;
                case kHtmlAsciiColourBackground: {
                    if (opened) out += "</span>";
                    out += "<span class=\"u";
                    AppendHexByte(out, r, kLowerHex);
                    AppendHexByte(out, g, kLowerHex);
                    AppendHexByte(out, b, kLowerHex);
                    out += "\">";
                    opened = true;
                    if (!styled[std::size_t(colour)]) {
                        styled[std::size_t(colour)] = true;
                        // The class is written as the spans write it, so it matches in any
                        // layout mode.
                        style += ".u";
                        AppendHexByte(style, r, kLowerHex);
                        AppendHexByte(style, g, kLowerHex);
                        AppendHexByte(style, b, kLowerHex);
                        style += " {  background-color: ";
                        AppendHexColour(style, r, g, b, kUpperHex);
                        style += "}\r\n";
                    }
                    break;
                }
                default:
                    break;
                }
            }
            out += written[current];
            // The other modes cycle through the characters in order, continuing across rows
            // instead of restarting each line.
            if (mode != kHtmlAsciiRamp && ++current == written.size()) current = 0;
        }
    }

    // Only the last colour tag is still open; each earlier one was closed when the next opened.
    if (opened) {
        if (mode == kHtmlAsciiColourText || mode == kHtmlAsciiGreyText) out += "</font>";
        if (mode == kHtmlAsciiColourBackground) out += "</span>";
    }
    if (font) {
        // Tags close in the reverse order the font block opened them.
        if (mode == kHtmlAsciiRamp) out += "</font>";
        if (font->StrikeOut) out += "</s>";
        if (font->Underline) out += "</u>";
        if (font->Italic) out += "</i>";
        if (font->Bold) out += "</b>";
        out += "</font>";
    }
    out += "</tt></center><!-- STOP MOSAIC -->";
    out += footer;

    if (mode == kHtmlAsciiColourBackground) {
        const std::size_t at = out.find("SSSTYLEEE");
        // Only an occurrence inside the header is replaced, so the same text in the body or footer
        // stays untouched. The 9 is the placeholder's length. Without the placeholder the rules
        // are dropped.
        if (at != std::string::npos && at < header.size()) out.replace(at, 9, style);
    }
    // Gives back whatever the up-front reserve estimate overshot.
    out.shrink_to_fit();
    return out;
}

TFastDIB HtmlAsciiGridPicture(const TFastDIB& source, THtmlAsciiGrid grid, bool decreaseColours) {
    // The grid is always 24-bit and at least 1 x 1, so the page loop can read three bytes a pixel.
    TFastDIB out(std::max(grid.Columns, 1), std::max(grid.Rows, 1), 24);
    Resample(source, out, kFilterTriangle);
    if (decreaseColours) {
        // The colours counted are those the page shows, so the reduction works on the grid.
        std::vector<PixelColour> colours;
        colours.reserve(std::size_t(out.Width()) * std::size_t(out.Height()));
        for (int y = 0; y < out.Height(); ++y)
            for (int x = 0; x < out.Width(); ++x) colours.push_back(out.GetPixel(y, x));
        // Every cell is counted, duplicates included, and the palette holds at most 255 colours.
        DitherInPlace(out, BuildOptimisedPalette(colours, 255), kDitherFloydSteinberg);
    }
    return out;
}

std::string RenderHtmlAscii(const std::string& sourceFile, const std::u32string& chars, std::string_view header,
                            std::string_view footer, const THtmlAsciiFont& font, int lineLength, int mode,
                            const THtmlAsciiPicture& picture) {
    struct stat st {};
    // An empty path, a failed stat or a non-regular file such as a folder all give an empty page.
    if (sourceFile.empty() || ::stat(sourceFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    TFastDIB source;
    if (!TryReadImage(sourceFile, source, nullptr, picture.Io)) return {};
    // The empty check comes after the corrections, so a correction that leaves no picture also
    // gives an empty page.
    if (picture.Corrections) picture.Corrections(source);
    if (source.Empty()) return {};

    TGlyphFont face;
    face.Name = font.Name;
    face.Bold = font.Bold;
    face.Italic = font.Italic;
    const TFontMetrics metrics = MeasureFontMetrics(face, font.Size);
    // Without a face the grid takes a typewriter font's proportions.
    const int lineHeight = metrics.AverageCharWidth > 0 ? metrics.Height + metrics.ExternalLeading : 2;
    const int charWidth = metrics.AverageCharWidth > 0 ? metrics.AverageCharWidth : 1;
    const THtmlAsciiGrid grid = HtmlAsciiGridSize(source.Width(), source.Height(), lineHeight, charWidth, lineLength);
    const TFastDIB cells = HtmlAsciiGridPicture(source, grid, picture.DecreaseColours);
    return HtmlAsciiPageText(cells, chars, header, footer, &font, mode);
}

bool WriteHtmlAsciiPage(const std::string& path, std::string_view page, std::string* why) {
    TAtomicFile file(path);
    // The checks short-circuit, so the page is written only once the file is open, and committed
    // only after a full write; on any failure the file's error text goes to why when given.
    if (!file.IsOpen() || !file.Write(page) || !file.Commit()) {
        if (why) *why = file.Error();
        return false;
    }
    return true;
}

} // namespace tess
