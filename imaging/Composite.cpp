/*
 * Draws 24-bit tiles into a 24-bit destination one pixel at a time, deciding for each pixel
 * whether to skip it, copy it or mix it through the percentage blend tables. Each compositing
 * function first converts the tile to 24 bits; three of them also rotate copies of the tile, mask
 * and texture. Each then builds a Placement that maps every tile column once, and each tile row on
 * demand, to a destination position, wrapping when seamless is set and giving -1 when the position
 * is clipped. A MaskReader is moved to each tile row with SetRow before that row's columns are
 * read, and says whether the mask excludes a column. FeatherSeams and TileFill stand apart: the
 * first softens the seams of a tile already drawn, the second repeats a tile across the surface
 * through DrawTo.
 */
#include "imaging/Composite.h"

#include "imaging/ColourTables.h"
#include "imaging/Resize.h"
#include "imaging/Rotate.h"

#include <algorithm>
#include <vector>

namespace tess {

namespace {

// Remainder brought into 0..n-1 for negative v too, e.g. Wrap(-3, 10) = 7; n must be positive,
// which the callers check first.
int Wrap(int v, int n) {
    const int m = v % n;
    return m < 0 ? m + n : m;
}

// Where tile rows and columns land in the destination (-1: skipped).
class Placement {
public:
    // Column targets are computed once because every row reuses them. A negative tile width leaves
    // the table empty, and a zero-width destination never wraps, so all its columns stay -1.
    Placement(const TFastDIB& dest, int tileWidth, int r0, int c0, bool seamless)
        : h_(dest.Height()), r0_(r0), seamless_(seamless), cols_(std::size_t(std::max(tileWidth, 0)), -1) {
        const int w = dest.Width();
        for (int c = 0; c < tileWidth; ++c) {
            const int dc = c0 + c;
            if (w > 0 && seamless) cols_[std::size_t(c)] = Wrap(dc, w);
            else if (dc >= 0 && dc < w) cols_[std::size_t(c)] = dc;
        }
    }
    // A destination of height 0 or less gives -1 for every row, even with seamless on, since Wrap
    // needs a positive size.
    int Row(int r) const {
        const int dr = r0_ + r;
        if (h_ <= 0) return -1;
        if (seamless_) return Wrap(dr, h_);
        return dr >= 0 && dr < h_ ? dr : -1;
    }
    const int* Cols() const { return cols_.data(); }

private:
    int h_, r0_;
    bool seamless_;
    std::vector<int> cols_;
};

// Row-wise reader of an index or grey mask.
class MaskReader {
public:
    // A null or 0 x 0 mask gives kind None, so every query returns 0 and Excludes is always false;
    // masks of 8 bits or fewer are read as index masks, deeper ones as grey.
    explicit MaskReader(const TFastDIB* mask) : mask_(mask && !mask->Empty() ? mask : nullptr) {
        if (mask_) kind_ = mask_->Bpp() <= 8 ? Kind::Index : Kind::Grey;
    }
    bool Present() const { return kind_ != Kind::None; }
    bool IsGrey() const { return kind_ == Kind::Grey; }
    bool IsIndex() const { return kind_ == Kind::Index; }
    // Must be called for each tile row before Index or Red. Rows past the mask's height get no row
    // pointer, so their pixels read 0 and count as inside.
    void SetRow(int r) {
        row_ = mask_ && r < mask_->Height() ? mask_->Row(r) : nullptr;
        rowNumber_ = r;
    }
    // Index of an index mask (0 beyond the mask); 0 for grey masks.
    int Index(int c) const {
        if (kind_ != Kind::Index || !row_ || c >= mask_->Width()) return 0;
        switch (mask_->Bpp()) {
        // 1-bit rows are packed most significant bit first: column 10 is bit 5 of byte 1.
        case 1: return (row_[c >> 3] >> (7 - (c & 7))) & 1;
        case 8: return row_[c];
        default: return mask_->GetIndex(rowNumber_, c);
        }
    }
    // Red byte of a grey mask (0 beyond the mask); 0 for index masks.
    int Red(int c) const {
        if (kind_ != Kind::Grey || !row_ || c >= mask_->Width()) return 0;
        // 24-bit rows store blue, green, red, so red is byte 2 of each pixel; other grey depths go
        // through GetPixel.
        if (mask_->Bpp() == 24) return row_[c * 3 + 2];
        return PixelR(mask_->GetPixel(rowNumber_, c));
    }
    // Grey masks exclude only at exactly 255; any lower value still mixes some of the tile
    // wherever Red is used.
    bool Excludes(int c) const {
        if (kind_ == Kind::Index) return Index(c) != 0;
        if (kind_ == Kind::Grey) return Red(c) == 255;
        return false;
    }

private:
    enum class Kind { None, Index, Grey };
    const TFastDIB* mask_;
    Kind kind_ = Kind::None;
    const std::uint8_t* row_ = nullptr;
    int rowNumber_ = 0;
};

// The picture itself when it is 24-bit, else a 24-bit copy in `tmp`.
const TFastDIB& As24(const TFastDIB& bmp, TFastDIB& tmp) {
    // The result may refer to tmp, so tmp must outlive every use of it; the conversion goes pixel
    // by pixel through GetPixel and SetPixel.
    if (bmp.Bpp() == 24) return bmp;
    tmp.SetSize(bmp.Width(), bmp.Height(), 24);
    for (int r = 0; r < bmp.Height(); ++r)
        for (int c = 0; c < bmp.Width(); ++c) tmp.SetPixel(r, c, bmp.GetPixel(r, c));
    return tmp;
}

RotateFill MaskFill(const TFastDIB& mask) { return mask.Bpp() <= 8 ? RotateFill::Mask : RotateFill::White; }

inline void Copy3(std::uint8_t* d, const std::uint8_t* t) {
    d[0] = t[0];
    d[1] = t[1];
    d[2] = t[2];
}

} // namespace

// Draws nothing unless the destination is a non-empty 24-bit picture and the tile is non-empty;
// the tile is not rotated here.
void CompositeMasked(TFastDIB& dest, const TFastDIB& tileIn, const TFastDIB& mask, int r0, int c0,
                     const PatternDrawSettings& settings) {
    if (dest.Bpp() != 24 || dest.Empty() || tileIn.Empty()) return;
    TFastDIB tmp;
    const TFastDIB& tile = As24(tileIn, tmp);
    const Placement place(dest, tile.Width(), r0, c0, settings.seamless);
    MaskReader m(&mask);
    const int* cols = place.Cols();
    const int tw = tile.Width();
    // Grey 24-bit masks are the common case (cell alpha masks): read them straight from the row.
    const bool grey24 = m.IsGrey() && mask.Bpp() == 24;
    // The fast path covers only columns inside the mask's width; the rest of the row falls through
    // to the general loop, where Red returns 0 and the tile is taken whole.
    const int greyCols = grey24 ? std::min(tw, mask.Width()) : 0;
    for (int r = 0; r < tile.Height(); ++r) {
        const int dr = place.Row(r);
        if (dr < 0) continue;
        const std::uint8_t* t = tile.Row(r);
        std::uint8_t* d = dest.Row(dr);
        m.SetRow(r);
        int c = 0;
        // Rows above the mask's height skip the fast path and read 0 in the general loop, so the
        // tile shows there unmixed.
        if (grey24 && r < mask.Height()) {
            const std::uint8_t* mr = mask.Row(r);
            for (; c < greyCols; ++c) {
                const int v = mr[c * 3 + 2];
                if (cols[c] < 0 || v == 255) continue;
                // The mask value picks the share of destination kept: red 0 keeps none, so the
                // result is pure tile; red 200 gives Pct255 = 78, so each channel becomes tile +
                // Trunc((destination - tile) * 78%).
                const std::int16_t* mix = BlendProductRow(Pct255(v));
                std::uint8_t* dp = d + cols[c] * 3;
                const std::uint8_t* tp = t + c * 3;
                dp[0] = BlendWithRow(mix, tp[0], dp[0]);
                dp[1] = BlendWithRow(mix, tp[1], dp[1]);
                dp[2] = BlendWithRow(mix, tp[2], dp[2]);
            }
        }
        // With no mask, Index returns 0, so every placed pixel is copied.
        for (; c < tw; ++c) {
            if (cols[c] < 0) continue;
            std::uint8_t* dp = d + cols[c] * 3;
            const std::uint8_t* tp = t + c * 3;
            if (m.IsGrey()) {
                const int v = m.Red(c);
                if (v == 255) continue;
                const int w = Pct255(v);
                for (int ch = 0; ch < 3; ++ch) dp[ch] = Blend(tp[ch], dp[ch], w);
            } else if (m.Index(c) == 0) {
                Copy3(dp, tp);
            }
        }
    }
}

// Rotation works on copies, so the caller's bitmaps stay unchanged; each pointer switches to its
// copy only once that copy has been made.
void CompositeTile(TFastDIB& dest, const TFastDIB& tileIn, const TFastDIB& maskIn, int weaken, bool useMask,
                   bool textured, const TFastDIB& textureIn, int r0, int c0, const PatternDrawSettings& settings) {
    if (dest.Bpp() != 24 || dest.Empty() || tileIn.Empty()) return;
    TFastDIB tileTmp, tileRot, maskRot, texRot, texTmp, texSized;
    const TFastDIB* tileP = &As24(tileIn, tileTmp);
    const TFastDIB* maskP = &maskIn;
    const TFastDIB* texP = &textureIn;
    const bool useTexture = textured && !textureIn.Empty();
    if (settings.rotationOn) {
        tileRot = *tileP;
        RotateFilled(tileRot, settings.rotationAngle, RotateFill::Corner);
        tileP = &tileRot;
        if (!maskIn.Empty()) {
            maskRot = maskIn;
            // The mask turns by the tile's angle so its pixels stay over the same tile pixels;
            // index and grey masks get different fills for the corners the turn uncovers.
            RotateFilled(maskRot, settings.rotationAngle, MaskFill(maskIn));
            maskP = &maskRot;
        }
        if (useTexture) {
            texRot = As24(textureIn, texTmp);
            RotateFilled(texRot, settings.rotationAngle, RotateFill::Corner);
            texP = &texRot;
        }
    }
    const TFastDIB& tile = *tileP;
    if (useTexture) {
        const TFastDIB& tex24 = As24(*texP, texTmp);
        // A texture of another size is stretched bilinearly to the tile's size, which may be the
        // rotated size, so texture and tile columns line up one to one.
        if (!tex24.SameSize(tile)) {
            texSized.SetSize(tile.Width(), tile.Height(), 24);
            ResizeBilinearInto(tex24, texSized);
            texP = &texSized;
        } else {
            texP = &tex24;
        }
    }
    const Placement place(dest, tile.Width(), r0, c0, settings.seamless);
    MaskReader m(maskP);
    const int* cols = place.Cols();
    for (int r = 0; r < tile.Height(); ++r) {
        const int dr = place.Row(r);
        if (dr < 0) continue;
        const std::uint8_t* t = tile.Row(r);
        std::uint8_t* d = dest.Row(dr);
        // Rows past the texture's height get no texture row, so their mix value is 0 and the tile
        // is drawn unmixed.
        const std::uint8_t* tx = useTexture && r < texP->Height() ? texP->Row(r) : nullptr;
        m.SetRow(r);
        for (int c = 0; c < tile.Width(); ++c) {
            if (cols[c] < 0) continue;
            std::uint8_t* dp = d + cols[c] * 3;
            const std::uint8_t* tp = t + c * 3;
            if (useTexture) {
                // With useMask false, excluded pixels are still drawn, but a grey mask's value
                // still limits the mix below.
                if (useMask && m.Excludes(c)) continue;
                int a = tx && c < texP->Width() ? tx[c * 3 + 2] : 0;
                // The smaller red value wins, which pulls the result towards the tile. For
                // example, texture red 200 (Pct255 78) with weaken 10 gives s = 68, keeping 68
                // percent of the destination.
                if (m.IsGrey()) a = std::min(a, m.Red(c));
                int s = Pct255(a);
                if (weaken > 0) s = std::max(0, s - weaken);
                for (int ch = 0; ch < 3; ++ch) dp[ch] = Blend(tp[ch], dp[ch], s);
            } else if (m.IsGrey()) {
                const int v = m.Red(c);
                if (useMask && v == 255) continue;
                const int s = Pct255(v);
                for (int ch = 0; ch < 3; ++ch) dp[ch] = Blend(tp[ch], dp[ch], s);
            } else if (!useMask || m.Index(c) == 0) {
                Copy3(dp, tp);
            }
        }
    }
}

// Unlike CompositeTile, the mask always excludes here; there is no useMask switch.
void CompositeKeyed(const TFastDIB& maskIn, TFastDIB& dest, const TFastDIB& tileIn, int percent, int r0, int c0,
                    int tolerance, TColor key, const PatternDrawSettings& settings) {
    if (dest.Bpp() != 24 || dest.Empty() || tileIn.Empty()) return;
    TFastDIB tileTmp, tileRot, maskRot;
    const TFastDIB* tileP = &As24(tileIn, tileTmp);
    const TFastDIB* maskP = &maskIn;
    if (settings.rotationOn) {
        tileRot = *tileP;
        RotateFilled(tileRot, settings.rotationAngle, RotateFill::Corner);
        tileP = &tileRot;
        if (!maskIn.Empty()) {
            maskRot = maskIn;
            RotateFilled(maskRot, settings.rotationAngle, MaskFill(maskIn));
            maskP = &maskRot;
        }
    }
    const TFastDIB& tile = *tileP;
    const int kb = TColorB(key), kg = TColorG(key), kr = TColorR(key);
    // The destination is the base here, so the percent is turned around. Percent 30 moves each
    // channel 70 percent of the way from destination to tile; percents outside 0..100 are clamped
    // after the subtraction, so 150 leaves the destination as it is.
    const std::int16_t* mix = BlendProductRow(std::clamp(100 - percent, 0, 100));
    const Placement place(dest, tile.Width(), r0, c0, settings.seamless);
    MaskReader m(maskP);
    const int* cols = place.Cols();
    for (int r = 0; r < tile.Height(); ++r) {
        const int dr = place.Row(r);
        if (dr < 0) continue;
        const std::uint8_t* t = tile.Row(r);
        std::uint8_t* d = dest.Row(dr);
        m.SetRow(r);
        for (int c = 0; c < tile.Width(); ++c) {
            if (cols[c] < 0) continue;
            const std::uint8_t* tp = t + c * 3;
            if (m.Excludes(c)) continue;
            // The key test is strict and per channel on the blue, green and red bytes: tolerance 1
            // skips only the exact key colour, and tolerance 0 or less skips nothing.
            if (std::abs(tp[0] - kb) < tolerance && std::abs(tp[1] - kg) < tolerance && std::abs(tp[2] - kr) < tolerance)
                continue;
            std::uint8_t* dp = d + cols[c] * 3;
            if (percent != 0) {
                for (int ch = 0; ch < 3; ++ch) dp[ch] = BlendWithRow(mix, dp[ch], tp[ch]);
            } else {
                Copy3(dp, tp);
            }
        }
    }
}

// No rotation here. Included pixels, and every pixel when there is no mask, are copied; excluded
// ones move percent of the way from destination to tile, so percent 25 keeps 75 percent of the
// destination.
void CompositeRemainder(const TFastDIB& tileIn, TFastDIB& dest, const TFastDIB& mask, int percent, int r0, int c0,
                        const PatternDrawSettings& settings) {
    if (dest.Bpp() != 24 || dest.Empty() || tileIn.Empty()) return;
    TFastDIB tmp;
    const TFastDIB& tile = As24(tileIn, tmp);
    const std::int16_t* mix = BlendProductRow(std::clamp(percent, 0, 100));
    const Placement place(dest, tile.Width(), r0, c0, settings.seamless);
    MaskReader m(&mask);
    const int* cols = place.Cols();
    for (int r = 0; r < tile.Height(); ++r) {
        const int dr = place.Row(r);
        if (dr < 0) continue;
        const std::uint8_t* t = tile.Row(r);
        std::uint8_t* d = dest.Row(dr);
        m.SetRow(r);
        for (int c = 0; c < tile.Width(); ++c) {
            if (cols[c] < 0) continue;
            std::uint8_t* dp = d + cols[c] * 3;
            const std::uint8_t* tp = t + c * 3;
            // Percent 0 falls to the copy branch, so excluded pixels are then copied like included
            // ones.
            if (m.Excludes(c) && percent != 0) {
                for (int ch = 0; ch < 3; ++ch) dp[ch] = BlendWithRow(mix, dp[ch], tp[ch]);
            } else {
                Copy3(dp, tp);
            }
        }
    }
}

// The tile serves only as the shadow's shape and strength; no mask takes part.
void DarkenOverlay(const TFastDIB& tileIn, TFastDIB& dest, int percent, int r0, int c0,
                   const PatternDrawSettings& settings) {
    if (dest.Bpp() != 24 || dest.Empty() || tileIn.Empty()) return;
    TFastDIB tmp, rotated;
    const TFastDIB* tileP = &As24(tileIn, tmp);
    if (settings.rotationOn) {
        rotated = *tileP;
        RotateFilled(rotated, settings.rotationAngle, RotateFill::White);
        tileP = &rotated;
    }
    const TFastDIB& tile = *tileP;
    // Shift in surface terms: x to the right, y downwards (lower bitmap rows).
    const int dx = int(static_cast<long long>(tile.Width()) * settings.shiftXPercent / 100);
    const int dy = int(static_cast<long long>(tile.Height()) * settings.shiftYPercent / 100);
    std::uint8_t darken[256];
    // One table per call, darken[v] = Trunc(factor * (255 - v)): white tile channels darken
    // nothing and dark ones darken most. Percent 50 with channel 0 gives Trunc(127.5) = 127; the
    // clamp keeps percents outside 0..100 within a byte.
    const long double factor = static_cast<long double>(100 - percent) * 0.01L;
    for (int v = 0; v < 256; ++v) {
        const long long amount = static_cast<long long>(factor * static_cast<long double>(255 - v));
        darken[v] = std::uint8_t(std::clamp<long long>(amount, 0, 255));
    }
    // Bitmap row 0 is at the bottom, so moving the shadow down as displayed subtracts dy from the
    // row.
    const Placement place(dest, tile.Width(), r0 - dy, c0 + dx, settings.seamless);
    const int* cols = place.Cols();
    for (int r = 0; r < tile.Height(); ++r) {
        const int dr = place.Row(r);
        if (dr < 0) continue;
        const std::uint8_t* t = tile.Row(r);
        std::uint8_t* d = dest.Row(dr);
        for (int c = 0; c < tile.Width(); ++c) {
            if (cols[c] < 0) continue;
            const std::uint8_t* tp = t + c * 3;
            // Tile pixels whose red byte is 255, such as a pure white background, cast no shadow.
            if (tp[2] == 255) continue;
            std::uint8_t* dp = d + cols[c] * 3;
            for (int ch = 0; ch < 3; ++ch) {
                const int v = dp[ch] - darken[tp[ch]];
                dp[ch] = std::uint8_t(v < 0 ? 0 : v);
            }
        }
    }
}

// Needs a 24-bit bitmap, and a tile and bitmap whose width plus height is each at least 6;
// otherwise nothing changes.
void FeatherSeams(TFastDIB& bmp, const TFastDIB& tile, int type, int r0, int c0) {
    const int tw = tile.Width(), th = tile.Height();
    if (tw + th < 6 || bmp.Width() + bmp.Height() < 6 || bmp.Bpp() != 24) return;
    // Automatic width is one pixel pair per 20 pixels of mean side, at least 2; a 100 x 60 tile
    // gives 160 / 2 / 20 = 4.
    const int n = std::max((tw + th) / 2 / 20, 2);
    long double step;
    int count;
    switch (type) {
    case 1: step = 0.125L; count = 4; break;
    case 2: step = 0.05L; count = 10; break;
    case 3: step = 0.025L; count = 20; break;
    default: step = 0.5L / static_cast<long double>(n); count = n; break;
    }
    // Per seam distance i: Trunc(l * v) and Trunc((1 - l) * v) for every byte v.
    std::vector<std::uint8_t> keep(std::size_t(count) * 256), give(std::size_t(count) * 256);
    for (int i = 0; i < count; ++i) {
        // Every type makes count * step = 0.5, so the pair nearest the seam (i = 0) mixes half and
        // half, and the weight kept rises by step up to 1 - step at the last pair.
        const long double l = 1.0L - static_cast<long double>(count - i) * step;
        for (int v = 0; v < 256; ++v) {
            keep[std::size_t(i) * 256 + std::size_t(v)] = std::uint8_t(std::clamp(int(l * v), 0, 255));
            give[std::size_t(i) * 256 + std::size_t(v)] = std::uint8_t(std::clamp(int((1.0L - l) * v), 0, 255));
        }
    }
    // Mixes a pair symmetrically from the old values of both pixels. With type 1, i = 0, p = 200
    // and q = 100, keep 100 plus give 50 gives 150 for both. The 255 cap bounds the sum of two
    // truncated parts.
    auto mix = [&](std::uint8_t* p, std::uint8_t* q, int i) {
        const std::uint8_t* k = &keep[std::size_t(i) * 256];
        const std::uint8_t* g = &give[std::size_t(i) * 256];
        for (int ch = 0; ch < 3; ++ch) {
            const int pv = p[ch], qv = q[ch];
            p[ch] = std::uint8_t(std::min(255, k[pv] + g[qv]));
            q[ch] = std::uint8_t(std::min(255, g[pv] + k[qv]));
        }
    };
    const int w = bmp.Width(), h = bmp.Height();
    // Vertical seam at column c0.
    for (int i = 0; i < count; ++i) {
        // Pairs mirror around the seam: column c0 + i pairs with c0 - i - 1. A pair with either
        // side outside the bitmap is skipped whole, so a seam at column 0 is left as it is.
        const int pc = c0 + i, qc = c0 - i - 1;
        if (pc < 0 || pc >= w || qc < 0 || qc >= w) continue;
        for (int r = std::max(r0, 0); r < std::min(r0 + th, h); ++r) {
            std::uint8_t* row = bmp.Row(r);
            mix(row + pc * 3, row + qc * 3, i);
        }
    }
    // Horizontal seam at row r0 + tile height.
    const int seam = r0 + th;
    // Row r0 + tile height is the first row above the tile, since row 0 is at the bottom; it is
    // the tile's top seam as displayed, and pairs mirror around it the same way.
    for (int i = 0; i < count; ++i) {
        const int pr = seam + i, qr = seam - i - 1;
        if (pr < 0 || pr >= h || qr < 0 || qr >= h) continue;
        std::uint8_t* prow = bmp.Row(pr);
        std::uint8_t* qrow = bmp.Row(qr);
        for (int c = std::max(c0, 0); c < std::min(c0 + tw, w); ++c) mix(prow + c * 3, qrow + c * 3, i);
    }
}

// Positions are surface coordinates, with y counted from the top, and are passed straight to
// DrawTo; a zero-size tile or an empty destination draws nothing.
void TileFill(TFastDIB& dest, const TFastDIB& tile, int x0, int height, int width, int y0) {
    const int tw = tile.Width(), th = tile.Height();
    if (tw <= 0 || th <= 0 || dest.Empty()) return;
    // Tiles lying wholly above or left of the surface draw nothing: start at the first one
    // that can show (the same grid positions, without walking a far-away phase tile by tile).
    auto firstVisible = [](long long start, int step) {
        // Jumps whole steps forward only when start lies a full tile or more before 0. Start -250
        // with step 100 becomes -50, while -30 or any positive start is kept, which leaves the
        // strip before a positive start undrawn.
        return start <= -step ? start + ((-start) / step) * step : start;
    };
    // The 64-bit positions mean that adding the tile size near the int limit cannot overflow
    // before the loop test.
    const long long yStart = firstVisible(y0, th), xStart = firstVisible(x0, tw);
    for (long long y = yStart; y < height; y += th)
        for (long long x = xStart; x < width; x += tw) tile.DrawTo(dest, int(x), int(y));
}

} // namespace tess
