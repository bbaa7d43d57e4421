// A render's settings as the main window's controls give them: the window driven headless,
// then the derived mosaic and its render context read back.
#include "MainMosaicFixture.h"

#include "engine/MosaicProperties.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "ui/ControlText.h"
#include "windows/main/MosaicDerivation.h"
#include "workspace/ProjectKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::MainMosaicFixture;

// Builds count distinct cell paths from "/cells/0.jpg" onward, in index order.
std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("/cells/" + std::to_string(i) + ".jpg");
    return names;
}

// Derives into a new mosaic tied to the window's FillingGrid. It uses default inputs unless a test
// passes its own.
std::unique_ptr<TMosaic> Derive(TfmMainMosaic& f, const TDerivationInputs& in = {}) {
    auto m = std::make_unique<TMosaic>(&f.FillingGrid);
    DeriveMosaic(f, in, *m);
    return m;
}

// Every setting the key table names comes from its own control: with each control in turn
// moved off its value, every keyed setting equals what its control now holds (a control's own
// handlers may move others: ticking the cell alpha mask unticks cropping), and the moved one
// changed.
TEST(MosaicFromWindow, KeyedSettingsFollowTheirControls) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    f.mFileImages.SetItems(Names(3));
    // Only keys that name a setting and belong to the main window are tried.
    std::vector<const TProjectKey*> keyed;
    for (const TProjectKey& k : ProjectKeys())
        if (k.Setting && k.Window == TProjectWindow::Main) keyed.push_back(&k);
    // At least 40 such keys are required, so a table that matched nothing cannot pass vacuously.
    ASSERT_GE(keyed.size(), 40u);
    const auto settingOf = [&](const TMosaic& m, const TProjectKey& k) {
        return GetPropertyText(m, *FindMosaicProperty(k.Setting));
    };
    // Writes the control's current number into a fresh mosaic through the same property and reads
    // it back. Both sides of the comparison therefore share the property's own text form. An empty
    // optional means the write was accepted.
    const auto controlsAsSettings = [&](const TProjectKey& k) {
        TMosaic expected(&f.FillingGrid);
        const TPropertyInfo& p = *FindMosaicProperty(k.Setting);
        const TControl* c = f.FindControl(k.Control);
        EXPECT_EQ(SetPropertyText(expected, p, std::to_string(*ControlNumber(*c))), std::nullopt) << k.Key;
        return GetPropertyText(expected, p);
    };
    for (const TProjectKey* moving : keyed) {
        SCOPED_TRACE(moving->Key);
        TControl* c = f.FindControl(moving->Control);
        ASSERT_NE(c, nullptr);
        // A radio button is cleared by checking a sibling, which the table does not name.
        if (c->Kind() == TControlKind::RadioButton && *ControlNumber(*c)) continue;
        const std::string before = settingOf(*Derive(f), *moving);
        const std::string was = ControlText(*c);
        std::string moved;
        // Check boxes and radios flip, and colour panels swap between two colours. Range controls
        // jump to the opposite end: to Max, or to Min when already at Max.
        switch (c->Kind()) {
        case TControlKind::CheckBox:
        case TControlKind::RadioButton: moved = *ControlNumber(*c) ? "0" : "1"; break;
        case TControlKind::ColorPanel: moved = *ControlNumber(*c) == 0x123456 ? "0x654321" : "0x123456"; break;
        default: {
            // Any kind not listed above is treated as a range control.
            auto* range = static_cast<TRangeControl*>(c);
            moved = std::to_string(range->Position() == range->Max() ? range->Min() : range->Max());
        }
        }
        ASSERT_EQ(SetControlText(*c, moved), std::nullopt);
        const auto m = Derive(f);
        // Every keyed setting is checked after each move. A handler that moved another control is
        // therefore still caught if that control's setting does not follow.
        for (const TProjectKey* k : keyed) EXPECT_EQ(settingOf(*m, *k), controlsAsSettings(*k)) << k->Setting;
        // The moved control's own setting must differ from the value derived before the move.
        EXPECT_NE(settingOf(*m, *moving), before);
        // Puts the control back so the next key starts from the same window.
        SetControlText(*c, was);
    }
}

