// The corrections window as a model: presets, reset, OK and Cancel, the crop sliders and the
// working size they give, the arrow keys, and the two operations a render calls.
#include "TestHome.h"

#include "engine/source/SourceCorrection.h"
#include "imaging/ImageWrite.h"
#include "windows/main/fm_SourceCorrect.h"

#include "engine/RenderContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tess {
namespace {

// Rows are addressed from the bottom (row h - 1 - y), so y counts from the top, as At reads them;
// red rises with x and green with y, and for w = 400, x = 399 gives red 399 * 255 / 400 = 253.
TFastDIB Gradient(int w, int h) {
    TFastDIB b(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(h - 1 - y, x, MakePixel(x * 255 / w, y * 255 / h, (x + y) % 256));
    return b;
}

PixelColour At(const TFastDIB& b, int x, int y) { return b.GetPixel(b.Height() - 1 - y, x); }

// Holds a corrections window plus what its callbacks return or record, so tests can change files
// and grid and read back sizes and busy.
struct Window {
    std::vector<std::string> files;
    std::pair<int, int> grid{50, 40};
    std::vector<std::pair<int, int>> sizes;
    std::vector<bool> busy;
    // Declared after the members the callbacks use, so those already exist if the form calls back
    // while it is being built.
    TfmSourceCorrect form{MakeEnv()};

    // The callbacks read the members at call time, so a later change to files reaches the window
    // without rebuilding it.
    TSourceCorrectEnvironment MakeEnv() {
        TSourceCorrectEnvironment env;
        env.CellImageFiles = [this] { return files; };
        env.CellGrid = [this] { return grid; };
        env.WorkingSizeChanged = [this](int w, int h) { sizes.emplace_back(w, h); };
        env.Busy = [this](bool on) { busy.push_back(on); };
        return env;
    }
    // A 2000 x 1000 source whose preview is 400 x 200.
    void ShowSource() {
        form.SetFileSourceSize(2000, 1000);
        form.SetSourcePreview(Gradient(400, 200));
        form.Show();
    }
};

// Every correction starts neutral and switched off, and the listed controls must be found under
// these exact names.
TEST(SourceCorrectWindow, StartsNeutralAndOff) {
    Window w;
    EXPECT_EQ(w.form.Caption(), "Correct source image");
    EXPECT_FALSE(w.form.CorrectionsOn());
    EXPECT_EQ(w.form.Adjustments(), TSourceAdjustments{});
    EXPECT_EQ(w.form.DitherIndex(), 0);
    EXPECT_EQ(w.form.rbDither[8].Caption(), "Experimental (ao1)");
    EXPECT_EQ(w.form.tbGamma.Min(), 50);
    EXPECT_EQ(w.form.tbGamma.Max(), 150);
    EXPECT_EQ(w.form.TrackBarSharpen.Max(), 2);
    for (const char* name : {"HorizRSMin", "HorizRSMax", "VertRSMin", "VertRSMax", "tbgreen", "tbblue", "cbProcessing",
                             "rbDither0", "rbDither8", "cbFlip"})
        EXPECT_NE(w.form.FindControl(name), nullptr) << name;
}

// Items 1 to 4 are presets: each clears the grayscale, flip and negative boxes, zeroes red and
// blue and sets the five sliders from its row, so item 3 gives sharpen 1, saturation 20, contrast
// 20, brightness 10 and gamma 110.
TEST(SourceCorrectWindow, PresetsSetTheSliders) {
    struct Case {
        int item;
        int sharpen, saturation, contrast, brightness, gamma;
    } cases[] = {
        {1, 0, 0, 0, 0, 100}, {2, 1, 5, 5, 0, 105}, {3, 1, 20, 20, 10, 110}, {4, 1, 50, 50, 20, 115}};
    for (const Case& c : cases) {
        Window w;
        w.form.cbGrayscale.SetChecked(true);
        w.form.cbFlip.SetChecked(true);
        w.form.tbRed.SetPosition(40);
        w.form.tbblue.SetPosition(-4);
        w.form.SetDitherIndex(3);
        w.form.cbProcessing.SetItemIndex(c.item);
        const TSourceAdjustments a = w.form.Adjustments();
        EXPECT_FALSE(a.Grayscale || a.Negative || a.Flip) << c.item;
        EXPECT_EQ(a.Sharpen, c.sharpen) << c.item;
        EXPECT_EQ(a.Saturation, c.saturation) << c.item;
        EXPECT_EQ(a.Contrast, c.contrast) << c.item;
        EXPECT_EQ(a.Brightness, c.brightness) << c.item;
        EXPECT_EQ(a.Gamma, c.gamma) << c.item;
        EXPECT_EQ(a.Red, 0);
        EXPECT_EQ(a.Blue, 0);
        // Only "Clear" takes the dithering away.
        EXPECT_EQ(w.form.DitherIndex(), c.item == 1 ? 0 : 3) << c.item;
    }
}

// Item 0 unticks the boxes but leaves the sliders alone: contrast keeps the 12 set after preset 2,
// and gamma keeps that preset's 105.
TEST(SourceCorrectWindow, EmptyPresetOnlyClearsTheCheckBoxes) {
    Window w;
    w.form.cbNegative.SetChecked(true);
    w.form.tbContrast.SetPosition(12);
    w.form.cbProcessing.SetItemIndex(2);
    w.form.tbContrast.SetPosition(12);
    w.form.cbNegative.SetChecked(true);
    w.form.cbProcessing.SetItemIndex(0);
    EXPECT_FALSE(w.form.cbNegative.Checked());
    EXPECT_EQ(w.form.tbContrast.Position(), 12);
    EXPECT_EQ(w.form.tbGamma.Position(), 105);
}

// The render context sees the window only after OK; Cancel withdraws it, and NewSource switches
// the corrections off, returns every adjustment to neutral and flags the crop for
// re-initialisation.
TEST(SourceCorrectWindow, OkSwitchesOnCancelAndNewSourceSwitchOff) {
    Window w;
    TRenderContext render; // what a render of the main window is given
    render.SourceCorrection = &w.form;
    w.ShowSource();
    EXPECT_EQ(render.ActiveSourceCorrection(), nullptr);
    w.form.bOK.Click();
    EXPECT_FALSE(w.form.Visible());
    EXPECT_EQ(render.ActiveSourceCorrection(), &w.form);

    w.form.Show();
    w.form.bCancel.Click();
    EXPECT_EQ(render.ActiveSourceCorrection(), nullptr);

    w.form.Show();
    w.form.bOK.Click();
    w.form.tbSaturation.SetPosition(77);
    w.form.SetDitherIndex(2);
    w.form.NewSource();
    EXPECT_FALSE(w.form.CorrectionsOn());
    EXPECT_EQ(w.form.Adjustments(), TSourceAdjustments{});
    EXPECT_TRUE(w.form.ReinitCrop);
}

// The working source size follows the sliders: a 2000 x 1000 source shown at 500 x 250
// below a 25-pixel offset, the vertical range moved to 25..150.
TEST(SourceCorrectWindow, SlidersGiveTheWorkingSize) {
    Window w;
    w.ShowSource();
    EXPECT_EQ(w.form.Fit().ScaledWidth, 500);
    EXPECT_EQ(w.form.Fit().ScaledHeight, 250);
    EXPECT_EQ(w.form.Fit().OffsetY, 25);
    EXPECT_EQ(w.form.VertRS.Lower.Position(), 25);
    EXPECT_EQ(w.form.VertRS.Upper.Position(), 275);
    ASSERT_FALSE(w.sizes.empty());
    EXPECT_EQ(w.sizes.back(), std::make_pair(2000, 1000));

    // 125 of the 250 drawn units now lie between the ends, half of the 1000-pixel height, so the
    // size reported becomes 2000 x 500.
    w.form.VertRS.Upper.SetPosition(150);
    EXPECT_EQ(w.sizes.back(), std::make_pair(2000, 500));

    TFastDIB bmp = Gradient(1000, 500);
    const TFastDIB original = bmp;
    // The crop is a fraction of whatever bitmap is passed: the same half of 1000 x 500 leaves 1000
    // x 250.
    w.form.ApplyCrop(bmp);
    ASSERT_EQ(bmp.Width(), 1000);
    ASSERT_EQ(bmp.Height(), 250);
    // The bottom-right pixel matches the original at the same coordinates, so the kept rows begin
    // at the top.
    EXPECT_EQ(At(bmp, 999, 249), At(original, 999, 249));

    // The lower end cannot pass the upper one.
    w.form.VertRS.Lower.SetPosition(200);
    EXPECT_EQ(w.form.VertRS.Upper.Position(), 200);
}

// A project sets the slider positions and switches the corrections on; the window is never shown.
TEST(SourceCorrectWindow, CorrectionsFromAProjectApplyWithoutShowingTheWindow) {
    Window w;
    w.form.SetFileSourceSize(2000, 1000);
    w.form.SetSourcePreview(Gradient(400, 200));
    w.form.HorizRS.Set(0, 500);
    w.form.VertRS.Set(25, 150);
    // Cleared by hand here; NewSource sets it, and the window is never shown.
    w.form.ReinitCrop = false;
    w.form.SetCorrectionsOn(true);
    // 25..150 spans 125 of the 250 units the height is drawn at, which is half of 1000.
    EXPECT_EQ(w.form.WorkingRegion().Height, 500);
    TFastDIB bmp = Gradient(2000, 1000);
    w.form.ApplyCrop(bmp);
    EXPECT_EQ(bmp.Width(), 2000);
    EXPECT_EQ(bmp.Height(), 500);
}

// An arrow key moves both ends of one range by one unit; Up takes 25..275 to 24..274, and a range
// already at its limit stays put.
TEST(SourceCorrectWindow, ArrowKeysMoveTheRanges) {
    Window w;
    w.ShowSource();
    w.form.HorizRS.Set(100, 300);
    w.form.KeyDown(TfmSourceCorrect::TArrowKey::Right);
    EXPECT_EQ(w.form.HorizRS.Lower.Position(), 101);
    EXPECT_EQ(w.form.HorizRS.Upper.Position(), 301);
    w.form.KeyDown(TfmSourceCorrect::TArrowKey::Up);
    EXPECT_EQ(w.form.VertRS.Lower.Position(), 24);
    EXPECT_EQ(w.form.VertRS.Upper.Position(), 274);
    w.form.HorizRS.Set(0, 500);
    w.form.KeyDown(TfmSourceCorrect::TArrowKey::Left); // already at the end
    EXPECT_EQ(w.form.HorizRS.Lower.Position(), 0);
}

// Reset clears the processing choice to no item and opens the crop over the whole drawn area:
// 0..500 across, and down from the 25-pixel offset.
TEST(SourceCorrectWindow, ResetPutsEverythingBack) {
    Window w;
    w.ShowSource();
    w.form.cbProcessing.SetItemIndex(4);
    w.form.cbFlip.SetChecked(true);
    w.form.tbgreen.SetPosition(9);
    w.form.SetDitherIndex(5);
    w.form.HorizRS.Set(10, 20);
    w.form.bResetAll.Click();
    EXPECT_EQ(w.form.Adjustments(), TSourceAdjustments{});
    EXPECT_EQ(w.form.cbProcessing.ItemIndex(), -1);
    EXPECT_EQ(w.form.HorizRS.Lower.Position(), 0);
    EXPECT_EQ(w.form.HorizRS.Upper.Position(), 500);
    EXPECT_EQ(w.form.VertRS.Lower.Position(), 25);

    // A picture below 2 x 2 opens the sliders fully.
    w.form.SetFileSourceSize(1, 1);
    w.form.SetSourcePreview(Gradient(1, 1));
    w.form.Close();
    w.form.Show();
    w.form.bResetAll.Click();
    // With a 1 x 1 source the vertical range spans the full 0..300 with no offset.
    EXPECT_EQ(w.form.VertRS.Lower.Position(), 0);
    EXPECT_EQ(w.form.VertRS.Upper.Position(), 300);
}

// "Floyd Steinberg" in a render with 50 x 40 cells: blocks of one cell-image colour.
TEST(SourceCorrectWindow, RenderDitheringUsesTheCellImageColours) {
    test::TempHome home;
    Window w;
    const PixelColour colours[] = {MakePixel(200, 40, 40), MakePixel(40, 180, 60), MakePixel(30, 30, 160),
                                   MakePixel(230, 230, 210), MakePixel(20, 20, 20)};
    // Five flat-coloured 8 x 8 cell images become the dithering palette.
    for (int i = 0; i < 5; ++i) {
        TFastDIB cell(8, 8, 24);
        cell.Fill(colours[i]);
        const char* names[] = {"c0.bmp", "c1.bmp", "c2.bmp", "c3.bmp", "c4.bmp"};
        w.files.push_back(home / names[i]);
        ASSERT_TRUE(WriteImageFileInBands(cell, w.files.back(), 8));
    }
    w.form.SetDitherIndex(2);
    TFastDIB bmp = Gradient(500, 400);
    w.form.ApplyAdjustments(bmp, 1);
    ASSERT_TRUE(w.form.PaletteBuilt());
    EXPECT_EQ(w.form.DitherPalette().size(), 5u);
    ASSERT_EQ(bmp.Width(), 500);
    std::set<PixelColour> used;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 500; ++x) {
            const PixelColour p = At(bmp, x, y);
            ASSERT_NE(std::find(std::begin(colours), std::end(colours), p), std::end(colours));
            // The 50 x 40 grid over 500 x 400 pixels gives 10 x 10 blocks, so each pixel must
            // equal its block's top-left one; for (37, 12) that is (30, 10).
            ASSERT_EQ(p, At(bmp, x - x % 10, y - y % 10)) << x << "," << y;
            used.insert(p);
        }
    EXPECT_GT(used.size(), 2u);
    // Busy is reported on, then off, once around the call.
    EXPECT_EQ(w.busy, (std::vector<bool>{true, false}));

    // The palette follows the cell image list.
    w.files.pop_back();
    TFastDIB again = Gradient(50, 40);
    w.form.ApplyAdjustments(again, 1);
    // The list is read again through the callback, now holding four files.
    EXPECT_EQ(w.form.DitherPalette().size(), 4u);
}

// An ApplyAdjustments call arriving from the Busy callback while another one runs leaves its
// bitmap untouched; once the outer call ends, the guard is released.
TEST(SourceCorrectWindow, AdjustmentsIgnoreACallWhileAtWork) {
    Window w;
    w.form.cbNegative.SetChecked(true);
    TFastDIB inner = Gradient(4, 4);
    const TFastDIB innerBefore = inner;
    TSourceCorrectEnvironment env;
    TfmSourceCorrect* self = nullptr;
    env.Busy = [&](bool on) {
        if (on) self->ApplyAdjustments(inner, 0); // arrives while the first call runs
    };
    // self is set right after construction; the callback uses it only once ApplyAdjustments
    // reports busy.
    TfmSourceCorrect form(env);
    self = &form;
    form.cbNegative.SetChecked(true);
    TFastDIB outer = Gradient(4, 4);
    form.ApplyAdjustments(outer, 0);
    EXPECT_TRUE(inner == innerBefore);
    // XOR with 0xFFFFFF inverts all three channels, as the negative box does.
    EXPECT_EQ(At(outer, 1, 1), At(innerBefore, 1, 1) ^ 0xFFFFFF);
    form.ApplyAdjustments(inner, 0); // the guard is released afterwards
    EXPECT_FALSE(inner == innerBefore);
}

// The crop is drawn centred: 100 x 50 on 500 x 300 lands at ((500 - 100) / 2, (300 - 50) / 2) =
// (200, 125), with white outside it.
TEST(SourceCorrectWindow, PreviewShowsTheCorrectedCropCentred) {
    Window w;
    w.ShowSource();
    w.form.HorizRS.Set(100, 200);
    w.form.VertRS.Set(50, 100);
    w.form.cbNegative.SetChecked(true);
    TPaintCanvas canvas;
    canvas.Resize(500, 300);
    w.form.pbPreview.Paint(canvas);
    // The 100 x 50 crop sits at (200, 125); its first pixel is preview pixel (100, 25) inverted.
    EXPECT_EQ(canvas.Pixel(200, 125), At(w.form.Preview(), 100, 25) ^ 0xFFFFFF);
    EXPECT_EQ(canvas.Pixel(199, 125), 0xFFFFFFu);
    // Its last pixel lies 99 and 49 beyond the first on the canvas and in the preview alike, so
    // the crop is drawn unscaled.
    EXPECT_EQ(canvas.Pixel(299, 174), At(w.form.Preview(), 199, 74) ^ 0xFFFFFF);
}

} // namespace
} // namespace tess
