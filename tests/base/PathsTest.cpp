#include "base/Paths.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tess;

// The extension is the file's own: a dot in a folder's name, a hidden file's leading dot and
// a Windows folder separator do not make one.
TEST(Paths, SplitTheNameOfAFileNotOfItsFolders) {
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        const char* without;
        const char* stem;
    };
    const Case cases[] = {
        {"/a/my.photos/mosaic.jpg", "mosaic.jpg", ".jpg", "/a/my.photos/mosaic", "mosaic"},
        {"/a/my.photos/mosaic", "mosaic", "", "/a/my.photos/mosaic", "mosaic"},
        {"C:\\my.photos\\mosaic", "mosaic", "", "C:\\my.photos\\mosaic", "mosaic"},
        {"C:\\pics\\cell.JPG", "cell.JPG", ".JPG", "C:\\pics\\cell", "cell"},
        {"x.tar.gz", "x.tar.gz", ".gz", "x.tar", "x.tar"},
        {"/home/u/.profile", ".profile", "", "/home/u/.profile", ".profile"},
        {".jpg", ".jpg", "", ".jpg", ".jpg"},
        {"..", "..", "", "..", ".."},
        {"name.", "name.", ".", "name", "name"},
        {"/a/b/", "", "", "/a/b/", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileNameOf(c.path), c.name);
        EXPECT_EQ(ExtensionOf(c.path), c.extension);
        EXPECT_EQ(WithoutExtension(c.path), c.without);
        EXPECT_EQ(StemOf(c.path), c.stem);
        // Splitting loses nothing: "name." gives "name" plus ".", and a path without extension
        // gives itself plus "".
        EXPECT_EQ(WithoutExtension(c.path) + ExtensionOf(c.path), c.path);
    }
}

// Exists at all, is a regular file, is a folder: three questions with their own answers.
TEST(Paths, TellWhatStandsAtAPath) {
    test::TTempFolder dir;
    const std::string file = dir / "file.txt", folder = dir / "sub", fifo = dir / "pipe", link = dir / "link";
    std::ofstream(file) << "x";
    // ASSERT stops the test if the tree cannot be made, so the table is never checked against a
    // partial tree.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    struct Case {
        std::string path;
        bool exists, regular, isFolder;
    };
    const Case cases[] = {
        {file, true, true, false},  {link, true, true, false},      {folder, true, false, true},
        {fifo, true, false, false}, {dir / "none", false, false, false}, {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileExists(c.path), c.exists);
        EXPECT_EQ(IsRegularFile(c.path), c.regular);
        EXPECT_EQ(IsFolder(c.path), c.isFolder);
    }
}

} // namespace
