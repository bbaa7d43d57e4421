// The main window's start-up, recent sources, patterns, modes, mosaic types and results.
#include "MainMosaicFixture.h"

#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "patterns/ShippedPatterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tess {
namespace {

using test::MainMosaicFixture;
using Kind = TScriptedDialogs::Kind;

// Returns true only when the path exists and is a directory, so a missing folder and a plain file
// at that path both fail the check.
bool IsDir(const std::string& p) { return std::filesystem::is_directory(p); }

// FormCreate on a fresh work folder must make the work root (the empty entry) and each listed
// subfolder, report once that the pattern folder was absent, and point the target at
// Out/Mosaic.jpg. A second fixture whose Pat folder already exists must show no such message.
TEST(MainMosaicStart, CreatesTheFoldersAndSaysWhenPatternsWereMissing) {
    MainMosaicFixture fx;
    fx->FormCreate();
    // Paths are joined by plain string concatenation, so these checks rely on fx.work ending in a
    // separator.
    for (const char* sub : {"", "Data", "Out", "Pat", "Undo", "Template", "Images/chars", "Thumbnail"})
        EXPECT_TRUE(IsDir(fx.work + sub)) << sub;
    // Comparing the whole vector also proves that no other Information message was shown during
    // start-up.
    EXPECT_EQ(fx.dialogs.Texts(Kind::Information), std::vector<std::string>{"Pattern directory no found !"});
    EXPECT_EQ(fx->eTarget.Text(), fx.work + "Out/Mosaic.jpg");
    // A separate fixture is used, so the message log and folders of the first run play no part in
    // the second.
    MainMosaicFixture again;
    std::filesystem::create_directories(again.work + "Pat");
    again->FormCreate();
    EXPECT_TRUE(again.dialogs.Texts(Kind::Information).empty());
}

// Only the .mpd files in Pat are listed, and notes.txt is left out. Saved image lists are found in
// nested folders and with an upper-case .IL extension. Each list entry reads as the file's stem,
// two spaces, a bar, two spaces and the full path.
TEST(MainMosaicStart, ListsPatternsAndSavedImageLists) {
    MainMosaicFixture fx;
    for (const char* rel : {"Pat/Triangle.mpd", "Pat/Rectangle.mpd", "Pat/Rectangle_0.mpd", "Pat/notes.txt",
                            "Lists/Flowers.il", "Deep/er/Tiles.IL"})
        test::WriteAll(fx.work + rel, "x");
    fx->FormCreate();
    TfmMainMosaic& f = *fx;
    // The names come sorted. '.' sorts before '_', so "Rectangle.mpd" comes before
    // "Rectangle_0.mpd", and both come before "Triangle.mpd" even though the triangle was written
    // first.
    EXPECT_EQ(f.listPatterns.Items(), (std::vector<std::string>{"Rectangle.mpd", "Rectangle_0.mpd", "Triangle.mpd"}));
    EXPECT_EQ(f.listPatterns.SelectedText(), "Rectangle.mpd");
    EXPECT_EQ(f.lPatternName.Caption(), fx.work + "Pat/Rectangle.mpd");
    EXPECT_EQ(f.cbCellList.Items(), (std::vector<std::string>{"Flowers  |  " + fx.work + "Lists/Flowers.il",
                                                              "Tiles  |  " + fx.work + "Deep/er/Tiles.IL"}));
    f.listPatterns.SetItemIndex(2);
    EXPECT_EQ(f.lPatternName.Caption(), fx.work + "Pat/Triangle.mpd");
    f.bSelectTiledPatter.Click();
    EXPECT_EQ(f.lPatternName.Caption(), fx.work + "Pat/Rectangle_0.mpd");
    // Both sliders are moved off zero so the basic-pattern button can be seen to put them back to
    // 0.
    f.tbPatternErode.SetPosition(9);
    f.TrackBarRotate.SetPosition(45);
    f.bSelectBasicPattern.Click();
    EXPECT_EQ(f.lPatternName.Caption(), fx.work + "Pat/Rectangle.mpd");
    EXPECT_EQ(f.tbPatternErode.Position(), 0);
    EXPECT_EQ(f.TrackBarRotate.Position(), 0);
}

// Both shortcut buttons and the start-up choice must still find the rectangle patterns when the
// names are all capitals, so the name match ignores case. HEXAGON.MPD sorts first, yet the
// rectangle is chosen at start.
TEST(MainMosaicStart, PatternShortcutsFindNamesInCapitals) {
    MainMosaicFixture fx;
    for (const char* rel : {"Pat/HEXAGON.MPD", "Pat/RECTANGLE.MPD", "Pat/RECTANGLE_0.MPD"})
        test::WriteAll(fx.work + rel, "x");
    fx->FormCreate();
    EXPECT_EQ(fx->lPatternName.Caption(), fx.work + "Pat/RECTANGLE.MPD");
    fx->bSelectTiledPatter.Click();
    EXPECT_EQ(fx->lPatternName.Caption(), fx.work + "Pat/RECTANGLE_0.MPD");
    fx->bSelectBasicPattern.Click();
    EXPECT_EQ(fx->lPatternName.Caption(), fx.work + "Pat/RECTANGLE.MPD");
}

TEST(MainMosaicStart, PatternPreviewShowsTheChosenPattern) {
    MainMosaicFixture fx;
    ASSERT_TRUE(WriteShippedPatterns(fx.work + "Pat"));
    fx->FormCreate();
    // Each call paints into a fresh canvas sized to the box, so the pixels reflect only the
    // pattern named by lPatternName. 0xFFFFFF counts as the empty background.
    auto painted = [&] {
        TPaintCanvas canvas;
        canvas.Resize(fx->pbPattern.Width(), fx->pbPattern.Height());
        fx->pbPattern.Paint(canvas);
        return canvas.Pixels;
    };
    const auto rectangle = painted();
    EXPECT_TRUE(std::any_of(rectangle.begin(), rectangle.end(), [](std::uint32_t c) { return c != 0xFFFFFF; }));
    const auto& items = fx->listPatterns.Items();
    const auto hexagon = std::find(items.begin(), items.end(), "HEXAGON.MPD");
    // The ASSERT stops the test before the iterator is turned into an index when the shipped set
    // has no HEXAGON.MPD.
    ASSERT_NE(hexagon, items.end());
    fx->listPatterns.SetItemIndex(int(hexagon - items.begin()));
    // A different pattern must give a different picture, not merely a non-empty one.
    EXPECT_NE(painted(), rectangle);
    // A definition that is not there shows an empty box.
    fx->lPatternName.SetCaption(fx.work + "Pat/MISSING.MPD");
    // Changing the caption alone, without a list selection, is enough to change what is painted.
    const auto none = painted();
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](std::uint32_t c) { return c == 0xFFFFFF; }));
}

