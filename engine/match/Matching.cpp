#include "engine/match/Matching.h"

#include "engine/match/CandidateBounds.h"
#include "engine/match/ColourMetrics.h"
#include "engine/EngineOptions.h"
#include "engine/match/MaterialPriorities.h"
#include "engine/match/RefinePlacement.h"
#include "engine/text/TextMosaic.h"
#include "engine/layout/U_Layout.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ColourDistance.h"
#include "base/AtomicFile.h"
#include "base/EngineRandom.h"
#include "base/Log.h"
#include "base/Parallel.h"
#include "base/WorkFolder.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tess {

namespace {

constexpr std::uint32_t kBackgroundBit = 0x1000000u;
constexpr double kNoLimit = 999999999.0;
constexpr double kPriorityScale = 0.0013071895; // 1 / (3 x 255)

inline double RootDistance(std::uint32_t image, std::uint32_t cell) {
    return std::sqrt(double(ColourDistance(PixelColour(image), PixelColour(cell))));
}

int RgbSum(PixelColour c) { return PixelR(c) + PixelG(c) + PixelB(c); }

// Square roots of the default metric for a run of sample pairs (image sample first), worked
// out ahead of the running sum so that the integer part and the roots go several at a time.
constexpr int kRootBlock = 8;
void FillRoots(const std::uint32_t* image, const std::uint32_t* cell, int n, double* out) {
    std::int32_t dist[kRootBlock];
    for (int i = 0; i < n; ++i) dist[i] = ColourDistance(PixelColour(image[i]), PixelColour(cell[i]));
#if defined(__SSE2__)
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d v = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dist + i)));
        _mm_storeu_pd(out + i, _mm_sqrt_pd(v));
    }
    for (; i < n; ++i) out[i] = std::sqrt(double(dist[i]));
#else
    for (int i = 0; i < n; ++i) out[i] = std::sqrt(double(dist[i]));
#endif
}

// Integer conversions of scores that may have grown past what the fields hold.
std::int32_t TruncToInt32(double v) {
    if (!(v > double(INT32_MIN))) return INT32_MIN;
    if (v >= double(INT32_MAX)) return INT32_MAX;
    return std::int32_t(v);
}
std::uint32_t TruncToUInt32(double v) {
    if (v < 0) return std::uint32_t(std::int32_t(std::max(v, -2147483648.0)));
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return std::uint32_t(v);
}

// The default metric of one cell colour against a list of image colours held channel by
// channel (image colour first).
void FillAverageDistances(const std::int32_t* r, const std::int32_t* g, const std::int32_t* b, int n, PixelColour cell,
                          std::int32_t* out) {
    const int bR = PixelR(cell), bG = PixelG(cell), bB = PixelB(cell);
    for (int i = 0; i < n; ++i) out[i] = ColourDistance(r[i], g[i], b[i], bR, bG, bB);
}

// The largest integer d with sqrt(d) <= limit (sqrt rounds correctly and is monotone, so
// sqrt(d) > limit exactly when d is above it).
std::int64_t LargestRootedBelow(double limit) {
    if (!(limit >= 0)) return -1;
    if (limit >= 3.0e9) return INT64_MAX;
    auto t = std::int64_t(limit * limit);
    while (t > 0 && std::sqrt(double(t)) > limit) --t;
    while (std::sqrt(double(t + 1)) <= limit) ++t;
    return t;
}

} // namespace

// ---- Building blocks ----------------------------------------------------------------------------

double CompareSignatures(const std::uint32_t* cell, const std::uint32_t* image, int n, bool useMask, double limit,
                         bool fast) {
    double sum = 0;
    int used = 0;
    if (!fast) {
        for (int i = 0; i < n; ++i) {
            if (useMask && (image[i] & kBackgroundBit)) continue;
            sum += RootDistance(image[i], cell[i]);
            ++used;
            if (i % 20 == 0 && sum > limit) return -1;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            if (i % 3 == 1) continue;
            sum += RootDistance(image[i], cell[i]);
            ++used;
            if (i % 10 == 0 && sum > limit) return -1;
        }
    }
    if (useMask && used > 1) return sum / used;
    return sum;
}

double CompareEdge(const std::uint32_t* p, const std::uint32_t* q, bool raw, int kind, int y, int x) {
    double sum = 0;
    auto add = [&](std::uint32_t ps, std::uint32_t qs) {
        const int d = ColourDistance(PixelColour(qs), PixelColour(ps));
        sum += raw ? double(d) : std::sqrt(double(d));
    };
    if (kind == 1) {
        // P above Q: P's bottom row (row 0) against Q's top row (row y - 1).
        for (int j = 0; j < x; ++j) add(p[std::size_t(j) * y], q[std::size_t(j) * y + std::size_t(y - 1)]);
    } else if (kind == 2) {
        // P left of Q: P's right column against Q's left column.
        for (int r = 0; r < y; ++r) add(p[std::size_t(x - 1) * y + std::size_t(r)], q[std::size_t(r)]);
    }
    return sum;
}

std::int64_t CellDeviation(const std::uint32_t* samples, int n, int divisor, PixelColour c) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += std::sqrt(double(ColourDistance(c, PixelColour(samples[i]))));
    const auto t = std::int64_t(sum);
    return divisor == 0 ? t : t / divisor;
}

double RandomNoise(TEngineRandom& random, int n, double x) {
    return x + x * (n * 0.01) * 0.000001 * double(random.Next(1000000));
}

std::vector<std::int32_t> SpiralOrder(int countX, int countY) {
    std::vector<std::int32_t> out;
    if (countX <= 0 || countY <= 0) return out;
    out.reserve(std::size_t(countX) * std::size_t(countY));
    const int cx = countX / 2, cy = countY / 2;
    auto add = [&](int c, int r) {
        if (c >= 0 && r >= 0 && c < countX && r < countY) out.push_back(r * countX + c);
    };
    add(cx, cy);
    const int rings = std::max(cx, cy) + 2;
    for (int r = 1; r <= rings; ++r) {
        for (int row = cy - r; row <= cy + r; ++row) {
            add(cx - r, row);
            add(cx + r, row);
        }
        for (int col = cx - r + 1; col <= cx + r - 1; ++col) {
            add(col, cy - r);
            add(col, cy + r);
        }
    }
    return out;
}

void FullShuffle(TEngineRandom& random, std::vector<std::int32_t>& order) {
    const auto count = std::int32_t(order.size());
    if (count < 3) return;
    for (int pass = 0; pass < 4; ++pass)
        for (std::int32_t i = 0; i < count; ++i) std::swap(order[std::size_t(i)], order[std::size_t(random.Next(count))]);
}

void LightShuffle(TEngineRandom& random, std::vector<std::int32_t>& order) {
    const auto count = std::int32_t(order.size());
    if (count < 3) return;
    for (std::int32_t s = 0; s < count / 2 + 1; ++s) {
        const std::int32_t a = random.Next(count);
        const std::int32_t b = random.Next(count);
        std::swap(order[std::size_t(a)], order[std::size_t(b)]);
    }
}

