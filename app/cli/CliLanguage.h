// The command line speaks the interface language too: its messages go through the same
// translation as the windows' message boxes.
#pragma once

namespace tess {
class TLanguage;
namespace cli {

// TESSARION_LANGUAGE, else the language stored by the desktop program, else the system's:
// its file in the work folder translates the messages from now on. Without one, English.
void UseInterfaceLanguage(TLanguage& language);

} // namespace cli
} // namespace tess
