// TImageL: a list of measured images (cell images with their variants, source cells,
// priority-mask cells) and TImageLItem, one measured image.
//
// This is the part of the list the render driver works with: items, their names, the
// assignment and usage counters matching keeps in them. Measuring and the ".mem" cache
// build on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

struct TImageLItem {
    std::int32_t Index = 0;     // the list's item count when the item was added
    std::int32_t Assigned = -1; // source cell: the CellImages index matching chose; -1 = none
    std::int32_t UseCount = 0;  // cell image: how often matching used it
    std::int32_t Width = 0, Height = 0, Left = 0, Top = 0;
    std::uint32_t Average = 0;         // pixel colour
    std::uint32_t MeasuredAverage = 0; // Average before the colour space fix
    std::int32_t WorkA = -1;           // working values of matching and drawing
    std::int32_t WorkB = 0;
    std::uint8_t CharCode = 0;         // character of a text mosaic or ASCII art cell
    std::uint8_t WorkFlag = 0;
    std::uint8_t Group = 0;            // 0 none, 2..6 = cell groups 1..5
    std::uint16_t AspectPercent = 100;
    std::int32_t Variant = 0;
    std::vector<std::uint32_t> Samples; // signature: sample grid in column order, then levels
};

class TImageL {
public:
    int MosaicXCount = 3;
    int MosaicYCount = 3;
    bool Crop = false;
    int CropMode = 0;
    int CellHeight = 0;
    int CellWidth = 0;
    int ImageModification = 0;
    int CellModificationType = 0;

    int Count() const { return int(items_.size()); }
    TImageLItem* GetItem(int i) { return i >= 0 && i < Count() ? &items_[std::size_t(i)] : nullptr; }
    const TImageLItem* GetItem(int i) const { return i >= 0 && i < Count() ? &items_[std::size_t(i)] : nullptr; }
    const std::string& Name(int i) const { return names_.at(std::size_t(i)); }
    void SetName(int i, std::string name) {
        if (i >= 0 && i < Count()) names_[std::size_t(i)] = std::move(name);
    }

    // Appends an item under a name; its Index becomes the count before the call.
    TImageLItem& Append(std::string name, TImageLItem item = {}) {
        item.Index = Count();
        names_.push_back(std::move(name));
        items_.push_back(std::move(item));
        return items_.back();
    }
    void Clear() {
        items_.clear();
        names_.clear();
    }

private:
    std::vector<std::string> names_;
    std::vector<TImageLItem> items_;
};

} // namespace tess
