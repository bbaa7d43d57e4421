/*
 * Builds palettes by counting each distinct colour once with its frequency. When there are few
 * enough colours they are kept as they are. Otherwise they are split by median cut, and each entry
 * is then refined by moving it to the mean of the colours nearest to it. The cut reorders a work
 * vector in place, each box owning a contiguous run of it. TNearestColour puts a direct-mapped
 * cache in front of the same nearest search; AverageColour stands apart.
 */
#include "imaging/Palette.h"

#include "imaging/ColourDistance.h"

#include <algorithm>
#include <unordered_map>

namespace tess {

namespace {

struct TWeightedColour {
    PixelColour Colour;
    std::uint64_t Count;
};

int Channel(PixelColour c, int axis) { return axis == 0 ? PixelR(c) : axis == 1 ? PixelG(c) : PixelB(c); }

// A run [begin, end) of the distinct colours, split along its widest channel.
struct TBox {
    // Begin and End index the colours vector; after a split the two boxes own adjacent, disjoint
    // runs.
    std::size_t Begin, End;
    int Axis = 0;
    int Spread = 0;
    std::uint64_t Weight = 0;
};

void Measure(TBox& box, const std::vector<TWeightedColour>& colours) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    box.Weight = 0;
    for (std::size_t i = box.Begin; i < box.End; ++i) {
        for (int a = 0; a < 3; ++a) {
            const int v = Channel(colours[i].Colour, a);
            lo[a] = std::min(lo[a], v);
            hi[a] = std::max(hi[a], v);
        }
        box.Weight += colours[i].Count;
    }
    // Ties on the widest channel keep the lower axis (red, green, blue) because the comparison is
    // strict.
    box.Axis = 0;
    box.Spread = hi[0] - lo[0];
    for (int a = 1; a < 3; ++a)
        if (hi[a] - lo[a] > box.Spread) {
            box.Spread = hi[a] - lo[a];
            box.Axis = a;
        }
}

PixelColour MeanOf(std::uint64_t r, std::uint64_t g, std::uint64_t b, std::uint64_t n) {
    // Adding n / 2 rounds to nearest: a sum of 5 over 2 gives 3.
    if (n == 0) return 0;
    return MakePixel(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
}

TPaletteColours MedianCut(std::vector<TWeightedColour>& colours, int size) {
    std::vector<TBox> boxes{{0, colours.size()}};
    Measure(boxes[0], colours);
    while (int(boxes.size()) < size) {
        // The box with the widest spread, weighted so that heavily used regions split first.
        int pick = -1;
        long double best = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // Single colours cannot split. The score spread² × weight favours wide, heavily used
            // boxes; ties keep the earlier box.
            if (boxes[i].End - boxes[i].Begin < 2 || boxes[i].Spread == 0) continue;
            const long double score = (long double)boxes[i].Spread * (long double)boxes[i].Spread *
                                      (long double)boxes[i].Weight;
            if (pick < 0 || score > best) {
                best = score;
                pick = int(i);
            }
        }
        if (pick < 0) break;
        TBox box = boxes[std::size_t(pick)];
        const int axis = box.Axis;
        // Ties on the axis fall back to the whole colour, so the order never depends on how
        // std::sort treats equal elements.
        std::sort(colours.begin() + std::ptrdiff_t(box.Begin), colours.begin() + std::ptrdiff_t(box.End),
                  [axis](const TWeightedColour& a, const TWeightedColour& b) {
                      const int va = Channel(a.Colour, axis), vb = Channel(b.Colour, axis);
                      return va != vb ? va < vb : a.Colour < b.Colour;
                  });
        // Weighted median, keeping at least one colour on each side.
        std::uint64_t acc = 0;
        // Counts 1, 1, 6 (weight 8) reach half only at the last colour, so the cut falls at 2 and
        // the heavy colour stands alone. Counts 6, 1, 1 cut at 1.
        std::size_t cut = box.Begin + 1;
        for (std::size_t i = box.Begin; i + 1 < box.End; ++i) {
            acc += colours[i].Count;
            cut = i + 1;
            if (acc * 2 >= box.Weight) break;
        }
        TBox low{box.Begin, cut}, high{cut, box.End};
        Measure(low, colours);
        Measure(high, colours);
        // The low half keeps the slot and the high half is appended, so the entry order is
        // deterministic.
        boxes[std::size_t(pick)] = low;
        boxes.push_back(high);
    }
    TPaletteColours palette;
    for (const TBox& box : boxes) {
        std::uint64_t r = 0, g = 0, b = 0;
        for (std::size_t i = box.Begin; i < box.End; ++i) {
            r += std::uint64_t(PixelR(colours[i].Colour)) * colours[i].Count;
            g += std::uint64_t(PixelG(colours[i].Colour)) * colours[i].Count;
            b += std::uint64_t(PixelB(colours[i].Colour)) * colours[i].Count;
        }
        palette.push_back(MeanOf(r, g, b, box.Weight));
    }
    return palette;
}

int NearestIndex(const TPaletteColours& palette, int r, int g, int b) {
    int best = 0, bestDistance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const PixelColour p = palette[i];
        const int d = ColourDistance(PixelR(p), PixelG(p), PixelB(p), r, g, b);
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = int(i);
            // Nothing beats distance 0; otherwise ties stay on the lower index.
            if (d == 0) break;
        }
    }
    return best;
}

