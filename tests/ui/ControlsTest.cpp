/*
 * Tests the control model. Each control raises its logic event (OnChange or OnClick) only when its
 * value really changes, while the Changed() signal that views listen to also fires for appearance
 * changes such as a hint. Item lists and ranges keep the index and position valid, and raise the
 * logic event when shrinking moves them. Forms make radio buttons and grouped speed buttons
 * exclude each other by group, collect pages, and show or close only once per real transition.
 * Menus, the scripted dialogs, the hint and caption helpers and the paint box's clipped canvas are
 * covered as well.
 */
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/Menu.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// Counts a control's logic event and its view notifications.
struct Counter {
    // Counted by the test's own OnChange handler.
    int events = 0;
    // Counted through the Changed() signal, which view updates listen to.
    int changed = 0;
    void Watch(TControl& c) { c.Changed().Connect([this] { ++changed; }); }
};

TEST(Controls, EditRaisesOnChangeOnlyForARealChange) {
    TEdit e("eCX");
    Counter n;
    n.Watch(e);
    e.OnChange = [&] { ++n.events; };
    e.SetText("80");
    // Setting the same text again is no change, so neither counter moves.
    e.SetText("80");
    EXPECT_EQ(e.Text(), "80");
    EXPECT_EQ(n.events, 1);
    EXPECT_EQ(n.changed, 1);
    // A hint has the form "short|long". ShortHint later returns the part before the bar.
    e.SetHint("Cells|Cells across");
    EXPECT_EQ(n.events, 1) << "appearance changes are not logic events";
    EXPECT_EQ(n.changed, 2);
}

TEST(Controls, LogicCanChainFromOneControlToAnother) {
    // "typing a unit in this edit switches that list"
    TEdit size("eSize");
    TComboBox unit("cbUnit");
    unit.SetItems({"px", "cm", "inch"});
    unit.SetItemIndex(0);
    // Setting unit's text inside this handler raises unit's own OnChange, so one edit chains into
    // the other control's event.
    size.OnChange = [&] {
        if (size.Text().ends_with("cm")) unit.SetText("cm");
    };
    int unitChanges = 0;
    unit.OnChange = [&] { ++unitChanges; };
    size.SetText("20cm");
    EXPECT_EQ(unit.ItemIndex(), 1);
    EXPECT_EQ(unitChanges, 1);
}

TEST(Controls, CheckBoxAndRadioGroupClickEvents) {
    TCheckBox cb("cbFastRender");
    int clicks = 0;
    cb.OnClick = [&] { ++clicks; };
    cb.SetChecked(true);
    // Setting the same state again does not click, so only true and then false count, giving 2.
    cb.SetChecked(true);
    cb.SetChecked(false);
    EXPECT_EQ(clicks, 2);

    TRadioGroup rg("rgTiffCompress");
    int rgClicks = 0;
    rg.OnClick = [&] { ++rgClicks; };
    rg.SetItems({"PackBits", "Zip (lossless)", "Jpeg", "None"});
    // Only this selection counts as a click; after SetItems the count is still 0, and this makes
    // it 1.
    rg.SetItemIndex(2);
    EXPECT_EQ(rg.SelectedText(), "Jpeg");
    EXPECT_EQ(rgClicks, 1);
}

TEST(Controls, ItemIndexOutsideTheListBecomesNone) {
    struct Case {
        std::vector<std::string> items;
        int set;
        int expected;
    };
    // Index 2 of two items, a negative index and any index into an empty list all become -1.
    const Case cases[] = {{{"a", "b"}, 1, 1}, {{"a", "b"}, 2, -1}, {{"a", "b"}, -5, -1}, {{}, 0, -1}};
    for (const Case& c : cases) {
        TListBox lb("lb");
        lb.SetItems(c.items);
        lb.SetItemIndex(c.set);
        EXPECT_EQ(lb.ItemIndex(), c.expected) << "set " << c.set;
    }
}

