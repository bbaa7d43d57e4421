// The thumbnail web gallery: while a mosaic is drawn it records the picture and rectangle of
// every cell; when the sheet is done it writes an index page showing the mosaic with an image
// map (one clickable area per cell), a page per picture with a navigation bar, optional
// information pages, and the copies all of these show, into one destination folder.
//
// Every text that comes from a file name, a project, a comment or picture metadata is
// HTML-escaped where it lands; names in links are percent-encoded segment by segment. Pages
// only ever link files inside the gallery folder (never a local path of the machine), and a
// page file is replaced or deleted only when it carries the marker line our pages begin with.
#pragma once

#include "engine/draw/DrawCell.h"
#include "imaging/FastDIB.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace tess {

class TMosaic;

// The line every page we write carries; pages without it are never replaced or deleted.
inline constexpr const char* kGalleryMarker = "<!-- Tessarion -->";

// The index file names offered.
const std::vector<std::string>& GalleryIndexNames();
// The font sizes offered for headings ("none", "1" .. "7", "+1" .. "+7", "-1" .. "-7").
const std::vector<std::string>& GalleryFontSizes();
// The button sets offered.
const std::vector<std::string>& GalleryButtonSets();
// The colour schemes offered, and the colours of one: the gap around aspect-fixed pictures,
// the mosaic background, the page font, the picture border, the cell border and the border of
// the gallery picture copies.
struct TGalleryScheme {
    TColor AspectBack, Background, Font, AspectBorder, CellBorder, CopyBorder;
};
const std::vector<std::string>& GalleryColourSchemes();
TGalleryScheme GalleryColourScheme(int index);

struct TGalleryBorders {
    bool AddBorders = false;
    int LineWidth = 1; // 1..20
    TColor BorderColor = 0;
};

struct TGalleryWatermark {
    bool On = false;
    bool IsText = true;
    std::string Text;
    std::string FontName = "Verdana";
    int FontSize = 10; // points
    TColor FontColour = 0xFFFFFF;
    bool Bold = true, Italic = false, Underline = false, StrikeOut = false;
    int PixelsPerInch = 96;
    int Position = 5; // 1..7, -1 none
    int Transparency = 0; // 0..90
    bool Smooth = true;
    std::string LogoFile;
    std::int64_t MaskColor = 0xFFFFFF; // negative: none
};

struct TGallerySettings {
    std::string IndexFileName = "thumb.html"; // one of GalleryIndexNames()
    std::string Charset = "iso-8859-1";
    int ButtonSet = 0; // 0..3
    bool Decompose = false;
    int DecomposeCount = 4; // 2..10
    TColor FontColor = 0;
    bool GenerateImagePages = true;
    int BarPosition = 0; // 0 top, 1 bottom, 2 none, 3 top and bottom
    bool CopyCellImages = true;
    bool CopyMosaicImage = true;
    int ThumbWidth = 600, ThumbHeight = 400;
    bool ResizeImages = true;
    std::string Title;
    bool ShowHome = true, ShowFirst = true, ShowPrev = true, ShowNext = true, ShowLast = true;
    bool UseGapImages = true;
    bool TextButtons = false;
    int ExifMode = 0; // 0 none, 1 summary, 2 detail
    std::string DestDir;      // the gallery folder
    std::string CellImageDir; // empty: DestDir
    std::string FontSize = "none";
    bool AddPageNumbers = false;
    bool AddImageNumbers = false;
    int CommentPosition = 1; // 0 none (hint only), 1 top of image, 2 bottom of image
    bool CommentsOnIndex = true;
    std::map<std::string, std::string> Comments; // cell picture path -> comment
    std::string HomeLink;   // http, https or relative; anything else is left out
    std::string HomeTarget; // "", "_blank", "_parent", "_self", "_top"
    bool OwnFooter = false;
    std::string FooterText; // raw HTML of the user's own footer
    std::string ButtonFolder; // holds Set1 .. Set4; empty: the work folder's, else the shipped ones
    bool Grayscale = false;
    TGalleryBorders Borders;
    TGalleryWatermark Watermark;
};

