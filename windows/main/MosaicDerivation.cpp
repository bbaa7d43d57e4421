/*
 * Works out an engine mosaic (TMosaic and its render context) from the main window's controls. It
 * also takes inputs the window does not hold: the options window, the preview divisor, video, text
 * and the last render. Small rules for repetition, minimal distance, the cell grid, cell type,
 * forcing and the colour metric are separate functions that DeriveMosaic calls in turn.
 * DeriveMosaic first copies every control that maps directly to a setting through the key table,
 * then overwrites and adds the derived values, deciding the cell type last because it depends on
 * values derived before it. RederiveCellLayout repeats that last step, and CopyMosaicSettings
 * copies a derived mosaic into another.
 */
#include "windows/main/MosaicDerivation.h"

#include "base/WorkFolder.h"
#include "engine/MosaicProperties.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "patterns/FillingGrid.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"
#include "ui/ControlText.h"
#include "workspace/ProjectKeys.h"
#include "base/Text.h"
#include "base/Paths.h"
#include "base/Numbers.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tess {

namespace {

} // namespace

TRepetition RepetitionFromSlider(int position, int maximum) {
    // Penalty by distance; the last step (the slider at its minimum) means "no penalty".
    static constexpr double kPenalty[15] = {1.0, 1.012, 1.05, 1.08, 1.1, 1.15, 1.2, 1.5,
                                            1.8, 2.0,   3.0,  5.0,  6.0, 8.0,  1.0};
    // d counts steps down from the slider's maximum, starting at 1; e.g. maximum 14 and position
    // 10 give d = 5 and a penalty of 1.1.
    const int d = maximum - position + 1;
    TRepetition r;
    r.RepetitionDistance = d;
    // A d outside 1..15, from a position above the maximum or too far below it, means no penalty.
    r.CellRepetition = d >= 1 && d <= 15 ? kPenalty[d - 1] : 1.0;
    return r;
}

TMinDistance MinDistanceFromText(std::string_view text, std::size_t cellImageFiles) {
    std::string number(TrimView(text));
    // Decimal commas are accepted: "1,5" reads as 1.5.
    std::replace(number.begin(), number.end(), ',', '.');
    double v = 0.0;
    const char* first = number.data();
    // from_chars takes no leading "+", so it is skipped here.
    if (!number.empty() && number.front() == '+') ++first;
    const auto [end, ec] = std::from_chars(first, number.data() + number.size(), v);
    // Text that is not wholly a finite number counts as 0; a negative value counts by its size.
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(v)) v = 0.0;
    v = std::fabs(v);

    TMinDistance d;
    d.MinCellDistance = v;
    const double whole = std::trunc(v);
    const double fraction = v - whole;
    // A fraction splits the distance into the whole part rounded up, at least 2, and the fraction
    // kept apart; e.g. 2.3 gives 3 and 0.3, and 0.4 gives 2 and 0.4.
    if (fraction > 0.0) {
        d.MinCellDistance2 = fraction;
        d.MinCellDistance = whole + 1.0;
        if (d.MinCellDistance < 2.0) d.MinCellDistance = 2.0;
    }
    // No image can keep further away than the number of files allows.
    const double cap = std::max(0.0, std::trunc(std::sqrt(double(cellImageFiles)) - 1.0));
    if (d.MinCellDistance > cap) d.MinCellDistance = cap;
    return d;
}

// Text that does not parse as an integer reads as 0.
int EditInteger(std::string_view text) { return ParseInteger<int>(TrimView(text)).value_or(0); }

TCellGrid CellGridFor(int countX, int countY, int width, int height, int colorizeDetail, int borderSize,
                      bool antialiasTicked, int divisor) {
    TCellGrid g;
    g.CellCountX = countX;
    g.CellCountY = countY;
    g.CellWidth = width;
    g.CellHeight = height;
    g.ColorizeDetail = colorizeDetail;
    g.BorderSize = borderSize;
    // Supersampling pays only for cells of some size.
    g.Antialias = antialiasTicked && !(width < 15 && height < 15) ? 2 : 1;
    // A preview divides the sizes by the divisor, e.g. width 50 and divisor 4 give 12, while width
    // 3 gives 0 and so 2; the border falls back to 1 and antialiasing is off.
    if (divisor != 1 && divisor > 0) {
        g.CellWidth = width / divisor;
        if (g.CellWidth < 1) g.CellWidth = 2;
        g.CellHeight = height / divisor;
        if (g.CellHeight < 1) g.CellHeight = 2;
        g.ColorizeDetail = colorizeDetail / divisor;
        if (g.ColorizeDetail < 1) g.ColorizeDetail = 2;
        g.BorderSize = borderSize / divisor;
        if (g.BorderSize < 1) g.BorderSize = 1;
        g.Antialias = 1;
    }
    // Only zero values get defaults here; negative values pass through.
    if (g.CellCountX == 0) g.CellCountX = 1;
    if (g.CellCountY == 0) g.CellCountY = 1;
    if (g.CellWidth == 0) g.CellWidth = 20;
    if (g.CellHeight == 0) g.CellHeight = 20;
    return g;
}

