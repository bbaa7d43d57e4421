// The program's windows over a throw-away home, scripted dialogs and a recording shell: the
// desktop's composition and start-up, without a screen. The work folder is the home's "home/",
// as the command-line tests give tessarion-cli, so both programs see the same work folder.
#pragma once

#include "workspace/TestHome.h"
#include "ui/Dialogs.h"
#include "windows/ProgramWindows.h"
#include "ui/DesktopShell.h"
#include "workspace/Settings.h"

#include <chrono>
#include <memory>
#include <thread>
#include <string>

namespace tess::test {

// The platform of a program over `home`: its work folder "home/", its cache "cache/".
inline TProgramPlatform TestPlatform(const TempHome& home, TSettingsStore& store, IDialogs& dialogs,
                                     IDesktopShell& shell) {
    store.Set(setting::RegAssociate, "0");
    TProgramPlatform p;
    p.Dialogs = &dialogs;
    p.Shell = &shell;
    p.Settings = &store;
    p.WorkFolder = home / "home/";
    p.CacheFolder = home / "cache/";
    p.MemoryKB = 1'000'000;
    p.Options.Desktop = {home / "data", home / "config"};
    p.Options.SetPriority = [](int) { return true; };
    p.Options.Run = [](const std::vector<std::string>&) { return 0; };
    return p;
}

struct ProgramFixture {
    TempHome home;
    TSettingsStore store{home / "config/Quorvane/Tessarion.conf"};
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    std::string work = home / "home/";
    std::unique_ptr<TProgramWindows> windows;

    // `adjust` changes the platform before the windows are made (a render watcher, hooks).
    explicit ProgramFixture(const std::function<void(TProgramPlatform&)>& adjust = {}, bool start = true) {
        TProgramPlatform p = TestPlatform(home, store, dialogs, shell);
        if (adjust) adjust(p);
        windows = std::make_unique<TProgramWindows>(std::move(p));
        if (start) windows->Start(false);
    }
    TProgramWindows& operator*() { return *windows; }
    TProgramWindows* operator->() { return windows.get(); }
    TfmMainMosaic& Main() { return windows->Main; }
    // A render the progress window watches runs to its end, and the window's steps after it
    // follow, as its timer would have them (there is no event loop here).
    void FinishRender() {
        while (windows->Render.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        windows->Progress.Pump();
    }
};

} // namespace tess::test