namespace {

bool DefaultOrder(const TMosaic& m) { return !m.EnhancedCellCompare && !m.UseFileNameOrder && !m.UseRandomSource; }

std::vector<std::int32_t> SortedByKey(std::vector<std::pair<std::int64_t, std::int32_t>> entries) {
    // Equal keys keep their entry order, so a render is repeatable.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::int32_t> out;
    out.reserve(entries.size());
    for (const auto& e : entries) out.push_back(e.second);
    return out;
}

} // namespace

std::vector<std::int32_t> BuildFillOrder(const TMosaic& m) {
    if (!m.EnhancedCellCompare && !DefaultOrder(m)) return {};
    const int cells = m.SourceCells ? int(std::min<std::int64_t>(m.CellCount(), m.SourceCells->Count())) : 0;
    if (cells <= 0) return {};
    std::vector<std::int32_t> rowOrder(static_cast<std::size_t>(cells));
    for (int g = 0; g < cells; ++g) rowOrder[std::size_t(g)] = g;
    auto reversed = [&] { return std::vector<std::int32_t>(rowOrder.rbegin(), rowOrder.rend()); };

    if (m.EffectiveUsePriorityMask()) {
        std::vector<std::pair<std::int64_t, std::int32_t>> entries;
        for (int g = cells - 1; g >= 0; --g) {
            const TImageLItem* p = m.PriorityCells ? m.PriorityCells->GetItem(g) : nullptr;
            const std::int64_t key = p ? std::int64_t(std::nearbyint(RgbSum(p->Average) * 0.33)) : 0;
            entries.emplace_back(key, g);
        }
        return SortedByKey(std::move(entries));
    }
    const int mode = m.FillingOrderMode;
    if (m.EnhancedCellCompare && mode == 0) {
        std::vector<std::pair<std::int64_t, std::int32_t>> entries;
        for (int g = 0; g < cells; ++g) {
            const TImageLItem* item = m.SourceCells->GetItem(g);
            entries.emplace_back(CellDeviation(m.SourceCells->Samples(g), int(item->SampleCount), 1, item->Average), g);
        }
        return SortedByKey(std::move(entries));
    }
    // The spiral assumes the whole grid; a short list falls back to row order.
    auto spiral = [&] {
        return cells == m.CellCount() ? SpiralOrder(m.CellCountX, m.CellCountY) : rowOrder;
    };
    std::vector<std::int32_t> order;
    switch (mode) {
    case 0: order = DefaultOrder(m) ? spiral() : rowOrder; break;
    case 1: order = spiral(); break;
    case 2: order = rowOrder; FullShuffle(m.Context().Random, order); break;
    case 3: order = spiral(); LightShuffle(m.Context().Random, order); break;
    case 5: order = reversed(); break;
    case 6: order = rowOrder; LightShuffle(m.Context().Random, order); break;
    case 7: order = reversed(); LightShuffle(m.Context().Random, order); break;
    default: order = rowOrder; break;
    }
    return order;
}

bool MovieFirstFrameCandidate(const std::string& fileName) {
    std::string name = std::filesystem::path(fileName).filename().string();
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    if (name.empty()) return false;
    for (std::size_t i = name.size(); i-- > 0;) {
        const char ch = name[i];
        if (ch == '0') continue;
        return !(ch >= '1' && ch <= '9');
    }
    return true;
}

int TBrightnessBuckets::BucketOf(int brightness) const {
    if (Width <= 0) return 1;
    return std::clamp(brightness / Width + 1, 1, Count);
}

TBrightnessBuckets BuildBrightnessBuckets(const TMosaic& m) {
    TBrightnessBuckets b;
    const int k = m.CellImages ? m.CellImages->Count() : 0;
    const std::int64_t cells = m.CellCount();
    if (!m.FastRender || k <= 0 || cells <= 0) return b;
    const std::int64_t r1 = std::max<std::int64_t>(1, std::int64_t(std::pow(2.0 * m.MinCellDistance, 2.0)));
    const std::int64_t r2 = std::max<std::int64_t>(1, cells / r1);
    const std::int64_t r3 = std::max<std::int64_t>(1, std::min<std::int64_t>(m.MaxCellImageRepeat, r2));
    b.MinimumCandidates = cells / r3;
    if (!(b.MinimumCandidates <= cells / 2 && k >= 500)) return b;
    b.Used = true;
    b.Count = k < 4000 ? 8 : (k < 16000 ? 16 : 32);
    b.Width = 256 / b.Count;
    b.Buckets.assign(std::size_t(b.Count), {});
    for (int i = 0; i < k; ++i) {
        const PixelColour avg = m.CellImages->GetItem(i)->Average;
        const int bucket = std::min(RgbSum(avg) / 3 / b.Width + 1, b.Count);
        b.Buckets[std::size_t(bucket - 1)].push_back(i);
    }
    auto size = [&](int i) -> std::int64_t { return i >= 1 && i <= b.Count ? std::int64_t(b.Buckets[std::size_t(i - 1)].size()) : 0; };
    b.Candidates.assign(std::size_t(b.Count), {});
    for (int i = 1; i <= b.Count; ++i) {
        std::int64_t c = size(i) + size(i - 1) + size(i + 1);
        for (int d = 2; c < b.MinimumCandidates && d <= 20; ++d) c += size(i + d) + size(i - d);
        std::vector<std::int32_t>& list = b.Candidates[std::size_t(i - 1)];
        list.reserve(std::size_t(c));
        auto take = [&](int bucket) {
            if (bucket < 1 || bucket > b.Count) return;
            for (std::int32_t idx : b.Buckets[std::size_t(bucket - 1)]) {
                if (std::int64_t(list.size()) >= c) return;
                list.push_back(idx);
            }
        };
        take(i);
        take(i - 1);
        take(i + 1);
        for (int d = 2; d <= 49; ++d) {
            take(i + d);
            take(i - d);
        }
        while (std::int64_t(list.size()) < c) list.push_back(0);
    }
    return b;
}

// ---- The cell loop ----------------------------------------------------------------------------

namespace {

class TMatcher {
public:
    TMatcher(const TMosaic& m, TMatchReport& report)
        : m_(m), report_(report), context_(m.Context()), opt_(context_.Options), random_(context_.Random) {}
    void Run();

private:
    struct TCellRun;   // one cell's search: the cell, the settings and the best so far
    struct TCandidate; // one candidate's terms
    // The average colours of a candidate list, channel by channel, in list order.
    struct TListColours {
        std::vector<std::int32_t> R, G, B;
    };

    void Prepare();
    void Restore();
    void VisitCell(int g, const float* bounds);
    void PrepareBounds();
    void RunCells();
    TBoundCell BoundCell(int g) const;
    int SequentialChoice();
    void BuildWindowLists(int g);
    void ClearWindowLists();
    void Search(int g, const std::int32_t* list, int count, const TListColours& colours, const float* bounds);
    TCellRun StartCell(int g) const;
    bool PassesRules(const TCellRun& run, TCandidate& cand);
    void WeighAverage(const TCellRun& run, int idx, TCandidate& cand);
    double RepetitionFactor(const TCellRun& run, const TCandidate& cand) const;
    double WeighPatternSum(const TCellRun& run, const TCandidate& cand, double sum) const;
    double LeastScore(const TCellRun& run, const TCandidate& cand, double sum) const;
    bool PlainPatternSum(const TCellRun& run, const TCandidate& cand, const std::uint32_t* image, int n,
                         double hardLimit, bool canBound, double& result) const;
    void TryCandidate(TCellRun& run, int idx, TCandidate& cand);
    void KeepChoice(const TCellRun& run);
    double EdgeTerm(int g, const std::uint32_t* candidate) const;
    void Commit();

