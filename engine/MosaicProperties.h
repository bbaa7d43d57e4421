// Every published property of TMosaic by name: the CLI's --set, the project file glue and
// tests read and write properties through this one table.
#pragma once

#include "engine/U_MosaicComp.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tess {

enum class TPropertyType { Integer, Double, Boolean, String, TColor };

std::string_view PropertyTypeName(TPropertyType type);

struct TPropertyInfo {
    std::string_view Name;
    TPropertyType Type;
    std::variant<std::int32_t TMosaic::*, double TMosaic::*, bool TMosaic::*, std::string TMosaic::*,
                 TColor TMosaic::*>
        Member;
    // Integer and Double settings declare the values they may take (inclusive); a value
    // outside is refused before a render starts, so no stage meets a number it cannot handle.
    bool Ranged = false;
    double Min = 0;
    double Max = 0;
};

// In the order the settings are grouped: layout, source, cell images, matching,
// colourisation, borders, masks and background, text, output.
std::span<const TPropertyInfo> MosaicProperties();
// Names compare without regard to case, as property names always have.
const TPropertyInfo* FindMosaicProperty(std::string_view name);

// Booleans "True"/"False", colours "0x" + six hex digits, doubles shortest round-trip.
std::string GetPropertyText(const TMosaic& mosaic, const TPropertyInfo& property);
// Parses and stores a value. Accepts: integers in decimal; doubles in decimal notation
// ("." as separator); booleans True/False, 1/0, yes/no (any case); colours as decimal,
// "0x"/"$" hex. Returns an error text naming the setting (and leaves the property as it
// was) when the value does not fit the type or lies outside the setting's range.
std::optional<std::string> SetPropertyText(TMosaic& mosaic, const TPropertyInfo& property, std::string_view value);

// The declared range as text ("1..20000"); empty for a setting without one.
std::string PropertyRangeText(const TPropertyInfo& property);
// The first setting whose value lies outside its range, as a message naming it and its range;
// nothing when every setting is in range. Renders check this before anything runs.
std::optional<std::string> CheckMosaicSettings(const TMosaic& mosaic);

// Cell picture processing that leaves the pictures as they are: a saturation of 255 and a
// gamma of 1 (a fresh object's 0 would draw them grey). The main window's sliders at rest
// give these; renders that do not come from the window (the CLI) start from them.
void SetNeutralCellProcessing(TMosaic& mosaic);

} // namespace tess
