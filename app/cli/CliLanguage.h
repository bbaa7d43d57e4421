// The command line speaks the interface language too: its messages go through the same
// translation as the windows' message boxes.
#pragma once

#include <string>

namespace tess {
class TLanguage;
namespace cli {

// TESSARION_LANGUAGE, else the language stored by the desktop program, else the system's:
// its file in the work folder translates the messages from now on. Without one, English.
void UseInterfaceLanguage(TLanguage& language);

// A message in the interface language with its values filled in as printf would: the English
// text is looked up, the values go into its translation (a translation that formats other
// values than the English text is not used).
std::string Translated(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "tessarion-cli WHO: " + a message already in the interface language, on stderr.
void Complain(const std::string& who, const std::string& message);

} // namespace cli
} // namespace tess
