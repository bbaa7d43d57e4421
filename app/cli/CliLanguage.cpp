#include "CliLanguage.h"

#include "base/DataFolder.h"
#include "base/Translate.h"
#include "base/WorkFolder.h"
#include "workspace/Language.h"
#include "workspace/Settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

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
    if (language.Choose(name)) {
        language.Install();
        return;
    }
    // Before the desktop program has first copied the shipped languages into the work folder,
    // the shipped file itself: the command line is often the first thing a user runs.
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") return;
    const std::string shipped = DataFolder() + "/lang/" + name + ".lng";
    std::error_code ec;
    if (std::filesystem::is_regular_file(shipped, ec) && language.SetLanguageFile(shipped)) language.Install();
}

namespace {

// "%d", "%zu", "%.1f", "%s" ... in order.
std::vector<std::string> Conversions(std::string_view s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') continue;
        std::size_t j = i + 1;
        while (j < s.size() && std::string_view("-+ #0123456789.*lhqjztL%").find(s[j]) != std::string_view::npos) {
            if (s[j] == '%') break;
            ++j;
        }
        out.emplace_back(s.substr(i, j < s.size() ? j + 1 - i : j - i));
        i = j;
    }
    return out;
}

} // namespace

std::string Translated(const char* format, ...) {
    std::string shape = TranslateMessage(format);
    // The values are filled into the translation only when it asks for the same ones.
    if (Conversions(shape) != Conversions(format)) shape = format;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int size = std::vsnprintf(nullptr, 0, shape.c_str(), args);
    std::string out(size > 0 ? std::size_t(size) : 0, '\0');
    if (size > 0) std::vsnprintf(out.data(), out.size() + 1, shape.c_str(), again);
#pragma GCC diagnostic pop
    va_end(again);
    va_end(args);
    return out;
}

void Complain(const std::string& who, const std::string& message) {
    std::fprintf(stderr, "tessarion-cli %s: %s\n", who.c_str(), message.c_str());
}

} // namespace tess::cli
