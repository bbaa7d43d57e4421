#include "engine/draw/DrawCell.h"
#include "base/Parallel.h"
#include "base/Text.h"

#include "engine/RenderContext.h"

#include "engine/layout/CellShapes.h"
#include "engine/EngineOptions.h"
#include "engine/library/U_ImageL.h"
#include "engine/layout/U_Layout.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ColourHelpers.h"
#include "imaging/ColourTables.h"
#include "imaging/Composite.h"
#include "base/EngineRandom.h"
#include "imaging/Filters.h"
#include "imaging/ImageRead.h"
#include "base/Log.h"
#include "imaging/Masks.h"
#include "imaging/Resize.h"
#include "base/WorkFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <sstream>

namespace tess {

namespace {

// Trunc of a value held as a byte (the program keeps these percentages in byte variables).
int ByteTrunc(long double v) { return int(std::uint8_t(std::int64_t(std::trunc(v)))); }

// Blend percentages above 100 have no table row; a setting above 1.0 acts as 1.0.
int Percent(int p) { return std::clamp(p, 0, 100); }

// Tone of a pixel for the adaptive modes: 0 for black and white, 128 for mid grey.
int Tone(const std::uint8_t* p) {
    const int y = (299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000;
    return y > 128 ? 256 - y : y;
}

int ChannelSum(PixelColour c) { return PixelR(c) + PixelG(c) + PixelB(c); }

// A 24-bit copy of any bitmap (masks read from files may have a palette).
TFastDIB To24(const TFastDIB& src) {
    if (src.Bpp() == 24) return src;
    TFastDIB out(src.Width(), src.Height(), 24);
    for (int r = 0; r < src.Height(); ++r)
        for (int c = 0; c < src.Width(); ++c) out.SetPixel(r, c, src.GetPixel(r, c));
    return out;
}

// `src` at w x h: itself when the size is right, else a bilinear copy in `scratch`.
const TFastDIB& Sized(const TFastDIB& src, int w, int h, TFastDIB& scratch) {
    if (src.Width() == w && src.Height() == h && src.Bpp() == 24) return src;
    const TFastDIB src24 = To24(src);
    scratch.SetSize(w, h, 24);
    ResizeBilinearInto(src24, scratch);
    return scratch;
}

std::vector<std::string> ListLines(const std::string& text) { return SplitLines(text); }

void SetSurfacePixel(TFastDIB& bmp, int x, int y, PixelColour c) {
    if (x >= 0 && y >= 0 && x < bmp.Width() && y < bmp.Height()) bmp.SetPixel(bmp.Height() - 1 - y, x, c);
}

// Mixes one pixel (surface coordinates) towards colour c by k percent.
void MixSurfacePixel(TFastDIB& bmp, int x, int y, PixelColour c, int k) {
    if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) return;
    std::uint8_t* p = bmp.Line(y) + std::size_t(x) * std::size_t(bmp.Bpp() / 8);
    p[0] = Blend(p[0], PixelB(c), k);
    p[1] = Blend(p[1], PixelG(c), k);
    p[2] = Blend(p[2], PixelR(c), k);
}

} // namespace

TCellDrawer::TCellDrawer(const TMosaic& m, bool prefetchThread) : m_(m) {
    // Pictures of the next band are made on every core. The drawing thread asks for them in
    // the order the workers take them up, so it mostly waits for the one being made; drawing
    // a cell costs little next to decoding its picture.
    const int threads = ResolveThreads(m.Context().Options.Threads);
    prefetchThread = prefetchThread && threads >= 2;
    const std::string folder = PrivateCacheFolder();
    pictures_ = std::make_unique<TCellPictureCache>(TCellPictureSettings::From(m, folder),
                                                    std::int64_t(m.ImageCacheSizeMax), prefetchThread, threads);
    if (!folder.empty())
        cachePath_ = folder + PictureCacheFileName(m.CellImageFiles, m.Context().Options.MultiResolutionCompare,
                                                   pictures_->Settings());
    GlyphFolder = WorkFolder() + "Images/chars/";
}

TCellDrawer::~TCellDrawer() = default;

void TCellDrawer::LoadPictureCache() {
    if (!m_.DisableImageCaching && !cachePath_.empty()) pictures_->LoadPictureCache(cachePath_);
}

void TCellDrawer::SavePictureCache() {
    if (!m_.DisableImageCaching && !cachePath_.empty()) pictures_->SavePictureCache(cachePath_);
    pictures_->Release();
}

void TCellDrawer::PrefetchCells(const std::vector<int>& cells) {
    if (!m_.SourceCells || !m_.CellImages) return;
    std::vector<TCellPictureCache::TPrefetchItem> items;
    items.reserve(cells.size());
    const TFillingGrid* grid = m_.FillingGrid();
    for (int q : cells) {
        const TImageLItem* cell = m_.SourceCells->GetItem(q);
        if (!cell || !m_.CellImages->GetItem(cell->Assigned)) continue;
        TCellPictureCache::TPrefetchItem item;
        item.FileName = m_.CellImages->Name(cell->Assigned);
        if (m_.DisableImageCaching) {
            item.Private = true;
            item.Variant = m_.CellImages->GetItem(cell->Assigned)->Variant;
            item.CellWidth = m_.EffectiveCellWidth();
            item.CellHeight = m_.EffectiveCellHeight();
            if (m_.UseDifferentCellSizes && grid && m_.CellCountX > 0) {
                const TCellSpan span = grid->Span(q / m_.CellCountX, q % m_.CellCountX);
                if (span.W > 1 || span.H > 1) {
                    item.CellWidth *= std::max(1, span.W);
                    item.CellHeight *= std::max(1, span.H);
                }
            }
        }
        items.push_back(std::move(item));
    }
    pictures_->Prefetch(items);
}

// ---- Colour masks -------------------------------------------------------------------------------

void TCellDrawer::ChooseColourMask(int q) {
    if (!m_.UseColorMask || m_.ColorMaskFileList.empty() || !m_.SourceCells) return;
    TImageLItem* cell = m_.SourceCells->GetItem(q);
    if (!cell) return;
    const std::vector<std::string> lines = ListLines(m_.ColorMaskFileList);
    if (lines.empty()) return;
    const int n = int(lines.size());
    // The cell's choice, kept in its first working value: a line of the list, plus a bit each
    // for mirroring and flipping.
    int k = cell->WorkA;
    if (k == -1) {
        k = 0;
        if (m_.ColorMaskMode == 0) {
            ++ColourMaskCounter;
            k = ColourMaskCounter % n;
        } else if (m_.ColorMaskMode == 1) {
            k = m_.Context().Random.Next(n);
        }
        if (m_.ColorMaskRandomFlip & 1) k += 65536 * m_.Context().Random.Next(2);
        if (m_.ColorMaskRandomFlip & 2) k += 131072 * m_.Context().Random.Next(2);
    }
    // The mask file of that choice.
    const int line = k & 65535;
    m_.Context().Run.Working.ColorMaskFileName = line < n ? lines[std::size_t(line)] : std::string();
    // The size of this cell (merged cells are larger).
    int w = m_.EffectiveCellWidth(), h = m_.EffectiveCellHeight();
    if (m_.UseDifferentCellSizes && m_.FillingGrid() && m_.CellCountX > 0) {
        const TCellSpan span = m_.FillingGrid()->Span(q / m_.CellCountX, q % m_.CellCountX);
        if (span.W > 1 || span.H > 1) {
            w *= std::max(1, span.W);
            h *= std::max(1, span.H);
        }
    }
    // The last mask read is reused while it is the same file at the same size.
    if (colourMaskName_ == m_.EffectiveColorMaskFileName() && colourMaskCache_.Width() == std::max(1, w) &&
        colourMaskCache_.Height() == std::max(1, h)) {
        ColourMaskPicture = colourMaskCache_;
    } else if (!m_.EffectiveColorMaskFileName().empty() && FileExists(m_.EffectiveColorMaskFileName())) {
        ReadImage(m_.EffectiveColorMaskFileName(), ColourMaskPicture, m_.Context().ImageIo);
        ResizeSmooth(ColourMaskPicture, w, h);
        colourMaskCache_ = ColourMaskPicture;
        colourMaskName_ = m_.EffectiveColorMaskFileName();
    } else {
        ColourMaskPicture.Clear();
    }
    // The mirroring and flipping the choice asked for.
    if (!ColourMaskPicture.Empty()) {
        if (k & 65536) ColourMaskPicture.Mirror();
        if (k & 131072) ColourMaskPicture.Flip();
    }
    // A cell drawn again in a later band keeps its choice.
    if (q != m_.SourceCells->Count() - 1) cell->WorkA = k;
}

// ---- Colourisation ------------------------------------------------------------------------------

void TCellDrawer::TintSingle(TFastDIB& canvas, int q, PixelColour a, PixelColour t) {
    if ((a & 0xFFFFFF) == (t & 0xFFFFFF) || canvas.Empty()) return;
    int d = ByteTrunc((long double)m_.ColorizeIntensitySingle * 100);
    if (m_.UseRelativeSingle) {
        const long double score = q >= 0 && std::size_t(q) < m_.CellScores.size() ? m_.CellScores[std::size_t(q)] : 0;
        d = int(std::trunc(score / 100 * d));
    }
    if (m_.PriorityApplyforColorization && m_.PriorityCells) {
        if (const TImageLItem* p = m_.PriorityCells->GetItem(q))
            d = int(std::trunc((long double)ChannelSum(p->Average) / 765 * d));
    }
    d = Percent(d);
    if (m_.UseAdaptiveSingle) {
        const int tc[3] = {PixelB(t), PixelG(t), PixelR(t)};
        const int step = canvas.Bpp() / 8;
        for (int r = 0; r < canvas.Height(); ++r) {
            std::uint8_t* p = canvas.Row(r);
            for (int c = 0; c < canvas.Width(); ++c, p += step) {
                const int w = Percent(ByteTrunc(d * ((long double)Tone(p) / 128)));
                for (int ch = 0; ch < 3; ++ch) p[ch] = Blend(p[ch], tc[ch], w);
            }
        }
        return;
    }
    const int alpha = 255 - int(std::trunc(d * 2.55L));
    TFastDIB plain(canvas.Width(), canvas.Height(), canvas.Bpp());
    plain.Fill(t);
    BlendBitmaps(canvas, canvas, plain, alpha);
}

void TCellDrawer::TintDetail(TFastDIB& canvas, const TImageLItem& item, int itemIndex, int q) {
    TintDetailAt(canvas, item, itemIndex, q, m_.ColorizeIntensity);
}

void TCellDrawer::TintDetailAt(TFastDIB& canvas, const TImageLItem& item, int itemIndex, int q, double intensity) {
    if (m_.ColorizeDetail == 0 || canvas.Empty() || !m_.SourceCells) return;
    int d = ByteTrunc((long double)intensity * 100);
    // The sample grid as a small picture, stored column by column.
    const int sx = std::max(1, m_.SampleCountX), sy = std::max(1, m_.SampleCountY);
    TFastDIB detail(sx, sy, 24);
    const std::uint32_t* samples = m_.SourceCells->Samples(itemIndex);
    const int available = samples ? int(std::min<std::uint32_t>(item.SampleCount, std::uint32_t(sx) * sy)) : 0;
    for (int k = 0; k < available; ++k) {
        PixelColour e = samples[k] & 0xFFFFFF;
        if (m_.UseRevertedColorsDetail) e = ContrastColour(e);
        detail.SetPixel(k % sy, k / sy, e);
    }
    TFastDIB big(canvas.Width(), canvas.Height(), canvas.Bpp());
    ResizeBilinearInto(detail, big);
    // The strength: scaled by the cell's score when relative, and by the priority mask over it.
    if (m_.UseRelativeDetail) {
        const long double score = q >= 0 && std::size_t(q) < m_.CellScores.size() ? m_.CellScores[std::size_t(q)] : 0;
        d = int(std::trunc(score / 100 * d));
    }
    if (m_.PriorityApplyforColorization && m_.PriorityCells) {
        if (const TImageLItem* p = m_.PriorityCells->GetItem(itemIndex))
            d = int(std::trunc((long double)ChannelSum(p->Average) / 765 * d));
    }
    d = Percent(d);
    // An adaptive tint follows each pixel's tone; otherwise one even blend.
    if (m_.UseAdaptiveDetail) {
        const int step = canvas.Bpp() / 8;
        for (int r = 0; r < canvas.Height(); ++r) {
            std::uint8_t* p = canvas.Row(r);
            const std::uint8_t* e = big.Row(r);
            for (int c = 0; c < canvas.Width(); ++c, p += step, e += step) {
                const int w = Percent(ByteTrunc(d * ((long double)Tone(e) / 128)));
                for (int ch = 0; ch < 3; ++ch) p[ch] = Blend(p[ch], e[ch], w);
            }
        }
        return;
    }
    BlendBitmaps(canvas, canvas, big, 255 - int(std::trunc(d * 2.55L)));
}

// ---- Borders and masks --------------------------------------------------------------------------

void TCellDrawer::DrawCellBorder(TFastDIB& canvas, PixelColour colour) {
    const int b = m_.EffectiveBorderSize();
    const int W = canvas.Width(), H = canvas.Height();
    if (b <= 0 || canvas.Empty()) return;
    const int transparency = m_.BorderTransparency;
    const double keep = (100 - transparency) / 100.0;
    const int k = Percent(int(std::trunc((long double)keep * 100)));
    if (m_.BorderBlur) {
        // Rings from the inside out, each darker by one step.
        const int step = std::min(70, (ChannelSum(colour) / 3) / b);
        int rgb[3] = {PixelR(colour), PixelG(colour), PixelB(colour)};
        for (int i = b - 1; i >= 0; --i) {
            const PixelColour c = MakePixel(rgb[0], rgb[1], rgb[2]);
            const int x0 = i, x1 = W - 1 - i, y0 = i, y1 = H - 1 - i;
            if (x0 <= x1 && y0 <= y1) {
                const auto put = [&](int x, int y) {
                    if (transparency > 0) MixSurfacePixel(canvas, x, y, c, k);
                    else SetSurfacePixel(canvas, x, y, c);
                };
                for (int x = x0; x <= x1; ++x) {
                    put(x, y0);
                    if (y1 != y0) put(x, y1);
                }
                for (int y = y0 + 1; y < y1; ++y) {
                    put(x0, y);
                    if (x1 != x0) put(x1, y);
                }
            }
            for (int& v : rgb) v = std::max(0, v - step);
        }
        return;
    }
    if (transparency > 0) {
        // Whole rows and columns; the corners are mixed twice.
        for (int i = 0; i < b; ++i) {
            for (int x = 0; x < W; ++x) {
                MixSurfacePixel(canvas, x, i, colour, k);
                MixSurfacePixel(canvas, x, H - 1 - i, colour, k);
            }
            for (int y = 0; y < H; ++y) {
                MixSurfacePixel(canvas, i, y, colour, k);
                MixSurfacePixel(canvas, W - 1 - i, y, colour, k);
            }
        }
        return;
    }
    // Pen lines of width b, centred b / 2 in from the top and left edges and b / 2 short of
    // the far edges (a 1-pixel border draws only the top and left lines: the grid lines).
    DrawLine(canvas, 0, b / 2, W - 1, b / 2, colour, b);
    DrawLine(canvas, 0, H - b / 2, W - 1, H - b / 2, colour, b);
    DrawLine(canvas, b / 2, 0, b / 2, H - 1, colour, b);
    DrawLine(canvas, W - b / 2, 0, W - b / 2, H - 1, colour, b);
}

void TCellDrawer::BlendThroughMask(const TFastDIB* back, const TFastDIB& mask, bool solid, PixelColour colour,
                                   TFastDIB& canvas) {
    if (canvas.Empty() || mask.Empty()) return;
    if (!solid && (!back || back->Empty())) return;
    const int W = canvas.Width(), H = canvas.Height();
    TFastDIB maskScratch, backScratch;
    const TFastDIB& M = Sized(mask, W, H, maskScratch);
    const TFastDIB* Bk = solid ? nullptr : &Sized(*back, W, H, backScratch);
    const int t = m_.AlphaMaskTransparency;
    const long double u = t > 0 ? std::trunc((long double)t / 100 * 255) : 0;
    const int solidBgr[3] = {PixelB(colour), PixelG(colour), PixelR(colour)};
    const int step = canvas.Bpp() / 8;
    for (int r = 0; r < H; ++r) {
        std::uint8_t* p = canvas.Row(r);
        const std::uint8_t* mp = M.Row(r);
        const std::uint8_t* bp = Bk ? Bk->Row(r) : nullptr;
        for (int c = 0; c < W; ++c, p += step, mp += 3) {
            long double x = ((long double)(mp[0] + mp[1] + mp[2]) / 3) / 255;
            if (t > 0) x = std::max<long double>(0, x - u / 255);
            const int h = Percent(ByteTrunc(x * 100));
            for (int ch = 0; ch < 3; ++ch) p[ch] = Blend(p[ch], bp ? bp[3 * c + ch] : solidBgr[ch], h);
        }
    }
}

// ---- Drawing one cell ---------------------------------------------------------------------------

void TCellDrawer::FitIntoShape(TFastDIB& canvas, const TRect& s) {
    const TFastDIB picture = canvas;
    if (m_.CellAspectRatio) {
        const int gx = int(std::trunc((long double)s.W * m_.CellAspectRatioGap / 100));
        const int gy = int(std::trunc((long double)s.H * m_.CellAspectRatioGap / 100));
        const int v = std::max(1, s.W - 2 * gx), u = std::max(1, s.H - 2 * gy);
        const double scale = std::max(double(picture.Width()) / v, double(picture.Height()) / u);
        const double fw = picture.Width() / scale, fh = picture.Height() / scale;
        int w = fitted_.W, h = fitted_.H;
        if (std::isfinite(fw) && std::isfinite(fh) && fw >= 1 && fh >= 1) {
            w = int(fw);
            h = int(fh);
        } else {
            LogError("DrawOneCell2", "the fitted size of a " + std::to_string(picture.Width()) + " x " +
                                         std::to_string(picture.Height()) + " picture cannot be computed");
        }
        w = std::max(1, w);
        h = std::max(1, h);
        TFastDIB fitted = picture;
        ResizeSmooth(fitted, w, h);
        if (m_.CellAspectRatioBorder) {
            const PixelColour bc = TColorToPixel(m_.CellAspectRatioBorderColor);
            const bool wide = m_.Antialias > 1;
            for (int x = 0; x < w; ++x) {
                SetSurfacePixel(fitted, x, 0, bc);
                SetSurfacePixel(fitted, x, h - 1, bc);
                if (wide && h > 3) {
                    SetSurfacePixel(fitted, x, 1, bc);
                    SetSurfacePixel(fitted, x, h - 2, bc);
                }
            }
            for (int y = 0; y < h; ++y) {
                SetSurfacePixel(fitted, 0, y, bc);
                SetSurfacePixel(fitted, w - 1, y, bc);
                if (wide && w > 3) {
                    SetSurfacePixel(fitted, 1, y, bc);
                    SetSurfacePixel(fitted, w - 2, y, bc);
                }
            }
        }
        canvas.SetSize(curW_, curH_, 24);
        canvas.Fill(TColorToPixel(m_.CellAspectRatioBackColor));
        if (!m_.CellAspectRatioFile.empty() && FileExists(m_.CellAspectRatioFile)) {
            // Read once per render and size.
            if (aspectBackName_ != m_.CellAspectRatioFile || aspectBack_.Width() != curW_ ||
                aspectBack_.Height() != curH_) {
                ReadImage(m_.CellAspectRatioFile, aspectBack_, m_.Context().ImageIo);
                ResizeSmooth(aspectBack_, curW_, curH_);
                aspectBackName_ = m_.CellAspectRatioFile;
            }
            aspectBack_.DrawTo(canvas, 0, 0);
        }
        fitted_ = {s.X + (s.W - w) / 2, s.Y + (s.H - h) / 2, w, h};
        fitted.DrawTo(canvas, fitted_.X, fitted_.Y);
        return;
    }
    TFastDIB stretched = picture;
    ResizeSmooth(stretched, s.W, s.H);
    stretched.DrawTo(canvas, s.X, s.Y);
}

void TCellDrawer::ApplyAlphaMask(TFastDIB& canvas, const TImageLItem& cell, int q, const TRect* shape) {
    // Text cells take their glyph as the mask.
    if (m_.EffectiveUseChars()) {
        const std::string glyph = GlyphFolder + std::to_string(int(cell.CharCode)) + ".bmp";
        if (cell.CharCode != 0 && FileExists(glyph)) {
            ReadImage(glyph, AlphaMask, m_.Context().ImageIo);
            ResizeSmooth(AlphaMask, curW_, curH_);
            if (m_.UseCharsResized) ScaleGlyph(AlphaMask, m_.UseCharsResizedMode, cell.Average);
        } else {
            AlphaMask.SetSize(curW_, curH_, 24); // plain black
        }
        if (m_.AlphaMaskColor == 0) InvertBytes(AlphaMask);
    }
    // The mask at this cell's size, scaled from the unscaled mask when there is one; no mask at all is plain black.
    if (AlphaMask.Empty()) {
        AlphaMask.SetSize(curW_, curH_, 24);
    } else if (AlphaMask.Width() != curW_ || AlphaMask.Height() != curH_) {
        if (!UnscaledAlphaMask.Empty()) {
            const TFastDIB source = To24(UnscaledAlphaMask);
            AlphaMask.SetSize(curW_, curH_, 24);
            ResizeBilinearInto(source, AlphaMask);
        } else {
            ResizeSmooth(AlphaMask, curW_, curH_);
        }
    }
    // The mask follows the shape's box.
    if ((m_.AlphaMaskStretch || m_.FixedRatioTransparent) && m_.EffectiveCellType() != 0 &&
        !m_.EffectiveUseCellAlphaMask() && shape && (shape->W < 200 || shape->H < 200)) {
        TFastDIB copy = AlphaMask;
        ResizeSmooth(copy, shape->W, shape->H);
        AlphaMask.Fill(m_.AlphaMaskColor == 1 ? 0x000000 : 0xFFFFFF);
        copy.DrawTo(AlphaMask, shape->X, shape->Y);
    }
    // What shows through the white parts.
    switch (m_.AlphaMaskType) {
    case 0:
        if (m_.BackGroundType == 0) BlendThroughMask(nullptr, AlphaMask, true, TColorToPixel(m_.BackgoundColor), canvas);
        break;
    case 1: BlendThroughMask(nullptr, AlphaMask, true, cell.Average, canvas); break;
    case 2: {
        TFastDIB back(canvas.Width(), canvas.Height(), 24);
        TintDetailAt(back, cell, q, q, 1.0); // the source's detail at full strength
        BlendThroughMask(&back, AlphaMask, false, 0, canvas);
        break;
    }
    case 3: BlendThroughMask(&AlphaBack, AlphaMask, false, 0, canvas); break;
    default: break;
    }
    // The cell has been given a mask: it is placed through it.
    m_.Context().Run.Working.UseAlphaMask = true;
    // Only the fitted picture stays opaque.
    if (m_.FixedRatioTransparent && shape) {
        const PixelColour fill = m_.AlphaMaskColor == 1 ? 0x000000 : 0xFFFFFF;
        if (AlphaMask.Empty()) {
            AlphaMask.SetSize(canvas.Width(), canvas.Height(), 24);
            AlphaMask.Fill(fill);
        }
        const TFastDIB copy = AlphaMask;
        AlphaMask.Fill(fill);
        copy.CopyRectTo(AlphaMask, fitted_.X, fitted_.Y, fitted_.X, fitted_.Y, fitted_.W, fitted_.H);
    }
}

bool TCellDrawer::MaskedPlacement() const {
    return ((m_.EffectiveUseAlphaMask() && m_.AlphaMaskType == 0) || m_.EffectiveUseCellAlphaMask()) &&
           !AlphaMask.Empty();
}

// The alpha mask at the picture's size as the compositing reads it (red byte 255 shows what is
// below, 0 the picture), lightened by the alpha mask transparency.
const TFastDIB* TCellDrawer::PlacementMask(TFastDIB& scratch, int width, int height) const {
    const TFastDIB& sized = Sized(AlphaMask, width, height, scratch);
    const int t = m_.AlphaMaskTransparency;
    if (t <= 0) return &sized;
    if (&sized != &scratch) scratch = sized;
    const int u = int(std::trunc((long double)t / 100 * 255));
    ColourTable less{};
    for (int i = 0; i < 256; ++i) less[std::size_t(i)] = std::uint8_t(std::max(0, i - u));
    ApplyColourTables(scratch, less, less, less);
    return &scratch;
}

std::string TCellDrawer::CellIdText(int q) const {
    const TImageLItem* cell = m_.SourceCells ? m_.SourceCells->GetItem(q) : nullptr;
    const int per = std::max(1, m_.Context().Run.VariantsPerFile);
    return std::to_string((cell ? cell->Assigned : 0) / per + 1);
}

void TCellDrawer::StampId(TFastDIB& target, int q, int width, int y, int x, int height) {
    const std::string text = CellIdText(q);
    if (Gallery)
        Gallery->Thumb_AddWaterMark2(target, text, width, y, x, height);
    else
        StampCellId(target, text, width, y, x, height);
}

void TCellDrawer::Place(TFastDIB& canvas, const TImageLItem& cell, int q, const TCellPlacement& place) {
    TFastDIB& band = *place.Band;
    const TEngineOptions& options = m_.Context().Options;
    const bool colourMask = m_.UseColorMask && !ColourMaskPicture.Empty();
    const bool masked = MaskedPlacement();
    const TFastDIB none;
    const int column = m_.CellCountX > 0 ? q % m_.CellCountX : 0;
    const int row = m_.CellCountX > 0 ? q / m_.CellCountX : 0;

    if (m_.EffectiveCellType() != 0) {
        TLayout& layout = m_.Context().Layout;
        const PatternDrawSettings& draw = layout.DrawSettings();
        TPatternCellOptions o;
        o.TargetHeight = place.TargetHeight;
        o.RowOffset = place.PatternRowOffset;
        o.RowsAbove = place.PatternLayoutTop;
        o.CropToShape = m_.CropToShape;
        o.CellColour = cell.Average;
        o.ColorizeBorder = m_.UseBordersAvgColor;
        o.BorderTransparency = m_.BorderTransparency;
        o.SeamMerge = options.SeamMerge;
        // What lies under the cell before it is drawn, for the alpha mask to let through. The
        // position is the compositing's own; turned and wrapped cells keep the blend of the
        // canvas with the mask's background only.
        TFastDIB under;
        int row0 = 0, col0 = 0;
        const bool throughMask = masked;
        if (throughMask) {
            const TLayoutPoint pos = layout.CellPosition(column, row);
            const TLayoutRect bounds = layout.Bounds();
            const int targetHeight = place.TargetHeight > 0 ? place.TargetHeight : band.Height();
            col0 = int(std::int64_t(pos.X) - bounds.MinX);
            row0 = int(std::int64_t(targetHeight) - canvas.Height() - pos.Y + bounds.MinY - place.PatternLayoutTop -
                       place.PatternRowOffset);
            if (!layout.DrawSettings().rotationOn && !layout.DrawSettings().seamless) {
                under.SetSize(canvas.Width(), canvas.Height(), 24);
                band.CopyRectTo(under, 0, 0, col0, band.Height() - row0 - canvas.Height(), canvas.Width(),
                                canvas.Height());
            }
        }
        const TCellShape* shape = layout.CellShape(column, row);
        o.AfterPlace = [&](TFastDIB& target, int r0, int c0, int w, int h) {
            if (!under.Empty()) {
                TFastDIB scratch;
                TFastDIB inverse = *PlacementMask(scratch, w, h);
                InvertBytes(inverse);
                TFastDIB part(w, h, 24);
                under.CopyRectTo(part, 0, 0, c0 - col0, (row0 + under.Height()) - (r0 + h), w, h);
                CompositeMasked(target, part, inverse, r0, c0);
            }
            if (colourMask) {
                TFastDIB maskScratch, pictureScratch;
                const TFastDIB& overlay = Sized(ColourMaskPicture, w, h, pictureScratch);
                const TFastDIB* shapeMask = &none;
                if (shape && m_.CropToShape && !shape->Mask.Empty()) {
                    maskScratch = shape->Mask;
                    if (maskScratch.Width() != w || maskScratch.Height() != h) ResizeSmooth(maskScratch, w, h);
                    shapeMask = &maskScratch;
                }
                CompositeKeyed(*shapeMask, target, overlay, m_.ColorMaskTransparency, r0, c0, m_.ColorMaskTolerance,
                               TColor(m_.ColorMaskColor), draw);
            }
            if (DisplayCellId) StampId(target, q, w, r0, c0, h);
            if (Gallery) {
                // Bitmap rows count from the bottom of the band; the gallery wants the cell's top
                // row counted from the top of the written picture.
                const int wholeHeight = place.TargetHeight > 0 ? place.TargetHeight : target.Height();
                Gallery->AddCellArea(c0, wholeHeight - r0 - h - place.PatternRowOffset - place.PatternTopCut, w, h);
            }
        };
        CompositePatternCell(layout, band, canvas, column, row, o);
        return;
    }

    // Plain grid.
    const int y = place.WholeTarget ? place.RowOffset : 0;
    const int bottomRow = band.Height() - y - canvas.Height();
    if (m_.EffectiveUseCellAlphaMask() || m_.EffectiveUseAlphaMask() || options.DropShadows || colourMask) {
        TFastDIB scratch;
        const TFastDIB* mask = masked ? PlacementMask(scratch, canvas.Width(), canvas.Height()) : &none;
        CompositeTile(band, canvas, *mask, 0, masked, false, none, bottomRow, place.X);
        if (colourMask) {
            TFastDIB pictureScratch;
            const TFastDIB& overlay = Sized(ColourMaskPicture, canvas.Width(), canvas.Height(), pictureScratch);
            CompositeKeyed(none, band, overlay, m_.ColorMaskTransparency, bottomRow, place.X, m_.ColorMaskTolerance,
                           TColor(m_.ColorMaskColor));
        }
    } else {
        canvas.DrawTo(band, place.X, y);
    }
    if (DisplayCellId) StampId(band, q, canvas.Width(), bottomRow, place.X, canvas.Height());
    if (Gallery) Gallery->AddCellArea(place.X, 0, canvas.Width(), canvas.Height());
}

void TCellDrawer::DrawMosaicCell(int q, const TCellPlacement& place) {
    // Nothing to draw without the cell or a band to draw it into.
    if (!m_.SourceCells || q < 0 || q >= m_.SourceCells->Count() || !place.Band || place.Band->Empty()) return;
    TImageLItem& cell = *m_.SourceCells->GetItem(q);
    curW_ = std::max(1, m_.EffectiveCellWidth());
    curH_ = std::max(1, m_.EffectiveCellHeight());
    multW_ = multH_ = 1;
    // An empty cell leaves the background.
    const int j = cell.Assigned;
    if (j < 0 || !m_.CellImages || !m_.CellImages->GetItem(j)) return;
    const int column = m_.CellCountX > 0 ? q % m_.CellCountX : 0;
    const int row = m_.CellCountX > 0 ? q / m_.CellCountX : 0;
    // Merged cells are drawn at their size (the mosaic's own cell size is not touched).
    if (m_.UseDifferentCellSizes && m_.FillingGrid()) {
        const TCellSpan span = m_.FillingGrid()->Span(row, column);
        if (span.W > 1 || span.H > 1) {
            multW_ = std::max(1, span.W);
            multH_ = std::max(1, span.H);
            curW_ *= multW_;
            curH_ *= multH_;
        }
    }
    // The chosen image's file, noted on the gallery page and, once per cell, in the matrix.
    const std::string& fileName = m_.CellImages->Name(j);
    const int variant = m_.CellImages->GetItem(j)->Variant;
    if (Gallery) Gallery->AddCellFile(fileName);
    if (Matrix && cell.WorkFlag == 0) {
        Matrix->AddLine(row + 1, column + 1, fileName);
        cell.WorkFlag = 1;
    }
    // Its picture: from the picture cache, or made at this cell's size when caching is off.
    const TFastDIB* picture = nullptr;
    if (m_.DisableImageCaching) {
        TCellPictureSettings s = pictures_->Settings();
        s.CellWidth = curW_;
        s.CellHeight = curH_;
        picture = pictures_->PrivateCellPicture(fileName, variant, s);
    } else {
        picture = pictures_->CachedCellPicture(fileName);
    }
    if (!picture || picture->Empty()) return;
    TFastDIB canvas = *picture;

    // Fitted or stretched into the shape's box.
    TRect shapeBox;
    const TRect* shape = nullptr;
    if (m_.EffectiveCellType() != 0 && (m_.StretchCellImages || m_.CellAspectRatio || m_.ColorMaskStretch)) {
        if (const TCellShape* s = m_.Context().Layout.CellShape(column, row); s && !s->Empty) {
            shapeBox = {s->Left, s->Top, s->Width, s->Height};
            shape = &shapeBox;
        }
    }
    if (shape && (m_.StretchCellImages || m_.CellAspectRatio) &&
        (std::abs(canvas.Width() - shape->W) > 1 || std::abs(canvas.Height() - shape->H) > 1 || m_.CellAspectRatio))
        FitIntoShape(canvas, *shape);
    // A cell alpha mask keeps the picture's plain background out, with a softened edge.
    if (m_.EffectiveUseCellAlphaMask()) {
        CornerBackgroundMask(AlphaMask, canvas);
        Blur(AlphaMask, 1);
    }
    // One tint of the source cell's colour over the whole picture.
    if (m_.ColorizeDoSingle) {
        PixelColour t = cell.Average;
        if (m_.UseRevertedColors) t = ContrastColour(t);
        TintSingle(canvas, q, m_.CellImages->GetItem(j)->MeasuredAverage, t);
    }
    // A tint that follows the source cell's sample grid.
    if (m_.ColorizeDoDetail) TintDetail(canvas, cell, q, q);
    // Borders of plain-grid cells (pattern cells get theirs from the shape).
    if (m_.UseBorders && m_.EffectiveCellType() == 0) {
        PixelColour c = TColorToPixel(m_.BorderColor);
        if (m_.UseBordersAvgColor) {
            const long double k = m_.BorderColorizeIntensity;
            const auto mix = [k](int avg, int border) { return ByteTrunc((avg - border) * k + border); };
            c = MakePixel(mix(PixelR(cell.Average), PixelR(c)), mix(PixelG(cell.Average), PixelG(c)),
                          mix(PixelB(cell.Average), PixelB(c)));
        }
        DrawCellBorder(canvas, c);
    }
    // Alpha masks and transparency outside the fitted picture.
    if (m_.EffectiveUseAlphaMask() || m_.FixedRatioTransparent) ApplyAlphaMask(canvas, cell, q, shape);
    // Into the band.
    Place(canvas, cell, q, place);
}

} // namespace tess