namespace {

// The position of the checked button of a radio group given in order; 0 when none is.
int CheckedIndex(std::initializer_list<const TRadioButton*> buttons) {
    int i = 0;
    for (const TRadioButton* b : buttons) {
        if (b->Checked()) return i;
        ++i;
    }
    // None checked gives 0, the same as the first button.
    return 0;
}

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

TCellType CellTypeFor(const TCellTypeInputs& in) {
    TCellType t;
    t.PatternName = in.PatternLabel;
    t.UseAlphaMask = in.UseAlphaMask || in.UseCellAlphaMask;
    // The comparison ignores case and folder; "..." also counts as a plain rectangle.
    const bool plainRectangle = Upper(FileNameOf(in.PatternLabel)) == "RECTANGLE.MPD" || in.PatternLabel == "...";
    t.CellType = plainRectangle ? 0 : 1;
    // Everything a plain grid cannot draw needs the pattern layout.
    if (in.BackgroundNotColour || in.MaxRepeatIsOne || in.GapPercent != 100 || in.FixedRatioTransparent ||
        in.CellAspectRatio || in.LargeFile)
        t.CellType = 1;
    // Labels shorter than 5 characters, "..." among them, clear the pattern and reset the type to
    // 0, overriding the checks above but not those below.
    if (in.PatternLabel.size() < 5) {
        t.PatternName.clear();
        t.CellType = 0;
    }
    // These switches force the pattern layout even when no pattern name is left.
    if (in.PatternErode > 0 || in.AspectLimit > 0 || in.DropShadows || in.PositionJitter > 0 || in.Rotation != 0 ||
        t.UseAlphaMask || in.UseDifferentCellSizes || in.SizeMaskFileExists || in.SeamMerge != 0)
        t.CellType = 1;
    return t;
}

TForceFilling ForceFillingFor(bool forceTicked, int forceModeIndex, int fillingOrderIndex) {
    TForceFilling f;
    // Mode index 0 gives 1 and index 1 gives 2; a negative index counts as 0.
    f.ForceCells = forceTicked ? 1 + std::max(0, forceModeIndex) : 0;
    f.FillingOrderMode = std::max(0, fillingOrderIndex);
    // Forcing every image in "rand" modes spreads them only with a random filling order.
    if ((f.ForceCells == 1 || f.ForceCells == 2) && f.FillingOrderMode == 0) f.FillingOrderMode = 2;
    return f;
}

void SetColourMetric(TEngineOptions& options, TCompareChoice choice, const TChannelControls& ch) {
    // An unused channel gets -127.
    options.ChannelOffsetR = ch.UseRed ? ch.Red : -127;
    options.ChannelOffsetG = ch.UseGreen ? ch.Green : -127;
    options.ChannelOffsetB = ch.UseBlue ? ch.Blue : -127;
    // Grey counts when its box is ticked or its slider moved.
    options.ChannelOffsetY = ch.UseGray || ch.Gray != 0 ? ch.Gray : -127;
    switch (choice) {
    // Detailed and ExtraSlow pick their metric whatever the channels are; only Basic looks at
    // them.
    case TCompareChoice::Detailed: options.ColourMetric = TColourMetric::Fast; return;
    case TCompareChoice::ExtraSlow: options.ColourMetric = TColourMetric::Slow; return;
    case TCompareChoice::Basic: break;
    }
    const bool plain = ch.UseRed && ch.UseGreen && ch.UseBlue && !ch.UseGray && ch.Red == 0 && ch.Green == 0 &&
                       ch.Blue == 0 && ch.Gray == 0;
    const bool noneTicked = !ch.UseRed && !ch.UseGreen && !ch.UseBlue && !ch.UseGray;
    // Example: red, green and blue ticked with every slider at 0 gives Default; moving the red
    // slider to 5 gives Weighted.
    options.ColourMetric = plain || noneTicked ? TColourMetric::Default : TColourMetric::Weighted;
}

namespace {

// An empty path counts as missing without asking the file system.
bool FileThere(const std::string& path) { return !path.empty() && FileExists(path); }

// No selection counts as the first item.
int Index(const TItemsControl& c) { return std::max(0, c.ItemIndex()); }

} // namespace

int ResolutionDpi(const std::string& item) {
    // Only the first word counts, e.g. "600 dpi" gives 600; text without a positive number gives
    // 300.
    const std::string first = item.substr(0, item.find(' '));
    const int dpi = EditInteger(first);
    return dpi > 0 ? dpi : 300;
}

bool SingleUseSheetMode(const TfmMainMosaic& f) {
    // Single-use thumbnail sheets need filling type 1, thumbnails, a maximum repeat of exactly "1"
    // and no colourisation.
    return f.rgCellFillingType.ItemIndex() == 1 && f.cbGenerateThumbnail.Checked() &&
           std::string(TrimView(f.eMaxCellRepeat.Text())) == "1" && !f.chColorizeSingle.Checked() &&
           !f.chColorizeDetail.Checked();
}

void TakeOptionsWindow(const TfmOptions* options, TDerivationInputs& inputs) {
    // Without the options window the inputs keep what they held.
    if (!options) return;
    inputs.ImageIo = options->ImageIo();
    inputs.ImageCacheSlider = options->tbCache.Position();
    inputs.InMemoryRender = options->cbInMemoryRender.Checked();
    inputs.RandomSeed = options->eRandomSeed.Text();
}

void ApplyCharResizeChoice(TMosaic& m, int choice) {
    // Choice 1 gives resized glyphs in mode 1 and choice 2 in mode 0; any other value turns
    // resizing off.
    m.UseCharsResized = choice == 1 || choice == 2;
    m.UseCharsResizedMode = choice == 1 ? 1 : 0;
}

void CopyKeyedSettings(const TForm& form, TMosaic& m) {
    for (const TProjectKey& key : ProjectKeys()) {
        // Only keys of the main window that name a setting are copied.
        if (!key.Setting || key.Window != TProjectWindow::Main) continue;
        const TPropertyInfo* property = FindMosaicProperty(key.Setting);
        const TControl* control = form.FindControl(key.Control);
        const std::optional<long long> value = control ? ControlNumber(*control) : std::nullopt;
        // A key whose setting or control cannot be found, or whose control gives no number, throws
        // logic_error, so the key table and the window must agree.
        if (!property || !value) throw std::logic_error(std::string("no setting or control for key ") + key.Key);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(m.*member)>;
                // The member's type picks the conversion: non-zero is true, a colour comes from
                // its 32-bit value, an int32 is taken as is, and any other type throws.
                if constexpr (std::is_same_v<T, bool>)
                    m.*member = *value != 0;
                else if constexpr (std::is_same_v<T, TColor>)
                    m.*member = TColor(std::uint32_t(*value));
                else if constexpr (std::is_same_v<T, std::int32_t>)
                    m.*member = std::int32_t(*value);
                else
                    throw std::logic_error(std::string("setting of key ") + key.Key + " is not a number");
            },
            property->Member);
    }
}

