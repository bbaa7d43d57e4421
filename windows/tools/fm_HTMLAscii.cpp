/*
 * Builds the form that turns the environment's source picture into an ASCII-art web page. The
 * constructor fills every control with its default and wires the buttons; Render reads the
 * controls, chooses the characters and colours, and asks RenderHtmlAscii for the page text before
 * WriteHtmlAsciiPage saves it. Each outcome lands in lResult: the written file with its size, or,
 * through Fail, the reason nothing was written, which is also kept for LastError. Dialogs, the
 * source name and the page viewer all come from env_ and may be absent, and each use checks for
 * that first.
 */
#include "windows/tools/fm_HTMLAscii.h"

#include "base/Log.h"
#include "base/Translate.h"
#include "base/WorkFolder.h"
#include "base/Numbers.h"
#include "base/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace tess {

namespace {

const char* const kDefaultText =
    "Tessarion builds pictures out of pictures.\n"
    "Every character of this page stands for one pixel of the source.\n"
    "Photo mosaics, tile mosaics, text mosaics and ASCII art.\n"
    "Made with Tessarion.";

} // namespace

TfmHTMLAscii::TfmHTMLAscii(THtmlAsciiEnvironment env) : TForm("fmHTMLAscii"), env_(std::move(env)) {
    SetCaption("HTML ASCII ART");

    rgColorMode.SetCaption("Color mode");
    rgColorMode.SetItems({"Color Text", "Color background + Text", "Color background", "Grayscale Text",
                          "Black&&White ASCII ART"});
    rgColorMode.SetItemIndex(0);
    Add(rgColorMode, {"", "Page"});
    eSize.SetCaption("Line size in chars");
    eSize.SetText("90");
    bSizeDefault.SetCaption("Default");
    bSizeDefault.OnClick = [this] { eSize.SetText("80"); };
    Add(eSize, {"", "Page", 0});
    Add(bSizeDefault, {"", "Page", 0});
    eText.SetCaption("Text (for color and grayscale)");
    eText.SetText(kDefaultText);
    Add(eText, {"", "Page"});
    eText.Grow = TGrow::Both;
    eBW.SetCaption("Charset for black&&white");
    eBW.SetText(std::string(kHtmlAsciiDefaultRamp));
    bBWDefault.SetCaption("Default");
    bBWDefault.OnClick = [this] { eBW.SetText(std::string(kHtmlAsciiDefaultRamp)); };
    Add(eBW, {"", "Page", 1});
    Add(bBWDefault, {"", "Page", 1});

    const THtmlAsciiFont font;
    FontName.SetCaption("Font");
    FontName.SetText(font.Name);
    FontSize.SetCaption("Size");
    FontSize.SetRange(1, 200);
    FontSize.SetValue(font.Size);
    Add(FontName, {"", "Font", 0});
    Add(FontSize, {"", "Font", 0});
    FontBold.SetCaption("Bold");
    FontItalic.SetCaption("Italic");
    FontUnderline.SetCaption("Underline");
    FontStrikeOut.SetCaption("Strike out");
    for (TCheckBox* c : {&FontBold, &FontItalic, &FontUnderline, &FontStrikeOut}) Add(*c, {"", "Font", 1});

    pBack.SetCaption("Background");
    pBack.SetColor(0x000000);
    pText.SetCaption("Text");
    pText.SetColor(0xFFFFFF);
    bSwap.SetCaption("Swap");
    bSwap.OnClick = [this] {
        const std::uint32_t back = pBack.Color();
        pBack.SetColor(pText.Color());
        pText.SetColor(back);
    };
    for (TColorPanel* p : {&pBack, &pText}) {
        // Each lambda captures its own panel pointer, so one handler serves both panels. Without
        // Dialogs the click does nothing, and an empty result from PickColor leaves the colour
        // unchanged.
        p->OnClick = [this, p] {
            if (!env_.Dialogs) return;
            if (auto c = env_.Dialogs->PickColor(p->Color())) p->SetColor(*c);
        };
        Add(*p, {"", "Colors", 0});
    }
    Add(bSwap, {"", "Colors", 0});
    cbDecreaseColors.SetCaption("Decrease color count");
    Add(cbDecreaseColors, {"", "Colors"});

    eFile.SetCaption("Output file name");
    eFile.SetText(WorkFolder() + "Out/ascii_art.html");
    bFile.SetCaption("...");
    bFile.OnClick = [this] { bFileClick(); };
    Add(eFile, {"", "Output", 0});
    Add(bFile, {"", "Output", 0});
    Add(lResult, {"", "Output"});

    bRender.SetCaption("Render");
    bRender.Default = true;
    bRender.OnClick = [this] { Render(); };
    bClose.SetCaption("Close");
    bClose.OnClick = [this] { Close(); };
    Add(bRender);
    Add(bClose);
    ActiveControl = &bRender;
}

