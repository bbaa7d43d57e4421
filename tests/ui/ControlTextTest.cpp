#include "ui/ControlText.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// A window with one control of every kind that holds a value.
class TAllKinds : public TForm {
public:
    TAllKinds() : TForm("fmAll") {
        rgMode.SetItems({"Color Text", "Black&&White ASCII ART", "&Grey"});
        rgMode.SetItemIndex(0);
        cbList.SetItems({"Low", "High"});
        cbList.SetItemIndex(0);
        cbTyped.SetEditable(true);
        cbTyped.SetItems({"8", "10"});
        tbSize.SetRange(1, 120);
        tbSize.SetPosition(100);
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
    const Case cases[] = {
        {"eText=a <b> & c", "eText", "a <b> & c"},
        {"eText=", "eText", ""},
        {"mText=one\\ntwo", "mText", "one\\ntwo"},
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
        const std::string before = *c.control ? ControlText(*form.FindControl(c.control)) : "";
        const auto error = SetFormControl(form, c.assignment);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find(c.messagePart), std::string::npos) << *error;
        EXPECT_EQ(error->find('\n'), std::string::npos);
        if (*c.control) {
            EXPECT_EQ(ControlText(*form.FindControl(c.control)), before);
        }
    }
}

TEST(ControlText, ButtonsArePressedAndTheFirstWindowWithTheNameWins) {
    TAllKinds first, second;
    EXPECT_EQ(SetFormControl(first, "bDefault=click"), std::nullopt);
    EXPECT_EQ(first.eText.Text(), "pressed");

    TForm* forms[] = {&first, &second};
    EXPECT_EQ(SetFormControl(std::span<TForm* const>(forms), "tbSize=7"), std::nullopt);
    EXPECT_EQ(first.tbSize.Position(), 7);
    EXPECT_EQ(second.tbSize.Position(), 100);

    TForm other("fmOther");
    TForm* both[] = {&other, &first};
    const auto error = SetFormControl(std::span<TForm* const>(both), "missing=1");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("(windows: fmOther, fmAll)"), std::string::npos) << *error;
}

} // namespace
} // namespace tess
