#include "engine/match/RefinePlacement.h"

#include "engine/match/ColourMetrics.h"
#include "engine/match/MaterialPriorities.h"
#include "engine/match/Matching.h"
#include "engine/EngineOptions.h"
#include "engine/layout/U_Layout.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ColourDistance.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace tess {

namespace {

constexpr std::uint32_t kBackgroundBit = 0x1000000u;
constexpr double kPriorityScale = 0.0013071895; // 1 / (3 x 255), as the fill weighs the priority mask
constexpr double kHuge = std::numeric_limits<double>::max();
// A cell whose image blocks a candidate and could trade with it: at most this many are tried.
constexpr int kMaxPartners = 32;

int RgbSum(PixelColour c) { return PixelR(c) + PixelG(c) + PixelB(c); }

class TRefiner {
public:
    TRefiner(const TMosaic& m, int forceCells);
    double Total() const;
    void Run(const TMosaic& m, TRefineReport& report);

private:
    struct TMove {
        double Gain = 0;
        int Image = -1;   // the cell's new image
        int Partner = -1; // the cell that takes the cell's old image in a trade, or -1
    };

    // The rules.
    bool Fits(int g, int k) const; // group, black images, materials, aspect
    bool Movable(int g) const { return assigned_[std::size_t(g)] >= 0 && !frozen_[std::size_t(g)]; }
    // Cells within the minimum distance of g that hold an image of k's duplicate group, except
    // g and `except`; at most `enough` are collected.
    int Blockers(int g, int k, int except, int* out, int enough) const;

    // The error terms.
    double BaseError(int g, int k, double stopAbove = kHuge) const;
    double RepetitionFactor(int g, int k) const;
    double EdgeError(int p, int q, int kind) const; // p above (1) or left of (2) q, their current images
    double CellCost(int g) const;
    double LocalCost(const std::vector<int>& cells) const;
    bool LocalTerms() const { return repetition_ > 1 || edges_; }
    void Affected(int g, int h, int k0, int k1, std::vector<int>& out) const;

    // The moves.
    bool ImproveCell(int g);
    void Place(int g, int k);
    void MarkAround(int g);
    void Apply(int g, const TMove& move);
    void Undo(int g, int k0, const TMove& move);

    void Commit(const TMosaic& m) const;

    const TMosaic& m_;
    const TImageL* src_ = nullptr;
    const TImageL* imgs_ = nullptr;
    const TLayout* layout_ = nullptr;
    int cells_ = 0, k_ = 0, countX_ = 1, countY_ = 1;
    int groupSize_ = 1;
    int samples_ = 0; // sample pairs compared per cell (the grid, without the halved levels)
    int sampleX_ = 0, sampleY_ = 0;
    bool useMask_ = false, ignoreBlack_ = false, aspectOn_ = false, edges_ = false;
    bool tradesOnly_ = false; // forced or global use counts: images are only traded, never added
    std::int32_t maxRepeat_ = 0;
    double minDistance_ = 0, distanceLimit_ = 0;
    double repetition_ = 1, repetitionDistance_ = 0;
    bool globalRepetition_ = false;

