#include "engine/MosaicProperties.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tess {

namespace {

#define P(name, type) TPropertyInfo{#name, TPropertyType::type, &TMosaic::name}

const auto kProperties = std::to_array<TPropertyInfo>({
        P(CellCountX, Integer),
        P(CellCountY, Integer),
        P(CellWidth, Integer),
        P(CellHeight, Integer),
        P(CellType, Integer),
        P(PatternName, String),
        P(Antialias, Integer),
        P(UseDifferentCellSizes, Boolean),
        P(AutodivideCells, Integer),
        P(AutodivideCellsLimit, Integer),
        P(AutodivideRecursive, Integer),
        P(AutodivideSizePriority, Integer),
        P(AutodivideCellsIterate, Boolean),
        P(CropToShape, Boolean),
        P(RandomSeed, Integer),
        P(SourceImageFileName, String),
        P(SourceImageWidth, Integer),
        P(SourceImageHeight, Integer),
        P(SourceImagePosX, Integer),
        P(SourceImagePosY, Integer),
        P(UseRandomSource, Boolean),
        P(UseColorSpaceFixing, Boolean),
        P(EnhancedCellCompare, Boolean),
        P(Crop, Boolean),
        P(CropMode, Integer),
        P(StretchCellImages, Boolean),
        P(CellModificationType, Integer),
        P(ModificationDuplicates, Boolean),
        P(UseCellAlphaMask, Boolean),
        P(UseFileNameOrder, Boolean),
        P(FixedRatioTransparent, Boolean),
        P(CellAspectRatio, Boolean),
        P(CellAspectRatioFile, String),
        P(CellAspectRatioBackColor, TColor),
        P(CellAspectRatioBorder, Boolean),
        P(CellAspectRatioBorderColor, TColor),
        P(CellAspectRatioGap, Integer),
        P(ProcessCellSharpen, Integer),
        P(ProcessCellSaturation, Integer),
        P(ProcessCellContrast, Integer),
        P(ProcessCellLightness, Integer),
        P(ProcessCellGama, Double),
        P(ProcessCellColorR, Integer),
        P(ProcessCellColorG, Integer),
        P(ProcessCellColorB, Integer),
        P(ProcessCellGrayscale, Boolean),
        P(DisableImageCaching, Boolean),
        P(ImageCacheSizeMax, Integer),
        P(LoadCellImagesFromCache, Boolean),
        P(MaxCellImageRepeat, Integer),
        P(MaxRepeatCells, Integer),
        P(CellRepetition, Double),
        P(RepetitionDistance, Double),
        P(UseGlobalRepetitionDistance, Boolean),
        P(MinCellDistance, Double),
        P(MinCellDistance2, Double),
        P(RandomFillNoise, Integer),
        P(FillingOrderMode, Integer),
        P(ForceCells, Integer),
        P(FastRender, Boolean),
        P(CalculateBordersDistance, Boolean),
        P(CalculateBordersOnly, Boolean),
        P(UsedCellPriority, Boolean),
        P(UsePriorityMask, Boolean),
        P(UsePriorityMaskNegative, Boolean),
        P(PriorityMaskFileName, String),
        P(PriorityMaskColor, Boolean),
        P(PriorityApplyforColorization, Boolean),
        P(ImageLimit, Integer),
        P(ImageLimitStart, Integer),
        P(ImageNumber, Integer),
        P(ImageCountTotal, Integer),
        P(VideoRendering, Boolean),
        P(UseVideoThreshold, Boolean),
        P(VideoMinChangeCellInterval, Integer),
        P(VideoMinChangeCellChange, Integer),
        P(VideoMaxChangeCellChange, Integer),
        P(VideoCellImageSequence, Boolean),
        P(VideoCellImageSequenceFirst, Boolean),
        P(VideoLock, Boolean),
        P(ColorizeDetail, Integer),
        P(ColorizeDoSingle, Boolean),
        P(ColorizeIntensitySingle, Double),
        P(ColorizeDoDetail, Boolean),
        P(ColorizeIntensity, Double),
        P(UseRevertedColors, Boolean),
        P(UseRevertedColorsDetail, Boolean),
        P(UseRelativeSingle, Boolean),
        P(UseRelativeDetail, Boolean),
        P(UseAdaptiveSingle, Boolean),
        P(UseAdaptiveDetail, Boolean),
        P(BWmode, Boolean),
        P(UseBorders, Boolean),
        P(BorderSize, Integer),
        P(BorderColor, TColor),
        P(UseBordersAvgColor, Boolean),
        P(BorderColorizeIntensity, Double),
        P(BorderTransparency, Integer),
        P(BorderBlur, Boolean),
        P(BorderResize, Boolean),
        P(UseAlphaMask, Boolean),
        P(AlphaMaskFileName, String),
        P(AlphaMaskType, Integer),
        P(AlphaMaskBackFileName, String),
        P(AlphaMaskColor, Integer),
        P(AlphaMaskStretch, Boolean),
        P(AlphaMaskTransparency, Integer),
        P(UseColorMask, Boolean),
        P(ColorMaskFileName, String),
        P(ColorMaskFileList, String),
        P(ColorMaskMode, Integer),
        P(ColorMaskRandomFlip, Integer),
        P(ColorMaskColor, Integer),
        P(ColorMaskTolerance, Integer),
        P(ColorMaskTransparency, Integer),
        P(ColorMaskStretch, Boolean),
        P(BackGroundType, Integer),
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
        P(UseCharsResizedMode, Integer),
        P(TargetImageFileName, String),
        P(NumberOfParts, Integer),
});

#undef P

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

template <class T>
bool ParseWhole(std::string_view text, T& out, int base = 10) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>) r = std::from_chars(first, last, out, std::chars_format::general);
    else r = std::from_chars(first, last, out, base);
    return r.ec == std::errc() && r.ptr == last && first != last;
}

