// A main window over a throw-away work folder, scripted dialogs and a recording shell.
#pragma once

#include "TestHome.h"
#include "ui/Dialogs.h"
#include "ui/DesktopShell.h"
#include "workspace/Settings.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"

#include <memory>
#include <string>

namespace tess::test {

// Members are built in declaration order and destroyed in reverse order. The home exists before
// the store, the work folder and the window use its paths. The form is declared last, so it is
// destroyed before the options, dialogs, shell and store it was given.
struct MainMosaicFixture {
    TempHome home;
    // The settings file lives inside the temporary home.
    TSettingsStore store{home / "config/Quorvane/Tessarion.conf"};
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    // The path ends in a slash because tests append names such as "Images/Tiles/" straight onto
    // it.
    std::string work = home / "work/";
    std::unique_ptr<TfmOptions> options;
    std::unique_ptr<TfmMainMosaic> form;

    // The same memory size reaches both the options and the window; a fresh window budgets half of
    // it for comparison.
    explicit MainMosaicFixture(std::int64_t memoryKB = 1'000'000) {
        TOptionsEnvironment env;
        env.Settings = &store;
        env.Dialogs = &dialogs;
        env.Desktop = {home / "data", home / "config"};
        env.CacheFolder = home / "cache/";
        env.MemoryKB = memoryKB;
        // Priority changes always report success, and Run returns 0 without starting anything.
        env.SetPriority = [](int) { return true; };
        env.Run = [](const std::vector<std::string>&) { return 0; };
        // The options are built first because the window is constructed from a reference to them.
        options = std::make_unique<TfmOptions>(std::move(env));
        TMainMosaicServices services;
        services.Dialogs = &dialogs;
        services.Shell = &shell;
        services.WorkFolder = work;
        services.MemoryKB = memoryKB;
        // The window shares the store, the scripted dialogs and the cache folder with the options.
        form = std::make_unique<TfmMainMosaic>(*options, store, home / "cache/", services);
    }
    // These operators let tests write *fx for the window and fx->name for its members.
    TfmMainMosaic& operator*() { return *form; }
    TfmMainMosaic* operator->() { return form.get(); }
};

} // namespace tess::test
