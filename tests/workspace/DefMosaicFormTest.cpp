// The pattern definition editor driven through its controls: the pop-up menu builds the tree,
// the page follows the node's kind, drags move nodes only where the kinds allow, the shape
// image and its offsets, and a saved definition loads back identical.
#include "TestHome.h"

#include "imaging/BmpCodec.h"
#include "windows/editors/fm_DefMosaic.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using test::TempHome;

struct Editor {
    TempHome home;
    TScriptedDialogs dialogs;
    TfmDefMosaic form{dialogs, home / "Pat/"};
    std::vector<std::string> shown, named;

    Editor() {
        std::filesystem::create_directories(home / "Pat");
        form.OnShowResult = [this](const std::string& f) { shown.push_back(f); };
        form.OnPatternFile = [this](const std::string& f) { named.push_back(f); };
        form.Show();
    }
    TPatternNode* Selected() { return form.Editor.Selected(); }
    // Adds a node through the pop-up menu with the given node selected in the tree.
    TPatternNode* AddVia(TMenuItem& item, TPatternNode* on, const std::string& name) {
        form.tvPatterns.Select(TfmDefMosaic::ItemOf(on));
        item.Click();
        form.eName.SetText(name);
        return Selected();
    }
    // The tree's captions, nested: "G1(L1(A(a1,a2)))".
    std::string Shape() const { return Shape(form.tvPatterns.Items()); }
    static std::string Shape(const std::vector<TTreeItem>& items) {
        std::string s;
        for (const TTreeItem& i : items) {
            if (!s.empty()) s += ",";
            s += i.Text;
            if (!i.Items.empty()) s += "(" + Shape(i.Items) + ")";
        }
        return s;
    }
};

// G1 { L1 { A { a1, a2 }, B { b1 } }, L2 }, G2
struct Built : Editor {
    TPatternNode *g1, *l1, *pa, *a1, *a2, *pb, *b1, *l2, *g2;
    Built() {
        g1 = AddVia(form.miAddLineGroup, nullptr, "G1");
        l1 = AddVia(form.miAddLine, g1, "L1");
        pa = AddVia(form.miAddPatternGroup, l1, "A");
        a1 = AddVia(form.miAddPattern, pa, "a1");
        a2 = AddVia(form.miAddPattern, a1, "a2");
        pb = AddVia(form.miAddPatternGroup, pa, "B");
        b1 = AddVia(form.miAddPattern, pb, "b1");
        l2 = AddVia(form.miAddLine, l1, "L2");
        g2 = AddVia(form.miAddLineGroup, nullptr, "G2");
    }
};

TFastDIB Shape(int w, int h) {
    TFastDIB img(w, h, 1);
    img.SetBWPalette();
    img.Fill(0xFFFFFF);
    for (int y = h / 4; y < h * 3 / 4; ++y)
        for (int x = w / 4; x < w * 3 / 4; ++x) img.SetPixel(y, x, 0);
    return img;
}

TEST(DefMosaicForm, ThePopUpMenuBuildsTheTreeAndThePageFollowsTheKind) {
    Built e;
    EXPECT_EQ(e.form.Caption(), "Mosaic pattern definition");
    EXPECT_EQ(e.Shape(), "G1(L1(A(a1,a2),B(b1)),L2),G2");
    struct Case {
        TPatternNode* node;
        int page;
        bool lineGroup, line, patternGroup, pattern;
    };
    for (const Case& c : {Case{nullptr, -1, true, false, false, false}, Case{e.g1, 0, true, true, false, false},
                          Case{e.l1, 1, false, true, true, false}, Case{e.pa, 2, false, false, true, true},
                          Case{e.a1, 3, false, false, false, true}}) {
        e.form.tvPatterns.Select(TfmDefMosaic::ItemOf(c.node));
        EXPECT_EQ(e.form.Pages().Visible(), c.page >= 0);
        if (c.page >= 0) { EXPECT_EQ(e.form.Pages().ActivePageIndex(), c.page); }
        EXPECT_EQ(e.form.miAddLineGroup.Enabled(), c.lineGroup);
        EXPECT_EQ(e.form.miAddLine.Enabled(), c.line);
        EXPECT_EQ(e.form.miAddPatternGroup.Enabled(), c.patternGroup);
        EXPECT_EQ(e.form.miAddPattern.Enabled(), c.pattern);
        EXPECT_EQ(e.form.miDelete.Enabled(), c.node != nullptr);
        EXPECT_EQ(e.form.pbPattern.Visible(), c.page == 3);
    }
    // The user cannot turn to another page by hand.
    e.form.Pages().SetActivePageIndex(0);
    EXPECT_EQ(e.form.Pages().ActivePageIndex(), 3);
    // Delete removes the node with its subtree.
    e.form.tvPatterns.Select(TfmDefMosaic::ItemOf(e.l1));
    e.form.miDelete.Click();
    EXPECT_EQ(e.Shape(), "G1(L2),G2");
    EXPECT_EQ(e.form.tvPatterns.Selected(), nullptr);
}

