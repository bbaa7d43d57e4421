/*
 * Runs the gradient selector window. A style list and two colour panels drive a preview and the
 * samples in the list, all drawn by DrawGradient into 24-bit bitmaps. FormShow records the colours
 * and the style. OK writes the gradient picture to the window's file only when something differs
 * from that record and then reports the file, while Cancel restores the record.
 * AttachGradientWindow hooks the window into the main window's menu and its cell-filling choice.
 * When filling type 3 is picked and the file does not exist, the file is written.
 */
#include "windows/tools/fm_Gradient.h"

#include "base/Log.h"
#include "windows/PaintBitmap.h"
#include "windows/main/fm_MainMosaic.h"

#include <filesystem>

namespace tess {

PixelColour WindowColourToPixel(std::uint32_t c) {
    // The low byte goes to MakePixel first, then the second and third bytes. The top byte is
    // ignored.
    return MakePixel(int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255));
}

TfmGradient::TfmGradient(IDialogs& dialogs, std::string gradientFile)
    : TForm("fmGradient"), dialogs_(dialogs), gradientFile_(std::move(gradientFile)) {
    SetCaption("Gradient selector");
    Modal = true;
    cbGStyles.SetItems(GradientStyleNames());
    cbGStyles.SetItemIndex(kDefaultStyle);
    // WriteGradientSource uses the preview's size, so the written picture follows it.
    pbGradient.SetSize(256, 256);
    PanelColor1.SetColor(0xFFFFFF);
    PanelColor1.SetHint("Begin color");
    PanelColor2.SetColor(0x000000);
    PanelColor2.SetHint("End color");
    bSwap.SetCaption("<>");
    bSwap.SetHint("Swap colors");
    bOK.SetCaption("OK");
    bOK.Default = true;
    bCancel.SetCaption("Cancel");

    Add(cbGStyles, {"", "Gradient style", 0});
    Add(pbGradient, {"", "Gradient style", 0});
    Add(PanelColor1, {"", "Colors", 0});
    Add(bSwap, {"", "Colors", 0});
    Add(PanelColor2, {"", "Colors", 0});
    Add(bOK);
    Add(bCancel);

    pbGradient.OnPaint = [this](TPaintCanvas& canvas) {
        // Each paint renders a fresh bitmap the size of the canvas.
        TFastDIB bmp(canvas.Width, canvas.Height, 24);
        DrawGradient(bmp, Style(), WindowColourToPixel(BeginColor()), WindowColourToPixel(EndColor()));
        canvas = CanvasOfBitmap(bmp);
    };
    // Each style in the list shows a sample in the chosen colours.
    cbGStyles.ItemHeight = 30;
    cbGStyles.SampleWidth = 72;
    cbGStyles.OnDrawItem = [this](int index, TPaintCanvas& canvas) {
        // Out-of-range indices and empty canvases draw nothing.
        if (index < 0 || index >= GradientStyleCount || canvas.Width <= 0 || canvas.Height <= 0) return;
        TFastDIB bmp(canvas.Width, canvas.Height, 24);
        DrawGradient(bmp, TGradientStyle(index), WindowColourToPixel(BeginColor()), WindowColourToPixel(EndColor()));
        canvas = CanvasOfBitmap(bmp);
    };
    cbGStyles.OnClick = [this] { pbGradient.Invalidate(); };
    PanelColor1.OnClick = [this] { PickColour(PanelColor1); };
    PanelColor2.OnClick = [this] { PickColour(PanelColor2); };
    // Every sample uses the chosen colours, so a colour change repaints the preview and all list
    // items.
    PanelColor1.OnChange = [this] {
        pbGradient.Invalidate();
        cbGStyles.RedrawItems();
    };
    PanelColor2.OnChange = [this] {
        pbGradient.Invalidate();
        cbGStyles.RedrawItems();
    };
    bSwap.OnClick = [this] {
        const std::uint32_t begin = PanelColor1.Color();
        PanelColor1.SetColor(PanelColor2.Color());
        PanelColor2.SetColor(begin);
    };
    bOK.OnClick = [this] { OkClick(); };
    bCancel.OnClick = [this] { CancelClick(); };
}

TGradientStyle TfmGradient::Style() const {
    const int i = cbGStyles.ItemIndex();
    // A missing or out-of-range selection falls back to kDefaultStyle.
    return TGradientStyle(i >= 0 && i < GradientStyleCount ? i : kDefaultStyle);
}

void TfmGradient::FormShow() {
    // OkClick compares against these values to detect a change, and CancelClick restores them.
    shownBegin_ = PanelColor1.Color();
    shownEnd_ = PanelColor2.Color();
    shownStyle_ = cbGStyles.ItemIndex();
}

void TfmGradient::PickColour(TColorPanel& panel) {
    // A cancelled colour dialog leaves the panel unchanged.
    if (auto c = dialogs_.PickColor(panel.Color())) panel.SetColor(*c);
}

bool TfmGradient::WriteGradientSource(const std::string& fileName, std::string* error) const {
    return tess::WriteGradientSource(fileName, Style(), WindowColourToPixel(BeginColor()),
                                     WindowColourToPixel(EndColor()), pbGradient.Width(), pbGradient.Height(),
                                     error);
}

void TfmGradient::OkClick() {
    // Example: swapping the colours twice counts as unchanged, so no file is written and the
    // window just closes.
    const bool changed = PanelColor1.Color() != shownBegin_ || PanelColor2.Color() != shownEnd_ ||
                         cbGStyles.ItemIndex() != shownStyle_;
    if (changed) {
        std::string error;
        if (!WriteGradientSource(gradientFile_, &error)) {
            LogError("Gradient", error);
            dialogs_.ShowError(error);
            return; // the window stays open, nothing else changed
        }
        // The main window is told about the file only after a successful write.
        if (OnGradientWritten) OnGradientWritten(gradientFile_);
    }
    Close();
}

void TfmGradient::CancelClick() {
    PanelColor1.SetColor(shownBegin_);
    PanelColor2.SetColor(shownEnd_);
    cbGStyles.SetItemIndex(shownStyle_);
    Close();
}

void AttachGradientWindow(TfmMainMosaic& main, TfmGradient& gradient) {
    AttachCommand(main.miGradient, [&gradient] { gradient.Show(); });
    gradient.OnGradientWritten = [&main](const std::string& file) { main.ChooseSource(file); };
    // The existing handler is kept and run first, so attaching chains onto it rather than
    // replacing it.
    auto original = main.rgCellFillingType.OnClick;
    main.rgCellFillingType.OnClick = [&main, &gradient, original] {
        if (original) original();
        // Only filling type 3 uses the gradient file.
        if (main.rgCellFillingType.ItemIndex() != 3) return;
        std::error_code ec;
        const std::string& file = gradient.GradientFile();
        std::string error;
        // An existing file is used as it is. Only a missing file is written from the window's
        // current settings. A failed write is logged, and the source is not changed.
        if (!std::filesystem::exists(file, ec) && !gradient.WriteGradientSource(file, &error)) {
            LogError("Gradient", error);
            return;
        }
        main.ChooseSource(file);
    };
}

} // namespace tess
