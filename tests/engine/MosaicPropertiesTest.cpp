/*
 * Tests the published property table and its text conversion. They check the name, type and
 * default of every property in table order, and how text for each type is parsed and read back
 * with names matched regardless of case. Malformed and out-of-range values must be refused with an
 * error naming the property, and the old value must stay. Every numeric property must carry a
 * range that holds its defaults, and CheckMosaicSettings must check fields set directly as a
 * whole.
 */
#include "engine/MosaicProperties.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tess;

namespace {

// One expected row: the value is the text GetPropertyText gives for a freshly constructed TMosaic.
struct DefaultRow {
    const char* name;
    const char* type;
    const char* value;
};

// Every published property with its type and the value a fresh object carries.
const DefaultRow kDefaults[] = {
    {"CellCountX", "Integer", "10"},
    {"CellCountY", "Integer", "10"},
    {"CellWidth", "Integer", "10"},
    {"CellHeight", "Integer", "10"},
    {"CellType", "Integer", "0"},
    {"PatternName", "String", ""},
    {"Antialias", "Integer", "1"},
    {"UseDifferentCellSizes", "Boolean", "False"},
    {"AutodivideCells", "Integer", "0"},
    {"AutodivideCellsLimit", "Integer", "80"},
    {"AutodivideRecursive", "Integer", "0"},
    {"AutodivideSizePriority", "Integer", "5"},
    {"AutodivideCellsIterate", "Boolean", "False"},
    {"CropToShape", "Boolean", "False"},
    {"RandomSeed", "Integer", "0"},
    {"SourceImageFileName", "String", ""},
    {"SourceImageWidth", "Integer", "0"},
    {"SourceImageHeight", "Integer", "0"},
    {"SourceImagePosX", "Integer", "0"},
    {"SourceImagePosY", "Integer", "0"},
    {"UseRandomSource", "Boolean", "False"},
    {"UseColorSpaceFixing", "Boolean", "True"},
    {"EnhancedCellCompare", "Boolean", "False"},
    {"Crop", "Boolean", "False"},
    {"CropMode", "Integer", "0"},
    {"StretchCellImages", "Boolean", "False"},
    {"CellModificationType", "Integer", "0"},
    {"ModificationDuplicates", "Boolean", "False"},
    {"UseCellAlphaMask", "Boolean", "False"},
    {"UseFileNameOrder", "Boolean", "False"},
    {"FixedRatioTransparent", "Boolean", "False"},
    {"CellAspectRatio", "Boolean", "False"},
    {"CellAspectRatioFile", "String", ""},
    {"CellAspectRatioBackColor", "TColor", "0x808080"},
    {"CellAspectRatioBorder", "Boolean", "True"},
    {"CellAspectRatioBorderColor", "TColor", "0x000000"},
    {"CellAspectRatioGap", "Integer", "5"},
    {"ProcessCellSharpen", "Integer", "0"},
    {"ProcessCellSaturation", "Integer", "0"},
    {"ProcessCellContrast", "Integer", "0"},
    {"ProcessCellLightness", "Integer", "0"},
    {"ProcessCellGama", "Double", "0"},
    {"ProcessCellColorR", "Integer", "0"},
    {"ProcessCellColorG", "Integer", "0"},
    {"ProcessCellColorB", "Integer", "0"},
    {"ProcessCellGrayscale", "Boolean", "False"},
    {"DisableImageCaching", "Boolean", "False"},
    {"ImageCacheSizeMax", "Integer", "100000"},
    {"LoadCellImagesFromCache", "Boolean", "False"},
    {"MaxCellImageRepeat", "Integer", "5000"},
    {"MaxRepeatCells", "Integer", "100"},
    {"CellRepetition", "Double", "1"},
    {"RepetitionDistance", "Double", "4"},
    {"UseGlobalRepetitionDistance", "Boolean", "False"},
    {"MinCellDistance", "Double", "5"},
    {"MinCellDistance2", "Double", "0"},
    {"RandomFillNoise", "Integer", "0"},
    {"FillingOrderMode", "Integer", "0"},
    {"ForceCells", "Integer", "0"},
    {"FastRender", "Boolean", "False"},
    {"CalculateBordersDistance", "Boolean", "False"},
    {"CalculateBordersOnly", "Boolean", "False"},
    {"UsedCellPriority", "Boolean", "False"},
    {"UsePriorityMask", "Boolean", "False"},
    {"UsePriorityMaskNegative", "Boolean", "False"},
    {"PriorityMaskFileName", "String", ""},
    {"PriorityMaskColor", "Boolean", "False"},
    {"PriorityApplyforColorization", "Boolean", "False"},
    {"ImageLimit", "Integer", "0"},
    {"ImageLimitStart", "Integer", "0"},
    {"ImageNumber", "Integer", "0"},
    {"ImageCountTotal", "Integer", "0"},
    {"VideoRendering", "Boolean", "False"},
    {"UseVideoThreshold", "Boolean", "False"},
    {"VideoMinChangeCellInterval", "Integer", "0"},
    {"VideoMinChangeCellChange", "Integer", "0"},
    {"VideoMaxChangeCellChange", "Integer", "0"},
    {"VideoCellImageSequence", "Boolean", "False"},
    {"VideoCellImageSequenceFirst", "Boolean", "False"},
    {"VideoLock", "Boolean", "False"},
    {"RefinePlacement", "Boolean", "False"},
    {"RefineStrength", "Integer", "3"},
    {"ColorizeDetail", "Integer", "5"},
    {"ColorizeDoSingle", "Boolean", "False"},
    {"ColorizeIntensitySingle", "Double", "0"},
    {"ColorizeDoDetail", "Boolean", "False"},
    {"ColorizeIntensity", "Double", "0"},
    {"UseRevertedColors", "Boolean", "False"},
    {"UseRevertedColorsDetail", "Boolean", "False"},
    {"UseRelativeSingle", "Boolean", "False"},
    {"UseRelativeDetail", "Boolean", "False"},
    {"UseAdaptiveSingle", "Boolean", "False"},
    {"UseAdaptiveDetail", "Boolean", "False"},
    {"BWmode", "Boolean", "False"},
    {"UseBorders", "Boolean", "True"},
    {"BorderSize", "Integer", "1"},
    {"BorderColor", "TColor", "0x000000"},
    {"UseBordersAvgColor", "Boolean", "False"},
    {"BorderColorizeIntensity", "Double", "0"},
    {"BorderTransparency", "Integer", "0"},
    {"BorderBlur", "Boolean", "False"},
    {"BorderResize", "Boolean", "False"},
    {"UseAlphaMask", "Boolean", "False"},
    {"AlphaMaskFileName", "String", ""},
    {"AlphaMaskType", "Integer", "0"},
    {"AlphaMaskBackFileName", "String", ""},
    {"AlphaMaskColor", "Integer", "0"},
    {"AlphaMaskStretch", "Boolean", "False"},
    {"AlphaMaskTransparency", "Integer", "0"},
    {"UseColorMask", "Boolean", "False"},
    {"ColorMaskFileName", "String", ""},
    {"ColorMaskFileList", "String", ""},
    {"ColorMaskMode", "Integer", "0"},
    {"ColorMaskRandomFlip", "Integer", "0"},
    {"ColorMaskColor", "Integer", "0"},
    {"ColorMaskTolerance", "Integer", "0"},
    {"ColorMaskTransparency", "Integer", "0"},
    {"ColorMaskStretch", "Boolean", "False"},
    {"BackGroundType", "Integer", "0"},
    {"BackgroundFileName", "String", ""},
    {"BackgroundStretch", "Boolean", "False"},
    {"BackgoundColor", "TColor", "0x000000"},
    {"UseSizeMask", "Boolean", "False"},
    {"UseSizeMaskNegative", "Boolean", "False"},
    {"SizeMaskFileName", "String", ""},
    {"UseChars", "Boolean", "False"},
    {"UseAscii", "Boolean", "False"},
    {"UseCharsText", "String", ""},
    {"UseCharsResized", "Boolean", "False"},
    {"UseCharsResizedMode", "Integer", "0"},
    {"TargetImageFileName", "String", ""},
    {"NumberOfParts", "Integer", "1"},
};

} // namespace

