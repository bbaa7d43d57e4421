// The "--set Name=Value" argument shared by the commands that take render settings.
#pragma once

#include "engine/U_MosaicComp.h"

#include <optional>
#include <string>

namespace tess::cli {

// Sets one published property from "Name=Value". Returns the reason when the text is not of
// that form, names no property, or holds a value the property cannot take; the mosaic is
// then left as it was.
std::optional<std::string> ApplySetArgument(TMosaic& mosaic, const std::string& assignment);

} // namespace tess::cli