    std::vector<std::uint8_t> cellRgb_, imageRgb_; // samples x 3 bytes (R, G, B) per item
    std::vector<float> cellMean_;                  // 3 per cell
    // The images in the order of the sum of their sample means, with their means channel by
    // channel and their bound weights (sample count x material weight) in that order.
    std::vector<std::int32_t> order_;
    std::vector<float> orderSum_, meanR_, meanG_, meanB_, boundWeight_;
    std::vector<double> cellWeight_, imageWeight_; // priority mask per cell, material per image
    std::vector<int> gridValue_;
    std::vector<std::uint8_t> frozen_;
    std::vector<std::int32_t> assigned_, before_;
    std::vector<std::int32_t> useCount_;
    std::vector<std::vector<std::int32_t>> users_; // cells per duplicate group
    std::vector<std::uint8_t> dirty_, nextDirty_;  // cells worth another look in the next pass
    std::vector<int> affected_;
    std::int64_t swaps_ = 0;
    int lastPartner_ = -1; // the trade partner of the last move
};

TRefiner::TRefiner(const TMosaic& m, int forceCells) : m_(m) {
    const TRenderContext& context = m.Context();
    const TEngineOptions& opt = context.Options;
    src_ = m.SourceCells.get();
    imgs_ = m.CellImages.get();
    countX_ = std::max(1, m.CellCountX);
    countY_ = std::max(1, m.CellCountY);
    cells_ = int(std::clamp<std::int64_t>(std::min<std::int64_t>(m.CellCount(), src_->Count()), 0, INT_MAX));
    k_ = imgs_->Count();
    groupSize_ = std::max(1, context.Run.DuplicateGroupSize);
    sampleX_ = std::max(0, m.SampleCountX);
    sampleY_ = std::max(0, m.SampleCountY);
    samples_ = int(std::min<std::size_t>({std::size_t(sampleX_) * std::size_t(sampleY_), src_->SampleStride(),
                                          imgs_->SampleStride()}));
    edges_ = m.CalculateBordersDistance && samples_ == sampleX_ * sampleY_ && samples_ > 0;
    useMask_ = m.EffectiveUseCellAlphaMask();
    ignoreBlack_ = opt.IgnoreBlackCellImages;
    if (m.EffectiveCellType() != 0 && context.Layout.Prepared()) layout_ = &context.Layout;
    aspectOn_ = layout_ && opt.AspectLimit > 0;
    maxRepeat_ = m.MaxCellImageRepeat;
    minDistance_ = m.MinCellDistance;
    // A ring the fill refused only by chance is refused here always: refinement never makes
    // a use the fill could have refused.
    distanceLimit_ = m.MinCellDistance2 == 0 ? minDistance_ : minDistance_ + 0.001;
    repetition_ = m.EffectiveCellRepetition();
    repetitionDistance_ = m.RepetitionDistance;
    globalRepetition_ = m.UseGlobalRepetitionDistance;
    tradesOnly_ = forceCells != 0 || (repetition_ > 1 && globalRepetition_);

    auto unpack = [&](const std::uint32_t* s, int count, std::uint8_t* rgb, float* mean) {
        double sum[3] = {0, 0, 0};
        for (int i = 0; i < count; ++i) {
            const PixelColour c = PixelColour(s[i] & 0xFFFFFF);
            rgb[3 * i] = std::uint8_t(PixelR(c));
            rgb[3 * i + 1] = std::uint8_t(PixelG(c));
            rgb[3 * i + 2] = std::uint8_t(PixelB(c));
            for (int ch = 0; ch < 3; ++ch) sum[ch] += rgb[3 * i + ch];
        }
        for (int ch = 0; ch < 3; ++ch) mean[ch] = count > 0 ? float(sum[ch] / count) : 0.f;
    };
    const std::size_t n3 = std::size_t(samples_) * 3;
    cellRgb_.assign(std::size_t(cells_) * n3, 0);
    cellMean_.assign(std::size_t(cells_) * 3, 0.f);
    imageRgb_.assign(std::size_t(k_) * n3, 0);
    std::vector<float> imageMean(std::size_t(k_) * 3, 0.f);
    for (int g = 0; g < cells_; ++g)
        unpack(src_->Samples(g), samples_, cellRgb_.data() + std::size_t(g) * n3, cellMean_.data() + std::size_t(g) * 3);
    for (int k = 0; k < k_; ++k)
        unpack(imgs_->Samples(k), samples_, imageRgb_.data() + std::size_t(k) * n3, imageMean.data() + std::size_t(k) * 3);
    imageWeight_.assign(std::size_t(k_), 1.0);
    IMaterialPriorities* material = context.MaterialPriorities;
    const int variants = std::max(1, context.Run.VariantsPerFile);
    if (m.UsedCellPriority && material)
        for (int k = 0; k < k_; ++k) {
            const int p = material->PriorityOfRow(k / variants);
            imageWeight_[std::size_t(k)] = p == 0 ? 0.0 : (100 - p) * 0.01 + 1; // 0: not available
        }
    cellWeight_.assign(std::size_t(cells_), 1.0);
    if (m.PriorityMaskColor && m.PriorityCells)
        for (int g = 0; g < cells_; ++g)
            if (const TImageLItem* p = m.PriorityCells->GetItem(g))
                cellWeight_[std::size_t(g)] = RgbSum(p->Average) * kPriorityScale;

    gridValue_.assign(std::size_t(cells_), 0);
    if (const TFillingGrid* grid = m.FillingGrid())
        for (int g = 0; g < cells_; ++g) gridValue_[std::size_t(g)] = grid->Value(g / countX_, g % countX_);

    assigned_.resize(std::size_t(cells_));
    users_.assign(std::size_t((k_ + groupSize_ - 1) / groupSize_ + 1), {});
    for (int g = 0; g < cells_; ++g) {
        const std::int32_t a = src_->GetItem(g)->Assigned;
        assigned_[std::size_t(g)] = a >= 0 && a < k_ ? a : -1;
        if (assigned_[std::size_t(g)] >= 0) users_[std::size_t(a / groupSize_)].push_back(g);
    }
    before_ = assigned_;
    useCount_.resize(std::size_t(k_));
    for (int k = 0; k < k_; ++k) useCount_[std::size_t(k)] = imgs_->GetItem(k)->UseCount;
    // Cells an auto-divide pass restored keep their images, as the fill keeps them.
    frozen_.assign(std::size_t(cells_), 0);
    if (m.AutodivideCellsIterate && m.PassIndex > 0 && m.UseDifferentCellSizes)
        for (int g = 0; g < cells_ && std::size_t(g) < m.SavedAssignments.size(); ++g)
            frozen_[std::size_t(g)] = m.SavedAssignments[std::size_t(g)] >= 0;
    order_.resize(std::size_t(k_));
    for (int k = 0; k < k_; ++k) order_[std::size_t(k)] = k;
    auto sumOf = [&](int k) { return imageMean[std::size_t(k) * 3] + imageMean[std::size_t(k) * 3 + 1] + imageMean[std::size_t(k) * 3 + 2]; };
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return sumOf(a) < sumOf(b); });
    for (std::int32_t k : order_) {
        orderSum_.push_back(sumOf(k));
        meanR_.push_back(imageMean[std::size_t(k) * 3]);
        meanG_.push_back(imageMean[std::size_t(k) * 3 + 1]);
        meanB_.push_back(imageMean[std::size_t(k) * 3 + 2]);
        boundWeight_.push_back(float(samples_ * imageWeight_[std::size_t(k)] * (1 - 1e-4)));
    }
    dirty_.assign(std::size_t(cells_), 1);
    nextDirty_.assign(std::size_t(cells_), 0);
}

