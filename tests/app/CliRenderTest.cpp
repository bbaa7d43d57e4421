#include "CliRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

namespace {

using Result = CliRun;
CliRun Cli(const std::string& args) { return RunCli(args); }

int CountLines(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

} // namespace

TEST(CliProperties, OneLinePerPropertyWithTypeAndDefault) {
    const Result r = Cli("properties");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("CellCountX Integer 10 1..20000\n", 0), 0u);
    EXPECT_EQ(CountLines(r.out), 132);
    for (const char* line : {"\nCellAspectRatioBackColor TColor 0x808080\n", "\nPatternName String \"\"\n",
                             "\nCellRepetition Double 1 0..1000\n", "\nUseBorders Boolean True\n",
                             "\nRefinePlacement Boolean False\n", "\nRefineStrength Integer 3 1..10\n"})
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
        {"render --set CellCountX=-5", "CellCountX: -5 is outside its range 1..20000"},
        {"render --set ProcessCellSharpen=2147483647", "ProcessCellSharpen"},
        {"render --set MinCellDistance=1e308", "MinCellDistance"},
        {"render --set ProcessCellSaturation=2147483647", "ProcessCellSaturation"},
        {"render --set CellWidth=-10 --set CellCountX=-10", "CellWidth"},
    };
    for (const Case& c : cases) {
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.out.find(c.mentions), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("progress"), std::string::npos) << c.args; // nothing ran
    }
}

TEST(CliRender, ARenderThatCannotFitInMemoryIsRefusedWithTheFigure) {
    // 400 million cells: measuring them alone would take tens of gigabytes.
    const tess::test::TTempFolder folder("tess-cli-memory");
    const std::string dir = folder.Path();
    const Result r = RunCli("render --set UseRandomSource=True --set CellCountX=20000 --set CellCountY=20000 "
                            "--set CellWidth=1 --set CellHeight=1 --set UseChars=True --set UseAscii=True --target '" + dir +
                            "/out.png'");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("would need about"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" MB of memory"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("progress"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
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
