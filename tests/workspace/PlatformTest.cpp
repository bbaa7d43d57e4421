/*
 * Tests the platform layer against the real system where it can: image-cache sizing from physical
 * memory, clearing the signature cache, running and finding programs, process priority, power-off
 * through an injected runner, and how the work, settings and private cache folders are located and
 * secured. Environment variables are set through test::ScopedEnv and files live under a TempHome,
 * so each test works in folders of its own. The tests that hand a file or folder to another user
 * run those checks only as root.
 */
#include "TestHome.h"

#include "ui/Dialogs.h"
#include "workspace/Platform.h"
#include "base/WorkFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {
namespace {

using test::Exists;
using test::TempHome;

TEST(Platform, ImageCacheLimitsFollowThePhysicalMemory) {
    struct Case {
        std::int64_t kb;
        int max, def;
    };
    // Each row traces max = kb / 2000 capped at 1000, and default = half of max but at least 1:
    // 524288 / 2000 = 262 and half of it is 131; 3000 / 2000 = 1, and half of 1 still gives 1.
    const Case cases[] = {
        {524288, 262, 131},    // a 512 MB machine
        {2000000, 1000, 500},  // the cap
        {16000000, 1000, 500}, // larger machines count as the cap
        {3000, 1, 1},          // the default is at least 1
    };
    for (const Case& c : cases) {
        TImageCacheLimits l = ImageCacheLimits(c.kb);
        EXPECT_EQ(l.Max, c.max) << c.kb;
        EXPECT_EQ(l.Default, c.def) << c.kb;
    }
    // On the real machine the reported figure is positive and never above the same 2000000 KB cap.
    EXPECT_LE(PhysicalMemoryKB(), 2000000);
    EXPECT_GT(PhysicalMemoryKB(), 0);
}

TEST(Platform, StoredCacheSizeIsLimitedOrReplacedByTheDefault) {
    const TImageCacheLimits limits{262, 131};
    // Numbers above Max are lowered to it, text that is not a plain whole number falls back to
    // Default, and zero or negative numbers give 1.
    const std::pair<const char*, int> cases[] = {{"100", 100}, {"262", 262}, {"900", 262}, {"", 131},
                                                 {"lots", 131}, {"12MB", 131}, {"0", 1}, {"-4", 1}};
    for (auto [stored, expected] : cases) EXPECT_EQ(ImageCacheSizeFromSetting(stored, limits), expected) << stored;
}

TEST(Platform, ClearingTheSignatureCacheDeletesOnlyOurOwnCacheFiles) {
    TempHome home;
    const std::string dir = home / "cache/";
    // Names ending in .mem or .mem.jpg are the cache's files; keep.mem.bak, keep.txt and x.jpg
    // must survive the clear.
    for (const char* name : {"Cell_1.mem", "Source_a.mem", "img.mem.jpg", "keep.txt", "keep.mem.bak", "x.jpg"})
        test::WriteAll(dir + name, "data");
    std::filesystem::create_directories(dir + "folder.mem");
    test::WriteAll(home / "elsewhere.mem", "not ours to reach through a link");
    // A link named like a cache file points out of the cache folder; it is neither deleted nor
    // followed.
    symlink((dir + "elsewhere.mem").c_str(), (dir + "link.mem").c_str());

    // Only the three regular cache files count; the .mem directory and the link are left, so the
    // result is 3.
    EXPECT_EQ(ClearSignatureCache(dir), 3);
    for (const char* gone : {"Cell_1.mem", "Source_a.mem", "img.mem.jpg"}) EXPECT_FALSE(Exists(dir + gone)) << gone;
    for (const char* kept : {"keep.txt", "keep.mem.bak", "x.jpg", "folder.mem"}) EXPECT_TRUE(Exists(dir + kept)) << kept;
    EXPECT_TRUE(Exists(dir + "link.mem")) << "only regular files are deleted";
    EXPECT_TRUE(Exists(home / "elsewhere.mem")) << "a link's target is never reached";
    // An empty folder name and a folder that doesn't exist both clear nothing.
    EXPECT_EQ(ClearSignatureCache(""), 0);
    EXPECT_EQ(ClearSignatureCache(dir + "none/"), 0);
}

TEST(Platform, ClearingSkipsFilesOfOtherUsers) {
    // Only root can chown a file to uid 12345, so the test is skipped for anyone else.
    if (geteuid() != 0) GTEST_SKIP() << "needs to hand a file to another user";
    TempHome home;
    const std::string file = home / "other.mem";
    test::WriteAll(file, "x");
    ASSERT_EQ(chown(file.c_str(), 12345, 12345), 0);
    EXPECT_EQ(ClearSignatureCache(home.Path()), 0);
    EXPECT_TRUE(Exists(file));
}

TEST(Platform, RunCommandGivesTheExitStatus) {
    EXPECT_EQ(RunCommand({"true"}), 0);
    EXPECT_EQ(RunCommand({"sh", "-c", "exit 3"}), 3);
    // -1 stands for a command that couldn't run at all, apart from any exit status; an empty
    // argument list gets the same -1.
    EXPECT_EQ(RunCommand({"no-such-program-tessarion"}), -1);
    EXPECT_EQ(RunCommand({}), -1);
    EXPECT_FALSE(FindInPath("sh").empty());
    EXPECT_TRUE(FindInPath("no-such-program-tessarion").empty());
}

TEST(Platform, PriorityLevelsAndNormalPriority) {
    // Level 1 raises priority with a negative nice value, 2 is normal, 3 is the lowest nice value
    // 19, and a level outside 1 to 3 maps to normal.
    EXPECT_LT(NiceValueOfPriority(1), 0);
    EXPECT_EQ(NiceValueOfPriority(2), 0);
    EXPECT_EQ(NiceValueOfPriority(3), 19);
    EXPECT_EQ(NiceValueOfPriority(0), 0);
    EXPECT_TRUE(SetProcessPriority(2));
}

TEST(Platform, ShutdownRunsThePowerOffCommandAndReportsFailure) {
    std::vector<std::vector<std::string>> ran;
    TScriptedDialogs dialogs;
    // The runner is injected so nothing is powered off; success runs exactly one command and shows
    // no dialog.
    EXPECT_TRUE(ShutdownComputer(dialogs, [&](const std::vector<std::string>& argv) {
        ran.push_back(argv);
        return 0;
    }));
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], (std::vector<std::string>{"systemctl", "poweroff"}));
    EXPECT_TRUE(dialogs.Log.empty());

    // A nonzero status and -1 both count as failure, and each adds one error dialog whose text is
    // matched exactly below.
    EXPECT_FALSE(ShutdownComputer(dialogs, [](const std::vector<std::string>&) { return 1; }));
    EXPECT_FALSE(ShutdownComputer(dialogs, [](const std::vector<std::string>&) { return -1; }));
    EXPECT_EQ(dialogs.Texts(TScriptedDialogs::Kind::Error),
              (std::vector<std::string>{" Can't shudown computer.", " Can't shudown computer."}));
}