void DeriveMosaic(const TfmMainMosaic& f, const TDerivationInputs& in, TMosaic& m, TCellTypeInputs* layoutOut) {
    // ctx is the mosaic's own context, so the writes below go into m.
    TRenderContext& ctx = m.Context();
    // The reports go to the window's work folder.
    ctx.OutputFolder = f.WorkFolder();
    // The settings that are a control's value as it stands come from the key table; the rules
    // below work out the rest.
    CopyKeyedSettings(f, m);
    // The derived assignments below must stay after CopyKeyedSettings, or the key table would
    // overwrite them.
    TEngineOptions& opt = ctx.Options;
    const std::vector<std::string>& files = f.CellImageFiles();
    const int mosaicType = f.rgCellFillingType.ItemIndex();

    // Cells: counts, sizes and what follows the size.
    const TCellGrid grid =
        CellGridFor(EditInteger(f.eCX.Text()), EditInteger(f.eCY.Text()), EditInteger(f.eCW.Text()),
                    EditInteger(f.eCH.Text()), f.tbColorDetail.Position(), f.tbBorderWidth.Position(),
                    f.cbAntialias.Checked(), in.PreviewDivisor);
    m.CellCountX = grid.CellCountX;
    m.CellCountY = grid.CellCountY;
    m.CellWidth = grid.CellWidth;
    m.CellHeight = grid.CellHeight;
    m.ColorizeDetail = grid.ColorizeDetail;
    m.BorderSize = grid.BorderSize;
    m.Antialias = grid.Antialias;
    // A seed text that is empty or not an integer becomes 0.
    m.RandomSeed = EditInteger(in.RandomSeed);
    // A grid given in the inputs replaces the window's own for the merged-cell check.
    const TFillingGrid* fillingGrid = in.Grid ? in.Grid : &f.FillingGrid;
    m.UseDifferentCellSizes = fillingGrid->HasMergedCells();
    // Without AutoDivide input the autodivide fields keep what m held.
    if (in.AutoDivide) {
        m.AutodivideCells = in.AutoDivide->Repeat;
        m.AutodivideCellsLimit = in.AutoDivide->Limit;
        m.AutodivideSizePriority = in.AutoDivide->SizePriority;
        m.AutodivideRecursive = in.AutoDivide->Recursive ? 1 : 0;
        m.AutodivideCellsIterate = in.AutoDivide->Iterate;
    }

    // Source.
    m.SourceImageFileName = m.UseRandomSource ? "RandomFileGenM" : f.eSource.Text();
    // The working size is the picture's own (the source preparation reads it).
    m.SourceImageWidth = 0;
    m.SourceImageHeight = 0;

    // Cell images.
    m.CropMode = Index(f.cbCropMode);
    m.CellModificationType = Index(f.cbCellModification);
    const bool sheetMode = SingleUseSheetMode(f);
    m.UseFileNameOrder = mosaicType == 2 || sheetMode;
    m.CellAspectRatioFile =
        f.cbAspectImage.Checked() && FileThere(f.eAspectImage.Text()) ? f.eAspectImage.Text() : std::string();
    // The saturation slider is shifted up by 255; gamma and the colour channels below take the
    // slider values, gamma in hundredths.
    m.ProcessCellSaturation = f.tbSaturation.Position() + 255;
    m.ProcessCellGama = f.tbGamma.Position() / 100.0;
    m.ProcessCellColorR = f.tbRed.Position();
    m.ProcessCellColorG = f.tbgreen.Position();
    m.ProcessCellColorB = f.tbblue.Position();
    const std::int64_t cacheKB = std::int64_t(in.ImageCacheSlider) * 1000;
    // Example: slider 200 gives 200000 KB; a product below 0 or above the int32 range falls back
    // to 100000.
    m.ImageCacheSizeMax = cacheKB < 0 || cacheKB > INT32_MAX ? 100000 : std::int32_t(cacheKB);
    m.LoadCellImagesFromCache = false;

    // Matching and filling.
    m.MaxCellImageRepeat = std::abs(EditInteger(f.eMaxCellRepeat.Text()));
    m.MaxRepeatCells = 100;
    const TRepetition rep = RepetitionFromSlider(f.tbRepetition.Position(), f.tbRepetition.Max());
    m.CellRepetition = rep.CellRepetition;
    m.RepetitionDistance = rep.RepetitionDistance;
    const TMinDistance dist = MinDistanceFromText(f.eMinCellDistance.Text(), files.size());
    m.MinCellDistance = dist.MinCellDistance;
    m.MinCellDistance2 = dist.MinCellDistance2;
    const TForceFilling force = ForceFillingFor(f.cbForce.Checked(), f.cbForceMode.ItemIndex(),
                                                f.cbFillingOrder.ItemIndex());
    m.ForceCells = force.ForceCells;
    m.FillingOrderMode = force.FillingOrderMode;
    // A coarser search gains nothing on a small library.
    m.FastRender = files.size() < 101 ? false : f.cbFastRender.Checked();
    m.UsedCellPriority = in.UsedCellPriority;
    const std::string priorityMask = f.ePriorityMask.Text();
    // The mask switches count only while the mask file exists; otherwise every one is cleared and
    // the name emptied.
    if (FileThere(priorityMask)) {
        m.UsePriorityMask = f.cbUsePriorityMask.Checked();
        m.UsePriorityMaskNegative = f.cbNegativePriorityMask.Checked();
        m.PriorityMaskFileName = priorityMask;
        m.PriorityMaskColor = f.cbPriorityMaskColor.Checked();
        m.PriorityApplyforColorization = f.cbPriorityApplyforColorization.Checked();
    } else {
        m.UsePriorityMask = m.UsePriorityMaskNegative = m.PriorityMaskColor = m.PriorityApplyforColorization = false;
        m.PriorityMaskFileName.clear();
    }

    // Movie frames.
    if (in.Video) {
        // Movie settings are taken only for video rendering; otherwise every video field is reset
        // so that values m held before do not remain.
        const TVideoSettings& v = *in.Video;
        m.VideoRendering = true;
        m.UseVideoThreshold = v.UseThreshold;
        m.VideoMinChangeCellInterval = v.MinChangeCellInterval;
        m.VideoMinChangeCellChange = v.MinChangeCellChange;
        m.VideoMaxChangeCellChange = v.MaxChangeCellChange;
        m.VideoLock = v.MinChangeAtMaximum;
        m.VideoCellImageSequence = v.CellImageSequence;
        m.VideoCellImageSequenceFirst = v.CellImageSequenceFirst;
    } else {
        m.VideoRendering = m.UseVideoThreshold = m.VideoLock = false;
        m.VideoCellImageSequence = m.VideoCellImageSequenceFirst = false;
        m.VideoMinChangeCellInterval = m.VideoMinChangeCellChange = m.VideoMaxChangeCellChange = 0;
    }

    // Colourisation.
    m.ColorizeIntensitySingle = f.tbColorIntSingle.Position() / 100.0;
    // Both intensities are slider hundredths, e.g. 75 gives 0.75.
    m.ColorizeIntensity = f.tbColorInt.Position() / 100.0;

    // Borders.
    m.BorderColorizeIntensity = f.tbBorderAvg.Position() / 100.0;
    // Any positive border average turns averaged border colours on.
    m.UseBordersAvgColor = f.tbBorderAvg.Position() > 0;

    // Masks and background: a switch whose file is missing is off.
    const std::string alphaMask = f.eAlphaMask.Text();
    m.UseAlphaMask = f.cbUseAlphaMask.Checked() && FileThere(alphaMask);
    m.AlphaMaskFileName = alphaMask;
    // The radio groups give the checked position, 0 with none checked.
    m.AlphaMaskType = CheckedIndex({&f.rbUseBackground0, &f.rbUseBackground1, &f.rbUseBackground2, &f.rbUseBackground3});
    m.AlphaMaskBackFileName = f.eAlphaBackground.Text();
    m.AlphaMaskColor = Index(f.rgAlphaMaskColor);
    m.AlphaMaskStretch = m.UseAlphaMask && f.cbAlphaMaskStretch.Checked();
    const std::string colorMask = f.eColorMask.Text();
    m.UseColorMask = f.cbUseColorMask.Checked() && FileThere(colorMask);
    m.ColorMaskFileName = colorMask;
    m.ColorMaskFileList = in.ColorMaskFileList;
    m.ColorMaskMode = in.ColorMaskMode;
    m.ColorMaskRandomFlip = in.ColorMaskRandomFlip;
    m.ColorMaskColor = std::int32_t(f.pColorMaskColor.Color());
    m.ColorMaskStretch = m.UseColorMask && f.cbColorMaskStretch.Checked();
    m.BackGroundType = CheckedIndex({&f.rbBack0, &f.rbBack1, &f.rbBack2, &f.rbBack3});
    m.BackgroundFileName = f.eBackgroundImage.Text();
    // rbBack4 overrides the group index above: type 2 with the last render's file, or 0 when that
    // file is missing.
    if (f.rbBack4.Checked()) {
        // "Last rendered image": the picture the last finished render wrote, while it exists.
        const bool there = FileThere(in.LastRenderedImage);
        m.BackGroundType = there ? 2 : 0;
        if (there) m.BackgroundFileName = in.LastRenderedImage;
    }
    const std::string sizeMask = f.eSizeMask.Text();
    const bool sizeMaskThere = FileThere(sizeMask);
    m.UseSizeMask = f.cbUseSizeMask.Checked() && sizeMaskThere;
    // The negative switch needs only the file, not cbUseSizeMask.
    m.UseSizeMaskNegative = sizeMaskThere && f.cbNegativeSizeMask.Checked();
    m.SizeMaskFileName = sizeMaskThere ? sizeMask : std::string();

    // Text mosaics and ASCII art: the text and ramp rules run when the glyphs are made.
    m.UseChars = f.cbUseChars.Checked() || m.UseAscii;
    m.UseCharsText = in.CharsText;
    ApplyCharResizeChoice(m, in.CharResizeChoice);
    if (m.UseAscii) {
        // ASCII art uses the alpha mask and not the cell alpha mask.
        m.UseAlphaMask = true;
        m.UseCellAlphaMask = false;
    } else if (f.cbUseChars.Checked()) {
        // The glyphs' own mask is made with the glyphs.
        m.UseAlphaMask = f.cbUseAlphaMask.Checked();
    }
    ctx.Text = in.Text;

    // Output.
    m.TargetImageFileName = f.eTarget.Text();
    // At least one part; a negative count counts by its size.
    m.NumberOfParts = std::max(1, std::abs(f.seMulti.Value()));

    // Engine-wide options.
    opt.CellGapPercent = f.tbCompressCells.Position();
    opt.SeamlessMode = f.cbSeamless.Checked();
    opt.JitterHorizontalOnly = f.cbHorizontal.Checked();
    opt.PositionJitter = f.TrackBarPos.Position();
    opt.RotationAngle = f.TrackBarRotate.Position();
    opt.RotationMode = Index(f.cbRotate);
    opt.PatternErode = f.tbPatternErode.Position();
    opt.PatternErodeRandom = f.cbRandomGap.Checked();
    opt.AspectLimit = Index(f.cbStretchAspectRatio);
    opt.DropShadows = f.cbShadows.Checked();
    // The offsets are stored centred, slider 20 meaning 0, and the size slider is inverted, slider
    // 30 giving 70.
    opt.ShadowX = f.tbShadowX.Position() - 20;
    opt.ShadowY = f.tbShadowY.Position() - 20;
    opt.ShadowSize = 100 - f.tbShadowSize.Position();
    opt.ShadowBlur = f.tbShadowBlur.Position();
    // Seam merge is 0 both when rbSeam1 is checked and when none is.
    opt.SeamMerge = CheckedIndex({&f.rbSeam1, &f.rbSeam2, &f.rbSeam3, &f.rbSeam4});
    const TCompareChoice compare = f.rbColorFast.Checked()   ? TCompareChoice::Detailed
                                   : f.rbColorSlow.Checked() ? TCompareChoice::ExtraSlow
                                                             : TCompareChoice::Basic;
    TChannelControls channels;
    channels.Red = f.TrackBarRed.Position();
    channels.Green = f.TrackBarGreen.Position();
    channels.Blue = f.TrackBarBlue.Position();
    channels.Gray = f.TrackBarGray.Position();
    channels.UseRed = f.CbRed.Checked();
    channels.UseGreen = f.cbGreen.Checked();
    channels.UseBlue = f.cbBlue.Checked();
    channels.UseGray = f.cbGray.Checked();
    SetColourMetric(opt, compare, channels);
    opt.IgnoreBlackSource = f.cbIgnoreBlackSource.Checked();
    opt.IgnoreWhiteSource = f.cbIgnoreWhiteSource.Checked();
    opt.IgnoreBlackCellImages = f.cbIgnoreBlack.Checked();
    opt.MultiResolutionCompare = f.cbMultiresolution.Checked();
    opt.SingleUseThumbnailSheets = sheetMode;
    opt.GradientMosaic = mosaicType == 3;
    opt.InMemoryRender = in.InMemoryRender;
    opt.DisplayCellId = f.cbDisplayCellID.Checked();
    opt.HtmlThumbnail = f.cbGenerateThumbnail.Checked();
    opt.MatrixFile = f.cbGenerateThumbnailInfo.Checked();
    ctx.Reports.DetailedExport = f.cbFDoDetailedExport.Checked();
    ctx.ImageIo = in.ImageIo;
    // Read from the combo text after ImageIo is copied, so it replaces the options window's value.
    ctx.ImageIo.Dpi = ResolutionDpi(f.cbResolutions.Text());
    ctx.ImageIo.Background = f.pBackgound.Color();
    // Thumbnails of a web gallery load faster a little compressed.
    if (opt.HtmlThumbnail && (f.cbGenerateHTML.Checked() || f.cbResizeThumbCells.Checked()) &&
        ctx.ImageIo.JpegQuality == 100)
        ctx.ImageIo.JpegQuality = 90;

    // Which layout draws the cells.
    TCellTypeInputs layout;
    layout.PatternLabel = f.lPatternName.Caption();
    // The layout inputs use the values worked out above, so this block must stay after them.
    layout.BackgroundNotColour = m.BackGroundType != 0;
    layout.MaxRepeatIsOne = std::string(TrimView(f.eMaxCellRepeat.Text())) == "1";
    layout.GapPercent = opt.CellGapPercent;
    layout.FixedRatioTransparent = m.FixedRatioTransparent;
    layout.CellAspectRatio = m.CellAspectRatio;
    layout.LargeFile = in.LargeFile;
    layout.PatternErode = opt.PatternErode;
    layout.AspectLimit = opt.AspectLimit;
    layout.DropShadows = opt.DropShadows;
    layout.PositionJitter = opt.PositionJitter;
    layout.Rotation = opt.RotationAngle;
    layout.UseCellAlphaMask = m.UseCellAlphaMask;
    layout.UseAlphaMask = m.UseAlphaMask;
    layout.UseDifferentCellSizes = m.UseDifferentCellSizes;
    layout.SizeMaskFileExists = sizeMaskThere;
    layout.SeamMerge = opt.SeamMerge;
    const TCellType type = CellTypeFor(layout);
    m.CellType = type.CellType;
    m.PatternName = type.PatternName;
    // This replaces the UseAlphaMask set earlier with the OR of it and the cell alpha mask.
    m.UseAlphaMask = type.UseAlphaMask;

    // Cached cell pictures do not fit cells whose size or content varies.
    m.DisableImageCaching = m.CellAspectRatio || m.UseDifferentCellSizes || m.CellModificationType > 0;

    // The cell images, in list order; shuffled for single-use sheets.
    m.CellImageFiles = files;
    // The copy is shuffled, so the window's list keeps its order.
    if (sheetMode) m.ShuffleCellImageList();
    // The caller can keep the layout inputs for RederiveCellLayout.
    if (layoutOut) *layoutOut = layout;
}

