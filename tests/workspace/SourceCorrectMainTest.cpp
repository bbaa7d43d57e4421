// The corrections window tied to the main window: "Correct source..." shows it with the source,
// its live preview dithers to the cell images' colours, OK sets the label, "Reset" and a new
// source switch the corrections off, and the crop hands the main window its working size.
#include "MainMosaicFixture.h"

#include "imaging/BmpCodec.h"
#include "windows/editors/EditorWindows.h"
#include "windows/main/fm_SourceCorrect.h"

#include <gtest/gtest.h>

#include <set>

namespace tess {
namespace {

TFastDIB Gradient(int w, int h) {
    TFastDIB b(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(y, x, MakePixel(x * 255 / w, y * 255 / h, 255 - x * 255 / w));
    return b;
}

std::set<std::uint32_t> Colours(const TPaintCanvas& c) { return {c.Pixels.begin(), c.Pixels.end()}; }

struct Wired {
    test::MainMosaicFixture main;
    TfmSourceCorrect corrections;
    std::string source = main.home / "src/source.bmp";
    Wired() {
        main->FormCreate();
        AttachSourceCorrectWindow(*main, corrections);
        std::filesystem::create_directories(main.home / "src");
        EXPECT_TRUE(SaveBmpFile(Gradient(400, 200), source));
        main->ChooseSource(source);
    }
    std::vector<std::string> CellImages(const std::vector<PixelColour>& colours) {
        std::vector<std::string> files;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            TFastDIB b(8, 8, 24);
            b.Fill(colours[i]);
            files.push_back(main.home / ("cells/c" + std::to_string(i) + ".bmp"));
            std::filesystem::create_directories(main.home / "cells");
            EXPECT_TRUE(SaveBmpFile(b, files.back()));
        }
        return files;
    }
};

TEST(SourceCorrectMain, TheButtonShowsTheSourceAndOkSetsTheLabel) {
    Wired w;
    EXPECT_EQ(w.corrections.FileSourceWidth(), 400);
    EXPECT_EQ(w.corrections.FileSourceHeight(), 200);
    EXPECT_FALSE(w.main->lSourceCorrection.Visible());
    EXPECT_EQ(w.main->lSourceCorrection.Caption(), "Source correction is set");
    w.main->bSourceCorrect.Click();
    ASSERT_TRUE(w.corrections.Visible());
    // The picture fills the box's width (400 x 200 → 500 x 250) and the sliders its extent.
    EXPECT_EQ(w.corrections.Fit().ScaledWidth, 500);
    EXPECT_EQ(w.corrections.Fit().ScaledHeight, 250);
    EXPECT_EQ(w.corrections.VertRS.Lower.Position(), 25);
    // Cropping to the right half makes the working source 200 x 200.
    w.corrections.HorizRS.Lower.SetPosition(250);
    EXPECT_EQ(w.main->SourceWidth(), 200);
    EXPECT_EQ(w.main->SourceHeight(), 200);
    w.corrections.bOK.Click();
    EXPECT_FALSE(w.corrections.Visible());
    EXPECT_TRUE(w.corrections.CorrectionsOn());
    EXPECT_TRUE(w.main->lSourceCorrection.Visible());

    // "Reset" switches them off and gives back the file's size.
    w.main->bReset.Click();
    EXPECT_FALSE(w.corrections.CorrectionsOn());
    EXPECT_FALSE(w.main->lSourceCorrection.Visible());
    EXPECT_EQ(w.main->SourceWidth(), 400);

    // Cancel leaves them off; a new source does too, with every control reset.
    w.main->bSourceCorrect.Click();
    w.corrections.cbGrayscale.SetChecked(true);
    w.corrections.bOK.Click();
    EXPECT_TRUE(w.main->lSourceCorrection.Visible());
    w.main->ChooseSource(w.source);
    EXPECT_FALSE(w.corrections.CorrectionsOn());
    EXPECT_FALSE(w.main->lSourceCorrection.Visible());
    EXPECT_FALSE(w.corrections.cbGrayscale.Checked());
    w.main->bSourceCorrect.Click();
    w.corrections.bCancel.Click();
    EXPECT_FALSE(w.main->lSourceCorrection.Visible());
}

TEST(SourceCorrectMain, ThePreviewDithersToTheCellImagesColours) {
    Wired w;
    const std::vector<PixelColour> palette = {0xE02020, 0x20C040, 0x2040E0, 0xF0F0F0};
    w.main->AddCellFiles(w.CellImages(palette));
    w.main->bSourceCorrect.Click();
    TPaintCanvas plain;
    w.corrections.pbPreview.Paint(plain);
    EXPECT_GT(Colours(plain).size(), 100u);
    w.corrections.rbDither[2].SetChecked(true); // Floyd Steinberg
    TPaintCanvas dithered;
    w.corrections.pbPreview.Paint(dithered);
    // Only the cell images' colours (near them: the palette is built by the quantiser) and
    // the box's white margin are left.
    const std::set<std::uint32_t> left = Colours(dithered);
    EXPECT_LE(left.size(), palette.size() + 1);
    EXPECT_GE(left.size(), 3u);
    ASSERT_TRUE(w.corrections.PaletteBuilt());
    // A changed cell image list builds the palette anew.
    w.main->AddCellFiles(w.CellImages({0x101010, 0x808080, 0xFFFF00, 0x00FFFF, 0xFF00FF}));
    w.main->CellListChanged().Emit();
    EXPECT_FALSE(w.corrections.PaletteBuilt());
}

} // namespace
} // namespace tess
