#pragma once

#include "patterns/FillingGrid.h"

#include <random>

namespace tess::test {

// Every unit belongs to exactly one cell, and no cell reaches outside the grid.
inline bool CoversExactlyOnce(const TFillingGrid& g) {
    std::vector<int> hits(std::size_t(g.Columns() * g.Rows()), 0);
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Columns(); ++c) {
            const TCellSpan s = g.Span(r, c);
            if (s.Covered()) continue;
            if (s.W < 1 || s.H < 1 || r + s.H > g.Rows() || c + s.W > g.Columns()) return false;
            for (int y = r; y < r + s.H; ++y)
                for (int x = c; x < c + s.W; ++x) ++hits[std::size_t(y * g.Columns() + x)];
        }
    for (int h : hits)
        if (h != 1) return false;
    return true;
}

// A grid with random merged cells of random sizes.
inline TFillingGrid RandomGrid(std::mt19937& rng, int columns, int rows, int merges) {
    TFillingGrid g(columns, rows);
    for (int i = 0; i < merges; ++i) {
        const int w = 1 + int(rng() % 6), h = 1 + int(rng() % 6);
        g.Merge(int(rng() % unsigned(rows)), int(rng() % unsigned(columns)), w, h);
    }
    return g;
}

} // namespace tess::test
