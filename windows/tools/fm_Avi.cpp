#include "windows/tools/fm_Avi.h"

#include "outputs/MovieSequence.h"

namespace tess {

// Builds the modal "Animation options" window. The constructor fills the lists and starts the
// controls at the same values as the "Default" preset. ApplyPreset sets the four frame-locking
// controls from a fixed table. The getters turn the controls into a frame size, a frame rate and
// TVideoSettings. Start and Close record the go-ahead before closing, and FormShow clears it on
// each showing.
TfmAvi::TfmAvi() : TForm("fmAvi") {
    SetCaption("Animation options");
    Modal = true;
    cbScreenSize.SetItems({"600 x 400 pixels", "640 x 480 pixels", "720 x 576 pixels", "768 x 576 pixels",
                           "800 x 600 pixels", "1024 x 768 pixels", "1200 x 900 pixels", "1280 x 720 pixels",
                           "1920 x 1080 pixels", "2560 x 1440 pixels", "3840 x 2160 pixels"});
    // Index 8 is "1920 x 1080 pixels" and, below, FPS index 2 is "25", the same values the header
    // gives as the fallback.
    cbScreenSize.SetItemIndex(8);
    cbScreenSize.SetCaption("Screen size");
    cbFPS.SetItems({"24", "23.976", "25", "29.97", "30", "50", "59.94", "60"});
    cbFPS.SetItemIndex(2);
    cbFPS.SetCaption("Frames per second (FPS)");
    cbAniPresets.SetItems({"Default", "Strong color enhance on cells", "Unterminated video streams"});
    cbAniPresets.SetCaption("Presets");
    cbUseThreshold.SetCaption("Use frame locking and threshold changing");
    cbUseThreshold.SetChecked(true);
    tbLockFrame.SetCaption("Image lock frame count");
    tbLockFrame.SetRange(0, 200);
    tbLockFrame.SetPosition(10);
    tbVideoMin.SetCaption("Test change threshold");
    tbVideoMin.SetRange(0, 300);
    tbVideoMin.SetPosition(20);
    tbVideoMax.SetCaption("Forced change threshold");
    tbVideoMax.SetRange(0, 300);
    tbVideoMax.SetPosition(50);
    tbAniGap.SetCaption("Gap Size");
    // Gap and rotation steps may be negative, so the drift can shrink the gap or turn the cells
    // back.
    tbAniGap.SetRange(-20, 20);
    tbAniRotation.SetCaption("Cell rotation");
    tbAniRotation.SetRange(-20, 20);
    cbAutoresizeVideo.SetCaption("Autoresize cell size based on source image");
    bStart.SetCaption("Start");
    bStart.Default = true;
    bClose.SetCaption("Close");

    Add(cbScreenSize, {"", GroupAvi});
    Add(cbFPS, {"", GroupAvi});
    Add(cbAniPresets, {"", GroupVideo});
    Add(cbUseThreshold, {"", GroupVideo});
    Add(tbLockFrame, {"", GroupVideo});
    Add(tbVideoMin, {"", GroupVideo});
    Add(tbVideoMax, {"", GroupVideo});
    Add(cbAutoresizeVideo, {"", GroupVideo});
    Add(tbAniGap, {"", GroupAnimation});
    Add(tbAniRotation, {"", GroupAnimation});
    Add(bStart, {"", "", 0});
    Add(bClose, {"", "", 0});

    // Choosing a preset overwrites the four threshold controls; editing them afterwards does not
    // change the selection.
    cbAniPresets.OnChange = [this] { ApplyPreset(cbAniPresets.ItemIndex()); };
    bStart.OnClick = [this] {
        goAhead_ = true;
        Close();
    };
    bClose.OnClick = [this] {
        goAhead_ = false;
        Close();
    };
}

void TfmAvi::ApplyPreset(int index) {
    struct Preset {
        bool use;
        int lock, min, max;
    };
    // The columns are: use threshold, lock frames, test threshold, forced threshold. Entry 0
    // equals the constructor's values, entry 1 is the same numbers with the threshold off, and
    // entry 2 puts both thresholds at their slider maximum of 300.
    static constexpr Preset presets[] = {{true, 10, 20, 50}, {false, 10, 20, 50}, {true, 200, 300, 300}};
    // An index of -1 (nothing selected) or any index past the table leaves the controls unchanged.
    if (index < 0 || index >= int(std::size(presets))) return;
    const Preset& p = presets[index];
    cbUseThreshold.SetChecked(p.use);
    tbLockFrame.SetPosition(p.lock);
    tbVideoMin.SetPosition(p.min);
    tbVideoMax.SetPosition(p.max);
}

// The text is parsed again on every call; width and height come from the same parse.
int TfmAvi::FrameWidth() const {
    int w = 0, h = 0;
    FrameSizeFromText(cbScreenSize.Text(), w, h);
    return w;
}

int TfmAvi::FrameHeight() const {
    int w = 0, h = 0;
    FrameSizeFromText(cbScreenSize.Text(), w, h);
    return h;
}

double TfmAvi::FramesPerSecond() const { return FrameRateFromText(cbFPS.Text()); }

TVideoSettings TfmAvi::Video() const {
    TVideoSettings v;
    v.UseThreshold = cbUseThreshold.Checked();
    v.MinChangeCellInterval = tbLockFrame.Position();
    v.MinChangeCellChange = tbVideoMin.Position();
    v.MaxChangeCellChange = tbVideoMax.Position();
    // Set only when the test slider is at its top; with the range above, that is a position of
    // 300.
    v.MinChangeAtMaximum = tbVideoMin.Position() >= tbVideoMin.Max();
    return v;
}

// Only these two controls are hidden; the video and animation groups always stay visible.
void TfmAvi::ShowAviGroup(bool visible) {
    cbScreenSize.SetVisible(visible);
    cbFPS.SetVisible(visible);
}

} // namespace tess
