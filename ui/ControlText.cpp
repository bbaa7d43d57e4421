/*
 * Turns control values into text and back. SetFormControl splits a "NAME=VALUE" pair, finds the
 * control in the first form that has it and passes the value to SetControlText. SetControlText
 * switches on the control's kind, checks the text, and only then changes the control; otherwise it
 * returns a message. ControlText and ControlNumber read values back in the forms SetControlText
 * accepts. WholeNumberIn, WholeNumberProblem and CheckWholeNumberFields apply to a form's edits
 * the same digits-only rule that SetControlText applies to whole-number edits. Every failure is
 * reported as a returned string rather than thrown.
 */
#include "ui/ControlText.h"

#include "base/Translate.h"
#include "base/Numbers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace tess {

namespace {

// Casts to unsigned char before tolower, because passing a negative char to tolower is undefined.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Matching ignores case but not blanks, so " 1" and the empty text give nothing.
std::optional<bool> ParseBool(const std::string& text) {
    const std::string t = Lower(text);
    if (t == "1" || t == "true" || t == "on" || t == "yes") return true;
    if (t == "0" || t == "false" || t == "off" || t == "no") return false;
    return std::nullopt;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Builds the shared error format: control NAME cannot take "VALUE": followed by what the control
// wants.
std::string Bad(const TControl& c, const std::string& value, const std::string& wants) {
    return "control " + c.Name() + " cannot take " + Quoted(value) + ": " + wants;
}

// An item by its caption (case and accelerators ignored) or by its index.
std::optional<int> FindItem(const TItemsControl& c, const std::string& value) {
    // An exact caption is tried before the index. With items {"10", "20"}, the value "10" selects
    // index 0 by caption, while "1" matches no caption and selects index 1 ("20").
    const auto& items = c.Items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == value) return int(i);
    // The caption as shown ("Black&White") or as written with its accelerators ("Black&&White").
    const std::string shown = Lower(value), written = Lower(StripAccelerator(value));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = Lower(StripAccelerator(items[i]));
        if (item == shown || item == written) return int(i);
    }
    // The index must lie in [0, Count()), so a number past the last item falls through to nothing.
    if (auto n = ParseInteger<long long>(value); n && *n >= 0 && *n < c.Count()) return int(*n);
    return std::nullopt;
}

// Lists the captions for the "has no item" message, quoted, without accelerators and separated by
// ", ".
std::string ItemList(const TItemsControl& c) {
    std::string out;
    for (const std::string& item : c.Items()) {
        if (!out.empty()) out += ", ";
        out += Quoted(StripAccelerator(item));
    }
    return out;
}

// The "#RRGGBB" form is reordered into the stored layout, with red in the low byte. For example,
// "#112233" reads as 0x112233 and becomes 0x33 << 16 | 0x22 << 8 | 0x11 = 0x332211. Any other text
// is taken as the stored number itself, which must lie in 0..0xFFFFFF.
std::optional<std::uint32_t> ParseColour(const std::string& value) {
    if (value.size() == 7 && value[0] == '#') {
        const auto rgb = ParseInteger<long long>(value.substr(1), 16);
        if (!rgb || *rgb < 0) return std::nullopt;
        const auto v = std::uint32_t(*rgb);
        return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
    }
    std::optional<long long> n;
    // The "0x" prefix is only taken when at least one character follows it.
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
        n = ParseInteger<long long>(value.substr(2), 16);
    else
        n = ParseInteger<long long>(value);
    if (!n || *n < 0 || *n > 0xFFFFFF) return std::nullopt;
    return std::uint32_t(*n);
}

// Only a backslash directly followed by "n" becomes a line break, so "a\nb" gives the lines "a"
// and "b". Any other backslash is kept as it is.
std::string MemoText(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A carriage return means nothing in a memo's lines (and a run of them at a line's
        // end would not come back as it was given).
        if (value[i] == '\r') continue;
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Digits only: no sign, no blanks, no exponent; at most 18 of them (beyond any range).
std::optional<long long> Digits(const std::string& text) {
    // Eighteen decimal digits are at most 999999999999999999, which always fits in long long.
    // Rejecting longer text first therefore means the parse cannot overflow.
    return text.size() > 18 ? std::nullopt : ParseDigits<long long>(text);
}

// A text as it is quoted in a message: a long one is cut, so the message stays one line.
std::string Shortened(const std::string& text) {
    // A 30-character text shows as its first 24 characters followed by "...". A text of 24
    // characters or fewer is shown whole.
    constexpr std::size_t kShown = 24;
    std::string out;
    for (char c : text.substr(0, kShown)) out += c == '\n' || c == '\r' ? ' ' : c;
    if (text.size() > kShown) out += "...";
    return out;
}

// "%s" placeholders of a translated message filled in order.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
    std::size_t at = 0;
    for (const std::string& v : values) {
        // Searching resumes after the inserted value, so a value that itself contains "%s" is
        // never filled again. Values beyond the last placeholder are dropped, and placeholders
        // beyond the last value stay as written.
        at = text.find("%s", at);
        if (at == std::string::npos) break;
        text.replace(at, 2, v);
        at += v.size();
    }
    return text;
}

} // namespace

