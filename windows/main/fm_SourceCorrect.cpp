/*
 * Holds the corrections window's settings and turns them into the crop and adjustments a render
 * applies. The constructor builds and wires every control, and each change ends in
 * SettingsChanged, which reports the working size and repaints both boxes. While updating_ is set,
 * the program moves many controls at once and gets a single SettingsChanged afterwards. The crop
 * sliders work in box pixels over the fitted preview, and fit_ translates them to file pixels.
 * ApplyAdjustments is guarded by an atomic flag so that it runs only once at a time, and builds
 * the dither palette lazily from the cell image files.
 */
#include "windows/main/fm_SourceCorrect.h"

#include "imaging/Resize.h"

#include <algorithm>

namespace tess {

namespace {

// Clears the busy flag and the hourglass however the work ends.
class TBusyScope {
public:
    // Shows the hourglass at once; the caller has already set the flag through its
    // compare-exchange.
    TBusyScope(std::atomic<bool>& flag, const std::function<void(bool)>& busy) : flag_(flag), busy_(busy) {
        if (busy_) busy_(true);
    }
    // Runs on every exit from the guarded work, including an exception, so the flag never stays
    // set and blocks every later ApplyAdjustments.
    ~TBusyScope() {
        if (busy_) busy_(false);
        flag_.store(false);
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    std::atomic<bool>& flag_;
    // A reference, so the environment's Busy function must outlive the scope.
    const std::function<void(bool)>& busy_;
};

// Each preset's values go straight to the track bars, with Gamma on the same 50..150 scale as
// tbGamma.
struct TPreset {
    int Sharpen, Saturation, Contrast, Brightness, Gamma;
};
// "Clear", "Photographs", "Enhanced colors", "Overload".
constexpr TPreset kPresets[] = {{0, 0, 0, 0, 100}, {1, 5, 5, 0, 105}, {1, 20, 20, 10, 110}, {1, 50, 50, 20, 115}};

} // namespace

// Both bars share the ruler 0..limit, and the upper one starts at the far end.
TRangeSlider::TRangeSlider(const std::string& name, int limit) : Lower(name + "Min"), Upper(name + "Max") {
    Lower.SetRange(0, limit);
    Upper.SetRange(0, limit);
    Upper.SetPosition(limit);
    Lower.ShowValue = Upper.ShowValue = false;
}

// Clamps before moving: with limit 500, Set(-5, 600) becomes 0..500, and Set(300, 200) becomes
// 200..200.
void TRangeSlider::Set(int lower, int upper) {
    upper = std::clamp(upper, 0, Limit());
    lower = std::clamp(lower, 0, upper);
    // Move the upper end first when the range moves up, so the lower never passes it.
    if (upper >= Upper.Position()) {
        Upper.SetPosition(upper);
        Lower.SetPosition(lower);
    } else {
        Lower.SetPosition(lower);
        Upper.SetPosition(upper);
    }
}

TfmSourceCorrect::TfmSourceCorrect(TSourceCorrectEnvironment env) : TForm("fmSourceCorrect"), env_(std::move(env)) {
    SetCaption("Correct source image");
    Modal = true;

    pbSource.SetSize(kBoxWidth, kBoxHeight);
    pbPreview.SetSize(kBoxWidth, kBoxHeight);
    Add(pbSource, {"", "Source", 0});
    Add(pbPreview, {"", "Source", 0});
    pbSource.OnPaint = [this](TPaintCanvas& c) { PaintSource(c); };
    pbPreview.OnPaint = [this](TPaintCanvas& c) { PaintPreview(c); };

    HorizRS.Lower.SetCaption("Left");
    HorizRS.Upper.SetCaption("Right");
    VertRS.Lower.SetCaption("Top");
    VertRS.Upper.SetCaption("Bottom");
    for (TRangeSlider* rs : {&HorizRS, &VertRS}) {
        Add(rs->Lower, {"", "Crop", 0});
        Add(rs->Upper, {"", "Crop", 0});
        // Each lambda needs its own copy of the slider pointer, so it refers to the right pair
        // after the loop.
        TRangeSlider* slider = rs;
        rs->Lower.OnChange = [this, slider] {
            // Dragging one end past the other pushes the other end along, keeping lower ≤ upper.
            if (slider->Lower.Position() > slider->Upper.Position()) slider->Upper.SetPosition(slider->Lower.Position());
            SettingsChanged();
        };
        rs->Upper.OnChange = [this, slider] {
            if (slider->Upper.Position() < slider->Lower.Position()) slider->Lower.SetPosition(slider->Upper.Position());
            SettingsChanged();
        };
    }

    // Two sliders a row (the colour balance's three in one, with the presets), so the window
    // fits a 768-pixel screen under its two 300-pixel previews.
    struct Bar {
        TTrackBar* bar;
        const char* caption;
        int min, max, neutral;
        int row;
    };
    // The last field is the row in the group. The three colour balance bars share row 0 of "Color
    // balance".
    const Bar bars[] = {{&TrackBarSharpen, "Sharpen", 0, 2, 0, 0}, {&tbSaturation, "Saturation", -255, 255, 0, 0},
                        {&tbContrast, "Contrast", -50, 50, 0, 1},  {&tbBrightness, "Brightness", -50, 50, 0, 1},
                        {&tbGamma, "Gamma", 50, 150, 100, 2},      {&tbRed, "red", -255, 255, 0, 0},
                        {&tbgreen, "green", -255, 255, 0, 0},      {&tbblue, "blue", -255, 255, 0, 0}};
    for (const Bar& b : bars) {
        b.bar->SetCaption(b.caption);
        b.bar->SetRange(b.min, b.max);
        b.bar->SetPosition(b.neutral);
        b.bar->OnChange = [this] { SettingsChanged(); };
        Add(*b.bar, {"", b.bar == &tbRed || b.bar == &tbgreen || b.bar == &tbblue ? "Color balance" : "Adjust", b.row});
    }
    tbGamma.SetHint("Gamma, shown divided by 100");

    // The three boxes all sit in row 2 of "Adjust", after Gamma.
    for (auto [box, caption] : {std::pair{&cbGrayscale, "Grayscale"}, {&cbNegative, "Negative"}, {&cbFlip, "Flip"}}) {
        box->SetCaption(caption);
        box->OnClick = [this] { SettingsChanged(); };
        Add(*box, {"", "Adjust", 2});
    }

    const char* ditherCaptions[] = {"No dither",  "Nearest color matching",     "Floyd Steinberg",
                                    "Stucki",     "Sierra",                     "Jarvis && Judice && Ninke",
                                    "Stevenson && Arche", "Burkes",             "Experimental (ao1)"};
    for (std::size_t i = 0; i < rbDither.size(); ++i) {
        rbDither[i].SetCaption(ditherCaptions[i]);
        // Five buttons per row: 0..4 go in row 0 and 5..8 in row 1.
        Add(rbDither[i], {"", "Dithering for tile mosaics", int(i / 5)});
        TRadioButton* rb = &rbDither[i];
        rb->OnClick = [this, rb] {
            // A radio group also reports the button that was unchecked, so only the newly checked
            // one triggers a refresh.
            if (rb->Checked()) SettingsChanged();
        };
    }
    rbDither[0].SetChecked(true);

    cbProcessing.SetCaption("Presets");
    // The leading empty item means "no preset", so items 1..4 index kPresets from 0.
    cbProcessing.SetItems({"", "Clear", "Photographs", "Enhanced colors", "Overload"});
    cbProcessing.OnChange = [this] { PresetChange(); };
    Add(cbProcessing, {"", "Color balance", 0});
    bResetAll.SetCaption("+");
    bResetAll.SetHint("Reset all corrections");
    bResetAll.OnClick = [this] { ResetAll(); };
    Add(bResetAll, {"", "Color balance", 0});

    bOK.SetCaption("OK");
    bOK.Default = true;
    bCancel.SetCaption("Cancel");
    bOK.OnClick = [this] {
        // OK switches the corrections on for the render, and Cancel switches them off rather than
        // only discarding edits.
        correctionsOn_ = true;
        Close();
    };
    bCancel.OnClick = [this] {
        correctionsOn_ = false;
        Close();
    };
    Add(bOK);
    Add(bCancel);
    ActiveControl = &bOK;
}

// ---- Main window side ----------------------------------------------------------------------

void TfmSourceCorrect::SetSourcePreview(const TFastDIB& preview) {
    // Copied so that later changes to the main window's preview don't affect this window.
    sourcePreview_ = preview;
    // Fitted at once: a project may switch the corrections on without the window being shown.
    FitCurrentPreview();
}

void TfmSourceCorrect::SetFileSourceSize(int width, int height) {
    fileWidth_ = width;
    fileHeight_ = height;
}

// The sliders are placed on the extent of the current fit now through ResetAll. ReinitCrop places
// them again at the next showing, once the new preview has been fitted.
void TfmSourceCorrect::NewSource() {
    correctionsOn_ = false;
    ResetAll();
    ReinitCrop = true;
}

void TfmSourceCorrect::ForgetPalette() {
    palette_.clear();
    paletteFiles_.clear();
    paletteBuilt_ = false;
}

void TfmSourceCorrect::FormShow() {
    FitCurrentPreview();
    if (ReinitCrop) {
        SlidersToExtent();
        ReinitCrop = false;
    }
    pbSource.Invalidate();
    pbPreview.Invalidate();
}

// When FitPreview refuses the size, for example for an empty preview, the earlier fit_ and
// preview_ stay as they were.
void TfmSourceCorrect::FitCurrentPreview() {
    TPreviewFit fit;
    if (!FitPreview(sourcePreview_.Width(), sourcePreview_.Height(), kBoxWidth, kBoxHeight, fit)) return;
    fit_ = fit;
    preview_ = sourcePreview_;
    ResizeSmooth(preview_, fit_.ScaledWidth, fit_.ScaledHeight);
}

void TfmSourceCorrect::SlidersToExtent() {
    updating_ = true;
    if (fileWidth_ < 2 && fileHeight_ < 2) {
        HorizRS.Open();
        VertRS.Open();
    } else {
        HorizRS.Set(fit_.OffsetX, fit_.OffsetX + fit_.ScaledWidth);
        VertRS.Set(fit_.OffsetY, fit_.OffsetY + fit_.ScaledHeight);
    }
    // Reset before the single SettingsChanged, which would otherwise return without doing
    // anything.
    updating_ = false;
    SettingsChanged();
}

// ---- State -----------------------------------------------------------------------------------

TCropSliders TfmSourceCorrect::Sliders() const {
    // All positions are box pixels, not file pixels; WorkingRegion and ApplyCrop convert them
    // through fit_.
    TCropSliders s;
    s.HorzMin = HorizRS.Lower.Position();
    s.HorzMax = HorizRS.Upper.Position();
    s.VertMin = VertRS.Lower.Position();
    s.VertMax = VertRS.Upper.Position();
    s.HorzLimit = HorizRS.Limit();
    s.VertLimit = VertRS.Limit();
    return s;
}

int TfmSourceCorrect::DitherIndex() const {
    for (std::size_t i = 0; i < rbDither.size(); ++i)
        if (rbDither[i].Checked()) return int(i);
    // No checked button counts as "No dither".
    return 0;
}

void TfmSourceCorrect::SetDitherIndex(int n) {
    // Out-of-range indexes, for example from an old project, fall back to "No dither".
    if (n < 0 || n >= int(rbDither.size())) n = 0;
    rbDither[std::size_t(n)].SetChecked(true);
}

TSourceAdjustments TfmSourceCorrect::Adjustments() const {
    TSourceAdjustments a;
    a.Grayscale = cbGrayscale.Checked();
    a.Negative = cbNegative.Checked();
    a.Flip = cbFlip.Checked();
    a.Sharpen = TrackBarSharpen.Position();
    a.Saturation = tbSaturation.Position();
    a.Contrast = tbContrast.Position();
    a.Brightness = tbBrightness.Position();
    a.Gamma = tbGamma.Position();
    a.Red = tbRed.Position();
    a.Green = tbgreen.Position();
    a.Blue = tbblue.Position();
    // "No dither" becomes -1, and the other buttons become 0..7.
    a.Dither = DitherIndex() - 1; // button 0 is "No dither"
    return a;
}

TCropRect TfmSourceCorrect::WorkingRegion() const { return FileCropRegion(Sliders(), fit_, fileWidth_, fileHeight_); }

// ---- Handlers -------------------------------------------------------------------------------

void TfmSourceCorrect::SettingsChanged() {
    // Program-driven changes are batched, and the caller makes one call afterwards.
    if (updating_) return;
    // The working size is only reported once the file size is known, because WorkingRegion scales
    // by it.
    if (env_.WorkingSizeChanged && fileWidth_ > 0 && fileHeight_ > 0) {
        const TCropRect r = WorkingRegion();
        env_.WorkingSizeChanged(r.Width, r.Height);
    }
    pbSource.Invalidate();
    pbPreview.Invalidate();
}

void TfmSourceCorrect::PresetChange() {
    // Item 0 (the blank entry) only clears the three check boxes. Only "Clear" also resets the
    // dither choice.
    const int item = cbProcessing.ItemIndex();
    updating_ = true;
    cbGrayscale.SetChecked(false);
    cbNegative.SetChecked(false);
    cbFlip.SetChecked(false);
    if (item >= 1 && item <= 4) {
        const TPreset& p = kPresets[item - 1];
        if (item == 1) SetDitherIndex(0);
        TrackBarSharpen.SetPosition(p.Sharpen);
        tbSaturation.SetPosition(p.Saturation);
        tbContrast.SetPosition(p.Contrast);
        tbBrightness.SetPosition(p.Brightness);
        tbGamma.SetPosition(p.Gamma);
        tbRed.SetPosition(0);
        tbgreen.SetPosition(0);
        tbblue.SetPosition(0);
    }
    updating_ = false;
    SettingsChanged();
}

void TfmSourceCorrect::ResetAll() {
    updating_ = true;
    cbGrayscale.SetChecked(false);
    cbNegative.SetChecked(false);
    cbFlip.SetChecked(false);
    SetDitherIndex(0);
    // Every bar is neutral at 0 except Gamma, whose neutral value is 100.
    for (TTrackBar* bar : {&TrackBarSharpen, &tbSaturation, &tbContrast, &tbBrightness, &tbRed, &tbgreen, &tbblue})
        bar->SetPosition(0);
    tbGamma.SetPosition(100);
    // No preset is selected after a reset.
    cbProcessing.SetItemIndex(-1);
    updating_ = false;
    // Also ends with the one SettingsChanged that clears the batch.
    SlidersToExtent();
}

void TfmSourceCorrect::KeyDown(TArrowKey key) {
    // Moves the whole range by one box pixel in either direction, so the crop keeps its width or
    // height.
    TRangeSlider& rs = key == TArrowKey::Left || key == TArrowKey::Right ? HorizRS : VertRS;
    const int step = key == TArrowKey::Right || key == TArrowKey::Down ? 1 : -1;
    const int lower = rs.Lower.Position() + step, upper = rs.Upper.Position() + step;
    // No move at all when either end would leave 0..Limit: a range of 0..200 ignores Left, and
    // goes to 1..201 on Right.
    if (lower < 0 || upper > rs.Limit()) return;
    updating_ = true;
    rs.Set(lower, upper);
    updating_ = false;
    SettingsChanged();
}

// ---- The two operations ----------------------------------------------------------------------

void TfmSourceCorrect::ApplyCrop(TFastDIB& bmp) { tess::ApplyCrop(Sliders(), fit_, bmp); }

void TfmSourceCorrect::EnsurePalette() {
    std::vector<std::string> files = env_.CellImageFiles ? env_.CellImageFiles() : std::vector<std::string>{};
    // Rebuilt only when the cell file list differs from the one it was built from, so repeated
    // previews reuse it.
    if (paletteBuilt_ && files == paletteFiles_) return;
    if (files.empty()) return; // nothing to build from: keep what there is
    // FileUsed is passed on as is; the environment documents an empty function as meaning every
    // file is used.
    palette_ = BuildDitherPalette(files, env_.FileUsed);
    paletteFiles_ = std::move(files);
    paletteBuilt_ = true;
}

void TfmSourceCorrect::ApplyAdjustments(TFastDIB& bmp, int mode) {
    bool expected = false;
    // A call made while another is running, from a repaint or from the render's thread, returns
    // with the bitmap unchanged.
    if (!applying_.compare_exchange_strong(expected, true)) return; // already at work
    TBusyScope busy(applying_, env_.Busy);
    const TSourceAdjustments a = Adjustments();
    int gridWidth = bmp.Width(), gridHeight = bmp.Height();
    if (a.Dither != kNoDither) {
        // In a render (mode 1) dithering works on the mosaic's cell grid when one is given.
        // Otherwise it works on the bitmap's own pixel grid.
        if (mode == 1 && env_.CellGrid) std::tie(gridWidth, gridHeight) = env_.CellGrid();
        EnsurePalette();
    }
    ApplySourceAdjustments(bmp, a, gridWidth, gridHeight, palette_);
}

// ---- Painting --------------------------------------------------------------------------------

namespace {

void DrawBitmap(TPaintCanvas& canvas, const TFastDIB& bmp, int x0, int y0) {
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) canvas.SetPixel(x0 + x, y0 + y, bmp.GetPixel(bmp.Height() - 1 - y, x));
}

void XorPixel(TPaintCanvas& canvas, int x, int y) {
    if (x < 0 || y < 0 || x >= canvas.Width || y >= canvas.Height) return;
    // Inverting twice restores a pixel, so each mark pixel must be inverted only once.
    canvas.SetPixel(x, y, canvas.Pixel(x, y) ^ 0xFFFFFF);
}

} // namespace

void TfmSourceCorrect::PaintSource(TPaintCanvas& canvas) {
    canvas.Fill(0xFFFFFF);
    DrawBitmap(canvas, preview_, fit_.OffsetX, fit_.OffsetY);
    const TCropSliders s = Sliders();
    for (int x : {s.HorzMin, s.HorzMax})
        for (int y = 0; y < canvas.Height; ++y) XorPixel(canvas, x, y);
    for (int y : {s.VertMin, s.VertMax})
        for (int x = 0; x < canvas.Width; ++x)
            if (x != s.HorzMin && x != s.HorzMax) XorPixel(canvas, x, y);
}

void TfmSourceCorrect::PaintPreview(TPaintCanvas& canvas) {
    canvas.Fill(0xFFFFFF);
    if (preview_.Empty()) return;
    const TCropSliders s = Sliders();
    // At least 1×1, so a crop whose ends meet still yields a bitmap.
    const int w = std::max(s.HorzMax - s.HorzMin, 1), h = std::max(s.VertMax - s.VertMin, 1);
    TFastDIB part(w, h, 24);
    // The crop's box coordinates become coordinates in the fitted preview by subtracting the fit
    // offset.
    preview_.CopyRectTo(part, 0, 0, s.HorzMin - fit_.OffsetX, s.VertMin - fit_.OffsetY, w, h);
    // Mode 0 dithers on the bitmap's own pixels, not on the cell grid.
    ApplyAdjustments(part, 0);
    // The corrected crop is centred in the right box.
    DrawBitmap(canvas, part, (canvas.Width - part.Width()) / 2, (canvas.Height - part.Height()) / 2);
}

} // namespace tess