// One cell of the current sheet: the file its area links to (first the picture, then its
// copy), the picture's own path, and its rectangle in pixels of the mosaic picture.
struct TCellArea {
    std::string File, Key;
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// What the gallery needs to know of the sheet it writes.
struct TGallerySheet {
    int Number = 0;     // 0-based
    int Count = 1;      // sheets in the series
    int TotalFiles = 0; // cell pictures of the whole series (image page numbering)
    std::string MosaicFile;
    TColor Background = 0;
    std::string BackgroundFile; // a tiled background picture, or empty
    int JpegQuality = 90;
    int Threads = 0; // for the picture copies: 0 one per core, 1 none of our own
};

// ---- Helpers (public for tests) -------------------------------------------------------------
// The n-th field (from 1) of a "|"-separated line; the last runs to the end.
std::string GetField(const std::string& line, int n);
// The name of the index page of sheet n (0 = the chosen name; then stem_2.ext, stem_3.ext...).
std::string IndexPageName(const std::string& chosen, int n);
// |CRC-32| (reflected 0xEDB88320, start 0xFFFFFFFF, no final inversion) of "|" + path, as the
// decimal the copies' names carry.
std::string GalleryCopyNumber(const std::string& path);
// The copy of a cell picture: "{stem}_{number}{ext}" (ext with its dot).
std::string GalleryCopyName(const std::string& path, const std::string& ext);
// "#RRGGBB" of the page text: the font colour unless it is too close to the background.
std::string GalleryTextColour(TColor font, TColor background);
// Escapes text for HTML (&, <, >, ", '), with every character beyond ASCII as a numeric
// reference: pages declare the user's code page (ISO-8859-1 unless chosen) while names,
// comments and metadata are UTF-8.
std::string GalleryEscape(const std::string& text);
// A relative path with every segment percent-encoded (unreserved characters kept).
std::string GalleryUrl(const std::string& relativePath);
// A comment shortened for the index page: cut after the first blank at or beyond the 100th
// character, with "..." appended.
std::string ShortComment(const std::string& comment);
// Width and height of a GIF file ("0" each when it cannot be read).
void GifSize(const std::string& file, std::string& width, std::string& height);
// Tile origins and sizes of an N x N decomposition of a picture.
struct TGalleryTile {
    int Column, Row, Left, Top, Width, Height;
};
std::vector<TGalleryTile> DecomposeTiles(int width, int height, int n);
// Whether a file exists and carries our page marker.
bool IsOurPage(const std::string& file);

// ---- The gallery -----------------------------------------------------------------------------
class TGallery final : public IGalleryHooks {
public:
    TGallerySettings Settings;
    // Progress 0..100 of writing; answers whether to stop. None: never stops.
    std::function<bool(int)> Progress;

    // Engine hooks.
    void AddCellFile(const std::string& fileName) override;
    void AddCellArea(int x, int y, int width, int height) override;
    void SheetStart(const TMosaic& m) override;
    void RowDone(int cellHeight) override { rowOffset_ += cellHeight; }
    void SheetEnd(TMosaic& m) override;

    // Starts a sheet by hand (tests, tools): an empty list; the first sheet also starts the
    // image numbering anew.
    void StartSheet(int scaleDivisor, bool firstSheet);
    // Writes the pages of the sheet. False when stopped before the index page was written or
    // when the gallery folder cannot be made; Error() says why.
    bool WriteThumbIndex(const TGallerySheet& sheet);

    const std::vector<TCellArea>& Areas() const { return areas_; }
    int ImageOffset() const { return imageOffset_; }
    const std::string& Error() const { return error_; }
    // The index page written last (full path).
    const std::string& IndexPage() const { return indexPage_; }
    // The index page of the first sheet of the series written last (full path; empty when that
    // sheet wrote none).
    const std::string& FirstIndexPage() const { return firstIndexPage_; }
    // Since the series began: the files the gallery could not write (a full disk, an
    // unwritable folder, a picture that could not be copied), and the existing pages it left
    // alone because this program did not write them. Both empty when it wrote everything.
    const std::vector<std::string>& FilesNotWritten() const { return notWritten_; }
    const std::vector<std::string>& PagesKept() const { return kept_; }

private:
    struct TWriter;
    std::vector<TCellArea> areas_;
    std::unordered_set<std::string> lines_;
    std::string currentFile_;
    int rowOffset_ = 0;
    int scale_ = 1;
    int imageOffset_ = 0;
    std::string error_;
    std::string indexPage_;
    std::string firstIndexPage_;
    std::vector<std::string> notWritten_;
    std::vector<std::string> kept_;
};

} // namespace tess
