// The window "Text mosaic options": the text a text mosaic writes into its cells, how it is
// repeated and shuffled, the font its glyphs are drawn in, and how the glyphs are resized.
#pragma once

#include "engine/text/TextMosaic.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"

#include <functional>
#include <string>

namespace tess {

class TMosaic;

class TfmText : public TForm {
public:
    explicit TfmText(IDialogs* dialogs = nullptr);

    TLabel lText{"lText"};
    TMemo Memo{"Memo"};
    // The font, "Select font and color"
    TEdit FontName{"FontName"};
    TCheckBox FontBold{"FontBold"};
    TCheckBox FontItalic{"FontItalic"};
    TCheckBox FontUnderline{"FontUnderline"};
    TColorPanel FontColor{"FontColor"};
    TButton bFont{"bFont"};
    TTrackBar tbFontSize{"tbFontSize"};
    TCheckBox cbTextRepeat{"cbTextRepeat"};
    TCheckBox cbTextRandomize{"cbTextRandomize"};
    TCheckBox cbTextRandomWord{"cbTextRandomWord"};
    TCheckBox cbInvertCharacterMask{"cbInvertCharacterMask"};
    TRadioButton rbCharResize0{"rbCharResize0"};
    TRadioButton rbCharResize1{"rbCharResize1"};
    TRadioButton rbCharResize2{"rbCharResize2"};
    TButton bOK{"bOK"};

    // A font dialog, when the program has one: edits the font and returns true when the user
    // chose one. Without it "Select font and color" asks for the colour alone.
    std::function<bool(TGlyphFont&)> SelectFont;

    // The font the controls describe (size slider included).
    TGlyphFont Font() const;
    void SetFont(const TGlyphFont& font);
    // The text as a mosaic uses it: the memo's lines joined without their line breaks.
    std::string Text() const;
    // The resize choice: 0 none, 1 to the cell colour, 2 to the cell colour inverse.
    int CharResizeChoice() const;

    // Leaving the memo takes its line breaks out ("<br>" starts a new row instead).
    void MemoExit();
    void bFontClick();

private:
    IDialogs* dialogs_;
};

class TfmAscii;

// The text and ASCII windows as the engine's text-mosaic options and the mosaic's text
// settings: UseCharsText is the memo's text and the resize choice sets UseCharsResized and
// UseCharsResizedMode. Repeating the text to fill the mosaic and both shuffles are switched
// by the options and happen when the render prepares its characters, where the cell count
// and the render's random generator are known. UseChars and UseAscii (the main window's
// switches) are left as they are.
void FillTextMosaicSettings(const TfmText& text, const TfmAscii& ascii, TTextMosaicOptions& options);
void FillTextMosaicSettings(const TfmText& text, const TfmAscii& ascii, TMosaic& mosaic, TTextMosaicOptions& options);
// The same into what the main window's render derivation takes from the two windows.
struct TDerivationInputs;
void FillTextMosaicSettings(const TfmText& text, const TfmAscii& ascii, TDerivationInputs& inputs);

} // namespace tess