// Choice 0 turns resized characters off; choices 1 and 2 turn them on with modes 1 and 0.
TEST(CharResize, ChoicesSetTheTwoProperties) {
    TMosaic m;
    const std::pair<bool, int> expected[] = {{false, 0}, {true, 1}, {true, 0}};
    for (int choice = 0; choice < 3; ++choice) {
        ApplyCharResizeChoice(m, choice);
        EXPECT_EQ(m.UseCharsResized, expected[choice].first) << CharResizeChoices[std::size_t(choice)];
        EXPECT_EQ(m.UseCharsResizedMode, expected[choice].second) << CharResizeChoices[std::size_t(choice)];
    }
}

// The untouched window with three cell files gives 50 x 50 cells of 40 x 40, neutral processing,
// the pattern layout off, a single part and the target set at start-up.
TEST(MosaicFromWindow, DefaultWindow) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    f.mFileImages.SetItems(Names(3));
    const auto m = Derive(f);
    EXPECT_EQ(m->CellCountX, 50);
    EXPECT_EQ(m->CellCountY, 50);
    EXPECT_EQ(m->CellWidth, 40);
    EXPECT_EQ(m->CellHeight, 40);
    EXPECT_EQ(m->ColorizeDetail, 20);
    EXPECT_EQ(m->MaxCellImageRepeat, 5000);
    EXPECT_EQ(m->MaxRepeatCells, 100);
    EXPECT_EQ(m->CellRepetition, 1.0); // slider at its maximum: distance 1
    EXPECT_EQ(m->RepetitionDistance, 1.0);
    EXPECT_EQ(m->CellType, 0);
    // 255 is neutral saturation here; the saturation case below subtracts from it.
    EXPECT_EQ(m->ProcessCellSaturation, 255); // neutral cell pictures
    EXPECT_DOUBLE_EQ(m->ProcessCellGama, 1.0);
    EXPECT_EQ(m->Antialias, 1);
    EXPECT_EQ(m->NumberOfParts, 1);
    EXPECT_EQ(m->TargetImageFileName, fx.work + "Out/Mosaic.jpg");
    EXPECT_EQ(m->CellImageFiles, Names(3));
    EXPECT_FALSE(m->VideoRendering);
    EXPECT_EQ(m->Context().Options.CellGapPercent, 100);
    EXPECT_EQ(m->Context().Options.ColourMetric, TColourMetric::Default);
    EXPECT_EQ(m->Context().ImageIo.Dpi, 100);
}