// Moves every entry to the mean of the colours it is nearest to; an entry nobody is nearest
// to keeps its place.
void Refine(TPaletteColours& palette, const std::vector<TWeightedColour>& colours, int rounds) {
    struct Sum {
        std::uint64_t R = 0, G = 0, B = 0, N = 0;
    };
    for (int round = 0; round < rounds; ++round) {
        std::vector<Sum> sums(palette.size());
        for (const TWeightedColour& c : colours) {
            Sum& s = sums[std::size_t(NearestIndex(palette, PixelR(c.Colour), PixelG(c.Colour), PixelB(c.Colour)))];
            s.R += std::uint64_t(PixelR(c.Colour)) * c.Count;
            s.G += std::uint64_t(PixelG(c.Colour)) * c.Count;
            s.B += std::uint64_t(PixelB(c.Colour)) * c.Count;
            s.N += c.Count;
        }
        bool moved = false;
        for (std::size_t i = 0; i < palette.size(); ++i) {
            // An entry no colour is nearest to stays put; rounds stop once nothing moves.
            if (sums[i].N == 0) continue;
            const PixelColour m = MeanOf(sums[i].R, sums[i].G, sums[i].B, sums[i].N);
            moved |= m != palette[i];
            palette[i] = m;
        }
        if (!moved) break;
    }
}

} // namespace

TPaletteColours BuildOptimisedPalette(const std::vector<PixelColour>& colours, int size) {
    size = std::clamp(size, 1, 256);
    if (colours.empty()) return size >= 2 ? TPaletteColours{0, 0xFFFFFF} : TPaletteColours{0};

    std::vector<TWeightedColour> distinct;
    std::unordered_map<PixelColour, std::size_t> where;
    for (PixelColour c : colours) {
        // The top byte is dropped, so colours differing only there count as one.
        c &= 0xFFFFFF;
        // The map only locates a colour in distinct, which keeps first-occurrence order.
        auto [it, added] = where.try_emplace(c, distinct.size());
        if (added)
            distinct.push_back({c, 1});
        else
            ++distinct[it->second].Count;
    }
    if (distinct.size() <= std::size_t(size)) {
        TPaletteColours palette;
        for (const TWeightedColour& c : distinct) palette.push_back(c.Colour);
        return palette;
    }
    std::vector<TWeightedColour> work = distinct;
    // More distinct colours than size always leave a splittable box, so the cut yields exactly
    // size entries. MedianCut reorders its input, hence the copy. Refinement runs up to 1 << 24
    // colour-entry pairs; 65,536 colours × 256 entries still qualifies.
    TPaletteColours palette = MedianCut(work, size);
    // Refinement costs colours x entries per round; skip it for very large colour sets.
    if (distinct.size() * palette.size() <= (std::size_t(1) << 24)) Refine(palette, distinct, 6);
    return palette;
}

TNearestColour::TNearestColour(const TPaletteColours& palette) : palette_(palette) {
    // Capping at 256 keeps every index within the byte cache.
    if (palette_.empty()) palette_.push_back(0);
    if (palette_.size() > 256) palette_.resize(256);
    // Filled keys carry bit 24, so a zero key marks an empty slot.
    cacheKey_.fill(0);
}

int TNearestColour::Index(int r, int g, int b) {
    const std::uint32_t colour = std::uint32_t(MakePixel(r, g, b));
    const std::uint32_t key = colour | (1u << 24);
    // The product wraps modulo 2^32 and the shift keeps its top 14 bits, one of 16384 slots. A
    // colour hashing to a taken slot replaces the old answer.
    const std::size_t slot = ((colour * 2654435761u) >> 18) & (kCacheSize - 1);
    if (cacheKey_[slot] == key) return cacheIndex_[slot];
    const int index = NearestIndex(palette_, r & 255, g & 255, b & 255);
    cacheKey_[slot] = key;
    cacheIndex_[slot] = std::uint8_t(index);
    return index;
}

PixelColour AverageColour(const TFastDIB& bmp) {
    if (bmp.Empty() || (bmp.Bpp() != 24 && bmp.Bpp() != 32)) return 0;
    const int n = bmp.Bpp() / 8;
    std::uint64_t sum[3] = {0, 0, 0};
    for (int r = 0; r < bmp.Height(); ++r) {
        const std::uint8_t* p = bmp.Row(r);
        for (int c = 0; c < bmp.Width(); ++c, p += n) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
    }
    const std::uint64_t count = std::uint64_t(bmp.Width()) * std::uint64_t(bmp.Height());
    // Bytes run blue, green, red, so sum[2] is red. Division truncates: reds 100 and 101 give 100.
    return MakePixel(int(sum[2] / count), int(sum[1] / count), int(sum[0] / count));
}

} // namespace tess
