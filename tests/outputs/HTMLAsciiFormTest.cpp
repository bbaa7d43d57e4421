/*
 * Checks the HTML ASCII art window end to end, rendering a half-black, half-white picture from a
 * per-process temporary folder. Each form built by Make gets a scripted dialog log, reads its
 * source path from the fixture through a lambda, and records every page it asks to open. Tests set
 * controls, press buttons or call Render, then read the written page back through ParseAsciiPage
 * to check columns, characters and colours. Other tests cover the starting defaults, refused
 * input, a missing source, and a project saved from one window and loaded into another.
 */
#include "windows/tools/fm_HTMLAscii.h"

#include "HtmlPage.h"
#include "imaging/ImageWrite.h"
#include "ui/ControlText.h"
#include "workspace/ProjectFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tess {
namespace {

namespace fs = std::filesystem;

class HTMLAsciiForm : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        dir_ = fs::temp_directory_path() / ("tess_html_ascii_form_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // Left half black, right half white, 1000 x 60: wide enough for the longest line.
        TFastDIB picture(1000, 60, 24);
        // Each row is written through Line(y) at three bytes per pixel, so x from 500 on sets
        // every channel of the right half to 255.
        for (int y = 0; y < 60; ++y)
            for (int x = 500; x < 1000; ++x)
                for (int k = 0; k < 3; ++k) picture.Line(y)[3 * x + k] = 255;
        ASSERT_TRUE(SavePng(picture, Path("halves.png")));
        source_ = Path("halves.png");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::unique_ptr<TfmHTMLAscii> Make() {
        THtmlAsciiEnvironment env;
        env.Dialogs = &dialogs_;
        // The lambda reads source_ each time it is called, so a test can change source_ after Make
        // and the form still sees the new path.
        env.SourceFile = [this] { return source_; };
        // Every page the form asks to open is kept here, so a test can tell whether a render got
        // as far as opening its page.
        env.OpenPage = [this](const std::string& page) { opened_.push_back(page); };
        auto form = std::make_unique<TfmHTMLAscii>(std::move(env));
        // The output goes into the fixture folder, where Written reads it and TearDown removes it.
        form->eFile.SetText(Path("page.html"));
        return form;
    }
    std::string Written() const {
        // Binary mode returns the page's bytes exactly as the form wrote them.
        std::ifstream in(Path("page.html"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    std::string source_;
    TScriptedDialogs dialogs_;
    std::vector<std::string> opened_;
};

TEST_F(HTMLAsciiForm, StartsWithTheProgramsDefaults) {
    THtmlAsciiEnvironment env;
    // The environment is left at its defaults, with no dialogs, source or page opener, since this
    // test only reads controls and presses buttons.
    TfmHTMLAscii form(env);
    EXPECT_EQ(form.Caption(), "HTML ASCII ART");
    EXPECT_EQ(ControlText(form.rgColorMode), "Color Text");
    EXPECT_EQ(form.eSize.Text(), "90");
    EXPECT_EQ(form.eBW.Text(), " .:!*+JMQ");
    EXPECT_EQ(form.eText.Lines().size(), 4u);
    EXPECT_EQ(form.Font().Name, "Courier New");
    EXPECT_EQ(form.Font().Size, 8);
    EXPECT_EQ(form.pBack.Color(), 0x000000u);
    EXPECT_EQ(form.pText.Color(), 0xFFFFFFu);
    EXPECT_FALSE(form.cbDecreaseColors.Checked());
    EXPECT_TRUE(form.eFile.Text().ends_with("Out/ascii_art.html")) << form.eFile.Text();

    // The size default button is expected to give 80, not the 90 the form starts with, and the
    // swap button exchanges the background and text colours.
    form.eSize.SetText("120");
    form.bSizeDefault.Click();
    EXPECT_EQ(form.eSize.Text(), "80");
    form.eBW.SetText("01");
    form.bBWDefault.Click();
    EXPECT_EQ(form.eBW.Text(), " .:!*+JMQ");
    form.pBack.SetColor(0x123456);
    form.bSwap.Click();
    EXPECT_EQ(form.pBack.Color(), 0xFFFFFFu);
    EXPECT_EQ(form.pText.Color(), 0x123456u);
}

TEST_F(HTMLAsciiForm, RefusesAMissingFileNameOrABadLineLength) {
    struct Case {
        const char* file;
        const char* size;
        const char* message;
    };
    // The first case empties the file name; the others keep Make's path and give sizes that are
    // not whole numbers, including an empty one.
    const Case cases[] = {{"", "90", "Please select output file name"}, {"page", "nine", "Please enter correct size"},
                          {"page", "", "Please enter correct size"}, {"page", "9x", "Please enter correct size"}};
    for (const Case& c : cases) {
        auto form = Make();
        // Only an empty file entry clears the name; "page" just marks the cases that keep the path
        // from Make.
        if (!*c.file) form->eFile.SetText("");
        form->eSize.SetText(c.size);
        form->bRender.Click();
        // back() takes the most recent error, because dialogs_ collects messages from every case
        // in the loop.
        EXPECT_EQ(dialogs_.Texts(TScriptedDialogs::Kind::Error).back(), c.message);
        EXPECT_FALSE(fs::exists(Path("page.html")));
    }
    EXPECT_TRUE(opened_.empty());
}

TEST_F(HTMLAsciiForm, LineLengthIsClampedAndTheModesShowTheHalves) {
    struct Case {
        const char* mode;
        const char* size;
        std::size_t columns;
        const char* left;  // the character over the black half
        const char* right; // over the white half
        const char* leftColour;
        const char* rightColour;
    };
    // Sizes 0 and -5 are expected to give 80 columns and 1000 to give 800. Over black the ramp
    // mode draws "Q" and over white a space, both in the white text colour; background mode gives
    // its cells no text colour.
    const Case cases[] = {
        {"Color Text", "0", 80, "a", "b", "#000000", "#ffffff"},
        {"Color Text", "1000", 800, "a", "b", "#000000", "#ffffff"},
        {"Grayscale Text", "-5", 80, "a", "b", "#000000", "#ffffff"},
        {"Color background", "40", 40, " ", " ", "", ""},
        {"Black&White ASCII ART", "40", 40, "Q", " ", "#ffffff", "#ffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.size);
        auto form = Make();
        ASSERT_EQ(SetFormControl(*form, std::string("rgColorMode=") + c.mode), std::nullopt);
        form->eSize.SetText(c.size);
        // One character a row, so the first character of every row is "a" and the others "b".
        form->eText.SetText(std::string("a") + std::string(c.columns - 1, 'b'));
        // Render is called directly so that LastError can explain a failure.
        ASSERT_TRUE(form->Render()) << form->LastError();
        const TParsedAsciiPage page = ParseAsciiPage(Written());
        ASSERT_TRUE(page.Error.empty()) << page.Error;
        ASSERT_GE(page.Rows.size(), 2u);
        for (const auto& row : page.Rows) ASSERT_EQ(row.size(), c.columns);
        const auto& row = page.Rows[1];
        EXPECT_EQ(row.front().Text, c.left);
        EXPECT_EQ(row.back().Text, c.right);
        EXPECT_EQ(row.front().Colour, c.leftColour);
        EXPECT_EQ(row.back().Colour, c.rightColour);
    }
    // Every case renders, so each one should have opened exactly one page.
    EXPECT_EQ(opened_.size(), std::size(cases));
}

TEST_F(HTMLAsciiForm, ARampInTheBackgroundsColourIsDrawnInItsInverse) {
    auto form = Make();
    ASSERT_EQ(SetFormControl(*form, "rgColorMode=4"), std::nullopt);
    // The text colour is set to the same black as the background and the ramp is emptied; the page
    // is expected to draw in white and the ramp entry to return to its default.
    form->pText.SetColor(0x000000);
    form->eBW.SetText("");
    ASSERT_TRUE(form->Render());
    const std::string html = Written();
    EXPECT_NE(html.find("<body bgcolor=\"#000000\" text=\"#FFFFFF\">"), std::string::npos);
    EXPECT_NE(html.find("<font color=\"#ffffff\">"), std::string::npos);
    EXPECT_EQ(form->eBW.Text(), " .:!*+JMQ") << "an empty ramp is reset";
}

TEST_F(HTMLAsciiForm, MarkupInTheTextStaysText) {
    auto form = Make();
    // The text holds tags, an ampersand, a newline and quotes, and all of them must show up as
    // characters rather than markup.
    form->eText.SetText("<i>&</i>\n\"x\"");
    ASSERT_TRUE(form->Render());
    const TParsedAsciiPage page = ParseAsciiPage(Written());
    ASSERT_TRUE(page.Error.empty()) << page.Error;
    std::string first;
    for (const TAsciiCell& c : page.Rows.at(0)) first += c.Text;
    // One pass of the text fills 12 cells (8 for "<i>&</i>", 1 for the newline shown as a space, 3
    // for "\"x\""), so the first 24 cells are two copies.
    EXPECT_EQ(first.substr(0, 24), "<i>&</i> \"x\"<i>&</i> \"x\"");
}

TEST_F(HTMLAsciiForm, AMissingSourceWritesNothing) {
    auto form = Make();
    // Changed after Make, this only reaches the form through the SourceFile lambda.
    source_ = Path("gone.png");
    EXPECT_FALSE(form->Render());
    EXPECT_NE(form->LastError().find("gone.png"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("page.html")));
    EXPECT_TRUE(opened_.empty());
    // A missing source is reported only through LastError: no file, no opened page and no dialog.
    EXPECT_TRUE(dialogs_.Log.empty());
}

TEST_F(HTMLAsciiForm, ProjectKeysNameItsControls) {
    auto form = Make();
    // Every project key for this window must name a control that FindControl can find.
    for (const TProjectKey& key : ProjectKeys()) {
        if (key.Window == TProjectWindow::HtmlAscii) {
            EXPECT_NE(form->FindControl(key.Control), nullptr) << key.Key;
        }
    }
    // A project written from a changed window reads back into a fresh one.
    form->FontName.SetText("DejaVu Sans Mono");
    form->FontBold.SetChecked(true);
    form->FontSize.SetValue(11);
    // Each host holds only this window and its own extras, so saving and loading touch nothing
    // else.
    const auto hostOf = [](TfmHTMLAscii& w, TProjectExtras& extras) {
        TProjectHost host;
        host.WorkFolder = "/nowhere/";
        host.Extras = &extras;
        host.Windows[TProjectWindow::HtmlAscii] = &w;
        return host;
    };
    TProjectExtras savedExtras, loadedExtras;
    // The project goes out as plain text and is parsed back, so the font settings must survive the
    // text form.
    const auto project = ParseProject(ProjectPlainText(hostOf(*form, savedExtras), false));
    ASSERT_TRUE(project);
    auto loaded = Make();
    TProjectHost into = hostOf(*loaded, loadedExtras);
    ApplyProject(into, *project, "");
    EXPECT_EQ(loaded->Font().Name, "DejaVu Sans Mono");
    EXPECT_TRUE(loaded->Font().Bold);
    EXPECT_EQ(loaded->Font().Size, 11);
}

} // namespace
} // namespace tess