// Reset must put compress back to 100, untick the random gap, zero the position slider and empty
// the rotation mode. Crop-to-shape is ticked again only in the first case, where neither alpha
// mask box is ticked.
TEST(MainMosaicStart, ResetPatternOptions) {
    struct Case {
        bool alphaMask, cellAlpha, cropToShape;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        MainMosaicFixture fx;
        TfmMainMosaic& f = *fx;
        f.Loading = true; // no coupling of the alpha boxes while they are set up
        f.cbUseAlphaMask.SetChecked(c.alphaMask);
        f.cbCellAlphaMask.SetChecked(c.cellAlpha);
        // Crop-to-shape is unticked beforehand in every case, so a tick after the reset can only
        // come from the reset itself.
        f.cbCropToShape.SetChecked(false);
        f.Loading = false;
        f.tbCompressCells.SetPosition(80);
        f.cbRandomGap.SetChecked(true);
        f.TrackBarPos.SetPosition(30);
        f.cbRotate.SetItemIndex(3);
        f.bResetPatternOptions.Click();
        EXPECT_EQ(f.tbCompressCells.Position(), 100);
        EXPECT_FALSE(f.cbRandomGap.Checked());
        EXPECT_EQ(f.TrackBarPos.Position(), 0);
        EXPECT_EQ(f.cbRotate.Text(), "");
        EXPECT_EQ(f.cbCropToShape.Checked(), c.cropToShape) << c.alphaMask << c.cellAlpha;
    }
}

