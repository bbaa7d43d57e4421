// The html-ascii command: the page it writes, and the settings it refuses.
#include "CliRun.h"
#include "outputs/HtmlPage.h"

#include "imaging/ImageWrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace tess {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, named with the process id so that test processes running side by
// side stay apart, and it is removed afterwards.
class CliHtmlAscii : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tess_cli_html_ascii_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // Dark on the left, light on the right.
        TFastDIB picture(600, 120, 24);
        // Sets the three bytes of each 24-bit pixel to 240 in columns 300 to 599, so the right
        // half is light.
        for (int y = 0; y < 120; ++y)
            for (int x = 300; x < 600; ++x)
                for (int k = 0; k < 3; ++k) picture.Line(y)[3 * x + k] = 240;
        ASSERT_TRUE(SavePng(picture, Path("src.png")));
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    CliRun Run(const std::string& args) { return RunCli(args, dir_.string(), Path("stderr.txt")); }
    fs::path dir_;
};

// eSize=30 gives 30 characters a row, and eBW=.# maps dark to '#' and light to '.', so each row
// begins with '#' and ends with '.'.
TEST_F(CliHtmlAscii, WritesThePageWithTheControlsGiven) {
    const CliRun r = Run("html-ascii '" + Path("src.png") + "' '" + Path("page.html") +
                         "' --control eSize=30 --control 'rgColorMode=Black&White ASCII ART' --control eBW=.#");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const TParsedAsciiPage page = ParseAsciiPage(ReadAll(Path("page.html")));
    ASSERT_TRUE(page.Error.empty()) << page.Error;
    // At 30 characters across, a 600 by 120 picture gives several rows; three is the least the
    // test accepts.
    ASSERT_GE(page.Rows.size(), 3u);
    for (const auto& row : page.Rows) {
        ASSERT_EQ(row.size(), 30u);
        EXPECT_EQ(row.front().Text, "#");
        EXPECT_EQ(row.back().Text, ".");
    }
}

// Usage mistakes exit with 2 and file failures with 1, each with exactly one line on stderr and no
// page written.
TEST_F(CliHtmlAscii, RefusesWhatItCannotDoInOneLine) {
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const std::string io = "'" + Path("src.png") + "' '" + Path("page.html") + "'";
    const Case cases[] = {
        {"html-ascii " + io + " --control nothing=1", 2, "unknown control \"nothing\""},
        {"html-ascii " + io + " --control rgColorMode=Sepia", 2, "has no item \"Sepia\""},
        {"html-ascii " + io + " --control FontSize=0", 2, "FontSize"},
        {"html-ascii " + io + " --control eSize=wide", 2, "Please enter correct size"},
        {"html-ascii " + io + " --control eSize", 2, "NAME=VALUE"},
        {"html-ascii '" + Path("none.png") + "' '" + Path("page.html") + "'", 1, "none.png"},
        {"html-ascii '" + Path("src.png") + "' '" + Path("no/such/folder/page.html") + "'", 1, "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Exactly one newline: one line of message.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // No case may leave a page behind, so a page left by one case would also fail every case
        // after it.
        EXPECT_FALSE(fs::exists(Path("page.html")));
    }
}

} // namespace
} // namespace tess
