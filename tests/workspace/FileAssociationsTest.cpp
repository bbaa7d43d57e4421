/*
 * Checks how the program registers itself as the handler of its two file types for one user,
 * inside a TempHome. AssociateFiles writes a desktop entry under data/applications and a MIME
 * package under data/mime/packages. It then adds default lines to config/mimeapps.list and asks an
 * injected runner to refresh the desktop databases. RemoveFileAssociations undoes this but keeps
 * other applications' lines, and FilesAssociated reports the current state. The tests also cover
 * the quoting of the program path, the refused paths, and the packaged files that make per-user
 * files unnecessary.
 */
#include "TestHome.h"

#include "workspace/FileAssociations.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using test::Exists;
using test::ReadAll;
using test::TempHome;

// Keeps each argv handed to the runner and reports success with 0, so no outside command runs and
// the tests can check which tools were asked for.
struct Recorder {
    std::vector<std::vector<std::string>> commands;
    TCommandRunner Runner() {
        // The lambda captures this, so the Recorder must outlive every use of the runner it
        // returns.
        return [this](const std::vector<std::string>& argv) {
            commands.push_back(argv);
            return 0;
        };
    }
};

TEST(FileAssociations, AssociateWritesTheEntryTheMimeTypesAndTheDefaults) {
    TempHome home;
    const TDesktopFolders f{home / "data", home / "config"};
    Recorder rec;
    // The path is absolute, as AssociateFiles requires; ASSERT stops the test on failure so the
    // reads below never look at missing files.
    ASSERT_TRUE(AssociateFiles(f, "/opt/tessarion/bin/tessarion", rec.Runner()));

    const std::string entry = ReadAll(home / "data/applications/tessarion.desktop");
    // The program path is wrapped in double quotes and followed by %f, the desktop-entry code for
    // a single file argument.
    EXPECT_NE(entry.find("Exec=\"/opt/tessarion/bin/tessarion\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=application/x-tessarion-mosaic;application/x-tessarion-template;\n"),
              std::string::npos);

    const std::string mime = ReadAll(home / "data/mime/packages/tessarion.xml");
    EXPECT_NE(mime.find("<mime-type type=\"application/x-tessarion-mosaic\">"), std::string::npos);
    EXPECT_NE(mime.find("<comment>Tessarion mosaic File</comment>"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.mos\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<comment>Tessarion template File</comment>"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.mot\"/>"), std::string::npos);

    // With no earlier mimeapps.list, the whole file is one Default Applications section with one
    // line per type, each naming only tessarion.desktop.
    EXPECT_EQ(ReadAll(home / "config/mimeapps.list"),
              "[Default Applications]\n"
              "application/x-tessarion-mosaic=tessarion.desktop;\n"
              "application/x-tessarion-template=tessarion.desktop;\n");
    EXPECT_TRUE(FilesAssociated(f));
    // Only the two refresh tools are accepted; an empty record also passes.
    for (const auto& c : rec.commands)
        EXPECT_TRUE(c[0] == "update-mime-database" || c[0] == "update-desktop-database") << c[0];
}

TEST(FileAssociations, OtherApplicationsEntriesStayWhenAddingAndRemoving) {
    TempHome home;
    const TDesktopFolders f{home / "data", home / "config"};
    // Three sections, where the mosaic type's default already lists old.desktop ahead of
    // tessarion.desktop.
    const std::string before = "[Added Associations]\n"
                               "image/png=viewer.desktop;\n"
                               "\n"
                               "[Default Applications]\n"
                               "text/plain=editor.desktop;\n"
                               "application/x-tessarion-mosaic=old.desktop;tessarion.desktop;\n"
                               "\n"
                               "[Removed Associations]\n"
                               "image/gif=viewer.desktop;\n";
    test::WriteAll(home / "config/mimeapps.list", before);
    Recorder rec;
    ASSERT_TRUE(AssociateFiles(f, "/usr/bin/tessarion", rec.Runner()));
    const std::string added = ReadAll(home / "config/mimeapps.list");
    EXPECT_NE(added.find("image/png=viewer.desktop;\n"), std::string::npos);
    EXPECT_NE(added.find("text/plain=editor.desktop;\n"), std::string::npos);
    // The trailing newline in the search means this exact line must exist, with tessarion.desktop
    // as the only application for the type.
    EXPECT_NE(added.find("application/x-tessarion-mosaic=tessarion.desktop;\n"), std::string::npos);
    EXPECT_NE(added.find("application/x-tessarion-template=tessarion.desktop;\n"), std::string::npos);
    EXPECT_NE(added.find("[Removed Associations]\nimage/gif=viewer.desktop;\n"), std::string::npos);
    // The new template line goes inside Default Applications, ahead of the following section, not
    // at the end of the file.
    EXPECT_LT(added.find("application/x-tessarion-template"), added.find("[Removed Associations]"));

    ASSERT_TRUE(RemoveFileAssociations(f, rec.Runner()));
    EXPECT_FALSE(Exists(home / "data/applications/tessarion.desktop"));
    EXPECT_FALSE(Exists(home / "data/mime/packages/tessarion.xml"));
    EXPECT_FALSE(FilesAssociated(f));
    const std::string removed = ReadAll(home / "config/mimeapps.list");
    // No trace of tessarion remains, not even in a MIME type name, so both types' lines are gone
    // while the other sections survive.
    EXPECT_EQ(removed.find("tessarion"), std::string::npos) << removed;
    EXPECT_NE(removed.find("text/plain=editor.desktop;\n"), std::string::npos);
    EXPECT_NE(removed.find("image/gif=viewer.desktop;\n"), std::string::npos);
}

