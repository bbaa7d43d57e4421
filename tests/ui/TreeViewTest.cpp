// The tree view control: items, the selection across a rebuild, and drops asked of the form.
#include "ui/TreeView.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// a { b { c } }, d
struct Tree {
    // The four ints serve only as distinct addresses. Each item is known by a pointer to one of
    // them, which is what Find, ParentOf, Selected and the drag handlers compare.
    int a = 0, b = 0, c = 0, d = 0;
    TTreeView view{"tv"};
    // Each call builds a fresh vector, so two calls give equal but separate trees. Passing false
    // leaves b without its child c, which is how a rebuild that removes an item looks.
    std::vector<TTreeItem> Items(bool withC = true) {
        TTreeItem ic{"c", 2, &c, {}};
        TTreeItem ib{"b", 1, &b, {}};
        if (withC) ib.Items.push_back(ic);
        // Shape: a at level 0 holds b at level 1, which holds c at level 2, then d at level 0.
        // InOrder is expected to list them depth first as a, b, c, d.
        return {TTreeItem{"a", 0, &a, {ib}}, TTreeItem{"d", 0, &d, {}}};
    }
};

TEST(TreeView, FindsItemsTheirParentsAndLevels) {
    Tree t;
    t.view.SetItems(t.Items());
    EXPECT_EQ(t.view.Find(&t.c)->Text, "c");
    EXPECT_EQ(t.view.ParentOf(&t.c), &t.b);
    EXPECT_EQ(t.view.ParentOf(&t.a), nullptr);
    EXPECT_EQ(t.view.LevelOf(&t.c), 2);
    EXPECT_EQ(t.view.LevelOf(&t.d), 0);
    int other = 0;
    // A pointer never added to the tree gives -1 rather than a level.
    EXPECT_EQ(t.view.LevelOf(&other), -1);
    EXPECT_EQ(t.view.InOrder(), (std::vector<const void*>{&t.a, &t.b, &t.c, &t.d}));
}

TEST(TreeView, SelectionSurvivesARebuildUntilItsItemIsGone) {
    Tree t;
    int changes = 0;
    t.view.OnChange = [&] { ++changes; };
    t.view.SetItems(t.Items());
    t.view.Select(&t.c);
    EXPECT_EQ(t.view.Selected(), &t.c);
    EXPECT_EQ(changes, 1);
    t.view.SetItems(t.Items()); // the same tree again: nothing happens
    EXPECT_EQ(t.view.Selected(), &t.c);
    EXPECT_EQ(changes, 1);
    // Only the rebuild that drops c clears the selection and fires OnChange, taking the count from
    // 1 to 2.
    t.view.SetItems(t.Items(false)); // c removed
    EXPECT_EQ(t.view.Selected(), nullptr);
    EXPECT_EQ(changes, 2);
    int stranger = 0;
    t.view.Select(&stranger); // not in the tree: nothing selected
    EXPECT_EQ(t.view.Selected(), nullptr);
    EXPECT_EQ(changes, 2);
}

TEST(TreeView, DropsOnlyWhereTheFormAllows) {
    Tree t;
    t.view.SetItems(t.Items());
    std::vector<std::pair<const void*, const void*>> dropped;
    // Without OnDragOver the view refuses every drop, even the pair that the rule below allows.
    EXPECT_FALSE(t.view.DragDrop(&t.d, &t.a)); // no rule: nothing may be dropped
    t.view.OnDragOver = [&](const void* dragged, const void* target) { return dragged == &t.d && target == &t.a; };
    t.view.OnDragDrop = [&](const void* dragged, const void* target) { dropped.emplace_back(dragged, target); };
    struct Case {
        const void* dragged;
        const void* target;
        bool dropped;
    };
    int stranger = 0;
    // Of the four cases only d onto a passes the rule. The reversed pair, a target outside the
    // tree and a null dragged item are all refused, and CanDrop must agree with DragDrop each
    // time.
    for (const Case& c : {Case{&t.d, &t.a, true}, Case{&t.a, &t.d, false}, Case{&t.d, &stranger, false},
                          Case{nullptr, &t.a, false}}) {
        EXPECT_EQ(t.view.CanDrop(c.dragged, c.target), c.dropped);
        EXPECT_EQ(t.view.DragDrop(c.dragged, c.target), c.dropped);
    }
    // Only the accepted case reached OnDragDrop, so exactly one pair is recorded.
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].first, &t.d);
    // A disabled view refuses even the pair the rule allows.
    t.view.SetEnabled(false);
    EXPECT_FALSE(t.view.DragDrop(&t.d, &t.a));
}

} // namespace
} // namespace tess
