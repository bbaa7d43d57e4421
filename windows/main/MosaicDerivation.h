// From the main window's controls to a render: the TMosaic's properties and its render
// context's options, worked out each time a render starts. Most properties are the value of
// one control; the rules below are the ones that combine or translate controls.
#pragma once

#include "engine/EngineOptions.h"
#include "engine/VideoSettings.h"
#include "engine/text/TextMosaic.h"
#include "imaging/ImageOptions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tess {

class TMosaic;
class TForm;
class TfmMainMosaic;
class TfmOptions;
class TFillingGrid;

// ---- The rules, each on plain values --------------------------------------------------------

// The repetition slider (1..15): the penalty for reusing an image and the distance it reaches.
struct TRepetition {
    double CellRepetition = 1.0;
    double RepetitionDistance = 15.0;
};
TRepetition RepetitionFromSlider(int position, int maximum = 15);

// The minimal distance edit: "." and "," are both decimal separators, the sign is dropped; a
// fraction f means "the next ring counts with probability f". A text that is not a number
// counts as 0. The distance is then capped by the number of cell image files: an image
// cannot keep further away than the files allow.
struct TMinDistance {
    double MinCellDistance = 0.0;
    double MinCellDistance2 = 0.0;
};
TMinDistance MinDistanceFromText(std::string_view text, std::size_t cellImageFiles);

// A number typed into an edit: leading and trailing blanks ignored; 0 when it is not a whole
// number (or does not fit 32 bits).
int EditInteger(std::string_view text);

// The cell grid of a render: counts and sizes from the edits, made smaller by a preview
// divisor, and the values that follow the cell size.
struct TCellGrid {
    int CellCountX = 1, CellCountY = 1;
    int CellWidth = 20, CellHeight = 20;
    int ColorizeDetail = 20;
    int BorderSize = 1;
    int Antialias = 1;
};
// antialiasTicked: "Use Antialiasing"; divisor 1 is a full render.
TCellGrid CellGridFor(int countX, int countY, int width, int height, int colorizeDetail, int borderSize,
                      bool antialiasTicked, int divisor);

// Whether a render lays its cells out by a pattern (CellType 1) and which pattern.
struct TCellTypeInputs {
    std::string PatternLabel;       // what the pattern label shows (a path, or "...")
    bool BackgroundNotColour = false;
    bool MaxRepeatIsOne = false;    // the maximum repeat edit reads "1"
    int GapPercent = 100;
    bool FixedRatioTransparent = false;
    bool CellAspectRatio = false;
    bool LargeFile = false;         // the 2 GB question was answered Yes
    int PatternErode = 0;
    int AspectLimit = 0;
    bool DropShadows = false;
    int PositionJitter = 0;
    int Rotation = 0;
    bool UseCellAlphaMask = false;
    bool UseAlphaMask = false;      // after the mask file check
    bool UseDifferentCellSizes = false;
    bool SizeMaskFileExists = false;
    int SeamMerge = 0;
};
struct TCellType {
    int CellType = 0;
    std::string PatternName;
    bool UseAlphaMask = false; // the cell alpha mask switches the alpha mask on too
};
TCellType CellTypeFor(const TCellTypeInputs& in);

// ForceCells and FillingOrderMode from "Force use each cell image", its mode list and the
// filling order list.
struct TForceFilling {
    int ForceCells = 0;
    int FillingOrderMode = 0;
};
TForceFilling ForceFillingFor(bool forceTicked, int forceModeIndex, int fillingOrderIndex);

// The colour metric and channel offsets of the "Color compare" group.
struct TChannelControls {
    int Red = 0, Green = 0, Blue = 0, Gray = 0;                 // sliders
    bool UseRed = true, UseGreen = true, UseBlue = true, UseGray = false; // boxes
};
enum class TCompareChoice { Basic, Detailed, ExtraSlow };
void SetColourMetric(TEngineOptions& options, TCompareChoice choice, const TChannelControls& channels);

