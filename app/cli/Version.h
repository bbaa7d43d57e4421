#pragma once

#include <string>

namespace tess::cli {

// "tessarion-cli VERSION" and a line "NAME VERSION" for every main library it runs with.
std::string VersionText();

} // namespace tess::cli
