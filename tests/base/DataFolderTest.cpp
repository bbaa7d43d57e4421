// The program's data folder: the source tree from the build folder, the installed copy elsewhere.
#include "base/DataFolder.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace tess {
namespace {

// A build tree and an installed prefix side by side:
//   src/data, build/bin, usr/bin, usr/share/tessarion, bare/bin (a prefix without data)
struct Tree {
    tess::test::TTempFolder temp{"tess-data"};
    std::string root = temp.Path();
    Tree() {
        for (const char* d : {"src/data", "build/bin", "usr/bin", "usr/share/tessarion", "bare/bin"})
            fs::create_directories(root + "/" + d);
    }
};

TEST(DataFolder, ChosenByWhereTheProgramRuns) {
    Tree t;
    const std::string r = t.root;
    struct Case {
        const char* what;
        std::string override, program, expected;
    } cases[] = {
        {"from the build folder: the source tree", "", r + "/build/bin", r + "/src/data"},
        {"build folder named with a trailing slash", "", r + "/build/bin/", r + "/src/data"},
        {"installed: beside the program", "", r + "/usr/bin", r + "/usr/share/tessarion"},
        {"a prefix without data: the configured one", "", r + "/bare/bin", "/opt/configured/share/tessarion"},
        {"program folder unknown: the configured one", "", "", "/opt/configured/share/tessarion"},
        {"the variable wins over the build folder", r + "/mine/", r + "/build/bin", r + "/mine"},
        {"the variable wins over the install", r + "/mine", r + "/usr/bin", r + "/mine"},
    };
    for (const Case& c : cases) {
        TDataFolderPlaces p;
        p.Override = c.override;
        p.ProgramFolder = c.program;
        p.BuildProgramFolder = r + "/build/bin";
        p.SourceDataFolder = r + "/src/data";
        p.InstalledRelative = "../share/tessarion";
        p.InstalledAbsolute = "/opt/configured/share/tessarion";
        EXPECT_EQ(ChooseDataFolder(p), c.expected) << c.what;
    }
}

// The tests run from the build folder, so the program's own lookup gives the source tree.
TEST(DataFolder, TestsFindTheSourceTree) {
    const char* saved = std::getenv("TESSARION_DATA_DIR");
    const std::string keep = saved ? saved : "";
    unsetenv("TESSARION_DATA_DIR");
    EXPECT_EQ(DataFolder(), std::string(TESS_SOURCE_DIR) + "/data");
    if (saved) setenv("TESSARION_DATA_DIR", keep.c_str(), 1);
}

} // namespace
} // namespace tess
