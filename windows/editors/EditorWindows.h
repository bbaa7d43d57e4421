// Ties the pattern definition editor, the pattern test window and the source corrections
// window to the main window: the commands that show them, what they hand back (a saved
// pattern, the working source size, the corrections' label) and what they take from it (the
// engine-wide switches, the source picture).
#pragma once

#include "engine/layout/U_Layout.h"

namespace tess {

class TfmMainMosaic;
class TfmDefMosaic;
class TfmTest;
class TfmSourceCorrect;

// The layout inputs the main window's controls give a render (jitter, rotation, inset, gap,
// erode, size mask, ...), as the pattern test draws with them.
TLayoutSettings LayoutSwitchesOf(const TfmMainMosaic& main);

// The editor opens from the pattern page and the Tools menu; the test window from the
// pattern page ("Test...", with the chosen pattern) and the editor's "Show result". A
// definition saved in the editor is listed at once and its name goes to the test window.
void AttachPatternWindows(TfmMainMosaic& main, TfmDefMosaic& editor, TfmTest& test);

// "Correct source..." shows the window with the current source; closing it with OK shows the
// label "Source correction is set"; "Reset" switches the corrections off and gives the main
// window back the file's own size; every crop change hands the main window the working size.
void AttachSourceCorrectWindow(TfmMainMosaic& main, TfmSourceCorrect& corrections);

} // namespace tess
