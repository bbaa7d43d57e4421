/*
 * A modal window that sorts the main window's cell image files between an unassigned list and one
 * list per group, each group on its own page. The active page is the active group. Every move
 * writes all group lists back into the main window's filling grid at once. Closing the window
 * stores them again, recomputes which groups are defined and calls OnGroupsChanged, and showing it
 * reloads both sides from the main window. A selection of several items is kept in selections_
 * beside each list box's single item index. Cancel empties every group and relists all the cell
 * images.
 */
#include "windows/editors/fm_CellGroups.h"

#include "windows/PaintBitmap.h"

#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"
#include "windows/main/fm_MainMosaic.h"
#include "base/Paths.h"

#include <algorithm>
#include <sys/stat.h>

namespace tess {

TfmCellGroups::TfmCellGroups(TfmMainMosaic& main) : TForm("fmCellGroups"), main_(main) {
    SetCaption("Cell Groups");
    Modal = true;
    auto place = [this](TControl& c, const std::string& caption, TPlacement at, const std::string& hint = {}) {
        c.SetCaption(caption);
        c.SetHint(hint);
        Add(c, at);
    };
    place(ListBoxD, "Cell images", {"", "Cell images"});
    place(bToGroup, ">", {"", "Move", 0}, "Move selected to active group");
    place(bToList, "<", {"", "Move", 0}, "Move selected to cell image list");
    place(bGroupToList, "<<", {"", "Move", 0}, "Move all images from group");
    place(bAllToList, "<<<", {"", "Move", 0}, "Move all images to cell image list");
    for (int g = 0; g < kGroups; ++g) place(Group(g), "", {"Group " + std::to_string(g + 1), ""});
    place(cbPreview, "Preview", {"", "Options", 1});
    place(cbDeleteFromList, "Delete from list when copy to group", {"", "Options", 1});
    place(pbPreview, "", {"", "Preview"});
    place(lHint, "Use arrows up and down to change cell image and space key to move to active group", {"", ""});
    place(bOK, "OK", {"", "", 2});
    place(bCancel, "Cancel", {"", "", 2});
    bOK.Default = true;
    cbPreview.SetChecked(true);
    cbDeleteFromList.SetChecked(true);
    pbPreview.SetSize(200, 200);
    // The lists take the room the window has.
    for (TListBox* list : {&ListBoxD, &ListBox1, &ListBox2, &ListBox3, &ListBox4, &ListBox5}) list->Grow = TGrow::Both;
    // The preview box stays hidden until a readable picture has been chosen.
    pbPreview.SetVisible(false);

    bToGroup.OnClick = [this] { MoveToGroup(); };
    bToList.OnClick = [this] { MoveToList(); };
    bGroupToList.OnClick = [this] { MoveGroupToList(); };
    bAllToList.OnClick = [this] { MoveAllToList(); };
    bOK.OnClick = [this] { OK(); };
    bCancel.OnClick = [this] { Cancel(); };
    cbPreview.OnClick = [this] {
        if (!cbPreview.Checked()) ShowPreview({});
    };
    for (TListBox* list : {&ListBoxD, &ListBox1, &ListBox2, &ListBox3, &ListBox4, &ListBox5})
        list->OnClick = [this, list] { ShowPreview(list->SelectedText()); };
    pbPreview.OnPaint = [this](TPaintCanvas& canvas) {
        if (preview_.Width > 0) canvas.DrawFitted(preview_, 0, 0, canvas.Width, canvas.Height);
    };

    // This chains onto the main window's clear-groups hook, so clearing there also empties this
    // window's lists. The handler set before runs first.
    auto before = std::move(main_.OnClearCellGroups);
    main_.OnClearCellGroups = [this, before] {
        if (before) before();
        ClearGroups();
    };
}

int TfmCellGroups::ActiveGroup() {
    const int page = Pages().ActivePageIndex();
    // The active page picks the group. Clamping turns an index below 0 into group 0, and one past
    // the groups into the last group.
    return std::clamp(page, 0, kGroups - 1);
}

void TfmCellGroups::SetActiveGroup(int index) { Pages().SetActivePageIndex(std::clamp(index, 0, kGroups - 1)); }

void TfmCellGroups::Select(TListBox& list, std::vector<int> indices) {
    // Indices are sorted, duplicates are removed and out-of-range indices are dropped. The list
    // box keeps the first as its item index, and only a selection of two or more is stored.
    // Example: {3, 1, 3, 9} on a 5-item list leaves {1, 3}, so item 1 is selected and {1, 3} is
    // stored.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    std::erase_if(indices, [&](int i) { return i < 0 || i >= list.Count(); });
    std::erase_if(selections_, [&](const auto& s) { return s.first == &list; });
    list.SetItemIndex(indices.empty() ? -1 : indices.front());
    if (indices.size() > 1) selections_.emplace_back(&list, std::move(indices));
}

std::vector<int> TfmCellGroups::Selected(const TListBox& list) const {
    // A stored selection is used only while all its indices are still inside the list. Otherwise
    // the list's own item index is used, or nothing.
    for (const auto& [l, indices] : selections_)
        if (l == &list && std::all_of(indices.begin(), indices.end(), [&](int i) { return i < list.Count(); }))
            return indices;
    if (list.ItemIndex() >= 0) return {list.ItemIndex()};
    return {};
}

void TfmCellGroups::Remove(TListBox& list, const std::vector<int>& indices) {
    std::vector<std::string> items = list.Items();
    // Items are erased from the back so the earlier indices stay valid, which needs ascending
    // indices, as Selected returns them.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) items.erase(items.begin() + *it);
    std::erase_if(selections_, [&](const auto& s) { return s.first == &list; });
    list.SetItems(items);
    // The selection stays where the first removed entry was, or moves to the last entry.
    list.SetItemIndex(items.empty() ? -1 : std::min(indices.front(), int(items.size()) - 1));
}

void TfmCellGroups::MoveToGroup() {
    const std::vector<int> chosen = Selected(ListBoxD);
    if (chosen.empty()) return;
    TListBox& group = Group(ActiveGroup());
    std::vector<std::string> items = group.Items();
    // Chosen images are added to the active group in list order. With the delete box unticked they
    // also stay in the main list.
    for (int i : chosen) items.push_back(ListBoxD.Items()[std::size_t(i)]);
    group.SetItems(items);
    if (cbDeleteFromList.Checked()) Remove(ListBoxD, chosen);
    StoreGroups();
}

void TfmCellGroups::MoveToList() {
    TListBox& group = Group(ActiveGroup());
    const std::vector<int> chosen = Selected(group);
    if (chosen.empty()) return;
    std::vector<std::string> items = ListBoxD.Items();
    // Images return to the end of the main list, not to their old places.
    for (int i : chosen) items.push_back(group.Items()[std::size_t(i)]);
    ListBoxD.SetItems(items);
    Remove(group, chosen);
    StoreGroups();
}

void TfmCellGroups::MoveGroupToList() {
    TListBox& group = Group(ActiveGroup());
    std::vector<std::string> items = ListBoxD.Items();
    items.insert(items.end(), group.Items().begin(), group.Items().end());
    ListBoxD.SetItems(items);
    // The whole group is emptied, whatever was selected in it.
    group.SetItems({});
    StoreGroups();
}

void TfmCellGroups::MoveAllToList() {
    // The main list is refilled from the main window's cell images, which also brings back images
    // removed while moving them to groups.
    ListBoxD.SetItems(main_.CellImageFiles());
    ClearGroups();
}

void TfmCellGroups::OK() { Close(); }

void TfmCellGroups::Cancel() {
    // Cancel leaves no groups: every image is back in the list, and the emptied groups are stored.
    MoveAllToList();
    Close();
}

void TfmCellGroups::ListKeyDown(const std::string& key) {
    // Either spelling of the space key moves the main list's selection to the active group.
    if (key == "Space" || key == " ") MoveToGroup();
}

void TfmCellGroups::ClearGroups() {
    for (TListBox* g : groups_) g->SetItems({});
    selections_.clear();
    StoreGroups();
    // After the empty lists are stored, the filling grid recomputes which groups are defined.
    main_.FillingGrid.RecomputeGroupsDefined();
}

void TfmCellGroups::StoreGroups() {
    for (int g = 0; g < kGroups; ++g) main_.FillingGrid.GroupLists[std::size_t(g)] = Group(g).Items();
}

void TfmCellGroups::ShowPreview(const std::string& path) {
    // The preview is cleared first. A missing, unreadable or empty picture, or an unticked box,
    // therefore hides the preview box.
    preview_ = {};
    previewFile_.clear();
    if (cbPreview.Checked() && IsRegularFile(path)) {
        TFastDIB picture;
        if (TryReadImage(path, picture) && picture.Width() > 0 && picture.Height() > 0) {
            preview_ = CanvasOfBitmap(picture);
            previewFile_ = path;
        }
    }
    pbPreview.SetVisible(!previewFile_.empty());
    pbPreview.Invalidate();
}

void TfmCellGroups::FormShow() {
    ListBoxD.SetItems(main_.CellImageFiles());
    // Groups are reloaded from the filling grid, while the main list shows every cell image,
    // including those already in a group.
    for (int g = 0; g < kGroups; ++g) Group(g).SetItems(main_.FillingGrid.GroupLists[std::size_t(g)]);
    // Stored indices belonged to the old list contents.
    selections_.clear();
}

void TfmCellGroups::FormClose() {
    // The groups are stored and recomputed again before OnGroupsChanged is called.
    StoreGroups();
    main_.FillingGrid.RecomputeGroupsDefined();
    if (OnGroupsChanged) OnGroupsChanged();
}

} // namespace tess