TEST(Controls, ShrinkingTheItemsDropsALostIndexWithAnEvent) {
    TComboBox cb("cbSeparator");
    cb.SetItems({",", ";", ":"});
    cb.SetItemIndex(2);
    int changes = 0;
    cb.OnChange = [&] { ++changes; };
    // Growing the list keeps index 2 without an event. Shrinking it to one item drops the index to
    // -1 and raises OnChange once.
    cb.SetItems({",", ";", ":", "TAB"});
    EXPECT_EQ(cb.ItemIndex(), 2);
    EXPECT_EQ(changes, 0);
    cb.SetItems({","});
    EXPECT_EQ(cb.ItemIndex(), -1);
    EXPECT_EQ(changes, 1);
}

TEST(Controls, ComboBoxTextChoosesItemsAndEditableBoxesKeepTypedText) {
    TComboBox list("cbList");
    list.SetItems({"100 DPI", "300 DPI"});
    list.SetText("300 DPI");
    EXPECT_EQ(list.ItemIndex(), 1);
    // A non-editable box ignores text that is not one of its items.
    list.SetText("72 DPI");
    EXPECT_EQ(list.Text(), "300 DPI") << "a drop-down list takes only its items";

    TComboBox edit("cbEdit");
    edit.SetEditable(true);
    edit.SetItems({"100 DPI", "300 DPI"});
    edit.SetItemIndex(0);
    int changes = 0;
    edit.OnChange = [&] { ++changes; };
    edit.SetText("72 DPI");
    EXPECT_EQ(edit.ItemIndex(), -1);
    EXPECT_EQ(edit.Text(), "72 DPI");
    // The repeated "72 DPI" is no change, so only the typed text and the move back to "300 DPI"
    // count, giving 2.
    edit.SetText("72 DPI");
    edit.SetText("300 DPI");
    EXPECT_EQ(edit.ItemIndex(), 1);
    EXPECT_EQ(changes, 2);
}

TEST(Controls, RangeControlsClampTheirPosition) {
    struct Case {
        int min, max, set, expected;
    };
    // For example, -7 in 5..30 becomes 5, and when min equals max (3..3) every position becomes 3.
    const Case cases[] = {{1, 100, 50, 50}, {1, 100, 0, 1}, {1, 100, 101, 100}, {5, 30, -7, 5}, {3, 3, 9, 3}};
    for (const Case& c : cases) {
        TTrackBar tb("tb");
        tb.SetRange(c.min, c.max);
        tb.SetPosition(c.set);
        EXPECT_EQ(tb.Position(), c.expected) << c.min << ".." << c.max << " set " << c.set;
    }
}

TEST(Controls, NarrowingTheRangeMovesThePositionWithAnEvent) {
    TTrackBar tb("tbCache");
    tb.SetRange(1, 1000);
    tb.SetPosition(800);
    int changes = 0;
    tb.OnChange = [&] { ++changes; };
    // Lowering the maximum below the position 800 pulls it down to 262 with one OnChange. A raised
    // minimum likewise lifts the spin edit from 4 to 6.
    tb.SetMax(262);
    EXPECT_EQ(tb.Position(), 262);
    EXPECT_EQ(changes, 1);
    TSpinEdit se("seMulti");
    se.SetRange(1, 10);
    se.SetValue(4);
    se.SetMin(6);
    EXPECT_EQ(se.Value(), 6);
}

TEST(Controls, MemoTextAndLines) {
    TMemo m("mComments");
    // CRLF and LF both split lines, and Text joins them with "\n". Empty text has no lines at all,
    // not one empty line.
    m.SetText("first\r\nsecond\nthird");
    ASSERT_EQ(m.Lines().size(), 3u);
    EXPECT_EQ(m.Lines()[1], "second");
    EXPECT_EQ(m.Text(), "first\nsecond\nthird");
    m.SetText("");
    EXPECT_TRUE(m.Lines().empty());
}

TEST(Controls, ButtonsClickOnlyWhenEnabledAndVisible) {
    TButton b("bStart");
    int clicks = 0;
    b.OnClick = [&] { ++clicks; };
    // Only this first click counts: both a disabled and a hidden button ignore Click.
    b.Click();
    b.SetEnabled(false);
    b.Click();
    b.SetEnabled(true);
    b.SetVisible(false);
    b.Click();
    EXPECT_EQ(clicks, 1);

    TColorPanel p("pBack");
    int panelClicks = 0, colourChanges = 0;
    p.OnClick = [&] { ++panelClicks; };
    p.OnChange = [&] { ++colourChanges; };
    // Clicking a panel does not change its colour, and setting the same colour twice raises
    // OnChange once.
    p.Click();
    p.SetColor(0x0000FF);
    p.SetColor(0x0000FF);
    EXPECT_EQ(panelClicks, 1);
    EXPECT_EQ(colourChanges, 1);
}