// One control changed from the default window, one property (or option) checked.
TEST(MosaicFromWindow, ControlsToProperties) {
    // Each case changes one or a few controls from the default window and checks the properties
    // they drive. Most cases also check whether the pattern layout (CellType 1) was switched on.
    struct Case {
        const char* what;
        std::function<void(TfmMainMosaic&)> set;
        std::function<bool(const TMosaic&)> holds;
    };
    // Worked values: saturation -20 gives 255 - 20 = 235 and gamma 115 gives 1.15. Intensities 35
    // and 40 give 0.35 and 0.4, and a repeat of -7 becomes 7. The set lambdas chain several calls
    // with the comma operator.
    const Case cases[] = {
        {"repetition 7", [](auto& f) { f.tbRepetition.SetPosition(7); },
         [](auto& m) { return m.CellRepetition == 1.8 && m.RepetitionDistance == 9; }},
        {"repetition 1", [](auto& f) { f.tbRepetition.SetPosition(1); },
         [](auto& m) { return m.CellRepetition == 1.0 && m.RepetitionDistance == 15; }},
        {"min distance 2,5", [](auto& f) { f.eMinCellDistance.SetText("2,5"); },
         [](auto& m) { return m.MinCellDistance == 3.0 && m.MinCellDistance2 == 0.5; }},
        {"max repeat sign", [](auto& f) { f.eMaxCellRepeat.SetText("-7"); },
         [](auto& m) { return m.MaxCellImageRepeat == 7; }},
        {"global distance", [](auto& f) { f.rgUseGlobalDistance.SetChecked(true); },
         [](auto& m) { return m.UseGlobalRepetitionDistance; }},
        {"fast render, many files", [](auto& f) { f.cbFastRender.SetChecked(true); },
         [](auto& m) { return m.FastRender; }},
        {"force rand first", [](auto& f) { f.cbForce.SetChecked(true); },
         [](auto& m) { return m.ForceCells == 1 && m.FillingOrderMode == 2; }},
        {"force free full", [](auto& f) { f.cbForce.SetChecked(true), f.cbForceMode.SetItemIndex(3); },
         [](auto& m) { return m.ForceCells == 4 && m.FillingOrderMode == 0; }},
        {"filling order", [](auto& f) { f.cbFillingOrder.SetItemIndex(4); },
         [](auto& m) { return m.FillingOrderMode == 4; }},
        {"antialias 12 x 20", [](auto& f) { f.cbAntialias.SetChecked(true), f.eCW.SetText("12"), f.eCH.SetText("20"); },
         [](auto& m) { return m.Antialias == 2; }},
        {"antialias 12 x 14", [](auto& f) { f.cbAntialias.SetChecked(true), f.eCW.SetText("12"), f.eCH.SetText("14"); },
         [](auto& m) { return m.Antialias == 1; }},
        {"colour detail", [](auto& f) { f.tbColorDetail.SetPosition(7); },
         [](auto& m) { return m.ColorizeDetail == 7; }},
        {"single colorize", [](auto& f) { f.chColorizeSingle.SetChecked(true), f.tbColorIntSingle.SetPosition(35); },
         [](auto& m) { return m.ColorizeDoSingle && m.ColorizeIntensitySingle == 0.35; }},
        {"border average", [](auto& f) { f.tbBorderAvg.SetPosition(40); },
         [](auto& m) { return m.UseBordersAvgColor && m.BorderColorizeIntensity == 0.4; }},
        {"saturation", [](auto& f) { f.tbSaturation.SetPosition(-20); },
         [](auto& m) { return m.ProcessCellSaturation == 235; }},
        {"gamma", [](auto& f) { f.tbGamma.SetPosition(115); },
         [](auto& m) { return m.ProcessCellGama == 1.15; }},
        {"strips", [](auto& f) { f.seMulti.SetValue(3); }, [](auto& m) { return m.NumberOfParts == 3; }},
        {"zero cells", [](auto& f) { f.eCX.SetText("0"), f.eCW.SetText(""); },
         [](auto& m) { return m.CellCountX == 1 && m.CellWidth == 20; }},
        {"random source", [](auto& f) { f.cbUseRandomSource.SetChecked(true); },
         [](auto& m) { return m.UseRandomSource && m.SourceImageFileName == "RandomFileGenM"; }},
        {"file name order", [](auto& f) { f.rgCellFillingType.SetItemIndex(2); },
         [](auto& m) { return m.UseFileNameOrder; }},
        {"gradient mosaic", [](auto& f) { f.rgCellFillingType.SetItemIndex(3); },
         [](auto& m) { return m.Context().Options.GradientMosaic && !m.UseFileNameOrder; }},
        {"gap", [](auto& f) { f.tbCompressCells.SetPosition(90); },
         [](auto& m) { return m.Context().Options.CellGapPercent == 90 && m.CellType == 1; }},
        {"rotation", [](auto& f) { f.TrackBarRotate.SetPosition(30), f.cbRotate.SetItemIndex(12); },
         [](auto& m) {
             // Rotation index 12 passes through as the mode number alongside the 30 degree angle.
             return m.Context().Options.RotationAngle == 30 && m.Context().Options.RotationMode == 12 && m.CellType == 1;
         }},
        {"shadows", [](auto& f) { f.cbShadows.SetChecked(true); },
         [](auto& m) {
             const TEngineOptions& o = m.Context().Options;
             // Ticking shadows brings fixed offsets of 5 and 5, size 10 and blur 3.
             return o.DropShadows && o.ShadowX == 5 && o.ShadowY == 5 && o.ShadowSize == 10 && o.ShadowBlur == 3 &&
                    m.CellType == 1;
         }},
        {"seams", [](auto& f) { f.rbSeam3.SetChecked(true); },
         [](auto& m) { return m.Context().Options.SeamMerge == 2 && m.CellType == 1; }},
        {"detailed compare", [](auto& f) { f.rbColorFast.SetChecked(true); },
         [](auto& m) { return m.Context().Options.ColourMetric == TColourMetric::Fast; }},
        {"red priority", [](auto& f) { f.TrackBarRed.SetPosition(20); },
         [](auto& m) {
             // A red priority of 20 switches the metric to weighted, with 20 as the red offset.
             return m.Context().Options.ColourMetric == TColourMetric::Weighted && m.Context().Options.ChannelOffsetR == 20;
         }},
        {"ignore and multi-resolution",
         [](auto& f) { f.cbIgnoreBlack.SetChecked(true), f.cbMultiresolution.SetChecked(true); },
         [](auto& m) { return m.Context().Options.IgnoreBlackCellImages && m.Context().Options.MultiResolutionCompare; }},
        {"background image", [](auto& f) { f.rbBack2.SetChecked(true); },
         [](auto& m) { return m.BackGroundType == 2 && m.CellType == 1; }},
        {"last rendered, none yet", [](auto& f) { f.rbBack4.SetChecked(true); },
         [](auto& m) { return m.BackGroundType == 0; }},
        {"maximum repeat 1", [](auto& f) { f.eMaxCellRepeat.SetText("1"); }, [](auto& m) { return m.CellType == 1; }},
        {"aspect", [](auto& f) { f.cbFixAspect.SetChecked(true); },
         [](auto& m) { return m.CellAspectRatio && m.CellType == 1 && m.DisableImageCaching; }},
        {"variants", [](auto& f) { f.cbCellModification.SetItemIndex(2); },
         [](auto& m) { return m.CellModificationType == 2 && m.DisableImageCaching; }},
        {"alpha mask without its file", [](auto& f) { f.cbUseAlphaMask.SetChecked(true), f.eAlphaMask.SetText("/none.png"); },
         [](auto& m) { return !m.UseAlphaMask && m.CellType == 0; }},
        {"cell alpha mask", [](auto& f) { f.cbCellAlphaMask.SetChecked(true); },
         [](auto& m) { return m.UseCellAlphaMask && m.UseAlphaMask && m.CellType == 1; }},
        {"priority mask without its file",
         [](auto& f) { f.cbUsePriorityMask.SetChecked(true), f.cbPriorityMaskColor.SetChecked(true); },
         [](auto& m) { return !m.UsePriorityMask && !m.PriorityMaskColor; }},
        {"matrix and export", [](auto& f) { f.cbGenerateThumbnailInfo.SetChecked(true), f.cbFDoDetailedExport.SetChecked(true); },
         [](auto& m) { return m.Context().Options.MatrixFile && m.Context().Reports.DetailedExport; }},
        {"resolution", [](auto& f) { f.cbResolutions.SetItemIndex(6); },
         [](auto& m) { return m.Context().ImageIo.Dpi == 300; }},
        {"ascii art", [](auto& f) { f.cbAsciiArt.SetChecked(true), f.cbCellAlphaMask.SetChecked(true); },
         [](auto& m) { return m.UseAscii && m.UseChars && m.UseAlphaMask && !m.UseCellAlphaMask; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainMosaicFixture fx;
        TfmMainMosaic& f = *fx;
        // Ten thousand files keep the file-count caps out of the way; sqrt(10000) - 1 = 99 for the
        // minimal distance. They also exceed the hundred files that fast rendering needs.
        f.mFileImages.SetItems(Names(10000));
        // As the window starts when the shipped patterns are in place.
        f.lPatternName.SetCaption(fx.work + "Pat/Rectangle.mpd");
        c.set(f);
        // The predicate yields one bool, so a failure is located only by the case name in
        // SCOPED_TRACE.
        EXPECT_TRUE(c.holds(*Derive(f)));
    }
}

// 100 files keep fast rendering off; 101 files turn it on.
TEST(MosaicFromWindow, FastRenderNeedsMoreThanAHundredFiles) {
    for (const auto& [files, fast] : {std::pair{100, false}, std::pair{101, true}}) {
        MainMosaicFixture fx;
        fx->mFileImages.SetItems(Names(files));
        fx->cbFastRender.SetChecked(true);
        EXPECT_EQ(Derive(*fx)->FastRender, fast) << files;
    }
}

// Nine files cap the whole distance at 2, below the 3 the text gives, while the 0.5 ring is kept.
TEST(MosaicFromWindow, MinimalDistanceCappedByTheFileCount) {
    MainMosaicFixture fx;
    fx->eMinCellDistance.SetText("2,5");
    fx->mFileImages.SetItems(Names(9)); // sqrt(9) - 1 = 2
    const auto m = Derive(*fx);
    EXPECT_EQ(m->MinCellDistance, 2.0);
    EXPECT_EQ(m->MinCellDistance2, 0.5);
}

// Divisor 4 on the default window gives cells of 40 / 4 = 10 and detail 20 / 4 = 5. The border 3 /
// 4 = 0 is raised to 1, and there is no supersampling even with antialias ticked.
TEST(MosaicFromWindow, PreviewDivisor) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    f.mFileImages.SetItems(Names(5));
    f.cbAntialias.SetChecked(true);
    f.tbBorderWidth.SetPosition(3);
    TDerivationInputs in;
    in.PreviewDivisor = 4;
    const auto m = Derive(f, in);
    EXPECT_EQ(m->CellWidth, 10);
    EXPECT_EQ(m->CellHeight, 10);
    EXPECT_EQ(m->ColorizeDetail, 5);
    EXPECT_EQ(m->BorderSize, 1);
    EXPECT_EQ(m->Antialias, 1);
    EXPECT_EQ(m->CellCountX, 50); // the cell counts stay
}

// The rectangle pattern alone leaves type 0, so here the large-file input is what switches the
// pattern layout on.
TEST(MosaicFromWindow, LargeFileAndMergedCellsNeedThePatternLayout) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    f.mFileImages.SetItems(Names(5));
    TDerivationInputs in;
    in.LargeFile = true;
    f.lPatternName.SetCaption(fx.work + "Pat/Rectangle.mpd");
    EXPECT_EQ(Derive(f, in)->CellType, 1);

    // The count boxes are set to match the resized grid before a merge.
    f.eCX.SetText("4");
    f.eCY.SetText("4");
    f.FillingGrid.Resize(4, 4);
    ASSERT_TRUE(f.FillingGrid.Merge(0, 0, 2, 2));
    const auto m = Derive(f);
    EXPECT_TRUE(m->UseDifferentCellSizes);
    EXPECT_EQ(m->CellType, 1);
    // Merged cells also turn image caching off.
    EXPECT_TRUE(m->DisableImageCaching);
}

