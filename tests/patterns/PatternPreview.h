// A small stand-in for the pattern layout, enough to look at shipped patterns and to
// check that their shapes interlock: which pattern each cell uses (First, Middle and Last
// groups, repeat counts, no shuffles), where each cell sits (the offsets' placement
// rule), and every cell's shape mask drawn into a canvas at a chosen image size.
#pragma once

#include "imaging/FastDIB.h"
#include "patterns/PatternDef.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace preview {

using tess::TPatternNode;

// Children of `parent` of the given kind and use-as setting, in order.
inline std::vector<const TPatternNode*> Groups(const std::vector<std::unique_ptr<TPatternNode>>& list, int useAs) {
    std::vector<const TPatternNode*> out;
    for (const auto& n : list)
        if (n->Record.UseAs == useAs) out.push_back(n.get());
    return out;
}

// Expands groups into members: each group `repeat` times, each member `repeat` times.
inline void UseGroup(const TPatternNode& g, std::vector<const TPatternNode*>& seq, std::size_t limit) {
    // Each group is walked RepeatCount times and each member within it RepeatCount times, so a
    // group of repeat 2 with members A (repeat 1) and B (repeat 2) yields A B B A B B; the walk
    // stops the moment `seq` reaches `limit`, even mid-group, and a repeat count of zero or less
    // adds nothing.
    for (int r = 0; r < g.Record.RepeatCount; ++r)
        for (const auto& m : g.Children)
            for (int k = 0; k < m->Record.RepeatCount; ++k) {
                if (seq.size() >= limit) return;
                seq.push_back(m.get());
            }
}

// Fills exactly `count` slots: First groups, then Middle groups cycled until the room left for
// Last is reached, then Last groups, then padding; with count 10 and one Last group of repeat 1
// holding 2 children, lastAmount is 2 and Middle stops at 8.
inline std::vector<const TPatternNode*> Sequence(const std::vector<std::unique_ptr<TPatternNode>>& groups,
                                                 std::size_t count) {
    std::vector<const TPatternNode*> seq;
    const auto first = Groups(groups, tess::uaFirst), middle = Groups(groups, tess::uaMiddle),
               last = Groups(groups, tess::uaLast);
    std::size_t lastAmount = 0;
    for (const auto* g : last) lastAmount += std::size_t(g->Record.RepeatCount) * g->Children.size();
    for (const auto* g : first) UseGroup(*g, seq, count);
    // When the Last groups alone need `count` or more, Middle gets no room; when First already
    // reached middleEnd, the loop below does not run.
    const std::size_t middleEnd = count > lastAmount ? count - lastAmount : 0;
    // The pass cap ends the loop when Middle groups add nothing, for instance when every repeat
    // count is zero, which would otherwise spin forever.
    for (int pass = 0; pass < 10000 && !middle.empty() && seq.size() < middleEnd; ++pass)
        for (const auto* g : middle) UseGroup(*g, seq, middleEnd);
    for (const auto* g : last) UseGroup(*g, seq, count);
    while (seq.size() < count) seq.push_back(seq.empty() ? nullptr : seq.back());
    return seq;
}

// Cells holds Cols x Rows entries row by row; X and Y hold each cell's top-left surface pixel for
// a W x H image and may be negative.
struct Layout {
    int Cols = 0, Rows = 0, W = 0, H = 0;
    std::vector<const TPatternNode*> Cells; // row by row
    std::vector<int> X, Y;                  // per cell
    // Row-major index r * Cols + c, with no bounds check.
    const TPatternNode* At(int c, int r) const { return Cells[std::size_t(r * Cols + c)]; }
};

inline Layout Build(const tess::TPatternDefinition& def, int cols, int rows, int w, int h) {
    Layout l;
    l.Cols = cols;
    l.Rows = rows;
    l.W = w;
    l.H = h;
    const auto lines = Sequence(def.Roots, std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        // The static empty list lets a nullptr row still produce a row of `cols` nullptr cells.
        static const std::vector<std::unique_ptr<TPatternNode>> none;
        const auto cells = Sequence(lines[std::size_t(r)] ? lines[std::size_t(r)]->Children : none, std::size_t(cols));
        l.Cells.insert(l.Cells.end(), cells.begin(), cells.end());
    }
    // Offsets are on a 1..200 scale of the image: `which` 0 and 1 pick the start in x and y, 2 and
    // 3 the end; a cell without a node or image defaults to 1 and 200, so its step is (200 - 1 +
    // 1) / 200 = the full image size.
    auto off = [](const TPatternNode* n, int which) {
        if (!n || !n->Image) return which < 2 ? 1 : 200;
        const auto& b = *n->Image;
        const double v[4] = {b.OffsetX, b.OffsetY, b.OffsetXE, b.OffsetYE};
        return int(v[which]);
    };
    l.X.resize(l.Cells.size());
    l.Y.resize(l.Cells.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int x = 0, y = 0;
            // Each earlier cell in the row advances x by its span, truncated term by term; with w
            // 200, OffsetX 50 and OffsetXE 149 the step is 100, and a second such cell then sits
            // at 100 - 50 = 50.
            for (int i = 0; i < c; ++i) x += int((off(l.At(i, r), 2) - off(l.At(i, r), 0) + 1) / 200.0 * w);
            x += int(-off(l.At(c, r), 0) / 200.0 * w);
            // y sums the spans of the same column's cells in earlier rows, so each column stacks
            // independently of its neighbours.
            for (int j = 0; j < r; ++j) y += int((off(l.At(c, j), 3) - off(l.At(c, j), 1) + 1) / 200.0 * h);
            y += int(-off(l.At(c, r), 1) / 200.0 * h);
            l.X[std::size_t(r * cols + c)] = x;
            l.Y[std::size_t(r * cols + c)] = y;
        }
    return l;
}