// Choosing a mode must put its start value into the rotation slider; "Random left" and "Fixed
// right" put 0. The later switch to Circle with 45 already set shows that a value the user set is
// left alone.
TEST(MainMosaicStart, RotationModesPutAStartValue) {
    struct Case {
        const char* mode;
        int value;
    } cases[] = {{"Calc Sin", 360}, {"Calc Cos", 1},      {"Calc Tan", 180},     {"Calc Sinh", 200},
                 {"Star", 1},       {"Leaf", 1},          {"Half Circle", 180},  {"Circle", 180},
                 {"Experiment 1", 360}, {"Experiment 4", 360}, {"Random left", 0}, {"Fixed right", 0}};
    for (const Case& c : cases) {
        // A fresh fixture per case, so every mode starts from the window's default slider
        // position.
        MainMosaicFixture fx;
        fx->cbRotate.SetText(c.mode);
        EXPECT_EQ(fx->TrackBarRotate.Position(), c.value) << c.mode;
        fx->TrackBarRotate.SetPosition(45);
        fx->cbRotate.SetText("Circle");
        EXPECT_EQ(fx->TrackBarRotate.Position(), 45) << "a value already set stays";
    }
}

// Ticking the cell alpha mask unticks both crop boxes, and unticking it ticks both again.
TEST(MainMosaicStart, CellAlphaMaskTogglesTheCropBoxes) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    f.cbCellAlphaMask.SetChecked(true);
    EXPECT_FALSE(f.cbCrop.Checked());
    EXPECT_FALSE(f.cbCropToShape.Checked());
    f.cbCellAlphaMask.SetChecked(false);
    EXPECT_TRUE(f.cbCrop.Checked());
    EXPECT_TRUE(f.cbCropToShape.Checked());
}

// Forty-five choices must leave forty entries, newest first. The five oldest (1 to 5) are dropped,
// so the list ends at 6.
TEST(MainMosaicSource, RecentSourcesAreCappedAndStored) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    for (int i = 1; i <= 45; ++i) f.ChooseSource("/pics/" + std::to_string(i) + ".jpg");
    ASSERT_EQ(f.eSource.Count(), 40);
    EXPECT_EQ(f.eSource.Items().front(), "/pics/45.jpg");
    EXPECT_EQ(f.eSource.Items().back(), "/pics/6.jpg");
    // Choosing an entry already in the list must make it current without adding a second copy.
    f.ChooseSource("/pics/20.jpg");
    EXPECT_EQ(f.eSource.Count(), 40) << "an entry chosen again is not repeated";
    EXPECT_EQ(f.eSource.Text(), "/pics/20.jpg");
    EXPECT_EQ(f.eSource.Hint(), "|/pics/20.jpg");
    // The source chosen last is stored as the current one, so a restart brings it back.
    EXPECT_EQ(fx.store.Get("Source_Image_1"), "/pics/20.jpg");
    // Key 1 holds the current source and key 2 the one chosen before it; the keys run up to 40.
    EXPECT_EQ(fx.store.Get("Source_Image_2"), "/pics/45.jpg");
    EXPECT_EQ(fx.store.Get("Source_Image_40"), "/pics/7.jpg");

    // Reading back must skip the repeated current entry and the empty key 3 while keeping the
    // order of the rest.
    MainMosaicFixture other;
    other.store.Set("Source_Image_1", "/x/current.jpg");
    other.store.Set("Source_Image_2", "/x/current.jpg");
    other.store.Set("Source_Image_3", "");
    other.store.Set("Source_Image_4", "/x/older.jpg");
    other->ReadRecentSources();
    EXPECT_EQ(other->eSource.Items(), (std::vector<std::string>{"/x/current.jpg", "/x/older.jpg"}));
}