// Compares rows by position, so kDefaults must list properties in the same order as
// MosaicProperties().
TEST(MosaicProperties, EveryPropertyHasItsTypeAndDefault) {
    TMosaic fresh;
    // ASSERT ends the test when the counts differ, so the index below never runs past either
    // table.
    ASSERT_EQ(MosaicProperties().size(), std::size(kDefaults));
    std::size_t i = 0;
    for (const DefaultRow& row : kDefaults) {
        const TPropertyInfo& p = MosaicProperties()[i++];
        EXPECT_EQ(p.Name, row.name);
        EXPECT_EQ(PropertyTypeName(p.Type), row.type) << row.name;
        EXPECT_EQ(GetPropertyText(fresh, p), row.value) << row.name;
    }
}

TEST(MosaicProperties, SetByNameParsesEachType) {
    struct Case {
        const char* name;
        const char* text;
        const char* readBack;
    };
    // The read-backs show how values are normalised. Booleans accept false, 1 and Yes and print as
    // False or True. Colours accept a 0x or $ prefix or plain decimal and print as upper-case 0x
    // hex, so 255 reads back as 0x0000FF. A Double given as 2 prints without a fraction.
    const Case cases[] = {
        {"CellCountX", "80", "80"},
        {"cellcountx", "3", "3"}, // names compare without case
        {"CellRepetition", "1.012", "1.012"},
        {"MinCellDistance", "2", "2"},
        {"UseBorders", "false", "False"},
        {"FastRender", "1", "True"},
        {"BWmode", "Yes", "True"},
        {"BorderColor", "0xFF8000", "0xFF8000"},
        {"BackgoundColor", "$00ff00", "0x00FF00"},
        {"CellAspectRatioBackColor", "255", "0x0000FF"},
        {"PatternName", "Pat/RECTANGLE.MPD", "Pat/RECTANGLE.MPD"},
        {"UseCharsText", "", ""},
    };
    for (const Case& c : cases) {
        TMosaic m;
        const TPropertyInfo* p = FindMosaicProperty(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        // nullopt means the text was accepted; otherwise the optional holds the error message.
        EXPECT_EQ(SetPropertyText(m, *p, c.text), std::nullopt) << c.name;
        EXPECT_EQ(GetPropertyText(m, *p), c.readBack) << c.name;
    }
}

TEST(MosaicProperties, WrongValuesAreRefusedAndLeaveThePropertyAsItWas) {
    // Refused cases include words, a fraction or an overflowing count for an Integer, and empty
    // text. They also include a comma decimal, nan and inf for a Double, and an unknown boolean
    // word. For colours, 0x1000000 is one past 0xFFFFFF and a colour name is refused. A leading
    // space is not trimmed.
    const std::pair<const char*, const char*> cases[] = {
        {"CellCountX", "ten"},       {"CellCountX", "10.5"},     {"CellCountX", "99999999999"},
        {"CellCountX", ""},          {"CellRepetition", "1,5"},  {"CellRepetition", "nan"},
        {"CellRepetition", "inf"},   {"UseBorders", "maybe"},    {"BorderColor", "0x1000000"},
        {"BorderColor", "red"},      {"NumberOfParts", " 2"},
    };
    for (const auto& [name, text] : cases) {
        TMosaic m;
        const TPropertyInfo* p = FindMosaicProperty(name);
        ASSERT_NE(p, nullptr);
        const std::string before = GetPropertyText(m, *p);
        const auto error = SetPropertyText(m, *p, text);
        ASSERT_TRUE(error.has_value()) << name << "=" << text;
        // The message must name the property so a caller can report which setting failed.
        EXPECT_NE(error->find(name), std::string::npos) << *error;
        // Failure must not change the value already set.
        EXPECT_EQ(GetPropertyText(m, *p), before);
    }
}

TEST(MosaicProperties, ValuesOutsideTheirRangeAreRefusedNamingTheRange) {
    struct Case {
        const char* name;
        const char* text;
        const char* range;
    };
    // Each of these once reached a stage: hours of sharpening, overflowing distances and
    // saturation, negative cell counts and sizes.
    const Case cases[] = {
        {"ProcessCellSharpen", "2147483647", "0..10"}, {"ProcessCellSaturation", "2147483647", "0..510"},
        {"MinCellDistance", "1e308", "0..10000"},      {"MinCellDistance2", "1.5", "0..1"},
        {"CellCountX", "-10", "1..20000"},             {"CellWidth", "-10", "1..10000"},
        {"CellCountY", "0", "1..20000"},               {"Antialias", "3", "1..2"},
        {"ColorizeIntensity", "-0.1", "0..1"},         {"FillingOrderMode", "9", "0..8"},
    };
    for (const Case& c : cases) {
        TMosaic m;
        const TPropertyInfo* p = FindMosaicProperty(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        const std::string before = GetPropertyText(m, *p);
        const auto error = SetPropertyText(m, *p, c.text);
        ASSERT_TRUE(error.has_value()) << c.name << "=" << c.text;
        EXPECT_NE(error->find(c.name), std::string::npos) << *error;
        // The message must also give the allowed range as lo..hi.
        EXPECT_NE(error->find(c.range), std::string::npos) << *error;
        EXPECT_EQ(GetPropertyText(m, *p), before);
    }
    // The ends of a range are inside it.
    TMosaic m;
    // 10 is the top of 0..10 and 1 the top of 0..1, so both ends are inclusive.
    EXPECT_EQ(SetPropertyText(m, *FindMosaicProperty("ProcessCellSharpen"), "10"), std::nullopt);
    EXPECT_EQ(SetPropertyText(m, *FindMosaicProperty("MinCellDistance2"), "1"), std::nullopt);
}

TEST(MosaicProperties, EveryNumberHasARangeThatHoldsTheDefaults) {
    TMosaic fresh;
    TMosaic window;
    // A second object with neutral cell processing, whose values differ from the fresh defaults,
    // must also pass.
    SetNeutralCellProcessing(window);
    for (const TPropertyInfo& p : MosaicProperties()) {
        const bool number = p.Type == TPropertyType::Integer || p.Type == TPropertyType::Double;
        // Only Integer and Double properties carry a range; String, Boolean and TColor properties
        // never do.
        EXPECT_EQ(p.Ranged, number) << p.Name;
    }
    EXPECT_EQ(CheckMosaicSettings(fresh), std::nullopt);
    EXPECT_EQ(CheckMosaicSettings(window), std::nullopt);
}

// Fields assigned directly bypass SetPropertyText, so CheckMosaicSettings must catch the bad value
// itself.
TEST(MosaicProperties, SettingsSetDirectlyAreCheckedAsAWhole) {
    TMosaic m;
    m.CellHeight = -4;
    const auto error = CheckMosaicSettings(m);
    ASSERT_TRUE(error.has_value());
    // The message format is "Name: value is outside its range lo..hi".
    EXPECT_NE(error->find("CellHeight: -4 is outside its range 1..10000"), std::string::npos) << *error;
    m.CellHeight = 4;
    m.ColorizeIntensitySingle = std::numeric_limits<double>::quiet_NaN();
    // A NaN in a Double field fails the check too, even though NaN compares false with both ends
    // of a range.
    EXPECT_TRUE(CheckMosaicSettings(m).has_value());
}

TEST(MosaicProperties, UnknownNamesAreNotFound) {
    // Lookup needs the full name; a prefix shared by two properties finds nothing.
    EXPECT_EQ(FindMosaicProperty("CellCount"), nullptr);
    EXPECT_EQ(FindMosaicProperty("FOnProgress"), nullptr); // an event, not a value
    // The empty name matches no property.
    EXPECT_EQ(FindMosaicProperty(""), nullptr);
}

TEST(MosaicProperties, NeutralCellProcessingLeavesCellPicturesAsTheyAre) {
    TMosaic m;
    SetNeutralCellProcessing(m);
    // Saturation 255 and gamma 1.0 differ from the fresh defaults of 0, and both lie inside their
    // ranges.
    EXPECT_EQ(m.ProcessCellSaturation, 255);
    EXPECT_EQ(m.ProcessCellGama, 1.0);
    EXPECT_EQ(m.ProcessCellContrast, 0);
}
