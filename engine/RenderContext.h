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