class TwoGroupsForm : public TForm {
public:
    TwoGroupsForm() : TForm("fmTest") {
        // Radio buttons group by the container path given to Add, so rbC under "Two" is apart from
        // rbA and rbB under "One".
        Add(rbA, {"Page", "One"});
        Add(rbB, {"Page", "One"});
        Add(rbC, {"Page", "Two"});
        for (auto* sb : {&sbLow, &sbNormal, &sbHigh}) {
            sb->SetGroupIndex(1);
            // Group index 1 ties these three together. sbFree with group index 0 is ungrouped.
            Add(*sb, {"Page", "Priority", 0});
        }
        sbFree.SetGroupIndex(0);
        Add(sbFree);
    }
    TRadioButton rbA{"rbA"}, rbB{"rbB"}, rbC{"rbC"};
    TSpeedButton sbLow{"sbLow"}, sbNormal{"sbNormal"}, sbHigh{"sbHigh"}, sbFree{"sbFree"};
    int shows = 0, closes = 0;

protected:
    // Count the override calls so the tests can check that Show and Close reach them once.
    void FormShow() override { ++shows; }
    void FormClose() override { ++closes; }
};

TEST(Form, RadioButtonsOfOneGroupExcludeEachOther) {
    TwoGroupsForm f;
    f.rbA.SetChecked(true);
    f.rbC.SetChecked(true);
    f.rbB.SetChecked(true);
    EXPECT_FALSE(f.rbA.Checked());
    EXPECT_TRUE(f.rbB.Checked());
    EXPECT_TRUE(f.rbC.Checked()) << "another group is not touched";
}

TEST(Form, GroupedSpeedButtonsBehaveAsRadioButtons) {
    TwoGroupsForm f;
    int clicks = 0;
    f.sbHigh.OnClick = [&] { ++clicks; };
    f.sbNormal.Click();
    f.sbHigh.Click();
    // Both clicks on sbHigh raise OnClick, even though the second finds it already down.
    f.sbHigh.Click();
    EXPECT_TRUE(f.sbHigh.Down());
    EXPECT_FALSE(f.sbNormal.Down());
    EXPECT_FALSE(f.sbLow.Down());
    EXPECT_EQ(clicks, 2);
    f.sbFree.Click();
    EXPECT_FALSE(f.sbFree.Down()) << "an ungrouped speed button does not stay down";
    EXPECT_TRUE(f.sbHigh.Down());
}

TEST(Form, PagesControlsAndShownState) {
    TwoGroupsForm f;
    // The single page "Page" comes from the first element of the paths. Controls() keeps the order
    // of Add, so rbA is first.
    EXPECT_EQ(f.Pages().Pages(), std::vector<std::string>{"Page"});
    EXPECT_EQ(f.Pages().ActivePageIndex(), 0);
    EXPECT_EQ(f.FindControl("sbNormal"), &f.sbNormal);
    EXPECT_EQ(f.FindControl("nothing"), nullptr);
    EXPECT_EQ(f.Controls().front(), &f.rbA);

    int changed = 0;
    f.Changed().Connect([&] { ++changed; });
    // The second Show and the second Close do nothing, so FormShow, FormClose and Changed each
    // fire once per real transition.
    f.Show();
    f.Show();
    EXPECT_TRUE(f.Visible());
    f.Close();
    f.Close();
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(f.shows, 1);
    EXPECT_EQ(f.closes, 1);
    EXPECT_EQ(changed, 2);
}

TEST(Form, CloseQueryCanKeepTheWindowOpen) {
    TwoGroupsForm f;
    bool allow = false;
    // While this returns false, Close leaves the window visible and FormClose is not called.
    f.OnCloseQuery = [&] { return allow; };
    f.Show();
    f.Close();
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(f.closes, 0);
    allow = true;
    f.Close();
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(f.closes, 1);
}