// Loading a 40 x 30 picture through the file dialog must report its size and give a source ratio
// of 40 / 30 = 1.33. It must also fire OnSourceChanged exactly once.
TEST(MainMosaicSource, ChosenSourceSetsItsSize) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    const std::string pic = fx.home / "source.bmp";
    ASSERT_TRUE(SaveBmpFile(TFastDIB(40, 30, 24), pic));
    int resets = 0;
    f.OnSourceChanged = [&] { ++resets; };
    // The queued path is the answer the scripted dialog gives to the next file prompt.
    fx.dialogs.PathAnswers.push_back(pic);
    f.bSource.Click();
    EXPECT_TRUE(f.SourceLoaded());
    EXPECT_EQ(f.SourceWidth(), 40);
    EXPECT_EQ(f.SourceHeight(), 30);
    EXPECT_EQ(f.lWidthSource.Caption(), "40 x 30");
    EXPECT_EQ(f.lRatioSource.Caption(), "1.33");
    EXPECT_EQ(f.lRatio.Caption(), "1.00");
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(fx.dialogs.Log[0].Text, "Select source image");
    // For a file that does not exist, no source is loaded and the width falls back to 1 rather
    // than keeping 40.
    f.ChooseSource("/missing.jpg");
    EXPECT_FALSE(f.SourceLoaded());
    EXPECT_EQ(f.SourceWidth(), 1);
}

// Each mode button must push itself down, show or hide its pages and groups, pick its cell filling
// type and leave ticked only the boxes its row names. Every mode also resets processing,
// saturation, the stretch check and the colour compare choice.
TEST(MainMosaicModes, EachModeShowsItsPagesAndChecksItsBoxes) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    struct Case {
        TSpeedButton* button;
        bool masking, thumbnail, processing, priority;
        int type;
        std::vector<TCheckBox*> checked;
    } cases[] = {
        {&f.sbPhotoMode, true, false, true, true, 0, {}},
        {&f.sbTileMode, false, false, false, true, 0, {&f.cbGenerateThumbnailInfo}},
        {&f.sbThumbMode, true, true, true, false, 2, {&f.cbGenerateThumbnail, &f.cbFixAspect}},
        {&f.sbTextMode, true, false, true, false, 0, {&f.cbUseChars}},
        {&f.sbAsciiMode, true, false, true, true, 0, {&f.cbAsciiArt}},
        {&f.sbExpert, true, true, true, true, 0, {}},
    };
    std::vector<TCheckBox*> resetBoxes = {&f.cbGenerateThumbnailInfo, &f.cbGenerateThumbnail, &f.cbUseChars,
                                          &f.cbAsciiArt, &f.cbFixAspect, &f.cbUsePriorityMask};
    for (const Case& c : cases) {
        // Before each click every box is ticked and the combos hold non-default text, so each
        // expectation can only be met by the click itself.
        f.rgCellFillingType.SetItemIndex(0);
        for (TCheckBox* b : resetBoxes) b->SetChecked(true);
        f.cbProcessing.SetText("Overload");
        f.cbStretchAspectRatio.SetText("70% limit");
        c.button->Click();
        const std::string mode = c.button->Name();
        EXPECT_TRUE(c.button->Down()) << mode;
        EXPECT_EQ(f.PageVisible("Masking"), c.masking) << mode;
        EXPECT_EQ(f.PageVisible("Thumbnail"), c.thumbnail) << mode;
        EXPECT_EQ(f.PageVisible("Thumb Images"), c.thumbnail) << mode;
        EXPECT_EQ(f.GroupVisible("Cell images processing"), c.processing) << mode;
        EXPECT_EQ(f.GroupVisible("Rendering Color priority"), c.priority) << mode;
        EXPECT_EQ(f.rgCellFillingType.ItemIndex(), c.type) << mode;
        // A box is expected to be ticked exactly when it appears in the row's list.
        for (TCheckBox* b : resetBoxes)
            EXPECT_EQ(b->Checked(), std::find(c.checked.begin(), c.checked.end(), b) != c.checked.end())
                << mode << " " << b->Name();
        EXPECT_EQ(f.cbProcessing.Text(), "Clear") << mode;
        EXPECT_EQ(f.tbSaturation.Position(), 0) << mode;
        EXPECT_EQ(f.cbStretchAspectRatio.Text(), "no check") << mode;
        EXPECT_TRUE(f.rbColorBasic.Checked()) << mode;
    }
}

