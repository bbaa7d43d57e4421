/*
 * Tests the conversion between controls and text. SetFormControl splits a "NAME=VALUE" assignment,
 * finds the named control on one window or on the first of several windows that has it, and sets
 * it through SetControlText. ControlText reads a control back as text. Each case builds a fresh
 * TAllKinds, so an assignment from one case cannot affect the next. A refused value comes back as
 * a one-line message and leaves the control as it was, and ranged whole-number fields are checked
 * both when set and by CheckWholeNumberFields over a whole window.
 */
#include "ui/ControlText.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// A window with one control of every kind that holds a value.
class TAllKinds : public TForm {
public:
    TAllKinds() : TForm("fmAll") {
        // "&&" is a literal ampersand and "&Grey" carries an accelerator, so the cases below match
        // and read back the stripped texts "Black&White ASCII ART" and "Grey".
        rgMode.SetItems({"Color Text", "Black&&White ASCII ART", "&Grey"});
        rgMode.SetItemIndex(0);
        cbList.SetItems({"Low", "High"});
        cbList.SetItemIndex(0);
        cbTyped.SetEditable(true);
        cbTyped.SetItems({"8", "10"});
        // The range 1 to 120 gives the "from 1 to 120" refusals below, and the start position of
        // 100 is what a second, untouched window keeps in the multi-window test.
        tbSize.SetRange(1, 120);
        tbSize.SetPosition(100);
        // A click is only visible through eText, so "bDefault=click" can be checked by reading
        // "pressed".
        bDefault.OnClick = [this] { eText.SetText("pressed"); };
        for (TControl* c : std::initializer_list<TControl*>{&eText, &mText, &cbOn, &rbA, &rgMode, &cbList, &cbTyped,
                                                            &lbItems, &tbSize, &seCount, &pBack, &bDefault, &sbDown,
                                                            &lCaption})
            Add(*c);
        lbItems.SetItems({"one", "two", "three"});
    }
    TEdit eText{"eText"};
    TMemo mText{"mText"};
    TCheckBox cbOn{"cbOn"};
    TRadioButton rbA{"rbA"};
    TRadioGroup rgMode{"rgMode"};
    TComboBox cbList{"cbList"};
    TComboBox cbTyped{"cbTyped"};
    TListBox lbItems{"lbItems"};
    TTrackBar tbSize{"tbSize"};
    TSpinEdit seCount{"seCount"};
    TColorPanel pBack{"pBack"};
    TButton bDefault{"bDefault"};
    TSpeedButton sbDown{"sbDown"};
    TLabel lCaption{"lCaption"};
};

TEST(ControlText, SetsEveryKindFromTextAndReadsItBack) {
    struct Case {
        const char* assignment;
        const char* control;
        const char* readBack;
    };
    // Check boxes take words such as off, TRUE and yes and read back "1" or "0". Radio groups and
    // lists match item text regardless of case and with "&&" collapsed, or take an index, so
    // "lbItems=2" reads "three". A plain number for pBack has its low byte read as red: 255 gives
    // #FF0000, and 0xFF0000 gives #0000FF.
    const Case cases[] = {
        {"eText=a <b> & c", "eText", "a <b> & c"},
        {"eText=", "eText", ""},
        {"mText=one\\ntwo", "mText", "one\\ntwo"},
        {"mText=one\r\\ntwo\r\r\r", "mText", "one\\ntwo"}, // carriage returns mean nothing in a memo
        {"cbOn=1", "cbOn", "1"},
        {"cbOn=off", "cbOn", "0"},
        {"cbOn=TRUE", "cbOn", "1"},
        {"rbA=yes", "rbA", "1"},
        {"rgMode=Black&White ASCII ART", "rgMode", "Black&White ASCII ART"},
        {"rgMode=black&&white ascii art", "rgMode", "Black&White ASCII ART"},
        {"rgMode=grey", "rgMode", "Grey"},
        {"rgMode=0", "rgMode", "Color Text"},
        {"cbList=High", "cbList", "High"},
        {"cbList=0", "cbList", "Low"},
        {"cbTyped=12", "cbTyped", "12"},
        {"cbTyped=10", "cbTyped", "10"},
        {"lbItems=2", "lbItems", "three"},
        {"tbSize=1", "tbSize", "1"},
        {"tbSize=+120", "tbSize", "120"},
        {"seCount=0", "seCount", "0"},
        {"pBack=#FF8000", "pBack", "#FF8000"},
        {"pBack=255", "pBack", "#FF0000"},
        {"pBack=0xFF0000", "pBack", "#0000FF"},
        {"sbDown=1", "sbDown", "1"},
        {"sbDown=0", "sbDown", "0"},
    };
    for (const Case& c : cases) {
        // A fresh form per case, so no earlier assignment changes what this case reads back.
        TAllKinds form;
        SCOPED_TRACE(c.assignment);
        EXPECT_EQ(SetFormControl(form, c.assignment), std::nullopt);
        EXPECT_EQ(ControlText(*form.FindControl(c.control)), c.readBack);
    }
}

