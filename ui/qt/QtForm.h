// Shows a headless form as a Qt Widgets window.
//
// Every control becomes its widget (objectName = the control's name) and the two are kept in
// step both ways: a widget change sets the control (which runs the form's logic), a control
// change is copied into the widget with the widget's signals blocked, so nothing echoes.
// Controls are laid out from their placement: pages become tabs, groups become group boxes,
// controls sharing a row sit side by side, captions of edits, lists and sliders become labels
// in front of them (with "&" accelerators moving the focus to the control), and controls
// outside the pages go into the window's button row. The tab order is the order the form
// added its controls; hints are tooltips.
//
// A view must be destroyed before the form it shows.
#pragma once

#include "ui/Form.h"

#include <QDialog>
#include <QMainWindow>
#include <atomic>
#include <functional>
#include <map>

class QMenu;
class QMenuBar;
class QTabWidget;
class QToolBar;

namespace tess {

// How a form's pages are laid out.
struct TQtLayoutOptions {
    // Each page sits in a scroll area, so a page larger than the window scrolls.
    bool ScrollPages = false;
    // When a page's boxes one under the other would be taller than this (pixels, the window's
    // whole contents), they are spread over up to MaxColumns columns, in order. 0: one column
    // unless the placements name columns.
    int MaxPageHeight = 0;
    int MaxColumns = 3;
    // With a page this wide (pixels), boxes are spread over at least MaxPageWidth /
    // MinColumnWidth columns, so fields do not stretch across a wide window. 0: no such rule.
    int MaxPageWidth = 0;
    int MinColumnWidth = 600;
    // The window's contents (all but its button row) sit in a scroll area that asks for the
    // contents' whole size but lets the window get smaller than that, so a window always fits
    // its screen and its buttons stay in sight.
    bool ScrollBody = false;
    // When set, the controls outside the pages and groups go into this tool bar (a separator
    // between speed buttons of different groups) instead of the button row at the foot.
    QToolBar* ToolBar = nullptr;
};

// Builds the widgets and the layout of a form's controls inside `host` (which gets a layout),
// and runs the form's timers while `host` lives. Returns the widget of every control.
std::map<const TControl*, QWidget*> BuildFormContents(TForm& form, QWidget* host, const TQtLayoutOptions& options = {});

// Runs the form's timers on the event loop for as long as `owner` lives.
void RunFormTimers(TForm& form, QObject* owner);

// Creates the widget of one control, bound to it; owned by `parent`.
QWidget* CreateBoundWidget(TControl& control, QWidget* parent);

// Fills a menu bar from a form's main menu; choosing an item runs its OnClick.
void BuildMenuBar(TMenuItem& menu, QMenuBar* bar);
// Adds a menu item's children to a Qt menu (sub-menus for items with children).
void FillMenu(TMenuItem& menu, QMenu* into);

// Keeps a window's caption and shown state in step with its form: showing the form shows the
// window, closing the window (title bar, Escape) closes the form.
class TQtFormWindow : public QDialog {
public:
    explicit TQtFormWindow(TForm& form, QWidget* parent = nullptr);
    ~TQtFormWindow() override;
    TForm& Form() { return form_; }
    QWidget* WidgetOf(const TControl& c) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void Sync();
    TForm& form_;
    int connection_ = 0;
    std::map<const TControl*, QWidget*> widgets_;
};

// The program's main window: the form's menu as the menu bar, its controls in the middle,
// its status line at the foot. Pages scroll when the screen is too small for them and are
// spread over columns to fit the screen's height. Closing the window closes the form.
class TQtMainWindow : public QMainWindow {
public:
    explicit TQtMainWindow(TForm& form, QWidget* parent = nullptr);
    // With the page layout given (tests, screenshots of a chosen screen size).
    TQtMainWindow(TForm& form, const TQtLayoutOptions& options, QWidget* parent = nullptr);
    ~TQtMainWindow() override;
    TForm& Form() { return form_; }
    QWidget* WidgetOf(const TControl& c) const;
    // The layout for a main window on the primary screen, or on a screen whose free area has
    // this size.
    static TQtLayoutOptions ScreenLayout();
    static TQtLayoutOptions LayoutForScreen(int width, int height);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Sync();
    TForm& form_;
    int connection_ = 0;
    bool closing_ = false;
    std::map<const TControl*, QWidget*> widgets_;
};

// "Description|*.a;*.b|All|*.*" → "Description (*.a *.b);;All (*.*)".
QString QtFileFilter(const std::string& filter);

// A call from a worker thread that runs `call` on the window thread soon; calls made while one
// is still waiting are merged into it. `posted` must outlive the calls.
std::function<void()> QueuedOnce(std::atomic<bool>& posted, std::function<void()> call);

} // namespace tess
