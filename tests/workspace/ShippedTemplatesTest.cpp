// The sample templates load into a fresh window completely, naming only files the program
// ships, and a later version replaces a copy nobody changed but never a user's own.
#include "MainMosaicFixture.h"

#include "base/WorkFolder.h"
#include "patterns/ShippedPatterns.h"
#include "ui/ControlText.h"
#include "windows/main/ProjectCommands.h"
#include "workspace/ShippedTemplates.h"
#include "base/Checksum.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>

namespace tess {
namespace {

TEST(ShippedTemplates, EachInstallsAndLoadsCompletely) {
    test::MainMosaicFixture f;
    ASSERT_TRUE(CreateWorkFolders(f.work));
    ASSERT_TRUE(InstallShippedTemplates(f.work));
    ASSERT_TRUE(WriteShippedPatterns(f.work + "Pat"));
    f->ScanPatterns();
    for (const TShippedTemplate& t : ShippedTemplates()) {
        const std::string path = f.work + "Data/Samples/" + t.Path;
        ASSERT_TRUE(test::Exists(path)) << path;
        TProjectCommands commands(*f, f.dialogs);
        EXPECT_TRUE(commands.OpenFile(path)) << t.Path << "\n" << commands.LastReport().Summary();
        EXPECT_TRUE(commands.LastReport().Problems.empty()) << t.Path << "\n" << commands.LastReport().Summary();
        EXPECT_EQ(f->ProjectFileName(), ""); // a template leaves no project name
        if (t.Path.find("Hexagon") != std::string::npos) {
            EXPECT_EQ(f->lPatternName.Caption(), f.work + "Pat/HEXAGON.MPD");
        }
    }
    // A user's edited template is not replaced by a later start.
    const std::string mine = f.work + "Data/Samples/Basic/_new_mosaic.mot";
    test::WriteAll(mine, "TSF\r\nmine");
    ASSERT_TRUE(InstallShippedTemplates(f.work));
    EXPECT_EQ(test::ReadAll(mine), "TSF\r\nmine");
}

// A copy the program installed and nobody changed is replaced by the version it ships now; the
// record of installed copies says which is which.
TEST(ShippedTemplates, AnUnchangedEarlierCopyIsReplacedAnEditedOneKept) {
    test::TempHome home;
    const std::string work = home / "work/";
    ASSERT_TRUE(InstallShippedTemplates(work));
    const std::string record = work + "Data/Samples/.installed";
    ASSERT_TRUE(test::Exists(record));
    const std::string photo = work + "Data/Samples/Photo mosaics/Photo mosaic.mot";
    const std::string text = work + "Data/Samples/TextMosaic/Text mosaic.mot";
    const std::string shippedPhoto = test::ReadAll(photo);
    // As if an earlier version had installed "old" for the photo template, and the user had
    // since edited the text template.
    const std::string old = "TSF\r\neCX=1\r\n";
    test::WriteAll(photo, old);
    test::WriteAll(text, "TSF\r\nmy own\r\n");
    std::string lines = test::ReadAll(record);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", TChecksum::Of(old.data(), old.size()));
    const auto at = lines.find(" Photo mosaics/Photo mosaic.mot");
    ASSERT_NE(at, std::string::npos);
    lines.replace(at - 8, 8, hex);
    test::WriteAll(record, lines);

    ASSERT_TRUE(InstallShippedTemplates(work));
    EXPECT_EQ(test::ReadAll(photo), shippedPhoto);
    EXPECT_EQ(test::ReadAll(text), "TSF\r\nmy own\r\n");
}

} // namespace
} // namespace tess
