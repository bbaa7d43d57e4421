/*
 * Describes each TMosaic setting by name, value type, member pointer and, for numbers, an
 * inclusive range, and reads and writes settings as text through that table. FindMosaicProperty
 * finds a row by name, ignoring case. GetPropertyText and SetPropertyText then visit the row's
 * member pointer, and the variant alternative it holds chooses the formatting or parsing.
 * SetPropertyText checks a value fully before storing it, so a rejected value leaves the mosaic
 * unchanged, and CheckMosaicSettings runs the same range test over all of a mosaic's numeric
 * members. Errors come back as message strings; nullopt means success.
 */
#include "engine/MosaicProperties.h"

#include "base/Numbers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tess {

namespace {

// The whole int32 range as doubles, for settings bounded only by their type. Both ends convert to
// double exactly, so the range test rejects no int32 value.
constexpr double kInt32Min = double(std::numeric_limits<std::int32_t>::min());
constexpr double kInt32Max = double(std::numeric_limits<std::int32_t>::max());

// A setting without a range (Boolean, String, TColor) and one with its inclusive range.
#define P(name, type) TPropertyInfo{#name, TPropertyType::type, &TMosaic::name}
// R stores Ranged as true with Min and Max. P names only the first three fields and leaves the
// rest to their defaults. #name makes the text name the member's own spelling.
#define R(name, type, low, high) TPropertyInfo{#name, TPropertyType::type, &TMosaic::name, true, low, high}

// Table order is the order MosaicProperties returns and the order CheckMosaicSettings reports in.
// FindMosaicProperty returns the first case-insensitive match, so names must differ beyond letter
// case. Parsing follows the member's C++ type; Type only names it in messages.
const auto kProperties = std::to_array<TPropertyInfo>({
        R(CellCountX, Integer, 1, 20000),
        R(CellCountY, Integer, 1, 20000),
        R(CellWidth, Integer, 1, 10000),
        R(CellHeight, Integer, 1, 10000),
        R(CellType, Integer, 0, 1),
        P(PatternName, String),
        R(Antialias, Integer, 1, 2),
        P(UseDifferentCellSizes, Boolean),
        R(AutodivideCells, Integer, 0, 100),
        R(AutodivideCellsLimit, Integer, 0, 100),
        R(AutodivideRecursive, Integer, 0, 1),
        R(AutodivideSizePriority, Integer, 0, 1000),
        P(AutodivideCellsIterate, Boolean),
        P(CropToShape, Boolean),
        R(RandomSeed, Integer, kInt32Min, kInt32Max),
        P(SourceImageFileName, String),
        R(SourceImageWidth, Integer, 0, 100000),
        R(SourceImageHeight, Integer, 0, 100000),
        R(SourceImagePosX, Integer, -100000, 100000),
        R(SourceImagePosY, Integer, -100000, 100000),
        P(UseRandomSource, Boolean),
        P(UseColorSpaceFixing, Boolean),
        P(EnhancedCellCompare, Boolean),
        P(Crop, Boolean),
        R(CropMode, Integer, 0, 4),
        P(StretchCellImages, Boolean),
        R(CellModificationType, Integer, 0, 12),
        P(ModificationDuplicates, Boolean),
        P(UseCellAlphaMask, Boolean),
        P(UseFileNameOrder, Boolean),
        P(FixedRatioTransparent, Boolean),
        P(CellAspectRatio, Boolean),
        P(CellAspectRatioFile, String),
        P(CellAspectRatioBackColor, TColor),
        P(CellAspectRatioBorder, Boolean),
        P(CellAspectRatioBorderColor, TColor),
        R(CellAspectRatioGap, Integer, 0, 1000),
        R(ProcessCellSharpen, Integer, 0, 10),
        R(ProcessCellSaturation, Integer, 0, 510),
        R(ProcessCellContrast, Integer, -255, 255),
        R(ProcessCellLightness, Integer, -255, 255),
        R(ProcessCellGama, Double, 0, 10),
        R(ProcessCellColorR, Integer, -255, 255),
        R(ProcessCellColorG, Integer, -255, 255),
        R(ProcessCellColorB, Integer, -255, 255),
        P(ProcessCellGrayscale, Boolean),
        P(DisableImageCaching, Boolean),
        R(ImageCacheSizeMax, Integer, 0, 100000000),
        P(LoadCellImagesFromCache, Boolean),
        R(MaxCellImageRepeat, Integer, 0, kInt32Max),
        R(MaxRepeatCells, Integer, 0, kInt32Max),
        R(CellRepetition, Double, 0, 1000),
        R(RepetitionDistance, Double, 0, 10000),
        P(UseGlobalRepetitionDistance, Boolean),
        R(MinCellDistance, Double, 0, 10000),
        R(MinCellDistance2, Double, 0, 1),
        R(RandomFillNoise, Integer, 0, 1000),
        R(FillingOrderMode, Integer, 0, 8),
        R(ForceCells, Integer, 0, 4),
        P(FastRender, Boolean),
        P(CalculateBordersDistance, Boolean),
        P(CalculateBordersOnly, Boolean),
        P(UsedCellPriority, Boolean),
        P(UsePriorityMask, Boolean),
        P(UsePriorityMaskNegative, Boolean),
        P(PriorityMaskFileName, String),
        P(PriorityMaskColor, Boolean),
        P(PriorityApplyforColorization, Boolean),
        R(ImageLimit, Integer, 0, kInt32Max),
        R(ImageLimitStart, Integer, 0, kInt32Max),
        R(ImageNumber, Integer, 0, 499),
        R(ImageCountTotal, Integer, 0, 500),
        P(VideoRendering, Boolean),
        P(UseVideoThreshold, Boolean),
        R(VideoMinChangeCellInterval, Integer, 0, 1000),
        R(VideoMinChangeCellChange, Integer, 0, 1000),
        R(VideoMaxChangeCellChange, Integer, 0, 1000),
        P(VideoCellImageSequence, Boolean),
        P(VideoCellImageSequenceFirst, Boolean),
        P(VideoLock, Boolean),
        P(RefinePlacement, Boolean),
        R(RefineStrength, Integer, 1, 10),
        R(ColorizeDetail, Integer, 1, 200),
        P(ColorizeDoSingle, Boolean),
        R(ColorizeIntensitySingle, Double, 0, 1),
        P(ColorizeDoDetail, Boolean),
        R(ColorizeIntensity, Double, 0, 1),
        P(UseRevertedColors, Boolean),
        P(UseRevertedColorsDetail, Boolean),
        P(UseRelativeSingle, Boolean),
        P(UseRelativeDetail, Boolean),
        P(UseAdaptiveSingle, Boolean),
        P(UseAdaptiveDetail, Boolean),
        P(BWmode, Boolean),
        P(UseBorders, Boolean),
        R(BorderSize, Integer, 0, 500),
        P(BorderColor, TColor),
        P(UseBordersAvgColor, Boolean),
        R(BorderColorizeIntensity, Double, 0, 1),
        R(BorderTransparency, Integer, 0, 100),
        P(BorderBlur, Boolean),
        P(BorderResize, Boolean),
        P(UseAlphaMask, Boolean),
        P(AlphaMaskFileName, String),
        R(AlphaMaskType, Integer, 0, 3),
        P(AlphaMaskBackFileName, String),
        R(AlphaMaskColor, Integer, 0, 1),
        P(AlphaMaskStretch, Boolean),
        R(AlphaMaskTransparency, Integer, 0, 100),
        P(UseColorMask, Boolean),
        P(ColorMaskFileName, String),
        P(ColorMaskFileList, String),
        R(ColorMaskMode, Integer, 0, 1),
        R(ColorMaskRandomFlip, Integer, 0, 3),
        R(ColorMaskColor, Integer, 0, 16777215),
        R(ColorMaskTolerance, Integer, 0, 1000),
        R(ColorMaskTransparency, Integer, 0, 100),
        P(ColorMaskStretch, Boolean),
        R(BackGroundType, Integer, 0, 3),
        P(BackgroundFileName, String),
        P(BackgroundStretch, Boolean),
        P(BackgoundColor, TColor),
        P(UseSizeMask, Boolean),
        P(UseSizeMaskNegative, Boolean),
        P(SizeMaskFileName, String),
        P(UseChars, Boolean),
        P(UseAscii, Boolean),
        P(UseCharsText, String),
        P(UseCharsResized, Boolean),
        R(UseCharsResizedMode, Integer, 0, 1),
        P(TargetImageFileName, String),
        R(NumberOfParts, Integer, -50, 50),
});

#undef P
#undef R

// tolower takes an unsigned char value, because passing a negative char is undefined. The size
// test comes first so that std::equal never reads past b.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A real number that is the whole text (an optional "+" before it).
bool ParseReal(std::string_view text, double& out) {
    // std::from_chars rejects a leading '+', so it is skipped here. After that, first != last
    // rejects both "" and a lone "+".
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    const auto r = std::from_chars(first, last, out, std::chars_format::general);
    // r.ptr == last demands that the whole text was consumed: "2.5" parses, "2.5x" fails.
    // from_chars also accepts "inf" and "nan", which the caller screens out.
    return r.ec == std::errc() && r.ptr == last && first != last;
}

// Matching ignores case, so "TRUE", "Yes" and "1" give true. Any other text, including empty,
// gives nullopt.
std::optional<bool> ParseBool(std::string_view v) {
    for (std::string_view t : {"true", "1", "yes"})
        if (EqualsNoCase(v, t)) return true;
    for (std::string_view f : {"false", "0", "no"})
        if (EqualsNoCase(v, f)) return false;
    return std::nullopt;
}

std::optional<TColor> ParseColour(std::string_view v) {
    std::optional<std::uint32_t> c;
    // Three spellings are accepted: "0x" hex, "$" hex and plain decimal. For example, "0xFF8000"
    // and "$FF8000" give the same value. A bare "0x" or "$" is too short for the hex branches and
    // falls through to the decimal parse.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) c = ParseInteger<std::uint32_t>(v.substr(2), 16);
    else if (v.size() > 1 && v[0] == '$') c = ParseInteger<std::uint32_t>(v.substr(1), 16);
    else c = ParseInteger<std::uint32_t>(v);
    // Only 24-bit values are kept: "16777215" passes and "16777216" gives nullopt.
    if (!c || *c > 0xFFFFFFu) return std::nullopt;
    return *c;
}

// to_chars without a format writes the shorter of fixed and scientific, preferring fixed on a tie.
// So 20000 gives "20000" and 0.5 gives "0.5", but 100000000 gives "1e+08".
std::string NumberText(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Bounds are inclusive. An unranged property is in range for any value.
bool InRange(const TPropertyInfo& p, double v) { return !p.Ranged || (v >= p.Min && v <= p.Max); }

// Example: "CellType: 3 is outside its range 0..1".
std::string OutOfRange(const TPropertyInfo& p, const std::string& value) {
    return std::string(p.Name) + ": " + value + " is outside its range " + PropertyRangeText(p);
}

} // namespace

// Empty for an unranged property, so a caller can print it unconditionally. ImageCacheSizeMax
// gives "0..1e+08" through NumberText.
std::string PropertyRangeText(const TPropertyInfo& property) {
    if (!property.Ranged) return {};
    return NumberText(property.Min) + ".." + NumberText(property.Max);
}

// Only int32 and double members are tested; Boolean, String and TColor rows are skipped. The first
// failing row in table order is reported, using the member's current text. A NaN or infinite
// double fails even on an unranged row.
std::optional<std::string> CheckMosaicSettings(const TMosaic& mosaic) {
    for (const TPropertyInfo& p : kProperties) {
        if (!p.Ranged) continue;
        std::optional<double> value;
        // get_if picks whichever of the two numeric member-pointer alternatives the row holds. For
        // other alternatives value stays empty and the row passes.
        if (auto* i = std::get_if<std::int32_t TMosaic::*>(&p.Member)) value = double(mosaic.**i);
        else if (auto* d = std::get_if<double TMosaic::*>(&p.Member)) value = mosaic.**d;
        if (value && !(std::isfinite(*value) && InRange(p, *value))) return OutOfRange(p, GetPropertyText(mosaic, p));
    }
    return std::nullopt;
}

// The "?" fallback covers a value outside the enumerators, which a switch over an enum class can
// still receive.
std::string_view PropertyTypeName(TPropertyType type) {
    switch (type) {
    case TPropertyType::Integer: return "Integer";
    case TPropertyType::Double: return "Double";
    case TPropertyType::Boolean: return "Boolean";
    case TPropertyType::String: return "String";
    case TPropertyType::TColor: return "TColor";
    }
    return "?";
}

// A view of the static table, valid for the whole run.
std::span<const TPropertyInfo> MosaicProperties() { return kProperties; }

// A linear scan: "cellcountx" finds CellCountX, and an unknown name gives nullptr.
const TPropertyInfo* FindMosaicProperty(std::string_view name) {
    for (const TPropertyInfo& p : kProperties)
        if (EqualsNoCase(p.Name, name)) return &p;
    return nullptr;
}

// The output is accepted back by SetPropertyText. "True" and "False" match ParseBool ignoring
// case, "0x0000FF" matches ParseColour's hex form, and doubles use shortest round-trip text.
std::string GetPropertyText(const TMosaic& mosaic, const TPropertyInfo& property) {
    return std::visit(
        [&](auto member) -> std::string {
            const auto& value = mosaic.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                return value ? "True" : "False";
            } else if constexpr (std::is_same_v<T, std::string>) {
                return value;
            } else if constexpr (std::is_same_v<T, double>) {
                char buf[64];
                const auto r = std::to_chars(buf, buf + sizeof buf, value);
                return std::string(buf, r.ptr);
            } else if constexpr (std::is_same_v<T, TColor>) {
                char buf[16];
                // %06X pads to six upper-case hex digits, so 255 gives "0x0000FF".
                std::snprintf(buf, sizeof buf, "0x%06X", unsigned(value));
                return buf;
            } else {
                return std::to_string(value);
            }
        },
        property.Member);
}