// The mask file holds no picture data, yet both masks are used, so derivation does not need a
// readable picture here.
TEST(MosaicFromWindow, MaskFilesThatExist) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    f.mFileImages.SetItems(Names(5));
    const std::string mask = fx.home / "mask.png";
    test::WriteAll(mask, "not really a picture");
    f.eAlphaMask.SetText(mask);
    f.cbUseAlphaMask.SetChecked(true);
    f.cbAlphaMaskStretch.SetChecked(true);
    f.eSizeMask.SetText(mask);
    f.cbUseSizeMask.SetChecked(true);
    f.cbNegativeSizeMask.SetChecked(true);
    const auto m = Derive(f);
    EXPECT_TRUE(m->UseAlphaMask);
    EXPECT_TRUE(m->AlphaMaskStretch);
    EXPECT_EQ(m->AlphaMaskFileName, mask);
    EXPECT_TRUE(m->UseSizeMask);
    EXPECT_TRUE(m->UseSizeMaskNegative);
    EXPECT_EQ(m->CellType, 1);

    // "Last rendered image" once a render has finished.
    f.rbBack4.SetChecked(true);
    TDerivationInputs in;
    // The last rendered image becomes the background picture, with background type 2.
    in.LastRenderedImage = mask;
    const auto last = Derive(f, in);
    EXPECT_EQ(last->BackGroundType, 2);
    EXPECT_EQ(last->BackgroundFileName, mask);
}

