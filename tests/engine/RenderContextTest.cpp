// Renders are objects: everything a render reads and writes besides its settings lives in its
// render context, so two renders side by side in one process each give exactly what they give
// alone, and a render gives the same result however many renders ran before it.
#include "engine/EngineOptions.h"
#include "engine/MosaicProperties.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "engine/source/PrepareSource.h"
#include "imaging/ImageRead.h"
#include "patterns/ShippedPatterns.h"

#include "ImageLTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tess {
namespace {

using test::Photo;
using test::Picture;
using test::ReadBytes;
using test::ScopedEnv;
using test::ScratchFolder;
using test::WriteBmp;

// Every file a render left in its output folder, by name. The matrix file's first line holds
// the start time of the run, so it is left out of the comparison.
using TOutputs = std::map<std::string, std::string>;

TOutputs CollectAndClear(const std::filesystem::path& folder) {
    TOutputs out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::string bytes = ReadBytes(e.path().string());
        if (e.path().filename() == "Img_matrix.txt") bytes = bytes.substr(std::min(bytes.size(), bytes.find('\n')));
        out[e.path().filename().string()] = std::move(bytes);
    }
    for (const auto& [name, bytes] : out) std::filesystem::remove(folder / name);
    return out;
}

class RenderContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "in");
        std::filesystem::create_directories(dir_ / "pattern");
        std::filesystem::create_directories(dir_ / "photo");
        ASSERT_TRUE(WriteShippedPatterns(dir_ / "in"));
        source_ = WriteBmp(dir_ / "in/source.bmp", Picture(120, 90, [](int x, int y) {
                               return MakePixel(40 + x, 30 + 2 * y, 200 - x - y / 2);
                           }));
        // Each render its own cell pictures, so neither reads a cache the other is writing.
        for (int i = 0; i < 14; ++i) {
            patternCells_.push_back(WriteBmp(dir_ / ("in/p" + std::to_string(i) + ".bmp"), Photo(26, 22, i)));
            photoCells_.push_back(WriteBmp(dir_ / ("in/f" + std::to_string(i) + ".bmp"), Photo(30, 24, 100 + i)));
        }
    }

    // A hexagon pattern with jitter and random rotation, a shuffled filling order and noise:
    // the layout, the generator and the per-cell tables all take part.
    TOutputs PatternRender() {
        TMosaic m;
        SetNeutralCellProcessing(m);
        TEngineOptions& o = m.Context().Options;
        o.PositionJitter = 30;
        o.RotationAngle = 25;
        o.RotationMode = 0;
        o.PatternErode = 4;
        o.PatternErodeRandom = true;
        m.Context().OutputFolder = dir_ / "pattern/";
        m.SourceImageFileName = source_;
        m.CellImageFiles = patternCells_;
        m.CellType = 1;
        m.PatternName = dir_ / "in/HEXAGON.MPD";
        m.RandomSeed = 77;
        m.CellCountX = 9;
        m.CellCountY = 7;
        m.CellWidth = m.CellHeight = 14;
        m.FillingOrderMode = 2;
        m.RandomFillNoise = 20;
        m.UseBorders = true;
        m.BorderSize = 2;
        m.TargetImageFileName = dir_ / "pattern/target.png";
        m.Execute();
        EXPECT_FALSE(m.StopRequested());
        EXPECT_EQ(m.EffectiveCellType(), 1); // the pattern was read
        return CollectAndClear(dir_ / "pattern");
    }

    // A photo mosaic with variants, the L*a*b* metric, band-wise assembly and every report.
    TOutputs PhotoRender(const TImageIoOptions& imageIo = {}) {
        TMosaic m;
        SetNeutralCellProcessing(m);
        TRenderContext& context = m.Context();
        context.ImageIo = imageIo;
        context.Options.ColourMetric = TColourMetric::Fast;
        context.Options.InMemoryRender = false;
        context.Options.MatrixFile = true;
        context.Reports.DetailedExport = true;
        context.OutputFolder = dir_ / "photo/";
        m.SourceImageFileName = source_;
        m.CellImageFiles = photoCells_;
        m.ShuffleCellImageList();
        m.CellCountX = 12;
        m.CellCountY = 9;
        m.CellWidth = m.CellHeight = 10;
        m.CellModificationType = 2;
        m.FillingOrderMode = 3;
        m.RandomFillNoise = 15;
        m.TargetImageFileName = dir_ / "photo/target.jpg";
        m.Execute();
        EXPECT_FALSE(m.StopRequested());
        return CollectAndClear(dir_ / "photo");
    }

    static void ExpectSameOutputs(const TOutputs& alone, const TOutputs& other, const std::string& what) {
        ASSERT_FALSE(alone.empty()) << what;
        EXPECT_EQ(alone.size(), other.size()) << what;
        for (const auto& [name, bytes] : alone) {
            const auto it = other.find(name);
            ASSERT_NE(it, other.end()) << what << ": " << name;
            EXPECT_TRUE(it->second == bytes) << what << ": " << name << " differs";
        }
    }

    ScratchFolder dir_;
    ScopedEnv tmp_{"TMPDIR", dir_.Path()};
    ScopedEnv home_{"TESSARION_HOME", dir_.Path() + "/home"};
    std::string source_;
    std::vector<std::string> patternCells_, photoCells_;
};