// Inside test of a node's shape scaled (nearest pixel) to w x h, surface coordinates.
struct ScaledMask {
    tess::TFastDIB Image;
    int W = 0, H = 0;
    bool Inside(int x, int y) const {
        if (Image.Empty()) return true; // a pattern without image covers its whole cell
        // Nearest-pixel sampling at pixel centres: with a 400-wide image and W 200, x 0 reads
        // source column int(0.5 * 400 / 200) = 1.
        const int sx = int((x + 0.5) * Image.Width() / W), sy = int((y + 0.5) * Image.Height() / H);
        // Surface y counts down from the top while the image row is indexed from the bottom, so y
        // 0 reads the last image row.
        const int row = Image.Height() - 1 - sy;
        // In a 1-bit image index 0 is inside; in any other depth every pixel that is not pure
        // white is inside.
        return Image.Bpp() == 1 ? Image.GetIndex(row, sx) == 0 : Image.GetPixel(row, sx) != 0xFFFFFF;
    }
};

struct Canvas {
    // Canvas pixel (0, 0) is the surface point (MinX, MinY), the smallest cell origin.
    int MinX = 0, MinY = 0, Width = 0, Height = 0;
    std::vector<int> Cover;           // how many shapes cover each pixel
    std::vector<std::uint32_t> Colour; // 0xRRGGBB
};

// The canvas spans the bounding box of all cell rectangles; the fixed seed gives the same colours
// on every run.
inline Canvas Draw(const Layout& l, unsigned seed = 25855674) {
    Canvas cv;
    int maxX = -1000000, maxY = -1000000;
    cv.MinX = cv.MinY = 1000000;
    for (std::size_t i = 0; i < l.X.size(); ++i) {
        cv.MinX = std::min(cv.MinX, l.X[i]);
        cv.MinY = std::min(cv.MinY, l.Y[i]);
        maxX = std::max(maxX, l.X[i]);
        maxY = std::max(maxY, l.Y[i]);
    }
    cv.Width = maxX + l.W - cv.MinX;
    cv.Height = maxY + l.H - cv.MinY;
    cv.Cover.assign(std::size_t(cv.Width * cv.Height), 0);
    cv.Colour.assign(cv.Cover.size(), 0);
    std::map<const TPatternNode*, ScaledMask> masks;
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < l.Cells.size(); ++i) {
        const TPatternNode* n = l.Cells[i];
        // The colour is drawn before the null check so every cell uses three draws and later
        // colours do not depend on empty cells; each channel lies in 50..249, so no cell is black
        // (uncovered) or white (overlap).
        const std::uint32_t colour = (50 + rng() % 200) << 16 | (50 + rng() % 200) << 8 | (50 + rng() % 200);
        if (!n) continue;
        auto it = masks.find(n);
        // Masks are cached per node pointer, so each distinct pattern is decoded and scaled once.
        if (it == masks.end()) it = masks.emplace(n, ScaledMask{tess::DecodePatternImage(*n), l.W, l.H}).first;
        for (int y = 0; y < l.H; ++y)
            for (int x = 0; x < l.W; ++x) {
                if (!it->second.Inside(x, y)) continue;
                // Subtracting MinX and MinY moves negative origins into the canvas; every cell
                // rectangle fits because Width and Height reach maxX + W and maxY + H.
                const std::size_t p = std::size_t((l.Y[i] - cv.MinY + y) * cv.Width + (l.X[i] - cv.MinX + x));
                ++cv.Cover[p];
                cv.Colour[p] = colour;
            }
    }
    return cv;
}

// Gaps (uncovered) and overlaps (covered twice or more) inside [x0, x1) x [y0, y1).
struct Fit {
    long Gaps = 0, Overlaps = 0, Pixels = 0;
};
inline Fit Check(const Canvas& cv, int x0, int y0, int x1, int y1) {
    Fit f;
    // The rectangle is clipped to the canvas; an empty or fully outside one gives all counts zero.
    for (int y = std::max(0, y0); y < std::min(cv.Height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(cv.Width, x1); ++x) {
            const int n = cv.Cover[std::size_t(y * cv.Width + x)];
            ++f.Pixels;
            if (n == 0) ++f.Gaps;
            if (n > 1) ++f.Overlaps;
        }
    return f;
}

// Overlapping pixels are shown white, so a fault stands out.
inline bool WritePng(const Canvas& cv, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error after this point, and the file and structures are
    // released before returning false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(cv.Width), png_uint_32(cv.Height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(std::size_t(cv.Width) * 3);
    for (int y = 0; y < cv.Height; ++y) {
        for (int x = 0; x < cv.Width; ++x) {
            const std::size_t p = std::size_t(y * cv.Width + x);
            // Overlaps are painted white; uncovered pixels keep colour 0 and show black.
            const std::uint32_t c = cv.Cover[p] > 1 ? 0xFFFFFFu : cv.Colour[p];
            row[std::size_t(x) * 3] = png_byte(c >> 16);
            row[std::size_t(x) * 3 + 1] = png_byte(c >> 8);
            row[std::size_t(x) * 3 + 2] = png_byte(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The result also reports a failed close, which can carry a failed final write.
    return std::fclose(f) == 0;
}

} // namespace preview
