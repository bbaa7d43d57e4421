/*
 * Edits a pattern definition the way an editing form drives it: it tracks one selected node, the
 * image and offsets shown for it, and the file it was last saved to. Add, delete, reorder and
 * drag-and-drop operate on the Definition tree through the sibling helpers, and each add selects
 * the node it created. Offset and image setters write straight into the selected pattern's image
 * block, so the tree is always what Save writes. Load replaces the whole definition only when the
 * file was usable.
 */
#include "patterns/PatternEditor.h"

#include "base/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tess {

namespace {

bool IsGroup(const TPatternNode& n) { return n.Kind() == pkLineGroup || n.Kind() == pkPatternGroup; }

// Digits only, as the edit fields accept; anything else is dropped.
std::string DigitsOf(std::string_view text) {
    std::string d;
    for (char c : text)
        if (c >= '0' && c <= '9') d.push_back(c);
    return d;
}

// A decimal number capped to [0, cap]; empty gives 0.
int CappedNumber(std::string_view text, int cap) {
    const std::string d = DigitsOf(text);
    if (d.empty()) return 0;
    // Digits too many for any number are beyond the cap too.
    const auto v = ParseDigits<long long>(d);
    return v ? int(std::min<long long>(*v, cap)) : cap;
}

} // namespace

int TPatternEditor::Offset(TOffsetField f) const { return offsets_[int(f)]; }

void TPatternEditor::New() {
    Definition.Clear();
    selected_ = nullptr;
    currentImage_.Clear();
    imagePanelVisible_ = false;
}

void TPatternEditor::ShowPattern(const TPatternNode& node) {
    currentImage_ = DecodePatternImage(node);
    if (node.Image) {
        const TPatternImageBlock& b = *node.Image;
        // Stored offsets are whole numbers on the 0..200 scale.
        offsets_[0] = int(std::clamp(b.OffsetX, 0.0, 200.0));
        offsets_[1] = int(std::clamp(b.OffsetY, 0.0, 200.0));
        offsets_[2] = int(std::clamp(b.OffsetXE, 0.0, 200.0));
        offsets_[3] = int(std::clamp(b.OffsetYE, 0.0, 200.0));
    }
    imagePanelVisible_ = true;
}

void TPatternEditor::Select(TPatternNode* node) {
    selected_ = node;
    if (node && node->Kind() == pkPattern) {
        ShowPattern(*node);
    } else {
        // The previous image stays in currentImage_; only the panel is hidden.
        imagePanelVisible_ = false;
    }
}

TPatternMenu TPatternEditor::Menu() const {
    TPatternMenu m;
    m.Delete = selected_ != nullptr;
    switch (PageKind()) {
    // With -1 only a line group may be added, since every other kind needs an owner.
    case -1: m.AddLineGroup = true; break;
    case pkLineGroup: m.AddLineGroup = m.AddLine = true; break;
    case pkLine: m.AddLine = m.AddPatternGroup = true; break;
    case pkPatternGroup: m.AddPatternGroup = m.AddPattern = true; break;
    case pkPattern: m.AddPattern = true; break;
    default: break;
    }
    return m;
}

// Append always adds at the end of the list and selects the new node, so a newly added pattern
// shows its empty image at once.
TPatternNode* TPatternEditor::Append(std::unique_ptr<TPatternNode> node, TPatternNode* parent) {
    node->Parent = parent;
    TPatternNode* raw = node.get();
    (parent ? parent->Children : Definition.Roots).push_back(std::move(node));
    Select(raw);
    return raw;
}

TPatternNode* TPatternEditor::InsertAfterLastSibling(std::unique_ptr<TPatternNode> node, const TPatternNode& sibling) {
    // The new node goes at the end of the sibling's list, not directly after the sibling.
    return Append(std::move(node), sibling.Parent);
}

TPatternNode* TPatternEditor::AddLineGroup() {
    if (!Menu().AddLineGroup) return nullptr;
    return Append(MakePatternNode(pkLineGroup), nullptr);
}

TPatternNode* TPatternEditor::AddLine() {
    if (!Menu().AddLine) return nullptr;
    // Menu allows AddLine only on a line-group or line page, so the node is used as the owner or
    // as a sibling.
    if (selected_->Kind() == pkLineGroup) return Append(MakePatternNode(pkLine), selected_);
    return InsertAfterLastSibling(MakePatternNode(pkLine), *selected_);
}