TEST(DefMosaicForm, ADragMovesANodeOnlyWhereTheKindsAllow) {
    struct Case {
        const char* what;
        TPatternNode* Built::*dragged;
        TPatternNode* Built::*target;
        bool moved;
        const char* shape;
    };
    const char* unchanged = "G1(L1(A(a1,a2),B(b1)),L2),G2";
    const Case cases[] = {
        {"pattern on a pattern group: its last pattern", &Built::a1, &Built::pb, true, "G1(L1(A(a2),B(b1,a1)),L2),G2"},
        {"pattern on a pattern: before it", &Built::b1, &Built::a1, true, "G1(L1(A(b1,a1,a2),B),L2),G2"},
        {"pattern group on a line", &Built::pb, &Built::l2, true, "G1(L1(A(a1,a2)),L2(B(b1))),G2"},
        {"line group on a line group", &Built::g2, &Built::g1, true, "G2,G1(L1(A(a1,a2),B(b1)),L2)"},
        {"line on a line group", &Built::l2, &Built::g2, true, "G1(L1(A(a1,a2),B(b1))),G2(L2)"},
        {"pattern on a line", &Built::a1, &Built::l1, false, unchanged},
        {"pattern on a line group", &Built::a1, &Built::g2, false, unchanged},
        {"line on a pattern group", &Built::l1, &Built::pa, false, unchanged},
        {"pattern group on a pattern", &Built::pa, &Built::b1, false, unchanged},
        {"line group into its own line", &Built::g1, &Built::l1, false, unchanged},
        {"a node on itself", &Built::pa, &Built::pa, false, unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Built e;
        const void* dragged = TfmDefMosaic::ItemOf(e.*c.dragged);
        const void* target = TfmDefMosaic::ItemOf(e.*c.target);
        EXPECT_EQ(e.form.tvPatterns.CanDrop(dragged, target), c.moved);
        EXPECT_EQ(e.form.tvPatterns.DragDrop(dragged, target), c.moved);
        EXPECT_EQ(e.Shape(), c.shape);
        // The tree and the definition agree on parents.
        for (const void* item : e.form.tvPatterns.InOrder()) {
            const TPatternNode* node = e.form.NodeOf(item);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->Parent, e.form.NodeOf(e.form.tvPatterns.ParentOf(item)));
        }
    }
}

TEST(DefMosaicForm, EditsReachTheSelectedNode) {
    Built e;
    e.form.tvPatterns.Select(TfmDefMosaic::ItemOf(e.pa));
    e.form.eRepeat[2].SetText("1x2");
    EXPECT_EQ(e.form.eRepeat[2].Text(), "12"); // digits only
    EXPECT_EQ(e.pa->Record.RepeatCount, 12);
    e.form.eRepeat[2].SetText("");
    EXPECT_EQ(e.pa->Record.RepeatCount, 0);
    e.form.cbRandom[1].SetChecked(true);
    EXPECT_EQ(e.pa->Record.Random, 1);
    // "Last" moves the group to the end of its siblings and turns the repeat 0 into 1.
    e.form.rgUseAs[1].SetItemIndex(uaLast);
    EXPECT_EQ(e.Shape(), "G1(L1(B(b1),A(a1,a2)),L2),G2");
    EXPECT_EQ(e.pa->Record.RepeatCount, 1);
    EXPECT_EQ(e.form.eRepeat[2].Text(), "1");
    EXPECT_EQ(e.form.tvPatterns.Selected(), TfmDefMosaic::ItemOf(e.pa));
    // Selecting another node shows its values and leaves the first one alone.
    e.form.tvPatterns.Select(TfmDefMosaic::ItemOf(e.pb));
    EXPECT_EQ(e.form.eName.Text(), "B");
    EXPECT_EQ(e.form.eRepeat[2].Text(), "1");
    EXPECT_FALSE(e.form.cbRandom[1].Checked());
    EXPECT_EQ(e.form.rgUseAs[1].ItemIndex(), uaMiddle);
    EXPECT_EQ(e.pa->Record.Random, 1);
    // A long name is kept to 50 characters.
    e.form.eName.SetText(std::string(60, 'n'));
    EXPECT_EQ(e.pb->Name(), std::string(50, 'n'));
}