// Tile mode must untick each listed effect, zero the border average, fall back to the first seam
// radio and ask for calculator page 1.
TEST(MainMosaicModes, TileModeClearsTheEffects) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    for (TCheckBox* b : {&f.cbUseAlphaMask, &f.cbCellAlphaMask, &f.cbShadows, &f.cbUseColorMask, &f.chColorizeSingle,
                         &f.chColorizeDetail, &f.cbAntialias, &f.cbBlur, &f.cbSeamless})
        b->SetChecked(true);
    f.tbBorderAvg.SetPosition(40);
    f.rbSeam3.SetChecked(true);
    // 99 is a sentinel that fails the last check unless the handler was called.
    int page = 99;
    f.OnShowCalculator = [&](int p) { page = p; };
    f.sbTileMode.Click();
    for (TCheckBox* b : {&f.cbUseAlphaMask, &f.cbCellAlphaMask, &f.cbShadows, &f.cbUseColorMask, &f.chColorizeSingle,
                         &f.chColorizeDetail, &f.cbAntialias, &f.cbBlur, &f.cbSeamless})
        EXPECT_FALSE(b->Checked()) << b->Name();
    EXPECT_EQ(f.tbBorderAvg.Position(), 0);
    EXPECT_TRUE(f.rbSeam1.Checked());
    EXPECT_EQ(page, 1);
}

// The filling types by index are 1 random, 2 file name order, 4 ASCII art, 5 text and 6 HTML ASCII
// art. Each check follows the switches that one type moves on other controls.
TEST(MainMosaicModes, MosaicTypes) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    // Background 1 is chosen first so that random filling can be seen to move it to background 0
    // and disable it.
    f.rbBack1.SetChecked(true);
    f.rgCellFillingType.SetItemIndex(1); // random
    EXPECT_TRUE(f.cbUseRandomSource.Checked());
    EXPECT_FALSE(f.eSource.Enabled());
    EXPECT_FALSE(f.bFixAspectRatio.Visible());
    EXPECT_TRUE(f.pCellFillingInfo.Visible());
    EXPECT_EQ(f.pCellFillingInfo.Caption(), "Cell images will be random selected");
    EXPECT_TRUE(f.rbBack0.Checked());
    EXPECT_FALSE(f.rbBack1.Enabled());
    // Going back to type 0 unticks the random source, enables the source box and background 1
    // again, and hides the info panel.
    f.rgCellFillingType.SetItemIndex(0);
    EXPECT_FALSE(f.cbUseRandomSource.Checked());
    EXPECT_TRUE(f.eSource.Enabled());
    EXPECT_TRUE(f.rbBack1.Enabled());
    EXPECT_FALSE(f.pCellFillingInfo.Visible());

    // Variant 4 is set so that file name order can be seen to reset it to 0.
    f.cbCellModification.SetItemIndex(4);
    f.rgCellFillingType.SetItemIndex(2);
    EXPECT_EQ(f.pCellFillingInfo.Caption(), "Cell images will be in file name order");
    EXPECT_EQ(f.cbCellModification.ItemIndex(), 0);

    // Position 3 must be replaced by 10 under ASCII art.
    f.tbRepetition.SetPosition(3);
    f.rgCellFillingType.SetItemIndex(4); // ASCII art
    EXPECT_TRUE(f.cbAsciiArt.Checked());
    EXPECT_TRUE(f.cbColorSpace.Checked());
    EXPECT_EQ(f.rgAlphaMaskColor.ItemIndex(), 1);
    EXPECT_EQ(f.tbRepetition.Position(), 10);
    EXPECT_FALSE(f.mFileImages.Visible());
    EXPECT_TRUE(f.bSaveIL2.Visible());

    // Text filling turns the ASCII art box off again and the alpha mask on, with mask colour 0
    // instead of 1.
    f.rgCellFillingType.SetItemIndex(5); // text
    EXPECT_TRUE(f.cbUseChars.Checked());
    EXPECT_TRUE(f.cbUseAlphaMask.Checked());
    EXPECT_FALSE(f.cbAsciiArt.Checked());
    EXPECT_EQ(f.rgAlphaMaskColor.ItemIndex(), 0);
    EXPECT_TRUE(f.mFileImages.Visible());

    f.rgCellFillingType.SetItemIndex(6); // HTML ASCII art
    EXPECT_FALSE(f.cbUseAlphaMask.Checked());
}

