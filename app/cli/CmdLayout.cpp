/*
 * Draws one pattern's cell layout to a PNG from command-line options, without a render. Parsed
 * values land in a TPatternTestSettings, a TEngineOptions and a TMosaic. Conversions that can fail
 * throw TUsageError inside a single try block, so the first bad value ends the command as a usage
 * error. After that, an optional filling grid is loaded and must match the cell counts. The mosaic
 * and options are then folded into the test's layout settings, drawn by DrawPatternTest and saved
 * with SavePng.
 */
#include "CmdLayout.h"
#include "base/Translate.h"
#include "CliLanguage.h"

#include "Args.h"

#include "SetOptions.h"
#include "engine/layout/CellShapes.h"
#include "engine/EngineOptions.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ImageWrite.h"
#include "base/Log.h"
#include "patterns/Container.h"
#include "patterns/GridFile.h"
#include "base/Numbers.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess::cli {

namespace {

// Carries the message of a bad option value from the conversion helpers to the one catch in
// RunLayout, which hands it to cli.UsageError.
struct TUsageError {
    std::string Message;
};

// Accepts decimal, or hexadecimal after a "0x", "0X" or "$" prefix. The whole remaining text must
// be consumed and the value must fit 24 bits. For example "$FF" gives 255, "12ab" fails because
// parsing stops before "ab", and "0x1000000" fails the range check.
std::optional<unsigned long> ParseColour(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.starts_with("$")) {
        text.remove_prefix(1);
        base = 16;
    }
    unsigned long value = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value, base);
    if (ec != std::errc() || p != end || text.empty() || value > 0xFFFFFF) return std::nullopt;
    return value;
}

// Case-insensitive equality for ASCII. Each char is cast to unsigned char because std::tolower is
// undefined for negative values other than EOF.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Tries a number first, then a name. A number counts only if it is a valid index into
// RotationModeNames. Out-of-range numbers such as "99" fall through to name matching and then
// throw. A name matches ignoring case, so "random both" finds "Random both".
int RotationModeOf(const std::string& text) {
    if (const std::optional<long> v = ParseInteger<long>(text); v && *v >= 0 && *v < long(RotationModeNames.size()))
        return int(*v);
    for (std::size_t i = 0; i < RotationModeNames.size(); ++i)
        if (SameText(text, RotationModeNames[i])) return int(i);
    throw TUsageError{"--rotation MODE is a number from 0 to 16 or a mode name such as \"Random both\", got \"" +
                      text + "\""};
}

} // namespace

