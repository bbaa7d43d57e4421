// The main window's controls: every one the project file, the render and the command line
// reach by name exists, sits on a page, and starts with its default.
#include "MainMosaicFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace tess {
namespace {

using test::MainMosaicFixture;

TEST(MainMosaicControls, EveryNamedControlExistsOnce) {
    MainMosaicFixture fx;
    // The names are spelled exactly as they are looked up, so a renamed control fails here under
    // its name.
    const char* names[] = {
        "eSource", "cbUseRandomSource", "mFileImages", "eTarget", "cbSizes", "cbResolutions", "cbImgSizes",
        "rbPortrait", "rbLandscape", "eCW", "eCH", "eCX", "eCY", "lPatternName", "tbColorDetail", "tbRepetition",
        "rgUseGlobalDistance", "rgUseLocalDistance", "pBackgound", "chColorizeSingle", "tbColorIntSingle",
        "chColorizeDetail", "tbColorInt", "cbUseBorders", "cbBlur", "cbBorderResize", "tbBorderWidth", "tbBorderAvg",
        "pBorderColor", "cbAntialias", "eMaxCellRepeat", "cbStretchCellImages", "tbCellImageRandomize",
        "eMinCellDistance", "tbDistance", "rgCellFillingType", "cbUseAlphaMask", "rgAlphaMaskColor",
        "rbUseBackground0", "rbUseBackground1", "rbUseBackground2", "rbUseBackground3", "cbAlphaMaskStretch",
        "cbUseColorMask", "pColorMaskColor", "tbColorMaskTolerance", "tbColorMaskTransparent", "cbColorMaskStretch",
        "rbBack0", "rbBack1", "rbBack2", "rbBack3", "rbBack4", "cbStretchBackImage", "cbCropToShape",
        "tbBorderTrans", "cbGenerateThumbnail", "eThumbTitle", "eThumbDir", "cbGenerateHTML", "cbCopyThumbImages",
        "cbResizeThumbCells", "seThumbWidth", "seThumbHeight", "rbThumbBar1", "rbThumbBar2", "rbThumbBar3",
        "RadioButton1", "cbThumbButton1", "cbThumbButton6", "cbMultiresolution", "cbCopyMosaicImage",
        "cbFastRender", "cbSourceColorFix", "cbBorderCompare", "eThumbIMGDir", "cbGenerateThumbnailInfo", "cbCrop",
        "cbThumbFileName", "cbColorSpace", "cbDisplayCellID", "cbUseChars", "cbAsciiArt", "cbImageButtonSet",
        "cbFixAspect", "cbCellAspectBorders", "pAspectBackColor", "pAspectBorderColor", "tbAspectGap",
        "cbAspectImage", "cbFontSizeHTML", "cbDecompose", "cbdecoposeValue", "pFontColor", "cbShadows",
        "tbShadowBlur", "tbShadowSize", "tbShadowX", "tbShadowY", "tbPatternErode", "cbBWMode", "rgExif", "cbForce",
        "TrackBarPos", "TrackBarRotate", "cbRotate", "tbAlphaMaskTransparent", "TrackBarSharpen", "tbSaturation",
        "tbContrast", "tbBrightness", "tbGamma", "cbCellGrayscale", "cbPhotoType", "tbRed", "tbgreen", "tbblue",
        "TrackBarRed", "TrackBarGreen", "TrackBarBlue", "TrackBarGray", "CbRed", "cbGreen", "cbBlue", "cbGray",
        "cbColorRevert", "cbColorRevertDetail", "cbCropMode", "tbCompressCells", "cbStretchAspectRatio",
        "cbFixedRatioTransparent", "cbForceMode", "cbUsePriorityMask", "cbNegativePriorityMask",
        "cbPriorityApplyforColorization", "cbPriorityMaskColor", "cbCellAlphaMask", "bRelativeSingle",
        "bRelativeDetail", "cbAdaptiveSingle", "cbAdaptiveDetail", "cbRandomGap", "cbIgnoreBlack",
        "cbIgnoreBlackSource", "cbIgnoreWhiteSource", "cbUseSizeMask", "cbNegativeSizeMask", "cbCellModification",
        "cbModificationDuplicates", "cbPrioritySourceImage", "cbFDoDetailedExport", "rbColorBasic", "rbColorFast",
        "rbColorSlow", "cbSeamless", "cbHorizontal", "rbSeam1", "rbSeam2", "rbSeam3", "rbSeam4", "seMulti",
        "listPatterns", "cbProcessing", "cbRenderingcolorPriority", "cbFillPresets", "cbColorScheme", "lWidth",
        "lHeight", "lFileSize", "lCells", "lFileSizeinch", "lFileSizeCm", "lFileSizeM", "lPrintDPI", "lRatio",
        "lRatioSource", "lAspectSource2", "lWidthSource", "lImgPixSize", "lColorDetail", "lCompareMemSize",
        "lCellCount", "pCellFillingInfo", "sbPhotoMode", "sbTileMode", "sbThumbMode", "sbTextMode", "sbAsciiMode",
        "sbExpert", "BAddImages", "bAddDir", "bAutodistance", "bLoadPallete", "bUseGrout", "bFixAspectRatio",
        "bMinimalCellRepeat", "boptimalCellRepeat", "bopHighCellRepeat", "bopMaxCellRepeat", "Button1",
        "bSelectBasicPattern", "bSelectTiledPatter", "bResetPatternOptions", "sbShowMosaic", "sbThumbnail",
        "sbShowDir", "eShowDir", "bSource", "pSourceIMG", "bSourceCorrect", "bReset", "lSourceCorrection",
        "cbCellList", "bLoadIL", "bSaveIL2", "cbFixImageSize", "eAlphaMask", "eColorMask", "eBackgroundImage",
        "eAlphaBackground", "eAspectImage", "ePriorityMask", "eSizeMask"};
    // Every control of the window, not only the listed ones, must have a distinct name;
    // set::insert returns false in .second when the name is already present.
    std::set<std::string> seen;
    for (const TControl* c : fx->Controls()) EXPECT_TRUE(seen.insert(c->Name()).second) << "twice: " << c->Name();
    // Each listed name must be found, and the message names any that is missing.
    for (const char* name : names) EXPECT_NE(fx->FindControl(name), nullptr) << name;
}

TEST(MainMosaicControls, EveryControlSitsOnAPageExceptTheToolBar) {
    MainMosaicFixture fx;
    for (const TControl* c : fx->Controls()) {
        // Speed buttons make up the tool bar and are the only controls allowed without a page.
        if (c->Kind() == TControlKind::SpeedButton) continue;
        EXPECT_FALSE(c->Placement.Page.empty()) << c->Name();
    }
    // There are thirteen pages, and a fresh window opens on "Source Image".
    EXPECT_EQ(fx->Pages().Pages().size(), 13u);
    EXPECT_EQ(fx->Pages().ActivePageIndex(), fx->Pages().PageIndexOf("Source Image"));
}

TEST(MainMosaicControls, DefaultsOfAFreshWindow) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // Each shown value is captured when the array is built, right after the window's construction
    // and before anything else runs.
    struct Case {
        const char* control;
        std::string shown;
        std::string expected;
    } cases[] = {
        {"cbSizes", f.cbSizes.Text(), ""},
        {"cbResolutions", f.cbResolutions.Text(), "100 DPI"},
        {"cbImgSizes", f.cbImgSizes.Text(), "A4"},
        {"eCX", f.eCX.Text(), "50"},
        {"eCY", f.eCY.Text(), "50"},
        {"eCW", f.eCW.Text(), "40"},
        {"eCH", f.eCH.Text(), "40"},
        {"eTarget", f.eTarget.Text(), fx.work + "Out/Mosaic.jpg"},
        {"eThumbDir", f.eThumbDir.Text(), fx.work + "Thumbnail/"},
        {"eThumbIMGDir", f.eThumbIMGDir.Text(), fx.work + "Thumbnail/"},
        {"cbdecoposeValue", f.cbdecoposeValue.Text(), "4"},
        {"cbThumbFileName", f.cbThumbFileName.Text(), "thumb.html"},
        {"cbRotate", f.cbRotate.Text(), "Random both"},
        {"cbCellModification", f.cbCellModification.Text(), "No variations (default)"},
        {"cbFontSizeHTML", f.cbFontSizeHTML.Text(), "none"},
        {"rgCellFillingType", f.rgCellFillingType.SelectedText(), "Photo mosaic / Tile mosaic"},
    };
    // Each failure is tagged with the control's name.
    for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected) << c.control;
    EXPECT_TRUE(f.rbSeam1.Checked());
    EXPECT_TRUE(f.rbPortrait.Checked());
    EXPECT_FALSE(f.rbLandscape.Checked());
    // Repetition runs from 1 to 15 and starts at its maximum.
    EXPECT_EQ(f.tbRepetition.Min(), 1);
    EXPECT_EQ(f.tbRepetition.Max(), 15);
    EXPECT_EQ(f.tbRepetition.Position(), 15);
    EXPECT_EQ(f.tbColorDetail.Position(), 20);
    // A maximum of 40 matches DistanceText(40), which shows 9 in the size tests.
    EXPECT_EQ(f.tbDistance.Max(), 40);
    EXPECT_EQ(f.seMulti.Value(), 1);
    EXPECT_EQ(f.tbCompressCells.Position(), 100);
    // The fixture passes 1,000,000 KB of memory, and the compare budget is half of it; a window
    // given 2000 KB budgets 1000 KB.
    EXPECT_EQ(f.CompareMemoryBudgetKB(), 500'000);
}

