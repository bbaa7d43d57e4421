/*
 * Tests TSettingsStore, a key=value file on disk, and TUserSettings, which reads typed values with
 * defaults through such a store. Each test makes a fresh TempHome, so every store starts with no
 * file. Stores opened on the same path see each other's writes, so reads go to the file itself.
 * Failed reads and writes are reported as log lines, which LogCapture collects for checking.
 */
#include "TestHome.h"

#include "base/Log.h"
#include "workspace/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace tess {
namespace {

using test::TempHome;

// Collects log lines for the test's lifetime.
using LogCapture = TLogCapture;

TEST(Settings, MissingValuesReadEmptyAndWrittenValuesSurvive) {
    TempHome home;
    // The folders on this path do not exist yet; the check below shows that a plain Get creates
    // them.
    const std::string path = home / "cfg/Quorvane/Tessarion.conf";
    {
        TSettingsStore store(path);
        EXPECT_EQ(store.Get("Priority"), "");
        EXPECT_TRUE(std::filesystem::is_directory(home / "cfg/Quorvane")) << "reading creates the place";
        EXPECT_TRUE(store.Set("Priority", "2"));
        // The value holds a newline, backslashes, an equals sign and a carriage return, and it
        // must read back byte for byte.
        EXPECT_TRUE(store.Set("WaterMarkText", "line one\nC:\\Path\\x = y\r"));
        // An equals sign inside the value must not be taken as the key's end.
        EXPECT_TRUE(store.Set("Source_Image_1", "/home/u/a=b.jpg"));
    }
    TSettingsStore again(path);
    EXPECT_EQ(again.Get("Priority"), "2");
    EXPECT_EQ(again.Get("WaterMarkText"), "line one\nC:\\Path\\x = y\r");
    EXPECT_EQ(again.Get("Source_Image_1"), "/home/u/a=b.jpg");
    // setting::SourceImage(1) has to name the same key as the literal "Source_Image_1".
    EXPECT_EQ(again.Get(setting::SourceImage(1)), "/home/u/a=b.jpg");
}

TEST(Settings, SeveralValuesAreWrittenTogetherOrNotAtAll) {
    TempHome home;
    const std::string path = home / "Tessarion.conf";
    TSettingsStore store(path);
    EXPECT_TRUE(store.Set({{"Source_Image_1", "/a.jpg"}, {"Source_Image_2", "/b.jpg"}}));
    EXPECT_EQ(TSettingsStore(path).Get("Source_Image_2"), "/b.jpg");
    LogCapture log;
    // The batch holds one valid key and one key with '='. Set returns false, and neither a new
    // store nor this one reads "/c.jpg", so the valid pair is not written either.
    EXPECT_FALSE(store.Set({{"Source_Image_1", "/c.jpg"}, {"bad=name", "x"}}));
    EXPECT_EQ(TSettingsStore(path).Get("Source_Image_1"), "/a.jpg");
    EXPECT_EQ(store.Get("Source_Image_1"), "/a.jpg");
}

TEST(Settings, WritesLeaveNoTemporaryFilesAndReplaceTheFileWhole) {
    TempHome home;
    const std::string path = home / "Tessarion.conf";
    TSettingsStore store(path);
    // Five writes leave exactly one file in the folder, and the last value, 10 + 4 = 14, is the
    // one stored.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(store.Set("GridSize", std::to_string(10 + i)));
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(home.Path())) {
        ++files;
        EXPECT_EQ(e.path().filename(), "Tessarion.conf");
    }
    EXPECT_EQ(files, 1);
    EXPECT_EQ(test::ReadAll(path).find("GridSize=14\n") != std::string::npos, true);
}

TEST(Settings, AnotherProcessesWriteIsSeen) {
    TempHome home;
    const std::string path = home / "Tessarion.conf";
    // Two stores on one path stand for two programs sharing the file.
    TSettingsStore desktop(path), cli(path);
    ASSERT_TRUE(desktop.Set("LANGUAGE", "English"));
    EXPECT_EQ(cli.Get("LANGUAGE"), "English");
    ASSERT_TRUE(cli.Set("GridSize", "20"));
    EXPECT_EQ(desktop.Get("GridSize"), "20");
    // desktop writes after cli's write, and GridSize=20 must still be there afterwards, so a write
    // does not just put back an older copy of the file.
    ASSERT_TRUE(desktop.Set("Priority", "3"));
    TSettingsStore fresh(path);
    EXPECT_EQ(fresh.Get("GridSize"), "20") << "a write keeps what the other process stored";
    EXPECT_EQ(fresh.Get("LANGUAGE"), "English");
}

