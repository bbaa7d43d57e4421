// The cell layout of a pattern mosaic: which pattern node every cell uses, where every cell
// sits, how large a cell is, the bounds of the whole layout, the per-cell variations (jitter,
// rotation, inset, size mask, aspect) and the shape records the drawing stage composites
// cells through.
//
// Every render owns one layout (in its render context); it is rebuilt at the start of every
// pass and released in the clean-up. The pattern test drawing builds its own layout step by
// step with a fixed seed. A layout draws from the generator it is given, so the tables it
// builds continue the render's sequence.
#pragma once

#include "engine/EngineOptions.h"
#include "base/EngineRandom.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageOptions.h"
#include "imaging/PatternDrawSettings.h"
#include "patterns/FillingGrid.h"
#include "patterns/PatternDef.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tess {

class TMosaic;

// The outside world of the layout: messages the user must see and the main window's pattern
// settings that a loaded pattern changes. The desktop's main window implements it; without a
// host messages go to the log and to stderr.
class ILayoutHost {
public:
    virtual ~ILayoutHost() = default;
    // An English message text; the host translates it before showing it.
    virtual void ShowLayoutMessage(const std::string& text) = 0;
    // The first record of a loaded pattern: its period (the cell counts are raised to multiples
    // of it) and whether it asks for stretched cell images.
    virtual void PatternLoaded(int multiX, int multiY, bool stretchImages) {
        (void)multiX;
        (void)multiY;
        (void)stretchImages;
    }
};
// Shows a layout message through the host, or (no host) logs it and prints it to stderr.
void ShowLayoutMessage(ILayoutHost* host, const std::string& text);

inline constexpr const char* kPatternCountMessage = "Calculate Pattern LIST: Error Data Count";

// (units / 200 x size) truncated, in extended precision: how the layout turns the offsets of
// a pattern (on the 0..200 scale of its image) into pixels of a cell of the given size.
std::int32_t Scaled(std::int64_t units, int size);

// Largest layout cell side a pattern's offsets may stretch a cell to.
constexpr int kMaxNormalisedCellSize = 65535;

// A pattern file that cannot be read: the render stops with this.
class TLayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Everything the layout reads, gathered from a TMosaic and the engine-wide options (or, for
// the pattern test drawing, from that window's fields).
struct TLayoutSettings {
    int CellCountX = 10;
    int CellCountY = 10;
    int CellWidth = 10; // after antialias scaling
    int CellHeight = 10;
    int Antialias = 1;  // jitter values are halved when it is above 1
    std::string PatternName;
    // Borders of pattern cells.
    int BorderSize = 0;
    TColor BorderColor = 0;
    bool BorderBlur = false;   // 3D border
    bool BorderResize = false; // the border eats into the shape instead of growing the outside
    double BorderColorizeIntensity = 0.0;
    TColor BackgroundColour = 0; // the dark edge of the 3D border
    // Merged cells of the filling grid.
    bool UseDifferentCellSizes = false;
    const TFillingGrid* Grid = nullptr;
    // Size mask.
    bool UseSizeMask = false;
    bool UseSizeMaskNegative = false;
    std::string SizeMaskFileName;
    // Gap, seamless mode, jitter, rotation, erode, aspect limit, drop shadows.
    TEngineOptions Options;
    // How the size mask is read (the render's own settings).
    TImageIoOptions ImageIo;

    static TLayoutSettings From(const TMosaic& mosaic, const TEngineOptions& options);
};

struct TLayoutPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool operator==(const TLayoutPoint&) const = default;
};

// Minimum x, minimum y, right edge, bottom edge of the layout in target pixels.
struct TLayoutRect {
    std::int32_t MinX = 0;
    std::int32_t MinY = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    bool operator==(const TLayoutRect&) const = default;
};

// The pattern of one cell: the node index (-1: none) and, for a merged cell, its size in grid
// units. Held apart rather than packed into one number, so any node index can be addressed.
struct TCellPattern {
    std::int32_t Node = -1;
    std::int32_t W = 1;
    std::int32_t H = 1;
    bool operator==(const TCellPattern&) const = default;
};

// One shape per distinct node and merged size: the pattern image scaled to the cell.
struct TCellShape {
    std::int32_t Node = -1;
    std::int32_t W = 1, H = 1;
    TFastDIB Mask;        // 1-bit (index 0 inside) or 24-bit (dark inside, white outside)
    TFastDIB BorderMask;  // the mask reduced by the border; empty without a border
    TFastDIB BorderImage; // cell-sized, the border colour (plain or shaded); empty without a border
    TFastDIB Shadow;      // 24-bit drop shadow; empty without drop shadows
    // Bounding box of the inside pixels (surface coordinates), reduced by the border.
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Empty = true;
};