bool TRefiner::Fits(int g, int k) const {
    const std::size_t ku = std::size_t(k);
    if (imageWeight_[ku] == 0) return false; // a material that is not used
    const TImageLItem* image = imgs_->GetItem(k);
    if (ignoreBlack_ && (image->Average & 0xFFFFFF) == 0) return false;
    const int v = gridValue_[std::size_t(g)];
    if (v > 1 && image->Group != v) return false;
    if (aspectOn_ && !layout_->AspectFits(g, image->AspectPercent)) return false;
    return true;
}

int TRefiner::Blockers(int g, int k, int except, int* out, int enough) const {
    if (!(minDistance_ > 0)) return 0;
    const int q = k / groupSize_;
    const int x = g % countX_, y = g / countX_;
    int found = 0;
    auto near = [&](int h) {
        const double dx = h % countX_ - x, dy = h / countX_ - y;
        return std::sqrt(dx * dx + dy * dy) < distanceLimit_;
    };
    const auto& users = users_[std::size_t(q)];
    const int r = int(distanceLimit_);
    if (users.size() <= std::size_t(2 * r + 1) * std::size_t(2 * r + 1)) {
        for (std::int32_t h : users) {
            if (h == g || h == except || !near(h)) continue;
            out[found++] = h;
            if (found >= enough) break;
        }
        return found;
    }
    for (int yy = std::max(0, y - r); yy <= std::min(countY_ - 1, y + r) && found < enough; ++yy)
        for (int xx = std::max(0, x - r); xx <= std::min(countX_ - 1, x + r); ++xx) {
            const int h = yy * countX_ + xx;
            if (h >= cells_ || h == g || h == except) continue;
            const std::int32_t a = assigned_[std::size_t(h)];
            if (a < 0 || a / groupSize_ != q || !near(h)) continue;
            out[found++] = h;
            if (found >= enough) break;
        }
    return found;
}

