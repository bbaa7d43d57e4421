// A window's logic: a plain class owning its controls as members and reading and writing
// them. TForm keeps the list of controls in the order they were added (which is also the
// keyboard tab order), the page control that holds the pages, the main menu, and the
// window's shown/closed state. Views (ui/qt) show a form; tests and the CLI drive it directly.
#pragma once

#include "ui/Controls.h"
#include "ui/Menu.h"
#include "ui/StatusBar.h"
#include "ui/Timer.h"

#include <functional>
#include <string>
#include <vector>

namespace tess {

class TForm {
public:
    explicit TForm(std::string name);
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v) {
        if (v == caption_) return;
        caption_ = v;
        changed_.Emit();
    }

    // Registers a control at a place (see TPlacement). A page named there is added to the
    // form's page control. Radio buttons sharing a page and group, and speed buttons sharing a
    // GroupIndex > 0, are made mutually exclusive.
    void Add(TControl& control, TPlacement placement = {});
    const std::vector<TControl*>& Controls() const { return controls_; }
    TControl* FindControl(const std::string& name) const;
    // The pages the form's controls sit on (empty when the form has none).
    TPageControl& Pages() { return pages_; }

    // The control that has the keyboard focus when the window is shown.
    TControl* ActiveControl = nullptr;
    // The window's main menu; a form without items shows no menu bar.
    TMenuItem Menu{"MainMenu"};
    // The window's status line; a form whose bar has no panels shows none.
    TStatusBar StatusBar{"StatusBar"};
    // Views show a modal form in front of the rest of the program until it closes.
    bool Modal = false;

    // Registers a timer the views run for as long as they show the form.
    void AddTimer(TTimer& timer) { timers_.push_back(&timer); }
    const std::vector<TTimer*>& Timers() const { return timers_; }

    bool Visible() const { return visible_; }
    // Shows the window: FormShow runs, then views show it. Showing a shown form does nothing.
    void Show();
    // Closes the window: FormClose runs, then views hide it. Closing a hidden form does nothing.
    // When OnCloseQuery answers false the window stays open.
    void Close();
    std::function<bool()> OnCloseQuery;

    // Raised when the caption or the shown state changes.
    TSignal& Changed() { return changed_; }

    // The groups the form's controls sit in (Placement.Group), each once, in the order of
    // their first control. A group is named by its English caption; the caption shown for it
    // may differ (a translation) and is set here, so the logic keeps finding it by name.
    std::vector<std::string> Groups() const;
    std::string GroupCaption(const std::string& group) const;
    void SetGroupCaption(const std::string& group, const std::string& caption);
    // Raised when a shown group caption changes.
    TSignal& GroupCaptionsChanged() { return groupCaptionsChanged_; }

    // Every form that exists, in the order they were made: the program's texts are found
    // by walking them, so a new window needs no list to be kept anywhere.
    static const std::vector<TForm*>& AllForms();
    // Called with a form just before it is shown (the translation of late windows).
    static void SetBeforeShow(std::function<void(TForm&)> hook);

protected:
    virtual void FormShow() {}
    virtual void FormClose() {}

private:
    std::string name_;
    std::string caption_;
    std::vector<TControl*> controls_;
    std::vector<TTimer*> timers_;
    TPageControl pages_{"PageControl"};
    bool visible_ = false;
    TSignal changed_;
    std::vector<std::pair<std::string, std::string>> groupCaptions_;
    TSignal groupCaptionsChanged_;
};

} // namespace tess