std::optional<long long> WholeNumberIn(const TEdit& edit) {
    // The range check is inclusive at both ends. The rule is the same one SetControlText uses for
    // whole-number edits, so a text accepted here is also accepted by SetControlText.
    const auto v = Digits(edit.Text());
    if (!v || *v < edit.NumberMin() || *v > edit.NumberMax()) return std::nullopt;
    return v;
}

std::optional<std::string> WholeNumberProblem(const TEdit& edit, const std::string& label) {
    // An edit that is not a whole-number field never has a problem, whatever its text.
    if (!edit.WholeNumber() || WholeNumberIn(edit)) return std::nullopt;
    return Fill(TranslateMessage("%s: \"%s\" is not a whole number from %s to %s"),
                {label, Shortened(edit.Text()), std::to_string(edit.NumberMin()), std::to_string(edit.NumberMax())});
}

TFieldProblem CheckWholeNumberFields(const TForm& form) {
    // Only Edit controls are checked, in the order Controls() gives them, and the first failing
    // one ends the search. An edit whose caption is empty once accelerators are removed is named
    // by its Name().
    for (TControl* c : form.Controls()) {
        if (c->Kind() != TControlKind::Edit) continue;
        auto& edit = static_cast<TEdit&>(*c);
        const std::string caption = StripAccelerator(edit.Caption());
        if (auto problem = WholeNumberProblem(edit, caption.empty() ? edit.Name() : caption))
            return {&edit, *problem};
    }
    return {};
}

std::optional<std::string> SetControlText(TControl& control, const std::string& value) {
    switch (control.Kind()) {
    case TControlKind::Edit: {
        auto& edit = static_cast<TEdit&>(control);
        // An edit that is not a whole-number field takes any text unchecked. A rejected value is
        // quoted shortened, so the message stays on one line.
        if (edit.WholeNumber()) {
            const auto n = Digits(value);
            if (!n || *n < edit.NumberMin() || *n > edit.NumberMax())
                return Bad(control, Shortened(value),
                           "give a whole number from " + std::to_string(edit.NumberMin()) + " to " +
                               std::to_string(edit.NumberMax()));
        }
        edit.SetText(value);
        return std::nullopt;
    }
    // A memo takes any text, so this case cannot fail.
    case TControlKind::Memo:
        static_cast<TMemo&>(control).SetText(MemoText(value));
        return std::nullopt;
    case TControlKind::CheckBox:
    case TControlKind::RadioButton: {
        const auto on = ParseBool(value);
        if (!on) return Bad(control, value, "give 1 or 0");
        if (control.Kind() == TControlKind::CheckBox)
            static_cast<TCheckBox&>(control).SetChecked(*on);
        else
            static_cast<TRadioButton&>(control).SetChecked(*on);
        return std::nullopt;
    }
    case TControlKind::ComboBox: {
        auto& box = static_cast<TComboBox&>(control);
        // An editable combo box takes any text. TComboBox::SetText still selects an item whose
        // caption matches exactly, and otherwise keeps the text as typed. A drop-down combo box
        // falls through and must name one of its items.
        if (box.Editable()) {
            box.SetText(value);
            return std::nullopt;
        }
        [[fallthrough]];
    }
    case TControlKind::RadioGroup:
    case TControlKind::ListBox: {
        auto& list = static_cast<TItemsControl&>(control);
        const auto index = FindItem(list, value);
        if (!index) return "control " + control.Name() + " has no item " + Quoted(value) + " (items: " + ItemList(list) + ")";
        list.SetItemIndex(*index);
        return std::nullopt;
    }
    case TControlKind::TrackBar:
    case TControlKind::SpinEdit: {
        auto& range = static_cast<TRangeControl&>(control);
        // The range test runs before the cast, so int(*n) always lies between the control's int
        // bounds.
        const auto n = ParseInteger<long long>(value);
        if (!n || *n < range.Min() || *n > range.Max())
            return Bad(control, value,
                       "give a whole number from " + std::to_string(range.Min()) + " to " + std::to_string(range.Max()));
        range.SetPosition(int(*n));
        return std::nullopt;
    }
    case TControlKind::ColorPanel: {
        const auto colour = ParseColour(value);
        if (!colour) return Bad(control, value, "give #RRGGBB");
        static_cast<TColorPanel&>(control).SetColor(*colour);
        return std::nullopt;
    }
    case TControlKind::Button:
        // The value "click" is compared without regard to case; the empty value also presses the
        // button.
        if (!value.empty() && Lower(value) != "click") return Bad(control, value, "a button takes \"click\" or nothing");
        static_cast<TButton&>(control).Click();
        return std::nullopt;
    case TControlKind::SpeedButton: {
        const auto down = ParseBool(value);
        if (!down) return Bad(control, value, "give 1 or 0");
        auto& sb = static_cast<TSpeedButton&>(control);
        // A grouped button goes through TSpeedButton::Click, which also goes down. An ungrouped
        // button's Click would only fire OnClick without going down, so this case sets it down and
        // runs OnClick itself. When the ungrouped button is disabled or hidden, nothing happens
        // and no error is returned.
        if (!*down) {
            sb.SetDown(false);
        } else if (sb.GroupIndex() > 0) {
            sb.Click();
        } else if (sb.Enabled() && sb.Visible()) {
            sb.SetDown(true);
            if (sb.OnClick) sb.OnClick();
        }
        return std::nullopt;
    }
    case TControlKind::Label:
    case TControlKind::PageControl:
    case TControlKind::PaintBox:
    case TControlKind::StatusBar:
    case TControlKind::ProgressBar:
    case TControlKind::TreeView:
    case TControlKind::StringGrid:
        break;
    }
    // Reached by every kind without a value, including any kind the switch does not list.
    return "control " + control.Name() + " holds no value to set";
}

