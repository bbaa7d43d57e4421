// The "--set Name=Value" argument shared by the commands that take render settings.
#pragma once

#include "engine/U_MosaicComp.h"
#include "ui/Form.h"

#include <optional>
#include <string>

namespace tess::cli {

// Sets one published property from "Name=Value". Returns the reason when the text is not of
// that form, names no property, or holds a value the property cannot take; the mosaic is
// then left as it was.
std::optional<std::string> ApplySetArgument(TMosaic& mosaic, const std::string& assignment);

// The first whole-number field of a window (a project's value, or one set by a control) that
// holds text the field does not take, as one line naming the control and the field as the
// window shows it; nothing when every such field holds a number in its range.
std::optional<std::string> RefusedWholeNumberField(const TForm& form);

} // namespace tess::cli