// Random filling with thumbnails, a maximum repeat of 1 and no colourisation is the single-use
// sheet mode. That mode forces file name order and shuffles the cell list.
TEST(MosaicFromWindow, SingleUseThumbnailSheetsShuffleTheList) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    f.mFileImages.SetItems(Names(40));
    f.rgCellFillingType.SetItemIndex(1);
    f.cbGenerateThumbnail.SetChecked(true);
    f.eMaxCellRepeat.SetText("1");
    f.chColorizeSingle.SetChecked(false);
    f.chColorizeDetail.SetChecked(false);
    ASSERT_TRUE(SingleUseSheetMode(f));
    const auto m = Derive(f);
    EXPECT_TRUE(m->UseFileNameOrder);
    EXPECT_TRUE(m->Context().Options.SingleUseThumbnailSheets);
    // The list must differ from the input order yet hold the same names, as sorting both copies
    // shows.
    std::vector<std::string> sorted = m->CellImageFiles;
    EXPECT_NE(sorted, Names(40));
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expected = Names(40);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);

    // Any colourisation ends the mode.
    f.chColorizeDetail.SetChecked(true);
    EXPECT_FALSE(SingleUseSheetMode(f));
}

// Passing video settings turns video rendering on, and their seven values come back in the
// properties checked below.
TEST(MosaicFromWindow, VideoOnlyWhenGiven) {
    MainMosaicFixture fx;
    fx->mFileImages.SetItems(Names(5));
    TDerivationInputs in;
    in.Video = TVideoSettings{true, 10, 20, 50, true, true, false};
    const auto m = Derive(*fx, in);
    EXPECT_TRUE(m->VideoRendering);
    EXPECT_TRUE(m->UseVideoThreshold);
    EXPECT_EQ(m->VideoMinChangeCellInterval, 10);
    EXPECT_EQ(m->VideoMinChangeCellChange, 20);
    EXPECT_EQ(m->VideoMaxChangeCellChange, 50);
    EXPECT_TRUE(m->VideoLock);
    EXPECT_TRUE(m->VideoCellImageSequence);
    EXPECT_FALSE(m->VideoCellImageSequenceFirst);
}

// Copying must carry over every listed property, the cell file list and the engine options in the
// context.
TEST(MosaicFromWindow, CopiedSettingsMatch) {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    f.mFileImages.SetItems(Names(7));
    f.tbRepetition.SetPosition(4);
    f.cbShadows.SetChecked(true);
    f.chColorizeDetail.SetChecked(true);
    const auto a = Derive(f);
    TMosaic b;
    CopyMosaicSettings(*a, b);
    for (const TPropertyInfo& p : MosaicProperties())
        EXPECT_EQ(GetPropertyText(*a, p), GetPropertyText(b, p)) << p.Name;
    EXPECT_EQ(b.CellImageFiles, a->CellImageFiles);
    EXPECT_TRUE(b.Context().Options.DropShadows);
}

} // namespace
} // namespace tess