TEST(WorkFolder, TessarionHomeOverridesTheDocumentsFolder) {
    {
        test::ScopedEnv home("TESSARION_HOME", "/srv/tess");
        EXPECT_EQ(WorkFolder(), "/srv/tess/");
    }
    // An empty override counts as unset, so the documents folder from the environment is used with
    // the program's own subfolder appended.
    test::ScopedEnv none("TESSARION_HOME", "");
    test::ScopedEnv docs("XDG_DOCUMENTS_DIR", "/home/u/Dokumente/");
    EXPECT_EQ(WorkFolder(), "/home/u/Dokumente/Tessarion/");
    test::ScopedEnv cfg("XDG_CONFIG_HOME", "/home/u/.cfg");
    EXPECT_EQ(SettingsFilePath(), "/home/u/.cfg/Quorvane/Tessarion.conf");
    // A relative XDG_CONFIG_HOME is ignored and the path falls back to .config under HOME.
    test::ScopedEnv relative("XDG_CONFIG_HOME", "relative/cfg");
    test::ScopedEnv homeDir("HOME", "/home/u");
    EXPECT_EQ(SettingsFilePath(), "/home/u/.config/Quorvane/Tessarion.conf") << "relative XDG folders are ignored";
}

TEST(WorkFolder, CreatesTheSubFolders) {
    TempHome home;
    ASSERT_TRUE(CreateWorkFolders(home / "Tessarion/"));
    // All eight subfolders, including the nested Images/chars, come from one call.
    for (const char* sub : {"Data", "Pat", "Images", "Images/chars", "Out", "Undo", "Grids", "Template"})
        EXPECT_TRUE(std::filesystem::is_directory(home / ("Tessarion/" + std::string(sub)))) << sub;
}

TEST(WorkFolder, PrivateFolderIsOursAndClosedToOthers) {
    TempHome home;
    // The parent folder a doesn't exist yet, so the whole path must be created, ending with mode
    // 0700.
    const std::string fresh = home / "a/tessarion-1";
    ASSERT_TRUE(EnsurePrivateFolder(fresh));
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string wide = home / "wide";
    std::filesystem::create_directories(wide);
    chmod(wide.c_str(), 0777);
    ASSERT_TRUE(EnsurePrivateFolder(wide));
    stat(wide.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a wider mode is narrowed";

    // A link to a folder that passes on its own is still refused, and so is a plain file.
    symlink(fresh.c_str(), (home / "link").c_str());
    EXPECT_FALSE(EnsurePrivateFolder(home / "link")) << "a link planted in the shared folder is refused";
    test::WriteAll(home / "file", "x");
    EXPECT_FALSE(EnsurePrivateFolder(home / "file"));

    // Handing the folder to another user needs root, so this check runs only then.
    if (geteuid() == 0) {
        const std::string foreign = home / "foreign";
        std::filesystem::create_directories(foreign);
        ASSERT_EQ(chown(foreign.c_str(), 12345, 12345), 0);
        EXPECT_FALSE(EnsurePrivateFolder(foreign)) << "another user's folder is refused";
    }
}

TEST(WorkFolder, PrivateCacheFolderFallsBackToTheUsersCacheFolder) {
    TempHome home;
    test::ScopedEnv tmp("TMPDIR", home / "tmp");
    test::ScopedEnv cache("XDG_CACHE_HOME", home / "cache");
    // The private cache is tessarion-<effective uid> under TMPDIR, ending in a slash.
    const std::string expected = home / ("tmp/tessarion-" + std::to_string(geteuid()) + "/");
    EXPECT_EQ(PrivateCacheFolder(), expected);

    // The tmp folder is emptied and remade so the private name is free for the link planted next.
    std::filesystem::remove_all(home / "tmp");
    std::filesystem::create_directories(home / "tmp");
    symlink((home / "cache").c_str(), (home / ("tmp/tessarion-" + std::to_string(geteuid()))).c_str());
    // When that name is a link, the folder under XDG_CACHE_HOME is used instead.
    EXPECT_EQ(PrivateCacheFolder(), home / "cache/tessarion/");
}

} // namespace
} // namespace tess