double TRefiner::BaseError(int g, int k, double stopAbove) const {
    const double w = imageWeight_[std::size_t(k)] * cellWeight_[std::size_t(g)];
    const std::size_t n3 = std::size_t(samples_) * 3;
    const std::uint8_t* a = cellRgb_.data() + std::size_t(g) * n3;
    const std::uint8_t* b = imageRgb_.data() + std::size_t(k) * n3;
    if (useMask_) {
        // Samples of the image's detected background are left out, as the fill leaves them out.
        const std::uint32_t* raw = imgs_->Samples(k);
        std::int64_t sum = 0;
        int used = 0;
        for (int i = 0; i < samples_; ++i) {
            if (raw[i] & kBackgroundBit) continue;
            for (int ch = 0; ch < 3; ++ch) {
                const int d = int(a[3 * i + ch]) - int(b[3 * i + ch]);
                sum += d * d;
            }
            ++used;
        }
        return used > 0 ? double(sum) * samples_ / used * w : 0.0;
    }
    const double limit = w > 0 ? stopAbove / w : kHuge;
    std::int64_t sum = 0;
    for (int i = 0; i < samples_; ++i) {
        const int dr = int(a[3 * i]) - int(b[3 * i]);
        const int dg = int(a[3 * i + 1]) - int(b[3 * i + 1]);
        const int db = int(a[3 * i + 2]) - int(b[3 * i + 2]);
        sum += dr * dr + dg * dg + db * db;
        if ((i & 7) == 7 && double(sum) > limit) return double(sum) * w;
    }
    return double(sum) * w;
}

// The fill's repetition factor for image k in cell g, counted over the whole neighbourhood of
// the finished mosaic (the fill saw only the cells before it).
double TRefiner::RepetitionFactor(int g, int k) const {
    if (!(repetition_ > 1)) return 1;
    const int q = k / groupSize_;
    const int x = g % countX_, y = g / countX_;
    const double rd = repetitionDistance_;
    const int r = int(rd);
    std::int64_t n = globalRepetition_ ? useCount_[std::size_t(k)] + 1 : 0;
    for (int yy = std::max(0, y - r); yy <= std::min(countY_ - 1, y + r); ++yy)
        for (int xx = std::max(0, x - r); xx <= std::min(countX_ - 1, x + r); ++xx) {
            const int h = yy * countX_ + xx;
            if (h >= cells_ || h == g) continue;
            const std::int32_t a = assigned_[std::size_t(h)];
            if (a < 0 || a / groupSize_ != q) continue;
            const double dx = xx - x, dy = yy - y;
            const double dist = std::sqrt(dx * dx + dy * dy);
            if (dist < rd) n += std::int64_t(std::nearbyint(rd - dist));
        }
    double factor = repetition_;
    if (n >= 2)
        for (std::int64_t j = 0; j < n - 1; ++j) {
            factor *= repetition_;
            if (factor > 1000000) break;
        }
    return factor;
}

// The edge where two neighbours' images meet, in the units of the sample error: the default
// metric weighs the channels about three times as strongly as plain squares.
double TRefiner::EdgeError(int p, int q, int kind) const {
    const std::int32_t a = assigned_[std::size_t(p)], b = assigned_[std::size_t(q)];
    if (a < 0 || b < 0) return 0;
    return CompareEdge(imgs_->Samples(a), imgs_->Samples(b), true, kind, sampleY_, sampleX_) / 3.0;
}

double TRefiner::CellCost(int g) const {
    const std::int32_t a = assigned_[std::size_t(g)];
    if (a < 0) return 0;
    return BaseError(g, a) * RepetitionFactor(g, a);
}