// Choices of the text window's resize list: "No resize characters", "Resize to cell color",
// "Resize to cell color inverse".
inline constexpr std::array<std::string_view, 3> CharResizeChoices = {
    "No resize characters", "Resize to cell color", "Resize to cell color inverse"};
// The resize choice as UseCharsResized and UseCharsResizedMode.
void ApplyCharResizeChoice(TMosaic& m, int choice);

// ---- The whole derivation --------------------------------------------------------------------

// The automatic division of merged cells while rendering ("Cell auto size render options").
struct TAutoDivideSettings {
    int Repeat = 0;         // "Divide  repeat": passes, 0 = off
    int Limit = 50;         // "Divide limit"
    int SizePriority = 5;   // "Size priority"
    bool Recursive = false; // "Divide recursive"
    bool Iterate = false;   // "Iterate divide"
};

// What a render takes from outside the main window.
struct TDerivationInputs {
    int PreviewDivisor = 1;          // 1, 2, 4, 8 or 16
    bool LargeFile = false;          // the 2 GB question was answered Yes
    const TFillingGrid* Grid = nullptr;
    // The options window.
    TImageIoOptions ImageIo;
    int ImageCacheSlider = 100;      // drawing cache size in MB
    bool InMemoryRender = true;
    std::string RandomSeed = "457454724";
    // The text and ASCII windows.
    TTextMosaicOptions Text;
    std::string CharsText;           // the text window's memo
    int CharResizeChoice = 0;        // index into CharResizeChoices
    // The movie window, when a frame of a movie is rendered.
    std::optional<TVideoSettings> Video;
    // The automatic division window; without it the engine's defaults stay.
    std::optional<TAutoDivideSettings> AutoDivide;
    // "Source corrections" are switched on: the source is read whole and corrected.
    bool SourceCorrectionsOn = false;
    // The material table asks for weighting by priority.
    bool UsedCellPriority = false;
    // The target the last finished render wrote (the "Last rendered image" background).
    std::string LastRenderedImage;
    // The colour-mask list window: its images (one a line), how they are picked (0 file
    // order, 1 random) and their random flips (1 horizontal, 2 vertical).
    std::string ColorMaskFileList;
    int ColorMaskMode = 1;
    int ColorMaskRandomFlip = 0;
};

// The options window's part of the inputs (image reading, drawing cache, in-memory render,
// random seed); without the window the defaults stay.
void TakeOptionsWindow(const TfmOptions* options, TDerivationInputs& inputs);

// The render settings the project key table names for main window controls (TProjectKey::
// Setting), each copied from its control as it stands.
void CopyKeyedSettings(const TForm& mainWindow, TMosaic& mosaic);

// Fills the mosaic's properties, its cell image list and its render context's options from
// the window. The cell image list is the window's; in the single-use thumbnail sheet mode it
// is shuffled with the render's generator.
// `layout`, when given, receives what decided the cell layout (a movie changes the gap, the
// rotation or the filling grid from frame to frame and decides again).
void DeriveMosaic(const TfmMainMosaic& form, const TDerivationInputs& inputs, TMosaic& mosaic,
                  TCellTypeInputs* layout = nullptr);

// Decides the cell layout again after the mosaic's gap (PatternErode), rotation or filling
// grid changed: `layout` is what DeriveMosaic gave; mergedCells whether the grid now has
// merged cells.
void RederiveCellLayout(TMosaic& mosaic, TCellTypeInputs layout, bool mergedCells);

// The single-use thumbnail sheet mode: "Random mosaic" with "Generate thumbnail", maximum
// repeat "1" and neither colourisation on.
bool SingleUseSheetMode(const TfmMainMosaic& form);

// A second mosaic with the first's settings: every published property, the cell image list
// and the render context's options (not its run state). Sheets after the first of a series
// are made so.
void CopyMosaicSettings(const TMosaic& from, TMosaic& to);

// The DPI of a resolution item ("300 DPI"), 300 when it does not start with a number.
int ResolutionDpi(const std::string& item);

} // namespace tess
