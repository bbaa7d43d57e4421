// The size calculator: units and lengths, the physical and the paper page, what OK hands on.
#include "tiles/SizeCalc.h"
#include "windows/tools/fm_Calculator.h"
#include "workspace/Language.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tess {
namespace {

using ::testing::ElementsAre;
using K = TScriptedDialogs::Kind;

// ReadUnitCode gives -1 when no unit word is found; ReadLength returns millimetres with 300 as
// pixels per inch, so "300 pixels" is one inch, 25.4 mm.
TEST(SizeCalc, UnitCodesAndLengths) {
    struct Case {
        const char* text;
        int unit;
        double mm;
    } cases[] = {
        {"10 cm", kUnitCm, 100},
        // "in" is tested first: a length read with its list's caption behind it takes the
        // list's inch unless typing the unit switched the list (the window does that).
        {"10 cm inch", kUnitInch, 254},
        {"10 cm cm", kUnitCm, 100},
        {"3/8'' (3/8 inch)", kUnitInch, 9.525},
        {"1/8''", kUnitInch, 3.175},
        {"2 ft", kUnitFoot, 609.6},
        {"1 yard", kUnitYard, 914.4},
        {"2 m", kUnitM, 2000},
        {"5 mm", kUnitMm, 5},
        {"1 234", -1, 1234},
        {"1 1/2", -1, 1.5}, // a mixed number
        {"12 3/8 inch", kUnitInch, 12.375 * 25.4},
        {"2,5 cm", kUnitCm, 25},
        {"no gap", -1, 0},
        {"abc", -1, 0},
        {"", -1, 0},
        {"300 pixels", kUnitPixels, 25.4},
        {"300 dpi", kUnitDpi, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadUnitCode(c.text), c.unit);
        // A space groups thousands ("1 234") and a comma is a decimal mark ("2,5 cm" is 25 mm); 12
        // 3/8 inch is 12.375 x 25.4 = 314.325 mm.
        EXPECT_NEAR(ReadLength(c.text, 300), c.mm, 1e-9);
    }
    // A unit word counts only when something precedes it; a leading underscore is enough.
    EXPECT_EQ(ReadUnitCode("inch"), -1); // a word at the very start does not count
    EXPECT_EQ(ReadUnitCode("_inch"), kUnitInch);
    EXPECT_EQ(ReadUnitCode("_m"), kUnitM);
}

TEST(SizeCalc, PapersAndRecommendedResolutions) {
    EXPECT_EQ(PaperSize("A1 - portrait"), std::make_pair(594.0, 840.0));
    EXPECT_EQ(PaperSize("A0 - landscape"), std::make_pair(840.0, 1188.0));
    EXPECT_EQ(PaperSize("2A0 - portrait"), std::make_pair(1189.0, 1682.0));
    EXPECT_EQ(PaperSize("Custom size"), std::make_pair(432.0, 279.0));
    // An unknown paper name gives an empty result rather than a size.
    EXPECT_FALSE(PaperSize("Napkin"));
    struct {
        double inches;
        int dpi;
    } cases[] = {{36, 300}, {36.01, 200}, {40, 200}, {72, 200}, {100, 150}, {300, 100}, {500, 75}, {800, 50}, {801, 25}};
    for (auto c : cases) EXPECT_EQ(RecommendDpi(c.inches), c.dpi) << c.inches;
}

class Calculator : public ::testing::Test {
protected:
    Calculator() {
        // The callback is set before Show so every OK that applies is recorded in applied_.
        form_.OnApply = [this](const TCalculatorResult& r) { applied_.push_back(r); };
        form_.Show();
    }
    // Declared before form_, so it is built first and the form receives a live reference.
    TScriptedDialogs dialogs_;
    TfmCalculator form_{dialogs_};
    std::vector<TCalculatorResult> applied_;
};

TEST_F(Calculator, PhysicalPageCountsTilesFromTheSizeAndBack) {
    form_.ShowPage(false);
    form_.cbPresets.SetItemIndex(0); // 3/8" tiles, 1/8" grout
    EXPECT_EQ(form_.cbTile.Text(), "3/8'' (3/8 inch)");
    form_.eWidth.SetText("10.2");
    form_.eHeight.SetText("20.2");
    struct {
        int mode;
        const char* total;
    } modes[] = {{0, "800"}, {1, "400"}, {2, "314"}};
    // Clearing the counts each pass makes them come from the size again, giving 20 rows and 40
    // columns in every mode; only the total changes, with mode 0 giving 20 x 40 = 800.
    for (auto m : modes) {
        form_.rgType.SetItemIndex(m.mode);
        form_.bClearCount.Click();
        EXPECT_EQ(form_.eRow.Text(), "20");
        EXPECT_EQ(form_.eCol.Text(), "40");
        EXPECT_EQ(form_.eTotal.Text(), m.total);
    }
    // Counts with empty sizes give the size in the mosaic's unit.
    form_.rgType.SetItemIndex(0);
    // With the counts kept and the sizes cleared, the sizes come back from the counts.
    form_.bClearSize.Click();
    EXPECT_EQ(form_.eWidth.Text(), "10.00");
    EXPECT_EQ(form_.eHeight.Text(), "20.00");
    // Both given: the user must clear one.
    form_.bTiles.Click();
    EXPECT_THAT(dialogs_.Texts(K::Information), ElementsAre("Please clear mosaic size or tiles count"));

    // The queued yes answers the question OK asks; the result carries eRow as CountX and eCol as
    // CountY, and the physical page hands on no resolution (-1).
    dialogs_.YesNoAnswers = {true};
    form_.bOK.Click();
    ASSERT_EQ(applied_.size(), 1u);
    EXPECT_EQ(applied_[0].CountX, "20");
    EXPECT_EQ(applied_[0].CountY, "40");
    EXPECT_EQ(applied_[0].ResolutionIndex, -1);
    EXPECT_FALSE(form_.Visible());
}

TEST_F(Calculator, PhysicalPageMessages) {
    struct Case {
        const char *tile, *w, *h, *r, *c;
        K kind;
        const char* message;
    } cases[] = {
        {"", "10", "10", "", "", K::Error, "Please set tile size"},
        {"1 cm", "", "", "", "", K::Error, "Please set mosaic size or tiles count"},
        {"1 cm", "", "", "20", "", K::Error, "Please set tiles count"},
        {"1 cm", "10", "", "", "", K::Error, "Please set mosaic size"},
        {"1 cm", "10", "10", "5", "5", K::Information, "Please clear mosaic size or tiles count"},
    };
    // Clearing the log per case lets ElementsAre demand exactly one message of the expected kind.
    for (const Case& c : cases) {
        dialogs_.Log.clear();
        form_.cbTile.SetText(c.tile);
        form_.eWidth.SetText(c.w);
        form_.eHeight.SetText(c.h);
        form_.eRow.SetText(c.r);
        form_.eCol.SetText(c.c);
        form_.CalculatePhysical();
        EXPECT_THAT(dialogs_.Texts(c.kind), ElementsAre(c.message)) << c.message;
    }
    // The fields still hold the last case, which would raise the information message; with
    // Messages off nothing is logged.
    form_.Messages = false;
    dialogs_.Log.clear();
    form_.CalculatePhysical();
    EXPECT_TRUE(dialogs_.Log.empty());
}

// Typing a unit into a length switches its own unit list and the partner list, here cbMeasure1 and
// cbMeasure2.
TEST_F(Calculator, TypingAUnitSwitchesTheListAndItsPartner) {
    form_.eWidth.SetText("30 cm");
    EXPECT_EQ(form_.cbMeasure1.SelectedText(), "cm");
    EXPECT_EQ(form_.cbMeasure2.SelectedText(), "cm");
    form_.cbTileHeight2.SetText("12 pixels");
    EXPECT_EQ(form_.cbMeasure7.SelectedText(), "pixels");
}

// At 300 DPI a 5 mm cell is 59.06 pixels, kept as 59; 40 x 59 = 2 360 and 60 x 59 = 3 540, and 2
// 360 x 3 540 x 3 bytes is 25 063 200 bytes, shown as 23.9 MB.
TEST_F(Calculator, PaperPageCellsPixelsAndFileSize) {
    form_.ShowPage(true);
    form_.SwitchPaperUnits(kUnitCm);
    form_.eWidth2.SetText("20");
    form_.eHeight2.SetText("30");
    form_.cbTileWidth2.SetText("5 mm");
    form_.cbTileHeight2.SetText("5 mm");
    form_.bTiles.Click();
    EXPECT_EQ(form_.eRow2.Text(), "40");
    EXPECT_EQ(form_.eCol2.Text(), "60");
    EXPECT_EQ(form_.eTotal2.Caption(), "2 400");
    EXPECT_EQ(form_.lCellWidth.Caption(), "59 pixels");
    EXPECT_EQ(form_.lPixelW.Caption(), "2 360 pixels");
    EXPECT_EQ(form_.lPixelH.Caption(), "3 540 pixels");
    EXPECT_EQ(form_.lFileSize.Caption(), "23.9 MB");
    EXPECT_EQ(form_.FileSizeColor(), 0x008000u);
    EXPECT_FALSE(form_.lDPIe.Visible());

    dialogs_.YesNoAnswers = {true};
    form_.bOK.Click();
    ASSERT_EQ(applied_.size(), 1u);
    EXPECT_EQ(applied_[0].CellWidth, 59);
    EXPECT_EQ(applied_[0].CellHeight, 59);
    EXPECT_EQ(applied_[0].ResolutionIndex, 6);
}

// With the source aspect not fixed, the preset's full size is used; fixed at 1.0, A4 portrait is
// cut to a 210 square.
TEST_F(Calculator, PaperPresetsFollowOrientationAndSourceAspect) {
    form_.ShowPage(true);
    form_.SwitchPaperUnits(kUnitMm);
    form_.cbFixSource2.SetChecked(false);
    form_.cbPredefPaperSize.SetItemIndex(3); // A4 - landscape
    EXPECT_EQ(form_.eWidth2.Text(), "297.00");
    EXPECT_EQ(form_.eHeight2.Text(), "210.00");
    form_.cbFixSource2.SetChecked(true);
    form_.SetSourceAspect(1.0);
    form_.cbPredefPaperSize.SetItemIndex(2); // A4 - portrait, cut square
    form_.ChoosePaper(3);
    EXPECT_EQ(form_.eWidth2.Text(), "210.00");
    EXPECT_EQ(form_.eHeight2.Text(), "210.00");
    form_.SetSourceAspect(0);
    // With aspect 0, item 30 asks for any size and fills 279 x 432, the custom size's pair in the
    // other order.
    form_.cbPredefPaperSize.SetItemIndex(30);
    EXPECT_THAT(dialogs_.Texts(K::Information), ElementsAre("Enter any paper size"));
    EXPECT_EQ(form_.eWidth2.Text(), "279.00");
    EXPECT_EQ(form_.eHeight2.Text(), "432.00");
}

TEST_F(Calculator, RecommendDpiAndBigFiles) {
    form_.ShowPage(true);
    form_.SwitchPaperUnits(kUnitInch);
    form_.eWidth2.SetText("40");
    form_.eHeight2.SetText("30");
    // 40 x 30 inches gives 200 DPI; changing only the width to 36 gives 300, matching
    // RecommendDpi(36).
    form_.bRecommendDPI.Click();
    EXPECT_EQ(form_.cbSelectDPI.SelectedText(), "200 DPI");
    form_.eWidth2.SetText("36");
    form_.bRecommendDPI.Click();
    EXPECT_EQ(form_.cbSelectDPI.SelectedText(), "300 DPI");

    // 100 × 100 inch at 1200 DPI is far too big to write.
    form_.eWidth2.SetText("100");
    form_.eHeight2.SetText("100");
    form_.cbTileWidth2.SetText("1");
    form_.cbTileHeight2.SetText("1");
    form_.cbSelectDPI.SetText("1200 DPI");
    EXPECT_TRUE(form_.lDPIe.Visible());
    EXPECT_EQ(form_.FileSizeColor(), 0xFF0000u);
    form_.bOK.Click();
    EXPECT_THAT(dialogs_.Texts(K::Error), ElementsAre("Please correct parameters, result file is too big."));
    EXPECT_TRUE(form_.Visible());
}

TEST_F(Calculator, UnitSwitchRewritesTheLengthsAndAspectIsKeptOnLeavingAnEdit) {
    form_.ShowPage(true);
    form_.SwitchPaperUnits(kUnitCm);
    form_.eWidth2.SetText("25.4");
    form_.eHeight2.SetText("50.8");
    // 25.4 cm and 50.8 cm become 10 and 20 inches, and 10 inches at 300 DPI become 3 000 pixels.
    form_.SwitchPaperUnits(kUnitInch);
    EXPECT_EQ(form_.eWidth2.Text(), "10.00");
    EXPECT_EQ(form_.eHeight2.Text(), "20.00");
    form_.SwitchPaperUnits(kUnitPixels); // at 300 DPI
    EXPECT_EQ(form_.eWidth2.Text(), "3 000");

    form_.SwitchPaperUnits(kUnitCm);
    form_.SetSourceAspect(1.5);
    form_.eWidth2.SetText("30");
    // Leaving an edit applies the source aspect 1.5: width 30 gives height 30 / 1.5 = 20, and
    // height 10 gives width 10 x 1.5 = 15.
    form_.ExitSize(form_.eWidth2);
    EXPECT_EQ(form_.eHeight2.Text(), "20.00");
    form_.eHeight.SetText("10");
    form_.ExitSize(form_.eHeight);
    EXPECT_EQ(form_.eWidth.Text(), "15.00");
}

// The lists of units, resolutions and paper sizes show German words; the lengths, the
// recommended resolution and the paper sizes come out as they do in English.
TEST_F(Calculator, InGermanThePaperPageComputesAsInEnglish) {
    // Each run performs the same steps and collects what the form shows as strings, so the English
    // and German results compare whole.
    auto run = [this] {
        std::vector<std::string> out;
        form_.ShowPage(true);
        form_.SwitchPaperUnits(kUnitInch);
        form_.cbFixSource2.SetChecked(false);
        // The second run starts with item 3 still chosen, so the choice is cleared before item 3
        // is selected again.
        form_.cbPredefPaperSize.SetItemIndex(-1);
        form_.cbPredefPaperSize.SetItemIndex(3); // A4 landscape
        out.push_back(form_.eWidth2.Text() + " x " + form_.eHeight2.Text());
        form_.eWidth2.SetText("40");
        form_.eHeight2.SetText("30");
        form_.bRecommendDPI.Click();
        out.push_back(std::to_string(form_.cbSelectDPI.ItemIndex()));
        form_.cbTileWidth2.SetText("0.5");
        form_.cbTileHeight2.SetText("0.5");
        form_.bTiles.Click();
        out.push_back(form_.eRow2.Text() + " " + form_.eCol2.Text() + " " + form_.lPixelW.Caption());
        form_.SwitchPaperUnits(kUnitCm);
        out.push_back(form_.eWidth2.Text() + " x " + form_.eHeight2.Text());
        return out;
    };
    const std::vector<std::string> english = run();
    // Index 4 in the resolution list is 200 DPI.
    EXPECT_EQ(english[1], "4"); // 200 DPI

    // The language files are installed into a folder of their own that is removed when the test
    // ends.
    const test::TTempFolder folder("tess-calc");
    const std::string work = folder.Path() + "/";
    {
        TLanguage language(work);
        InstallShippedLanguages(language, std::string(TESS_SOURCE_DIR) + "/data/lang");
        ASSERT_TRUE(language.Choose("German"));
        ASSERT_EQ(form_.cbMeasure5.Items().front(), "Zoll");
        ASSERT_EQ(form_.cbPredefPaperSize.Items()[3], "A4 – quer");
        EXPECT_EQ(run(), english);
        language.SetLanguageFile({});
    }
}

} // namespace
} // namespace tess
