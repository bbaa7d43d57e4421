#include "ui/Controls.h"
#include "base/Text.h"

#include <algorithm>

namespace tess {

void TItemsControl::SetItems(const std::vector<std::string>& items) {
    if (items == items_) return;
    items_ = items;
    const bool indexLost = itemIndex_ >= int(items_.size());
    if (indexLost) itemIndex_ = -1;
    Changed().Emit();
    if (indexLost) ItemIndexChanged();
}

void TItemsControl::SetItemIndex(int index) {
    if (index < 0 || index >= int(items_.size())) index = -1;
    if (Assign(itemIndex_, index)) ItemIndexChanged();
}

std::string TItemsControl::SelectedText() const {
    return itemIndex_ >= 0 ? items_[std::size_t(itemIndex_)] : std::string();
}

std::string TComboBox::Text() const {
    return ItemIndex() >= 0 ? SelectedText() : typed_;
}

void TComboBox::SetText(const std::string& v) {
    const auto& items = Items();
    auto it = std::find(items.begin(), items.end(), v);
    if (it != items.end()) {
        typed_.clear();
        SetItemIndex(int(it - items.begin()));
        return;
    }
    if (!editable_) return;
    const bool wasItem = ItemIndex() >= 0;
    if (!wasItem && typed_ == v) return;
    typed_ = v;
    if (wasItem) {
        SetItemIndex(-1); // raises Changed and OnChange
    } else {
        Changed().Emit();
        Fire(OnChange);
    }
}

void TComboBox::ItemIndexChanged() {
    if (ItemIndex() >= 0) typed_.clear();
    Fire(OnChange);
}

std::string TMemo::Text() const {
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

void TRangeControl::SetMin(int v) { SetRange(v, std::max(v, max_)); }
void TRangeControl::SetMax(int v) { SetRange(std::min(v, min_), v); }

void TRangeControl::SetRange(int min, int max) {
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
    if (Assign(position_, std::clamp(v, min_, max_))) Fire(OnChange);
}

void TSpeedButton::SetDown(bool v) {
    if (Assign(down_, v) && v) wentDown_.Emit();
}

void TSpeedButton::Click() {
    if (!Enabled() || !Visible()) return;
    if (groupIndex_ > 0) SetDown(true);
    Fire(OnClick);
}

void TPageControl::AddPage(const std::string& caption) {
    if (PageIndexOf(caption) >= 0) return;
    pages_.push_back(caption);
    if (active_ < 0) active_ = 0;
    Changed().Emit();
}

int TPageControl::PageIndexOf(const std::string& caption) const {
    auto it = std::find(pages_.begin(), pages_.end(), caption);
    return it == pages_.end() ? -1 : int(it - pages_.begin());
}

void TPageControl::SetActivePageIndex(int v) {
    if (v < 0 || v >= int(pages_.size())) return;
    if (Assign(active_, v)) Fire(OnChange);
}

void TPaintCanvas::Resize(int width, int height, std::uint32_t fill) {
    Width = std::max(0, width);
    Height = std::max(0, height);
    Pixels.assign(std::size_t(Width) * std::size_t(Height), fill);
}

void TPaintCanvas::Fill(std::uint32_t colour) { std::fill(Pixels.begin(), Pixels.end(), colour); }

void TPaintCanvas::FillRect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
    x0 = std::clamp(x0, 0, Width);
    x1 = std::clamp(x1, 0, Width);
    y0 = std::clamp(y0, 0, Height);
    y1 = std::clamp(y1, 0, Height);
    for (int y = y0; y < y1; ++y)
        std::fill_n(Pixels.begin() + std::ptrdiff_t(y) * Width + x0, std::max(0, x1 - x0), colour);
}

void TPaintCanvas::SetPixel(int x, int y, std::uint32_t colour) {
    if (x >= 0 && y >= 0 && x < Width && y < Height) Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)] = colour;
}

std::uint32_t TPaintCanvas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)];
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
    canvas.Resize(width_, height_);
    if (OnPaint) OnPaint(canvas);
}

std::string ShortHint(const std::string& hint) {
    auto bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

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
