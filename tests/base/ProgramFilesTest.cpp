// Which existing files a render may replace, and folder checks on canonical paths.
#include "base/ProgramFiles.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace tess {
namespace {

// A scratch tree with its own work folder, settings and temporary folders.
struct Scratch {
    tess::test::TTempFolder temp{"tess-program-files"};
    std::string root = fs::canonical(temp.Path()).string();
    std::string oldHome, oldConfig, oldTmp;
    Scratch() {
        for (const char* d : {"work/Out", "work/Undo", "work/Data/Samples/Basic", "work/Images/chars", "work/Images/Tiles",
                              "config/Quorvane", "tmp", "project", "elsewhere"})
            fs::create_directories(root + "/" + d);
        Keep("TESSARION_HOME", oldHome, root + "/work/");
        Keep("XDG_CONFIG_HOME", oldConfig, root + "/config");
        Keep("TMPDIR", oldTmp, root + "/tmp");
        fs::create_directories(root + "/tmp/tessarion-" + std::to_string(::geteuid()));
    }
    ~Scratch() {
        Restore("TESSARION_HOME", oldHome);
        Restore("XDG_CONFIG_HOME", oldConfig);
        Restore("TMPDIR", oldTmp);
    }
    std::string File(const std::string& relative) const {
        const std::string path = root + "/" + relative;
        std::ofstream(path) << "old";
        return path;
    }

private:
    static void Keep(const char* name, std::string& old, const std::string& value) {
        const char* v = std::getenv(name);
        old = v ? std::string(1, '=') + v : std::string();
        setenv(name, value.c_str(), 1);
    }
    static void Restore(const char* name, const std::string& old) {
        if (old.empty()) unsetenv(name);
        else setenv(name, old.c_str() + 1, 1);
    }
};

TEST(ProgramFiles, ARenderReplacesOnlyPicturesThatAreNotTheProgramsOwn) {
    Scratch s;
    const std::string r = s.root;
    fs::create_symlink(s.File("project/notes.txt"), r + "/project/looks.png");
    fs::create_symlink(s.File("work/Undo/u_1.mos.jpg"), r + "/project/undo.jpg");
    struct Case {
        std::string path;
        bool replaced;
    };
    const Case cases[] = {
        {r + "/work/Out/new.jpg", true},                  // a file that is not there yet
        {r + "/project/new name.txt", true},              // made new, whatever its name
        {s.File("work/Out/Mosaic.jpg"), true},            // an earlier result
        {s.File("project/strip_part_1.PNG"), true},       // case does not matter
        {s.File("elsewhere/old.tiff"), true},
        {s.File("work/Images/Tiles/tile.bmp"), true},     // the user's own pictures
        {s.File("project/notes.txt"), false},             // not a picture
        {s.File("project/photo.gif"), false},             // a picture the render would write as BMP
        {s.File("work/German.lng"), false},               // a language file
        {s.File("work/Data/Samples/Basic/_new_mosaic.mot"), false},
        {s.File("work/Undo/u_0.mos"), false},             // an undo snapshot
        {s.File("work/Undo/u_0.mos.jpg"), false},         // and its picture
        {s.File("work/Images/chars/65.bmp"), false},      // a glyph
        {s.File("work/log.txt"), false},
        {s.File("config/Quorvane/Tessarion.conf"), false},
        {s.File("config/Quorvane/shot.png"), false},      // anything in the settings folder
        {s.File("tmp/tessarion-" + std::to_string(::geteuid()) + "/img_1.bmp"), false}, // a cache
        {r + "/project/looks.png", false},                // a link to a text file
        {r + "/project/undo.jpg", false},                 // a link into the history
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string why = WhyNotReplace(c.path);
        EXPECT_EQ(why.empty(), c.replaced) << why;
        if (!c.replaced) {
            EXPECT_NE(why.find(c.path), std::string::npos) << why;
        }
    }
}

TEST(ProgramFiles, FoldersAreComparedCanonically) {
    Scratch s;
    const std::string r = s.root;
    fs::create_symlink(r + "/project", r + "/link");
    const std::string cwd = fs::current_path().string();
    fs::current_path(r + "/project");
    struct Case {
        std::string path, folder;
        bool inside;
    };
    const Case cases[] = {
        {r + "/project/a.jpg", r + "/project", true},
        {r + "/project/a.jpg", r + "/project/", true},
        {"a.jpg", r + "/project", true},                          // relative to where we are
        {r + "/project/a.jpg", ".", true},                        // the folder named relatively
        {r + "/link/a.jpg", r + "/project", true},                // through a link
        {r + "/project/a.jpg", r + "/link/", true},
        {r + "/project/../elsewhere/a.jpg", r + "/project", false},
        {r + "/projectX/a.jpg", r + "/project", false},           // a longer name is not inside
        {r + "/elsewhere/a.jpg", r + "/project", false},
        {"", r + "/project", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathInsideFolderCanonical(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
    fs::current_path(cwd);
    EXPECT_EQ(CanonicalPath(r + "/link/../project/./x/"), r + "/project/x");
}

} // namespace
} // namespace tess