    const std::uint32_t* ImageSamples(int k) const { return imageData_ + std::size_t(k) * imageStride_; }
    const std::uint32_t* CellSamples(int g) const { return cellData_ + std::size_t(g) * cellStride_; }

    const TMosaic& m_;
    TMatchReport& report_;
    TRenderContext& context_;
    const TEngineOptions& opt_;
    TEngineRandom& random_;
    TImageL* src_ = nullptr;
    TImageL* imgs_ = nullptr;
    TLayout* layout_ = nullptr;
    // The run's forcing mode (it ends at 0 once the list is used up) and its cell type.
    std::int32_t forceCells_ = 0;
    bool patternCells_ = false;
    int cells_ = 0, k_ = 0, countX_ = 1, countY_ = 1;
    int groupSize_ = 1;   // D
    int variants_ = 1;    // VariantsPerFile
    std::vector<std::int32_t> order_;
    TBrightnessBuckets buckets_;
    std::vector<std::int32_t> all_; // 0 .. K - 1
    TListColours ColoursOf(const std::vector<std::int32_t>& list) const;
    TListColours allColours_;
    std::vector<TListColours> bucketColours_;
    std::vector<std::int32_t> averageDistances_; // the current cell against its list

    // Contiguous per-image and per-cell working values.
    const std::uint32_t* imageData_ = nullptr;
    std::size_t imageStride_ = 0;
    const std::uint32_t* cellData_ = nullptr;
    std::size_t cellStride_ = 0;
    std::vector<PixelColour> imageAverage_;
    std::vector<int> imageSamples_;
    std::vector<std::uint8_t> imageGroup_;
    std::vector<std::uint8_t> movieOk_;
    std::vector<int> priority_;
    std::vector<std::int32_t> useCount_;
    std::vector<std::int32_t> assigned_;

    // Minimum distance and repetition windows of the current cell, by image (k div D).
    std::vector<std::uint32_t> blockedStamp_;
    std::uint32_t stamp_ = 0;
    std::vector<std::int32_t> repetition_;
    std::vector<std::int32_t> repetitionTouched_;

    // Stage-wide values.
    bool usedPriority_ = false;
    bool aspectOn_ = false;
    bool movieFirst_ = false;
    bool edgesOk_ = false;
    double prefilter_ = 4;
    std::int64_t filled_ = 0;     // f: cells assigned so far
    std::int64_t sequential_ = 0; // n of the sequential filling
    std::int64_t searchCount_ = 0; // C of the current cell

