/*
 * Lists every published render setting with its type, the default held by a freshly constructed
 * TMosaic and, for ranged numbers, its limits. Each MosaicProperties entry names a TMosaic member
 * through a variant. JsonDefault visits that member to emit the default in its native JSON type.
 * The plain listing goes through GetPropertyText and PropertyRangeText instead.
 */
#include "CmdProperties.h"

#include "Args.h"
#include "engine/MosaicProperties.h"
#include "engine/U_MosaicComp.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <variant>

namespace tess::cli {

namespace {

std::string JsonNumber(double value) {
    // NaN and infinities have no JSON form, so they print as null.
    if (!std::isfinite(value)) return "null";
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back to the same double,
    // so 0.1 prints as "0.1"; 64 bytes holds any such form.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// The default as JSON: numbers and booleans as such, text and colours (0xBBGGRR) as strings.
std::string JsonDefault(const TMosaic& mosaic, const TPropertyInfo& p) {
    return std::visit(
        [&](auto member) -> std::string {
            const auto& value = mosaic.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) return value ? "true" : "false";
            else if constexpr (std::is_same_v<T, double>) return JsonNumber(value);
            else if constexpr (std::is_same_v<T, std::int32_t>) return std::to_string(value);
            else return JsonString(GetPropertyText(mosaic, p));
        },
        p.Member);
}

} // namespace

int RunProperties(int argc, char** argv) {
    bool json = false;
    TCommandLine cli("properties", "[--json]",
                     "Lists every render setting that --set takes: name, type, default and the range of a number.");
    cli.Flag("--json", json, "print a JSON array of {name, type, default, min, max} objects");
    if (auto status = cli.Parse(argc, argv)) return *status;

    TMosaic fresh;
    if (json) {
        std::string out = "[";
        bool first = true;
        for (const TPropertyInfo& p : MosaicProperties()) {
            // The separator goes before each object, so no trailing comma is left; with no
            // properties the output is "[" and then "]" on the next line.
            out += first ? "\n" : ",\n";
            first = false;
            out += "  {\"name\": " + JsonString(p.Name) + ", \"type\": " + JsonString(PropertyTypeName(p.Type)) +
                   ", \"default\": " + JsonDefault(fresh, p);
            if (p.Ranged) out += ", \"min\": " + JsonNumber(p.Min) + ", \"max\": " + JsonNumber(p.Max);
            out += "}";
        }
        out += "\n]\n";
        std::fputs(out.c_str(), stdout);
        return kExitDone;
    }
    for (const TPropertyInfo& p : MosaicProperties()) {
        std::string value = GetPropertyText(fresh, p);
        // Only strings are quoted, so an empty string default still shows as "" instead of leaving
        // a blank column.
        if (p.Type == TPropertyType::String) value = "\"" + value + "\"";
        const std::string range = PropertyRangeText(p);
        std::printf("%s %s %s%s%s\n", std::string(p.Name).c_str(), std::string(PropertyTypeName(p.Type)).c_str(),
                    value.c_str(), range.empty() ? "" : " ", range.c_str());
    }
    return kExitDone;
}

} // namespace tess::cli
