/*
 * Implements the filling grid editor's operations on a grid it references but does not own. Brush
 * painting, Invert, image emptying, random fill, prefill and edge division all edit the grid
 * through its setters, which raise its Changed flag. Except PaintAt and ApplyBrush, each operation
 * then calls Snapshot, which records the values text, sizes text and dimensions as one undo step.
 * Undo and Redo move a position counted back from the newest step and rebuild the grid from that
 * step's texts. After that rebuild the grid follows the main window's cell counts when
 * MainCellCounts is set.
 */
#include "patterns/GridEditor.h"

#include "imaging/ColourHelpers.h"
#include "base/EngineRandom.h"
#include "imaging/Resize.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace tess {

int ToolValue(TGridTool tool) {
    switch (tool) {
    case TGridTool::Fill: return 0;
    case TGridTool::Empty: return 1;
    case TGridTool::Divide: return 0;
    // Group1..Group5 follow each other in the enumeration, so they map to 2..6.
    default: return int(tool) - int(TGridTool::Group1) + 2;
    }
}

std::optional<TAutoDividePreset> AutoDividePreset(int item) {
    switch (item) {
    case 0: return TAutoDividePreset{0, std::nullopt, std::nullopt, std::nullopt, false};
    case 1: return TAutoDividePreset{2, 50, 5, 3, true};
    case 2: return TAutoDividePreset{3, 30, 5, 3, true};
    case 3: return TAutoDividePreset{4, 30, 5, 7, false};
    case 4: return TAutoDividePreset{5, 20, 5, 7, false};
    case 5: return TAutoDividePreset{6, 20, 5, 7, false};
    default: return std::nullopt;
    }
}

void TGridEditorModel::PaintAt(int row, int column, bool rightButton) {
    if (rightButton) {
        // The right button swaps Fill and Empty and never divides.
        if (Tool == TGridTool::Fill) ApplyBrush(row, column, 1, Brush, false);
        else if (Tool == TGridTool::Empty) ApplyBrush(row, column, 0, Brush, false);
        return;
    }
    ApplyBrush(row, column, ToolValue(Tool), Brush, Tool == TGridTool::Divide);
}

void TGridEditorModel::ApplyBrush(int row, int column, int t, const TBrush& brush, bool divide) {
    TFillingGrid& g = grid_;
    // Block sides and pen count are pinned to their ranges, so a zero or negative brush still
    // paints one 1 x 1 block.
    const int bw = std::clamp(brush.BlockW, 1, kMaxCellSpan);
    const int bh = std::clamp(brush.BlockH, 1, kMaxCellSpan);
    const int pen = std::clamp(brush.Pen, 1, 6);
    const bool groupTool = t >= 2;
    for (int i = 0; i < pen; ++i)
        for (int j = 0; j < pen; ++j) {
            // The pen lays pen x pen blocks side by side from the clicked unit: pen 2 with 3 x 2
            // blocks at (10, 4) starts blocks at (10, 4), (10, 7), (12, 4) and (12, 7). A block
            // that would leave the grid is dropped.
            const int r0 = row + i * bh, c0 = column + j * bw;
            if (r0 < 0 || c0 < 0 || r0 + bh > g.Rows() || c0 + bw > g.Columns()) continue;

            // 1. A covered unit paints through the merged cell that covers it.
            int ar = r0, ac = c0;
            if (g.Span(r0, c0).Covered()) {
                if (const auto a = g.AnchorOf(r0, c0)) std::tie(ar, ac) = *a;
            }
            const TCellSpan anchor = g.Span(ar, ac);

            // 2. Validation.
            if (brush.Align && (ar % bh != 0 || ac % bw != 0)) continue;
            if (!divide && anchor.Covered()) continue;
            // A merged cell is painted only by blocks that divide it evenly: a 6 x 4 cell takes 3
            // x 2 or 2 x 2 blocks, not 4 x 4.
            if (anchor.Merged() && (anchor.W % bw != 0 || anchor.H % bh != 0)) continue;
            if (divide) {
                // 3. A merged cell larger than the block each way is cut in four.
                if (anchor.Merged() && anchor.W > bw && anchor.H > bh) g.SplitCell(ar, ac, g.Value(ar, ac));
                continue;
            }
            // A group tool on a cell of exactly the block's size only relabels it and keeps its
            // span.
            if (groupTool && anchor.W == bw && anchor.H == bh) {
                g.SetValue(ar, ac, t);
                continue;
            }
            bool blocked = false;
            // Laid from the anchor, the block must hold only plain units: any other covered or
            // merged unit, or one past the grid edge, blocks the paint. A merged anchor larger
            // than the block therefore gets through only with a 1 x 1 block, whose loop checks no
            // other unit.
            for (int r = ar; r < ar + bh && !blocked; ++r)
                for (int c = ac; c < ac + bw && !blocked; ++c) {
                    if (r == ar && c == ac) continue;
                    if (r >= g.Rows() || c >= g.Columns()) blocked = true;
                    else blocked = g.Span(r, c).Covered() || g.Span(r, c).Merged();
                }
            if (blocked) continue;

            // 4. Paint.
            if (bw == 1 && bh == 1 && anchor.Merged()) {
                if (groupTool) {
                    // A group keeps the merged cell; only its value changes.
                    g.SetValue(ar, ac, t);
                    continue;
                }
                // A 1 x 1 brush first dissolves the merged cell into ordinary units holding t,
                // then repaints the anchor below.
                for (int r = ar; r < ar + anchor.H; ++r)
                    for (int c = ac; c < ac + anchor.W; ++c) {
                        g.SetValue(r, c, t);
                        g.SetSpan(r, c, {1, 1});
                    }
            }
            // Empty paints ordinary empty units; every other value makes one block cell.
            const bool asBlock = t != 1;
            // With Empty every unit becomes an ordinary empty 1 x 1. Any other value gives the
            // anchor a bw x bh span, and the block's other units become covered units holding 1.
            g.SetValue(ar, ac, t);
            g.SetSpan(ar, ac, asBlock ? TCellSpan{bw, bh} : TCellSpan{1, 1});
            for (int r = ar; r < ar + bh; ++r)
                for (int c = ac; c < ac + bw; ++c) {
                    if (r == ar && c == ac) continue;
                    g.SetValue(r, c, 1);
                    g.SetSpan(r, c, asBlock ? TCellSpan{0, 0} : TCellSpan{1, 1});
                }
        }
}

