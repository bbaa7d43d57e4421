/*
 * Builds the modal "Text mosaic options" dialog and turns its controls into the settings a text
 * mosaic render reads. Font and SetFont map a TGlyphFont onto the font controls, with the size
 * held by the slider as a percentage. Text gives the memo's text without its line breaks.
 * MemoExit, which OK calls before closing, writes that stripped text back into the memo. The three
 * FillTextMosaicSettings overloads copy the controls into engine options, into a mosaic or into
 * derivation inputs; the two fuller ones start from the options overload.
 */
#include "windows/tools/fm_Text.h"

#include "engine/U_MosaicComp.h"
#include "windows/main/MosaicDerivation.h"
#include "windows/tools/fm_Ascii.h"

namespace tess {

namespace {
constexpr TColor kGreen = 0x008000;
} // namespace

TfmText::TfmText(IDialogs* dialogs) : TForm("fmText"), dialogs_(dialogs) {
    SetCaption("Text mosaic options");
    Modal = true;

    lText.SetCaption("Enter text  (use <br> to start new line)");
    lText.FocusControl = &Memo;
    Add(lText, {"", "Text"});
    Add(Memo, {"", "Text"});
    Memo.Grow = TGrow::Both;

    FontName.SetCaption("Font");
    FontBold.SetCaption("Bold");
    FontItalic.SetCaption("Italic");
    FontUnderline.SetCaption("Underline");
    FontColor.SetCaption("Color");
    bFont.SetCaption("Select font and color");
    bFont.OnClick = [this] { bFontClick(); };
    Add(FontName, {"", "Font"});
    Add(FontBold, {"", "Font", 0});
    Add(FontItalic, {"", "Font", 0});
    Add(FontUnderline, {"", "Font", 0});
    Add(FontColor, {"", "Font", 1});
    Add(bFont, {"", "Font", 1});
    tbFontSize.SetCaption("Font size");
    // The range is set before SetFont below moves the slider, so the starting size is placed
    // within 1..130.
    tbFontSize.SetRange(1, 130);
    tbFontSize.ValueSuffix = " %";
    Add(tbFontSize, {"", "Font"});
    // Only the name, bold and colour are set; italic, underline and size keep TGlyphFont's own
    // defaults.
    TGlyphFont font;
    font.Name = "Courier new";
    font.Bold = true;
    font.Colour = kGreen;
    SetFont(font);

    cbTextRepeat.SetCaption("Repeat text to fill mosaic");
    cbTextRepeat.SetChecked(true);
    cbTextRandomize.SetCaption("Randomize text");
    cbTextRandomWord.SetCaption("Randomize chars in words");
    cbInvertCharacterMask.SetCaption("Invert character mask");
    for (TCheckBox* c : {&cbTextRepeat, &cbTextRandomize, &cbTextRandomWord, &cbInvertCharacterMask})
        Add(*c, {"", "Options"});

    // The captions come from CharResizeChoices in index order, and CharResizeChoice returns the
    // same index.
    rbCharResize0.SetCaption(std::string(CharResizeChoices[0]));
    rbCharResize1.SetCaption(std::string(CharResizeChoices[1]));
    rbCharResize2.SetCaption(std::string(CharResizeChoices[2]));
    for (TRadioButton* rb : {&rbCharResize0, &rbCharResize1, &rbCharResize2}) Add(*rb, {"", "Character resize options"});
    rbCharResize0.SetChecked(true);

    bOK.SetCaption("OK");
    bOK.Default = true;
    bOK.OnClick = [this] {
        // Line breaks are stripped before closing, so the memo then holds exactly what Text
        // returns.
        MemoExit();
        Close();
    };
    Add(bOK);
    ActiveControl = &Memo;
}

TGlyphFont TfmText::Font() const {
    TGlyphFont font;
    font.Name = FontName.Text();
    font.Bold = FontBold.Checked();
    font.Italic = FontItalic.Checked();
    font.Underline = FontUnderline.Checked();
    font.Colour = FontColor.Color();
    font.SizePercent = tbFontSize.Position();
    return font;
}

void TfmText::SetFont(const TGlyphFont& font) {
    FontName.SetText(font.Name);
    FontBold.SetChecked(font.Bold);
    FontItalic.SetChecked(font.Italic);
    FontUnderline.SetChecked(font.Underline);
    FontColor.SetColor(font.Colour);
    tbFontSize.SetPosition(font.SizePercent);
}

std::string TfmText::Text() const {
    std::string out;
    // Breaks are removed and not replaced: "ab\r\ncd" gives "abcd", so a word that ends a line
    // runs into the first word of the next.
    for (char c : Memo.Text())
        if (c != '\r' && c != '\n') out += c;
    return out;
}

int TfmText::CharResizeChoice() const {
    // When no button is checked the result is 0, the same as the first choice.
    if (rbCharResize1.Checked()) return 1;
    if (rbCharResize2.Checked()) return 2;
    return 0;
}

void TfmText::MemoExit() {
    const std::string text = Text();
    // The memo is rewritten only when a break was actually removed.
    if (text != Memo.Text()) Memo.SetText(text);
}

void TfmText::bFontClick() {
    // A font dialog supplied by the program takes precedence. It edits a copy of the current font,
    // size included, and the controls change only when it returns true.
    if (SelectFont) {
        TGlyphFont font = Font();
        if (SelectFont(font)) SetFont(font);
        return;
    }
    if (!dialogs_) return;
    // The font first, then its colour (a font dialog need not offer colours); cancelling the
    // font dialog leaves both as they were.
    TFontChoice current;
    current.Name = FontName.Text();
    current.Bold = FontBold.Checked();
    current.Italic = FontItalic.Checked();
    current.Underline = FontUnderline.Checked();
    const std::optional<TFontChoice> chosen = dialogs_->PickFont(current);
    if (!chosen) return;
    FontName.SetText(chosen->Name);
    FontBold.SetChecked(chosen->Bold);
    FontItalic.SetChecked(chosen->Italic);
    FontUnderline.SetChecked(chosen->Underline);
    // Cancelling the colour picker keeps the old colour while the chosen font stays.
    if (auto colour = dialogs_->PickColor(FontColor.Color())) FontColor.SetColor(*colour);
}

void FillTextMosaicSettings(const TfmText& text, const TfmAscii& ascii, TTextMosaicOptions& options) {
    options.Font = text.Font();
    options.InvertCharMask = text.cbInvertCharacterMask.Checked();
    options.AsciiRamp = ascii.Ramp();
    options.RepeatText = text.cbTextRepeat.Checked();
    options.RandomizeText = text.cbTextRandomize.Checked();
    options.RandomizeCharsInWords = text.cbTextRandomWord.Checked();
}

// Unlike the derivation-inputs overload, which only stores the choice number, this one applies the
// resize choice to the mosaic at once.
void FillTextMosaicSettings(const TfmText& text, const TfmAscii& ascii, TMosaic& mosaic, TTextMosaicOptions& options) {
    FillTextMosaicSettings(text, ascii, options);
    mosaic.UseCharsText = text.Text();
    ApplyCharResizeChoice(mosaic, text.CharResizeChoice());
}

void FillTextMosaicSettings(const TfmText& text, const TfmAscii& ascii, TDerivationInputs& inputs) {
    FillTextMosaicSettings(text, ascii, inputs.Text);
    inputs.CharsText = text.Text();
    inputs.CharResizeChoice = text.CharResizeChoice();
}

} // namespace tess
