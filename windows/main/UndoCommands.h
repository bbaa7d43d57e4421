// The undo history bound to the main window: the window's whole state as "window:" lines of a
// step file, and the Undo and Redo buttons with their hover picture.
#pragma once

#include "windows/main/RenderCommand.h"
#include "workspace/UndoHistory.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tess {

class IDialogs;
class TControl;
class TfmImage;
class TfmMainMosaic;
class TfmOptions;

// The main window's controls as "window:" lines, and their values set back from such lines.
std::vector<std::string> MainWindowStateLines(const TfmMainMosaic& form);
// Returns how many lines were understood.
int ApplyMainWindowState(TfmMainMosaic& form, const TProjectText& text);

// What the undo commands need from the computer.
struct TUndoEnvironment {
    IDialogs* Dialogs = nullptr;
    // The windows a step saves and loads (TProjectCommands::Host); required.
    std::function<TProjectHost()> Host;
    // Lets pending window messages run (the status text shows while a step loads).
    std::function<void()> ProcessMessages;
    // The pointer's screen position when it lies on the control's widget.
    struct TPoint {
        int X = 0, Y = 0;
    };
    std::function<std::optional<TPoint>(const TControl&)> PointerOn;
    // The main window is the active window (default: yes).
    std::function<bool()> MainWindowActive;
};

// The main window's Undo and Redo: its buttons, their hover preview and the steps.
class TUndoCommands : public IRenderHistory {
public:
    TUndoCommands(TfmMainMosaic& main, TfmOptions& options, TfmImage& preview, TUndoEnvironment env);

    TUndoHistory& History() { return history_; }

    // The window's first show: the history is cleared when the options ask for it, then the
    // position is found (the window keeps its own state).
    void Startup();
    // "Clear now" of the options window.
    void ClearHistory();
    // The window as it was last left (the newest step, recorded when it closed), brought back
    // when the desktop program starts again. False when there is none.
    bool RestoreNewest();

    // ---- IRenderHistory ----------------------------------------------------------------------
    void RenderStarting() override;
    void RenderPicture(const TFastDIB& picture) override;
    void RenderCellUsage(const std::string& text) override;
    // One step for a whole movie sequence: its frames would otherwise fill the history with
    // near-copies. Recording stays off until the next ordinary render or the options close.
    void SequenceStarting() override;

    // Records the window's state as a new step (the render start and the closing window).
    void RecordSnapshot();
    // Loads the previous (-1) or next (+1) step into the main window.
    void Step(int direction);

    // The window's handlers.
    void sbUndoClick();
    void sbRedoClick();
    void sbUndoMouseMove();
    void sbRedoMouseMove();
    void Panel10MouseMove();
    void TimerUndoRedoTimer();
    // Shows the picture of the step at position + offset near the anchor.
    void UndoShowImage(int offset);

    // Messages.
    static constexpr const char* kLoading = "Loading ...";
    static constexpr const char* kDamagedStep = "This undo step could not be read and was skipped: ";

private:
    std::string WriteSnapshot(const std::string& path, std::string* error);
    void FollowOptions();
    void HideButtonsWhenOff();

    TfmMainMosaic& main_;
    TfmOptions& options_;
    TfmImage& preview_;
    TUndoEnvironment env_;
    TUndoHistory history_;
    int anchorX_ = 0, anchorY_ = 0;
};

} // namespace tess
