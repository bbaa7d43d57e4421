// A form's controls read and set from text: the command line's "--control NAME=VALUE", and any
// other place that holds a control's value as a word.
//
// Values by kind of control:
//   edit, editable combo box     the text itself
//   memo                         the text; "\n" (a backslash and n) also starts a new line
//   check box, radio button      1/0, true/false, on/off, yes/no
//   radio group, list box,       an item's caption (case and "&" accelerators ignored) or its
//   drop-down combo box          index from 0
//   track bar, spin edit         a whole number inside the control's range
//   colour panel                 "#RRGGBB", or a window colour as a number (red | green << 8 |
//                                blue << 16, decimal or 0x hexadecimal)
//   button                       "click" or nothing: presses it
//   speed button                 1 puts it down and runs its click, 0 puts it up
// Labels, page controls, paint boxes, thumbnail lists, status bars and progress bars hold
// nothing to set.
#pragma once

#include "ui/Form.h"

#include <optional>
#include <span>
#include <string>

namespace tess {

// Sets the control from text. Returns the reason (naming the control and the value) when the
// text is not a value the control can take; the control then stays as it was.
std::optional<std::string> SetControlText(TControl& control, const std::string& value);

// The control's value as text in the form SetControlText takes (empty for buttons and
// controls without a value).
std::string ControlText(const TControl& control);

// The control's value as a number: 1/0 for check boxes, radio and speed buttons, the position
// of track bars and spin edits, the chosen index (-1 none) of lists and radio groups, the
// window colour of colour panels (as a signed 32-bit value). Nothing for other controls.
std::optional<long long> ControlNumber(const TControl& control);

// Whole-number fields (TEdit::WholeNumber): the text as a number when it is a whole number
// inside the field's range (digits only, no sign, no blanks); nothing otherwise.
std::optional<long long> WholeNumberIn(const TEdit& edit);
// Why the field's text is not a number it takes, naming the field by `label` (translated,
// one line, a long text shortened); nothing when it is, or when the field has no range.
std::optional<std::string> WholeNumberProblem(const TEdit& edit, const std::string& label);
// The first whole-number field of the form whose text it does not take, in the order the
// controls were added, with the reason naming it by its caption as the window shows it (its
// control name when it has none); Field is null when every such field holds a number in its
// range.
struct TFieldProblem {
    TEdit* Field = nullptr;
    std::string Message;
    explicit operator bool() const { return Field != nullptr; }
};
TFieldProblem CheckWholeNumberFields(const TForm& form);

// "NAME=VALUE": sets the control NAME of the first form that has one. Returns the reason when
// the text has no "=", no form has such a control, or the value does not fit it.
std::optional<std::string> SetFormControl(std::span<TForm* const> forms, const std::string& assignment);
std::optional<std::string> SetFormControl(TForm& form, const std::string& assignment);

} // namespace tess
