// The one door every text shown to a person passes through on its way out: message boxes,
// file dialog filters, table titles, the command line's messages. The interface language
// (workspace/Language) puts its translator here; without one every text stays as written.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tess {

using TMessageTranslator = std::function<std::string(const std::string&)>;

// Sets the translator (empty: none). Safe to call while other threads translate.
void SetMessageTranslator(TMessageTranslator translator);

// The text in the interface language, or the text itself.
std::string TranslateMessage(const std::string& text);

// A file dialog filter "Description|*.a;*.b|Other|*.c" with its descriptions translated and
// its patterns kept.
std::string TranslateFilter(const std::string& filter);

} // namespace tess
