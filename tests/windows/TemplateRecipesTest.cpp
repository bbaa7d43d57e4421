// The sample templates are made by the program's own windows: each is what a fresh program
// saves as a template after the changes below, so it carries every value its kind needs.
//
// After changing a recipe (or a window's defaults), make the files of data/templates/ anew:
//   TESS_WRITE_TEMPLATES=1 build/bin/test_windows --gtest_filter='TemplateRecipes.*'
#include "ProgramFixture.h"

#include "ui/ControlText.h"
#include "workspace/ProjectFile.h"
#include "workspace/ProjectKeys.h"
#include "workspace/ShippedTemplates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tess {
namespace {

// Pairs a shipped template's path with the control assignments that turn a fresh program into it.
// An empty list, as for "_new_mosaic.mot", means the template is a fresh program saved unchanged.
struct TemplateRecipe {
    std::string Path;                  // below Data/Samples/
    std::vector<std::string> Controls; // [Window.]NAME=VALUE, in order; no window: the main one
};

// "<work>" stands for the work folder.
const std::vector<TemplateRecipe>& Recipes() {
    // Built once on the first call. The order here is the order in which the test makes and checks
    // the templates.
    static const std::vector<TemplateRecipe> recipes = {
        {"Basic/_new_mosaic.mot", {}},
        {"Photo mosaics/Photo mosaic.mot",
         {"eCX=60", "eCY=45", "eCW=40", "eCH=40", "tbRepetition=10", "chColorizeSingle=1", "tbColorIntSingle=25",
          "eTarget=<work>Out/Photo mosaic.jpg"}},
        {"TileMosaic/Hexagon tiles.mot",
         {"eCX=40", "eCY=30", "eCW=30", "eCH=30", "listPatterns=HEXAGON.MPD", "rbBack0=1", "pBackgound=#404040",
          "cbCropToShape=1", "eTarget=<work>Out/Hexagon tiles.png"}},
        {"TextMosaic/Text mosaic.mot",
         {"rgCellFillingType=Text mosaic", "cbUseChars=1", "eCX=80", "eCY=40", "eCW=12", "eCH=16",
          "chColorizeSingle=1", "tbColorIntSingle=60", "pBackgound=#FFFFFF", "eTarget=<work>Out/Text mosaic.png",
          "TfmText.Memo=TESSARION MAKES MOSAICS OF WORDS "}},
        {"AsciiArt/ASCII art.mot",
         {"rgCellFillingType=ASCII Art", "cbAsciiArt=1", "eCX=100", "eCY=50", "eCW=8", "eCH=14", "pBackgound=#FFFFFF",
          "eTarget=<work>Out/ASCII art.png", "TfmAscii.eAsciiArt= .:-=+*#%@", "TfmText.FontColor=#000000"}},
        {"Thumbnails/Thumbnail gallery.mot",
         {"rgCellFillingType=Cell image file name / Thumbnails", "cbGenerateThumbnail=1", "eThumbTitle=My pictures",
          "eCX=12", "eCY=8", "eCW=100", "eCH=75", "cbFixAspect=1", "eTarget=<work>Out/Gallery.jpg"}},
        {"Basic/Gradient mosaic.mot",
         {"rgCellFillingType=Gradient mosaic", "eCX=50", "eCY=50", "eCW=20", "eCH=20",
          "eTarget=<work>Out/Gradient mosaic.png", "TfmGradient.PanelColor1=#0000FF",
          "TfmGradient.PanelColor2=#FFFF00", "TfmGradient.cbGStyles=1"}},
    };
    return recipes;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that itself holds `from` is not
    // replaced again. For example, "<work>Out/x" with a work folder of "/w/" becomes "/w/Out/x".
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

// The form a recipe line names ("TfmText.Memo=...": the text window), and the rest.
std::pair<TForm*, std::string> Target(test::ProgramFixture& fx, const std::string& line) {
    const auto dot = line.find('.');
    const auto eq = line.find('=');
    // A line names a window only if it starts with "Tfm" and its first dot comes before the "=". A
    // dot inside a value, as in "eTarget=<work>Out/Gradient mosaic.png", therefore leaves the
    // whole line on the main window.
    if (dot != std::string::npos && dot < eq && line.rfind("Tfm", 0) == 0) {
        const std::string window = line.substr(0, dot);
        // Windows are matched by the class name ProjectWindowClass gives each kind.
        // "TfmText.Memo=X" goes to the text window with "Memo=X" left to apply.
        for (const auto& [kind, form] : fx->Projects.Host().Windows)
            if (ProjectWindowClass(kind) == window) return {form, line.substr(dot + 1)};
        // An unknown window is recorded as a failure, and the line then falls through to the main
        // window unchanged.
        ADD_FAILURE() << "no window " << window;
    }
    return {&fx.Main(), line};
}

TEST(TemplateRecipes, EachShippedTemplateIsWhatTheProgramSaves) {
    // When this variable is set and non-empty, the test writes the template files instead of
    // comparing against them.
    const char* write = std::getenv("TESS_WRITE_TEMPLATES");
    for (const TemplateRecipe& r : Recipes()) {
        SCOPED_TRACE(r.Path);
        // Each recipe gets a fresh fixture, so values set for one template cannot leak into the
        // next.
        test::ProgramFixture fx;
        for (const std::string& c : r.Controls) {
            auto [form, assignment] = Target(fx, Replace(c, "<work>", fx.work));
            // SetFormControl gives no value on success. Anything else is its error, reported
            // together with the assignment that caused it.
            ASSERT_EQ(SetFormControl(*form, assignment), std::nullopt) << assignment;
        }
        // True asks for the template form of the project text. The trailing "\r\n" is part of what
        // is written and also of what is compared.
        const std::string text = ProjectPlainText(fx->Projects.Host(), true) + "\r\n";
        if (write && *write) {
            const std::string path = std::string(TESS_SOURCE_DIR) + "/data/templates/" + r.Path;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            test::WriteAll(path, text);
            // In writing mode this recipe's comparison is skipped.
            continue;
        }
        // The shipped template is looked up by the same relative path the recipe names.
        const auto shipped = std::find_if(ShippedTemplates().begin(), ShippedTemplates().end(),
                                          [&](const TShippedTemplate& t) { return t.Path == r.Path; });
        ASSERT_NE(shipped, ShippedTemplates().end());
        EXPECT_EQ(std::string(shipped->Bytes), text) << "make the templates anew (see the top of this file)";
    }
    // Checked only when comparing. Together with the per-recipe lookup, a template shipped beyond
    // the recipes makes the counts differ and fails the test.
    if (!write || !*write) { EXPECT_EQ(ShippedTemplates().size(), Recipes().size()); }
}

} // namespace
} // namespace tess
