#include "layout/ShippedPatterns.h"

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

// Rows that start at the left edge with half a shape (the right half of the tile cut by
// the edge) and continue with whole shapes, so every second row is shifted by half a cell.
// `owner` must give the tile (row 1, col 0) to the cut shape at u in [0, 100).
void AddShiftedRows(TPatternDefinition& d, const TOwner& owner, const std::string& shape, const std::string& half,
                    int rowStep) {
    TPatternNode* lg = AddNode(d, nullptr, pkLineGroup, "Rows");
    TPatternNode* a = AddNode(d, lg, pkLine, "Row");
    TPatternNode* pa = AddNode(d, a, pkPatternGroup, shape + "s");
    AddPattern(d, pa, shape, DrawShape(owner, {0, 0}, 0, 0), {0, 0, 199, rowStep - 1});
    TPatternNode* b = AddNode(d, lg, pkLine, "Shifted row");
    TPatternNode* pf = AddNode(d, b, pkPatternGroup, "Left edge", uaFirst);
    AddPattern(d, pf, half, DrawShape(owner, {1, 0}, 0, rowStep), {0, 0, 99, rowStep - 1});
    TPatternNode* pb = AddNode(d, b, pkPatternGroup, shape + "s");
    AddPattern(d, pb, shape, DrawShape(owner, {1, 1}, 100, rowStep), {0, 0, 199, rowStep - 1});
    d.MultiY = 2;
}

// Running-bond bricks: every second row shifted by half a brick.
TShippedPattern Bricks() {
    TShippedPattern s{"BRICKS.MPD", {}};
    const TOwner owner = [](long u, long v) -> std::optional<TTile> {
        if (u < 0) return std::nullopt;
        const int row = FloorDiv(v, U(200));
        const long shift = (row & 1) ? -U(100) : 0;
        return TTile{row, FloorDiv(u - shift, U(200))};
    };
    AddShiftedRows(s.Definition, owner, "Brick", "Half brick", 200);
    return s;
}

