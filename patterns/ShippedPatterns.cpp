#include "patterns/ShippedPatterns.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

namespace tess {

namespace {

// Shapes are described on the offsets' scale: a shape image is 200 units wide and high.
// Every tiling below is a function "which tile owns this point of the plane"; a shape
// image is the set of its pixels owned by the tile it shows. Because all images of one
// tiling sample the same function at the same points, neighbouring shapes are exact
// complements of each other.
//
// Points are given in whole sub-units (pixel centres fall on odd sub-units) and every
// tiling decides with integer arithmetic, breaking ties on a shared edge by the tile's
// position relative to the point; so a shape drawn for one tile is the same when it is
// placed at any other tile of its kind, bit for bit.
constexpr long kUnitsPerImage = 200;
constexpr long kSub = 2L * kShippedImageSize / kUnitsPerImage; // sub-units per unit
constexpr long U(long units) { return units * kSub; }

struct TTile {
    int Row = 0;
    int Col = 0;
    bool operator==(const TTile&) const = default;
};
using TOwner = std::function<std::optional<TTile>(long u, long v)>;

int FloorDiv(long a, long b) { return int(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// A 1-bit shape image of the tile whose image has its top-left corner at (u0, v0) units:
// index 0 (black) inside, 1 (white) outside.
TFastDIB DrawShape(const TOwner& owner, TTile tile, long u0, long v0) {
    const int n = kShippedImageSize;
    TFastDIB img(n, n, 1);
    img.SetBWPalette();
    img.FillIndex(1);
    for (int y = 0; y < n; ++y) {
        const int row = n - 1 - y; // bitmap rows count from the bottom
        const long v = U(v0) + 2L * y + 1;
        for (int x = 0; x < n; ++x) {
            const std::optional<TTile> t = owner(U(u0) + 2L * x + 1, v);
            if (t && *t == tile) img.SetIndex(row, x, 0);
        }
    }
    return img;
}

TPatternNode* AddNode(TPatternDefinition& def, TPatternNode* parent, int kind, const std::string& name,
                      int useAs = uaMiddle) {
    auto node = MakePatternNode(kind);
    node->Record.Name = CutPatternName(name);
    node->Record.UseAs = std::uint8_t(useAs);
    node->Parent = parent;
    TPatternNode* raw = node.get();
    (parent ? parent->Children : def.Roots).push_back(std::move(node));
    return raw;
}

struct TOffsets {
    int X, Y, XE, YE;
};

void AddPattern(TPatternDefinition& def, TPatternNode* group, const std::string& name, const TFastDIB& shape,
                TOffsets o) {
    TPatternNode* p = AddNode(def, group, pkPattern, name);
    TPatternImageBlock b;
    b.Width = shape.Width();
    b.Height = shape.Height();
    b.OffsetX = o.X;
    b.OffsetY = o.Y;
    b.OffsetXE = o.XE;
    b.OffsetYE = o.YE;
    b.DataSize = std::uint32_t(shape.Size());
    b.Pixels.assign(shape.Bits(), shape.Bits() + shape.Size());
    p->Record.Format = 1;
    p->Image = std::move(b);
}

// --- the tilings -----------------------------------------------------------------------

// Rectangles: one shape filling its whole image.
TShippedPattern Rectangle() {
    TShippedPattern s{"RECTANGLE.MPD", {}};
    TPatternDefinition& d = s.Definition;
    const TOwner owner = [](long u, long v) -> std::optional<TTile> {
        return TTile{FloorDiv(v, U(200)), FloorDiv(u, U(200))};
    };
    TPatternNode* lg = AddNode(d, nullptr, pkLineGroup, "Rows");
    TPatternNode* line = AddNode(d, lg, pkLine, "Row");
    TPatternNode* pg = AddNode(d, line, pkPatternGroup, "Rectangles");
    AddPattern(d, pg, "Rectangle", DrawShape(owner, {0, 0}, 0, 0), {0, 0, 199, 199});
    return s;
}

// The other tilings share one plan. Every cell of the mosaic has a body, a rectangle of the
// same step in every row (StepX across, StepY down): the layout places the cells by those steps,
// so all rows end at the same pixel whatever the cell size. The tile a cell shows is drawn
// around its body and may reach into its neighbours' bodies (a brick shifted by half a brick, a
// hexagon's point, a puzzle knob); the shape images are all cut from one function "which tile
// owns this point of the plane", so neighbours fit exactly.
//
// At the mosaic's edges a tile is cut along the edge, and a part of an edge body that a tile
// outside the mosaic would own goes to the body's own cell; so every shipped pattern covers
// its whole rectangle, with straight edges and no background showing. The first and last cell
// of each row and the first and last row are pattern groups and line groups of their own.
struct TPlan {
    std::string FileName;
    long StepX = 200, StepY = 200; // body of cell (r, c): [c StepX, (c+1) StepX) x [r StepY, (r+1) StepY)
    TOwner Owner;
    int PeriodX = 1; // columns after which the tiles repeat (their pattern shapes)
    int PeriodY = 1; // rows likewise
    bool EdgeRows = false; // tiles reach across rows: the top and bottom rows are cut
    std::function<int(int row)> InnerX; // Offset X of cells inside a row (room for the tile around its body)
    int InnerY = 0;
    std::string Tile; // the node names
};

struct TSides {
    bool Left = false, Right = false, Top = false, Bottom = false;
};

// The shape of the tile at cell (row, col) for a cell on the given edges of the mosaic, in an
// image whose offsets are (x, y).
TFastDIB EdgeShape(const TPlan& plan, TTile tile, TSides sides, int x, int y) {
    const TOwner owner = [&](long u, long v) -> std::optional<TTile> {
        const int bodyCol = FloorDiv(u, U(plan.StepX)), bodyRow = FloorDiv(v, U(plan.StepY));
        if ((sides.Left && bodyCol < tile.Col) || (sides.Right && bodyCol > tile.Col) ||
            (sides.Top && bodyRow < tile.Row) || (sides.Bottom && bodyRow > tile.Row))
            return std::nullopt; // beyond the mosaic's edge
        const std::optional<TTile> t = plan.Owner(u, v);
        if (!t) return std::nullopt;
        if ((sides.Left && t->Col < tile.Col) || (sides.Right && t->Col > tile.Col) ||
            (sides.Top && t->Row < tile.Row) || (sides.Bottom && t->Row > tile.Row))
            return TTile{bodyRow, bodyCol}; // a tile outside the mosaic: its part goes to the body's cell
        return t;
    };
    return DrawShape(owner, tile, tile.Col * plan.StepX - x, tile.Row * plan.StepY - y);
}

// One line: a row of the mosaic whose tiles are those of row `row` of the plane, cut at the top
// or bottom edge when asked. Left cell, inner cells (one period), right cell.
void AddLine(TPatternDefinition& d, const TPlan& plan, TPatternNode* lineGroup, const std::string& name, int row,
             bool top, bool bottom) {
    const int y = top ? 0 : bottom ? int(200 - plan.StepY) : plan.InnerY;
    const int ye = y + int(plan.StepY) - 1;
    const std::string where = top ? "Top " : bottom ? "Bottom " : "";
    TPatternNode* line = AddNode(d, lineGroup, pkLine, name);
    const auto add = [&](TPatternNode* group, const std::string& nodeName, int col, bool left, bool right, int x) {
        AddPattern(d, group, nodeName, EdgeShape(plan, {row, col}, {left, right, top, bottom}, x, y),
                   {x, y, x + int(plan.StepX) - 1, ye});
    };
    add(AddNode(d, line, pkPatternGroup, "Left edge", uaFirst), where + "left " + plan.Tile, 0, true, false, 0);
    TPatternNode* inner = AddNode(d, line, pkPatternGroup, plan.Tile + "s");
    for (int col = 1; col <= plan.PeriodX; ++col) add(inner, where + plan.Tile, col, false, false, plan.InnerX(row));
    // With a period of two columns the counts are even: the last cell is in an odd column.
    add(AddNode(d, line, pkPatternGroup, "Right edge", uaLast), where + "right " + plan.Tile, 1, false, true,
        int(200 - plan.StepX));
}

TShippedPattern Build(const TPlan& plan) {
    TShippedPattern s{plan.FileName, {}};
    TPatternDefinition& d = s.Definition;
    if (plan.EdgeRows) {
        AddLine(d, plan, AddNode(d, nullptr, pkLineGroup, "Top row", uaFirst), "Top row", 0, true, false);
        TPatternNode* rows = AddNode(d, nullptr, pkLineGroup, "Rows");
        for (int row = 1; row <= plan.PeriodY; ++row)
            AddLine(d, plan, rows, "Row " + std::to_string(row), row, false, false);
        // With a period of two rows the counts are even: the last row is an odd one.
        AddLine(d, plan, AddNode(d, nullptr, pkLineGroup, "Bottom row", uaLast), "Bottom row", 1, false, true);
    } else {
        TPatternNode* rows = AddNode(d, nullptr, pkLineGroup, "Rows");
        for (int row = 0; row < plan.PeriodY; ++row)
            AddLine(d, plan, rows, "Row " + std::to_string(row + 1), row, false, false);
    }
    d.MultiX = plan.PeriodX;
    d.MultiY = plan.EdgeRows ? plan.PeriodY : 1;
    return s;
}

// Half a step to the right in odd rows; with the tile of an even row centred in its image
// (Offset X 50) and that of an odd row starting at the image's left edge (Offset X 0), both
// tiles sit in the middle of their images.
int ShiftedRowsInnerX(int row) { return (row & 1) ? 0 : 50; }

// Running-bond bricks: bricks 100 units wide and 200 high, every second row shifted by half a
// brick. The rows do not reach into each other, so any number of rows fits.
TShippedPattern Bricks() {
    TPlan p;
    p.FileName = "BRICKS.MPD";
    p.StepX = 100;
    p.StepY = 200;
    p.Owner = [](long u, long v) -> std::optional<TTile> {
        const int row = FloorDiv(v, U(200));
        const long shift = (row & 1) ? U(50) : 0;
        return TTile{row, FloorDiv(u - shift, U(100))};
    };
    p.PeriodY = 2;
    p.InnerX = ShiftedRowsInnerX;
    p.Tile = "brick";
    return Build(p);
}

// Nearest centre of the rows around the point under the given distance; the centre of cell
// (r, c) lies at (50 + 100 c + 50 (r odd), 100 + rowStep r). A tie goes to the centre lying
// furthest up, then furthest left, of the point.
std::optional<TTile> NearestCentre(long u, long v, long rowStep, long (*dist)(long du, long dv)) {
    const int r0 = FloorDiv(v - U(100), U(rowStep));
    std::optional<TTile> best;
    long bestD = 0, bestDu = 0, bestDv = 0;
    for (int r = r0 - 1; r <= r0 + 2; ++r) {
        const long shift = (r & 1) ? U(50) : 0;
        const int c0 = FloorDiv(u - shift - U(50), U(100));
        for (int c = c0 - 1; c <= c0 + 2; ++c) {
            const long du = u - (U(50) + U(100) * c + shift), dv = v - (U(100) + U(rowStep) * r);
            const long d = dist(du, dv);
            if (!best || d < bestD || (d == bestD && (dv > bestDv || (dv == bestDv && du > bestDu)))) {
                best = TTile{r, c};
                bestD = d;
                bestDu = du;
                bestDv = dv;
            }
        }
    }
    return best;
}

// Pointed-top hexagons 100 units wide and 200 high, rows 150 units apart, every second row
// shifted by half a hexagon. The nearest centre, measured with the width stretched to that of
// a regular hexagon, gives vertical sides 50 units either side of the centre and points 100
// above and below it. Hexagons reach into the next row, so the top and bottom rows are cut
// and the rows come in pairs.
TShippedPattern Hexagons() {
    TPlan p;
    p.FileName = "HEXAGON.MPD";
    p.StepX = 100;
    p.StepY = 150;
    // (du x sqrt(3))^2 + dv^2, times 4 to stay in integers.
    p.Owner = [](long u, long v) {
        return NearestCentre(u, v, 150, [](long du, long dv) { return 12 * du * du + 4 * dv * dv; });
    };
    p.PeriodY = 2;
    p.EdgeRows = true;
    p.InnerX = ShiftedRowsInnerX;
    p.Tile = "hexagon";
    return Build(p);
}

// Diamonds 100 units wide and 200 high, rows 100 units apart, every second row shifted by half
// a diamond: each diamond is the set of points within 50 units across and 100 down (city-block)
// of its centre. As with hexagons the top and bottom rows are cut and the rows come in pairs.
TShippedPattern Diamonds() {
    TPlan p;
    p.FileName = "DIAMOND.MPD";
    p.StepX = 100;
    p.StepY = 100;
    p.Owner = [](long u, long v) {
        return NearestCentre(u, v, 100, [](long du, long dv) { return 2 * std::labs(du) + std::labs(dv); });
    };
    p.PeriodY = 2;
    p.EdgeRows = true;
    p.InnerX = ShiftedRowsInnerX;
    p.Tile = "diamond";
    return Build(p);
}

// Triangles 200 units wide at the base and 200 high, pointing up and down in turn, one every
// 100 units; the next row starts with the other direction, so its triangles sit on the bases
// above. The directions alternate along a row, so the cells across come in pairs.
TShippedPattern Triangles() {
    TPlan p;
    p.FileName = "TRIANGLE.MPD";
    p.StepX = 100;
    p.StepY = 200;
    p.Owner = [](long u, long v) -> std::optional<TTile> {
        const int row = FloorDiv(v, U(200));
        const long y = v - U(200) * row; // 0 at the top of the row
        const int k = FloorDiv(u - U(50), U(100));
        for (int i = k; i <= k + 1; ++i) {
            const long half = std::labs(u - (U(100) * i + U(50)));
            const bool up = ((i + row) & 1) == 0;
            // Pixel centres never lie on a slanted side, so no tie can occur here.
            if (2 * half < (up ? y : U(200) - y)) return TTile{row, i};
        }
        return std::nullopt;
    };
    p.PeriodX = 2;
    p.PeriodY = 2;
    p.InnerX = [](int) { return 50; };
    p.Tile = "triangle";
    return Build(p);
}

// Jigsaw-puzzle pieces: square bodies 120 units apart, each with a knob on its right and bottom
// sides and a socket on its left and top sides, into which the neighbours' knobs fit. The
// pieces on the mosaic's edges are cut straight.
constexpr long kPiece = 120;     // body side
constexpr long kNeckHalf = 10;   // half width of the knob's neck
constexpr long kHeadCentre = 23; // depth of the knob's head centre beyond the side
constexpr long kHeadRadius = 17; // the knob reaches 40 units beyond the side

// Whether a point at `depth` beyond a side and `along` it (sub-units, from the side's
// start) lies in the knob on that side.
bool InKnob(long depth, long along) {
    if (depth < 0) return false;
    const long a = along - U(kPiece) / 2;
    if (depth < U(kHeadCentre) && std::labs(a) < U(kNeckHalf)) return true;
    const long dd = depth - U(kHeadCentre);
    return dd * dd + a * a < U(kHeadRadius) * U(kHeadRadius);
}

std::optional<TTile> PuzzleOwner(long u, long v) {
    const int col = FloorDiv(u, U(kPiece)), row = FloorDiv(v, U(kPiece));
    const long x = u - U(kPiece) * col, y = v - U(kPiece) * row;
    if (InKnob(x, y)) return TTile{row, col - 1}; // the left neighbour's knob
    if (InKnob(y, x)) return TTile{row - 1, col}; // the upper neighbour's knob
    return TTile{row, col};
}

TShippedPattern Puzzle() {
    TPlan p;
    p.FileName = "PUZZLE.MPD";
    p.StepX = p.StepY = kPiece;
    p.Owner = PuzzleOwner;
    p.EdgeRows = true;
    // The piece with its knobs spans 160 units: 20 units of room on either side.
    p.InnerX = [](int) { return 20; };
    p.InnerY = 20;
    p.Tile = "piece";
    return Build(p);
}

} // namespace

std::vector<TShippedPattern> MakeShippedPatterns() {
    std::vector<TShippedPattern> all;
    all.push_back(Rectangle());
    all.push_back(Bricks());
    all.push_back(Hexagons());
    all.push_back(Triangles());
    all.push_back(Diamonds());
    all.push_back(Puzzle());
    return all;
}

namespace {

// The files MakeShippedPatterns makes, known without drawing their shapes.
constexpr const char* kShippedPatternFiles[] = {"RECTANGLE.MPD", "BRICKS.MPD",   "HEXAGON.MPD",
                                                "DIAMOND.MPD",   "TRIANGLE.MPD", "PUZZLE.MPD"};

} // namespace

TShippedIdentity IdentityOf(const std::string& fileName, const TPatternDefinition& definition) {
    const std::vector<std::uint8_t> bytes = EncodePatternDefinition(definition);
    return {fileName, bytes.size(), std::uint32_t(crc32(0L, bytes.data(), uInt(bytes.size())))};
}

const std::vector<TShippedIdentity>& EarlierShippedPatterns() {
    // The first shipped set: shapes without cut edges, the bricks and hexagons with half
    // shapes at the row ends, the puzzle's pieces alternating.
    static const std::vector<TShippedIdentity> earlier = {
        {"BRICKS.MPD", 138771, 0x0F821705u},   {"HEXAGON.MPD", 138771, 0x0942F216u},
        {"TRIANGLE.MPD", 184815, 0xE5A09195u}, {"DIAMOND.MPD", 138771, 0xDD1A9BF8u},
        {"PUZZLE.MPD", 184815, 0x1B69B477u},
    };
    return earlier;
}

namespace {

// Whether the file holds one of the definitions an earlier version shipped under its name.
bool HoldsEarlierShipped(const std::string& path, const std::string& fileName,
                         const std::vector<TShippedIdentity>& earlier) {
    TPatternDefinition existing;
    if (!LoadPatternFile(path, existing).Ok()) return false;
    const TShippedIdentity id = IdentityOf(fileName, existing);
    return std::any_of(earlier.begin(), earlier.end(), [&](const TShippedIdentity& e) {
        return e.FileName == id.FileName && e.Size == id.Size && e.Crc == id.Crc;
    });
}

} // namespace

bool WriteShippedPatterns(const std::string& folder, std::string* error, bool overwrite,
                          const std::vector<TShippedIdentity>& earlier) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Drawing the shapes takes a while: a start that finds every file there, none of them an
    // earlier version to bring up to date, draws none.
    if (!overwrite && std::all_of(std::begin(kShippedPatternFiles), std::end(kShippedPatternFiles), [&](const char* name) {
            const fs::path path = fs::path(folder) / name;
            return fs::exists(path, ec) && !HoldsEarlierShipped(path.string(), name, earlier);
        }))
        return true;
    fs::create_directories(folder, ec);
    if (ec) {
        if (error) *error = "cannot create " + folder + ": " + ec.message();
        return false;
    }
    for (const TShippedPattern& p : MakeShippedPatterns()) {
        const fs::path path = fs::path(folder) / p.FileName;
        if (!overwrite && fs::exists(path, ec) && !HoldsEarlierShipped(path.string(), p.FileName, earlier)) continue;
        if (!SavePatternFile(path.string(), p.Definition, error)) return false;
    }
    return true;
}

std::string FindPatternFile(const std::string& name, const std::string& workFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (name.empty() || fs::is_regular_file(name, ec)) return name;
    const fs::path given(name);
    if (given.is_relative() && fs::is_regular_file(fs::path(workFolder) / given, ec))
        return (fs::path(workFolder) / given).lexically_normal().string();
    const auto lower = [](std::string s) {
        for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    const std::string file = lower(given.filename().string());
    if (file.empty()) return name;
    const fs::path folder = fs::path(workFolder) / "Pat";
    const auto inFolder = [&]() -> std::string {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code e2;
            if (lower(it->path().filename().string()) == file && it->is_regular_file(e2)) return it->path().string();
        }
        return {};
    };
    if (std::string found = inFolder(); !found.empty()) return found;
    for (const char* shipped : kShippedPatternFiles)
        if (lower(shipped) == file) {
            if (!WriteShippedPatterns(folder.string())) return name;
            if (std::string found = inFolder(); !found.empty()) return found;
        }
    return name;
}

} // namespace tess
