// The cell groups window: moves between the cell image list and the five groups, the grid's
// group lists, clearing, and the preview.
#include "MainMosaicFixture.h"

#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "windows/editors/fm_CellGroups.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using Items = std::vector<std::string>;

struct GroupsFixture : test::MainMosaicFixture {
    TfmCellGroups groups{**this};
    GroupsFixture() {
        form->mFileImages.SetItems({"/a", "/b", "/c", "/d"});
        groups.Show();
    }
};

TEST(CellGroups, MovesBetweenListAndGroups) {
    GroupsFixture fx;
    TfmCellGroups& g = fx.groups;
    EXPECT_EQ(g.ListBoxD.Items(), (Items{"/a", "/b", "/c", "/d"}));
    g.SetActiveGroup(2);
    g.Select(g.ListBoxD, {1, 3});
    g.bToGroup.Click();
    EXPECT_EQ(g.ListBox3.Items(), (Items{"/b", "/d"}));
    EXPECT_EQ(g.ListBoxD.Items(), (Items{"/a", "/c"}));
    EXPECT_EQ(g.ListBoxD.ItemIndex(), 1) << "the old index, else the last";
    EXPECT_EQ(fx->FillingGrid.GroupLists[2], (Items{"/b", "/d"}));

    // Space in the list moves too; with "Delete from list" clear the image stays.
    g.cbDeleteFromList.SetChecked(false);
    g.SetActiveGroup(0);
    g.Select(g.ListBoxD, {0});
    g.ListKeyDown("Space");
    EXPECT_EQ(g.ListBox1.Items(), Items{"/a"});
    EXPECT_EQ(g.ListBoxD.Items(), (Items{"/a", "/c"}));

    // "<" gives selected entries back, "<<" the whole group.
    g.SetActiveGroup(2);
    g.Select(g.ListBox3, {0});
    g.bToList.Click();
    EXPECT_EQ(g.ListBox3.Items(), Items{"/d"});
    EXPECT_EQ(g.ListBoxD.Items(), (Items{"/a", "/c", "/b"}));
    g.bGroupToList.Click();
    EXPECT_TRUE(g.ListBox3.Items().empty());
    EXPECT_EQ(g.ListBoxD.Items(), (Items{"/a", "/c", "/b", "/d"}));

    // OK keeps the groups and marks them defined for the grid.
    int changed = 0;
    g.OnGroupsChanged = [&] { ++changed; };
    g.bOK.Click();
    EXPECT_FALSE(g.Visible());
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(fx->FillingGrid.GroupsDefined);
    EXPECT_EQ(fx->FillingGrid.GroupOf("/a"), 2);

    // Shown again: the groups keep their content, the list is the main window's again.
    g.Show();
    EXPECT_EQ(g.ListBox1.Items(), Items{"/a"});
    EXPECT_EQ(g.ListBoxD.Items(), (Items{"/a", "/b", "/c", "/d"}));
}

TEST(CellGroups, CancelAndRemoveAllEmptyTheGroups) {
    GroupsFixture fx;
    TfmCellGroups& g = fx.groups;
    g.Select(g.ListBoxD, {0});
    g.bToGroup.Click();
    g.bCancel.Click();
    EXPECT_TRUE(g.ListBox1.Items().empty());
    EXPECT_EQ(g.ListBoxD.Items(), (Items{"/a", "/b", "/c", "/d"}));
    EXPECT_FALSE(fx->FillingGrid.GroupsDefined);

    g.Show();
    g.SetActiveGroup(4);
    g.Select(g.ListBoxD, {2});
    g.bToGroup.Click();
    g.bOK.Click();
    ASSERT_EQ(fx->FillingGrid.GroupOf("/c"), 6);
    fx.dialogs.YesNoAnswers.push_back(true); // "Remove all ... from the list?"
    fx->bRemoveAll.Click();
    EXPECT_TRUE(g.ListBox5.Items().empty());
    EXPECT_FALSE(fx->FillingGrid.GroupsDefined) << "group cells fall back to ordinary filling";
    EXPECT_EQ(fx->FillingGrid.GroupOf("/c"), 0);
}

TEST(CellGroups, PreviewShowsExistingPicturesWhenChecked) {
    GroupsFixture fx;
    TfmCellGroups& g = fx.groups;
    const std::string pic = fx.home / "red.bmp";
    TFastDIB bmp(4, 2, 24);
    bmp.Fill(0xFF0000);
    ASSERT_TRUE(SaveBmpFile(bmp, pic));
    fx->mFileImages.SetItems({pic, fx.home / "gone.bmp"});
    g.bAllToList.Click();
    g.ListBoxD.SetItemIndex(0);
    EXPECT_TRUE(g.pbPreview.Visible());
    TPaintCanvas canvas;
    g.pbPreview.SetSize(40, 40);
    g.pbPreview.Paint(canvas);
    EXPECT_EQ(canvas.Pixel(20, 20), 0xFF0000u);
    EXPECT_EQ(canvas.Pixel(20, 2), 0xFFFFFFu) << "a wide picture is centred, aspect kept";
    g.ListBoxD.SetItemIndex(1);
    EXPECT_FALSE(g.pbPreview.Visible()) << "missing file";
    g.cbPreview.SetChecked(false);
    g.ListBoxD.SetItemIndex(0);
    EXPECT_FALSE(g.pbPreview.Visible());
}

} // namespace
} // namespace tess