// The cells' costs and every edge that touches one of them, each edge once.
double TRefiner::LocalCost(const std::vector<int>& cells) const {
    double sum = 0;
    auto inSet = [&](int h) { return std::find(cells.begin(), cells.end(), h) != cells.end(); };
    for (int g : cells) {
        sum += CellCost(g);
        if (!edges_) continue;
        const int col = g % countX_;
        // Edges to cells of the set are counted from their upper or left cell.
        if (g >= countX_ && !inSet(g - countX_)) sum += EdgeError(g - countX_, g, 1);
        if (col > 0 && !inSet(g - 1)) sum += EdgeError(g - 1, g, 2);
        if (g + countX_ < cells_) sum += EdgeError(g, g + countX_, 1);
        if (col < countX_ - 1 && g + 1 < cells_) sum += EdgeError(g, g + 1, 2);
    }
    return sum;
}

double TRefiner::Total() const {
    double sum = 0;
    for (int g = 0; g < cells_; ++g) {
        sum += CellCost(g);
        if (!edges_) continue;
        if (g + countX_ < cells_) sum += EdgeError(g, g + countX_, 1);
        if (g % countX_ < countX_ - 1 && g + 1 < cells_) sum += EdgeError(g, g + 1, 2);
    }
    return sum;
}

// The cells whose cost a move of g (and h) between images k0 and k1 can change: the two cells,
// and with a repetition penalty every cell near them that holds either image.
void TRefiner::Affected(int g, int h, int k0, int k1, std::vector<int>& out) const {
    out.clear();
    out.push_back(g);
    if (h >= 0) out.push_back(h);
    if (!(repetition_ > 1)) return;
    const int q0 = k0 / groupSize_, q1 = k1 / groupSize_;
    const int r = int(repetitionDistance_);
    for (int c : {g, h}) {
        if (c < 0) continue;
        const int x = c % countX_, y = c / countX_;
        for (int yy = std::max(0, y - r); yy <= std::min(countY_ - 1, y + r); ++yy)
            for (int xx = std::max(0, x - r); xx <= std::min(countX_ - 1, x + r); ++xx) {
                const int e = yy * countX_ + xx;
                if (e >= cells_) continue;
                const std::int32_t a = assigned_[std::size_t(e)];
                if (a < 0 || (a / groupSize_ != q0 && a / groupSize_ != q1)) continue;
                if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
            }
    }
}

void TRefiner::Place(int g, int k) {
    const std::int32_t old = assigned_[std::size_t(g)];
    if (old == k) return;
    if (old >= 0) {
        auto& list = users_[std::size_t(old / groupSize_)];
        list.erase(std::find(list.begin(), list.end(), g));
        --useCount_[std::size_t(old)];
    }
    assigned_[std::size_t(g)] = k;
    if (k >= 0) {
        users_[std::size_t(k / groupSize_)].push_back(g);
        ++useCount_[std::size_t(k)];
    }
}

void TRefiner::Apply(int g, const TMove& move) {
    const std::int32_t k0 = assigned_[std::size_t(g)];
    Place(g, move.Image);
    if (move.Partner >= 0) Place(move.Partner, k0);
}

void TRefiner::Undo(int g, int k0, const TMove& move) {
    if (move.Partner >= 0) Place(move.Partner, move.Image);
    Place(g, k0);
}