TEST(DefMosaicForm, TheShapeImageAndItsRedOffsetRectangle) {
    Built e;
    const std::string bmp = e.home / "shape.bmp";
    ASSERT_TRUE(SaveBmpFile(Shape(100, 80), bmp));
    e.form.tvPatterns.Select(TfmDefMosaic::ItemOf(e.a1));
    e.dialogs.PathAnswers.push_back(bmp);
    e.form.bLoadImg.Click();
    ASSERT_EQ(e.dialogs.Log.back().What, TScriptedDialogs::Kind::OpenFile);
    EXPECT_EQ(e.form.ePatWidth.Text(), "100");
    EXPECT_EQ(e.form.ePatHeight.Text(), "80");
    EXPECT_EQ(e.a1->Record.Format, 1);
    ASSERT_TRUE(e.a1->Image);
    EXPECT_EQ(e.a1->Image->Width, 100);

    // Offsets: digits only, capped at 200, stored at once; leaving an empty field shows 0.
    e.form.eOffsetX.SetText("5a0");
    EXPECT_EQ(e.form.eOffsetX.Text(), "50");
    EXPECT_EQ(e.a1->Image->OffsetX, 50);
    e.form.eOffsetXE.SetText("250");
    EXPECT_EQ(e.a1->Image->OffsetXE, 200);
    e.form.eOffsetXE.Exit();
    EXPECT_EQ(e.form.eOffsetXE.Text(), "200");
    e.form.eOffsetY.SetText("");
    EXPECT_EQ(e.a1->Image->OffsetY, 0);
    e.form.eOffsetY.Exit();
    EXPECT_EQ(e.form.eOffsetY.Text(), "0");
    e.form.eOffsetYE.SetText("100");

    // The image fills the box's width (100 x 80 in 260 x 260 → 260 x 208, centred); the red
    // rectangle spans the offsets on a 0..200 scale of it.
    const TfmDefMosaic::TBoxRect img = e.form.ImageRect();
    EXPECT_EQ(img.X1 - img.X0, 260);
    EXPECT_EQ(img.Y1 - img.Y0, 208);
    const TfmDefMosaic::TBoxRect r = e.form.OffsetRect();
    EXPECT_EQ(r.X0, img.X0 + 65);
    EXPECT_EQ(r.X1, img.X0 + 260);
    EXPECT_EQ(r.Y0, img.Y0);
    EXPECT_EQ(r.Y1, img.Y0 + 104);
    TPaintCanvas canvas;
    e.form.pbPattern.Paint(canvas);
    EXPECT_EQ(canvas.Pixel(r.X0, (r.Y0 + r.Y1) / 2), TfmDefMosaic::kOffsetColour);
    EXPECT_EQ(canvas.Pixel((r.X0 + r.X1) / 2, r.Y1), TfmDefMosaic::kOffsetColour);
    EXPECT_EQ(canvas.Pixel(img.X0 + 130, img.Y0 + 150), 0x000000u); // the shape's inside
    EXPECT_EQ(canvas.Pixel(img.X0 + 20, img.Y0 + 150), 0xFFFFFFu);

    // A picture too large for a pattern is refused with the program's message.
    const std::string large = e.home / "large.bmp";
    ASSERT_TRUE(SaveBmpFile(TFastDIB(900, 900, 24), large));
    e.dialogs.PathAnswers.push_back(large);
    e.form.pbPattern.OnMouseDown(TMouseButton::Left, 10, 10); // a click on the image loads too
    EXPECT_EQ(e.dialogs.Texts(TScriptedDialogs::Kind::Error).back(), TPatternEditor::kImageTooLarge);
    EXPECT_EQ(e.a1->Image->Width, 100); // the record stays as it was
}

