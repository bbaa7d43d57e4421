// The window "Animation options": the movie's frame size and rate, how firmly cells keep their
// image from frame to frame, and the drift of the cell gap and rotation. The movie window shows
// it before a sequence starts; "Start" closes it with a go-ahead, "Close" without.
#pragma once

#include "outputs/AviWriter.h"
#include "ui/Form.h"
#include "windows/main/MosaicDerivation.h"

namespace tess {

class TfmAvi : public TForm {
public:
    TfmAvi();

    static constexpr const char* GroupAvi = "AVI Movie properties";
    static constexpr const char* GroupVideo = "Video options";
    static constexpr const char* GroupAnimation = "Animation";

    TComboBox cbScreenSize{"cbScreenSize"};
    TComboBox cbFPS{"cbFPS"};
    TComboBox cbAniPresets{"cbAniPresets"};
    TCheckBox cbUseThreshold{"cbUseThreshold"};
    TTrackBar tbLockFrame{"tbLockFrame"};
    TTrackBar tbVideoMin{"tbVideoMin"};
    TTrackBar tbVideoMax{"tbVideoMax"};
    TTrackBar tbAniGap{"tbAniGap"};
    TTrackBar tbAniRotation{"tbAniRotation"};
    TCheckBox cbAutoresizeVideo{"cbAutoresizeVideo"};
    TButton bStart{"bStart"};
    TButton bClose{"bClose"};

    // The frame size and rate as chosen (1920 x 1080 and 25 when the texts do not read).
    int FrameWidth() const;
    int FrameHeight() const;
    double FramesPerSecond() const;
    // The engine's video settings (without the movie window's two boxes).
    TVideoSettings Video() const;
    int GapStep() const { return tbAniGap.Position(); }
    int RotationStep() const { return tbAniRotation.Position(); }
    bool Autoresize() const { return cbAutoresizeVideo.Checked(); }

    // The "AVI Movie properties" group is shown only for AVI output.
    void ShowAviGroup(bool visible);
    // Whether the window was closed with "Start".
    bool GoAhead() const { return goAhead_; }

    // Applies a preset by its index in cbAniPresets.
    void ApplyPreset(int index);

protected:
    void FormShow() override { goAhead_ = false; }

private:
    bool goAhead_ = false;
};

} // namespace tess
