// Everything one render reads and writes besides the TMosaic's own settings: the engine-wide
// options the caller chose, the hosts that stand for the windows, the run's generator, its
// layout, its caches and lists, and the working values the stages hand each other. A TMosaic
// owns one (or is given one), so two renders in one process never share any of it.
#pragma once

#include "base/EngineRandom.h"
#include "base/WorkFolder.h"
#include "engine/EngineOptions.h"
#include "engine/layout/U_Layout.h"
#include "engine/library/U_ImageL.h"
#include "engine/match/ColourMetrics.h"
#include "engine/match/Matching.h"
#include "engine/reports/Reports.h"
#include "engine/text/TextMosaic.h"
#include "imaging/ImageOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tess {

class IGalleryHooks;
class ISourceCorrection;
class IMaterialPriorities;
class ITargetRowSink;

// Values one stage works out for the others during a run. Execute resets them when it starts;
// the settings they come from stay as the caller set them.
struct TRunState {
    // Settings as this run uses them where a stage works them out again; the caller's settings
    // stay as they were set. Unset: the setting holds (TMosaic's Effective... accessors read
    // them so).
    struct TWorkingValues {
        // The cell size after antialias scaling; a pattern layout then normalises it.
        std::optional<std::int32_t> CellWidth, CellHeight;
        std::optional<std::int32_t> BorderSize; // after antialias scaling; 0 without borders
        // The working source: its size (cells x samples) and its position (0 when it was read).
        std::optional<std::int32_t> SourceImageWidth, SourceImageHeight, SourceImagePosX, SourceImagePosY;
        std::optional<std::int32_t> CellType;             // 0 when the pattern name names no pattern
        std::optional<std::int32_t> CellModificationType; // none with the file name order
        std::optional<double> CellRepetition;             // 1 with a single cell image
        std::optional<std::int32_t> ForceCells;           // 0 once the forced cells are filled
        std::optional<bool> CalculateBordersOnly;         // matching sets it for every cell
        std::optional<bool> UsePriorityMask;              // off when the mask cannot be read
        // Text mosaics and ASCII art: the modes in force, the text as laid out, the glyph mask.
        std::optional<bool> UseChars, UseAscii, UseAlphaMask, UseCellAlphaMask;
        std::optional<std::string> UseCharsText, AlphaMaskFileName;
        std::optional<std::string> ColorMaskFileName; // the colour mask of the cell being drawn
    };
    TWorkingValues Working;
    int VariantsPerFile = 1;    // CellImages items made from one file
    int DuplicateGroupSize = 1; // VariantsPerFile when the variants count as one image
    bool StretchCells = false;  // StretchCellImages, ColorMaskStretch or AlphaMaskStretch
    bool HtmlThumbnail = false; // the gallery page is written after this run
    int AutodivideCells = 0;    // auto-divide passes in force (none without merged cells)
    // The target size the source preparation fixes (cell size after antialias scaling times the
    // counts). A pattern layout then rewrites the cell size to its shapes' image size, while
    // the layout still spans about this size: pattern cells are measured in the source by it.
    std::int64_t PreparedTargetWidth = 0, PreparedTargetHeight = 0;
    // For the caller after Execute: cell image files that could not be read (the render went
    // on without them) out of how many were given.
    std::vector<TUnreadableFile> UnreadableCellImages;
    int CellImageFilesTried = 0;
    // Cells the last matching pass gave a picture (a sheet series counts its pictures by it).
    int CellsAssigned = 0;
    // For the caller after Execute: the report files that could not be written (a full disk),
    // so that a run whose reports were lost is not taken for a finished one.
    std::vector<std::string> ReportsNotWritten;
};

class TRenderContext {
public:
    TRenderContext() : Layout(Random) {}
    TRenderContext(const TRenderContext&) = delete;
    TRenderContext& operator=(const TRenderContext&) = delete;

    // ---- Settings: the caller fills them before Execute; the stages only read them --------
    TEngineOptions Options;
    TReportOptions Reports;
    TTextMosaicOptions Text;
    TMovieFrameState Movie;
    // How this render reads its pictures (source, cells, masks, backgrounds) and writes its
    // target and strips: pixel limit, background under transparency, JPEG and TIFF settings,
    // resolution. The caller fills it as it fills Options (the desktop with a copy of the
    // options window's ImageIo() when the render starts); the defaults are the program's.
    TImageIoOptions ImageIo;
    // Where the run's text reports (used images, matrix, ASCII art text) are written; ends
    // with "/".
    std::string OutputFolder = WorkFolder();

    // ---- Hosts: the windows' side; null = none ---------------------------------------------
    void SetLayoutHost(ILayoutHost* host) { Layout.SetHost(host); }
    ILayoutHost* LayoutHost() const { return Layout.Host(); }
    ISourceCorrection* SourceCorrection = nullptr;
    IMaterialPriorities* MaterialPriorities = nullptr;
    // Takes the target's rows as they are written (engine/draw/TargetRows.h).
    ITargetRowSink* TargetRows = nullptr;
    // The thumbnail gallery: told about every cell drawn while Options.HtmlThumbnail is on,
    // and writes its pages when the sheet is done.
    IGalleryHooks* Gallery = nullptr;
    // The corrections when they are switched on, else null.
    ISourceCorrection* ActiveSourceCorrection() const;

    // ---- State of the run ---------------------------------------------------------------------
    TEngineRandom Random;
    TLayout Layout; // draws from Random
    TRunState Run;
    TCellMatrixList MatrixList;
    TLastImageCache ImageCache; // shared by the run's lists
    TLabCache LabCache;
    TGlyphSetMemo GlyphSet; // the last glyph set written, reused while its files exist
};

} // namespace tess
