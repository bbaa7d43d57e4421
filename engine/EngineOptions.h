// Render options that are not published properties of TMosaic: the main window's switches
// (or the CLI's, or a test's). Every render holds its own copy in its render context; the
// caller fills it before Execute and the stages only read it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tess {

enum class TColourMetric : std::uint8_t {
    Default,  // "Basic compare"
    Fast,     // "Detailed compare": CIE L*a*b*
    Slow,     // "Extra Slow compare": CIEDE2000
    Weighted, // "Basic compare" with channel offsets
};

// Index of the rotation list of the main window.
inline constexpr std::array<std::string_view, 17> RotationModeNames = {
    "Random both", "Random left", "Random right", "Fixed left", "Fixed right", "Calc Sin",
    "Calc Cos", "Calc Tan", "Calc Sinh", "Star", "Leaf", "Half Circle", "Circle",
    "Experiment 1", "Experiment 2", "Experiment 3", "Experiment 4"};

inline constexpr std::array<std::string_view, 6> AspectLimitNames = {
    "no check", "90% limit", "80% limit", "70% limit", "60% limit", "50% limit"};

inline constexpr std::array<std::string_view, 4> SeamMergeNames = {
    "No seamless", "Small merge", "Medium merge", "Large merge"};

struct TEngineOptions {
    // Layout and shapes.
    int CellGapPercent = 100;       // 1..200, 100 = no gap
    bool SeamlessMode = false;
    bool JitterHorizontalOnly = false;
    int PositionJitter = 0;         // 0..500 % of CellWidth; > 0 switches it on
    int RotationAngle = 0;          // 0..360; non-zero switches rotation on
    int RotationMode = 0;           // index into RotationModeNames
    int PatternErode = 0;           // 0..50
    bool PatternErodeRandom = false;
    int AspectLimit = 0;            // index into AspectLimitNames
    bool DropShadows = false;
    int ShadowX = 0;                // slider (1..40) - 20
    int ShadowY = 0;
    int ShadowSize = 50;            // 100 - slider (1..99)
    int ShadowBlur = 0;
    int SeamMerge = 0;              // index into SeamMergeNames

    // Matching.
    TColourMetric ColourMetric = TColourMetric::Default;
    // Signed channel offsets of the weighted metric; -127 means "channel ignored".
    int ChannelOffsetR = 0, ChannelOffsetG = 0, ChannelOffsetB = 0, ChannelOffsetY = -127;

    // Switches of the main window that the engine copies at source preparation.
    bool IgnoreBlackSource = false;
    bool IgnoreWhiteSource = false;
    bool IgnoreBlackCellImages = false;
    bool MultiResolutionCompare = false;

    // Cell image measuring.
    bool SingleUseThumbnailSheets = false; // shuffled thumbnail sheets: the file list keeps its order
    bool AutoresizeVideoCells = false;     // movie "Autoresize cell size": the cell cache is not read

    // Source preparation.
    bool GradientMosaic = false;    // mosaic type "Gradient mosaic": the source cache is not read

    // Assembly.
    // Threads of our own: 0 = one per core, 1 = none (everything on the render's thread), n = n.
    // Measuring, decoding cell pictures ahead and the band writer obey it; the result is the
    // same whatever it is.
    int Threads = 0;
    bool InMemoryRender = true;     // "Enable in memory mosaic render": small targets are assembled whole
    bool DisplayCellId = false;     // "Display cell ID in mosaic"

    // Outputs driven from the run's closing steps.
    bool HtmlThumbnail = false;     // the thumbnail gallery page is wanted (below 10000 cells)
    bool MatrixFile = false;        // "Img_matrix.txt" is written after the run
};

// Number of CellImages items one file gives for a CellModificationType (1 for unknown types).
int VariantsPerFileFor(int cellModificationType);

} // namespace tess
