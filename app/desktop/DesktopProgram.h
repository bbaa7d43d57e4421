// The desktop program: the program's windows (one composition) shown as Qt windows. The
// windows are all made and wired first; the Qt side is built last, so every menu item, control
// and window the composition adds appears.
#pragma once

#include "windows/ProgramWindows.h"

#include <QRect>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tess {

class IDesktopShell;
class TQtMainWindow;
class TSettingsStore;

class TDesktopProgram {
public:
    // `platform` carries the settings, dialogs, shell and folders; the Qt hooks (events,
    // queued calls, screen, pointer, browser, print preview, modal windows) are added here.
    explicit TDesktopProgram(TProgramPlatform platform);
    ~TDesktopProgram();
    TDesktopProgram(const TDesktopProgram&) = delete;
    TDesktopProgram& operator=(const TDesktopProgram&) = delete;

    // The start-up (with the interface language; with `restoreSession` the window as it was
    // last left), then every Qt window, the main one sized to the screen. Nothing is shown yet.
    void Start(bool restoreSession = false);

    // The part of the screen every window must lie in (a chosen screen size); without it each
    // window fits the free area of the screen it opens on. Set before Start.
    void SetScreenArea(const QRect& area) { area_ = area; }

    TProgramWindows& Windows() { return windows_; }
    TQtMainWindow& MainWindow() { return *main_; }
    // The Qt window showing a form (nullptr before Start, or for a form shown otherwise).
    QWidget* WindowOf(const TForm& form) const;

private:
    void BuildWindows();
    TProgramPlatform WithQt(TProgramPlatform platform);

    // Declared first so it goes last: no Qt window outlives the form it shows.
    TProgramWindows windows_;
    std::unique_ptr<TQtMainWindow> main_;
    std::map<const TForm*, QWidget*> windowOf_;
    std::vector<std::unique_ptr<QWidget>> satellites_;
    std::optional<QRect> area_;
};

} // namespace tess