std::optional<bool> ParseBool(std::string_view v) {
    for (std::string_view t : {"true", "1", "yes"})
        if (EqualsNoCase(v, t)) return true;
    for (std::string_view f : {"false", "0", "no"})
        if (EqualsNoCase(v, f)) return false;
    return std::nullopt;
}

std::optional<TColor> ParseColour(std::string_view v) {
    std::uint32_t c = 0;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        if (!ParseWhole(v.substr(2), c, 16)) return std::nullopt;
    } else if (v.size() > 1 && v[0] == '$') {
        if (!ParseWhole(v.substr(1), c, 16)) return std::nullopt;
    } else if (!ParseWhole(v, c)) {
        return std::nullopt;
    }
    if (c > 0xFFFFFFu) return std::nullopt;
    return c;
}

} // namespace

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

std::span<const TPropertyInfo> MosaicProperties() { return kProperties; }

const TPropertyInfo* FindMosaicProperty(std::string_view name) {
    for (const TPropertyInfo& p : kProperties)
        if (EqualsNoCase(p.Name, name)) return &p;
    return nullptr;
}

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
                std::snprintf(buf, sizeof buf, "0x%06X", unsigned(value));
                return buf;
            } else {
                return std::to_string(value);
            }
        },
        property.Member);
}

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
                if (!ParseWhole(value, d) || !std::isfinite(d)) return wrongType();
                target = d;
            } else if constexpr (std::is_same_v<T, TColor>) {
                const auto c = ParseColour(value);
                if (!c) return wrongType();
                target = *c;
            } else {
                std::int32_t i = 0;
                if (!ParseWhole(value, i)) return wrongType();
                target = i;
            }
            return std::nullopt;
        },
        property.Member);
}

void ApplyWindowDefaults(TMosaic& mosaic) {
    mosaic.ProcessCellSaturation = 255; // saturation slider at 0
    mosaic.ProcessCellGama = 1.0;       // gamma slider at 100
}

} // namespace tess