// Per-node values the layout reads: kind, repeat, use-as, random flag and the truncated
// placement offsets.
struct TLayoutNode {
    int Kind = 0;
    std::int64_t Repeat = 1;
    int UseAs = uaMiddle;
    bool Random = false;
    int X = 1, Y = 1, XE = 200, YE = 200;
    const TPatternNode* Source = nullptr;
};

class TLayout {
public:
    // A layout with a generator of its own (the pattern test drawing, tests).
    TLayout() = default;
    // A layout that draws from the render's generator and tells the render's host.
    explicit TLayout(TEngineRandom& random, ILayoutHost* host = nullptr) : random_(&random), host_(host) {}
    TLayout(const TLayout&) = delete;
    TLayout& operator=(const TLayout&) = delete;

    void SetHost(ILayoutHost* host) { host_ = host; }
    ILayoutHost* Host() const { return host_; }
    TEngineRandom& Random() { return *random_; }

    static constexpr int kMaxSearch = 5000;       // nodes examined per node search
    static constexpr int kMaxColumnPasses = 10000;

    // ---- Preparation steps, in this order ----------------------------------------------
    // Grid size, cell size, empty lists; the generator seeded; bounds cleared; border
    // colourise intensity 0.5; jitter ranges.
    void Initialise(const TLayoutSettings& settings, std::int32_t seed);
    // Jitter, rotation, inset and size mask tables (each only when its switch is on); every
    // table leaves the generator as it found it.
    void BuildCellTables();
    // Reads the settings' pattern file; throws TLayoutError when it cannot be read. Then as
    // UsePattern.
    void LoadPattern();
    // Reads a pattern file as LoadPattern does (a truncated file is logged and used).
    static TPatternDefinition ReadPattern(const std::string& fileName);
    // Takes a definition already in memory: nodes in file order, line count, the first
    // record's period and stretch flag (told to the host), row sequence and cell patterns.
    void UsePattern(TPatternDefinition definition);
    // Scales the cell size so a row (column) of shapes spans the nominal size of the grid.
    void NormaliseCellSize();
    void FillPositions();
    void ComputeBounds();
    // Bounds set directly, instead of ComputeBounds.
    void SetBounds(const TLayoutRect& bounds) { bounds_ = bounds; }
    // Shape records for every cell, the aspect table, and the border colourise intensity.
    void BuildShapes();
    // Frees everything; the layout is empty afterwards.
    void Release();

    // ---- Queries ------------------------------------------------------------------------
    bool Prepared() const { return prepared_; }
    int CountX() const { return countX_; }
    int CountY() const { return countY_; }
    int CellWidth() const { return cellW_; }
    int CellHeight() const { return cellH_; }
    // Position of cell (c, r) with jitter and gap scaling; also makes the cell's rotation
    // current for drawing. (CountX, CountY) gives the far corner of the layout.
    TLayoutPoint CellPosition(int c, int r);
    // The same without the gap scaling, for measuring the source.
    TLayoutPoint CellPositionNoGap(int c, int r);
    TCellPattern CellPattern(int c, int r) const;
    int CellPatternNode(int c, int r) const { return CellPattern(c, r).Node; }
    const TCellShape* CellShape(int c, int r) const;
    TLayoutRect Bounds() const { return bounds_; }

    // Per-cell variations.
    int SizeMaskValue(int c, int r) const;
    int InsetOf(int c, int r) const;
    TLayoutPoint JitterOf(int c, int r) const;
    double RotationOf(int c, int r) const;
    bool SizeMaskOn() const { return !sizeMask_.empty(); }
    bool InsetOn() const { return !inset_.empty(); }
    // Whether a picture of the given aspect (width / height in percent) suits the cell.
    bool AspectFits(int cellIndex, int pictureAspectPercent) const;
    int AspectOf(int cellIndex) const;

    // The drawing settings of the current cell (rotation, shadow shift, seamless, 3D edge).
    const PatternDrawSettings& DrawSettings() const { return draw_; }
    double BorderColorizeIntensity() const { return borderColorize_; }
    const TLayoutSettings& Settings() const { return settings_; }