// Returns 0 on success, 1 when the grid, the drawing or the PNG write fails, and the parser's or
// UsageError's status for bad arguments.
int RunLayout(int argc, char** argv) {
    TMosaic mosaic;
    TPatternTestSettings test;
    TEngineOptions options; // the switches of this drawing only
    std::string out, gridFile, borderColour, sizeMask;
    // The vectors start from the test settings' own defaults and are copied back into the fields
    // after parsing, since the parser binds whole vectors.
    std::vector<int> cells{test.CountX, test.CountY}, cellSize{test.CellWidth, test.CellHeight}, shadows;
    std::vector<std::string> settings, rotation;
    bool negative = false;

    TCommandLine cli("layout", "--pattern FILE.mpd --out FILE.png [OPTIONS]",
                     "Draws a pattern's cell layout as the pattern test window does: every cell a random plain "
                     "colour through its shape, with borders, gap, jitter and rotation as set.");
    cli.Option("--pattern", test.PatternFile, "FILE.mpd", "the pattern definition")->required();
    cli.Option("--out", out, "FILE.png", "the PNG file to write")->required();
    cli.Values("--cells", cells, 2, "X Y", "cells across and down")
        ->check(WholeNumber(1, 10000))
        ->default_str("15 15");
    cli.Values("--cell-size", cellSize, 2, "W H", "cell width and height in pixels")
        ->check(WholeNumber(1, 10000))
        ->default_str("50 50");
    cli.Option("--border", test.BorderWidth, "N", "border width in pixels")->check(WholeNumber(0, 1000));
    cli.Option("--border-color,--border-colour", borderColour, "COLOR",
               "border colour, a window colour 0xBBGGRR ($BBGGRR or decimal too)")
        ->default_str("0x000000");
    cli.Flag("--3d", test.Blur, "3D borders");
    cli.Option("--gap", options.CellGapPercent, "PERCENT", "cell size in per cent of the grid step, 100 = no gap")
        ->check(WholeNumber(1, 200));
    cli.Flag("--seamless", options.SeamlessMode, "seamless mode");
    cli.Option("--jitter", options.PositionJitter, "PERCENT", "random shift of the cells in per cent of the cell width")
        ->check(WholeNumber(0, 500));
    cli.Flag("--jitter-horizontal", options.JitterHorizontalOnly, "shift only across");
    cli.Values("--rotation", rotation, 2, "ANGLE MODE",
               "rotate cells by up to ANGLE (0..360) degrees; MODE is a mode number 0..16 or its name, "
               "such as \"Random both\"")
        ->check(WholeNumber(0, 360).description("").application_index(0));
    cli.Option("--erode", options.PatternErode, "N", "erode the cell shapes by N pixels")->check(WholeNumber(0, 50));
    cli.Flag("--erode-random", options.PatternErodeRandom, "erode by a random amount up to N");
    cli.Values("--shadows", shadows, 4, "X Y SIZE BLUR",
               "drop shadows: offset X and Y (-19..20), SIZE (1..99), BLUR (0..50)")
        ->check(WholeNumber(-19, 20).description("").application_index(0))
        ->check(WholeNumber(-19, 20).description("").application_index(1))
        ->check(WholeNumber(1, 99).description("").application_index(2))
        ->check(WholeNumber(0, 50).description("").application_index(3));
    const CLI::Option* sizeMaskOption =
        cli.Option("--size-mask", sizeMask, "FILE", "a picture whose brightness sets the cell sizes");
    const CLI::Option* negativeOption =
        cli.Flag("--size-mask-negative", negative, "dark parts of the size mask make large cells");
    cli.Option("--grid", gridFile, "FILE.grid", "a filling grid of merged cells, as large as --cells");
    const CLI::Option* setOption = cli.Repeated("--set", settings, "Name=Value", "any render setting (see properties)");
    // A status here means parsing ended the command, for example with help or an error, and
    // nothing is drawn.
    if (auto status = cli.Parse(argc, argv)) return *status;

    try {
        test.CountX = cells[0], test.CountY = cells[1];
        test.CellWidth = cellSize[0], test.CellHeight = cellSize[1];
        // The options that change render settings apply in the order given, so a later one wins.
        for (const auto& [option, value] : cli.InOrder()) {
            if (option == setOption) {
                if (auto error = ApplySetArgument(mosaic, value)) throw TUsageError{*error};
            } else if (option == sizeMaskOption) {
                mosaic.SizeMaskFileName = value;
                mosaic.UseSizeMask = true;
            } else if (option == negativeOption) {
                mosaic.UseSizeMaskNegative = true;
            }
        }
        if (!borderColour.empty()) {
            const std::optional<unsigned long> c = ParseColour(borderColour);
            if (!c) throw TUsageError{"--border-color takes a colour 0xBBGGRR, got \"" + borderColour + "\""};
            test.BorderColour = TColor(*c);
        }
        if (!rotation.empty()) {
            // The check on index 0 admits only whole numbers 0..360, which is what the dereference
            // of the parse result relies on. Index 1 is validated by RotationModeOf.
            options.RotationAngle = int(*ParseInteger<long>(rotation[0]));
            options.RotationMode = RotationModeOf(rotation[1]);
        }
        // Four values are guaranteed here because the option takes exactly 4, each range-checked
        // by position.
        if (!shadows.empty()) {
            options.DropShadows = true;
            options.ShadowX = shadows[0], options.ShadowY = shadows[1];
            options.ShadowSize = shadows[2], options.ShadowBlur = shadows[3];
        }
    } catch (const TUsageError& e) {
        return cli.UsageError(e.Message);
    }

    // Errors of the drawing reach the user; other log lines are dropped.
    TLogSinkScope logRoute(CommandLogSink({}, false));

    // Built with the layout's counts even without --grid. It is only pointed to by the layout
    // settings when a file was loaded, and it outlives DrawPatternTest as a local.
    TFillingGrid grid(test.CountX, test.CountY);
    if (!gridFile.empty()) {
        const TGridLoadResult loaded = LoadGridFile(grid, gridFile, DefaultLockKeys().Project, [] { return true; });
        if (loaded.Status != TGridLoadStatus::Loaded) {
            Complain("layout", gridFile + ": " + TranslateMessage(kNotValidGridFile) + " " + TranslateMessage(loaded.Detail));
            return 1;
        }
        // A grid file of another size is refused rather than stretched. For example, a 10 x 10
        // grid with --cells 15 15 fails here.
        if (grid.Columns() != test.CountX || grid.Rows() != test.CountY) {
            Complain("layout", Translated("the grid is %d x %d but the layout has %d x %d cells", grid.Columns(), grid.Rows(),
                                          test.CountX, test.CountY));
            return 1;
        }
        // Set before TLayoutSettings::From so the merged cells of the grid take effect in the
        // copied settings.
        mosaic.UseDifferentCellSizes = true;
    }

    // From builds Base anew from the mosaic and options, so Grid must be assigned after it.
    test.Base = TLayoutSettings::From(mosaic, options);
    test.Base.Grid = gridFile.empty() ? nullptr : &grid;

    const TPatternTestResult result = DrawPatternTest(test);
    if (!result.Drawn) {
        Complain("layout", TranslateMessage(result.Error));
        return 1;
    }
    std::string writeError;
    if (!SavePng(result.Canvas, out, &writeError)) {
        Complain("layout", Translated("cannot write \"%s\": %s", out.c_str(), TranslateMessage(writeError).c_str()));
        return 1;
    }
    // Prints the canvas size and the cell size the drawing used, for example "750 750 cell 50 50".
    std::printf("%d %d cell %d %d\n", result.Canvas.Width(), result.Canvas.Height(), result.CellWidth,
                result.CellHeight);
    return 0;
}

} // namespace tess::cli