// Takes the layout inputs by value so the caller's copy is unchanged; erode, rotation and merged
// cells are refreshed from the mosaic, and the other inputs stay as derived.
void RederiveCellLayout(TMosaic& m, TCellTypeInputs layout, bool mergedCells) {
    const TEngineOptions& opt = m.Context().Options;
    layout.PatternErode = opt.PatternErode;
    layout.Rotation = opt.RotationAngle;
    layout.UseDifferentCellSizes = mergedCells;
    m.UseDifferentCellSizes = mergedCells;
    const TCellType type = CellTypeFor(layout);
    m.CellType = type.CellType;
    m.PatternName = type.PatternName;
    m.UseAlphaMask = type.UseAlphaMask;
    // The same rule as in DeriveMosaic, now with the new merged-cell state.
    m.DisableImageCaching = m.CellAspectRatio || m.UseDifferentCellSizes || m.CellModificationType > 0;
}

void CopyMosaicSettings(const TMosaic& from, TMosaic& to) {
    // Every property in the table is copied member by member; the fields below lie outside the
    // table.
    for (const TPropertyInfo& p : MosaicProperties())
        std::visit([&](auto member) { to.*member = from.*member; }, p.Member);
    to.Name = from.Name;
    to.Tag = from.Tag;
    to.CellImageFiles = from.CellImageFiles;
    const TRenderContext& a = from.Context();
    TRenderContext& b = to.Context();
    b.Options = a.Options;
    b.Reports = a.Reports;
    b.Text = a.Text;
    b.Movie = a.Movie;
    b.ImageIo = a.ImageIo;
    b.OutputFolder = a.OutputFolder;
    // The layout host is passed on as the same host, not duplicated.
    b.SetLayoutHost(a.LayoutHost());
    b.SourceCorrection = a.SourceCorrection;
    b.MaterialPriorities = a.MaterialPriorities;
}

} // namespace tess