void TGridEditorModel::Invert() {
    TFillingGrid& g = grid_;
    // Decide every merged cell first, so that its covered units know whether it stays.
    std::vector<std::uint8_t> dissolve(std::size_t(g.Rows()) * std::size_t(g.Columns()), 0);
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Columns(); ++c) {
            const TCellSpan s = g.Span(r, c);
            // Only anchors that are filled or in a group dissolve; a merged empty cell stays
            // merged and is filled by the toggle below.
            if (!s.Merged() || g.Value(r, c) == 1) continue;
            for (int y = r; y < r + s.H; ++y)
                for (int x = c; x < c + s.W; ++x) dissolve[std::size_t(y) * std::size_t(g.Columns()) + std::size_t(x)] = 1;
        }
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Columns(); ++c) {
            const TCellSpan s = g.Span(r, c);
            const int v = g.Value(r, c);
            const bool dissolving = dissolve[std::size_t(r) * std::size_t(g.Columns()) + std::size_t(c)] != 0;
            if (s.Covered()) {
                // A unit of a merged cell that stays merged stays covered.
                if (dissolving || !g.AnchorOf(r, c)) {
                    g.SetSpan(r, c, {1, 1});
                    g.SetValue(r, c, 1);
                }
            } else if (s.Merged() && v != 1) {
                g.SetSpan(r, c, {1, 1});
                g.SetValue(r, c, 1);
            } else {
                // Toggles 0 and 1; group values 2..6 become filled.
                g.SetValue(r, c, v == 0 ? 1 : 0);
            }
        }
    Snapshot();
}

void TGridEditorModel::EmptyFromImage(const TFastDIB& image) {
    TFillingGrid& g = grid_;
    if (image.Empty() || g.Columns() < 1 || g.Rows() < 1) return;
    TFastDIB small = image;
    ResizeSmooth(small, g.Columns(), g.Rows());
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Columns(); ++c) {
            // Grid row r reads pixel row Height - 1 - r, so the grid's top row takes the last
            // pixel row.
            const PixelColour p = small.GetPixel(small.Height() - 1 - r, c);
            // A unit is emptied when its channel sum is at most 300 of 765, e.g. (100, 100, 100);
            // brighter units keep their value, so nothing is filled here.
            if (PixelR(p) + PixelG(p) + PixelB(p) <= 300) g.SetValue(r, c, 1);
        }
    Snapshot();
}

