// The keys of a mosaic project file (".mos") and template (".mot") as one table: which window
// and control each key saves, how its value is written, and how a value read back is applied.
// The writer walks the table in order; the reader looks every key up and applies its rule; the
// legacy positional reader takes the same order. Keys whose behaviour does not fit a plain rule
// are marked Special; ProjectFile.cpp reads each through its row in a table of handlers. A row
// that names a render setting gives the render that setting straight from its control
// (MosaicDerivation).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tess {

// The windows whose controls a project saves. Main is the main window; the others are its
// satellite windows (a window that is not there yet keeps its values in TProjectExtras).
enum class TProjectWindow {
    Main,
    Options,
    ColorMaskList,
    Comment,
    Footer,
    Watermark,
    Link,
    Borders,
    Text,
    Ascii,
    HtmlAscii,
    SourceCorrect,
    Gradient,
    GridEditor,
    AutoDivide,
    WizardThumb,
};
// The window's class name ("TfmMainMosaic", "TfmText"): how hosts register windows and how
// TProjectExtras names a value ("TfmText.tbFontSize").
const char* ProjectWindowClass(TProjectWindow window);

// How a value is written.
enum class TValueForm {
    Bool,    // "1" checked, "0" not
    Int,     // a slider's or number box's position
    Index,   // the chosen item of a list or radio group, -1 for none
    Colour,  // the window colour as a signed 32-bit decimal
    Text,    // an edit field's text, a combo box's text
    Path,    // a file or folder name in the relative path form
    Trunc,   // a real number field written truncated (our fields hold integers)
    Digit,   // the digit n of the checked radio button among Control + n, n in [Arg, Arg2]
    List,    // a numbered list ("IC", "ICC", "CC")
    Special, // written by hand (ProjectFile.cpp)
};

// How a value read back is applied.
enum class TReadRule {
    Required,     // R: a missing or non-integer value ends the load
    One,          // checked exactly when the value is "1" (also when missing)
    NonZero,      // cleared exactly when the value is "0" (checked when missing)
    Present,      // P: only when present; a non-integer counts as Arg
    IfInteger,    // T: only when present and an integer; for a box nonzero checks
    Default,      // D=Arg: set to Arg, then to the value when present and an integer
    AsRead,       // text set as read (a missing key gives the empty text)
    WhenPresent,  // text set when the key is present
    PresentOne,   // when present: "1" checks, anything else clears
    OneChecks,    // "1" checks; anything else changes nothing
    AddsOnly,     // "1" sets the flag; nothing clears it (font bold and italic)
    NotRead,      // the value is never applied
    Special,      // applied by hand (ProjectFile.cpp)
};

struct TProjectKey {
    const char* Key;
    TProjectWindow Window;
    const char* Control; // the control's name in that window ("" when none)
    TValueForm Form;
    TReadRule Rule;
    int Arg = 0;  // Present's fallback, Default's value, Digit's first digit
    int Arg2 = 0; // Digit's last digit
    // The render setting (a TMosaic property) that is the main window control's value as it
    // stands: the derivation copies it; settings with a rule of their own have none.
    const char* Setting = nullptr;
};

// Every key, in the order written ("TSF" is the first line and not in the table).
std::span<const TProjectKey> ProjectKeys();
const TProjectKey* FindProjectKey(std::string_view key);

// The keys of the older positional file, in its order: from "rs" to "ers" without
// "repetition2" and "useborderresize" (the source path is its first line).
std::span<const TProjectKey* const> LegacyProjectKeys();

} // namespace tess