    const std::vector<TLayoutNode>& Nodes() const { return nodes_; }
    int LineCount() const { return lineCount_; }
    const std::vector<std::int32_t>& RowSequence() const { return rowSequence_; }
    const std::vector<TCellPattern>& CellPatterns() const { return cellPatterns_; }
    const std::vector<std::unique_ptr<TCellShape>>& Shapes() const { return shapes_; }

    // ---- Building blocks, public for tests -------------------------------------------------
    // The next node after index i of the kind (and, for useAs >= 0, that use-as setting);
    // -1 when a node of a lower kind comes first, at the end of the list (unless wrapping,
    // which continues at `restart`), or after kMaxSearch nodes of that kind or deeper.
    int FindNext(int i, int kind, int useAs, bool wrap = false, int restart = 0) const;
    // Rows (or cells) the groups of that kind and use-as setting after index i produce.
    std::int64_t Amount(int i, int kind, int useAs) const;

private:
    void BuildRowSequence();
    void BuildCellPatterns();
    // Appends the children of group g, each as often as its repeat count, the whole group as
    // often as the group's repeat count, until `limit` entries exist.
    void UseGroup(int g, std::vector<std::int32_t>& out, std::size_t limit) const;
    // First and Last phases: every group of that use-as setting in node order.
    int UseAllGroups(int parent, int kind, int useAs, std::vector<std::int32_t>& out, std::size_t limit) const;

    void BuildJitterTable();
    void BuildRotationTable();
    void BuildInsetTable();
    void BuildSizeMaskTable();
    void BuildAspectTable();
    std::unique_ptr<TCellShape> MakeShape(const TCellPattern& key) const;

    // Truncated offsets of the cell's node; missing or empty entries read (1, 1, 200, 200).
    const TLayoutNode& EntryNode(int c, int r) const;
    TLayoutPoint ComputeNoGap(int c, int r) const;
    TLayoutPoint ApplyJitter(int c, int r, TLayoutPoint p) const;
    TLayoutPoint ApplyGap(TLayoutPoint p) const;
    void MakeRotationCurrent(int c, int r);

    TEngineRandom ownRandom_;
    TEngineRandom* random_ = &ownRandom_;
    ILayoutHost* host_ = nullptr;
    TLayoutSettings settings_;
    bool prepared_ = false;
    int countX_ = 0, countY_ = 0;
    int cellW_ = 0, cellH_ = 0;
    int jitterRangeX_ = 0, jitterRangeY_ = 0;
    double borderColorize_ = 0.5;
    PatternDrawSettings draw_;

    TPatternDefinition definition_;
    std::vector<TLayoutNode> nodes_;
    int lineCount_ = 0;
    std::vector<std::int32_t> rowSequence_;
    std::vector<TCellPattern> cellPatterns_;

    // Positions without gap scaling (jitter included) for every cell, and the far corner.
    std::vector<TLayoutPoint> positions_;
    TLayoutPoint farCorner_;
    bool positionsFilled_ = false;
    TLayoutRect bounds_;

    std::vector<TLayoutPoint> jitter_;   // dx, dy per cell
    std::vector<double> rotation_;       // degrees per cell
    std::vector<std::uint16_t> inset_;   // pixels per cell
    std::vector<std::uint16_t> sizeMask_; // 0..255 per cell
    std::vector<std::uint16_t> aspect_;  // percent per cell

    std::vector<std::unique_ptr<TCellShape>> shapes_;
    std::vector<std::int32_t> shapeIndex_; // per cell: index into shapes_, -1 none
};

// The shuffles of the sequence builders. Each works on the last n entries of the sequence and
// moves whole runs of equal entries to its end, so a run is never split.
// One move: from index k step forward past m runs (back to 0 on reaching the last entry), then
// move the run around that index to the end.
void MoveRun(std::vector<std::int32_t>& sequence, std::size_t n, std::int64_t k, std::int64_t m);
// n / 2 moves, k below n and m below n x n, from the given generator.
void RowShuffle(TEngineRandom& random, std::vector<std::int32_t>& sequence, std::size_t n);
// n x n moves, k and m below n.
void ColumnShuffle(TEngineRandom& random, std::vector<std::int32_t>& sequence, std::size_t n);

// The render's layout stage: all steps for the mosaic's settings, seeded with RandomSeed.
// A pattern name of 3 characters or fewer makes the run a plain grid (its effective CellType 0).
// The normalised cell size becomes the run's effective cell size and the bounds go into
// LayoutBounds. Throws TLayoutError when the pattern file cannot be read.
void PrepareLayout(const TMosaic& mosaic);
// Releases the render's layout and its tables.
void FreeLayout(const TMosaic& mosaic);

} // namespace tess
