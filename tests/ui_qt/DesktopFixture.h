// The desktop program as `tessarion` builds it, over a throw-away home, with scripted dialogs
// (a file dialog answers Cancel, a question No) and a shell that records what it was asked to
// open. With an area, every window must lie in that part of the screen (a chosen screen size).
#pragma once

#include "DesktopProgram.h"

#include "ui/DesktopShell.h"
#include "windows/ProgramFixture.h"
#include "workspace/Settings.h"
#include "workspace/TestHome.h"

#include <QRect>

#include <memory>
#include <optional>

namespace tess {

struct DesktopFixture {
    test::TempHome home;
    TSettingsStore store{home / "config/Quorvane/Tessarion.conf"};
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    std::unique_ptr<TDesktopProgram> program;

    explicit DesktopFixture(std::optional<QRect> area = std::nullopt) {
        store.Set(setting::Language, "English");
        TProgramPlatform p = test::TestPlatform(home, store, dialogs, shell);
        p.WorkFolder = home / "work/";
        program = std::make_unique<TDesktopProgram>(std::move(p));
        if (area) program->SetScreenArea(*area);
        program->Start();
    }
};

} // namespace tess
