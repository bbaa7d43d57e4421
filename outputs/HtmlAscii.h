// ASCII art as a web page: every character stands for one pixel of a reduced copy of the
// picture and shows that pixel's colour as its text colour, its background or its grey level;
// or, in the black-and-white mode, the character itself is chosen by the pixel's brightness.
#pragma once

#include "imaging/FastDIB.h"
#include "imaging/ImageOptions.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// How the characters show the picture.
enum THtmlAsciiMode : int {
    kHtmlAsciiColourText = 0,       // every character in its pixel's colour
    kHtmlAsciiGreyText = 1,         // every character in its pixel's grey
    kHtmlAsciiRamp = 2,             // one colour; the character is picked by brightness
    kHtmlAsciiColourBackground = 3, // every character on its pixel's colour
};

inline constexpr std::string_view kHtmlAsciiDefaultRamp = " .:!*+JMQ";
inline constexpr std::string_view kHtmlAsciiFooter = "</body></html>";

struct THtmlAsciiFont {
    std::string Name = "Courier New";
    int Size = 8; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TColor Colour = 0xFFFFFF;
};

// Characters across and pixel rows of the page for a picture of width x height shown in a
// font whose line is lineHeight pixels (character height plus external leading) and whose
// average character is averageCharWidth wide. Rows already counts the extra last row the
// picture is stretched onto.
struct THtmlAsciiGrid {
    int Columns = 0;
    int Rows = 0;
};
THtmlAsciiGrid HtmlAsciiGridSize(int width, int height, int lineHeight, int averageCharWidth, int lineLength);

// The page's head and the opening of its body. Colours are window colours.
std::string HtmlAsciiHeader(int mode, TColor background, TColor text);

// One character of a fill text or ramp as the page writes it: a blank (and any control
// character) as "&nbsp;", the markup characters as entities, anything outside ASCII as a
// numeric reference, so the page reads the same whatever encoding a browser assumes.
std::string HtmlAsciiCharacter(char32_t ch);
// The characters of a UTF-8 text (a byte that is not UTF-8 is taken as Latin-1), in order.
std::u32string HtmlAsciiCharacters(std::string_view utf8);

// The page text of a picture already at grid size (24 or 32 bits), one character a pixel,
// between header and footer. `chars` is the fill text, or in the ramp mode the ramp darkest
// character first. A null font writes no font tags.
std::string HtmlAsciiPageText(const TFastDIB& grid, const std::u32string& chars, std::string_view header,
                              std::string_view footer, const THtmlAsciiFont* font, int mode);

// What RenderHtmlAscii does to the picture before it is laid out.
struct THtmlAsciiPicture {
    TImageIoOptions Io;
    // The main window's source corrections, when set.
    std::function<void(TFastDIB&)> Corrections;
    // At most 255 colours on the page, dithered.
    bool DecreaseColours = false;
};

// Reads the source picture, sizes the grid from the font's metrics and the line length, and
// returns the page text. Empty when the source file does not exist or cannot be read.
std::string RenderHtmlAscii(const std::string& sourceFile, const std::u32string& chars, std::string_view header,
                            std::string_view footer, const THtmlAsciiFont& font, int lineLength, int mode,
                            const THtmlAsciiPicture& picture = {});

// The picture stretched onto the grid, with the colour reduction when asked (public for tests
// and the benchmark).
TFastDIB HtmlAsciiGridPicture(const TFastDIB& source, THtmlAsciiGrid grid, bool decreaseColours);

// Writes the page through an atomic file. False with the reason in `why` when it cannot.
bool WriteHtmlAsciiPage(const std::string& path, std::string_view page, std::string* why = nullptr);

} // namespace tess