TEST(MainMosaicControls, ModeButtonsExcludeEachOtherAndCarryTheirMenus) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // Pressing tile mode keeps it down and brings photo mode up, so the mode buttons act as one
    // group.
    f.sbTileMode.Click();
    EXPECT_TRUE(f.sbTileMode.Down());
    EXPECT_FALSE(f.sbPhotoMode.Down());
    // Text and ASCII modes share a caption and differ only in their hints.
    EXPECT_EQ(f.sbTextMode.Caption(), f.sbAsciiMode.Caption());
    EXPECT_NE(f.sbTextMode.Hint(), f.sbAsciiMode.Hint());
    // Tile mode carries a popup menu holding the tile palette loader, while expert mode carries
    // none.
    ASSERT_NE(f.PopupMenuOf(f.sbTileMode), nullptr);
    EXPECT_NE(f.PopupMenuOf(f.sbTileMode)->Find("miLoadTilePalette"), nullptr);
    EXPECT_EQ(f.PopupMenuOf(f.sbExpert), nullptr);
}

TEST(MainMosaicControls, CommandsBuiltElsewhereAreDisabledUntilAttached) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // These five items start disabled because their handlers come from outside the window.
    for (TMenuItem* item : {&f.miFullSize, &f.miGradient, &f.miGridEditor, &f.miCalculator, &f.miMaterialEditor})
        EXPECT_FALSE(item->Enabled()) << item->Name();
    int clicks = 0;
    // AttachCommand binds a handler, and one click then runs it exactly once.
    AttachCommand(f.miFullSize, [&] { ++clicks; });
    f.miFullSize.Click();
    EXPECT_EQ(clicks, 1);
    // The view items must exist in the main menu; only their presence is checked.
    for (const char* name : {"miFullSize", "miFastRender", "miHalfSize", "miQuarterSize", "miEighthSize",
                             "miSixteenthSize", "miViewMosaic", "miViewThumbnail"})
        EXPECT_NE(f.Menu.Find(name), nullptr) << name;
}

} // namespace
} // namespace tess
