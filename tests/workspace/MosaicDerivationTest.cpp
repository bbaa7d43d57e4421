// The rules that turn the main window's controls into render settings, on plain values.
#include "windows/main/MosaicDerivation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tess {
namespace {

// For a slider with maximum 15, position p gives distance 16 - p and the penalty stored at that
// distance. For p = 7 the distance is 9 and the penalty is 1.8.
TEST(RepetitionSlider, EveryPositionGivesItsPenaltyAndDistance) {
    // Position p of a 1..15 slider: distance 16 - p, penalty by distance.
    const double penalty[16] = {0, 1.0, 1.012, 1.05, 1.08, 1.1, 1.15, 1.2, 1.5, 1.8, 2.0, 3.0, 5.0, 6.0, 8.0, 1.0};
    // Entry 0 is never read, because p never exceeds 15. The last entry, 1.0 at distance 15, means
    // the lowest position carries no penalty.
    for (int position = 1; position <= 15; ++position) {
        SCOPED_TRACE(position);
        const TRepetition r = RepetitionFromSlider(position, 15);
        const int d = 16 - position;
        EXPECT_EQ(r.RepetitionDistance, d);
        // Exact comparison: the returned doubles must equal these literals bit for bit.
        EXPECT_EQ(r.CellRepetition, penalty[d]);
    }
    // The slider's minimum: no penalty, but the widest distance.
    EXPECT_EQ(RepetitionFromSlider(1).CellRepetition, 1.0);
    // The one-argument call gives the same values as a maximum of 15 at these positions.
    EXPECT_EQ(RepetitionFromSlider(1).RepetitionDistance, 15.0);
    // "Minimal duplicity" puts the slider at 7.
    EXPECT_EQ(RepetitionFromSlider(7).CellRepetition, 1.8);
    EXPECT_EQ(RepetitionFromSlider(7).RepetitionDistance, 9.0);
}

// Text becomes a whole distance plus a fractional ring. In "2,5" the comma reads as a decimal
// point, the whole distance rounds up to 3 and the 0.5 goes to the ring.
TEST(MinimalDistance, TextFractionAndFileCap) {
    struct Case {
        const char* text;
        std::size_t files;
        double distance, ring;
    };
    // The file cap is trunc(sqrt(files) - 1) and is applied last. "2,5" with 4 files gives 3,
    // capped to 1, while the ring stays 0.5. With 0 or 1 files no distance is left.
    const Case cases[] = {
        {"2,5", 10000, 3.0, 0.5},  // comma as the decimal separator
        {"2.5", 10000, 3.0, 0.5},
        {"-2.5", 10000, 3.0, 0.5}, // the sign is dropped
        {"0.4", 10000, 2.0, 0.4},  // a fraction never gives less than 2
        {" 6 ", 10000, 6.0, 0.0},
        {"0", 10000, 0.0, 0.0},
        {"", 10000, 0.0, 0.0},
        {"abc", 10000, 0.0, 0.0},  // not a number: 0
        {"8", 25, 4.0, 0.0},       // sqrt(25) - 1 = 4 caps it
        {"8", 17, 3.0, 0.0},       // trunc(sqrt(17) - 1) = 3
        {"2,5", 4, 1.0, 0.5},      // the cap applies after the fraction rule
        {"5", 0, 0.0, 0.0},        // no files: no distance
        {"5", 1, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.files));
        const TMinDistance d = MinDistanceFromText(c.text, c.files);
        EXPECT_DOUBLE_EQ(d.MinCellDistance, c.distance);
        EXPECT_DOUBLE_EQ(d.MinCellDistance2, c.ring);
    }
}

// The grid has 10 by 8 cells with antialiasing ticked. Sizes, detail and border are
// integer-divided by the divisor, while the counts stay.
TEST(CellGrid, PreviewDivisorShrinksCellsDetailAndBorder) {
    struct Case {
        int w, h, detail, border, divisor;
        int cw, ch, cdetail, cborder;
    };
    // Worked case: 40 x 30 with detail 20 and border 3, divided by 2, gives 20 x 15, detail 10 and
    // border 1. A size or detail that divides to 0 becomes 2, and a border that divides to 0
    // becomes 1. A size of 1 (20 / 16) stays 1.
    const Case cases[] = {
        {40, 40, 20, 3, 1, 40, 40, 20, 3},
        {40, 30, 20, 3, 2, 20, 15, 10, 1},
        {40, 40, 20, 1, 4, 10, 10, 5, 1},  // a border of 0 stays 1
        {40, 40, 20, 8, 8, 5, 5, 2, 1},
        {20, 10, 5, 1, 16, 1, 2, 2, 1},    // 10 / 16 = 0 becomes 2; detail 0 becomes 2
        {15, 15, 2, 50, 16, 2, 2, 2, 3},   // 15 / 16 = 0 becomes 2; 50 / 16 = 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " / " + std::to_string(c.divisor));
        const TCellGrid g = CellGridFor(10, 8, c.w, c.h, c.detail, c.border, true, c.divisor);
        EXPECT_EQ(g.CellWidth, c.cw);
        EXPECT_EQ(g.CellHeight, c.ch);
        EXPECT_EQ(g.ColorizeDetail, c.cdetail);
        EXPECT_EQ(g.BorderSize, c.cborder);
        EXPECT_EQ(g.CellCountX, 10);
        EXPECT_EQ(g.CellCountY, 8);
        // A preview is never supersampled.
        if (c.divisor != 1) {
            EXPECT_EQ(g.Antialias, 1);
        }
    }
}