TEST(DefMosaicForm, ASavedDefinitionLoadsBackIdentical) {
    Built e;
    const std::string bmp = e.home / "shape.bmp";
    ASSERT_TRUE(SaveBmpFile(Shape(64, 48), bmp));
    for (TPatternNode* p : {e.a1, e.b1}) {
        e.form.tvPatterns.Select(TfmDefMosaic::ItemOf(p));
        ASSERT_TRUE(e.form.LoadImageFile(bmp));
    }
    e.form.tvPatterns.Select(TfmDefMosaic::ItemOf(e.b1));
    e.form.eOffsetX.SetText("70");
    e.form.tvPatterns.Select(TfmDefMosaic::ItemOf(e.g1));
    e.form.eRepeat[0].SetText("3");
    e.form.eMultiX.SetText("3");
    e.form.eMultiY.SetText("2");
    e.form.cbStretchCellImages.SetChecked(true);

    const std::string file = e.home / "Pat/mine.mpd";
    e.dialogs.PathAnswers.push_back(file);
    e.form.miSave.Click();
    ASSERT_TRUE(test::Exists(file));
    EXPECT_EQ(e.named, std::vector<std::string>{file});
    const std::vector<std::uint8_t> saved = EncodePatternDefinition(e.form.Editor.Definition);

    Editor other;
    other.dialogs.PathAnswers.push_back(file);
    other.form.miLoad.Click();
    EXPECT_TRUE(other.dialogs.Texts(TScriptedDialogs::Kind::Error).empty());
    EXPECT_EQ(EncodePatternDefinition(other.form.Editor.Definition), saved);
    EXPECT_EQ(other.Shape(), "G1(L1(A(a1,a2),B(b1)),L2),G2");
    EXPECT_EQ(other.form.eMultiX.Text(), "3");
    EXPECT_EQ(other.form.eMultiY.Text(), "2");
    EXPECT_TRUE(other.form.cbStretchCellImages.Checked());
    // The loaded pattern shows its own image and offsets.
    const void* b1 = other.form.tvPatterns.InOrder()[6];
    other.form.tvPatterns.Select(b1);
    EXPECT_EQ(other.form.eName.Text(), "b1");
    EXPECT_EQ(other.form.eOffsetX.Text(), "70");
    EXPECT_EQ(other.form.ePatWidth.Text(), "64");

    // Saved again from the loaded editor, the file holds the same bytes.
    const std::string again = e.home / "Pat/again.mpd";
    ASSERT_TRUE(other.form.SaveFile(again));
    TPatternDefinition a, b;
    ASSERT_TRUE(LoadPatternFile(file, a).Ok());
    ASSERT_TRUE(LoadPatternFile(again, b).Ok());
    EXPECT_EQ(EncodePatternDefinition(a), EncodePatternDefinition(b));
}

TEST(DefMosaicForm, ACutFileKeepsTheNodesReadAndSaysSo) {
    Built e;
    const std::vector<std::uint8_t> whole = EncodePatternDefinition(e.form.Editor.Definition);
    // Cut inside the pattern block of "a2": the nodes before it stay.
    const std::string cut = e.home / "Pat/cut.mpd";
    const std::size_t keep = 4 * kPatternRecordSize + kPatternBlock1Bit + kPatternRecordSize + 100;
    test::WriteAll(cut, std::string(whole.begin(), whole.begin() + std::ptrdiff_t(keep)));
    Editor other;
    ASSERT_TRUE(other.form.LoadFile(cut));
    EXPECT_EQ(other.Shape(), "G1(L1(A(a1)))");
    ASSERT_EQ(other.dialogs.Texts(TScriptedDialogs::Kind::Error).size(), 1u);
    EXPECT_NE(other.dialogs.Texts(TScriptedDialogs::Kind::Error)[0].find("4 nodes were read"), std::string::npos);
    // A file that is no definition at all leaves the editor as it was.
    const std::string junk = e.home / "Pat/junk.mpd";
    test::WriteAll(junk, "not a pattern");
    EXPECT_FALSE(other.form.LoadFile(junk));
    EXPECT_EQ(other.dialogs.Texts(TScriptedDialogs::Kind::Error).size(), 2u);
    EXPECT_EQ(other.Shape(), "G1(L1(A(a1)))");
}

TEST(DefMosaicForm, ShowResultNamesTheLastFileAndNewClearsEverything) {
    Built e;
    // "Save && Show result" without a name asks for one; cancelled, nothing is shown.
    e.form.miSaveShowResult.Click();
    EXPECT_EQ(e.dialogs.Log.back().What, TScriptedDialogs::Kind::SaveFile);
    EXPECT_TRUE(e.shown.empty());
    const std::string file = e.home / "Pat/x.mpd";
    e.dialogs.PathAnswers.push_back(file);
    e.form.miSaveShowResult.Click();
    EXPECT_EQ(e.shown, std::vector<std::string>{file});
    // With a name it saves there without asking.
    const std::size_t asked = e.dialogs.Log.size();
    e.form.miSaveShowResult.Click();
    EXPECT_EQ(e.dialogs.Log.size(), asked);
    EXPECT_EQ(e.shown.size(), 2u);
    e.form.miShowResult.Click();
    EXPECT_EQ(e.shown.back(), file);

    e.form.eMultiX.SetText("4");
    e.form.miNew.Click();
    EXPECT_TRUE(e.form.tvPatterns.Items().empty());
    EXPECT_TRUE(e.form.Editor.Definition.Empty());
    EXPECT_EQ(e.form.eMultiX.Text(), "1");
    EXPECT_FALSE(e.form.Pages().Visible());
    // Closing the editor clears it too.
    e.AddVia(e.form.miAddLineGroup, nullptr, "G");
    e.form.Close();
    EXPECT_TRUE(e.form.Editor.Definition.Empty());
}

} // namespace
} // namespace tess
