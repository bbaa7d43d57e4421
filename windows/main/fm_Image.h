// The small borderless window that shows the picture of an undo or redo step while the pointer
// rests on the Undo or Redo button. It hides itself when the pointer moves onto it, when it is
// clicked and ten seconds after it was shown.
#pragma once

#include "imaging/FastDIB.h"
#include "ui/Form.h"

#include <string>

namespace tess {

class TfmImage : public TForm {
public:
    static constexpr int kFrame = 3;                 // pixels of frame around the picture
    static constexpr std::uint32_t kFrameColour = 0x808080; // the system's grey text colour
    static constexpr int kHideAfterMs = 10000;

    TfmImage();

    // The picture inside the frame; its size is the picture's.
    TPaintBox Image1{"Image1"};
    // Hides the window some time after it was shown.
    TTimer Timer1{"Timer1"};

    // Loads a picture file into Image1. False (the old picture stays) when it cannot be read.
    bool LoadPicture(const std::string& file, std::string* why = nullptr);
    void SetPicture(const TFastDIB& picture);
    const TFastDIB& Picture() const { return picture_; }

    // Where the window stands on the screen and its outer size (the picture and its frame).
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return picture_.Width() + 2 * kFrame; }
    int Height() const { return picture_.Height() + 2 * kFrame; }
    // Places the window below the anchor (a pointer's screen position) and shows it in front.
    void ShowAt(int anchorX, int anchorY);
    // Raised when the window's place or size changes (views move their window).
    TSignal& Placed() { return placed_; }

    // The pointer moved over the window or its picture; the window or its picture was clicked.
    void PointerMoved() { Close(); }
    void Clicked() { Close(); }

    // The window with its frame as it is drawn (tests and views).
    TPaintCanvas Canvas() const;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    TFastDIB picture_;
    int left_ = 0;
    int top_ = 0;
    TSignal placed_;
};

} // namespace tess