// Nearest of the centres of rows row-1..row+1 (centres of row r at
// (100 + 200 c - 100 (r odd), 100 + rowStep r)) under the given distance.
// A tie goes to the centre lying furthest up, then furthest left, of the point.
std::optional<TTile> NearestCentre(long u, long v, long rowStep, long (*dist)(long du, long dv)) {
    if (u < 0) return std::nullopt;
    const int r0 = FloorDiv(v - U(100), U(rowStep));
    std::optional<TTile> best;
    long bestD = 0, bestDu = 0, bestDv = 0;
    for (int r = r0 - 1; r <= r0 + 2; ++r) {
        const long shift = (r & 1) ? -U(100) : 0;
        const int c0 = FloorDiv(u - shift - U(100), U(200));
        for (int c = c0 - 1; c <= c0 + 2; ++c) {
            const long du = u - (U(100) + U(200) * c + shift), dv = v - (U(100) + U(rowStep) * r);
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

// Pointed-top hexagons: rows 150 units apart, every second row shifted by half a hexagon.
// The nearest centre, measured with the width squeezed to that of a regular hexagon,
// gives hexagons with vertical sides from 50 to 150 and points at 0 and 200.
TShippedPattern Hexagons() {
    TShippedPattern s{"HEXAGON.MPD", {}};
    const TOwner owner = [](long u, long v) {
        // (du x sqrt(3) / 2)^2 + dv^2, times 4 to stay in integers.
        return NearestCentre(u, v, 150, [](long du, long dv) { return 3 * du * du + 4 * dv * dv; });
    };
    AddShiftedRows(s.Definition, owner, "Hexagon", "Half hexagon", 150);
    return s;
}

// Diamonds: rows 100 units apart, every second row shifted by half a diamond; each
// diamond is the set of points within 100 units (city-block) of its centre.
TShippedPattern Diamonds() {
    TShippedPattern s{"DIAMOND.MPD", {}};
    const TOwner owner = [](long u, long v) {
        return NearestCentre(u, v, 100, [](long du, long dv) { return std::labs(du) + std::labs(dv); });
    };
    AddShiftedRows(s.Definition, owner, "Diamond", "Half diamond", 100);
    return s;
}

// Triangles pointing up and down in turn, 100 units apart in a row; the next row
// starts with the other direction, so its triangles sit on the bases above.
TShippedPattern Triangles() {
    TShippedPattern s{"TRIANGLE.MPD", {}};
    TPatternDefinition& d = s.Definition;
    const TOwner owner = [](long u, long v) -> std::optional<TTile> {
        const int row = FloorDiv(v, U(200));
        const long y = v - U(200) * row; // 0 at the top of the row
        const int k = FloorDiv(u, U(100));
        for (int i = k - 1; i <= k; ++i) {
            const long half = std::labs(u - (U(100) * i + U(100)));
            const bool up = ((i + row) & 1) == 0;
            // Pixel centres never lie on a slanted side, so no tie can occur here.
            if (2 * half < (up ? y : U(200) - y)) return TTile{row, i};
        }
        return std::nullopt;
    };
    const TOffsets o{0, 0, 99, 199};
    TPatternNode* lg = AddNode(d, nullptr, pkLineGroup, "Rows");
    TPatternNode* a = AddNode(d, lg, pkLine, "Row starting up");
    TPatternNode* pa = AddNode(d, a, pkPatternGroup, "Triangles");
    AddPattern(d, pa, "Triangle up", DrawShape(owner, {0, 0}, 0, 0), o);
    AddPattern(d, pa, "Triangle down", DrawShape(owner, {0, 1}, 100, 0), o);
    TPatternNode* b = AddNode(d, lg, pkLine, "Row starting down");
    TPatternNode* pb = AddNode(d, b, pkPatternGroup, "Triangles");
    AddPattern(d, pb, "Triangle down", DrawShape(owner, {1, 0}, 0, 200), o);
    AddPattern(d, pb, "Triangle up", DrawShape(owner, {1, 1}, 100, 200), o);
    d.MultiX = 2;
    d.MultiY = 2;
    return s;
}

// Jigsaw-puzzle pieces: square bodies 120 units apart, each side with a knob or a socket.
// Pieces alternate like a chessboard: one kind has knobs left and right and sockets at
// top and bottom, the other the reverse, so every knob meets a socket.
constexpr long kPiece = 120;     // body side
constexpr long kMargin = 40;     // room around the body in the shape image
constexpr long kNeckHalf = 8;    // half width of the knob's neck
constexpr long kHeadCentre = 22; // depth of the knob's head centre beyond the edge
constexpr long kHeadRadius = 16;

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
    const bool sideKnobs = ((row + col) & 1) == 0; // this piece has knobs left and right
    if (!sideKnobs) {
        // Left and right neighbours push their knobs into this piece.
        if (InKnob(x, y)) return TTile{row, col - 1};
        if (InKnob(U(kPiece) - x, y)) return TTile{row, col + 1};
    } else {
        // Upper and lower neighbours push their knobs into this piece.
        if (InKnob(y, x)) return TTile{row - 1, col};
        if (InKnob(U(kPiece) - y, x)) return TTile{row + 1, col};
    }
    return TTile{row, col};
}

TShippedPattern Puzzle() {
    TShippedPattern s{"PUZZLE.MPD", {}};
    TPatternDefinition& d = s.Definition;
    const TOwner owner = PuzzleOwner;
    const int lo = int(kMargin), hi = int(kMargin + kPiece - 1);
    const TOffsets o{lo, lo, hi, hi};
    auto shape = [&](int row, int col) {
        return DrawShape(owner, {row, col}, kPiece * col - kMargin, kPiece * row - kMargin);
    };
    TPatternNode* lg = AddNode(d, nullptr, pkLineGroup, "Rows");
    TPatternNode* a = AddNode(d, lg, pkLine, "Row A");
    TPatternNode* pa = AddNode(d, a, pkPatternGroup, "Pieces");
    AddPattern(d, pa, "Knobs left and right", shape(0, 0), o);
    AddPattern(d, pa, "Knobs top and bottom", shape(0, 1), o);
    TPatternNode* b = AddNode(d, lg, pkLine, "Row B");
    TPatternNode* pb = AddNode(d, b, pkPatternGroup, "Pieces");
    AddPattern(d, pb, "Knobs top and bottom", shape(1, 0), o);
    AddPattern(d, pb, "Knobs left and right", shape(1, 1), o);
    d.MultiX = 2;
    d.MultiY = 2;
    return s;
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

bool WriteShippedPatterns(const std::string& folder, std::string* error, bool overwrite) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Drawing the shapes takes a while: a start that finds every file there draws none.
    if (!overwrite && std::all_of(std::begin(kShippedPatternFiles), std::end(kShippedPatternFiles),
                                  [&](const char* name) { return fs::exists(fs::path(folder) / name, ec); }))
        return true;
    fs::create_directories(folder, ec);
    if (ec) {
        if (error) *error = "cannot create " + folder + ": " + ec.message();
        return false;
    }
    for (const TShippedPattern& p : MakeShippedPatterns()) {
        const fs::path path = fs::path(folder) / p.FileName;
        if (!overwrite && fs::exists(path, ec)) continue;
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
