/*
 * Holds the state setters of the basic controls and a pixel canvas. Each setter does nothing when
 * the value it receives changes nothing. Otherwise it updates its fields, emits Changed() for
 * content or range changes, and fires OnChange or ItemIndexChanged when the chosen value moves.
 * TPaintCanvas stores Width × Height 32-bit pixels row by row. Its drawing calls clip to the
 * canvas, and StretchDraw scales by averaging source blocks. FitRect computes the centred,
 * aspect-preserving rectangle that DrawFitted draws into.
 */
#include "ui/Controls.h"
#include "base/Text.h"

#include <algorithm>

namespace tess {

// A new list bumps itemsVersion_, and a selection past its end is reset to -1. With index 4 and a
// new list of 3 items, the index becomes -1. Changed is emitted before ItemIndexChanged, so
// handlers of the index change already see the new items.
void TItemsControl::SetItems(const std::vector<std::string>& items) {
    if (items == items_) return;
    items_ = items;
    ++itemsVersion_;
    const bool indexLost = itemIndex_ >= int(items_.size());
    if (indexLost) itemIndex_ = -1;
    Changed().Emit();
    if (indexLost) ItemIndexChanged();
}

void TItemsControl::AddItems(const std::vector<std::string>& items) {
    // Appending cannot put the selection out of range, so the index is not checked here.
    if (items.empty()) return;
    items_.insert(items_.end(), items.begin(), items.end());
    Changed().Emit();
}

void TItemsControl::SetItemIndex(int index) {
    // An out-of-range index deselects (-1) rather than being refused.
    if (index < 0 || index >= int(items_.size())) index = -1;
    if (Assign(itemIndex_, index)) ItemIndexChanged();
}

std::string TItemsControl::SelectedText() const {
    // Indexing is sound because SetItems and SetItemIndex keep itemIndex_ either -1 or below the
    // item count.
    return itemIndex_ >= 0 ? items_[std::size_t(itemIndex_)] : std::string();
}

std::string TComboBox::Text() const {
    // A chosen item takes precedence over typed text.
    return ItemIndex() >= 0 ? SelectedText() : typed_;
}

void TComboBox::SetText(const std::string& v) {
    const auto& items = Items();
    // The match is exact and case-sensitive. Typed text is cleared before an item is selected, so
    // it cannot linger behind the selection.
    auto it = std::find(items.begin(), items.end(), v);
    if (it != items.end()) {
        typed_.clear();
        SetItemIndex(int(it - items.begin()));
        return;
    }
    // Non-matching text is dropped silently on a drop-down box. Setting the same typed text again
    // while no item is chosen does nothing.
    if (!editable_) return;
    const bool wasItem = ItemIndex() >= 0;
    if (!wasItem && typed_ == v) return;
    // typed_ is set before the deselection, so OnChange, fired through ItemIndexChanged, already
    // sees the new Text().
    typed_ = v;
    if (wasItem) {
        SetItemIndex(-1); // raises Changed and OnChange
    } else {
        Changed().Emit();
        Fire(OnChange);
    }
}

void TComboBox::ItemIndexChanged() {
    // Typed text is only cleared when an item is chosen; deselecting keeps it.
    if (ItemIndex() >= 0) typed_.clear();
    Fire(OnChange);
}

std::string TMemo::Text() const {
    // Lines are joined with "\n" between them, with no break after the last.
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += '\n';
        out += lines_[i];
    }
    return out;
}

void TMemo::SetText(const std::string& v) {
    // An empty memo has no lines; otherwise a final line break leaves an empty last line.
    SetLines(v.empty() ? std::vector<std::string>{} : SplitLines(v, true));
}

// A new minimum above the maximum raises the maximum too: with range 0..10, SetMin(15) gives
// 15..15. SetMax lowers the minimum the same way.
void TRangeControl::SetMin(int v) { SetRange(v, std::max(v, max_)); }
void TRangeControl::SetMax(int v) { SetRange(std::min(v, min_), v); }

void TRangeControl::SetRange(int min, int max) {
    // A maximum below the minimum collapses the range to the minimum. The position is clamped into
    // the new range. Changed is emitted for any change, but OnChange only when the position moved.
    if (max < min) max = min;
    const int position = std::clamp(position_, min, max);
    if (min == min_ && max == max_ && position == position_) return;
    min_ = min;
    max_ = max;
    const bool moved = position != position_;
    position_ = position;
    Changed().Emit();
    if (moved) Fire(OnChange);
}

