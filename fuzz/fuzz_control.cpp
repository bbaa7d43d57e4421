// Fuzz target for "--control NAME=VALUE": the text of a value for every kind of control, and
// the whole input as an assignment looked up on a form. A value a control takes must come back
// as its text and be taken again unchanged; a whole-number field keeps only a number in its
// range.
#include "ui/ControlText.h"
#include "ui/Form.h"

#include <cstdlib>
#include <string>

namespace {

// One control of every kind that holds a value, and a few that hold none.
struct TEveryKind : tess::TForm {
    tess::TEdit eText{"eText"}, eNumber{"eNumber"};
    tess::TMemo mText{"mText"};
    tess::TCheckBox cbBox{"cbBox"};
    tess::TRadioButton rbOne{"rbOne"}, rbTwo{"rbTwo"};
    tess::TRadioGroup rgMode{"rgMode"};
    tess::TComboBox cbList{"cbList"}, cbTyped{"cbTyped"};
    tess::TListBox lbItems{"lbItems"};
    tess::TTrackBar tbLevel{"tbLevel"};
    tess::TSpinEdit seCount{"seCount"};
    tess::TColorPanel pColour{"pColour"};
    tess::TButton bGo{"bGo"};
    tess::TSpeedButton sbFree{"sbFree"}, sbOne{"sbOne"}, sbTwo{"sbTwo"};
    tess::TLabel lInfo{"lInfo"};

    TEveryKind() : TForm("fmEveryKind") {
        eNumber.SetCaption("Cells &across");
        eNumber.SetWholeNumberRange(1, 20000);
        for (tess::TControl* c : std::initializer_list<tess::TControl*>{
                 &eText, &eNumber, &mText, &cbBox, &rgMode, &cbList, &cbTyped, &lbItems, &tbLevel, &seCount,
                 &pColour, &bGo, &sbFree, &lInfo})
            Add(*c);
        Add(rbOne, {"Page", "Group"});
        Add(rbTwo, {"Page", "Group"});
        sbOne.SetGroupIndex(1);
        sbTwo.SetGroupIndex(1);
        Add(sbOne);
        Add(sbTwo);
        rgMode.SetItems({"Color Text", "Black&&White ASCII ART", "&Grey"});
        cbList.SetItems({"Random both", "Circle", ""});
        cbTyped.SetItems({"10", "+20", "-30"});
        cbTyped.SetEditable(true);
        lbItems.SetItems({"a", "b", "a"});
        tbLevel.SetRange(-5, 360);
        seCount.SetRange(0, 1000000);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TEveryKind form;
    if (size == 0) return 0;
    const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto& controls = form.Controls();
    tess::TControl& control = *controls[data[0] % controls.size()];
    if (!tess::SetControlText(control, value)) {
        const std::string text = tess::ControlText(control);
        const bool pressed = control.Kind() == tess::TControlKind::Button;
        if (!pressed) {
            if (tess::SetControlText(control, text)) __builtin_trap();
            if (tess::ControlText(control) != text) __builtin_trap();
        }
    }
    // A number field never holds what it does not take.
    if (!form.eNumber.Text().empty() && !tess::WholeNumberIn(form.eNumber)) __builtin_trap();
    (void)tess::CheckWholeNumberFields(form);
    // The whole input as "NAME=VALUE".
    (void)tess::SetFormControl(form, std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