TEST(FileAssociations, OtherApplicationsNamedForOurTypeAreKeptOnRemoval) {
    TempHome home;
    const TDesktopFolders f{home / "data", home / "config"};
    test::WriteAll(home / "config/mimeapps.list",
                   "[Default Applications]\napplication/x-tessarion-mosaic=tessarion.desktop;other.desktop;\n");
    Recorder rec;
    ASSERT_TRUE(RemoveFileAssociations(f, rec.Runner()));
    // Only tessarion.desktop is taken out of the list; the line stays because another application
    // is still named.
    EXPECT_EQ(ReadAll(home / "config/mimeapps.list"),
              "[Default Applications]\napplication/x-tessarion-mosaic=other.desktop;\n");
}

TEST(FileAssociations, RemovingWhatWasNeverMadeSucceeds) {
    TempHome home;
    const TDesktopFolders f{home / "data", home / "config"};
    Recorder rec;
    // Removal succeeds when nothing was ever written, and it creates no mimeapps.list.
    EXPECT_TRUE(RemoveFileAssociations(f, rec.Runner()));
    EXPECT_FALSE(Exists(home / "config/mimeapps.list"));
}

TEST(FileAssociations, ProgramPathIsQuotedForTheExecKey) {
    // In the resulting strings, $, the backtick and the double quote each get two backslashes
    // before them, and % becomes %%; for example, /x/100%/t becomes "/x/100%%/t" with its quotes.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/tessarion", "\"/usr/bin/tessarion\""},
        {"/home/a b/tessarion", "\"/home/a b/tessarion\""},
        {"/x/$HOME`id`/t", "\"/x/\\\\$HOME\\\\`id\\\\`/t\""},
        {"/x/100%/t", "\"/x/100%%/t\""},
        {"/x/q\"uote", "\"/x/q\\\\\"uote\""},
    };
    for (auto [path, quoted] : cases) EXPECT_EQ(QuoteExecArgument(path), quoted) << path;
}

TEST(FileAssociations, UnusableProgramPathsAreRefused) {
    TempHome home;
    const TDesktopFolders f{home / "data", home / "config"};
    Recorder rec;
    // An empty path, a relative path and a path holding a newline are refused; a newline would end
    // the Exec line and start another key.
    EXPECT_FALSE(AssociateFiles(f, "", rec.Runner()));
    EXPECT_FALSE(AssociateFiles(f, "relative/tessarion", rec.Runner()));
    EXPECT_FALSE(AssociateFiles(f, "/bin/x\nExec=evil", rec.Runner()));
    // A refused path creates nothing, not even the data folder.
    EXPECT_FALSE(Exists(home / "data"));
}

} // namespace
} // namespace tess

namespace tess {
namespace {

// The package installs the same MIME types and names the same ones in its desktop entry as
// the options window writes for one user, so either way a double-click opens the program.
TEST(FileAssociations, PackagedFilesAgreeWithTheOnesWrittenForOneUser) {
    // TESS_SOURCE_DIR is a compile-time macro naming the source tree.
    const std::string folder = std::string(TESS_SOURCE_DIR) + "/packaging/";
    EXPECT_EQ(test::ReadAll(folder + "tessarion-mime.xml"), MimePackageText());

    const std::string packaged = test::ReadAll(folder + "tessarion.desktop");
    const std::string written = DesktopEntryText("/usr/bin/tessarion");
    // Finds "\nKey=" and returns that whole line without its newline, or an empty string when the
    // key is absent. For "[Desktop Entry]\nName=X\n" and the key Name, at is 15 and the result is
    // "Name=X". A last line without a newline runs to the end of the text.
    auto line = [](const std::string& text, const std::string& key) {
        const auto at = text.find("\n" + key + "=");
        return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    for (const char* key : {"Type", "Name", "Icon", "MimeType", "Terminal"})
        EXPECT_EQ(line(packaged, key), line(written, key)) << key;
    // The packaged entry names the program bare, so PATH finds it; the per-user entry uses the
    // quoted absolute path instead.
    EXPECT_EQ(line(packaged, "Exec"), "Exec=tessarion %f");
}

// Installed from the package, the program leaves the user's folders alone: the package's entry
// is the one the desktop shows, and nothing stays behind when the package is removed.
TEST(FileAssociations, AnInstalledProgramWritesNoEntryOfItsOwn) {
    TempHome home;
    const TDesktopFolders f{home / "data", home / "config"};
    // The entry at usr/share/applications sits beside the usr/bin program, which is the layout
    // treated as an installed program; build/bin has no such entry.
    test::WriteAll(home / "usr/share/applications/tessarion.desktop", "[Desktop Entry]\n");
    test::WriteAll(home / "usr/bin/tessarion", "");
    Recorder rec;
    EXPECT_TRUE(InstalledWithItsDesktopEntry(home / "usr/bin/tessarion"));
    EXPECT_FALSE(InstalledWithItsDesktopEntry(home / "build/bin/tessarion"));
    // Association still reports success, yet it writes no file and runs no command.
    ASSERT_TRUE(AssociateFiles(f, home / "usr/bin/tessarion", rec.Runner()));
    EXPECT_FALSE(Exists(home / "data/applications/tessarion.desktop"));
    EXPECT_FALSE(Exists(home / "data/mime/packages/tessarion.xml"));
    EXPECT_FALSE(Exists(home / "config/mimeapps.list"));
    EXPECT_TRUE(rec.commands.empty());
}

} // namespace
} // namespace tess
