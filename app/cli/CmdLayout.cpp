#include "CmdLayout.h"

#include "SetOptions.h"
#include "engine/layout/CellShapes.h"
#include "engine/EngineOptions.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ImageWrite.h"
#include "base/Log.h"
#include "layout/Container.h"
#include "layout/GridFile.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tess::cli {

namespace {

constexpr const char* kUsage =
    "usage: tessarion-cli layout --pattern FILE.mpd --out FILE.png [--cells X Y] [--cell-size W H]\n"
    "       [--border N] [--border-color COLOR] [--3d] [--gap PERCENT] [--seamless]\n"
    "       [--jitter PERCENT] [--jitter-horizontal] [--rotation ANGLE MODE] [--erode N] [--erode-random]\n"
    "       [--shadows X Y SIZE BLUR] [--size-mask FILE] [--size-mask-negative] [--grid FILE.grid]\n"
    "       [--set Name=Value ...]\n"
    "COLOR is a window colour (0xBBGGRR or decimal); MODE is a rotation mode number 0..16 or its name.\n";

struct TUsageError {
    std::string Message;
};

std::optional<long> ParseInt(std::string_view text) {
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
    return value;
}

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

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Reads the arguments one after another; every value is range-checked.
class TArgs {
public:
    TArgs(int argc, char** argv) : argc_(argc), argv_(argv) {}
    bool More() const { return i_ < argc_; }
    std::string Next() { return argv_[i_++]; }
    std::string Value(const std::string& flag) {
        if (i_ >= argc_) throw TUsageError{flag + " needs a value"};
        return argv_[i_++];
    }
    int Int(const std::string& flag, long lo, long hi) {
        const std::string text = Value(flag);
        const std::optional<long> v = ParseInt(text);
        if (!v || *v < lo || *v > hi)
            throw TUsageError{flag + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                              ", got \"" + text + "\""};
        return int(*v);
    }

private:
    int argc_;
    char** argv_;
    int i_ = 1;
};

int RotationModeOf(const std::string& text) {
    if (const std::optional<long> v = ParseInt(text); v && *v >= 0 && *v < long(RotationModeNames.size()))
        return int(*v);
    for (std::size_t i = 0; i < RotationModeNames.size(); ++i)
        if (SameText(text, RotationModeNames[i])) return int(i);
    throw TUsageError{"--rotation MODE is a number from 0 to 16 or a mode name such as \"Random both\", got \"" +
                      text + "\""};
}

} // namespace

int RunLayout(int argc, char** argv) {
    TMosaic mosaic;
    TPatternTestSettings test;
    TEngineOptions options; // the switches of this drawing only
    std::string out, gridFile;
    try {
        TArgs args(argc, argv);
        while (args.More()) {
            const std::string arg = args.Next();
            if (arg == "--help" || arg == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            }
            if (arg == "--pattern") test.PatternFile = args.Value(arg);
            else if (arg == "--out") out = args.Value(arg);
            else if (arg == "--cells") {
                test.CountX = args.Int(arg, 1, 10000);
                test.CountY = args.Int(arg, 1, 10000);
            } else if (arg == "--cell-size") {
                test.CellWidth = args.Int(arg, 1, 10000);
                test.CellHeight = args.Int(arg, 1, 10000);
            } else if (arg == "--set") {
                if (auto error = ApplySetArgument(mosaic, args.Value(arg))) throw TUsageError{*error};
            } else if (arg == "--border") test.BorderWidth = args.Int(arg, 0, 1000);
            else if (arg == "--border-color" || arg == "--border-colour") {
                const std::string text = args.Value(arg);
                const std::optional<unsigned long> c = ParseColour(text);
                if (!c) throw TUsageError{arg + " takes a colour 0xBBGGRR, got \"" + text + "\""};
                test.BorderColour = TColor(*c);
            } else if (arg == "--3d") test.Blur = true;
            else if (arg == "--gap") options.CellGapPercent = args.Int(arg, 1, 200);
            else if (arg == "--seamless") options.SeamlessMode = true;
            else if (arg == "--jitter") options.PositionJitter = args.Int(arg, 0, 500);
            else if (arg == "--jitter-horizontal") options.JitterHorizontalOnly = true;
            else if (arg == "--rotation") {
                options.RotationAngle = args.Int(arg, 0, 360);
                options.RotationMode = RotationModeOf(args.Value(arg));
            } else if (arg == "--erode") options.PatternErode = args.Int(arg, 0, 50);
            else if (arg == "--erode-random") options.PatternErodeRandom = true;
            else if (arg == "--shadows") {
                options.DropShadows = true;
                options.ShadowX = args.Int(arg, -19, 20);
                options.ShadowY = args.Int(arg, -19, 20);
                options.ShadowSize = args.Int(arg, 1, 99);
                options.ShadowBlur = args.Int(arg, 0, 50);
            } else if (arg == "--size-mask") {
                mosaic.SizeMaskFileName = args.Value(arg);
                mosaic.UseSizeMask = true;
            } else if (arg == "--size-mask-negative") mosaic.UseSizeMaskNegative = true;
            else if (arg == "--grid") gridFile = args.Value(arg);
            else throw TUsageError{"unknown argument \"" + arg + "\""};
        }
        if (test.PatternFile.empty()) throw TUsageError{"--pattern FILE.mpd is required"};
        if (out.empty()) throw TUsageError{"--out FILE.png is required"};
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "tessarion-cli layout: %s\n", e.Message.c_str());
        return 2;
    }

    // Errors of the drawing reach the user; other log lines are dropped.
    SetLogSink([](std::string_view line) {
        if (line.rfind("ERROR ", 0) == 0) std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
    });
    struct TSinkReset {
        ~TSinkReset() { SetLogSink({}); }
    } sinkReset;

    TFillingGrid grid(test.CountX, test.CountY);
    if (!gridFile.empty()) {
        const TGridLoadResult loaded = LoadGridFile(grid, gridFile, DefaultLockKeys().Project, [] { return true; });
        if (loaded.Status != TGridLoadStatus::Loaded) {
            std::fprintf(stderr, "tessarion-cli layout: %s: %s %s\n", gridFile.c_str(), kNotValidGridFile,
                         loaded.Detail.c_str());
            return 1;
        }
        if (grid.Columns() != test.CountX || grid.Rows() != test.CountY) {
            std::fprintf(stderr, "tessarion-cli layout: the grid is %d x %d but the layout has %d x %d cells\n",
                         grid.Columns(), grid.Rows(), test.CountX, test.CountY);
            return 1;
        }
        mosaic.UseDifferentCellSizes = true;
    }

    test.Base = TLayoutSettings::From(mosaic, options);
    test.Base.Grid = gridFile.empty() ? nullptr : &grid;

    const TPatternTestResult result = DrawPatternTest(test);
    if (!result.Drawn) {
        std::fprintf(stderr, "tessarion-cli layout: %s\n", result.Error.c_str());
        return 1;
    }
    std::string writeError;
    if (!SavePng(result.Canvas, out, &writeError)) {
        std::fprintf(stderr, "tessarion-cli layout: cannot write \"%s\": %s\n", out.c_str(), writeError.c_str());
        return 1;
    }
    std::printf("%d %d cell %d %d\n", result.Canvas.Width(), result.Canvas.Height(), result.CellWidth,
                result.CellHeight);
    return 0;
}

} // namespace tess::cli