TPatternNode* TPatternEditor::AddPatternGroup() {
    if (!Menu().AddPatternGroup) return nullptr;
    if (selected_->Kind() == pkLine) return Append(MakePatternNode(pkPatternGroup), selected_);
    return InsertAfterLastSibling(MakePatternNode(pkPatternGroup), *selected_);
}

TPatternNode* TPatternEditor::AddPattern() {
    if (!Menu().AddPattern) return nullptr;
    if (selected_->Kind() == pkPatternGroup) return Append(MakePatternNode(pkPattern), selected_);
    currentImage_.Clear();
    return InsertAfterLastSibling(MakePatternNode(pkPattern), *selected_);
}

bool TPatternEditor::Delete() {
    if (!selected_) return false;
    auto& list = SiblingsOf(Definition, *selected_);
    const int i = IndexAmongSiblings(Definition, *selected_);
    // Selection is cleared before erasing because erasing destroys the node and its whole subtree,
    // which would leave selected_ dangling.
    selected_ = nullptr;
    imagePanelVisible_ = false;
    currentImage_.Clear();
    if (i < 0) return false;
    list.erase(list.begin() + i);
    return true;
}

void TPatternEditor::Rename(TPatternNode& node, std::string_view name) { node.Record.Name = CutPatternName(name); }

void TPatternEditor::SetRepeatCount(TPatternNode& node, int count) { node.Record.RepeatCount = count; }

int TPatternEditor::RepeatCountFromText(std::string_view text) {
    return CappedNumber(text, 2147483647);
}

bool TPatternEditor::SetRandom(TPatternNode& node, bool random) {
    if (!IsGroup(node)) return false;
    node.Record.Random = random ? 1 : 0;
    return true;
}

bool TPatternEditor::SetUseAs(TPatternNode& node, int useAs) {
    if (!IsGroup(node) || useAs < uaFirst || useAs > uaLast) return false;
    node.Record.UseAs = std::uint8_t(useAs);
    // First and Last move the group within its own sibling list (to the front or the end); Middle
    // leaves it in place.
    if (useAs == uaMiddle) return true;
    auto& list = SiblingsOf(Definition, node);
    const int i = IndexAmongSiblings(Definition, node);
    std::unique_ptr<TPatternNode> own = std::move(list[std::size_t(i)]);
    list.erase(list.begin() + i);
    if (useAs == uaFirst) list.insert(list.begin(), std::move(own));
    else list.push_back(std::move(own));
    // A repeat count of 0 becomes 1 for a First or Last group.
    if (node.Record.RepeatCount == 0) node.Record.RepeatCount = 1;
    return true;
}

bool TPatternEditor::IsInSubtree(const TPatternNode& node, const TPatternNode& root) const {
    for (const TPatternNode* p = &node; p; p = p->Parent)
        if (p == &root) return true;
    return false;
}

bool TPatternEditor::CanDrop(const TPatternNode& dragged, const TPatternNode& target) const {
    // A node may not be dropped onto itself or onto one of its own descendants, which would detach
    // the subtree from the tree.
    if (&dragged == &target || IsInSubtree(target, dragged)) return false;
    // Same kind: the node goes just before the target; target one level higher: the node becomes
    // its last child. Dropping a line on a pattern is refused.
    return target.Kind() == dragged.Kind() || target.Kind() == dragged.Kind() - 1;
}

bool TPatternEditor::Drop(TPatternNode& dragged, TPatternNode& target) {
    if (!CanDrop(dragged, target)) return false;
    auto& from = SiblingsOf(Definition, dragged);
    const int i = IndexAmongSiblings(Definition, dragged);
    std::unique_ptr<TPatternNode> own = std::move(from[std::size_t(i)]);
    // Removal happens before the target's index is looked up, so j is correct even when both nodes
    // share one list.
    from.erase(from.begin() + i);
    if (target.Kind() == dragged.Kind()) {
        auto& to = SiblingsOf(Definition, target);
        const int j = IndexAmongSiblings(Definition, target);
        own->Parent = target.Parent;
        to.insert(to.begin() + j, std::move(own));
    } else {
        own->Parent = &target;
        target.Children.push_back(std::move(own));
    }
    return true;
}

