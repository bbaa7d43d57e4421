/*
 * Applies --set assignments to a mosaic through its published property table, and reports the
 * first whole-number field a form refuses; each gives one error line or nothing.
 */
#include "SetOptions.h"

#include "engine/MosaicProperties.h"
#include "ui/ControlText.h"

namespace tess::cli {

std::optional<std::string> ApplySetArgument(TMosaic& mosaic, const std::string& assignment) {
    const auto eq = assignment.find('=');
    // A missing '=' or an empty name ("=5") is refused; an empty value is passed on.
    if (eq == std::string::npos || eq == 0) return "--set needs Name=Value, got \"" + assignment + "\"";
    const std::string name = assignment.substr(0, eq);
    const TPropertyInfo* p = FindMosaicProperty(name);
    if (!p) return "unknown property \"" + name + "\" (see tessarion-cli properties)";
    return SetPropertyText(mosaic, *p, assignment.substr(eq + 1));
}

std::optional<std::string> RefusedWholeNumberField(const TForm& form) {
    const TFieldProblem field = CheckWholeNumberFields(form);
    if (!field) return std::nullopt;
    return "control " + field.Field->Name() + ": " + field.Message;
}

} // namespace tess::cli