TEST(Menu, ItemsClickWhenEnabledAndAreFoundByName) {
    TMenuItem menu("Main");
    TMenuItem& file = menu.Add("miFile", "&File");
    TMenuItem& exit = file.Add("miExit", "E&xit");
    // The separator sits at index 1 of File, after Exit.
    file.AddSeparator();
    int clicks = 0;
    exit.OnClick = [&] { ++clicks; };
    EXPECT_EQ(menu.Find("miExit"), &exit);
    EXPECT_TRUE(file.Items()[1]->IsSeparator());
    exit.Click();
    exit.SetEnabled(false);
    exit.Click();
    EXPECT_EQ(clicks, 1);
}

TEST(Dialogs, ScriptedAnswersAndRecord) {
    TScriptedDialogs d;
    // Each question takes the next queued answer. Once the queue is empty the answer is false, and
    // a dialog with no path answer gives nullopt. Texts records questions and errors by kind, and
    // for a folder dialog it records the start path.
    d.YesNoAnswers = {true};
    d.PathAnswers = {std::string("/tmp/a.mos"), std::nullopt};
    EXPECT_TRUE(d.AskYesNo("Overwrite?"));
    EXPECT_FALSE(d.AskYesNo("Again?")) << "an empty queue gives the default answer";
    TFileDialogOptions open;
    open.Title = "Open";
    EXPECT_EQ(d.OpenFile(open), std::optional<std::string>("/tmp/a.mos"));
    EXPECT_EQ(d.SaveFile(open), std::nullopt);
    EXPECT_EQ(d.SelectFolder("Folder", "/start"), std::nullopt);
    d.ShowError("Not valid grid file !");
    EXPECT_EQ(d.Texts(TScriptedDialogs::Kind::Question), (std::vector<std::string>{"Overwrite?", "Again?"}));
    EXPECT_EQ(d.Texts(TScriptedDialogs::Kind::Error), std::vector<std::string>{"Not valid grid file !"});
    EXPECT_EQ(d.Texts(TScriptedDialogs::Kind::SelectFolder), std::vector<std::string>{"/start"});
}

TEST(Controls, HintAndCaptionHelpers) {
    const std::pair<const char*, const char*> hints[] = {{"Save|Save mosaic definition", "Save"}, {"Plain", "Plain"}, {"", ""}};
    for (auto [in, out] : hints) EXPECT_EQ(ShortHint(in), out);
    // "&&" becomes a literal "&", and a lone "&" strips to nothing.
    const std::pair<const char*, const char*> captions[] = {{"&Options", "Options"}, {"A && B", "A & B"}, {"E&xit", "Exit"}, {"&", ""}};
    for (auto [in, out] : captions) EXPECT_EQ(StripAccelerator(in), out);
}

TEST(Controls, PaintBoxPaintsIntoACanvasOfItsSize) {
    TPaintBox pb("pbPreview");
    pb.SetSize(8, 4);
    pb.OnPaint = [](TPaintCanvas& c) {
        c.Fill(0x000000);
        // Read as left, top, right, bottom with the right edge excluded, the rectangle is clipped
        // to columns 0 and 1 and rows 1 to 3. The checks at (1,3) and (2,3) bear this out.
        c.FillRect(-3, 1, 2, 99, 0xFF0000);
        c.SetPixel(7, 3, 0x00FF00);
        c.SetPixel(8, 0, 0x0000FF); // outside: ignored
    };
    int repaints = 0;
    pb.RepaintRequested().Connect([&] { ++repaints; });
    // Invalidate only asks for a repaint through RepaintRequested. Paint then draws into a canvas
    // of the box's 8 x 4 = 32 pixels.
    pb.Invalidate();
    TPaintCanvas canvas;
    pb.Paint(canvas);
    EXPECT_EQ(repaints, 1);
    ASSERT_EQ(canvas.Pixels.size(), 32u);
    EXPECT_EQ(canvas.Pixel(0, 0), 0x000000u);
    EXPECT_EQ(canvas.Pixel(1, 3), 0xFF0000u);
    EXPECT_EQ(canvas.Pixel(2, 3), 0x000000u);
    EXPECT_EQ(canvas.Pixel(7, 3), 0x00FF00u);
}

} // namespace
} // namespace tess
