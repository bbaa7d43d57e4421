#include "engine/layout/CellShapes.h"

#include "imaging/Composite.h"
#include "base/EngineRandom.h"
#include "imaging/Filters.h"
#include "base/Log.h"
#include "imaging/Masks.h"
#include "imaging/Resize.h"
#include "imaging/Variants.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace tess {

namespace {

bool IsIndexMask(const TFastDIB& m) { return m.Bpp() <= 8; }

// Whole outside: white, or index 1 for index masks.
void FillOutside(TFastDIB& m) {
    if (IsIndexMask(m)) m.FillIndex(1);
    else m.Fill(0xFFFFFF);
}

// Shrinks the shape by `margin` pixels on every side; a margin that leaves nothing empties it.
void InsetShape(TFastDIB& m, int margin) {
    if (margin <= 0) return;
    if (m.Width() - 2 * margin < 1 || m.Height() - 2 * margin < 1) FillOutside(m);
    else InsetPicture(m, margin);
}

TFastDIB To24(const TFastDIB& m) {
    if (m.Bpp() == 24) return m;
    TFastDIB out(m.Width(), m.Height(), 24);
    m.DrawTo(out, 0, 0);
    return out;
}

bool Inside(const TFastDIB& m, int row, int col) {
    if (IsIndexMask(m)) return m.GetIndex(row, col) == 0;
    const PixelColour p = m.GetPixel(row, col);
    return PixelR(p) != 255 && PixelG(p) != 255 && PixelB(p) != 255;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Where one axis of a cell's shape reads the pattern image: for each of the n shape pixels the
// position of its centre in the m-pixel image, in 1/256 pixel and relative to the image's pixel
// centres. The layout steps from one cell to the next by the node's offsets turned into pixels
// (Scaled, truncated), so its cells are not placed at exactly n / 200 pixels a unit; the image is
// read at the scale of that step, from the pixel where the layout puts the offset. Two neighbours
// with equal steps then read their images at the same points of the plane, and shapes drawn to
// fit each other meet without a pinhole or a seam at every cell size.
std::vector<std::int64_t> ShapeSamples(int n, int m, int offset, int offsetEnd) {
    std::int64_t units = std::int64_t(offsetEnd) - offset + 1;
    std::int64_t pixels = Scaled(units, n);
    std::int64_t start = -Scaled(-offset, n); // the pixel where the layout puts the offset
    std::int64_t origin = offset;
    if (units < 1 || pixels < 1) { // no step to follow: the image spread over the cell
        units = 200;
        pixels = n;
        start = 0;
        origin = 0;
    }
    std::vector<std::int64_t> at(std::size_t(std::max(0, n)));
    const std::int64_t den = 400 * pixels;
    for (int p = 0; p < n; ++p) {
        // The centre of pixel p lies (p + 1/2 - start) x units / pixels units after the offset.
        const std::int64_t num = (2 * origin * pixels + (2 * (p - start) + 1) * units) * m;
        at[std::size_t(p)] = FloorDiv(num * 256 - den * 128, den);
    }
    return at;
}

// The pattern image as the shape of a w x h cell, read at the layout's scale (ShapeSamples);
// reading beyond the image repeats its edge, so a shape that reaches its image's edge reaches the
// cell's. A 1-bit image is read at the nearest pixel, a deeper one interpolated.
TFastDIB ShapeAtCellSize(const TFastDIB& image, int w, int h, const TLayoutNode& node) {
    const int iw = image.Width(), ih = image.Height();
    const std::vector<std::int64_t> xs = ShapeSamples(w, iw, node.X, node.XE);
    const std::vector<std::int64_t> ys = ShapeSamples(h, ih, node.Y, node.YE);
    const auto clampTo = [](std::int64_t v, int size) { return int(std::clamp<std::int64_t>(v, 0, size - 1)); };
    if (image.Bpp() == 1) {
        TFastDIB out(w, h, 1);
        out.SetBWPalette();
        std::vector<int> cols(static_cast<std::size_t>(w));
        for (int x = 0; x < w; ++x) cols[std::size_t(x)] = clampTo(FloorDiv(xs[std::size_t(x)] + 128, 256), iw);
        for (int y = 0; y < h; ++y) {
            const int sy = clampTo(FloorDiv(ys[std::size_t(y)] + 128, 256), ih);
            const int srcRow = ih - 1 - sy, row = h - 1 - y;
            for (int x = 0; x < w; ++x) out.SetIndex(row, x, image.GetIndex(srcRow, cols[std::size_t(x)]));
        }
        return out;
    }
    TFastDIB out(w, h, 24);
    for (int y = 0; y < h; ++y) {
        const std::int64_t fy = ys[std::size_t(y)];
        const int y0 = clampTo(FloorDiv(fy, 256), ih), y1 = clampTo(FloorDiv(fy, 256) + 1, ih);
        const int wy = int(fy - FloorDiv(fy, 256) * 256);
        const std::uint8_t* r0 = image.Line(y0);
        const std::uint8_t* r1 = image.Line(y1);
        std::uint8_t* d = out.Line(y);
        for (int x = 0; x < w; ++x) {
            const std::int64_t fx = xs[std::size_t(x)];
            const int x0 = clampTo(FloorDiv(fx, 256), iw), x1 = clampTo(FloorDiv(fx, 256) + 1, iw);
            const int wx = int(fx - FloorDiv(fx, 256) * 256);
            for (int ch = 0; ch < 3; ++ch) {
                const int top = r0[x0 * 3 + ch] * (256 - wx) + r0[x1 * 3 + ch] * wx;
                const int bottom = r1[x0 * 3 + ch] * (256 - wx) + r1[x1 * 3 + ch] * wx;
                d[x * 3 + ch] = std::uint8_t((top * (256 - wy) + bottom * wy + 32768) >> 16);
            }
        }
    }
    return out;
}

struct TKeyLess {
    bool operator()(const TCellPattern& a, const TCellPattern& b) const {
        if (a.Node != b.Node) return a.Node < b.Node;
        if (a.W != b.W) return a.W < b.W;
        return a.H < b.H;
    }
};

} // namespace

std::unique_ptr<TCellShape> TLayout::MakeShape(const TCellPattern& key) const {
    if (key.Node < 0 || std::size_t(key.Node) >= nodes_.size()) return nullptr;
    const TLayoutNode& node = nodes_[std::size_t(key.Node)];
    if (node.Kind != pkPattern || !node.Source || !HasPatternImage(*node.Source)) return nullptr;
    TFastDIB mask = PatternImageBpp(*node.Source) == 1 ? DecodePatternImage(*node.Source)
                                                       : DecodePatternImage24(*node.Source);
    if (mask.Empty()) return nullptr;

    auto shape = std::make_unique<TCellShape>();
    shape->Node = key.Node;
    shape->W = key.W;
    shape->H = key.H;
    const int tw = std::max(1, key.W * cellW_), th = std::max(1, key.H * cellH_);
    // A cell of the layout's size is shaped at the layout's own scale; a merged cell has no
    // neighbour of its kind to fit and takes the image spread over it.
    if (key.W == 1 && key.H == 1) mask = ShapeAtCellSize(mask, tw, th, node);
    else ResizeSmooth(mask, tw, th);
    const int erode = settings_.Options.PatternErode;
    if (!settings_.Options.PatternErodeRandom && erode > 0)
        InsetShape(mask, int(std::trunc((long double)erode / 100.0L * std::min(tw, th))));

    const int b = settings_.BorderSize;
    if (b > 0) {
        TFastDIB borderMask = mask;
        if (settings_.BorderResize) InsetShape(borderMask, b);
        else if (IsIndexMask(borderMask)) DilateMask(borderMask, b);
        else GrowWhite(borderMask, b);
        shape->BorderMask = std::move(borderMask);
        TFastDIB borderImage(tw, th, 24);
        borderImage.Fill(TColorToPixel(settings_.BorderColor));
        if (settings_.BorderBlur) {
            // The colour inside the shape, shaded along its edge.
            TFastDIB shaded = To24(mask);
            CompositeMasked(shaded, borderImage, mask, 0, 0);
            EdgeGradient(shaded, b, settings_.BorderColor, draw_);
            borderImage = std::move(shaded);
        }
        shape->BorderImage = std::move(borderImage);
    }

    // Bounding box of the inside, in surface coordinates.
    int firstCol = tw, lastCol = -1, firstY = th, lastY = -1;
    for (int row = 0; row < th; ++row)
        for (int col = 0; col < tw; ++col)
            if (Inside(mask, row, col)) {
                const int y = th - 1 - row;
                firstCol = std::min(firstCol, col);
                lastCol = std::max(lastCol, col);
                firstY = std::min(firstY, y);
                lastY = std::max(lastY, y);
            }
    shape->Empty = lastCol < 0;
    if (!shape->Empty) {
        shape->Left = firstCol + b - 1;
        shape->Width = lastCol - shape->Left - b + 1;
        shape->Top = firstY + b - 1;
        shape->Height = lastY - shape->Top - b + 1;
    }

    if (settings_.Options.DropShadows) {
        const int count = std::max(0, settings_.Options.ShadowBlur);
        TFastDIB small = mask;
        if (tw - 2 * count >= 2 && th - 2 * count >= 2) ResizeSmooth(small, tw - 2 * count, th - 2 * count);
        TFastDIB shadow(tw, th, 24);
        shadow.Fill(0xFFFFFF);
        small.DrawTo(shadow, count, count);
        for (int i = 0; i < count; ++i) Blur(shadow, 1);
        shape->Shadow = std::move(shadow);
    }
    shape->Mask = std::move(mask);
    return shape;
}

void TLayout::BuildShapes() {
    shapes_.clear();
    const std::size_t cells = std::size_t(countX_) * std::size_t(countY_);
    shapeIndex_.assign(cells, -1);
    std::map<TCellPattern, int, TKeyLess> known;
    for (int r = 0; r < countY_; ++r)
        for (int c = 0; c < countX_; ++c) {
            const std::size_t i = std::size_t(c) + std::size_t(r) * std::size_t(countX_);
            if (i >= cellPatterns_.size()) continue;
            TCellPattern& entry = cellPatterns_[i];
            if (entry.Node < 0) continue;
            if (settings_.UseDifferentCellSizes && settings_.Grid) {
                const TCellSpan span = settings_.Grid->Span(r, c);
                if (span.W <= 0 || span.H <= 0) continue; // covered by a merged cell
                if (span.Merged()) {
                    entry.W = span.W;
                    entry.H = span.H;
                }
            }
            const TCellPattern key{entry.Node, entry.W, entry.H};
            auto found = known.find(key);
            if (found == known.end()) {
                std::unique_ptr<TCellShape> shape = MakeShape(key);
                const int index = shape ? int(shapes_.size()) : -1;
                if (shape) shapes_.push_back(std::move(shape));
                found = known.emplace(key, index).first;
            }
            shapeIndex_[i] = found->second;
        }
    borderColorize_ = settings_.BorderColorizeIntensity;
    BuildAspectTable();
}

const TCellShape* TLayout::CellShape(int c, int r) const {
    if (c < 0 || r < 0 || c >= countX_ || r >= countY_) return nullptr;
    const std::size_t i = std::size_t(c) + std::size_t(r) * std::size_t(countX_);
    if (i >= shapeIndex_.size() || shapeIndex_[i] < 0) return nullptr;
    return shapes_[std::size_t(shapeIndex_[i])].get();
}

// ---- Compositing ------------------------------------------------------------------------------

bool CompositePatternCell(TLayout& layout, TFastDIB& target, const TFastDIB& picture, int c, int r,
                          const TPatternCellOptions& o) {
    if (picture.Empty() || target.Empty() || target.Bpp() != 24) return false;
    const TLayoutSettings& s = layout.Settings();
    // The position also makes the cell's rotation current.
    const TLayoutPoint pos = layout.CellPosition(c, r);
    const PatternDrawSettings& draw = layout.DrawSettings();
    const TLayoutRect bounds = layout.Bounds();
    const int pw = picture.Width(), ph = picture.Height();
    const bool inside = std::int64_t(pos.X) < bounds.Right && std::int64_t(pos.X) + pw > bounds.MinX &&
                        std::int64_t(pos.Y) < bounds.Bottom && std::int64_t(pos.Y) + ph > bounds.MinY;
    if (!inside && !draw.seamless) return false;

    // The shape's images, copied only where they change.
    const TFastDIB none;
    const TCellShape* shape = layout.CellShape(c, r);
    const TFastDIB* mask = shape ? &shape->Mask : &none;
    const TFastDIB* borderMask = shape ? &shape->BorderMask : &none;
    const TFastDIB* borderImage = shape ? &shape->BorderImage : &none;
    const TFastDIB* shadow = &none;
    const TFastDIB* texture = o.Texture ? o.Texture : &none;
    const TFastDIB* pic = &picture;
    TFastDIB maskCopy, borderMaskCopy, borderImageCopy, shadowCopy, textureCopy, picCopy;
    if (s.Options.DropShadows) {
        if (o.ShadowFromPicture) {
            shadowCopy.SetSize(pw + 12, ph + 12, 24);
            shadowCopy.Fill(0xFFFFFF);
            picture.DrawTo(shadowCopy, 6, 6);
            for (int i = 0; i < s.Options.ShadowBlur; ++i) Blur(shadowCopy, 1);
            shadow = &shadowCopy;
        } else if (shape) {
            shadow = &shape->Shadow;
        }
    }

    // Inset from the inset table and the size mask.
    int inset = layout.InsetOf(c, r);
    if (layout.SizeMaskOn()) {
        const int width = mask->Empty() ? pw : mask->Width();
        const int v = layout.SizeMaskValue(c, r);
        inset += int(std::nearbyint((long double)width * (255 - v) / 255.0L)) / 2;
    }
    const auto shrunk = [inset](const TFastDIB* src, TFastDIB& copy) -> const TFastDIB* {
        if (src->Empty()) return src;
        copy = *src;
        ResizeSmooth(copy, std::max(1, copy.Width() - 2 * inset), std::max(1, copy.Height() - 2 * inset));
        return &copy;
    };
    if (inset > 0) {
        mask = shrunk(mask, maskCopy);
        borderMask = shrunk(borderMask, borderMaskCopy);
        borderImage = shrunk(borderImage, borderImageCopy);
        shadow = shrunk(shadow, shadowCopy);
        texture = shrunk(texture, textureCopy);
        pic = shrunk(pic, picCopy);
    }
    // Masks and the border image follow the picture's size.
    const auto fitted = [pic](const TFastDIB* src, TFastDIB& copy) -> const TFastDIB* {
        if (src->Empty() || src->SameSize(*pic)) return src;
        if (src != &copy) copy = *src;
        ResizeSmooth(copy, pic->Width(), pic->Height());
        return &copy;
    };
    mask = fitted(mask, maskCopy);
    borderMask = fitted(borderMask, borderMaskCopy);
    borderImage = fitted(borderImage, borderImageCopy);

    // The border colour where the border mask leaves the shape's edge.
    TFastDIB framed;
    if (s.BorderSize > 0 && !borderMask->Empty() && !borderImage->Empty()) {
        framed = To24(*borderImage);
        if (o.ColorizeBorder) {
            const long double k = layout.BorderColorizeIntensity();
            const int avg[3] = {PixelB(o.CellColour), PixelG(o.CellColour), PixelR(o.CellColour)};
            for (int row = 0; row < framed.Height(); ++row) {
                std::uint8_t* p = framed.Row(row);
                for (int col = 0; col < framed.Width(); ++col, p += 3)
                    for (int ch = 0; ch < 3; ++ch) {
                        const long double v = std::trunc((avg[ch] - p[ch]) * k + p[ch]);
                        p[ch] = std::uint8_t(std::clamp<long double>(v, 0, 255));
                    }
            }
        }
        if (o.BorderTransparency > 0)
            CompositeRemainder(*pic, framed, *borderMask, std::min(o.BorderTransparency, 100), 0, 0);
        else CompositeMasked(framed, *pic, *borderMask, 0, 0);
        pic = &framed;
    }

    // Placement; target rows count from the bottom.
    const int targetHeight = o.TargetHeight > 0 ? o.TargetHeight : target.Height();
    const int col0 = int(std::int64_t(pos.X) - bounds.MinX);
    const int row0 = int(std::int64_t(targetHeight) - ph - pos.Y + bounds.MinY - o.RowsAbove - o.RowOffset);

    // Shadow, picture, seam feathering, texture, then the caller's own drawing.
    const int r0 = row0 + inset, c0 = col0 + inset;
    const bool useMask = o.CropToShape && !mask->Empty();
    if (!shadow->Empty()) DarkenOverlay(*shadow, target, s.Options.ShadowSize, r0, c0, draw);
    CompositeTile(target, *pic, *mask, 0, useMask, false, none, r0, c0, draw);
    if (o.SeamMerge != 0) FeatherSeams(target, *pic, o.SeamMerge, r0, c0);
    if (!texture->Empty()) CompositeTile(target, *pic, *mask, o.TextureWeaken, useMask, true, *texture, r0, c0, draw);
    if (o.AfterPlace) o.AfterPlace(target, r0, c0, pic->Width(), pic->Height());
    // Copies go with the scope.
    return true;
}

// ---- Pattern test drawing ---------------------------------------------------------------------

TPatternTestResult DrawPatternTest(const TPatternTestSettings& t) {
    TPatternTestResult result;
    std::error_code ec;
    if (t.PatternFile.empty() || !std::filesystem::is_regular_file(t.PatternFile, ec)) {
        result.Error = "no pattern file \"" + t.PatternFile + "\"";
        return result;
    }
    // The picture spans about the cell counts times the cell size (the pattern's normalised
    // size differs from it by less than a cell): refuse a picture that cannot be drawn before
    // the per-cell tables of a huge layout are built.
    {
        const std::int64_t w = std::int64_t(std::max(1, t.CountX)) * std::max(1, t.CellWidth);
        const std::int64_t h = std::int64_t(std::max(1, t.CountY)) * std::max(1, t.CellHeight);
        if (w > 65535 || h > 65535 || w * h > kMaxPatternTestPixels) {
            result.Error = "the pattern test picture would be about " + std::to_string(w) + " x " + std::to_string(h) +
                           " pixels";
            LogError("PatternTest", result.Error);
            return result;
        }
    }
    TLayout layout;
    layout.SetHost(t.Host);
    try {
        TPatternDefinition definition = TLayout::ReadPattern(t.PatternFile);
        // The counts are raised to the pattern's period, as a render raises them, so the test
        // shows the cells a render would lay: a pattern whose rows come in pairs ends with the
        // bottom row it is drawn for.
        const auto period = [](int count, int every) {
            return every > 1 && count % every != 0 ? (count / every + 1) * every : count;
        };
        TLayoutSettings s = t.Base;
        s.CellCountX = period(t.CountX, definition.MultiX);
        s.CellCountY = period(t.CountY, definition.MultiY);
        s.CellWidth = t.CellWidth;
        s.CellHeight = t.CellHeight;
        s.PatternName = t.PatternFile;
        s.BorderSize = t.BorderWidth;
        s.BorderColor = t.BorderColour;
        s.BorderBlur = t.Blur;
        layout.Initialise(s, kPatternTestSeed);
        layout.BuildCellTables();
        layout.UsePattern(std::move(definition));
        layout.NormaliseCellSize();
        layout.FillPositions();
        // The bounds a render gives the layout. (The far corner's position, cell (X, Y), is
        // computed from a row past the last and would size the canvas as if every cell were
        // a plain rectangle.)
        layout.ComputeBounds();
        layout.BuildShapes();
        result.Bounds = layout.Bounds();
        result.CountX = s.CellCountX;
        result.CountY = s.CellCountY;
        result.CellWidth = layout.CellWidth();
        result.CellHeight = layout.CellHeight();

        const std::int64_t w = std::int64_t(result.Bounds.Right) - result.Bounds.MinX + 3;
        const std::int64_t h = std::int64_t(result.Bounds.Bottom) - result.Bounds.MinY + 3;
        if (w < 1 || h < 1 || w * h > kMaxPatternTestPixels || w > 65535 || h > 65535)
            throw TLayoutError("the pattern test picture would be " + std::to_string(w) + " x " + std::to_string(h) +
                               " pixels");
        result.Canvas.SetSize(int(w), int(h), 24); // black
        TFastDIB cell(std::max(1, result.CellWidth), std::max(1, result.CellHeight), 24);
        TPatternCellOptions options;
        options.TargetHeight = int(h);
        options.CropToShape = true;
        for (int r = 0; r < s.CellCountY; ++r)
            for (int c = 0; c < s.CellCountX; ++c) {
                const int red = 50 + layout.Random().Next(200);
                const int green = 50 + layout.Random().Next(200);
                const int blue = 50 + layout.Random().Next(200);
                const PixelColour colour = MakePixel(red, green, blue);
                options.CellColour = colour;
                // Merged cells are drawn at their size, as the render draws them; the units they
                // cover get no cell of their own.
                TCellSpan span;
                if (s.UseDifferentCellSizes && s.Grid) span = s.Grid->Span(r, c);
                if (span.W <= 0 || span.H <= 0) continue;
                if (span.Merged()) {
                    TFastDIB merged(std::max(1, result.CellWidth * span.W), std::max(1, result.CellHeight * span.H), 24);
                    merged.Fill(colour);
                    CompositePatternCell(layout, result.Canvas, merged, c, r, options);
                    continue;
                }
                cell.Fill(colour);
                CompositePatternCell(layout, result.Canvas, cell, c, r, options);
            }
        result.Drawn = true;
    } catch (const std::exception& e) {
        result.Error = e.what();
        LogError("PatternTest", e.what());
    }
    layout.Release();
    return result;
}

} // namespace tess
