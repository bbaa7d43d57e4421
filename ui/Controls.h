// The headless controls every window of the program is made of.
//
// A control holds the state the window logic reads and writes (Text, Checked, ItemIndex,
// Position, ...) and knows nothing of the screen. Two kinds of notification leave it:
//   - the logic events (OnChange, OnClick), one handler each, set by the form that owns the
//     control; they run whenever the value really changes, whether the user or the program
//     changed it, and for buttons when Click() is called;
//   - Changed(), a many-listener signal raised after any property changed (value, caption,
//     hint, enabled, visible, items ...). Views listen to it to repaint; the logic does not.
// Setting a property to the value it already has raises nothing, so a view that copies the
// control into its widget and the widget back into the control never loops.
#pragma once

#include "ui/Menu.h"
#include "ui/Signal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tess {

using TNotifyEvent = std::function<void()>;
struct TPaintCanvas;

enum class TControlKind {
    Label,
    Edit,
    CheckBox,
    RadioButton,
    RadioGroup,
    ComboBox,
    ListBox,
    Memo,
    TrackBar,
    SpinEdit,
    ColorPanel,
    Button,
    SpeedButton,
    PageControl,
    PaintBox,
    StatusBar,
    ProgressBar,
    StringGrid, // ui/Grid.h
    TreeView,   // ui/TreeView.h
};

// Where a view puts a control: the page of the form's page control (empty: outside the pages,
// in the window's footer), the group box inside the page (empty: directly on the page), and
// a row number that puts controls side by side (controls of one group sharing a Row >= 0 sit
// in one line, in the order they were added), and the column of the page the group stands in
// (groups of a page with Column > 0 stand in further columns to the right; the group takes the
// column of its first control).
struct TPlacement {
    std::string Page;
    std::string Group;
    int Row = -1;
    int Column = 0;
};

// How a control takes the room its window has beyond what the controls need: None keeps its
// natural size; Width takes the free width of its row; Both also takes the free height of its
// group, and its group the free height of its page or window (previews, picture lists, grid
// and pattern editors, tables), so the window's extra size goes where it shows something.
enum class TGrow { None, Width, Both };

class TControl {
public:
    TControl(TControlKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    TControlKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }

    // The text shown on or beside the control; "&" marks the keyboard accelerator, "&&" is a
    // literal ampersand.
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v) { Assign(caption_, v); }
    // Shown as a tooltip. "Short|Long" hints show the short part.
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& v) { Assign(hint_, v); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { Assign(enabled_, v); }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { Assign(visible_, v); }

    TPlacement Placement;
    // Set by the form with its placement; views read it when they lay the window out.
    TGrow Grow = TGrow::None;

    TSignal& Changed() { return changed_; }

protected:
    template <class T>
    bool Assign(T& field, const T& value) {
        if (field == value) return false;
        field = value;
        changed_.Emit();
        return true;
    }
    static void Fire(const TNotifyEvent& e) {
        if (e) e();
    }

private:
    TControlKind kind_;
    std::string name_;
    std::string caption_;
    std::string hint_;
    bool enabled_ = true;
    bool visible_ = true;
    TSignal changed_;
};

class TLabel : public TControl {
public:
    explicit TLabel(std::string name) : TControl(TControlKind::Label, std::move(name)) {}
    // The control the label's accelerator moves the focus to.
    TControl* FocusControl = nullptr;
};

class TEdit : public TControl {
public:
    explicit TEdit(std::string name) : TControl(TControlKind::Edit, std::move(name)) {}
    const std::string& Text() const { return text_; }
    void SetText(const std::string& v) {
        if (Assign(text_, v)) Fire(OnChange);
    }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { Assign(readOnly_, v); }
    // A field for a whole number from NumberMin to NumberMax (the range of the setting it
    // feeds): views take only digits there, and the logic refuses any other text before it
    // uses the value (ui/ControlText.h). Fields without a range take any text.
    void SetWholeNumberRange(long long min, long long max) {
        Assign(numberMin_, min);
        Assign(numberMax_, max < min ? min : max);
        Assign(wholeNumber_, true);
    }
    bool WholeNumber() const { return wholeNumber_; }
    long long NumberMin() const { return numberMin_; }
    long long NumberMax() const { return numberMax_; }
    TNotifyEvent OnChange;
    // The user left the field (or pressed Enter in it): views call Exit, tests too.
    TNotifyEvent OnExit;
    void Exit() {
        if (Enabled()) Fire(OnExit);
    }

private:
    std::string text_;
    bool readOnly_ = false;
    bool wholeNumber_ = false;
    long long numberMin_ = 0, numberMax_ = 0;
};