    // Lower bounds of every candidate's score, cell by cell, worked out ahead of the loop
    // (on other threads where there are), when the rules leave the loop nothing to draw
    // from the generator and no cache to fill.
    bool bounded_ = false;
    TCandidateBounds bounds_;
    std::vector<double> boundPriority_;
};

void TMatcher::Prepare() {
    src_ = m_.SourceCells.get();
    imgs_ = m_.CellImages.get();
    countX_ = std::max(1, m_.CellCountX);
    countY_ = std::max(1, m_.CellCountY);
    cells_ = int(std::clamp<std::int64_t>(std::min<std::int64_t>(m_.CellCount(), src_->Count()), 0, INT_MAX));
    k_ = imgs_->Count();
    groupSize_ = std::max(1, context_.Run.DuplicateGroupSize);
    variants_ = std::max(1, context_.Run.VariantsPerFile);

    imageData_ = imgs_->SampleData();
    imageStride_ = imgs_->SampleStride();
    cellData_ = src_->SampleData();
    cellStride_ = src_->SampleStride();

    imageAverage_.resize(std::size_t(k_));
    imageSamples_.resize(std::size_t(k_));
    imageGroup_.resize(std::size_t(k_));
    useCount_.resize(std::size_t(k_));
    for (int k = 0; k < k_; ++k) {
        const TImageLItem* it = imgs_->GetItem(k);
        imageAverage_[std::size_t(k)] = it->Average & 0xFFFFFF;
        imageSamples_[std::size_t(k)] = int(std::min<std::size_t>(it->SampleCount, imageStride_));
        imageGroup_[std::size_t(k)] = it->Group;
        useCount_[std::size_t(k)] = it->UseCount;
    }
    assigned_.resize(std::size_t(cells_));
    for (int g = 0; g < cells_; ++g) {
        const std::int32_t a = src_->GetItem(g)->Assigned;
        assigned_[std::size_t(g)] = a >= 0 && a < k_ ? a : -1;
    }

    IMaterialPriorities* material = context_.MaterialPriorities;
    usedPriority_ = m_.UsedCellPriority && material;
    if (usedPriority_) {
        priority_.resize(std::size_t(k_));
        for (int k = 0; k < k_; ++k) priority_[std::size_t(k)] = material->PriorityOfRow(k / variants_);
    }
    movieFirst_ = m_.VideoRendering && m_.VideoCellImageSequenceFirst && !context_.Movie.LaterFrame;
    if (movieFirst_) {
        movieOk_.resize(std::size_t(k_));
        for (int k = 0; k < k_; ++k) movieOk_[std::size_t(k)] = MovieFirstFrameCandidate(imgs_->Name(k));
    }
    forceCells_ = m_.EffectiveForceCells();
    patternCells_ = m_.EffectiveCellType() != 0;
    if (patternCells_ && context_.Layout.Prepared()) layout_ = &context_.Layout;
    aspectOn_ = layout_ && opt_.AspectLimit > 0;

    const std::size_t grid = std::size_t(std::max(0, m_.SampleCountX)) * std::size_t(std::max(0, m_.SampleCountY));
    edgesOk_ = grid > 0 && grid <= imageStride_ && grid <= cellStride_;

    prefilter_ = k_ < 500 ? 1 : 4;
    const int groups = (k_ + groupSize_ - 1) / groupSize_ + 1;
    blockedStamp_.assign(std::size_t(groups), 0);
    repetition_.assign(std::size_t(groups), 0);
    all_.resize(std::size_t(k_));
    for (int k = 0; k < k_; ++k) all_[std::size_t(k)] = k;
}

void TMatcher::Restore() {
    if (!(m_.AutodivideCellsIterate && m_.PassIndex > 0 && m_.UseDifferentCellSizes)) return;
    for (int g = 0; g < cells_ && std::size_t(g) < m_.SavedAssignments.size(); ++g) {
        const std::int32_t a = m_.SavedAssignments[std::size_t(g)];
        assigned_[std::size_t(g)] = a >= 0 && a < k_ ? a : -1;
        if (a >= 0 && a < k_ && std::size_t(a) < m_.SavedUseCounts.size())
            useCount_[std::size_t(a)] = m_.SavedUseCounts[std::size_t(a)];
    }
}

int TMatcher::SequentialChoice() {
    if (k_ <= 0) return -1;
    auto next = [&]() -> int {
        const std::int64_t at = std::int64_t(m_.ImageLimitStart) + sequential_;
        int c = int(((at % k_) + k_) % k_);
        // A sheet of a series never starts the list again: its cells past the last picture stay
        // empty, or the last sheet would show the first sheets' pictures a second time.
        if ((m_.MaxCellImageRepeat == 1 || m_.ImageLimit > 0) && at >= k_) c = -1;
        ++sequential_;
        return c;
    };
    int chosen = next();
    if (usedPriority_ && chosen >= 0) {
        IMaterialPriorities* material = context_.MaterialPriorities;
        const int start = chosen;
        while (material->PriorityOfFile(imgs_->Name(chosen)) == 0) {
            chosen = next();
            if (chosen < 0) break;
            if (chosen == start) { // no listed file is available
                chosen = -1;
                break;
            }
        }
    }
    return chosen;
}

void TMatcher::BuildWindowLists(int g) {
    const int x = g % countX_, y = g / countX_;
    const bool ordered = !order_.empty();
    ++stamp_;
    if (stamp_ == 0) { // wrapped: start the stamps afresh
        std::fill(blockedStamp_.begin(), blockedStamp_.end(), 0);
        stamp_ = 1;
    }
    auto window = [&](int r, auto&& visit) {
        const int x0 = std::max(0, x - r), x1 = std::min(countX_ - 1, x + r);
        const int y0 = std::max(0, y - r), y1 = ordered ? std::min(countY_ - 1, y + r) : y;
        for (int yy = y0; yy <= y1; ++yy)
            for (int xx = x0; xx <= x1; ++xx) {
                const int h = yy * countX_ + xx;
                if (h == g || h >= cells_) continue; // the cell itself holds no image yet
                const std::int32_t a = assigned_[std::size_t(h)];
                if (a == -1) continue;
                const double dx = xx - x, dy = yy - y;
                visit(a / groupSize_, std::sqrt(dx * dx + dy * dy));
            }
    };
    const double R = m_.MinCellDistance;
    if (R > 0) {
        const double R2 = m_.MinCellDistance2;
        window(int(R), [&](int image, double dist) {
            if (R2 == 0) {
                if (dist < R) blockedStamp_[std::size_t(image)] = stamp_;
            } else if (dist < R - 1) {
                blockedStamp_[std::size_t(image)] = stamp_;
            } else if (R - 1 < dist && dist < R + 0.001) {
                if (R2 * 100 > random_.Next(100)) blockedStamp_[std::size_t(image)] = stamp_;
            }
        });
    }
    if (m_.EffectiveCellRepetition() > 1) {
        const double RD = m_.RepetitionDistance;
        window(int(RD), [&](int image, double dist) {
            if (!(dist < RD)) return;
            if (repetition_[std::size_t(image)] == 0) repetitionTouched_.push_back(image);
            repetition_[std::size_t(image)] += std::int32_t(std::nearbyint(RD - dist));
        });
    }
}

void TMatcher::ClearWindowLists() {
    for (std::int32_t image : repetitionTouched_) repetition_[std::size_t(image)] = 0;
    repetitionTouched_.clear();
}

double TMatcher::EdgeTerm(int g, const std::uint32_t* candidate) const {
    const int sx = m_.SampleCountX, sy = m_.SampleCountY;
    const bool raw = m_.FastRender;
    const int col = g % countX_;
    double e = 0;
    auto neighbour = [&](int h) -> const std::uint32_t* {
        const std::int32_t a = assigned_[std::size_t(h)];
        return a >= 0 ? ImageSamples(a) : nullptr;
    };
    if (g >= countX_)
        if (const std::uint32_t* p = neighbour(g - countX_)) e += CompareEdge(p, candidate, raw, 1, sy, sx);
    if (col > 0)
        if (const std::uint32_t* p = neighbour(g - 1)) e += CompareEdge(p, candidate, raw, 2, sy, sx);
    if (g < cells_ - countX_)
        if (const std::uint32_t* q = neighbour(g + countX_)) e += CompareEdge(candidate, q, raw, 1, sy, sx);
    if (col < countX_ - 1 && g + 1 < cells_)
        if (const std::uint32_t* q = neighbour(g + 1)) e += CompareEdge(candidate, q, raw, 2, sy, sx);
    return e;
}

// The candidate search of one cell. Scores are exact; the only shortcuts are ones that cannot
// change the winner: when no random noise is drawn (noise would shift the generator), a
// candidate whose score cannot drop below the best one is left early.
struct TMatcher::TCellRun {
    // The cell.
    int g = 0;
    PixelColour average = 0;
    const std::uint32_t* samples = nullptr;
    int sampleCount = 0;
    int gridValue = 0;
    double priorityMask = -1; // (R + G + B) of the priority mask over the cell; -1: no weighting
    std::int64_t lastGroup = 0; // forced use by groups: the index of the list's last group

    // The settings, read once per cell.
    bool ignoreBlackImages = false, useMask = false, fast = false, borders = false, bordersOnly = false;
    bool multiRes = false, global = false, minDistance = false, defaultMetric = false;
    int noise = 0;
    bool shortcuts = false; // no noise: bounds may leave a candidate early
    double repetition = 1;
    std::int32_t maxRepeat = 0;