void TGridEditorModel::RandomFill(int item, TEngineRandom& random) {
    if (item < 0 || item >= 30) return; // the empty item does nothing
    TFillingGrid& g = grid_;
    // Items 0..9, 10..19 and 20..29 each map to 10..100 percent, so item 12 gives p = 30.
    const int p = (item % 10 + 1) * 10;
    TBrush brush = Brush;
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Columns(); ++c) {
            if (g.Span(r, c).Covered()) continue;
            // One draw is made per uncovered unit, even for items that then ignore it, so the
            // number of draws depends only on the grid.
            const bool hit = random.Next(100) <= p;
            if (item < 10) {
                // Plain items paint every uncovered unit with the current brush, empty on a hit
                // and filled otherwise, so blocks larger than 1 x 1 merge where they fit.
                ApplyBrush(r, c, hit ? 1 : 0, brush, false);
            } else if (item < 20) {
                // "+" items only empty filled units; "-" items fill non-filled units on a hit and
                // empty the rest, so group values are lost.
                if (g.Value(r, c) == 0 && hit) g.SetValue(r, c, 1);
            } else if (g.Value(r, c) != 0) {
                g.SetValue(r, c, hit ? 0 : 1);
            }
        }
    Snapshot();
}

void TGridEditorModel::Prefill(int a) {
    TFillingGrid& g = grid_;
    if (a < 2 || a > kMaxCellSpan) return;
    g.Clear();
    const int cols = g.Columns(), rows = g.Rows();
    // The lattice is centred: with 10 columns and a = 4 the remainder 2 gives mx = 1, anchors sit
    // at columns 1 and 5, and column 9 lies on the lattice step but has no room for a square.
    const int mx = (cols % a) / 2, my = (rows % a) / 2;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const bool onLattice = c >= mx && r >= my && (c - mx) % a == 0 && (r - my) % a == 0;
            if (onLattice && c + a <= cols && r + a <= rows) {
                g.SetValue(r, c, 0);
                g.SetSpan(r, c, {a, a});
            } else if (c + cols % a - mx < cols && r + rows % a - my < rows && c >= mx && r >= my) {
                g.SetValue(r, c, 1);
                g.SetSpan(r, c, {0, 0});
            }
        }
    // The margins take the largest squares that still fit.
    for (int s = a - 1; s >= 2; --s) {
        const TBrush square{1, s, s, false};
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r) {
                const TCellSpan span = g.Span(r, c);
                if (g.Value(r, c) == 0 && span.W == 1 && span.H == 1) ApplyBrush(r, c, 0, square, false);
            }
    }
    Snapshot();
}

std::optional<int> TGridEditorModel::MaxPrefillSize() const {
    const int cols = grid_.Columns(), rows = grid_.Rows();
    // 300 x 200 gives gcd 100, halved below to 50; 301 x 200 has gcd 1, so the halves 150 and 100
    // give 50.
    int a = std::gcd(cols, rows);
    if (a < 2 && cols > 1 && rows > 1) a = std::gcd(cols / 2, rows / 2);
    for (int halvings = 0; a > 64 && halvings < 4; ++halvings) a /= 2;
    if (a >= 2 && a <= 64) return a;
    return std::nullopt;
}

TFastDIB EdgePicture(const TFastDIB& image, int columns, int rows) {
    const int w = image.Width(), h = image.Height();
    TFastDIB edges(w, h, 24);
    // Laplacian edge filter on grey values; the frame has no full neighbourhood and stays black.
    std::vector<int> grey(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const PixelColour p = image.GetPixel(y, x);
            // Grey weights are 299, 587 and 114 per thousand, so white (255, 255, 255) stays 255.
            grey[std::size_t(y) * std::size_t(w) + std::size_t(x)] = (299 * PixelR(p) + 587 * PixelG(p) + 114 * PixelB(p)) / 1000;
        }
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            // Eight times the centre minus its eight neighbours: a flat area gives 0, and a lone
            // 255 pixel on black gives 2040, pinned to 255.
            int sum = 8 * grey[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy) sum -= grey[std::size_t(y + dy) * std::size_t(w) + std::size_t(x + dx)];
            const int v = std::min(255, std::abs(sum));
            edges.SetPixel(y, x, MakePixel(v, v, v));
        }
    NormaliseBrightest(edges);
    // Three pixels per grid unit each way, the layout DivideByEdges sums over.
    ResizeLanczos(edges, 3 * columns, 3 * rows);
    NormaliseBrightest(edges);
    return edges;
}