class TCheckBox : public TControl {
public:
    explicit TCheckBox(std::string name) : TControl(TControlKind::CheckBox, std::move(name)) {}
    bool Checked() const { return checked_; }
    void SetChecked(bool v) {
        if (Assign(checked_, v)) Fire(OnClick);
    }
    TNotifyEvent OnClick;

private:
    bool checked_ = false;
};

// Radio buttons of one form that share Placement.Page and Placement.Group exclude each
// other; the form keeps that rule (TForm::Add).
class TRadioButton : public TControl {
public:
    explicit TRadioButton(std::string name) : TControl(TControlKind::RadioButton, std::move(name)) {}
    bool Checked() const { return checked_; }
    void SetChecked(bool v) {
        if (Assign(checked_, v)) Fire(OnClick);
    }
    TNotifyEvent OnClick;

private:
    bool checked_ = false;
};

// A control with a list of item texts and one chosen index (-1: none).
class TItemsControl : public TControl {
public:
    using TControl::TControl;
    const std::vector<std::string>& Items() const { return items_; }
    // Replacing the items keeps the index when it is still inside the list, else -1.
    void SetItems(const std::vector<std::string>& items);
    // Appends items (cheaper than SetItems for a long list that grows); the index stays.
    void AddItems(const std::vector<std::string>& items);
    // Counts the replacements of the whole list (SetItems), not the appends: a view that saw
    // the same version only has to show the items past the ones it has.
    unsigned ItemsVersion() const { return itemsVersion_; }
    int ItemIndex() const { return itemIndex_; }
    // An index outside the list becomes -1.
    void SetItemIndex(int index);
    int Count() const { return int(items_.size()); }
    // The chosen item's text, empty when none is chosen.
    std::string SelectedText() const;

protected:
    virtual void ItemIndexChanged() {}

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
    unsigned itemsVersion_ = 0;
};

class TRadioGroup : public TItemsControl {
public:
    explicit TRadioGroup(std::string name) : TItemsControl(TControlKind::RadioGroup, std::move(name)) {}
    int Columns() const { return columns_; }
    void SetColumns(int v) { Assign(columns_, v < 1 ? 1 : v); }
    TNotifyEvent OnClick;

protected:
    void ItemIndexChanged() override { Fire(OnClick); }

private:
    int columns_ = 1;
};

class TComboBox : public TItemsControl {
public:
    explicit TComboBox(std::string name) : TItemsControl(TControlKind::ComboBox, std::move(name)) {}
    // A drop-down list only offers its items; an editable combo box also takes typed text.
    bool Editable() const { return editable_; }
    void SetEditable(bool v) { Assign(editable_, v); }
    // The text in the box: the chosen item, or what was typed into an editable box. Setting
    // the text of an item chooses that item; other text chooses none (editable boxes only).
    std::string Text() const;
    void SetText(const std::string& v);
    TNotifyEvent OnChange;

protected:
    void ItemIndexChanged() override;

private:
    bool editable_ = false;
    std::string typed_;
};

class TListBox : public TItemsControl {
public:
    explicit TListBox(std::string name) : TItemsControl(TControlKind::ListBox, std::move(name)) {}
    TNotifyEvent OnClick;
    // Items that show a small picture before their text (a sample of what each one makes):
    // views ask OnDrawItem for a canvas SampleWidth × ItemHeight pixels per item, and ask
    // again after RedrawItems.
    std::function<void(int index, TPaintCanvas& canvas)> OnDrawItem;
    int ItemHeight = 0;
    int SampleWidth = 0;
    void RedrawItems() {
        ++itemsDrawn_;
        Changed().Emit();
    }
    unsigned ItemsDrawn() const { return itemsDrawn_; }

protected:
    void ItemIndexChanged() override { Fire(OnClick); }

private:
    unsigned itemsDrawn_ = 0;
};