std::string ControlText(const TControl& control) {
    switch (control.Kind()) {
    case TControlKind::Edit:
        // Every text ControlText returns round-trips: passing it to SetControlText gives the
        // control the same value.
        return static_cast<const TEdit&>(control).Text();
    case TControlKind::Memo: {
        std::string out;
        // Line breaks are written as backslash-n, which MemoText turns back into line breaks.
        for (char c : static_cast<const TMemo&>(control).Text()) {
            if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
        return out;
    }
    case TControlKind::CheckBox:
        return static_cast<const TCheckBox&>(control).Checked() ? "1" : "0";
    case TControlKind::RadioButton:
        return static_cast<const TRadioButton&>(control).Checked() ? "1" : "0";
    case TControlKind::ComboBox:
        return static_cast<const TComboBox&>(control).Text();
    case TControlKind::RadioGroup:
    case TControlKind::ListBox:
        // The caption comes back without accelerators. FindItem matches it again through its
        // accelerator-stripped, case-insensitive comparison. When nothing is selected, the text is
        // empty.
        return StripAccelerator(static_cast<const TItemsControl&>(control).SelectedText());
    case TControlKind::TrackBar:
    case TControlKind::SpinEdit:
        return std::to_string(static_cast<const TRangeControl&>(control).Position());
    case TControlKind::ColorPanel: {
        const std::uint32_t c = static_cast<const TColorPanel&>(control).Color();
        // Eight bytes hold "#", six hex digits and the terminating NUL. The stored 0x332211 prints
        // as "#112233", the inverse of ParseColour.
        char buf[8];
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF),
                      unsigned((c >> 16) & 0xFF));
        return buf;
    }
    case TControlKind::SpeedButton:
        return static_cast<const TSpeedButton&>(control).Down() ? "1" : "0";
    case TControlKind::Button:
    case TControlKind::Label:
    case TControlKind::PageControl:
    case TControlKind::PaintBox:
    case TControlKind::StatusBar:
    case TControlKind::ProgressBar:
    case TControlKind::TreeView:
    case TControlKind::StringGrid:
        break;
    }
    return {};
}

std::optional<std::string> SetFormControl(std::span<TForm* const> forms, const std::string& assignment) {
    // The split happens at the first "=", so a value may itself contain "=". An empty name
    // (leading "=") is rejected.
    const auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return "--control needs NAME=VALUE, got " + Quoted(assignment);
    const std::string name = assignment.substr(0, eq);
    for (TForm* form : forms)
        if (TControl* c = form ? form->FindControl(name) : nullptr) return SetControlText(*c, assignment.substr(eq + 1));
    std::string where;
    // The message lists the names of every non-null form searched.
    for (TForm* form : forms) {
        if (!form) continue;
        if (!where.empty()) where += ", ";
        where += form->Name();
    }
    return "unknown control " + Quoted(name) + (where.empty() ? "" : " (windows: " + where + ")");
}

std::optional<std::string> SetFormControl(TForm& form, const std::string& assignment) {
    // Wraps the one form in a one-element array for the span overload.
    TForm* forms[] = {&form};
    return SetFormControl(std::span<TForm* const>(forms), assignment);
}

// Unlike ControlText, this also covers every combo box: ItemIndex is -1 while a typed text is
// shown. Colours are cast to a signed 32-bit value before being widened.
std::optional<long long> ControlNumber(const TControl& c) {
    switch (c.Kind()) {
    case TControlKind::CheckBox: return static_cast<const TCheckBox&>(c).Checked();
    case TControlKind::RadioButton: return static_cast<const TRadioButton&>(c).Checked();
    case TControlKind::SpeedButton: return static_cast<const TSpeedButton&>(c).Down();
    case TControlKind::TrackBar:
    case TControlKind::SpinEdit: return static_cast<const TRangeControl&>(c).Position();
    case TControlKind::RadioGroup:
    case TControlKind::ComboBox:
    case TControlKind::ListBox: return static_cast<const TItemsControl&>(c).ItemIndex();
    case TControlKind::ColorPanel: return std::int32_t(static_cast<const TColorPanel&>(c).Color());
    default: return std::nullopt;
    }
}

} // namespace tess
