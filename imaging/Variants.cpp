/*
 * Produces the numbered variants of a picture: a mirror image, quarter turns, percentage crops
 * from fixed tables and mirrored crops. ApplyVariant picks the step from the id. CropById looks
 * the percentages up in kCrops or kSideCrops and hands them to CropPercent. InsetPicture shrinks a
 * picture into a frame of the same size.
 */
#include "imaging/Variants.h"

#include "imaging/Masks.h"
#include "imaging/Resize.h"
#include "imaging/Rotate.h"

#include <cstdlib>

namespace tess {

namespace {

// Percentages of the width (left, right) or height (top, bottom) cut from each side.
struct Crop {
    int left, top, right, bottom;
};

// Ids 5..34.
constexpr Crop kCrops[30] = {
    {20, 20, 20, 20}, {0, 0, 20, 20}, {20, 0, 0, 20}, {0, 20, 20, 0}, {20, 20, 0, 0},      // 5..9
    {10, 10, 10, 10}, {0, 0, 10, 10}, {10, 0, 0, 10}, {0, 10, 10, 0}, {10, 10, 0, 0},      // 10..14
    {5, 5, 5, 5},     {0, 0, 5, 5},   {5, 0, 0, 5},   {0, 5, 5, 0},   {5, 5, 0, 0},        // 15..19
    {15, 15, 15, 15}, {0, 0, 15, 15}, {15, 0, 0, 15}, {0, 15, 15, 0}, {15, 15, 0, 0},      // 20..24
    {5, 5, 5, 10},    {10, 10, 10, 20}, {0, 5, 0, 10}, {15, 5, 15, 15}, {10, 0, 10, 5},    // 25..29
    {15, 15, 15, 25}, {10, 0, 10, 20}, {10, 0, 10, 15}, {20, 5, 20, 15}, {5, 15, 5, 10},   // 30..34
};

// Ids 135..144: left and right only.
constexpr int kSideCrops[10][2] = {{5, 5}, {8, 8}, {10, 10}, {15, 15}, {5, 10},
                                   {10, 5}, {15, 5}, {5, 15}, {10, 15}, {15, 10}};

bool TooSmall(const TFastDIB& bmp) { return bmp.Width() <= 1 || bmp.Height() <= 1; }

// Example: id 7 is kCrops[2] = {20, 0, 0, 20}, cutting 20% from the left and the bottom; ids
// outside both ranges leave the picture as it is.
void CropById(TFastDIB& bmp, int id) {
    if (TooSmall(bmp)) return;
    if (id >= 5 && id <= 34) {
        const Crop& c = kCrops[id - 5];
        CropPercent(bmp, c.left, c.top, c.right, c.bottom);
    } else if (id >= 135 && id <= 144) {
        CropPercent(bmp, kSideCrops[id - 135][0], 0, kSideCrops[id - 135][1], 0);
    }
}

void MirrorStep(TFastDIB& bmp) {
    if (!TooSmall(bmp)) bmp.Mirror();
}

} // namespace

void CropPercent(TFastDIB& bmp, int left, int top, int right, int bottom) {
    const int w = bmp.Width(), h = bmp.Height();
    if (w < 3 || h < 3) return;
    // Trunc(W - W * right / 100) in real arithmetic: 10 - 4.5 gives 5, not 10 - 4.
    auto farEdge = [](int size, int pct) {
        return int(static_cast<long double>(size) - static_cast<long double>(size) * pct / 100.0L);
    };
    // Example: w 100, left 20, right 0 gives x0 20 and x1 99, a result 79 wide.
    int x0 = left > 0 ? int(static_cast<long long>(w) * left / 100) : 0;
    int x1 = right > 0 ? farEdge(w, right) : w - 1;
    int y0 = top > 0 ? int(static_cast<long long>(h) * top / 100) : 0;
    int y1 = bottom > 0 ? farEdge(h, bottom) : h - 1;
    // A span under 2 pixels on one axis puts that axis back to its full extent instead of cutting
    // it.
    if (std::abs(x1 - x0) < 2) {
        x0 = 0;
        x1 = w - 1;
    }
    if (std::abs(y1 - y0) < 2) {
        y0 = 0;
        y1 = h - 1;
    }
    if (x0 == 0 && y0 == 0 && x1 == w - 1 && y1 == h - 1) return;
    // Percentages above 100 or crops that cross over leave nothing sensible: keep the picture.
    if (x1 <= x0 || y1 <= y0) return;
    // Keeps the source's depth, palette and resolution.
    TFastDIB out(x1 - x0, y1 - y0, bmp.Bpp());
    out.Palette = bmp.Palette;
    out.XPelsPerMeter = bmp.XPelsPerMeter;
    out.YPelsPerMeter = bmp.YPelsPerMeter;
    bmp.CopyRectTo(out, 0, 0, x0, y0, x1 - x0, y1 - y0);
    bmp = std::move(out);
}

// Exactly the ids ApplyVariant acts on; 65..134 are not variants.
bool IsKnownVariant(int id) { return (id >= 1 && id <= 64) || (id >= 135 && id <= 154); }

void ApplyVariant(TFastDIB& bmp, int id) {
    if (TooSmall(bmp)) return;
    if (id == 1) {
        MirrorStep(bmp);
    } else if (id >= 2 && id <= 4) {
        // Ids 2, 3 and 4 turn by 90, 180 and 270 degrees onto a canvas filled with the corner
        // colour.
        RotateFilled(bmp, 90.0 * (id - 1), RotateFill::Corner);
    } else if ((id >= 5 && id <= 34) || (id >= 135 && id <= 144)) {
        CropById(bmp, id);
    } else if (id >= 35 && id <= 64) {
        // The crop runs on the mirrored picture, so for id 40 (crop 10) a left percentage cuts
        // what was the right side of the original.
        MirrorStep(bmp);
        CropById(bmp, id - 30);
    } else if (id >= 145 && id <= 154) {
        MirrorStep(bmp);
        // Ids 145..154 mirror and then use the side crops of 135..144.
        CropById(bmp, id - 10);
    }
}

// The result has the input's size; the picture is shrunk to w - 2 margin by h - 2 margin and
// placed margin pixels in. A negative margin enlarges it instead, and the row and column checks
// clip its outer margin pixels.
void InsetPicture(TFastDIB& bmp, int margin) {
    const int w = bmp.Width(), h = bmp.Height();
    TFastDIB canvas(w, h, bmp.Bpp());
    canvas.Palette = bmp.Palette;
    canvas.XPelsPerMeter = bmp.XPelsPerMeter;
    canvas.YPelsPerMeter = bmp.YPelsPerMeter;
    // Any depth above 3 bits counts as colour and is copied with GetPixel/SetPixel; lower depths
    // copy palette indices.
    const bool colour = bmp.Bpp() > 3;
    // The frame is outside the shape: white on colour and grey masks, index 1 on index
    // masks (index 0 is where a tile shows), so an inset always shrinks the shape.
    if (colour) canvas.Fill(0xFFFFFF);
    else canvas.FillIndex(1);
    TFastDIB shrunk = bmp;
    ResizeSmooth(shrunk, w - 2 * margin, h - 2 * margin);
    for (int r = 0; r < shrunk.Height(); ++r) {
        const int dr = r + margin;
        if (dr < 0 || dr >= h) continue;
        for (int c = 0; c < shrunk.Width(); ++c) {
            const int dc = c + margin;
            if (dc < 0 || dc >= w) continue;
            if (colour) canvas.SetPixel(dr, dc, shrunk.GetPixel(r, c));
            else canvas.SetIndex(dr, dc, shrunk.GetIndex(r, c));
        }
    }
    bmp = std::move(canvas);
}

} // namespace tess
