// The folder scan behind " Add Dir", "Load Tile palette" and --cells DIR.
#include "base/CellFolderScan.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tess {
namespace {

// Scratch folder for the scan tests: root is the temporary folder's path, File writes a one-byte
// file at a path relative to root, and Relative turns the scan's absolute results back into those
// relative paths so expectations stay short.
struct Folder {
    tess::test::TTempFolder temp{"tess-scan"};
    std::string root = temp.Path();
    void File(const std::string& rel) {
        // The parent folders are made first because an ofstream does not create missing folders,
        // so "m/deep/d.jpg" needs m and m/deep to exist.
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        std::ofstream(root + "/" + rel) << "x";
    }
    std::vector<std::string> Relative(const std::vector<std::string>& paths) const {
        std::vector<std::string> out;
        // Drops root and the separator after it: with root /tmp/r, "/tmp/r/m/y.gif" becomes
        // "m/y.gif".
        for (const std::string& p : paths) out.push_back(p.substr(root.size() + 1));
        return out;
    }
};

TEST(CellFolderScan, ExtensionsTaken) {
    struct Case {
        const char* name;
        bool taken;
    } cases[] = {{"a.jpg", true},  {"a.JPEG", true}, {"a.png", true},   {"a.webp", true}, {"a.tif", true},
                 {"a.mos", true},  {"a.NEF", true},  {"a.targa", true}, {"a.ico", true},  {"a.txt", false},
                 {"a.mot", false}, {"a.", false},    {"jpg", false},    {".png", true},   {"a.jpg.bak", false},
                 {"a.PB", false},  {"a.rgba", true}, {"a.il", false}};
    // Both letter cases are taken ("a.JPEG", "a.NEF"), and ".png" is taken. A bare "jpg", a
    // trailing dot and "a.jpg.bak" are refused, so only the text after the last dot decides.
    for (const Case& c : cases) EXPECT_EQ(IsCellImageExtension(c.name), c.taken) << c.name;
}

TEST(CellFolderScan, FilesBeforeSubFoldersInNameOrder) {
    Folder f;
    for (const char* rel : {"b.jpg", "a.png", "notes.txt", "z/inner.bmp", "m/y.gif", "m/x.tif", "m/deep/d.jpg",
                            "project.mos"})
        f.File(rel);
    // Without recursion only the root's own pictures come back, and notes.txt is dropped for its
    // extension.
    EXPECT_EQ(f.Relative(ScanCellImageFolder(f.root, false)),
              (std::vector<std::string>{"a.png", "b.jpg", "project.mos"}));
    // With recursion a folder's own files come before its subfolders, and subfolders go in name
    // order, m before z. In m, x.tif and y.gif come before m/deep/d.jpg.
    EXPECT_EQ(f.Relative(ScanCellImageFolder(f.root, true)),
              (std::vector<std::string>{"a.png", "b.jpg", "project.mos", "m/x.tif", "m/y.gif", "m/deep/d.jpg",
                                        "z/inner.bmp"}));
}

// The order is the order of the files' paths, also for names that sort differently by their
// bytes than a reader might expect (upper case, digits, punctuation, UTF-8).
TEST(CellFolderScan, OrderIsPathOrder) {
    Folder f;
    const std::vector<std::string> names = {"b.jpg",   "B.jpg",     "a-b.jpg",       "a.jpg", "a b.jpg",
                                            "a_b.jpg", "10.jpg",    "9.jpg",         "\xc3\xa9t\xc3\xa9.jpg",
                                            "e.jpg",   "crop_2.jpg", "crop_10.jpg", "~.png"};
    for (const std::string& n : names) f.File(n);
    std::vector<fs::path> expected;
    for (const std::string& n : names) expected.push_back(fs::path(f.root) / n);
    // The expectation is sorted as fs::path values rather than written by hand, so the scan must
    // match the standard path comparison exactly, whatever the bytes of the names.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> expectedText;
    for (const fs::path& p : expected) expectedText.push_back(p.string());
    EXPECT_EQ(ScanCellImageFolder(f.root, false), expectedText);
}

TEST(CellFolderScan, LinksToFoldersAreNeverEntered) {
    Folder f;
    f.File("sub/a.jpg");
    f.File("outside/o.jpg");
    // This link points back at root, so following it would reach sub again without end.
    fs::create_directory_symlink(f.root, f.root + "/sub/loop");
    fs::create_directory_symlink(f.root + "/outside", f.root + "/sub/elsewhere");
    fs::create_symlink(f.root + "/outside/o.jpg", f.root + "/sub/linked.jpg");
    // linked.jpg is listed under the link's own path, a link to a file. o.jpg appears only that
    // way, since neither folder link is followed.
    EXPECT_EQ(f.Relative(ScanCellImageFolder(f.root + "/sub", true)),
              (std::vector<std::string>{"sub/a.jpg", "sub/linked.jpg"}));
}

TEST(CellFolderScan, MissingFolderGivesNothing) {
    // A folder that is not there gives an empty list rather than an error reaching the test.
    EXPECT_TRUE(ScanCellImageFolder("/nonexistent/folder/of/cells", true).empty());
}

} // namespace
} // namespace tess