void TGridEditorModel::DivideByEdges(const TFastDIB& image, int prefillWhenUnmerged) {
    TFillingGrid& g = grid_;
    if (image.Empty() || g.Columns() < 1 || g.Rows() < 1) return;
    // Prefill ignores sizes outside 2..64, so such a size leaves nothing merged and nothing to
    // split.
    if (!g.HasMergedCells()) Prefill(prefillWhenUnmerged);
    const TFastDIB edges = EdgePicture(image, g.Columns(), g.Rows());
    auto threshold = [](int s) {
        switch (s) {
        case 2: return 12;
        case 3: return 16;
        case 4: return 20;
        case 5: return 22;
        case 6: return 24;
        // Sides above 6 share the threshold 28.
        default: return 28;
        }
    };
    // Sides are visited from the largest down, so a split part whose sides are both smaller than s
    // is measured again later in the same call.
    for (int s = g.LargestSpan(); s >= 2; --s)
        for (int r = 0; r < g.Rows(); ++r)
            for (int c = 0; c < g.Columns(); ++c) {
                const TCellSpan span = g.Span(r, c);
                // A cell is measured at each s equal to its width or its height; empty and covered
                // units are skipped.
                if (g.Value(r, c) == 1 || span.Covered() || (span.W != s && span.H != s)) continue;
                int energy = 0;
                // Each unit covers three edge pixels each way, and each pixel adds its red value
                // shifted down by 5, i.e. 0..7. A 2 x 2 cell thus sums 36 pixels, at most 252,
                // against a threshold of 12.
                for (int y = 3 * r; y < 3 * (r + span.H); ++y)
                    for (int x = 3 * c; x < 3 * (c + span.W); ++x)
                        energy += PixelR(edges.GetPixel(edges.Height() - 1 - y, x)) >> 5;
                if (energy >= threshold(s)) g.SplitCell(r, c, 0);
            }
    Snapshot();
}

void TGridEditorModel::Snapshot(bool force) {
    // Without an edit since the last step, nothing is recorded unless forced.
    if (!grid_.Changed && !force) return;
    std::string v = grid_.ValuesText(), s = grid_.SizesText();
    const bool same = !values_.empty() && values_.back() == v && sizes_.back() == s;
    // A step equal to the newest is not pushed again, except when both texts are empty, so an
    // all-filled unmerged grid is recorded each time.
    if (same && !(v + s).empty()) return;
    values_.push_back(std::move(v));
    sizes_.push_back(std::move(s));
    dims_.push_back(std::to_string(grid_.Columns()) + "-" + std::to_string(grid_.Rows()));
    // The new step becomes the newest, so Undo next restores the one pushed before it.
    position_ = 0;
    grid_.Changed = false;
}

// Position 0 shows the newest snapshot; each Undo steps one older, each Redo one newer.
bool TGridEditorModel::Undo() {
    if (position_ + 1 >= SnapshotCount()) return false;
    ++position_;
    // Position p maps to index count - 1 - p: with 5 steps, the first Undo from position 0
    // restores index 3.
    return RestoreSnapshot(SnapshotCount() - 1 - position_);
}

bool TGridEditorModel::Redo() {
    if (position_ <= 0) return false;
    --position_;
    return RestoreSnapshot(SnapshotCount() - 1 - position_);
}

bool TGridEditorModel::RestoreSnapshot(int n) {
    if (n < 0 || n >= SnapshotCount()) return false;
    const std::string& dims = dims_[std::size_t(n)];
    const auto dash = dims.find('-');
    int cols = 0, rows = 0;
    // A dims entry that does not parse as two positive numbers leaves the dimensions as they are.
    if (dash != std::string::npos &&
        std::from_chars(dims.data(), dims.data() + dash, cols).ec == std::errc() &&
        std::from_chars(dims.data() + dash + 1, dims.data() + dims.size(), rows).ec == std::errc() && cols > 0 &&
        rows > 0)
        grid_.Resize(rows, cols);
    // An empty values text is restored with Clear, which also resets every span; otherwise values
    // are applied before sizes.
    if (values_[std::size_t(n)].empty()) {
        grid_.Clear();
    } else {
        grid_.SetValuesText(values_[std::size_t(n)]);
        grid_.SetSizesText(sizes_[std::size_t(n)]);
    }
    if (MainCellCounts) {
        // When the main counts differ from the restored ones, Resize rebuilds the grid blank at
        // the main counts.
        const auto [mc, mr] = MainCellCounts();
        grid_.Resize(mr, mc);
    }
    // Cleared so that the restore itself is not recorded as a new step.
    grid_.Changed = false;
    return true;
}

} // namespace tess