// Each branch assigns the member only after parsing and range checks succeed, so on any error the
// mosaic keeps its old value. Strings are stored as given, with no check. A bad number returns the
// "not a valid" message; a parsable one outside its range returns the range message.
std::optional<std::string> SetPropertyText(TMosaic& mosaic, const TPropertyInfo& property, std::string_view value) {
    const std::string expected = std::string(PropertyTypeName(property.Type));
    auto wrongType = [&] {
        return std::string(property.Name) + ": \"" + std::string(value) + "\" is not a valid " + expected + " value";
    };
    return std::visit(
        [&](auto member) -> std::optional<std::string> {
            auto& target = mosaic.*member;
            using T = std::decay_t<decltype(target)>;
            if constexpr (std::is_same_v<T, bool>) {
                const auto b = ParseBool(value);
                if (!b) return wrongType();
                target = *b;
            } else if constexpr (std::is_same_v<T, std::string>) {
                target = std::string(value);
            } else if constexpr (std::is_same_v<T, double>) {
                double d = 0;
                // isfinite rejects the "inf" and "nan" that from_chars accepts, even on unranged
                // rows.
                if (!ParseReal(value, d) || !std::isfinite(d)) return wrongType();
                if (!InRange(property, d)) return OutOfRange(property, std::string(value));
                target = d;
            } else if constexpr (std::is_same_v<T, TColor>) {
                const auto c = ParseColour(value);
                if (!c) return wrongType();
                target = *c;
            } else {
                const auto i = ParseInteger<std::int32_t>(value);
                if (!i) return wrongType();
                // Every int32 converts to double exactly, so the double comparison matches the
                // integer one. Example: CellType "2" gives "CellType: 2 is outside its range
                // 0..1".
                if (!InRange(property, double(*i))) return OutOfRange(property, std::string(value));
                target = *i;
            }
            return std::nullopt;
        },
        property.Member);
}

// Only these two fields change; the other ProcessCell settings keep their values.
void SetNeutralCellProcessing(TMosaic& mosaic) {
    mosaic.ProcessCellSaturation = 255; // saturation slider at 0
    mosaic.ProcessCellGama = 1.0;       // gamma slider at 100
}

} // namespace tess
