// The window "Test of Mosaic Pattern": lays out a small grid of a pattern definition through
// the real layout, gives every cell a random plain colour and draws it through its shape, so
// shapes, borders, offsets and gaps can be judged before a mosaic is rendered.
#pragma once

#include "engine/layout/CellShapes.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"

#include <functional>
#include <string>

namespace tess {

struct TPatternTestEnvironment {
    IDialogs* Dialogs = nullptr;
    // Where "Select" starts (the work folder's "Pat", ending with "/").
    std::string PatternFolder;
    // The layout's inputs besides the test's own (the main window's engine-wide switches:
    // jitter, rotation, inset, gap, size mask); none: the layout's defaults.
    std::function<TLayoutSettings()> LayoutBase;
    // Told the first record of a loaded pattern (the main window's "Stretch images").
    std::function<void(int multiX, int multiY, bool stretchImages)> PatternLoaded;
};

class TfmTest : public TForm, private ILayoutHost {
public:
    explicit TfmTest(TPatternTestEnvironment env);
    // What the window asks the rest of the program; the main window fills in its part when
    // it is tied to the window.
    TPatternTestEnvironment& Environment() { return env_; }

    TEdit ecw{"ecw"};
    TEdit ech{"ech"};
    TEdit ecx{"ecx"};
    TEdit ecy{"ecy"};
    TEdit eFile{"eFile"};
    TButton Button1{"Button1"};
    TEdit eBorder{"eBorder"};
    TColorPanel pColor{"pColor"};
    TCheckBox cbUseBlur{"cbUseBlur"};
    TButton bShow{"bShow"};
    TPaintBox Image{"Image"};

    // "Show": lays the pattern out and draws it. False when nothing was drawn (no such file,
    // a field that is not a number, a failing layout); the previous picture then stays unless
    // the layout failed.
    bool ShowPattern();
    void SelectFile();

    const TFastDIB& Canvas() const { return canvas_; }
    const TLayoutRect& Bounds() const { return bounds_; }
    // The message of the last "Show" that stopped (empty after a drawing).
    const std::string& LastError() const { return error_; }

    static constexpr const char* kFilter = "MPD|*.mpd";

protected:
    void FormShow() override;

private:
    void ShowLayoutMessage(const std::string& text) override;
    void PatternLoaded(int multiX, int multiY, bool stretchImages) override;
    void Paint(TPaintCanvas& canvas);

    TPatternTestEnvironment env_;
    TFastDIB canvas_;
    TPaintCanvas shown_;
    TLayoutRect bounds_;
    std::string error_;
};

} // namespace tess
