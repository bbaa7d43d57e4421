// The per-cell variation tables of the pattern layout: position jitter, rotation, random
// inset, size mask and aspect. Every table is drawn from the engine's generator and puts it
// back to where it was, so each table starts from the same state.
#include "engine/layout/U_Layout.h"

#include "base/EngineRandom.h"
#include "imaging/ImageRead.h"
#include "base/Log.h"
#include "imaging/Masks.h"
#include "imaging/Resize.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace tess {

namespace {

// Restores the generator's state when a table is done.
class TRandomStateGuard {
public:
    // The state is saved in the constructor, so the guard has to exist before the first draw of a
    // table. Copying is deleted, so the state is restored exactly once, when the guard leaves
    // scope.
    explicit TRandomStateGuard(TEngineRandom& random) : random_(random), saved_(random.SaveState()) {}
    ~TRandomStateGuard() { random_.RestoreState(saved_); }
    TRandomStateGuard(const TRandomStateGuard&) = delete;
    TRandomStateGuard& operator=(const TRandomStateGuard&) = delete;

private:
    TEngineRandom& random_;
    TEngineRandom::State saved_;
};

constexpr long double kTwiceDegrees = 114.6681299L; // the calc modes' scale
constexpr long double kDegrees = 57.33406495L;      // the circle modes' scale

// Small random wobble of the random rotation modes: whole degrees get a random tenth.
long double Adjusted(TEngineRandom& random, long double v) {
    // Values within 0.99 of zero come back unchanged. Positive values get Next(10) - 10 tenths
    // added and negative ones Next(10) tenths, so for any draw from 0 to 10 both move toward zero.
    // Only these cells take the extra draw, so how many draws each cell uses depends on its angle.
    if (v > 0.99L) v += (long double)(random.Next(10) - 10) / 10.0L;
    else if (v < -0.99L) v += (long double)random.Next(10) / 10.0L;
    return v;
}

} // namespace

// Jitter, rotation, inset and size mask tables are built here; the aspect table is built
// separately by BuildAspectTable, which reads cell shapes. Each of these four tables sets its own
// guard, so their order here does not change what any of them draws.
void TLayout::BuildCellTables() {
    BuildJitterTable();
    BuildRotationTable();
    BuildInsetTable();
    BuildSizeMaskTable();
}

void TLayout::BuildJitterTable() {
    // Clearing first leaves the table empty when jitter is off. JitterOf and ApplyJitter read an
    // empty table as no offset.
    jitter_.clear();
    if (settings_.Options.PositionJitter <= 0) return;
    TRandomStateGuard guard(*random_);
    const std::size_t cells = std::size_t(countX_) * std::size_t(countY_);
    jitter_.resize(cells);
    // With Antialias above 1 the drawn offsets are halved by integer division, so 7 becomes 3 and
    // -7 becomes -3.
    const bool halve = settings_.Antialias > 1;
    for (TLayoutPoint& d : jitter_) {
        // Initialise derives jitterRangeX_ and jitterRangeY_ from the cell width alone. With
        // JitterHorizontalOnly no draw is taken for Y, so the X offsets use consecutive generator
        // results.
        d.X = random_->Next(jitterRangeX_);
        d.Y = settings_.Options.JitterHorizontalOnly ? 0 : random_->Next(jitterRangeY_);
        if (halve) {
            d.X /= 2;
            d.Y /= 2;
        }
    }
}

