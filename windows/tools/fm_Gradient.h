// The window "Gradient selector": a gradient style and two colours that make the source
// picture of a "Gradient mosaic". OK writes the picture (256 x 256 BMP) when something changed
// and hands its name to the main window; Cancel restores what was there when it was shown.
#pragma once

#include "imaging/Gradient.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"

#include <functional>
#include <string>

namespace tess {

class TfmGradient : public TForm {
public:
    // `gradientFile` is where OK writes the picture (the work folder's "Images/gradient.bmp").
    TfmGradient(IDialogs& dialogs, std::string gradientFile);

    TListBox cbGStyles{"cbGStyles"};
    TPaintBox pbGradient{"pbGradient"};
    TColorPanel PanelColor1{"PanelColor1"};
    TColorPanel PanelColor2{"PanelColor2"};
    TButton bSwap{"bSwap"};
    TButton bOK{"bOK"};
    TButton bCancel{"bCancel"};

    TGradientStyle Style() const;
    // The colours in the window packing (red | green << 8 | blue << 16).
    std::uint32_t BeginColor() const { return PanelColor1.Color(); }
    std::uint32_t EndColor() const { return PanelColor2.Color(); }

    // Writes the gradient picture at the paint box's size stretched to 256 x 256.
    bool WriteGradientSource(const std::string& fileName, std::string* error = nullptr) const;
    const std::string& GradientFile() const { return gradientFile_; }

    // Told the picture's name after OK wrote it: the main window makes it the current source.
    std::function<void(const std::string& fileName)> OnGradientWritten;

    static constexpr int kDefaultStyle = int(TGradientStyle::LinearV);

protected:
    void FormShow() override;

private:
    void PickColour(TColorPanel& panel);
    void OkClick();
    void CancelClick();

    IDialogs& dialogs_;
    std::string gradientFile_;
    std::uint32_t shownBegin_ = 0, shownEnd_ = 0;
    int shownStyle_ = kDefaultStyle;
};

class TfmMainMosaic;

// Ties the window to the main window: its menu command shows it, a picture written by OK
// becomes the current source, and choosing the mosaic type "Gradient mosaic" makes the
// gradient the source (written first when it does not exist yet).
void AttachGradientWindow(TfmMainMosaic& main, TfmGradient& gradient);

// Window colour (0x00BBGGRR) to pixel colour (0x00RRGGBB).
PixelColour WindowColourToPixel(std::uint32_t c);

} // namespace tess