void TRangeControl::SetPosition(int v) {
    // A value outside the range lands on the nearest end rather than being refused.
    if (Assign(position_, std::clamp(v, min_, max_))) Fire(OnChange);
}

void TSpeedButton::SetDown(bool v) {
    // wentDown_ is emitted only on a change from up to down.
    if (Assign(down_, v) && v) wentDown_.Emit();
}

void TSpeedButton::Click() {
    if (!Enabled() || !Visible()) return;
    // Only grouped buttons (groupIndex_ > 0) stay down after a click; ungrouped ones just fire
    // OnClick.
    if (groupIndex_ > 0) SetDown(true);
    Fire(OnClick);
}

void TPageControl::AddPage(const std::string& caption) {
    // A repeated caption adds no page. pages_ keeps the caption a page was added with, for
    // PageIndexOf, while captions_ holds the shown caption that SetPageCaption may change. A page
    // therefore stays findable by its first caption after being renamed. The first page added
    // becomes active.
    if (PageIndexOf(caption) >= 0) return;
    pages_.push_back(caption);
    captions_.push_back(caption);
    if (active_ < 0) active_ = 0;
    Changed().Emit();
}

int TPageControl::PageIndexOf(const std::string& caption) const {
    auto it = std::find(pages_.begin(), pages_.end(), caption);
    return it == pages_.end() ? -1 : int(it - pages_.begin());
}

std::string TPageControl::PageCaption(int index) const {
    return index >= 0 && index < int(captions_.size()) ? captions_[std::size_t(index)] : std::string();
}

void TPageControl::SetPageCaption(int index, const std::string& caption) {
    if (index < 0 || index >= int(captions_.size())) return;
    Assign(captions_[std::size_t(index)], caption);
}

void TPageControl::SetActivePageIndex(int v) {
    // An index outside the pages is ignored, leaving the active page as it was.
    if (v < 0 || v >= int(pages_.size())) return;
    if (Assign(active_, v)) Fire(OnChange);
}

void TPaintCanvas::Resize(int width, int height, std::uint32_t fill) {
    // Negative sizes become 0. Every pixel is refilled with fill, so the previous content is lost.
    Width = std::max(0, width);
    Height = std::max(0, height);
    Pixels.assign(std::size_t(Width) * std::size_t(Height), fill);
}

void TPaintCanvas::Fill(std::uint32_t colour) { std::fill(Pixels.begin(), Pixels.end(), colour); }

void TPaintCanvas::FillRect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
    // Clipping keeps the half-open rectangle [x0, x1) × [y0, y1) inside the canvas. An inverted
    // rectangle fills nothing.
    x0 = std::clamp(x0, 0, Width);
    x1 = std::clamp(x1, 0, Width);
    y0 = std::clamp(y0, 0, Height);
    y1 = std::clamp(y1, 0, Height);
    for (int y = y0; y < y1; ++y)
        std::fill_n(Pixels.begin() + std::ptrdiff_t(y) * Width + x0, std::max(0, x1 - x0), colour);
}

void TPaintCanvas::SetPixel(int x, int y, std::uint32_t colour) {
    // Writes outside the canvas are dropped, and reads outside it return 0.
    if (x >= 0 && y >= 0 && x < Width && y < Height) Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)] = colour;
}

std::uint32_t TPaintCanvas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)];
}