void TLayout::BuildRotationTable() {
    rotation_.clear();
    // A range of 0 leaves rotation_ empty, which MakeRotationCurrent reads as rotation off.
    // Negative ranges still build a table.
    const int range = settings_.Options.RotationAngle;
    if (range == 0) return;
    TRandomStateGuard guard(*random_);
    const int mode = settings_.Options.RotationMode;
    // Integer halves: with countX_ = 5, midX is 2, so column 0 has dx = 2 and column 4 has dx =
    // -2. Offsets run from the middle toward the low indices as positive values.
    const int midX = countX_ / 2, midY = countY_ / 2;
    rotation_.resize(std::size_t(countX_) * std::size_t(countY_));
    for (int r = 0; r < countY_; ++r)
        for (int c = 0; c < countX_; ++c) {
            long double angle = 0;
            const long double dx = midX - c, dy = midY - r;
            const long double d = std::sqrt(dx * dx + dy * dy);
            // The circle modes measure against the half extents of the grid.
            const long double dxs = countX_ > 1 ? std::fabs(dx) / midX : std::fabs(dx);
            const long double dys = countY_ > 1 ? std::fabs(dy) / midY : std::fabs(dy);
            const long double u = std::sqrt(dxs * dxs + dys * dys);
            // circleBase is the truncated arcsine of the vertical share of the scaled offset,
            // times kDegrees. The centre cell, where u is 0, gets 0.
            const auto circleBase = [&] { return u != 0 ? std::trunc(std::asin(dys / u) * kDegrees) : 0.0L; };
            // quadrant places the base angle by the cell's side of the middle. Rows and columns
            // both at or below the middle give 540 - a, both above give 360 - a, lower column with
            // higher row gives a + 180, and the rest keep a. For example a = 30 in the first case
            // gives 510, which the wrap below turns into 150.
            const auto quadrant = [&](long double a) {
                if (r <= midY && c <= midX) return 540 - a;
                if (r > midY && c > midX) return 360 - a;
                if (r > midY && c <= midX) return a + 180;
                return a;
            };
            switch (mode) {
            // Mode 0 draws from a span of 2·|range| and shifts the result down by range. Mode 1
            // draws from range, and mode 2 negates such a draw. Modes 3 and 4 use ±range and take
            // no draw.
            case 0: angle = Adjusted(*random_, random_->Next(std::abs(2 * range)) - range); break;
            case 1: angle = Adjusted(*random_, random_->Next(range)); break;
            case 2: angle = Adjusted(*random_, -random_->Next(range)); break;
            case 3: angle = range; break;
            case 4: angle = -range; break;
            case 5:
            case 6:
            case 7:
            case 8:
                if (d != 0) {
                    // t is |dy| / d, so it stays within 0 to 1. For example dx = dy = 1 gives t of
                    // about 0.707. The centre cell (d = 0) keeps angle 0.
                    const long double t = std::fabs(dy) / d;
                    const long double f = mode == 5   ? std::asin(t)
                                          : mode == 6 ? std::acos(t)
                                          : mode == 7 ? std::atan(t)
                                                      : std::asinh(t);
                    angle = std::trunc(f * kTwiceDegrees);
                }
                break;
            case 9:
            case 10:
                if (d != 0) {
                    // A zero dx is replaced by a tiny divisor, so a purely vertical offset gives a
                    // huge slope, which the inversion then folds to nearly 0. Any |t| above 1 is
                    // inverted: dy = 2, dx = 1 gives 2, then 0.5. This keeps asin defined.
                    long double t = dy / (dx == 0 ? 1e-9L : dx);
                    if (std::fabs(t) > 1) t = 1 / t;
                    angle = std::trunc((mode == 9 ? std::asin(std::fabs(t)) : std::sin(std::fabs(t))) * kTwiceDegrees);
                }
                break;
            case 11: angle = circleBase(); break;
            case 12: angle = quadrant(circleBase()); break;
            case 13:
            case 14:
            case 15:
            case 16: {
                // a grows with the scaled distance. At a grid corner dxs = dys = 1, u is about
                // 1.41, and a is just under 1.1.
                const long double a = u / 1.42L * 1.1L;
                const long double factor = mode == 13   ? a
                                           : mode == 14 ? a + std::sin(dys)
                                           : mode == 15 ? a + std::cos(dxs)
                                                        : a + std::sin(dys) + std::cos(dxs);
                angle = quadrant(std::trunc(factor * circleBase()));
                break;
            }
            default: break;
            }
            // Offsets that agree in sign turn the angle round (d = 0 has no offsets at all).
            if (mode >= 5 && mode <= 11) {
                const long double oy = mode == 11 ? dys : dy, ox = mode == 11 ? dxs : dx;
                if (oy > 0 && ox > 0) angle = 360 - angle;
                else if (oy < 0 && ox < 0) angle = 180 - angle;
            }
            // Only one 360 is taken off. quadrant can return up to 540, which becomes 180.
            // Negative angles are kept as they are.
            if (angle > 360) angle -= 360;
            // Cells are stored row-major at index c + r·countX_, the layout every table and
            // accessor here uses.
            rotation_[std::size_t(c) + std::size_t(r) * std::size_t(countX_)] = double(angle);
        }
}