// Looks for the move that lowers the error of cell g's neighbourhood most: another image in
// its place, or a trade with a cell whose image g would rather have. Only images that would
// suit g better than its own are looked at; a trade that helps only the other cell is found
// when that cell's turn comes.
bool TRefiner::ImproveCell(int g) {
    const int k0 = assigned_[std::size_t(g)];
    const int q0 = k0 / groupSize_;
    const double cur = BaseError(g, k0);
    if (cur <= 0) return false;
    TMove best;
    int blockers[2];
    // The squared error over the samples is at least that of their means (the sum of squares
    // of differences is at least their squared sum over the count), and that at least the
    // square of the means' sums over 3: only images whose sum of means is near the cell's are
    // looked at, and of those only the ones whose means bound comes below the cell's error.
    // The float bounds carry an allowance that keeps them below the exact error.
    const double wc = cellWeight_[std::size_t(g)];
    const float* c = cellMean_.data() + std::size_t(g) * 3;
    const float cr = c[0], cg = c[1], cb = c[2];
    int from = 0, to = k_;
    if (!useMask_ && wc > 0) {
        const double reach = std::sqrt(3.0 * cur / (samples_ * wc)) * (1 + 1e-4) + 1e-3;
        const double sum = double(cr) + cg + cb;
        from = int(std::lower_bound(orderSum_.begin(), orderSum_.end(), float(sum - reach)) - orderSum_.begin());
        to = int(std::upper_bound(orderSum_.begin(), orderSum_.end(), float(sum + reach)) - orderSum_.begin());
    }
    const float level = useMask_ ? std::numeric_limits<float>::infinity() : float(cur);
    const float wcf = float(wc);
    for (int at = from; at < to; ++at) {
        const float dr = meanR_[std::size_t(at)] - cr, dg = meanG_[std::size_t(at)] - cg, db = meanB_[std::size_t(at)] - cb;
        if ((dr * dr + dg * dg + db * db) * boundWeight_[std::size_t(at)] * wcf >= level) continue;
        const int k = order_[std::size_t(at)];
        if (k / groupSize_ == q0 || !Fits(g, k)) continue;
        const double e = BaseError(g, k, cur);
        if (e >= cur) continue;
        const double own = cur - e;
        const int blocked = Blockers(g, k, -1, blockers, 2);
        const bool room = useCount_[std::size_t(k)] < maxRepeat_;
        if (blocked == 0 && room && !tradesOnly_) {
            if (own > best.Gain) best = TMove{own, k, -1};
            continue;
        }
        // A trade: g takes k from a cell that holds it, that cell takes g's image.
        auto tryPartner = [&](int h) {
            if (!Movable(h) || assigned_[std::size_t(h)] != k || !Fits(h, k0)) return;
            int other[1];
            if (Blockers(h, k0, g, other, 1) > 0) return;
            const double gain = own + BaseError(h, k) - BaseError(h, k0);
            if (gain > best.Gain) best = TMove{gain, k, h};
        };
        if (blocked == 1) {
            tryPartner(blockers[0]);
        } else if (blocked == 0) {
            const auto& users = users_[std::size_t(k / groupSize_)];
            int tried = 0;
            for (std::size_t i = 0; i < users.size() && tried < kMaxPartners; ++i) {
                const int h = users[i];
                if (assigned_[std::size_t(h)] != k) continue;
                ++tried;
                tryPartner(h);
            }
        }
    }
    lastPartner_ = best.Partner;
    if (best.Image < 0) return false;
    if (LocalTerms()) {
        // Repetition penalties and edges reach past the two cells: the move stays only when
        // the whole neighbourhood's error drops.
        std::vector<int>& cells = affected_;
        Affected(g, best.Partner, k0, best.Image, cells);
        const double before = LocalCost(cells);
        Apply(g, best);
        const double after = LocalCost(cells);
        if (!(after < before - 1e-9 * std::abs(before))) {
            Undo(g, k0, best);
            return false;
        }
        if (best.Partner >= 0) ++swaps_;
        return true;
    }
    Apply(g, best);
    if (best.Partner >= 0) ++swaps_;
    return true;
}

// Marks the cells whose rules or error terms a change of cell g touches.
void TRefiner::MarkAround(int g) {
    double reach = std::max(1.0, distanceLimit_);
    if (repetition_ > 1) reach = std::max(reach, repetitionDistance_);
    const int r = int(std::ceil(reach));
    const int x = g % countX_, y = g / countX_;
    for (int yy = std::max(0, y - r); yy <= std::min(countY_ - 1, y + r); ++yy)
        for (int xx = std::max(0, x - r); xx <= std::min(countX_ - 1, x + r); ++xx)
            if (yy * countX_ + xx < cells_) nextDirty_[std::size_t(yy * countX_ + xx)] = 1;
}

