// The corrections window "Correct source image": crops the source with two range sliders over
// a fitted preview, adjusts sharpness, saturation, contrast, brightness, gamma and colour
// balance, makes it grey, negative or mirrored, and dithers it to the colours of the cell
// images. The window keeps the settings; the render applies them to the full-size source
// through ISourceCorrection while they are switched on (closed with OK).
#pragma once

#include "engine/source/SourceCorrection.h"
#include "imaging/Palette.h"
#include "imaging/SourceCorrections.h"
#include "ui/Form.h"
#include "workspace/ProjectFile.h"

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tess {

// What the window needs from the rest of the program; the main window passes its own.
struct TSourceCorrectEnvironment {
    // The main window's cell image files, in list order.
    std::function<std::vector<std::string>()> CellImageFiles;
    // The material editor's answer whether a file is used; empty: every file is.
    std::function<bool(const std::string&)> FileUsed;
    // Cells across and down of the mosaic (the grid dithering works on in a render).
    std::function<std::pair<int, int>()> CellGrid;
    // Told the working source size (the crop in source-file pixels) after every change.
    std::function<void(int width, int height)> WorkingSizeChanged;
    // Shows (true) and hides (false) the hourglass pointer.
    std::function<void(bool)> Busy;
};

// A range slider: two positions on one ruler, the lower never above the upper.
struct TRangeSlider {
    TRangeSlider(const std::string& name, int limit);
    TTrackBar Lower;
    TTrackBar Upper;
    int Limit() const { return Upper.Max(); }
    void Set(int lower, int upper);
    void Open() { Set(0, Limit()); }
};

class TfmSourceCorrect : public TForm, public ISourceCorrection, public IProjectCorrections {
public:
    static constexpr int kBoxWidth = 500;
    static constexpr int kBoxHeight = 300;

    explicit TfmSourceCorrect(TSourceCorrectEnvironment env = {});
    // What the window asks the rest of the program; the main window fills it when it is tied
    // to the window.
    TSourceCorrectEnvironment& Environment() { return env_; }

    // ---- The main window's side ----------------------------------------------------------
    // A copy of the main window's source preview, fitted to the left box.
    void SetSourcePreview(const TFastDIB& preview);
    // The size of the source as read from its file.
    void SetFileSourceSize(int width, int height);
    int FileSourceWidth() const { return fileWidth_; }
    int FileSourceHeight() const { return fileHeight_; }
    // A new source was chosen: corrections off, every control reset, the sliders put on the
    // picture's extent at the next showing.
    void NewSource();
    // The next showing puts the sliders on the picture's extent (a project that sets the
    // slider positions cancels it).
    bool ReinitCrop = true;
    void SetCorrectionsOn(bool on) override { correctionsOn_ = on; }
    void KeepCrop() override { ReinitCrop = false; }
    void OpenCropRanges() override {
        HorizRS.Open();
        VertRS.Open();
    }
    // Forgets the dither palette; the next dithering builds it anew.
    void ForgetPalette();

    // ---- ISourceCorrection ---------------------------------------------------------------
    bool CorrectionsOn() const override { return correctionsOn_; }
    void ApplyCrop(TFastDIB& bmp) override;
    void ApplyAdjustments(TFastDIB& bmp, int mode) override;

    // ---- State read by views and tests ---------------------------------------------------
    TCropSliders Sliders() const;
    TSourceAdjustments Adjustments() const;
    const TPreviewFit& Fit() const { return fit_; }
    const TFastDIB& Preview() const { return preview_; }
    // The crop in source-file pixels: the working source size the main window is told.
    TCropRect WorkingRegion() const;
    const TPaletteColours& DitherPalette() const { return palette_; }
    bool PaletteBuilt() const { return paletteBuilt_; }

    enum class TArrowKey { Left, Right, Up, Down };
    // Left and Right move the horizontal range by one pixel, Up and Down the vertical one.
    void KeyDown(TArrowKey key);

    // ---- Controls ------------------------------------------------------------------------
    TPaintBox pbSource{"pbSource"};   // the fitted preview with the slider marks
    TPaintBox pbPreview{"pbPreview"}; // the corrected crop
    TRangeSlider HorizRS{"HorizRS", kBoxWidth};
    TRangeSlider VertRS{"VertRS", kBoxHeight};
    TTrackBar TrackBarSharpen{"TrackBarSharpen"};
    TTrackBar tbSaturation{"tbSaturation"};
    TTrackBar tbContrast{"tbContrast"};
    TTrackBar tbBrightness{"tbBrightness"};
    TTrackBar tbGamma{"tbGamma"};
    TTrackBar tbRed{"tbRed"};
    TTrackBar tbgreen{"tbgreen"};
    TTrackBar tbblue{"tbblue"};
    TCheckBox cbGrayscale{"cbGrayscale"};
    TCheckBox cbNegative{"cbNegative"};
    TCheckBox cbFlip{"cbFlip"};
    // "No dither" and the eight dither modes.
    std::array<TRadioButton, 9> rbDither{
        TRadioButton{"rbDither0"}, TRadioButton{"rbDither1"}, TRadioButton{"rbDither2"},
        TRadioButton{"rbDither3"}, TRadioButton{"rbDither4"}, TRadioButton{"rbDither5"},
        TRadioButton{"rbDither6"}, TRadioButton{"rbDither7"}, TRadioButton{"rbDither8"}};
    TComboBox cbProcessing{"cbProcessing"}; // "Presets"
    TButton bResetAll{"bResetAll"};         // "+": reset all corrections
    TButton bOK{"bOK"};
    TButton bCancel{"bCancel"};

    // The checked dither button's digit (0 = "No dither").
    int DitherIndex() const;
    void SetDitherIndex(int n);

protected:
    void FormShow() override;

private:
    void FitCurrentPreview();
    void SlidersToExtent();
    void SettingsChanged();
    void PresetChange();
    void ResetAll();
    void PaintSource(TPaintCanvas& canvas);
    void PaintPreview(TPaintCanvas& canvas);
    void EnsurePalette();

    TSourceCorrectEnvironment env_;
    TFastDIB sourcePreview_;  // as the main window gave it
    TFastDIB preview_;        // fitted to the left box
    TPreviewFit fit_;
    int fileWidth_ = 0, fileHeight_ = 0;
    bool correctionsOn_ = false;
    bool updating_ = false;   // controls are being set by the program: no change handling
    std::atomic<bool> applying_{false};
    TPaletteColours palette_;
    bool paletteBuilt_ = false;
    std::vector<std::string> paletteFiles_; // the list the palette was built from
};

} // namespace tess
