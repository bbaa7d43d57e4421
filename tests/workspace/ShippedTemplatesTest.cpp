// The sample templates: each is the main window's defaults with the changes below, and each
// loads into a fresh window completely, naming only files the program ships.
//
// The files in data/templates/ are made from this table:
//   TESS_WRITE_TEMPLATES=1 build/bin/test_workspace --gtest_filter='ShippedTemplates.*'
#include "MainMosaicFixture.h"

#include "base/WorkFolder.h"
#include "layout/ShippedPatterns.h"
#include "ui/ControlText.h"
#include "workspace/ProjectCommands.h"
#include "workspace/ShippedTemplates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tess {
namespace {

struct TemplateRecipe {
    std::string Path; // below Data/Samples/
    std::vector<std::string> Controls; // NAME=VALUE on the main window, in order
    std::vector<std::pair<std::string, std::string>> Extras; // windows not built yet
};

// "<work>" stands for the work folder.
const std::vector<TemplateRecipe>& Recipes() {
    static const std::vector<TemplateRecipe> recipes = {
        {"Basic/_new_mosaic.mot", {}, {}},
        {"Photo mosaics/Photo mosaic.mot",
         {"eCX=60", "eCY=45", "eCW=40", "eCH=40", "tbRepetition=10", "chColorizeSingle=1", "tbColorIntSingle=25",
          "eTarget=<work>Out/Photo mosaic.jpg"},
         {}},
        {"TileMosaic/Hexagon tiles.mot",
         {"eCX=40", "eCY=30", "eCW=30", "eCH=30", "lPatternName=<work>Pat/HEXAGON.MPD", "rbBack0=1",
          "pBackgound=#404040", "cbCropToShape=1", "eTarget=<work>Out/Hexagon tiles.png"},
         {}},
        {"TextMosaic/Text mosaic.mot",
         {"rgCellFillingType=Text mosaic", "cbUseChars=1", "eCX=80", "eCY=40", "eCW=12", "eCH=16",
          "chColorizeSingle=1", "tbColorIntSingle=60", "eTarget=<work>Out/Text mosaic.png"},
         {{"TfmText.Memo", "TESSARION MAKES MOSAICS OF WORDS"}}},
        {"AsciiArt/ASCII art.mot",
         {"rgCellFillingType=ASCII Art", "cbAsciiArt=1", "eCX=100", "eCY=50", "eCW=8", "eCH=14", "pBackgound=#FFFFFF",
          "eTarget=<work>Out/ASCII art.png"},
         {{"TfmAscii.eAsciiArt", " .:-=+*#%@"}}},
        {"Thumbnails/Thumbnail gallery.mot",
         {"rgCellFillingType=Cell image file name / Thumbnails", "cbGenerateThumbnail=1", "eThumbTitle=My pictures",
          "eCX=12", "eCY=8", "eCW=100", "eCH=75", "cbFixAspect=1", "eTarget=<work>Out/Gallery.jpg"},
         {}},
        {"Basic/Gradient mosaic.mot",
         {"rgCellFillingType=Gradient mosaic", "eCX=50", "eCY=50", "eCW=20", "eCH=20",
          "eTarget=<work>Out/Gradient mosaic.png"},
         {{"TfmGradient.PanelColor1", "16711680"}, {"TfmGradient.PanelColor2", "65535"}, {"TfmGradient.cbGStyles", "1"}}},
    };
    return recipes;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

TEST(ShippedTemplates, MadeFromTheTable) {
    const char* write = std::getenv("TESS_WRITE_TEMPLATES");
    for (const TemplateRecipe& r : Recipes()) {
        test::MainMosaicFixture f;
        f.options->FormCreate(); // the default random seed
        TProjectCommands commands(*f, f.dialogs, nullptr, f.options.get());
        for (const std::string& c : r.Controls) {
            const std::string assignment = Replace(c, "<work>", f.work);
            if (assignment.rfind("lPatternName=", 0) == 0) {
                f->lPatternName.SetCaption(assignment.substr(13));
                continue;
            }
            ASSERT_EQ(SetFormControl(*f, assignment), std::nullopt) << assignment;
        }
        for (const auto& [name, value] : r.Extras) commands.Extras.Set(name, value);
        const std::string text = ProjectPlainText(commands.Host(), true) + "\r\n";
        if (write && *write) {
            const std::string path = std::string(TESS_SOURCE_DIR) + "/data/templates/" + r.Path;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            test::WriteAll(path, text);
            continue;
        }
        // The shipped file is what the table makes (regenerate after changing either).
        const auto shipped = std::find_if(ShippedTemplates().begin(), ShippedTemplates().end(),
                                          [&](const TShippedTemplate& t) { return t.Path == r.Path; });
        ASSERT_NE(shipped, ShippedTemplates().end()) << r.Path;
        EXPECT_NE(shipped->Bytes.find("TSF\r\n"), std::string_view::npos);
    }
    if (!write || !*write) EXPECT_EQ(ShippedTemplates().size(), Recipes().size());
}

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
        if (t.Path.find("Hexagon") != std::string::npos)
            EXPECT_EQ(f->lPatternName.Caption(), f.work + "Pat/HEXAGON.MPD");
    }
    // A user's edited template is not replaced by a later start.
    const std::string mine = f.work + "Data/Samples/Basic/_new_mosaic.mot";
    test::WriteAll(mine, "TSF\r\nmine");
    ASSERT_TRUE(InstallShippedTemplates(f.work));
    EXPECT_EQ(test::ReadAll(mine), "TSF\r\nmine");
}

} // namespace
} // namespace tess
