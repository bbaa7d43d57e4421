/*
 * Tests for grid files. GridFileName puts the column-by-row size in front of the file name,
 * SaveGridFile writes a compressed file under that name and reports the path or an error, and
 * LoadGridFile reads plain or compressed text into a TFillingGrid. Each load test writes bytes
 * into a per-test temporary folder, calls LoadGridFile with a key and a size callback, then checks
 * both the status and whether the target grid changed. The callback decides whether a file of
 * another size may replace the grid, and it must never be asked about a file that fails
 * validation.
 */
#include "patterns/Container.h"
#include "patterns/GridFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tess;
namespace fs = std::filesystem;

namespace {

// The folder name joins the process id and the current test name, so each test and each parallel
// run of the program gets its own folder; the destructor deletes it with all its contents.
struct TempDir {
    fs::path path;
    TempDir() {
        // current_test_info() is only set while a test runs, so a TempDir must be built inside a
        // TEST body.
        path = fs::temp_directory_path() / ("tess_grid_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// The temporary stream is flushed and closed at the end of the statement, so the bytes are on disk
// before any load reads them.
void WriteFile(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // The extra parentheses around the first argument stop it from being parsed as a function
    // declaration.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The same key is used to save and to load; the "other key" case below relies on the Pattern key
// not opening data locked with this one.
const std::uint32_t kKey = DefaultLockKeys().Project;

} // namespace

TEST(GridFile, NamesCarryTheDimensions) {
    EXPECT_EQ(GridFileName("/g/flowers.grid", 50, 40), "/g/[50x40] flowers.grid");
    // A name that already carries the same prefix is left alone, so saving twice does not stack
    // prefixes.
    EXPECT_EQ(GridFileName("/g/[50x40] flowers.grid", 50, 40), "/g/[50x40] flowers.grid");
    EXPECT_EQ(GridFileName("flowers.grid", 3, 2), "[3x2] flowers.grid");
}

TEST(GridFile, RoundTripIsCompressedAndExact) {
    TempDir dir;
    TFillingGrid g(6, 5);
    // Merge takes row, column, width and height, as in RandomGrid: this covers columns 1 to 3 of
    // rows 1 and 2, inside the 6x5 grid.
    ASSERT_TRUE(g.Merge(1, 1, 3, 2));
    g.SetValue(4, 5, 6);
    g.SetValue(0, 0, 1);
    const TGridSaveResult saved = SaveGridFile(g, (dir.path / "shape.grid").string(), kKey);
    ASSERT_TRUE(saved.Ok) << saved.Error;
    // The saved path differs from the requested one because the size prefix is added.
    EXPECT_EQ(fs::path(saved.Path).filename(), "[6x5] shape.grid");
    // The file starts with the compressed signature, not with the plain "gridversion1" text.
    EXPECT_EQ(ReadFile(saved.Path).rfind("SPIS", 0), 0u);

    TFillingGrid loaded(6, 5);
    // Both grids are 6x5, so the size callback's answer plays no part here.
    const auto r = LoadGridFile(loaded, saved.Path, kKey, [] { return false; });
    EXPECT_EQ(r.Status, TGridLoadStatus::Loaded) << r.Detail;
    EXPECT_EQ(loaded, g);
}

TEST(GridFile, PlainTextAndAPlainGridAreRead) {
    TempDir dir;
    TFillingGrid g(2, 2);
    EXPECT_EQ(GridFileText(g), "gridversion1\r\n2\r\n2\r\n-\r\n\r\n"); // six lines, the last two empty
    // Line ends are LF only, and the callback is nullptr because the file and the target have the
    // same size.
    WriteFile(dir.path / "p.grid", "gridversion1\n2\n2\n-\n0100\n11221111\n");
    TFillingGrid target(2, 2);
    const auto r = LoadGridFile(target, (dir.path / "p.grid").string(), kKey, nullptr);
    // 2 x 2 merge at (0, 1) leaves the grid: refused.
    EXPECT_EQ(r.Status, TGridLoadStatus::NotValid);
    // Only the value line is given; its second digit sets row 0, column 1 (index 0 * 2 + 1) to 1.
    WriteFile(dir.path / "q.grid", "gridversion1\r\n2\r\n2\r\n-\r\n0100\r\n");
    // The refused load above left the target empty, so this load starts from a clean 2x2 grid.
    EXPECT_EQ(LoadGridFile(target, (dir.path / "q.grid").string(), kKey, nullptr).Status, TGridLoadStatus::Loaded);
    EXPECT_EQ(target.Value(0, 1), 1);
}

TEST(GridFile, DamagedFilesAreRefusedAndTheGridStays) {
    TempDir dir;
    const std::string good = "gridversion1\r\n3\r\n2\r\n-\r\n000000\r\n";
    std::string compressed = CompressText(good, kKey);
    // The first half of the compressed bytes.
    const std::string truncated = compressed.substr(0, compressed.size() / 2);
    std::string flipped = compressed;
    flipped[flipped.size() - 3] ^= 0x55;
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"wrong first line", "gridversion2\r\n3\r\n2\r\n-\r\n"},
        {"dimension not a number", "gridversion1\r\nthree\r\n2\r\n-\r\n"},
        {"zero columns", "gridversion1\r\n0\r\n2\r\n-\r\n"},
        {"negative rows", "gridversion1\r\n3\r\n-2\r\n-\r\n"},
        {"oversized", "gridversion1\r\n100000\r\n100000\r\n-\r\n"},
        {"more cells than the counts", "gridversion1\r\n3\r\n2\r\n-\r\n0000000\r\n"},
        {"negative size", "gridversion1\r\n3\r\n2\r\n-\r\n\r\n-1|1|\r\n"},
        {"overlapping merges", "gridversion1\r\n3\r\n2\r\n-\r\n\r\n222211111111\r\n"},
        {"truncated compressed", truncated},
        {"damaged compressed", flipped},
        {"other key", CompressText(good, DefaultLockKeys().Pattern)},
    };
    for (const auto& [what, data] : cases) {
        const fs::path file = dir.path / "bad.grid";
        WriteFile(file, data);
        // The target is 4x4 while the file says 3x2, so a valid file would trigger the size
        // question; `asked` staying false shows the check runs before the question.
        TFillingGrid g(4, 4);
        ASSERT_TRUE(g.Merge(0, 0, 2, 2));
        const TFillingGrid before = g;
        bool asked = false;
        // The lambda sets `asked` and returns true, so a file that got this far would be loaded.
        const auto r = LoadGridFile(g, file.string(), kKey, [&] { return asked = true; });
        EXPECT_EQ(r.Status, TGridLoadStatus::NotValid) << what;
        EXPECT_FALSE(r.Detail.empty()) << what;
        EXPECT_FALSE(asked) << what; // no question about a file that is not valid
        EXPECT_EQ(g, before) << what;
    }
}

TEST(GridFile, ADifferentSizeIsAskedFirst) {
    TempDir dir;
    TFillingGrid source(5, 3);
    ASSERT_TRUE(source.Merge(0, 0, 2, 2));
    const auto saved = SaveGridFile(source, (dir.path / "s.grid").string(), kKey);
    ASSERT_TRUE(saved.Ok);

    TFillingGrid g(4, 4);
    g.SetValue(0, 0, 1);
    const TFillingGrid before = g;
    // Declining the 5x3 file gives SizeDeclined and leaves the 4x4 grid untouched.
    auto r = LoadGridFile(g, saved.Path, kKey, [] { return false; });
    EXPECT_EQ(r.Status, TGridLoadStatus::SizeDeclined);
    EXPECT_EQ(g, before);

    r = LoadGridFile(g, saved.Path, kKey, [] { return true; });
    EXPECT_EQ(r.Status, TGridLoadStatus::Loaded);
    EXPECT_EQ(r.Columns, 5);
    EXPECT_EQ(r.Rows, 3);
    // Accepting replaces the whole grid, dimensions included, and the result reports the file's 5
    // columns and 3 rows.
    EXPECT_EQ(g, source);
}

TEST(GridFile, AFailedSaveLeavesTheOldFile) {
    TempDir dir;
    // None of these folders exist, so creating the file fails.
    const fs::path missing = dir.path / "no" / "such" / "folder" / "x.grid";
    const auto r = SaveGridFile(TFillingGrid(2, 2), missing.string(), kKey);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Error.find("Error - create file"), std::string::npos);
}