class TMemo : public TControl {
public:
    explicit TMemo(std::string name) : TControl(TControlKind::Memo, std::move(name)) {}
    const std::vector<std::string>& Lines() const { return lines_; }
    void SetLines(const std::vector<std::string>& v) {
        if (Assign(lines_, v)) Fire(OnChange);
    }
    // The lines joined with "\n"; setting splits at "\n" (a "\r" before it is dropped).
    std::string Text() const;
    void SetText(const std::string& v);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { Assign(readOnly_, v); }
    TNotifyEvent OnChange;

private:
    std::vector<std::string> lines_;
    bool readOnly_ = false;
};

// A slider or a number box: Min <= Position <= Max always holds; values outside are clamped,
// and moving a limit past the position moves the position too.
class TRangeControl : public TControl {
public:
    using TControl::TControl;
    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetMin(int v);
    void SetMax(int v);
    void SetRange(int min, int max);
    int Position() const { return position_; }
    void SetPosition(int v);
    TNotifyEvent OnChange;

private:
    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
};

class TTrackBar : public TRangeControl {
public:
    explicit TTrackBar(std::string name) : TRangeControl(TControlKind::TrackBar, std::move(name)) {}
    // When set, views show the position beside the slider followed by this suffix (" MB").
    bool ShowValue = true;
    std::string ValueSuffix;
};

class TSpinEdit : public TRangeControl {
public:
    explicit TSpinEdit(std::string name) : TRangeControl(TControlKind::SpinEdit, std::move(name)) {
        SetRange(0, 1000000);
    }
    int Value() const { return Position(); }
    void SetValue(int v) { SetPosition(v); }
};

// A panel showing one colour, in the window colour packing (red | green << 8 | blue << 16).
class TColorPanel : public TControl {
public:
    explicit TColorPanel(std::string name) : TControl(TControlKind::ColorPanel, std::move(name)) {}
    std::uint32_t Color() const { return color_; }
    void SetColor(std::uint32_t v) {
        if (Assign(color_, v)) Fire(OnChange);
    }
    void Click() {
        if (Enabled()) Fire(OnClick);
    }
    TNotifyEvent OnChange;
    TNotifyEvent OnClick;

private:
    std::uint32_t color_ = 0xFFFFFF;
};

class TButton : public TControl {
public:
    explicit TButton(std::string name) : TControl(TControlKind::Button, std::move(name)) {}
    // Runs OnClick, as pressing the button does; a disabled or hidden button does nothing.
    void Click() {
        if (Enabled() && Visible()) Fire(OnClick);
    }
    // The button pressed by Enter in its window.
    bool Default = false;
    TNotifyEvent OnClick;
};

// A flat button that may stay down. Speed buttons of one form with the same GroupIndex > 0
// behave as radio buttons: clicking one puts it down and the others up (TForm::Add).
class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(std::string name) : TControl(TControlKind::SpeedButton, std::move(name)) {}
    bool Down() const { return down_; }
    void SetDown(bool v);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int v) { Assign(groupIndex_, v); }
    // Puts a grouped button down, then runs OnClick.
    void Click();
    TNotifyEvent OnClick;
    TSignal& WentDown() { return wentDown_; }
    // The button's drop-down, a menu the form owns: when it has items, views show an arrow
    // beside the button that pops them up (a click on the button itself still runs OnClick).
    TMenuItem* DropDownMenu = nullptr;
    bool HasDropDown() const { return DropDownMenu && !DropDownMenu->Items().empty(); }

private:
    bool down_ = false;
    int groupIndex_ = 0;
    TSignal wentDown_;
};