// Showing results must open nothing while the file is missing and report a missing output folder.
// It must open the first part file when the mosaic is split in parts, and open the thumbnail page
// only once that page exists.
TEST(MainMosaicResults, ShowMosaicThumbnailAndFolder) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    f.eTarget.SetText(fx.home / "out/m.jpg");
    f.sbShowMosaic.Click();
    EXPECT_TRUE(fx.shell.Files.empty()) << "no file, nothing shown";
    f.eShowDir.Click();
    EXPECT_EQ(fx.dialogs.Texts(Kind::Information),
              std::vector<std::string>{"Directory " + fx.home / "out/" + " not exists !"});
    test::WriteAll(fx.home / "out/m_part_1.jpg", "x");
    // With two parts the file shown is the first part, named with "_part_1" before the extension.
    f.seMulti.SetValue(2);
    f.sbShowMosaic.Click();
    EXPECT_EQ(fx.shell.Files, std::vector<std::string>{fx.home / "out/m_part_1.jpg"});
    test::WriteAll(fx.home / "out/m.jpg", "x");
    f.miViewMosaic.Click();
    EXPECT_EQ(fx.shell.Files.back(), fx.home / "out/m.jpg");
    f.sbShowDir.Click();
    EXPECT_EQ(fx.shell.Folders, std::vector<std::string>{fx.home / "out/"});
    f.eThumbDir.SetText(fx.home / "gallery");
    f.sbThumbnail.Click();
    // Still two files: the thumbnail click without thumb.html opened nothing.
    EXPECT_EQ(fx.shell.Files.size(), 2u);
    test::WriteAll(fx.home / "gallery/thumb.html", "x");
    f.sbThumbnail.Click();
    EXPECT_EQ(fx.shell.Files.back(), fx.home / "gallery/thumb.html");
}

TEST(MainMosaicResults, ThumbnailSizePresets) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    struct Case {
        TButton* button;
        int w, h;
    } cases[] = {{&f.bThumbSize600, 600, 400}, {&f.bThumbSize700, 700, 450}, {&f.bThumbSize800, 800, 600},
                 {&f.bThumbSize900, 900, 675}};
    for (const Case& c : cases) {
        // The box is unticked before each click, so the tick can only come from the preset, which
        // also sets both sizes.
        f.cbResizeThumbCells.SetChecked(false);
        c.button->Click();
        EXPECT_EQ(f.seThumbWidth.Value(), c.w);
        EXPECT_EQ(f.seThumbHeight.Value(), c.h);
        EXPECT_TRUE(f.cbResizeThumbCells.Checked());
    }
}

} // namespace
} // namespace tess