TEST_F(RenderContextTest, TwoRendersInTwoThreadsGiveWhatEachGivesAlone) {
    const TOutputs pattern = PatternRender();
    const TOutputs photo = PhotoRender();
    ASSERT_EQ(pattern.count("target.png"), 1u);
    for (const char* report : {"target.jpg", "Img_Used.txt", "Img_matrix.txt", "target.jpg_mosaic_export.csv"})
        ASSERT_EQ(photo.count(report), 1u) << report;

    for (int round = 0; round < 2; ++round) {
        TOutputs patternThreaded, photoThreaded;
        std::thread a([&] { patternThreaded = PatternRender(); });
        std::thread b([&] { photoThreaded = PhotoRender(); });
        a.join();
        b.join();
        ExpectSameOutputs(pattern, patternThreaded, "pattern mosaic beside a photo mosaic");
        ExpectSameOutputs(photo, photoThreaded, "photo mosaic beside a pattern mosaic");
    }
}

TEST_F(RenderContextTest, ARenderGivesTheSameResultAfterOtherRenders) {
    const TOutputs first = PhotoRender();
    ExpectSameOutputs(first, PhotoRender(), "the same render again");
    PatternRender();
    ExpectSameOutputs(first, PhotoRender(), "after a pattern render");
    const TOutputs pattern = PatternRender();
    ExpectSameOutputs(pattern, PatternRender(), "the pattern render again");
}

// True when the JPEG file holds the two-byte marker.
bool HasMarker(const std::string& jpeg, unsigned char marker) {
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if ((unsigned char)jpeg[i] == 0xFF && (unsigned char)jpeg[i + 1] == marker) return true;
    return false;
}

// The context's image settings are the ones its target is written with and its pictures read
// with.
TEST_F(RenderContextTest, TheContextsImageSettingsReachTheTargetAndTheReads) {
    const TOutputs plain = PhotoRender();
    TImageIoOptions io;
    io.Dpi = 300;
    io.JpegProgressive = false;
    io.JpegQuality = 60;
    const TOutputs tuned = PhotoRender(io);
    const std::string& a = plain.at("target.jpg");
    const std::string& b = tuned.at("target.jpg");
    ASSERT_GT(a.size(), 16u);
    ASSERT_GT(b.size(), 16u);
    EXPECT_EQ(((unsigned char)a[14] << 8) | (unsigned char)a[15], 100); // JFIF density
    EXPECT_EQ(((unsigned char)b[14] << 8) | (unsigned char)b[15], 300);
    EXPECT_TRUE(HasMarker(a, 0xC2)) << "progressive by default";
    EXPECT_TRUE(HasMarker(b, 0xC0)) << "baseline when the context says so";
    EXPECT_FALSE(HasMarker(b, 0xC2));
    EXPECT_LT(b.size(), a.size()) << "quality 60 against 100";

    // A pixel limit below the 120 x 90 source refuses it.
    TImageIoOptions limited;
    limited.MaxPixels = 1000;
    try {
        PhotoRender(limited);
        ADD_FAILURE() << "the source was read";
    } catch (const TSourceError& e) {
        EXPECT_NE(std::string(e.what()).find("too many pixels"), std::string::npos) << e.what();
    }
}

