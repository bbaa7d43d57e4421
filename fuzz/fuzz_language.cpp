// Fuzz target for language files (".lng"): the INI reader, then the file applied to windows
// made from the project key table (every display text of theirs set from it) and its messages
// looked up; then the windows go back to English.
#include "FuzzFile.h"

#include "base/Log.h"
#include "workspace/Language.h"

#include "workspace/ProjectTestWindows.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (tess::SetLogSink({}), true);
    (void)quiet;
    static TFuzzFile file;
    static const std::string work = FuzzWorkFolder("language");
    // The windows live for the whole run: a language is applied to every window there is.
    static tess::test::ProjectWindows windows(work);

    tess::TLanguageFile parsed;
    parsed.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)parsed.Text();
    for (const std::string& key : parsed.Keys("Messages"))
        if (const std::string* value = parsed.Find("Messages", key)) (void)tess::DecodeLanguageText(*value, "||", true);

    tess::TLanguage language(work);
    if (language.SetLanguageFile(file.Hold(data, size))) {
        const auto& messages = tess::LanguageMessageList();
        for (std::size_t i = 0; i < messages.size() && i < 40; ++i) (void)language.Translate(messages[i]);
        (void)language.Translate(std::string(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
    }
    language.SetLanguageFile(""); // the windows back in English
    return 0;
}