// Each source column range is computed from the unclipped destination, so clipping does not shift
// the image. Shrinking 4 columns into 2 gives the source ranges [0, 2) and [2, 4). When enlarging,
// a range would be empty, and it is widened to one source pixel, the nearest. The 64-bit index
// products cannot overflow.
void TPaintCanvas::StretchDraw(const TPaintCanvas& image, int x0, int y0, int x1, int y1) {
    const int dw = x1 - x0, dh = y1 - y0;
    if (dw <= 0 || dh <= 0 || image.Width <= 0 || image.Height <= 0) return;
    const int cx0 = std::max(x0, 0), cx1 = std::min(x1, Width);
    const int cy0 = std::max(y0, 0), cy1 = std::min(y1, Height);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    // The image columns [sx0, sx1) that destination column x covers, for every clipped column.
    std::vector<int> colFrom(std::size_t(cx1 - cx0)), colTo(std::size_t(cx1 - cx0));
    for (int x = cx0; x < cx1; ++x) {
        const std::int64_t i = x - x0;
        int a = int(i * image.Width / dw);
        int b = int((i + 1) * image.Width / dw);
        if (b <= a) b = a + 1; // enlarging: the nearest pixel
        colFrom[std::size_t(x - cx0)] = a;
        colTo[std::size_t(x - cx0)] = std::min(b, image.Width);
    }
    for (int y = cy0; y < cy1; ++y) {
        const std::int64_t j = y - y0;
        const int sy0 = int(j * image.Height / dh);
        const int sy1 = std::min(image.Height, std::max(sy0 + 1, int((j + 1) * image.Height / dh)));
        std::uint32_t* out = &Pixels[std::size_t(y) * std::size_t(Width)];
        for (int x = cx0; x < cx1; ++x) {
            const int sx0 = colFrom[std::size_t(x - cx0)], sx1 = colTo[std::size_t(x - cx0)];
            // A single source pixel is copied directly; larger blocks are averaged with rounding,
            // as (sum + n/2) / n per channel. Either way the top byte of the result is 0.
            if (sx1 - sx0 == 1 && sy1 - sy0 == 1) {
                out[x] = image.Pixels[std::size_t(sy0) * std::size_t(image.Width) + std::size_t(sx0)] & 0xFFFFFFu;
                continue;
            }
            std::uint64_t r = 0, g = 0, b = 0;
            for (int sy = sy0; sy < sy1; ++sy) {
                const std::uint32_t* row = &image.Pixels[std::size_t(sy) * std::size_t(image.Width)];
                for (int sx = sx0; sx < sx1; ++sx) {
                    r += (row[sx] >> 16) & 255;
                    g += (row[sx] >> 8) & 255;
                    b += row[sx] & 255;
                }
            }
            const std::uint64_t n = std::uint64_t(sx1 - sx0) * std::uint64_t(sy1 - sy0);
            out[x] = std::uint32_t((r + n / 2) / n) << 16 | std::uint32_t((g + n / 2) / n) << 8 | std::uint32_t((b + n / 2) / n);
        }
    }
}

// The limiting side is chosen by comparing width × bh with height × bw, so no rounding affects the
// choice. The other side is then rounded and at least 1. For a 200×100 image in a 100×100 box,
// 20000 > 10000, so h = (10000 + 100) / 200 = 50. Centred, this gives (0, 25, 100, 75). Without
// enlarge, an image that fits keeps its own size. An empty image or box gives an empty rectangle
// at (x0, y0).
TPaintCanvas::Rect FitRect(int width, int height, int x0, int y0, int x1, int y1, bool enlarge) {
    const int bw = x1 - x0, bh = y1 - y0;
    if (width <= 0 || height <= 0 || bw <= 0 || bh <= 0) return {x0, y0, x0, y0};
    int w = bw, h = bh;
    // The side that limits: compare width/height with bw/bh without rounding.
    if (std::int64_t(width) * bh > std::int64_t(height) * bw)
        h = std::max(1, int((std::int64_t(height) * bw + width / 2) / width));
    else
        w = std::max(1, int((std::int64_t(width) * bh + height / 2) / height));
    if (!enlarge && width <= bw && height <= bh) {
        w = width;
        h = height;
    }
    const int left = x0 + (bw - w) / 2, top = y0 + (bh - h) / 2;
    return {left, top, left + w, top + h};
}

// Returns the rectangle drawn into, so callers know where the image landed.
TPaintCanvas::Rect TPaintCanvas::DrawFitted(const TPaintCanvas& image, int x0, int y0, int x1, int y1, bool enlarge) {
    const Rect r = FitRect(image.Width, image.Height, x0, y0, x1, y1, enlarge);
    StretchDraw(image, r.X0, r.Y0, r.X1, r.Y1);
    return r;
}

void TPaintBox::SetSize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    Changed().Emit();
}

void TPaintBox::Paint(TPaintCanvas& canvas) {
    // The canvas is resized, and so cleared, before every OnPaint call.
    canvas.Resize(width_, height_);
    if (OnPaint) OnPaint(canvas);
}

std::string ShortHint(const std::string& hint) {
    // Gives the text before the first "|", or the whole hint when it has none.
    auto bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

// "&&" becomes "&", and any other "&", including a trailing one, is dropped. For example, "&Save
// && Exit" gives "Save & Exit".
std::string StripAccelerator(const std::string& caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

} // namespace tess
