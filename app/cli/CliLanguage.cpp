#include "CliLanguage.h"

#include "base/WorkFolder.h"
#include "workspace/Language.h"
#include "workspace/Settings.h"

#include <cstdlib>

namespace tess::cli {

void UseInterfaceLanguage(TLanguage& language) {
    std::string name;
    if (const char* chosen = std::getenv("TESSARION_LANGUAGE")) name = chosen;
    if (name.empty()) {
        TSettingsStore settings(SettingsFilePath());
        name = settings.Get(setting::Language);
    }
    if (name.empty()) name = TLanguage::LanguageOfCode(TLanguage::SystemLanguageCode());
    if (name.empty() || name == "English") return;
    if (language.Choose(name)) language.Install();
}

} // namespace tess::cli