    // The best candidate so far.
    double best = -1, bestAverage = -1, limit = kNoLimit;
    int chosen = -1;
};

// One candidate's terms, as far as they are known before its samples are compared.
struct TMatcher::TCandidate {
    int k = 0;
    std::int32_t uses = 0;
    double priority = 1;     // the material priority weight
    double average = 0;      // the average term as the filter sees it (weighted, with noise)
    double plainAverage = 0; // the same before the noise
    double averageTerm = 0;  // what the score adds (halved with multi-resolution compare)
    double factor = 1;       // the repetition factor
    int divisor = 1;         // the pattern sum is divided by it (no cell alpha mask)
};

TMatcher::TListColours TMatcher::ColoursOf(const std::vector<std::int32_t>& list) const {
    TListColours c;
    c.R.reserve(list.size());
    c.G.reserve(list.size());
    c.B.reserve(list.size());
    for (std::int32_t k : list) {
        const PixelColour a = imageAverage_[std::size_t(k)];
        c.R.push_back(PixelR(a));
        c.G.push_back(PixelG(a));
        c.B.push_back(PixelB(a));
    }
    return c;
}

TMatcher::TCellRun TMatcher::StartCell(int g) const {
    TCellRun run;
    const TImageLItem* cellItem = src_->GetItem(g);
    run.g = g;
    run.average = cellItem->Average & 0xFFFFFF;
    run.samples = CellSamples(g);
    run.sampleCount = int(std::min<std::size_t>(cellItem->SampleCount, cellStride_));
    run.gridValue = m_.FillingGrid() ? m_.FillingGrid()->Value(g / countX_, g % countX_) : 0;
    if (m_.PriorityMaskColor) {
        const TImageLItem* p = m_.PriorityCells ? m_.PriorityCells->GetItem(g) : nullptr;
        run.priorityMask = p ? RgbSum(p->Average) : -1; // no mask measured: no weighting
    }
    run.lastGroup = groupSize_ > 1 ? (searchCount_ - 1) / groupSize_ : 0;

    run.ignoreBlackImages = opt_.IgnoreBlackCellImages;
    run.useMask = m_.EffectiveUseCellAlphaMask();
    run.fast = m_.FastRender;
    run.borders = m_.CalculateBordersDistance && edgesOk_;
    run.bordersOnly = m_.EffectiveCalculateBordersOnly();
    run.multiRes = opt_.MultiResolutionCompare;
    run.noise = m_.RandomFillNoise;
    run.shortcuts = run.noise == 0;
    run.repetition = m_.EffectiveCellRepetition();
    run.global = m_.UseGlobalRepetitionDistance;
    run.minDistance = m_.MinCellDistance > 0;
    run.maxRepeat = m_.MaxCellImageRepeat;
    run.defaultMetric = opt_.ColourMetric == TColourMetric::Default;
    return run;
}

bool TMatcher::PassesRules(const TCellRun& run, TCandidate& cand) {
    const int k = cand.k;
    const std::size_t ku = std::size_t(k);
    // Black images when they are ignored, and images outside the cell's filling-grid group.
    if (run.ignoreBlackImages && imageAverage_[ku] == 0) return false;
    if (run.gridValue > 1 && imageGroup_[ku] != run.gridValue) return false;
    // Listed materials only, weighted by their priority.
    if (usedPriority_) {
        const int p = priority_[ku];
        if (p == 0) return false;
        cand.priority = (100 - p) * 0.01 + 1;
        prefilter_ = 5;
    }
    // Images used up, and shapes the image's aspect does not fit.
    cand.uses = useCount_[ku];
    if (cand.uses == run.maxRepeat) return false;
    if (aspectOn_ && !layout_->AspectFits(run.g, imgs_->GetItem(k)->AspectPercent)) return false;
    // Forced use: every image (with duplicates, every group's first) once before any repeats;
    // forcing ends once the list has been used up.
    if (forceCells_ == 1 || forceCells_ == 3) {
        if (groupSize_ == 1) {
            if (filled_ > searchCount_ - 1) forceCells_ = 0;
            else if (cand.uses > 0) return false;
        } else {
            if (filled_ > run.lastGroup) forceCells_ = 0;
            else if (k % groupSize_ > 0 || cand.uses > 0) return false;
        }
        // The rest of the run (later passes, the refinement) goes on unforced.
        if (forceCells_ == 0) context_.Run.Working.ForceCells = 0;
    }
    // Even use: an image is passed over once it is one use ahead of the rest.
    if ((forceCells_ == 2 || forceCells_ == 4) && searchCount_ > 0 && cand.uses == filled_ / searchCount_ + 1)
        return false;
    // Images within the minimum distance of the cell.
    if (run.minDistance && blockedStamp_[std::size_t(groupSize_ == 1 ? k : k / groupSize_)] == stamp_) return false;
    // A movie's first frame takes only images that start a numbered sequence.
    if (movieFirst_ && !movieOk_[ku]) return false;
    return true;
}

void TMatcher::WeighAverage(const TCellRun& run, int idx, TCandidate& cand) {
    const std::size_t ku = std::size_t(cand.k);
    double a = run.defaultMetric
                   ? std::sqrt(double(idx >= 0 ? averageDistances_[std::size_t(idx)]
                                               : ColourDistance(imageAverage_[ku], run.average)))
                   : std::sqrt(double(AverageDistance(opt_, context_.LabCache, imageAverage_[ku], run.average)));
    if (usedPriority_) a = a * cand.priority;
    if (run.priorityMask >= 0) a = a * run.priorityMask * kPriorityScale;
    cand.plainAverage = a;
    if (run.noise != 0) a = RandomNoise(random_, run.noise, a);
    cand.average = a;
}

double TMatcher::RepetitionFactor(const TCellRun& run, const TCandidate& cand) const {
    if (!(run.repetition > 1)) return 1;
    const int k = cand.k;
    const std::int64_t n =
        std::int64_t(repetition_[std::size_t(groupSize_ == 1 ? k : k / groupSize_)]) + (run.global ? cand.uses + 1 : 0);
    double factor = run.repetition;
    if (n >= 2)
        for (std::int64_t j = 0; j < n - 1; ++j) {
            factor *= run.repetition;
            if (factor > 1000000) break;
        }
    return factor;
}

// The pattern sum weighted as the score weighs it.
double TMatcher::WeighPatternSum(const TCellRun& run, const TCandidate& cand, double sum) const {
    double c = sum;
    if (usedPriority_) c = c * cand.priority;
    if (run.priorityMask >= 0) c = c * run.priorityMask * kPriorityScale;
    if (run.bordersOnly) c = c * 0.833333333;
    return c;
}

// The score a pattern sum of `sum` would give at least (edges add, never subtract).
double TMatcher::LeastScore(const TCellRun& run, const TCandidate& cand, double sum) const {
    double c = WeighPatternSum(run, cand, sum);
    if (!run.useMask) c = std::trunc(c / cand.divisor);
    return (c + cand.averageTerm) * cand.factor;
}

// The plain sum of the sample distances, left early (false) at the every 20th (fast: 10th)
// pair check above the hard limit, or where the partial sum already rules the candidate out.
bool TMatcher::PlainPatternSum(const TCellRun& run, const TCandidate& cand, const std::uint32_t* image, int n,
                               double hardLimit, bool canBound, double& result) const {
    double sum = 0;
    double boundAt = kNoLimit * 1e30;
    if (canBound) {
        double room = run.best / cand.factor - cand.averageTerm;
        double scale = cand.divisor;
        if (usedPriority_) scale /= cand.priority;
        if (run.priorityMask > 0) scale /= run.priorityMask * kPriorityScale;
        else if (run.priorityMask == 0) scale = kNoLimit * 1e30;
        if (run.bordersOnly) scale /= 0.833333333;
        boundAt = room * scale * (1 - 1e-9) - 1;
    }
    const bool fast = run.fast;
    const std::uint32_t* cellSamples = run.samples;
    double roots[kRootBlock];
    double threshold = std::min(hardLimit, boundAt);
    int phase = 0; // i mod 3 in fast mode
    for (int from = 0; from < n; from += kRootBlock) {
        const int to = std::min(n, from + kRootBlock);
        FillRoots(image + from, cellSamples + from, to - from, roots);
        for (int i = from; i < to; ++i) {
            if (fast) {
                const bool skip = phase == 1;
                phase = phase == 2 ? 0 : phase + 1;
                if (skip) continue;
            }
            sum += roots[i - from];
            if (sum > threshold) {
                if (sum > hardLimit && i % (fast ? 10 : 20) == 0) return false;
                if (sum > boundAt) {
                    if (LeastScore(run, cand, sum) >= run.best) return false;
                    boundAt = sum; // close to the bound: check again after the next pair
                    threshold = std::min(hardLimit, boundAt);
                }
            }
        }
    }
    result = sum;
    return true;
}

void TMatcher::TryCandidate(TCellRun& run, int idx, TCandidate& cand) {
    const int k = cand.k;
    WeighAverage(run, idx, cand);
    // The average filter: averages far worse than the best so far are not compared.
    if (run.bestAverage != -1 && cand.average > run.bestAverage * prefilter_ && !run.bordersOnly && forceCells_ == 0)
        return;

    // The repetition factor first: it bounds the score from below before any pixel is compared.
    cand.factor = RepetitionFactor(run, cand);
    cand.averageTerm = run.multiRes ? cand.average / 2 : cand.average;
    const int s = imageSamples_[std::size_t(k)];
    cand.divisor = run.useMask ? 1 : (s < 37 ? 1 : s < 101 ? 2 : s < 256 ? 3 : std::max(1, s / 4));
    ++report_.AverageFilterPassed;
    const bool canBound = run.shortcuts && run.best >= 0;
    // With a pattern sum of 0 the score is the average term alone.
    if (canBound && (0.0 + cand.averageTerm) * cand.factor >= run.best) return;

    // The pattern sum over the samples.
    const std::uint32_t* image = ImageSamples(k);
    const int n = std::min(s, run.sampleCount);
    const double hardLimit = run.limit * 1.5;
    ++report_.PixelCompares;
    double c;
    if (run.useMask) {
        c = CompareSignatures(run.samples, image, n, true, hardLimit, run.fast);
    } else if (!PlainPatternSum(run, cand, image, n, hardLimit, canBound, c)) {
        return;
    }
    if (c == -1) return;
    const double c0 = c;
    c = WeighPatternSum(run, cand, c);
    // The edges against the neighbours' images.
    if (run.borders) c += EdgeTerm(run.g, image);
    if (run.noise != 0) c = RandomNoise(random_, run.noise, c);
    // Divided by the sample count's divisor, to a whole number.
    if (!run.useMask) c = std::trunc(c / cand.divisor);
    // With the average term, times the repetition factor.
    const double score = (c + cand.averageTerm) * cand.factor;
    // The lowest score wins; the first of equals stays.
    if (score < run.best || run.best < 0) {
        run.best = score;
        run.chosen = k;
        run.bestAverage = cand.plainAverage;
        run.limit = c0;
    }
}

void TMatcher::Search(int g, const std::int32_t* list, int count, const TListColours& colours, const float* bounds) {
    TCellRun run = StartCell(g);
    report_.Candidates += count;
    if (bounds) {
        // A candidate whose score bound does not come below the best score so far cannot
        // win (scores are never below their bounds, and the repetition factor is at least
        // the smallest one); with nothing drawn from the generator, leaving it out changes
        // nothing else either. The rest go through the loop's rules as they stand.
        const double least = run.repetition > 1 ? run.repetition : 1.0;
        const bool identity = list == all_.data();
        double levelOf = -1; // the best score the float level below belongs to
        float level = 0;
        for (int idx = 0; idx < count; ++idx) {
            if (run.best >= 0) {
                if (identity) {
                    // Most candidates go here, many at a time: a float level at or above
                    // best / least passes over only candidates the exact test below would.
                    if (levelOf != run.best) {
                        levelOf = run.best;
                        level = std::nextafter(float(run.best / least), std::numeric_limits<float>::infinity());
                    }
                    idx = TCandidateBounds::NextBelow(bounds, idx, count, level);
                    if (idx == count) break;
                }
                const int k = list[idx];
                if (double(bounds[k]) * least >= run.best) continue;
            }
            TCandidate cand;
            cand.k = list[idx];
            if (PassesRules(run, cand)) TryCandidate(run, -1, cand);
        }
        KeepChoice(run);
        return;
    }
    // The default metric's average terms of the whole list at once.
    if (run.defaultMetric && count > 0) {
        if (averageDistances_.size() < std::size_t(count)) averageDistances_.resize(std::size_t(count));
        FillAverageDistances(colours.R.data(), colours.G.data(), colours.B.data(), count, run.average,
                             averageDistances_.data());
    }

    // Where nothing but the average filter can matter for a candidate the filter fails (no
    // draws, no forced use, no priorities), such candidates are passed over in one sweep.
    const bool sweep = run.defaultMetric && !usedPriority_ && run.priorityMask < 0 && run.noise == 0 &&
                       !run.bordersOnly && forceCells_ == 0;
    const std::int32_t* distances = averageDistances_.data();
    double sweptAverage = -2; // the best average the distance bound below belongs to
    std::int64_t sweepBound = 0;
    for (int idx = 0; idx < count; ++idx) {
        if (sweep && run.bestAverage != -1) {
            if (sweptAverage != run.bestAverage) {
                sweptAverage = run.bestAverage;
                sweepBound = LargestRootedBelow(run.bestAverage * prefilter_);
            }
            while (idx < count && distances[idx] > sweepBound) ++idx;
            if (idx == count) break;
        }
        TCandidate cand;
        cand.k = list[idx];
        if (PassesRules(run, cand)) TryCandidate(run, idx, cand);
    }
    KeepChoice(run);
}

void TMatcher::KeepChoice(const TCellRun& run) {
    const std::size_t g = std::size_t(run.g);
    if (m_.AutodivideCells > 0 && g < m_.AutodivideErrors.size()) m_.AutodivideErrors[g] = TruncToUInt32(run.best);
    const int chosen = run.chosen;
    if (chosen == -1) {
        assigned_[g] = -1;
    } else if (patternCells_ && useCount_[std::size_t(chosen)] == run.maxRepeat) {
        assigned_[g] = -1;
    } else {
        assigned_[g] = chosen;
        ++useCount_[std::size_t(chosen)];
        if (g < m_.CellScores.size()) m_.CellScores[g] = TruncToInt32(run.best);
        ++filled_;
        ++report_.CellsAssigned;
    }
}

void TMatcher::VisitCell(int g, const float* bounds) {
    ++report_.CellsVisited;
    // The cell's score starts at 0.
    if (std::size_t(g) < m_.CellScores.size()) m_.CellScores[std::size_t(g)] = 0;
    const std::int32_t before = assigned_[std::size_t(g)];
    const int row = g / countX_, col = g % countX_;
    // A filling-grid value of 1 keeps the cell empty.
    const int gridValue = m_.FillingGrid() ? m_.FillingGrid()->Value(row, col) : 0;
    if (gridValue == 1) {
        assigned_[std::size_t(g)] = -1;
        return;
    }
    // Black or white source cells, when the options leave them out.
    const PixelColour avg = src_->GetItem(g)->Average;
    const int r = PixelR(avg), gr = PixelG(avg), b = PixelB(avg);
    if ((opt_.IgnoreBlackSource && r < 3 && gr < 3 && b < 3) || (opt_.IgnoreWhiteSource && r > 253 && gr > 253 && b > 253)) {
        assigned_[std::size_t(g)] = -1;
        return;
    }
    // A pattern cell without a shape.
    if (patternCells_ && layout_) {
        const TCellShape* shape = layout_->CellShape(col, row);
        if (!shape || shape->Empty) {
            assigned_[std::size_t(g)] = -1;
            return;
        }
    }
    // Checked before the search resets the cell: a cell restored from the previous
    // auto-divide pass keeps its image.
    if (m_.AutodivideCellsIterate && m_.PassIndex > 0 && m_.UseDifferentCellSizes && before >= 0) return;
    // The cell stays empty unless a candidate passes.
    assigned_[std::size_t(g)] = -1;
    // Filling in file name order takes the next file, without comparing.
    if (m_.UseFileNameOrder) {
        const int chosen = SequentialChoice();
        if (chosen == -1 || (patternCells_ && useCount_[std::size_t(chosen)] == m_.MaxCellImageRepeat)) {
            assigned_[std::size_t(g)] = -1;
        } else {
            assigned_[std::size_t(g)] = chosen;
            ++useCount_[std::size_t(chosen)];
            if (std::size_t(g) < m_.CellScores.size()) m_.CellScores[std::size_t(g)] = -1; // Trunc of best = -1
            ++filled_;
            ++report_.CellsAssigned;
        }
        return;
    }
    // The candidates: every image, or those near the cell's brightness.
    const std::int32_t* list = all_.data();
    int count = k_;
    const TListColours* colours = &allColours_;
    if (buckets_.Used) {
        const std::size_t bucket = std::size_t(buckets_.BucketOf(RgbSum(avg) / 3) - 1);
        list = buckets_.Candidates[bucket].data();
        count = int(buckets_.Candidates[bucket].size());
        colours = &bucketColours_[bucket];
    }
    searchCount_ = count;
    context_.Run.Working.CalculateBordersOnly = m_.CalculateBordersDistance;
    // Images blocked by the minimum distance, and repetitions, around the cell.
    BuildWindowLists(g);
    Search(g, list, count, *colours, bounds);
    ClearWindowLists();
}

void TMatcher::Commit() {
    for (int g = 0; g < cells_; ++g) src_->GetItem(g)->Assigned = assigned_[std::size_t(g)];
    for (int k = 0; k < k_; ++k) imgs_->GetItem(k)->UseCount = useCount_[std::size_t(k)];
}

void TMatcher::Run() {
    Prepare();
    Restore();
    order_ = BuildFillOrder(m_);
    buckets_ = BuildBrightnessBuckets(m_);
    report_.BucketsUsed = buckets_.Used;
    allColours_ = ColoursOf(all_);
    for (const auto& list : buckets_.Candidates) bucketColours_.push_back(ColoursOf(list));
    // Cells not visited (a stop) stay empty.
    if (!(m_.AutodivideCellsIterate && m_.PassIndex > 0 && m_.UseDifferentCellSizes))
        std::fill(assigned_.begin(), assigned_.end(), -1);
    PrepareBounds();
    RunCells();
    Commit();
}

void TMatcher::PrepareBounds() {
    bounded_ = k_ > 0 && cells_ > 0 && m_.RandomFillNoise == 0 && !m_.EffectiveUseCellAlphaMask() &&
               !m_.UseFileNameOrder && opt_.ColourMetric == TColourMetric::Default;
    if (!bounded_) return;
    if (usedPriority_) {
        boundPriority_.resize(std::size_t(k_));
        for (int k = 0; k < k_; ++k) boundPriority_[std::size_t(k)] = (100 - priority_[std::size_t(k)]) * 0.01 + 1;
    }
    TBoundImages images;
    images.Samples = imageData_;
    images.Stride = imageStride_;
    images.SampleCounts = imageSamples_.data();
    images.Averages = imageAverage_.data();
    images.Priority = usedPriority_ ? boundPriority_.data() : nullptr;
    images.Count = k_;
    images.Fast = m_.FastRender;
    images.MultiRes = opt_.MultiResolutionCompare;
    images.BordersOnly = m_.CalculateBordersDistance; // the loop sets CalculateBordersOnly to it for every cell
    bounds_.Build(images);
}

TBoundCell TMatcher::BoundCell(int g) const {
    const TImageLItem* item = src_->GetItem(g);
    TBoundCell cell;
    cell.Samples = CellSamples(g);
    cell.SampleCount = int(std::min<std::size_t>(item->SampleCount, cellStride_));
    cell.Average = item->Average & 0xFFFFFF;
    if (m_.PriorityMaskColor) {
        const TImageLItem* p = m_.PriorityCells ? m_.PriorityCells->GetItem(g) : nullptr;
        cell.PriorityMask = p ? RgbSum(p->Average) : -1;
    }
    return cell;
}

void TMatcher::RunCells() {
    const double scale = cells_ / 30.0;
    auto cellAt = [&](int t) { return order_.empty() ? t : order_[std::size_t(t)]; };
    // Progress every 10 cells; a stop seen then ends the loop.
    auto carryOn = [&](int t) {
        if (t % 10 == 0 && t > 0) {
            if (scale > 0) m_.ProgressUpgrader(t, 25, scale);
            if (m_.StopRequested()) {
                report_.Stopped = true;
                return false;
            }
        }
        return true;
    };
    if (!bounded_) {
        for (int t = 0; t < cells_; ++t) {
            if (!carryOn(t)) break;
            VisitCell(cellAt(t), nullptr);
        }
        return;
    }
    // The bounds of a few cells ahead are worked out on the pool while the loop decides, in
    // its own order, on the cells before them. Small searches are not worth a thread.
    const std::int64_t work = std::int64_t(k_) * std::max<std::int64_t>(1, m_.SampleCountX * std::int64_t(m_.SampleCountY));
    const int threads = work >= 20000 ? ResolveThreads(opt_.Threads) : 1;
    // Cells go to the pool a few at a time, so that handing them over costs little next to
    // working them out; a slot holds the bounds of one group.
    const int group = threads > 1 ? int(std::clamp<std::int64_t>(32768 / std::max(1, k_), 1, 8)) : 1;
    const int groups = (cells_ + group - 1) / group;
    const int window = threads > 1 ? 2 * threads : 1;
    struct TSlot {
        std::vector<float> Bounds;
        TCandidateBounds::TScratch Scratch;
    };
    std::vector<TSlot> slots(std::size_t(window + 1));
    for (TSlot& s : slots) s.Bounds.resize(std::size_t(k_) * std::size_t(group));
    OrderedParallelFor<int>(
        groups, threads, window,
        [&](int i, int& slot) {
            slot = i % (window + 1);
            TSlot& s = slots[std::size_t(slot)];
            for (int t = i * group, j = 0; t < cells_ && j < group; ++t, ++j)
                bounds_.CellBounds(BoundCell(cellAt(t)), s.Bounds.data() + std::size_t(j) * std::size_t(k_), s.Scratch);
        },
        [&](int i, int& slot) {
            for (int t = i * group, j = 0; t < cells_ && j < group; ++t, ++j) {
                if (!carryOn(t)) return false;
                VisitCell(cellAt(t), slots[std::size_t(slot)].Bounds.data() + std::size_t(j) * std::size_t(k_));
            }
            return true;
        });
}

} // namespace