void TLayout::BuildInsetTable() {
    inset_.clear();
    const int erode = settings_.Options.PatternErode;
    if (erode <= 0) return;
    TRandomStateGuard guard(*random_);
    inset_.resize(std::size_t(countX_) * std::size_t(countY_));
    for (std::uint16_t& v : inset_)
        v = std::uint16_t(settings_.Options.PatternErodeRandom ? random_->Next(erode) : erode);
}

void TLayout::BuildSizeMaskTable() {
    sizeMask_.clear();
    if (!settings_.UseSizeMask) return;
    TRandomStateGuard guard(*random_);
    const std::string& file = settings_.SizeMaskFileName;
    std::error_code ec;
    TFastDIB mask;
    // is_regular_file with an error_code reports failure instead of throwing. A missing or
    // non-regular path leaves mask empty, which the next check catches.
    if (!file.empty() && std::filesystem::is_regular_file(file, ec)) ReadImage(file, mask, settings_.ImageIo);
    // A picture that could not be read comes back as 1 x 1; it would shrink every cell alike.
    if (mask.Empty() || (mask.Width() == 1 && mask.Height() == 1) || countX_ <= 0 || countY_ <= 0) {
        LogError("SizeMask", "cannot use the size mask \"" + file + "\"; cells keep their size");
        // Switching UseSizeMask off in settings_ leaves sizeMask_ empty, so SizeMaskValue returns
        // 0 for every cell.
        settings_.UseSizeMask = false;
        return;
    }
    // Masks of any other depth are drawn onto a new 24-bit picture, so the loop below can step
    // three bytes per pixel.
    if (mask.Bpp() != 24) {
        TFastDIB rgb(mask.Width(), mask.Height(), 24);
        mask.DrawTo(rgb, 0, 0);
        mask = std::move(rgb);
    }
    // Inversion comes before the grey conversion, so a negative mask swaps which cells read light
    // and which read dark.
    if (settings_.UseSizeMaskNegative) InvertBytes(mask);
    for (int r = 0; r < mask.Height(); ++r) {
        std::uint8_t* p = mask.Row(r);
        for (int c = 0; c < mask.Width(); ++c, p += 3) {
            // The grey weights sum to 1000: bytes (0, 0, 255) give 255·299/1000 = 76. All three
            // bytes then hold that grey, so Resample blends greys only.
            const auto g = std::uint8_t((299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000);
            p[0] = p[1] = p[2] = g;
        }
    }
    TFastDIB small(countX_, countY_, 24);
    // Resampling to countX_ by countY_ leaves one pixel per grid cell.
    Resample(mask, small, kFilterTriangle);
    sizeMask_.resize(std::size_t(countX_) * std::size_t(countY_));
    for (int r = 0; r < countY_; ++r) {
        // Table row r reads picture row countY_ - 1 - r, so grid row 0 takes the picture's last
        // stored row.
        const std::uint8_t* row = small.Row(countY_ - 1 - r);
        for (int c = 0; c < countX_; ++c) {
            const std::uint8_t* p = row + c * 3;
            sizeMask_[std::size_t(c) + std::size_t(r) * std::size_t(countX_)] =
                std::uint16_t((p[0] + p[1] + p[2]) / 3);
        }
    }
}

void TLayout::BuildAspectTable() {
    aspect_.clear();
    if (settings_.Options.AspectLimit <= 0) return;
    // Every cell starts at 100, a ratio of one. It keeps that value when it has no shape, an empty
    // shape, a zero height, a negative width or a ratio above 65535. This table draws nothing and
    // so needs no guard.
    aspect_.assign(std::size_t(countX_) * std::size_t(countY_), 100);
    for (int r = 0; r < countY_; ++r)
        for (int c = 0; c < countX_; ++c) {
            const TCellShape* s = CellShape(c, r);
            if (!s || s->Empty) continue;
            std::uint16_t v = 100;
            if (s->Height > 0 && s->Width >= 0) {
                // Width over height in percent, truncated: a 30 by 20 shape gives 150 and a 20 by
                // 30 one gives 66.
                const long double a = std::trunc((long double)s->Width / s->Height * 100.0L);
                if (a <= 65535) v = std::uint16_t(a);
            }
            aspect_[std::size_t(c) + std::size_t(r) * std::size_t(countX_)] = v;
        }
}

int TLayout::AspectOf(int cellIndex) const {
    // Indices outside the table, and every index while the table is empty, read as 100.
    if (cellIndex < 0 || std::size_t(cellIndex) >= aspect_.size()) return 100;
    return aspect_[std::size_t(cellIndex)];
}

bool TLayout::AspectFits(int cellIndex, int pictureAspectPercent) const {
    const int k = settings_.Options.AspectLimit;
    // An AspectLimit of 0 or an unbuilt table accepts every picture. A picture aspect of 0 or less
    // is refused.
    if (k <= 0 || aspect_.empty()) return true;
    if (pictureAspectPercent <= 0) return false;
    const long double ratio = ((long double)AspectOf(cellIndex) / 100.0L) / ((long double)pictureAspectPercent / 100.0L);
    // k is a tolerance in tenths with open ends. For k = 2 the ratio must lie strictly between 0.8
    // and 1.2: a cell of 150 with a picture of 140 fits (about 1.07), but with a picture of 100
    // (1.5) it does not.
    return 1.0L - k * 0.1L < ratio && ratio < 1.0L + k * 0.1L;
}

int TLayout::SizeMaskValue(int c, int r) const {
    // Cells outside the grid, and all cells while the mask is off or unusable, read as 0.
    if (c < 0 || r < 0 || c >= countX_ || r >= countY_) return 0;
    const std::size_t i = std::size_t(c) + std::size_t(r) * std::size_t(countX_);
    return i < sizeMask_.size() ? sizeMask_[i] : 0;
}

int TLayout::InsetOf(int c, int r) const {
    // Outside the grid, or with erosion off, the inset is 0.
    if (c < 0 || r < 0 || c >= countX_ || r >= countY_) return 0;
    const std::size_t i = std::size_t(c) + std::size_t(r) * std::size_t(countX_);
    return i < inset_.size() ? inset_[i] : 0;
}

TLayoutPoint TLayout::JitterOf(int c, int r) const {
    // Outside the grid, or with jitter off, the offset is zero on both axes.
    if (c < 0 || r < 0 || c >= countX_ || r >= countY_) return {};
    const std::size_t i = std::size_t(c) + std::size_t(r) * std::size_t(countX_);
    return i < jitter_.size() ? jitter_[i] : TLayoutPoint{};
}

double TLayout::RotationOf(int c, int r) const {
    // Outside the grid, or with RotationAngle 0, the angle is 0.
    if (c < 0 || r < 0 || c >= countX_ || r >= countY_) return 0;
    const std::size_t i = std::size_t(c) + std::size_t(r) * std::size_t(countX_);
    return i < rotation_.size() ? rotation_[i] : 0;
}

void TLayout::MakeRotationCurrent(int c, int r) {
    // With no table, rotation is switched off for the cell. draw_ is the only thing this method
    // changes.
    if (rotation_.empty()) {
        draw_.rotationOn = false;
        draw_.rotationAngle = 0;
        return;
    }
    long double angle = RotationOf(c, r);
    // For modes 5 and up, the stored angle is shifted down by half of RotationAngle, rounded by
    // nearbyint. With RotationAngle 90 a stored 100 becomes 55. Modes 0 to 4 are used as stored.
    if (settings_.Options.RotationMode >= 5)
        angle -= std::nearbyint((long double)settings_.Options.RotationAngle / 2.0L);
    draw_.rotationAngle = double(angle);
    // Turning by nothing is the identity; skip the work.
    draw_.rotationOn = angle != 0;
}

} // namespace tess