// With divisor 1, zero counts become 1 and zero cell sizes become 20.
TEST(CellGrid, ZeroCountsAndSizesGetUsableValues) {
    const TCellGrid g = CellGridFor(0, 0, 0, 0, 20, 1, false, 1);
    EXPECT_EQ(g.CellCountX, 1);
    EXPECT_EQ(g.CellCountY, 1);
    EXPECT_EQ(g.CellWidth, 20);
    EXPECT_EQ(g.CellHeight, 20);
}

// Supersampling (value 2) needs the box ticked, no preview divisor and at least one side of 15 or
// more.
TEST(CellGrid, AntialiasOnlyForCellsOfSomeSize) {
    struct Case {
        int w, h;
        bool ticked;
        int divisor;
        int antialias;
    };
    const Case cases[] = {
        {12, 20, true, 1, 2},  // one side 15 or more is enough
        {12, 14, true, 1, 1},  // both below 15
        {20, 12, true, 1, 2},
        {15, 15, true, 1, 2},
        {40, 40, false, 1, 1},
        {40, 40, true, 2, 1},  // previews never
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(CellGridFor(10, 10, c.w, c.h, 20, 1, c.ticked, c.divisor).Antialias, c.antialias);
    }
}

// Cell type 1 is the pattern layout. A pattern other than the rectangle turns it on, while the
// rectangle needs one more switch. The rectangle match ignores both case and folder.
TEST(CellType, PatternLabelAndSwitchesChooseTheLayout) {
    const std::string other = "/home/u/Tessarion/Pat/Hexagon.mpd";
    const std::string rectangle = "/home/u/Tessarion/Pat/Rectangle.mpd";
    struct Case {
        const char* what;
        TCellTypeInputs in;
        int cellType;
        bool patternKept;
    };
    // Each case starts from default inputs, so every field the change leaves alone keeps its
    // default.
    auto with = [](std::string label, auto change) {
        TCellTypeInputs in;
        in.PatternLabel = std::move(label);
        change(in);
        return in;
    };
    auto none = [](TCellTypeInputs&) {};
    // "..." and the four-character "a.mp" count as no pattern, so the name is dropped.
    // BackgroundNotColour alone then no longer gives type 1, yet the effects listed last still do.
    const Case cases[] = {
        {"another pattern", with(other, none), 1, true},
        {"the rectangle", with(rectangle, none), 0, true},
        {"the rectangle upper-case", with("/x/Pat/RECTANGLE.MPD", none), 0, true},
        {"no pattern", with("...", none), 0, false},
        {"4 characters", with("a.mp", [](auto& i) { i.BackgroundNotColour = true; }), 0, false},
        {"background not colour", with(rectangle, [](auto& i) { i.BackgroundNotColour = true; }), 1, true},
        {"repeat 1", with(rectangle, [](auto& i) { i.MaxRepeatIsOne = true; }), 1, true},
        {"gap", with(rectangle, [](auto& i) { i.GapPercent = 90; }), 1, true},
        {"transparent aspect", with(rectangle, [](auto& i) { i.FixedRatioTransparent = true; }), 1, true},
        {"aspect", with(rectangle, [](auto& i) { i.CellAspectRatio = true; }), 1, true},
        {"large file", with(rectangle, [](auto& i) { i.LargeFile = true; }), 1, true},
        // Effects of the layout switch it on again even without a pattern.
        {"erode", with("...", [](auto& i) { i.PatternErode = 5; }), 1, false},
        {"aspect limit", with("...", [](auto& i) { i.AspectLimit = 2; }), 1, false},
        {"shadows", with("...", [](auto& i) { i.DropShadows = true; }), 1, false},
        {"jitter", with("...", [](auto& i) { i.PositionJitter = 10; }), 1, false},
        {"rotation", with("...", [](auto& i) { i.Rotation = -3; }), 1, false},
        {"cell alpha", with("...", [](auto& i) { i.UseCellAlphaMask = true; }), 1, false},
        {"alpha", with("...", [](auto& i) { i.UseAlphaMask = true; }), 1, false},
        {"merged cells", with("...", [](auto& i) { i.UseDifferentCellSizes = true; }), 1, false},
        {"size mask", with("...", [](auto& i) { i.SizeMaskFileExists = true; }), 1, false},
        {"seams", with("...", [](auto& i) { i.SeamMerge = 2; }), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TCellType t = CellTypeFor(c.in);
        EXPECT_EQ(t.CellType, c.cellType);
        EXPECT_EQ(t.PatternName.empty(), !c.patternKept);
    }
    // The cell alpha mask needs the alpha mask.
    EXPECT_TRUE(CellTypeFor(with("...", [](auto& i) { i.UseCellAlphaMask = true; })).UseAlphaMask);
    // With nothing ticked the alpha mask stays off.
    EXPECT_FALSE(CellTypeFor(with("...", none)).UseAlphaMask);
}

// Unticked, force is 0 and the chosen order passes through, with -1 read as 0. Ticked, force is
// mode + 1. Then "auto" becomes 2 for modes 0 and 1 but stays 0 for modes 2 and 3, and an explicit
// order is kept.
TEST(ForceCells, ModeAndFillingOrder) {
    struct Case {
        bool ticked;
        int mode, order;
        int force, filling;
    };
    const Case cases[] = {
        {false, 3, 0, 0, 0}, {false, 0, 5, 0, 5}, {true, 0, 0, 1, 2}, // "rand first" with "auto": random
        {true, 1, 0, 2, 2},  {true, 1, 4, 2, 4},  {true, 2, 0, 3, 0}, // "free" modes keep "auto"
        {true, 3, 1, 4, 1},  {false, 0, -1, 0, 0},                    // no order chosen: auto
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.order));
        const TForceFilling f = ForceFillingFor(c.ticked, c.mode, c.order);
        EXPECT_EQ(f.ForceCells, c.force);
        EXPECT_EQ(f.FillingOrderMode, c.filling);
    }
}