void TRefiner::Run(const TMosaic& m, TRefineReport& report) {
    report.Ran = true;
    report.ErrorBefore = Total();
    const int passes = std::max(1, m_.RefineStrength);
    for (int pass = 0; pass < passes; ++pass) {
        std::int64_t changed = 0;
        for (int g = 0; g < cells_; ++g) {
            if ((g & 63) == 0 && m_.StopRequested()) {
                report.Stopped = true;
                break;
            }
            if (!dirty_[std::size_t(g)] || !Movable(g)) continue;
            if (!ImproveCell(g)) continue;
            ++changed;
            MarkAround(g);
            if (lastPartner_ >= 0) MarkAround(lastPartner_);
        }
        ++report.Passes;
        if (report.Stopped || changed == 0) break;
        // The next pass looks again only where a change can have opened a better choice.
        dirty_.swap(nextDirty_);
        std::fill(nextDirty_.begin(), nextDirty_.end(), 0);
    }
    for (int g = 0; g < cells_; ++g) {
        const std::int32_t a = assigned_[std::size_t(g)], b = before_[std::size_t(g)];
        if (a != b) ++report.Moves;
    }
    report.Swaps = swaps_;
    report.ErrorAfter = Total();
    Commit(m);
}

// The scores of the cells that changed are the fill's score of their new image, without the
// noise and the repetition factor the fill saw at the time.
void TRefiner::Commit(const TMosaic& m) const {
    const TEngineOptions& opt = m.Context().Options;
    const bool fast = m.FastRender;
    for (int g = 0; g < cells_; ++g) {
        const std::int32_t a = assigned_[std::size_t(g)];
        m.SourceCells->GetItem(g)->Assigned = a;
        if (a == before_[std::size_t(g)] || a < 0) continue;
        const TImageLItem* cell = src_->GetItem(g);
        const TImageLItem* image = imgs_->GetItem(a);
        const int s = int(std::min<std::size_t>(image->SampleCount, imgs_->SampleStride()));
        const int n = std::min(s, int(std::min<std::size_t>(cell->SampleCount, src_->SampleStride())));
        const double weight = imageWeight_[std::size_t(a)] * cellWeight_[std::size_t(g)];
        double c = CompareSignatures(src_->Samples(g), imgs_->Samples(a), n, useMask_, 1e300, fast) * weight;
        if (m.CalculateBordersDistance) c *= 0.833333333;
        if (!useMask_) c = std::trunc(c / (s < 37 ? 1 : s < 101 ? 2 : s < 256 ? 3 : std::max(1, s / 4)));
        double avg = std::sqrt(double(AverageDistance(opt, m.Context().LabCache, image->Average & 0xFFFFFF,
                                                      cell->Average & 0xFFFFFF))) * weight;
        if (opt.MultiResolutionCompare) avg /= 2;
        const double score = std::min(c + avg, 2147483647.0);
        if (std::size_t(g) < m.CellScores.size()) m.CellScores[std::size_t(g)] = std::int32_t(score);
        if (m.AutodivideCells > 0 && std::size_t(g) < m.AutodivideErrors.size())
            m.AutodivideErrors[std::size_t(g)] = std::uint32_t(score);
    }
    for (int k = 0; k < k_; ++k) m.CellImages->GetItem(k)->UseCount = useCount_[std::size_t(k)];
}

} // namespace

bool RefinementApplies(const TMosaic& m) {
    return m.RefinePlacement && !m.UseFileNameOrder && !m.EffectiveUseChars() && !m.EffectiveUseAscii() &&
           !m.VideoRendering && m.RandomFillNoise == 0 && m.SourceCells && m.CellImages && m.CellImages->Count() > 0;
}

double PlacementError(const TMosaic& m) {
    if (!m.SourceCells || !m.CellImages) return 0;
    return TRefiner(m, 0).Total();
}

void RefineAssignments(const TMosaic& m, const TRefineStart& start, TRefineReport* report) {
    TRefineReport local;
    TRefineReport& r = report ? *report : local;
    r = TRefineReport{};
    if (!RefinementApplies(m) || m.StopRequested()) return;
    TRefiner refiner(m, start.ForceCells);
    refiner.Run(m, r);
}

} // namespace tess