// The colour is taken from the text panel here, but Render replaces it with its adjusted
// foreground.
THtmlAsciiFont TfmHTMLAscii::Font() const {
    THtmlAsciiFont font;
    font.Name = FontName.Text();
    font.Size = FontSize.Value();
    font.Bold = FontBold.Checked();
    font.Italic = FontItalic.Checked();
    font.Underline = FontUnderline.Checked();
    font.StrikeOut = FontStrikeOut.Checked();
    font.Colour = pText.Color();
    return font;
}

// The dialog starts in the work folder's Out folder with the current name; cancelling keeps eFile
// as it was.
void TfmHTMLAscii::bFileClick() {
    if (!env_.Dialogs) return;
    TFileDialogOptions o;
    o.Title = "Select HTML output file";
    o.Filter = "html files (*.html)|*.html";
    o.DefaultExt = "html";
    o.InitialDir = WorkFolder() + "Out";
    o.FileName = eFile.Text();
    if (auto path = env_.Dialogs->SaveFile(o)) eFile.SetText(*path);
}

// lastError_ keeps the untranslated reason, while the label shows the translated one. A dialog
// appears only when show is set and Dialogs exists. The result is always false, so callers can
// return it directly.
bool TfmHTMLAscii::Fail(const std::string& why, bool show) {
    lastError_ = why;
    lResult.SetCaption(TranslateMessage("Nothing written") + ": " + TranslateMessage(why));
    if (show && env_.Dialogs) env_.Dialogs->ShowError(why);
    return false;
}

bool TfmHTMLAscii::Render() {
    lastError_.clear();
    if (eFile.Text().empty()) return Fail("Please select output file name", true);
    // Surrounding blanks are trimmed, so " 120 " parses to 120. Text that is not a number fails
    // here; zero or negative numbers pass and are clamped below.
    const auto size = ParseInteger<long>(TrimView(eSize.Text()));
    if (!size) return Fail("Please enter correct size", true);

    // ItemIndex can be negative when nothing is chosen, and that maps to choice 0. The min keeps
    // the index inside the five-entry kModeOfChoice.
    const int choice = std::max(0, rgColorMode.ItemIndex());
    const int mode = kModeOfChoice[std::min(choice, 4)];
    std::string text = eText.Text();
    // Line breaks become blanks, so the memo's lines read as one continuous stream of characters.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    // The background-only choice, and an empty text, use a single blank for every character.
    if (text.empty() || choice == kBackgroundOnlyChoice) text = " ";
    // An emptied ramp box is refilled in the control itself, so the box shows the ramp that is
    // actually used.
    if (eBW.Text().empty()) eBW.SetText(std::string(kHtmlAsciiDefaultRamp));
    // For example, 0 becomes 80, 1000 becomes 800 and 120 stays 120.
    const int lineLength = *size < 1 ? 80 : *size > 800 ? 800 : int(*size);

    std::u32string chars;
    if (choice == kRampChoice) {
        chars = HtmlAsciiCharacters(eBW.Text());
        // The ramp is handed on in the reverse of the order typed in eBW.
        std::reverse(chars.begin(), chars.end());
    } else {
        chars = HtmlAsciiCharacters(text);
    }

    const TColor back = pBack.Color();
    TColor fore = pText.Color();
    // A ramp drawn in the background's colour would be invisible.
    if (mode == kHtmlAsciiRamp && fore == back) fore = ~back & 0xFFFFFF;
    // Example: black on black in ramp mode gives fore = ~0x000000 & 0xFFFFFF = 0xFFFFFF. The
    // header and the font both use this adjusted fore.
    THtmlAsciiFont font = Font();
    font.Colour = fore;

    THtmlAsciiPicture picture;
    picture.Io = env_.Io;
    picture.Corrections = env_.Corrections;
    picture.DecreaseColours = cbDecreaseColors.Checked();
    // With no SourceFile callback, an empty name is passed on.
    const std::string source = env_.SourceFile ? env_.SourceFile() : std::string();
    const std::string page = RenderHtmlAscii(source, chars, HtmlAsciiHeader(mode, back, fore), kHtmlAsciiFooter, font,
                                             lineLength, mode, picture);
    // An empty page is treated as an unreadable source. It is logged and shown in the label but
    // gets no dialog (show is false).
    if (page.empty()) {
        Log("HTML ASCII art: the source picture " + source + " cannot be read; no page written");
        return Fail("the source picture \"" + source + "\" cannot be read", false);
    }
    std::string why;
    if (!WriteHtmlAsciiPage(eFile.Text(), page, &why)) {
        LogError("RenderHtmlAscii", eFile.Text() + ": " + why);
        return Fail("cannot write " + eFile.Text() + ": " + why, true);
    }
    // The error_code overload does not throw. When the size cannot be read, it is simply left out
    // of the label.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(eFile.Text(), ec);
    // Sizes round up to whole KB: 1025 bytes gives (1025 + 1023) / 1024 = 2 KB.
    lResult.SetCaption(TranslateMessage("Written") + ": " + eFile.Text() +
                       (ec ? std::string() : " (" + std::to_string((bytes + 1023) / 1024) + " KB)") +
                       (env_.OpenPage ? " - " + TranslateMessage("opened in the browser") : std::string()));
    if (env_.OpenPage) env_.OpenPage(eFile.Text());
    return true;
}

} // namespace tess
