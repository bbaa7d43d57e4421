#include "engine/FillingGridAccess.h"

namespace tess {

int SplitMergedCell(IFillingGrid& grid, int row, int column, TCellSpan span) {
    // A side of one unit is not halved (halving would give it a zero size and leave units
    // uncovered); it stays whole and only the other side is cut.
    const int wl = span.W > 1 ? span.W / 2 : span.W;
    const int hl = span.H > 1 ? span.H / 2 : span.H;
    const int wr = span.W - wl;
    const int hr = span.H - hl;
    int parts = 1;
    grid.SetSpan(row, column, {wl, hl});
    auto anchor = [&](int r, int c, TCellSpan s) {
        grid.SetValue(r, c, 0);
        grid.SetSpan(r, c, s);
        ++parts;
    };
    if (wr > 0) anchor(row, column + wl, {wr, hl});
    if (hr > 0) anchor(row + hl, column, {wl, hr});
    if (wr > 0 && hr > 0) anchor(row + hl, column + wl, {wr, hr});
    return parts;
}

} // namespace tess