// The same options object is reused, so each call must set the metric itself. The Default that
// follows a Weighted result shows a later call overwriting the earlier choice.
TEST(ColourCompare, ChoicesAndChannels) {
    TEngineOptions o;
    TChannelControls plain;
    SetColourMetric(o, TCompareChoice::Basic, plain);
    EXPECT_EQ(o.ColourMetric, TColourMetric::Default);
    // An unused channel carries an offset of -127; grey is not ticked in the plain controls.
    EXPECT_EQ(o.ChannelOffsetY, -127);

    TChannelControls red = plain;
    red.Red = 20; // the "Red" priority preset
    SetColourMetric(o, TCompareChoice::Basic, red);
    EXPECT_EQ(o.ColourMetric, TColourMetric::Weighted);
    // A channel priority away from zero switches Basic to the weighted metric, with that priority
    // as the channel's offset.
    EXPECT_EQ(o.ChannelOffsetR, 20);

    TChannelControls grey; // the "Grayscale" preset
    grey.UseRed = grey.UseGreen = grey.UseBlue = false;
    grey.UseGray = true;
    SetColourMetric(o, TCompareChoice::Basic, grey);
    EXPECT_EQ(o.ColourMetric, TColourMetric::Weighted);
    // With only grey ticked, red shows -127 and grey gets 0.
    EXPECT_EQ(o.ChannelOffsetR, -127);
    EXPECT_EQ(o.ChannelOffsetY, 0);

    TChannelControls off = grey;
    off.UseGray = false; // nothing ticked: the plain distance
    SetColourMetric(o, TCompareChoice::Basic, off);
    EXPECT_EQ(o.ColourMetric, TColourMetric::Default);

    // The Detailed and ExtraSlow choices set their metric whatever the channels hold.
    SetColourMetric(o, TCompareChoice::Detailed, red);
    EXPECT_EQ(o.ColourMetric, TColourMetric::Fast);
    SetColourMetric(o, TCompareChoice::ExtraSlow, plain);
    EXPECT_EQ(o.ColourMetric, TColourMetric::Slow);
}

// Spaces are trimmed and a sign is kept. Empty text, trailing characters and values beyond int
// range all give 0.
TEST(EditNumbers, WholeNumbersOnly) {
    EXPECT_EQ(EditInteger("50"), 50);
    EXPECT_EQ(EditInteger(" 7 "), 7);
    EXPECT_EQ(EditInteger("-3"), -3);
    EXPECT_EQ(EditInteger(""), 0);
    EXPECT_EQ(EditInteger("5x"), 0);
    EXPECT_EQ(EditInteger("99999999999"), 0);
    // The number leads the DPI text, and text with no number falls back to 300.
    EXPECT_EQ(ResolutionDpi("300 DPI"), 300);
    EXPECT_EQ(ResolutionDpi("odd"), 300);
}

} // namespace
} // namespace tess