class TPageControl : public TControl {
public:
    explicit TPageControl(std::string name) : TControl(TControlKind::PageControl, std::move(name)) {}
    // The pages by name (their English caption, which the logic finds them by).
    const std::vector<std::string>& Pages() const { return pages_; }
    // Adds a page with this caption (once); the first page becomes active.
    void AddPage(const std::string& caption);
    int PageIndexOf(const std::string& caption) const;
    // The caption shown on a page's tab: its name until another is set (a translation).
    std::string PageCaption(int index) const;
    void SetPageCaption(int index, const std::string& caption);
    int ActivePageIndex() const { return active_; }
    void SetActivePageIndex(int v);
    TNotifyEvent OnChange;

private:
    std::vector<std::string> pages_;
    std::vector<std::string> captions_;
    int active_ = -1;
};

// The picture a paint box draws into: Width × Height colours 0x00RRGGBB, row 0 at the top.
struct TPaintCanvas {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
    void Resize(int width, int height, std::uint32_t fill = 0xFFFFFF);
    void Fill(std::uint32_t colour);
    void FillRect(int x0, int y0, int x1, int y1, std::uint32_t colour); // [x0,x1) × [y0,y1)
    void SetPixel(int x, int y, std::uint32_t colour);
    std::uint32_t Pixel(int x, int y) const;
    // Draws `image` scaled into [x0,x1) × [y0,y1), clipped to the canvas: each drawn pixel is
    // the average of the image pixels it covers when shrinking, the nearest one when enlarging.
    void StretchDraw(const TPaintCanvas& image, int x0, int y0, int x1, int y1);
    // Draws `image` as large as fits inside [x0,x1) × [y0,y1) with its aspect kept, centred;
    // with `enlarge` false a smaller image keeps its size. Returns where it was drawn.
    struct Rect {
        int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
        bool operator==(const Rect&) const = default;
    };
    Rect DrawFitted(const TPaintCanvas& image, int x0, int y0, int x1, int y1, bool enlarge = true);
};

// Where an image of width × height goes when fitted, aspect kept and centred, into a box.
TPaintCanvas::Rect FitRect(int width, int height, int x0, int y0, int x1, int y1, bool enlarge = true);

enum class TMouseButton { Left, Right, Middle };

// The modifier keys held while a mouse event happened.
struct TShiftState {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
};

class TPaintBox : public TControl {
public:
    explicit TPaintBox(std::string name) : TControl(TControlKind::PaintBox, std::move(name)) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height);
    // Runs OnPaint into a canvas of the box's size; views call it to show the box.
    void Paint(TPaintCanvas& canvas);
    // Asks views to repaint.
    void Invalidate() { repaint_.Emit(); }
    TSignal& RepaintRequested() { return repaint_; }
    std::function<void(TPaintCanvas&)> OnPaint;
    std::function<void(TMouseButton, int x, int y)> OnMouseDown;
    std::function<void(int x, int y)> OnMouseMove;
    std::function<void(TMouseButton, int x, int y)> OnMouseUp;
    // The wheel turned over the box: `delta` in eighths of a degree, 120 a usual notch,
    // positive away from the user.
    std::function<void(int delta, int x, int y)> OnMouseWheel;
    // A key pressed while the box has the focus, as a portable key text ("Left", "PgUp", "+",
    // "Ctrl+Left", "A"). Views give the box the keyboard focus only when this is set.
    std::function<void(const std::string& key)> OnKeyDown;
    // Same as a click with the mouse: views call them, tests too.
    void MouseWheel(int delta, int x, int y, TShiftState shift = {}) {
        MouseShift = shift;
        if (Enabled() && OnMouseWheel) OnMouseWheel(delta, x, y);
    }
    // The modifier keys of the mouse or wheel event being handled; views set it before
    // calling the handlers above.
    TShiftState MouseShift;
    void KeyDown(const std::string& key) {
        if (Enabled() && OnKeyDown) OnKeyDown(key);
    }

private:
    int width_ = 100;
    int height_ = 100;
    TSignal repaint_;
};

// "Short|Long" → "Short".
std::string ShortHint(const std::string& hint);
// "&Options" → "Options", "A && B" → "A & B".
std::string StripAccelerator(const std::string& caption);

} // namespace tess
