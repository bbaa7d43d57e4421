// A tree of captioned items with a selection, drag and drop between items and a pop-up menu.
// The form owns what the items stand for: every item carries a pointer to the form's own
// object (Data), by which the selection and the drops name it. The form replaces the whole
// item list after every change of its model; views show the new list and keep the selection.
#pragma once

#include "ui/Controls.h"
#include "ui/Menu.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tess {

struct TTreeItem {
    std::string Text;
    int ImageIndex = 0;
    const void* Data = nullptr; // what the item stands for; unique within the tree
    std::vector<TTreeItem> Items;
    bool operator==(const TTreeItem&) const = default;
};

class TTreeView : public TControl {
public:
    explicit TTreeView(std::string name) : TControl(TControlKind::TreeView, std::move(name)) {}

    const std::vector<TTreeItem>& Items() const { return items_; }
    // Replaces the items; the selection stays when its item is still in the tree, otherwise
    // nothing is selected (and OnChange runs).
    void SetItems(std::vector<TTreeItem> items);
    // The item standing for `data` (nullptr when there is none).
    const TTreeItem* Find(const void* data) const;
    // The item's parent's data (nullptr at the top level or when not found) and its depth
    // (0 at the top level, -1 when not found).
    const void* ParentOf(const void* data) const;
    int LevelOf(const void* data) const;
    // Every item's data, each followed by its subtree.
    std::vector<const void*> InOrder() const;

    // The selected item's data (nullptr: none). Selecting another item runs OnChange.
    const void* Selected() const { return selected_; }
    void Select(const void* data);
    TNotifyEvent OnChange;

    // Colours (0xRRGGBB) views mark the items of each image index with.
    std::vector<std::uint32_t> ImageColours;

    // Drag and drop: OnDragOver says whether `dragged` may be dropped on `target`; without
    // it nothing may. DragDrop asks OnDragOver, then runs OnDragDrop; true when dropped.
    std::function<bool(const void* dragged, const void* target)> OnDragOver;
    std::function<void(const void* dragged, const void* target)> OnDragDrop;
    bool CanDrop(const void* dragged, const void* target) const;
    bool DragDrop(const void* dragged, const void* target);

    // The menu a right click pops up (owned by the form). A right click selects the item
    // under the mouse first (nothing when it is on no item): ContextClick does that.
    TMenuItem* PopupMenu = nullptr;
    void ContextClick(const void* data) { Select(data); }

private:
    std::vector<TTreeItem> items_;
    const void* selected_ = nullptr;
};

} // namespace tess