TEST(Settings, FailuresAreLoggedAndGiveEmptyValues) {
    TempHome home;
    // A plain file named "blocker" stops the store's folders from being created.
    test::WriteAll(home / "blocker", "a file where a folder should be");
    LogCapture log;
    TSettingsStore blocked(home / "blocker/Quorvane/Tessarion.conf");
    EXPECT_EQ(blocked.Get("Priority"), "");
    EXPECT_FALSE(blocked.Set("Priority", "2"));
    EXPECT_FALSE(blocked.Set("Bad=Name", "x"));

    // A folder at the file's own path cannot be read as a settings file.
    std::filesystem::create_directories(home / "dir.conf");
    TSettingsStore unreadable(home / "dir.conf");
    EXPECT_EQ(unreadable.Get("JpegCompress"), "");

    // Exactly four lines, in call order. Each failing Get or Set logs once with its key, and the
    // invalid key "Bad=Name" is logged like the others.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "REGISTRY ERROR: GetRegPrem, Priority",
                             "REGISTRY ERROR: SetRegPrem, Priority",
                             "REGISTRY ERROR: SetRegPrem, Bad=Name",
                             "REGISTRY ERROR: GetRegPrem, JpegCompress",
                         }));
}

// How every value reads when missing and with typical stored texts.
TEST(Settings, ValuesReadWithTheirDefaults) {
    TempHome home;
    TSettingsStore store(home / "s.conf");
    // TUserSettings reads through store, so each Set in the loop below is seen by the next read.
    TUserSettings s(store);
    // Missing values.
    EXPECT_EQ(s.Priority(), 2);
    EXPECT_TRUE(s.UseExternalView());
    EXPECT_TRUE(s.UsePreviewProgress());
    EXPECT_EQ(s.TiffCompressIndex(), 0);
    EXPECT_EQ(s.JpegQuality(), 100);
    EXPECT_TRUE(s.JpegProgressive());
    EXPECT_FALSE(s.ClearCacheOnExit());
    EXPECT_TRUE(s.UndoRedo());
    EXPECT_FALSE(s.UndoRedoReset());
    EXPECT_TRUE(s.UndoRedoPreview());
    EXPECT_TRUE(s.Associate());
    EXPECT_TRUE(s.InMemoryRender());
    EXPECT_EQ(s.Delimiter(), ';');
    EXPECT_EQ(s.GridSize(), 15);
    EXPECT_TRUE(s.ShowWizard());

    struct Case {
        const char* name;
        const char* value;
        std::function<int()> read;
        int expected;
    };
    // Values outside their range fall back to the default: TiffCompress 9 reads 0, JpegCompress 0
    // or "abc" reads 100, GridSize 31 reads 15, Priority 7 reads 2. Delimiter is stored as a
    // number: 0 gives ',', 3 gives tab, 8 gives '#', and -1 gives the default ';'.
    const Case cases[] = {
        {"UsePreviewProgress", "0", [&] { return int(s.UsePreviewProgress()); }, 0},
        {"UsePreviewProgress", "yes", [&] { return int(s.UsePreviewProgress()); }, 0},
        {"UsePreviewProgress", "1", [&] { return int(s.UsePreviewProgress()); }, 1},
        {"UseExternalView", "0", [&] { return int(s.UseExternalView()); }, 0},
        {"UseExternalView", "x", [&] { return int(s.UseExternalView()); }, 1},
        {"ClearJpegCache", "1", [&] { return int(s.ClearCacheOnExit()); }, 1},
        {"ClearJpegCache", "2", [&] { return int(s.ClearCacheOnExit()); }, 0},
        {"RegUndoRedoReset", "1", [&] { return int(s.UndoRedoReset()); }, 1},
        {"TiffCompress", "2", [&] { return s.TiffCompressIndex(); }, 2},
        {"TiffCompress", "9", [&] { return s.TiffCompressIndex(); }, 0},
        {"JpegCompress", "75", [&] { return s.JpegQuality(); }, 75},
        {"JpegCompress", "abc", [&] { return s.JpegQuality(); }, 100},
        {"JpegCompress", "0", [&] { return s.JpegQuality(); }, 100},
        {"Delimiter", "3", [&] { return int(s.Delimiter()); }, '\t'},
        {"Delimiter", "0", [&] { return int(s.Delimiter()); }, ','},
        {"Delimiter", "8", [&] { return int(s.Delimiter()); }, '#'},
        {"Delimiter", "-1", [&] { return int(s.Delimiter()); }, ';'},
        {"GridSize", "30", [&] { return s.GridSize(); }, 30},
        {"GridSize", "31", [&] { return s.GridSize(); }, 15},
        {"Priority", "3", [&] { return s.Priority(); }, 3},
        {"Priority", "7", [&] { return s.Priority(); }, 2},
    };
    for (const Case& c : cases) {
        // ASSERT stops the loop if a write fails, so no later case checks a value that was never
        // stored.
        ASSERT_TRUE(store.Set(c.name, c.value));
        EXPECT_EQ(c.read(), c.expected) << c.name << "=" << c.value;
    }
}

} // namespace
} // namespace tess