void TPatternEditor::SetOffset(TOffsetField field, int value) {
    // The clamped value is kept for the fields even without a selected pattern, and is used by a
    // later SetPatternImage.
    value = std::clamp(value, 0, 200);
    offsets_[int(field)] = value;
    if (!selected_ || selected_->Kind() != pkPattern) return;
    // A pattern without an image block gets one with the start offsets; only the edited field is
    // changed.
    if (!selected_->Image) selected_->Image.emplace();
    TPatternImageBlock& b = *selected_->Image;
    switch (field) {
    case TOffsetField::X: b.OffsetX = value; break;
    case TOffsetField::Y: b.OffsetY = value; break;
    case TOffsetField::XE: b.OffsetXE = value; break;
    case TOffsetField::YE: b.OffsetYE = value; break;
    }
}

int TPatternEditor::OffsetFromText(std::string_view text) { return CappedNumber(text, 200); }

int TPatternEditor::MultiplicatorFromText(std::string_view text) {
    std::size_t a = 0, b = text.size();
    while (a < b && text[a] == ' ') ++a;
    while (b > a && text[b - 1] == ' ') --b;
    // Spaces around the number are ignored, but anything else makes the whole text invalid and
    // gives 1: " 7 " gives 7, "7x" gives 1. Zero and negatives pass through here.
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data() + a, text.data() + b, v);
    if (ec != std::errc() || end != text.data() + b) return 1;
    return v;
}

TPatternImageResult TPatternEditor::SetPatternImage(TFastDIB image) {
    if (!selected_ || selected_->Kind() != pkPattern) return {false, {}};
    const std::size_t bytes = image.Size();
    const int bpp = image.Bpp();
    // A 1-bit image must also fit the smaller block that 1-bit patterns are stored in.
    if (image.Empty() || bytes > kPatternAreaMulti || (bpp == 1 && bytes > kPatternArea1Bit)) {
        currentImage_.Clear();
        return {false, kImageTooLarge};
    }
    // When entry 0 is white, the palette is rewritten to black then white, with entries 2 to 254
    // zeroed; entry 255 is left as it was.
    if (bpp <= 8 && image.Palette[0] == 0xFFFFFF) {
        image.Palette[0] = 0;
        image.Palette[1] = 0xFFFFFF;
        for (int i = 2; i <= 254; ++i) image.Palette[std::size_t(i)] = 0;
    }
    TPatternRecord& r = selected_->Record;
    TPatternImageBlock b;
    b.Width = image.Width();
    b.Height = image.Height();
    b.OffsetX = offsets_[0];
    b.OffsetY = offsets_[1];
    b.OffsetXE = offsets_[2];
    b.OffsetYE = offsets_[3];
    b.Pixels.assign(image.Bits(), image.Bits() + bytes);
    if (bpp == 1) {
        r.Format = 1;
        r.BitsPerPixel = 0;
        b.DataSize = std::uint32_t(bytes);
    } else {
        r.Format = 2;
        r.BitsPerPixel = std::uint32_t(bpp);
        // The depth is folded into the stored size: 4 bpp with 5,000 bytes stores 40,005,000,
        // which the decoder checks against format 2.
        b.DataSize = std::uint32_t(bytes) + std::uint32_t(bpp) * kPatternBppFactor;
    }
    selected_->Image = std::move(b);
    currentImage_ = std::move(image);
    imagePanelVisible_ = true;
    return {true, {}};
}

bool TPatternEditor::Save(const std::string& path, std::string* error, std::uint32_t key) {
    if (!SavePatternFile(path, Definition, error, key)) return false;
    // Both names change only after a successful write, so a failed save keeps the earlier target
    // for SaveToLastName.
    saveFile_ = path;
    resultFile_ = path;
    return true;
}

bool TPatternEditor::SaveToLastName(std::string* error, std::uint32_t key) {
    if (saveFile_.empty()) return false;
    return Save(saveFile_, error, key);
}

TPatternReadResult TPatternEditor::Load(const std::string& path, std::uint32_t key) {
    TPatternDefinition loaded;
    TPatternReadResult r = LoadPatternFile(path, loaded, key);
    if (!r.Usable()) return r;
    New();
    Definition = std::move(loaded);
    // A loaded file is not a save target: SaveToLastName fails until Save has been given a path. A
    // truncated file still loads, with the nodes before the cut.
    saveFile_.clear();
    resultFile_ = path;
    return r;
}

} // namespace tess