TEST(ControlText, ARefusedValueNamesTheControlAndLeavesItAlone) {
    struct Case {
        const char* assignment;
        const char* control;
        const char* messagePart;
    };
    // 16777216 is one past the largest six-digit colour #FFFFFF. "tbSize=5x" shows that trailing
    // junk is refused rather than cut off.
    const Case cases[] = {
        {"nothing=1", "", "unknown control \"nothing\" (windows: fmAll)"},
        {"noEquals", "", "NAME=VALUE"},
        {"=1", "", "NAME=VALUE"},
        {"rgMode=Sepia", "rgMode", "has no item \"Sepia\" (items: \"Color Text\", \"Black&White ASCII ART\", \"Grey\")"},
        {"rgMode=3", "rgMode", "has no item \"3\""},
        {"cbList=Medium", "cbList", "has no item \"Medium\""},
        {"cbOn=maybe", "cbOn", "control cbOn cannot take \"maybe\""},
        {"tbSize=121", "tbSize", "from 1 to 120"},
        {"tbSize=0", "tbSize", "from 1 to 120"},
        {"tbSize=5x", "tbSize", "from 1 to 120"},
        {"pBack=#12345", "pBack", "#RRGGBB"},
        {"pBack=#GG0000", "pBack", "#RRGGBB"},
        {"pBack=16777216", "pBack", "#RRGGBB"},
        {"bDefault=now", "bDefault", "\"click\""},
        {"lCaption=x", "lCaption", "holds no value"},
    };
    for (const Case& c : cases) {
        TAllKinds form;
        SCOPED_TRACE(c.assignment);
        // An empty control name marks an assignment that reaches no existing control, so there is
        // no earlier value to compare against.
        const std::string before = *c.control ? ControlText(*form.FindControl(c.control)) : "";
        const auto error = SetFormControl(form, c.assignment);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find(c.messagePart), std::string::npos) << *error;
        // Messages must stay on one line.
        EXPECT_EQ(error->find('\n'), std::string::npos);
        if (*c.control) {
            EXPECT_EQ(ControlText(*form.FindControl(c.control)), before);
        }
    }
}

// What a control took comes back as its text and is taken again unchanged (found by fuzzing:
// a memo ending in carriage returns lost one each time round).
TEST(ControlText, AValueTakenComesBackAndIsTakenAgainUnchanged) {
    const std::string values[] = {"a\r\r\r\r\r", "x\\ny\r\r", "\r", "\\n\\n", "one\rtwo", "12", "#00FF00", "1"};
    for (const std::string& value : values) {
        TAllKinds form;
        for (TControl* c : form.Controls()) {
            // Buttons are skipped because setting one clicks it. A control that refuses the value
            // returns a message, which tests true, so it is skipped too.
            if (c->Kind() == TControlKind::Button || SetControlText(*c, value)) continue;
            SCOPED_TRACE(c->Name() + "=" + value);
            // Reading the text back and setting it again must give the same text, so repeated
            // rounds cannot keep stripping characters.
            const std::string text = ControlText(*c);
            EXPECT_EQ(SetControlText(*c, text), std::nullopt);
            EXPECT_EQ(ControlText(*c), text);
        }
    }
}

// A whole-number field takes a whole number inside its range and nothing else, and a window's
// check names the first field that holds anything else by its caption.
TEST(ControlText, WholeNumberFieldsTakeOnlyNumbersInTheirRange) {
    TForm form("fmSize");
    TEdit eCount{"eCount"}, eFree{"eFree"};
    // Messages name the field by this caption with the accelerator removed, "Cells across".
    eCount.SetCaption("Cells &across");
    eCount.SetWholeNumberRange(1, 20000);
    form.Add(eFree);
    form.Add(eCount);
    // Each value is refused for a different reason: a sign, a space, hex, a decimal point, empty
    // text, or a value outside 1 to 20000. 2147483647 is the largest int.
    for (const char* bad : {"-5", "1e308", "NaN", "", "0", "20001", "2147483647", " 5", "5 ", "+5", "0x10", "1.0"}) {
        SCOPED_TRACE(bad);
        const auto error = SetControlText(eCount, bad);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find("control eCount cannot take"), std::string::npos) << *error;
        EXPECT_NE(error->find("from 1 to 20000"), std::string::npos) << *error;
        // The text stays empty because every refusal leaves the field untouched.
        EXPECT_EQ(eCount.Text(), "");
    }
    // "007" is accepted and kept as typed, leading zeros included.
    for (const char* good : {"1", "20000", "007"}) {
        EXPECT_EQ(SetControlText(eCount, good), std::nullopt) << good;
        EXPECT_EQ(eCount.Text(), good);
        // An empty TFieldProblem tests false. eFree has no range, so it never counts as a problem.
        EXPECT_FALSE(CheckWholeNumberFields(form));
    }
    EXPECT_EQ(SetControlText(eFree, "anything at all"), std::nullopt) << "a field without a range takes any text";
    // SetText skips the range check, so only CheckWholeNumberFields finds this value.
    eCount.SetText("abc"); // as a project or a program sets it
    const TFieldProblem problem = CheckWholeNumberFields(form);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem.Field, &eCount);
    EXPECT_EQ(problem.Message, "Cells across: \"abc\" is not a whole number from 1 to 20000");
    // A very long value is cut short with "..." in the message.
    eCount.SetText(std::string(500, '9'));
    EXPECT_EQ(CheckWholeNumberFields(form).Message,
              "Cells across: \"999999999999999999999999...\" is not a whole number from 1 to 20000");
}

TEST(ControlText, ButtonsArePressedAndTheFirstWindowWithTheNameWins) {
    TAllKinds first, second;
    EXPECT_EQ(SetFormControl(first, "bDefault=click"), std::nullopt);
    EXPECT_EQ(first.eText.Text(), "pressed");

    TForm* forms[] = {&first, &second};
    // Both windows hold tbSize, and only the first one in the span is set.
    EXPECT_EQ(SetFormControl(std::span<TForm* const>(forms), "tbSize=7"), std::nullopt);
    EXPECT_EQ(first.tbSize.Position(), 7);
    EXPECT_EQ(second.tbSize.Position(), 100);

    TForm other("fmOther");
    TForm* both[] = {&other, &first};
    // The unknown-control message lists every window searched, in search order.
    const auto error = SetFormControl(std::span<TForm* const>(both), "missing=1");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("(windows: fmOther, fmAll)"), std::string::npos) << *error;
}

} // namespace
} // namespace tess