// ---- Characters -----------------------------------------------------------------------------------

std::string AssignCharacters(const TMosaic& m) {
    std::string ascii;
    if (!(m.EffectiveUseChars() || m.EffectiveUseAscii()) || !m.SourceCells || !m.CellImages) return ascii;
    TImageL& src = *m.SourceCells;
    const TEngineOptions& opt = m.Context().Options;
    const int countX = std::max(1, m.CellCountX);
    const int cells = int(std::min<std::int64_t>(m.CellCount(), src.Count()));
    auto eligible = [&](int g) {
        const TImageLItem* it = src.GetItem(g);
        if (it->Assigned < 0) return false;
        if (m.FillingGrid() && m.FillingGrid()->Value(g / countX, g % countX) == 1) return false;
        const PixelColour a = it->Average;
        const int r = PixelR(a), gr = PixelG(a), b = PixelB(a);
        if (opt.IgnoreBlackSource && r < 3 && gr < 3 && b < 3) return false;
        if (opt.IgnoreWhiteSource && r > 253 && gr > 253 && b > 253) return false;
        return true;
    };
    try {
        if (m.EffectiveUseAscii()) {
            int lastRow = -1;
            for (int g = 0; g < cells; ++g) {
                if (!eligible(g)) continue;
                TImageLItem* it = src.GetItem(g);
                std::string stem = std::filesystem::path(m.CellImages->Name(it->Assigned)).stem().string();
                if (stem.empty() || stem.size() > 3 ||
                    !std::all_of(stem.begin(), stem.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
                    throw std::runtime_error("'" + stem + "' is not a valid integer value");
                const int code = std::stoi(stem);
                if (code > 255) throw std::runtime_error("'" + stem + "' is not a character code");
                it->CharCode = std::uint8_t(code);
                it->Assigned = 0;
                const int row = g / countX;
                if ((lastRow == -1 && g != 0) || (lastRow != -1 && row != lastRow)) ascii += "\r\n";
                ascii += char(code);
                lastRow = row;
            }
        } else {
            const std::string& text = m.EffectiveUseCharsText();
            std::size_t p = 0; // 0-based position in the text
            int row = -1, skipRow = -1;
            auto isBreak = [&](std::size_t at) {
                if (at + 4 > text.size()) return false;
                std::string s = text.substr(at, 4);
                for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
                return s == "<br>";
            };
            for (int g = 0; g < cells && p < text.size(); ++g) {
                if (!eligible(g)) continue;
                const int r = g / countX;
                if (r == skipRow) continue;
                if (isBreak(p)) {
                    p += 4;
                    skipRow = r;
                    row = r;
                    continue;
                }
                if (r != row) {
                    row = r;
                    if (text[p] == ' ') {
                        ++p;
                        if (p >= text.size()) break;
                    }
                }
                src.GetItem(g)->CharCode = std::uint8_t(text[p]);
                ++p;
            }
        }
    } catch (const std::exception&) {
        // Cells assigned so far keep their characters.
    }
    if (m.EffectiveUseAscii()) {
        if (m.CellImages->Count() > 0) m.CellImages->SetName(0, FontColourTilePath());
        if (!ascii.empty()) {
            WriteFileAtomic(m.Context().OutputFolder + "ASCII_ART.txt", ascii); // errors are swallowed
        }
    }
    return ascii;
}

// ---- Movie frames -------------------------------------------------------------------------------------

namespace {
// Identifier of the frame memory file: it is ours only, never shared with a signature cache.
constexpr std::int32_t kMovieFrameIdentifier = 0x56494449; // "VIDI"
} // namespace

void ApplyMovieThreshold(const TMosaic& m) {
    if (!(m.VideoRendering && m.UseVideoThreshold) || m.Context().Options.AutoresizeVideoCells) return;
    if (!m.SourceCells || !m.CellImages) return;
    const std::string path = MovieFramePath();
    if (path.empty()) return;
    try {
        TImageL& cur = *m.SourceCells;
        const int cells = int(std::min<std::int64_t>(m.CellCount(), cur.Count()));
        const int k = m.CellImages->Count();
        const int countX = std::max(1, m.CellCountX);
        TImageL prev(&m.Context().ImageCache);
        prev.MosaicXCount = cur.MosaicXCount;
        prev.MosaicYCount = cur.MosaicYCount;
        prev.MultiResolution = cur.MultiResolution;
        bool loaded = prev.LoadFromFile(path, kMovieFrameIdentifier, 1, cells) && prev.Count() == cells;
        // The indexes read back must name images of this render (or none).
        for (int g = 0; loaded && g < cells; ++g) {
            const std::int32_t a = prev.GetItem(g)->Assigned;
            if (a < -1 || a >= k) loaded = false;
        }
        if (loaded) {
            const TEngineOptions& opt = m.Context().Options;
            auto successor = [&](std::int32_t j) {
                if (!m.VideoCellImageSequence) return j;
                return j + 1 >= k - 1 ? 0 : j + 1;
            };
            for (int g = 0; g < cells; ++g) {
                if (m.FillingGrid() && m.FillingGrid()->Value(g / countX, g % countX) == 1) continue;
                TImageLItem* c = cur.GetItem(g);
                const TImageLItem* p = prev.GetItem(g);
                if (c->Assigned == -1 || p->Assigned == -1) continue;
                const double a = std::sqrt(double(AverageDistance(opt, m.Context().LabCache, p->Average, c->Average)));
                auto goBack = [&] {
                    c->WorkB = p->WorkB + 1;
                    c->Average = p->Average;
                    c->Assigned = successor(p->Assigned);
                };
                if (c->Assigned == p->Assigned) {
                    goBack();
                } else if (a > m.VideoMaxChangeCellChange) {
                    c->WorkB = 0;
                } else if (a >= m.VideoMinChangeCellChange) {
                    if (p->WorkB + 1 < m.VideoMinChangeCellInterval) goBack();
                    else c->WorkB = 0;
                } else {
                    goBack();
                }
            }
        }
        std::error_code ec;
        std::filesystem::remove(path, ec);
        // A list writes the identifier its last load asked for; asking with no file sets it.
        cur.LoadFromFile(std::string(), kMovieFrameIdentifier, 1, 0);
        cur.SaveToFile(path);
    } catch (const std::exception& e) {
        LogError("MatchCells", e.what());
    }
}

// ---- The stage -----------------------------------------------------------------------------------------

void MatchCells(const TMosaic& m, TMatchReport* report) {
    TMatchReport local;
    TMatchReport& r = report ? *report : local;
    r = TMatchReport{};
    if (m.StopRequested() || !m.SourceCells || !m.CellImages) return;
    const TRefineStart refineStart{m.EffectiveForceCells()};
    {
        TMatcher matcher(m, r);
        matcher.Run();
    }
    if (!m.StopRequested()) RefineAssignments(m, refineStart, &r.Refinement);
    if (m.StopRequested()) {
        r.Stopped = true;
        return;
    }
    if (m.EffectiveUseChars() || m.EffectiveUseAscii()) r.AsciiText = AssignCharacters(m);
    ApplyMovieThreshold(m);
}

} // namespace tess
