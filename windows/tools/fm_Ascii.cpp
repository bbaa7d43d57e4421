#include "windows/tools/fm_Ascii.h"

#include "engine/text/TextMosaic.h"
#include "windows/tools/fm_Text.h"

namespace tess {

// Builds the modal "ASCII art options" window: an edit holding the ramp, preset buttons that write
// their ramp into it, and a font button and size slider that act on the text window's own font
// controls.
TfmAscii::TfmAscii(TfmText& text) : TForm("fmAscii"), text_(text) {
    SetCaption("ASCII art options");
    Modal = true;

    eAsciiArt.SetCaption("Enter characters to fill ASCII art");
    eAsciiArt.SetText(std::string(kDefaultAsciiRamp));
    Add(eAsciiArt, {"", "Characters"});
    TButton* presets[] = {&bDefault, &bBinary, &bHexa, &bLines, &bMixed};
    // Each button takes the preset at its index: the name as its caption, the ramp as its hint.
    // The lambda keeps its own std::string copy of the ramp.
    for (std::size_t i = 0; i < AsciiRampPresets.size(); ++i) {
        const auto [caption, ramp] = AsciiRampPresets[i];
        presets[i]->SetCaption(std::string(caption));
        presets[i]->SetHint(std::string(ramp));
        presets[i]->OnClick = [this, ramp = std::string(ramp)] { eAsciiArt.SetText(ramp); };
        Add(*presets[i], {"", "Characters", 0});
    }

    bFont.SetCaption("Select font and color");
    bFont.OnClick = [this] { text_.bFontClick(); };
    Add(bFont, {"", "Font"});
    tbFontSize.SetCaption("Font size");
    tbFontSize.SetRange(1, 120);
    // The size is a percentage, 1 to 120, starting at 100 %.
    tbFontSize.SetPosition(100);
    tbFontSize.ValueSuffix = " %";
    // The glyphs are drawn with the text window's font, so its slider follows this one.
    tbFontSize.OnChange = [this] { text_.tbFontSize.SetPosition(tbFontSize.Position()); };
    Add(tbFontSize, {"", "Font"});

    bOK.SetCaption("OK");
    bOK.Default = true;
    // OK only closes; the chosen ramp is read afterwards through Ramp().
    bOK.OnClick = [this] { Close(); };
    Add(bOK);
    ActiveControl = &eAsciiArt;
}

} // namespace tess