// A render reads the settings it is given and leaves them as they were; its working values go
// to the run state.
TEST_F(RenderContextTest, ExecuteLeavesTheCallersSettings) {
    TMosaic m;
    SetNeutralCellProcessing(m);
    m.Context().Options.HtmlThumbnail = true;
    m.SourceImageFileName = source_;
    m.CellImageFiles = photoCells_;
    m.CellCountX = 100;
    m.CellCountY = 100;
    m.CellWidth = m.CellHeight = 2;
    m.CellModificationType = 1;
    m.ModificationDuplicates = true;
    m.AutodivideCells = 2; // without merged cells auto-divide does not run
    m.StretchCellImages = true;
    m.TargetImageFileName = dir_ / "photo/settings.png";
    m.Execute();
    EXPECT_EQ(m.AutodivideCells, 2);
    EXPECT_TRUE(m.Context().Options.HtmlThumbnail);
    const TRunState& run = m.Context().Run;
    EXPECT_EQ(run.AutodivideCells, 0);
    EXPECT_FALSE(run.HtmlThumbnail); // 10000 cells are too many for the gallery page
    EXPECT_EQ(run.VariantsPerFile, 2);
    EXPECT_EQ(run.DuplicateGroupSize, 2);
    EXPECT_TRUE(run.StretchCells);
}

// Every setting as text, in the order of the property table.
std::vector<std::string> SettingsText(const TMosaic& m) {
    std::vector<std::string> text;
    for (const TPropertyInfo& p : MosaicProperties()) text.push_back(GetPropertyText(m, p));
    return text;
}

// A value off the setting's present one that a render can still run with: a number one step
// up (down at the top of its range), a switch flipped, another colour, a picture's name for a
// text (any text serves the texts that are not file names).
std::string OffDefault(const TPropertyInfo& p, const std::string& text, const std::string& picture) {
    switch (p.Type) {
    case TPropertyType::Boolean: return text == "True" ? "False" : "True";
    case TPropertyType::TColor: return text == "0x123456" ? "0x654321" : "0x123456";
    case TPropertyType::String: return picture;
    case TPropertyType::Integer:
    case TPropertyType::Double: break;
    }
    const bool whole = p.Type == TPropertyType::Integer;
    const double step = whole ? 1 : 0.25;
    const double value = std::stod(text);
    const double next = !p.Ranged || value + step <= p.Max ? value + step : value - step;
    return whole ? std::to_string(std::int64_t(next)) : std::to_string(next);
}

// Every setting off its default (bar the ones a case keeps, to reach other stages), rendered
// twice: each comes back as it was set.
TEST_F(RenderContextTest, ExecuteLeavesEverySettingAsItWasSet) {
    const std::map<std::string_view, std::string> files = {
        {"PatternName", dir_ / "in/HEXAGON.MPD"},
        {"TargetImageFileName", dir_ / "photo/every.png"},
    };
    const struct {
        const char* what;
        std::set<std::string_view> keptAtDefault;
    } cases[] = {
        {"ASCII art on a pattern", {}},
        {"picture cells on a pattern", {"UseChars", "UseAscii"}},
        {"picture cells on a plain grid with borders", {"UseChars", "UseAscii", "CellType", "UseBorders"}},
    };
    // Off the window's defaults, which are off a fresh object's where a fresh one's would spoil
    // the pictures.
    const TMosaic fresh;
    TMosaic window;
    SetNeutralCellProcessing(window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMosaic m;
        SetNeutralCellProcessing(m);
        m.Context().OutputFolder = dir_ / "photo/";
        m.CellImageFiles = photoCells_;
        for (const TPropertyInfo& p : MosaicProperties()) {
            if (c.keptAtDefault.count(p.Name)) continue;
            const auto file = files.find(p.Name);
            const std::string value =
                file != files.end() ? file->second : OffDefault(p, GetPropertyText(window, p), source_);
            ASSERT_EQ(SetPropertyText(m, p, value), std::nullopt) << p.Name << " = " << value;
            ASSERT_NE(GetPropertyText(m, p), GetPropertyText(fresh, p)) << p.Name << " is still at its default";
        }
        const std::vector<std::string> set = SettingsText(m);
        for (int run = 1; run <= 2; ++run) {
            ASSERT_NO_THROW(m.Execute()) << "run " << run;
            ASSERT_EQ(m.Position(), 100) << "run " << run << " did not go through every stage";
            const std::vector<std::string> after = SettingsText(m);
            for (std::size_t i = 0; i < set.size(); ++i)
                EXPECT_EQ(after[i], set[i]) << MosaicProperties()[i].Name << " after run " << run;
        }
        CollectAndClear(dir_ / "photo");
    }
}

