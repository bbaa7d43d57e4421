/*
 * Shows one picture in a framed window that closes itself. Loading or setting a picture resizes
 * the paint box, repaints it and raises the placed signal. ShowAt positions the window below an
 * anchor point and shows it. A one-shot timer closes the window after kHideAfterMs; FormShow
 * starts that timer and FormClose stops it, so each showing gets its own countdown.
 */
#include "windows/main/fm_Image.h"

#include "imaging/ImageRead.h"
#include "windows/PaintBitmap.h"

namespace tess {

TfmImage::TfmImage() : TForm("fmImage") {
    SetCaption("Undo/Redo");
    Add(Image1);
    // Until a picture is set, the box is 1 by 1 pixel; SetPicture gives it the picture's size.
    Image1.SetSize(1, 1);
    Image1.OnPaint = [this](TPaintCanvas& canvas) {
        if (picture_.Empty()) return;
        canvas.StretchDraw(CanvasOfBitmap(picture_), 0, 0, canvas.Width, canvas.Height);
    };
    Image1.OnMouseMove = [this](int, int) { PointerMoved(); };
    Image1.OnMouseDown = [this](TMouseButton, int, int) { Clicked(); };
    Timer1.SetInterval(kHideAfterMs);
    Timer1.SetEnabled(false);
    Timer1.OnTimer = [this] {
        // Disabled before closing, so the timer fires once per showing and not every interval.
        Timer1.SetEnabled(false);
        Close();
    };
    AddTimer(Timer1);
}

bool TfmImage::LoadPicture(const std::string& file, std::string* why) {
    TFastDIB picture;
    // A file that reads but yields an empty picture also fails, so the previous picture stays in
    // place.
    if (!TryReadImage(file, picture, why) || picture.Empty()) return false;
    SetPicture(picture);
    return true;
}

void TfmImage::SetPicture(const TFastDIB& picture) {
    picture_ = picture;
    Image1.SetSize(picture_.Width(), picture_.Height());
    Image1.Invalidate();
    placed_.Emit();
}

void TfmImage::ShowAt(int anchorX, int anchorY) {
    // Example: an anchor at (200, 100) gives left 150 and top 105, just below and left of the
    // pointer.
    left_ = anchorX - 50;
    top_ = anchorY + 5;
    placed_.Emit();
    if (Visible()) {
        Timer1.SetEnabled(false); // shown again: the ten seconds start anew
        Timer1.SetEnabled(true);
    }
    Show();
}

TPaintCanvas TfmImage::Canvas() const {
    TPaintCanvas canvas;
    canvas.Resize(Width(), Height(), kFrameColour);
    if (!picture_.Empty()) {
        const TPaintCanvas inner = CanvasOfBitmap(picture_);
        canvas.StretchDraw(inner, kFrame, kFrame, kFrame + picture_.Width(), kFrame + picture_.Height());
    }
    return canvas;
}

void TfmImage::FormShow() { Timer1.SetEnabled(true); }

void TfmImage::FormClose() { Timer1.SetEnabled(false); }

} // namespace tess
