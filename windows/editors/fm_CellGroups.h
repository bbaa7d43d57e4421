// The cell groups window: splits the cell images into five groups that cells of the filling
// grid with the values 2..6 draw from. The groups are the main window's filling grid lists;
// every move writes through to them, and closing the window sets the grid's groups-defined
// flag when any group holds an image.
#pragma once

#include "ui/Form.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tess {

class TfmMainMosaic;

class TfmCellGroups : public TForm {
public:
    // Takes over the main window's "clear the cell groups" request (Remove All, Palette,
    // a saved list), after whatever was asked before.
    explicit TfmCellGroups(TfmMainMosaic& main);

    static constexpr int kGroups = 5;
    TListBox ListBoxD{"ListBoxD"}; // the cell images not (yet) moved
    TListBox ListBox1{"ListBox1"};
    TListBox ListBox2{"ListBox2"};
    TListBox ListBox3{"ListBox3"};
    TListBox ListBox4{"ListBox4"};
    TListBox ListBox5{"ListBox5"};
    TButton bToGroup{"bToGroup"};         // ">"
    TButton bToList{"bToList"};           // "<"
    TButton bGroupToList{"bGroupToList"}; // "<<"
    TButton bAllToList{"bAllToList"};     // "<<<"
    TButton bOK{"bOK"};
    TButton bCancel{"bCancel"};
    TCheckBox cbPreview{"cbPreview"};
    TCheckBox cbDeleteFromList{"cbDeleteFromList"};
    TLabel lHint{"lHint"};
    TPaintBox pbPreview{"pbPreview"};

    TListBox& Group(int index) { return *groups_[std::size_t(index)]; }
    // The group of the active page, 0..4.
    int ActiveGroup();
    void SetActiveGroup(int index);

    // Several entries of a list may be selected; without a selection of its own a list's
    // selected entry is its ItemIndex.
    void Select(TListBox& list, std::vector<int> indices);
    std::vector<int> Selected(const TListBox& list) const;

    void MoveToGroup();
    void MoveToList();
    void MoveGroupToList();
    void MoveAllToList();
    void OK();
    void Cancel();
    // A key pressed in ListBoxD: the space key moves the selection to the active group.
    void ListKeyDown(const std::string& key);
    // Empties every group (and the grid's lists).
    void ClearGroups();
    // Shows the picture in the preview when "Preview" is checked and the file exists.
    void ShowPreview(const std::string& path);
    const std::string& PreviewFile() const { return previewFile_; }

    // Run after the window closed (the grid editor enables its group buttons).
    std::function<void()> OnGroupsChanged;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void StoreGroups();
    void Remove(TListBox& list, const std::vector<int>& indices);

    TfmMainMosaic& main_;
    std::array<TListBox*, kGroups> groups_{&ListBox1, &ListBox2, &ListBox3, &ListBox4, &ListBox5};
    std::vector<std::pair<const TListBox*, std::vector<int>>> selections_;
    std::string previewFile_;
    TPaintCanvas preview_;
};

} // namespace tess
