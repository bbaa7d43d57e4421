// The window "ASCII art options": the characters ASCII art picks from, lightest first, with
// its presets, and the glyphs' size. Its font is the text window's.
#pragma once

#include "ui/Form.h"

#include <string>

namespace tess {

class TfmText;

class TfmAscii : public TForm {
public:
    explicit TfmAscii(TfmText& text);

    TEdit eAsciiArt{"eAsciiArt"};
    TButton bDefault{"bDefault"};
    TButton bBinary{"bBinary"};
    TButton bHexa{"bHexa"};
    TButton bLines{"bLines"};
    TButton bMixed{"bMixed"};
    TButton bFont{"bFont"}; // "Select font and color": the text window's font
    TTrackBar tbFontSize{"tbFontSize"};
    TButton bOK{"bOK"};

    // The ramp as the engine takes it.
    std::string Ramp() const { return eAsciiArt.Text(); }

private:
    TfmText& text_;
};

} // namespace tess
