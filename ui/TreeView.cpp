/*
 * Answers queries over the nested TTreeItem list with one recursive depth-first search keyed on
 * each item's Data pointer; the same search also reports the parent's data and the depth. The
 * selection is kept only while its data is still in the tree. Drag and drop checks that both ends
 * exist before asking the form's OnDragOver.
 */
#include "ui/TreeView.h"

namespace tess {

namespace {

// Checks each item before its children, and the first match wins. parentData is the enclosing
// item's Data (nullptr at the top), and depth starts at 0.
const TTreeItem* FindIn(const std::vector<TTreeItem>& items, const void* data, const void** parent,
                        const void* parentData, int* level, int depth) {
    for (const TTreeItem& item : items) {
        if (item.Data == data) {
            if (parent) *parent = parentData;
            if (level) *level = depth;
            return &item;
        }
        if (const TTreeItem* found = FindIn(item.Items, data, parent, item.Data, level, depth + 1)) return found;
    }
    return nullptr;
}

// Pre-order: for A{B, C}, D the output is A, B, C, D.
void Collect(const std::vector<TTreeItem>& items, std::vector<const void*>& out) {
    for (const TTreeItem& item : items) {
        out.push_back(item.Data);
        Collect(item.Items, out);
    }
}

} // namespace

void TTreeView::SetItems(std::vector<TTreeItem> items) {
    // Checked against the new items before they replace the old ones.
    const bool lost = selected_ && !FindIn(items, selected_, nullptr, nullptr, nullptr, 0);
    if (!Assign(items_, items) && !lost) return;
    if (lost) {
        selected_ = nullptr;
        Changed().Emit();
        Fire(OnChange);
    }
}

const TTreeItem* TTreeView::Find(const void* data) const {
    // A null key returns nullptr without searching, so items whose Data is null are never found.
    return data ? FindIn(items_, data, nullptr, nullptr, nullptr, 0) : nullptr;
}

const void* TTreeView::ParentOf(const void* data) const {
    const void* parent = nullptr;
    if (data) FindIn(items_, data, &parent, nullptr, nullptr, 0);
    return parent;
}

int TTreeView::LevelOf(const void* data) const {
    int level = -1;
    if (data) FindIn(items_, data, nullptr, nullptr, &level, 0);
    return level;
}

std::vector<const void*> TTreeView::InOrder() const {
    std::vector<const void*> out;
    Collect(items_, out);
    return out;
}

void TTreeView::Select(const void* data) {
    // Unknown data selects nothing.
    if (data && !Find(data)) data = nullptr;
    if (Assign(selected_, data)) Fire(OnChange);
}

bool TTreeView::CanDrop(const void* dragged, const void* target) const {
    if (!Enabled() || !dragged || !target || !Find(dragged) || !Find(target)) return false;
    return OnDragOver && OnDragOver(dragged, target);
}

bool TTreeView::DragDrop(const void* dragged, const void* target) {
    // Returns true once CanDrop passes, even when OnDragDrop is unset.
    if (!CanDrop(dragged, target)) return false;
    if (OnDragDrop) OnDragDrop(dragged, target);
    return true;
}

} // namespace tess
