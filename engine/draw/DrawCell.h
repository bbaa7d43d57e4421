// Drawing one mosaic cell: its prepared picture, tinted towards the source (single and detail
// colourisation), fitted or stretched into its shape, framed, blended through the alpha mask,
// and placed into the band being assembled (directly for the plain grid, through the pattern
// compositing otherwise). The assembly owns one TCellDrawer per render and calls
// ChooseColourMask(q) and DrawMosaicCell(q, placement) for every cell it draws.
#pragma once

#include "engine/draw/CellIdStamp.h"
#include "engine/library/CellPictures.h"
#include "imaging/FastDIB.h"

#include <memory>
#include <string>
#include <vector>

namespace tess {

class TMosaic;
struct TImageLItem;

// The list of which picture went to which cell ("Img_matrix.txt"); rows and columns from 1.
class ICellMatrixList {
public:
    virtual ~ICellMatrixList() = default;
    virtual void AddLine(int row, int column, const std::string& fileName) = 0;
};

// The thumbnail gallery's hooks: the file and the area of every cell drawn, and the cell
// number stamped into the target (the plain stamp unless the gallery draws its own). Areas are
// in drawing pixels with y counted from the top: plain grid cells give y = 0 and the gallery
// adds the rows finished so far (RowDone); pattern cells give their place in the whole target.
class IGalleryHooks {
public:
    virtual ~IGalleryHooks() = default;
    virtual void AddCellFile(const std::string& fileName) = 0;
    virtual void AddCellArea(int x, int y, int width, int height) = 0;
    virtual void Thumb_AddWaterMark2(TFastDIB& target, const std::string& text, int width, int y, int x,
                                     int height) {
        StampCellId(target, text, width, y, x, height);
    }
    // Drawing starts: the sheet's antialias factor, target name and background.
    virtual void SheetStart(const TMosaic& m) { (void)m; }
    // A row of plain grid cells is finished; the next row lies `cellHeight` drawing pixels lower.
    virtual void RowDone(int cellHeight) { (void)cellHeight; }
    // The sheet was drawn and not stopped: the gallery writes its pages.
    virtual void SheetEnd(TMosaic& m) { (void)m; }
};

// Where a cell goes. Plain grid: the cell's left edge in the band and, when the whole target is
// in memory, the rows of the target above the cell. Pattern layouts: the height of the whole
// target (0: the band's) and the target rows below the band.
struct TCellPlacement {
    TFastDIB* Band = nullptr;
    int X = 0;
    int RowOffset = 0;
    bool WholeTarget = false;
    int TargetHeight = 0;
    int PatternRowOffset = 0;
    // Rows of the target above a pattern layout, and rows at the top that are not written.
    int PatternLayoutTop = 0;
    int PatternTopCut = 0;
};

class TCellDrawer {
public:
    // Reads the mosaic's settings as they are now (cell size, caching switch). prefetchThread:
    // whether pictures may be decoded ahead on a second thread.
    explicit TCellDrawer(const TMosaic& m, bool prefetchThread = true);
    ~TCellDrawer();
    TCellDrawer(const TCellDrawer&) = delete;
    TCellDrawer& operator=(const TCellDrawer&) = delete;

    // ---- Assembly state, filled by the assembly before the first cell ---------------------
    TFastDIB AlphaMask;         // cell-sized; rebuilt per cell with UseCellAlphaMask
    TFastDIB UnscaledAlphaMask; // the alpha mask as read (empty: none kept)
    TFastDIB AlphaBack;         // shown through the mask with AlphaMaskType 3
    TFastDIB ColourMaskPicture; // the current cell's colour-mask picture (empty: none)
    int ColourMaskCounter = 0;  // -1 when a colour-mask file was read at the start
    std::string GlyphFolder;    // glyph bitmaps of text cells, ends with "/"
    bool DisplayCellId = false; // every drawn cell gets its cell image's number, gallery or not
    ICellMatrixList* Matrix = nullptr; // none: no matrix lines
    IGalleryHooks* Gallery = nullptr;  // none: thumbnail generation is off

    // ---- The cell pictures ---------------------------------------------------------------
    TCellPictureCache& Pictures() { return *pictures_; }
    // Start and end of assembly: the memory cache from and to the persistent file (only when
    // caching is on); the end also empties the memory cache.
    void LoadPictureCache();
    void SavePictureCache();
    // The cells of the band after the one being drawn: their pictures are decoded on the second
    // thread while this band's cells are drawn (call it before drawing each band).
    void PrefetchCells(const std::vector<int>& cells);

    // ---- Per cell ------------------------------------------------------------------------
    void ChooseColourMask(int q);
    void DrawMosaicCell(int q, const TCellPlacement& place);

    // ---- Building blocks (public for tests); they work at the current cell size -----------
    void TintSingle(TFastDIB& canvas, int q, PixelColour a, PixelColour target);
    void TintDetail(TFastDIB& canvas, const TImageLItem& item, int itemIndex, int q);
    void DrawCellBorder(TFastDIB& canvas, PixelColour colour);
    // White mask pixels show the back picture (or the solid colour), black ones keep the canvas.
    void BlendThroughMask(const TFastDIB* back, const TFastDIB& mask, bool solid, PixelColour colour,
                          TFastDIB& canvas);

    struct TRect {
        int X = 0, Y = 0, W = 0, H = 0;
    };
    // The rectangle (surface coordinates) the last aspect-fixed picture took in its canvas.
    TRect Fitted() const { return fitted_; }

private:
    void TintDetailAt(TFastDIB& canvas, const TImageLItem& item, int itemIndex, int q, double intensity);
    void FitIntoShape(TFastDIB& canvas, const TRect& shape);
    void ApplyAlphaMask(TFastDIB& canvas, const TImageLItem& cell, int q, const TRect* shape);
    void Place(TFastDIB& canvas, const TImageLItem& cell, int q, const TCellPlacement& place);
    bool MaskedPlacement() const;
    const TFastDIB* PlacementMask(TFastDIB& scratch, int width, int height) const;
    std::string CellIdText(int q) const;
    void StampId(TFastDIB& target, int q, int width, int y, int x, int height);

    const TMosaic& m_;
    std::unique_ptr<TCellPictureCache> pictures_;
    std::string cachePath_;
    int curW_ = 1, curH_ = 1;   // the cell size, multiplied for merged cells
    int multW_ = 1, multH_ = 1; // size multipliers of the current cell
    TRect fitted_;
    // One-entry caches: the colour-mask picture and the aspect background picture.
    std::string colourMaskName_;
    TFastDIB colourMaskCache_;
    std::string aspectBackName_;
    TFastDIB aspectBack_;
};

} // namespace tess
