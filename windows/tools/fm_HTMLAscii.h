// The window "HTML ASCII ART": options of the ASCII art web page and its "Render" command,
// which writes the page for the main window's source picture and shows it.
#pragma once

#include "outputs/HtmlAscii.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"

#include <functional>
#include <string>

namespace tess {

// What the window works with; the program passes the main window's source and the desktop's
// page viewer, the command line its arguments and no viewer.
struct THtmlAsciiEnvironment {
    IDialogs* Dialogs = nullptr;
    std::function<std::string()> SourceFile;            // the source picture
    std::function<void(TFastDIB&)> Corrections;         // the source corrections, when set
    std::function<void(const std::string&)> OpenPage;   // shows the written page
    TImageIoOptions Io;
};

class TfmHTMLAscii : public TForm {
public:
    explicit TfmHTMLAscii(THtmlAsciiEnvironment env);

    TRadioGroup rgColorMode{"rgColorMode"};
    TEdit eSize{"eSize"};
    TButton bSizeDefault{"bSizeDefault"};
    TMemo eText{"eText"};
    TEdit eBW{"eBW"};
    TButton bBWDefault{"bBWDefault"};
    // The font, "Font"
    TEdit FontName{"FontName"};
    TSpinEdit FontSize{"FontSize"};
    TCheckBox FontBold{"FontBold"};
    TCheckBox FontItalic{"FontItalic"};
    TCheckBox FontUnderline{"FontUnderline"};
    TCheckBox FontStrikeOut{"FontStrikeOut"};
    TColorPanel pBack{"pBack"};
    TColorPanel pText{"pText"};
    TButton bSwap{"bSwap"};
    TCheckBox cbDecreaseColors{"cbDecreaseColors"};
    TEdit eFile{"eFile"};
    TButton bFile{"bFile"};
    // What the last Render did: the page written (and shown in the browser), or why not.
    TLabel lResult{"lResult"};
    TButton bRender{"bRender"};
    TButton bClose{"bClose"};

    // The page's writer mode for each choice of rgColorMode.
    static constexpr int kModeOfChoice[5] = {kHtmlAsciiColourText, kHtmlAsciiColourBackground,
                                             kHtmlAsciiColourBackground, kHtmlAsciiGreyText, kHtmlAsciiRamp};
    // The choice "Color background": every character a blank.
    static constexpr int kBackgroundOnlyChoice = 2;
    static constexpr int kRampChoice = 4;

    THtmlAsciiFont Font() const;
    // Writes the page. False when nothing was written; LastError() then says why (the message
    // shown, the source that cannot be read, or the write's failure).
    bool Render();
    const std::string& LastError() const { return lastError_; }

private:
    void bFileClick();
    bool Fail(const std::string& why, bool show);

    THtmlAsciiEnvironment env_;
    std::string lastError_;
};

} // namespace tess
