// Text mosaics and ASCII art before a render: the settings of the text and ASCII windows,
// the text rules (repeat to fill, shuffle the text, shuffle the letters inside words), the
// character ramps, and the step that turns a mosaic's switches into a ready character mode
// with its glyph set.
#pragma once

#include "base/EngineRandom.h"
#include "engine/text/Glyphs.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tess {

class TMosaic;

// Presets of the ASCII window's character ramp, lightest character first.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> AsciiRampPresets = {{
    {"Default", " .:!*+JMQ"},
    {"Binary", "01"},
    {"Hexa", "01234567890ABCDEF"},
    {"Lines", " -+/\\|=_"},
    {"Mixed", " .:`'!(LSHU"},
}};
inline constexpr std::string_view kDefaultAsciiRamp = " .:!*+JMQ";

// What the text and ASCII windows hold between renders.
struct TTextMosaicOptions {
    TGlyphFont Font;
    bool InvertCharMask = false;             // "Invert character mask"
    std::string AsciiRamp{kDefaultAsciiRamp}; // the ASCII window's edit
    bool RepeatText = true;                  // "Repeat text to fill mosaic" (ticked in the window)
    bool RandomizeText = false;              // "Randomize text"
    bool RandomizeCharsInWords = false;      // "Randomize chars in words"
};

// The last glyph set a render wrote: its key and files.
struct TGlyphSetMemo {
    std::string Key;
    std::vector<std::string> Files;
};

// The text appended to itself until it holds at least `cells` characters (empty stays empty).
std::string RepeatTextToFill(const std::string& text, std::int64_t cells);
// "<br>" and "<BR>" become spaces; then two passes swap every position, in order, with a
// random position of the text (the render's generator).
std::string RandomizeText(TEngineRandom& random, std::string text);
// Letters: A-Z, a-z and the accented letters of the Central European code page.
bool IsWordLetter(unsigned char ch);
// Inside every word of at least 4 letters (the text's first word: 5) each letter from the
// second to the second-to-last is swapped with a random letter of that inner stretch.
std::string RandomizeCharsInWords(TEngineRandom& random, std::string text);

// A text typed as UTF-8 (the command line, a Linux editor) in the font's 8-bit code page,
// one byte per character ("?" for characters the code page lacks). Text that is not valid
// UTF-8, or plain ASCII, is returned as it is.
std::string TextToCodePage(const std::string& text, int charset);


// The work folder's glyph folder ("Images/chars/").
std::string GlyphFolder();
std::string FontColourTilePath();
// Deletes the ASCII art's font colour tile after a render (nothing when there is none).
void RemoveFontColourTile();

// Readies a text mosaic or ASCII art for a render, from the mosaic's switches and the window
// options; the cell size is the one the user entered (before antialias scaling).
//  - ASCII art (UseAscii and a ramp that is not blank): UseChars and UseAlphaMask on,
//    UseCellAlphaMask off, the ramp's glyph set becomes the cell image list, and the font
//    colour tile is written.
//  - Text mosaic (UseChars with a text, not ASCII art): the text is repeated and shuffled as
//    the options say, and the full glyph set is written; the cell image list stays.
// Both point AlphaMaskFileName at "32.bmp". The modes, the text and the mask name go to the
// run's working values; the settings stay as the caller set them. A glyph set the render
// context's memo says was written for the same font, cell size and characters is reused while
// its files exist.
// Returns false when neither mode applies (UseAscii with a blank ramp is switched off for the run).
bool PrepareCharacterMosaic(const TMosaic& m, const TTextMosaicOptions& options);
// With the text options of the mosaic's render context.
bool PrepareCharacterMosaic(const TMosaic& m);

} // namespace tess