// The sizes a render works with are its own: the settings stay, the target keeps its size
// render after render, and the run state holds the cell size and border it drew with.
TEST_F(RenderContextTest, TheCellSizeAndBorderARenderWorksWithAreItsOwn) {
    const struct {
        std::int32_t antialias;
        bool borders;
        std::int32_t cellType;
        const char* pattern;
        std::int32_t wantCellWidth, wantBorder, wantCellType;
    } cases[] = {
        {2, true, 0, "", 32, 6, 0},    // antialiasing draws at twice the size
        {2, false, 0, "", 32, 0, 0},   // no border without borders
        {1, false, 0, "", 16, 0, 0},
        {1, true, 1, "abc", 16, 3, 0}, // a name that names no pattern: a plain grid for this run
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("antialias " + std::to_string(c.antialias) + (c.borders ? " borders" : "") + " pattern " +
                     c.pattern);
        TMosaic m;
        SetNeutralCellProcessing(m);
        m.Context().OutputFolder = dir_ / "photo/";
        m.SourceImageFileName = source_;
        m.CellImageFiles = photoCells_;
        m.CellCountX = 8;
        m.CellCountY = 6;
        m.CellWidth = m.CellHeight = 16;
        m.Antialias = c.antialias;
        m.UseBorders = c.borders;
        m.BorderSize = 3;
        m.CellType = c.cellType;
        m.PatternName = c.pattern;
        m.TargetImageFileName = dir_ / "photo/sizes.png";
        for (int run = 1; run <= 2; ++run) {
            m.Execute();
            ASSERT_FALSE(m.StopRequested());
            EXPECT_EQ(m.CellWidth, 16) << "run " << run;
            EXPECT_EQ(m.CellHeight, 16) << "run " << run;
            EXPECT_EQ(m.BorderSize, 3) << "run " << run;
            EXPECT_EQ(m.CellType, c.cellType) << "run " << run;
            EXPECT_EQ(m.EffectiveCellWidth(), c.wantCellWidth) << "run " << run;
            EXPECT_EQ(m.EffectiveCellHeight(), c.wantCellWidth) << "run " << run;
            EXPECT_EQ(m.EffectiveBorderSize(), c.wantBorder) << "run " << run;
            EXPECT_EQ(m.EffectiveCellType(), c.wantCellType) << "run " << run;
            TFastDIB target;
            ReadImage(m.TargetImageFileName, target);
            EXPECT_EQ(target.Width(), 8 * 16) << "run " << run;
            EXPECT_EQ(target.Height(), 6 * 16) << "run " << run;
        }
        CollectAndClear(dir_ / "photo");
    }
}

// A context given to a mosaic is the one it uses; the caller keeps it.
TEST(RenderContext, AGivenContextServesTheMosaic) {
    TRenderContext context;
    context.Random.Seed(5);
    TMosaic m(nullptr, &context);
    EXPECT_EQ(&m.Context(), &context);
    m.CellImageFiles = {"a", "b", "c", "d"};
    m.ShuffleCellImageList();
    EXPECT_NE(context.Random.SaveState(), 5u); // the shuffle drew from the given generator
    EXPECT_NE(&TMosaic().Context(), &context);
}

} // namespace
} // namespace tess
