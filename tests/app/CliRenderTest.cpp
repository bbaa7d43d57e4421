#include "CliRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

using Result = CliRun;
CliRun Cli(const std::string& args) { return RunCli(args); }

int CountLines(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

} // namespace

TEST(CliProperties, OneLinePerPropertyWithTypeAndDefault) {
    const Result r = Cli("properties");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("CellCountX Integer 10\n", 0), 0u);
    EXPECT_EQ(CountLines(r.out), 130);
    for (const char* line : {"\nCellAspectRatioBackColor TColor 0x808080\n", "\nPatternName String \"\"\n",
                             "\nCellRepetition Double 1\n", "\nUseBorders Boolean True\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST(CliRender, BadSettingsStopBeforeAnythingRuns) {
    struct Case {
        const char* args;
        const char* mentions;
    };
    const Case cases[] = {
        {"render --set NoSuchThing=1", "NoSuchThing"},
        {"render --set CellCountX=many", "CellCountX"},
        {"render --set UseBorders=perhaps", "UseBorders"},
        {"render --set CellCountX", "Name=Value"},
        {"render --frobnicate", "--frobnicate"},
        {"render --set CellCountX=5 --set Bogus=2", "Bogus"},
    };
    for (const Case& c : cases) {
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.out.find(c.mentions), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("progress"), std::string::npos) << c.args; // nothing ran
    }
}

TEST(CliRender, RunsWithProgressLinesWhenNotATerminal) {
    const Result r = Cli("render --set CellCountX=4 --set CellCountY=3");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("progress 0%\n"), std::string::npos);
    EXPECT_NE(r.out.find("progress 100%\n"), std::string::npos);
    EXPECT_NE(r.out.find("Finished in 00:00:"), std::string::npos);
}

TEST(Cli, UnknownCommandAndNoCommand) {
    EXPECT_EQ(Cli("").status, 2);
    EXPECT_EQ(Cli("paint").status, 2);
    EXPECT_EQ(Cli("--help").status, 0);
}
