// tessarion-cli project show: the keys of compressed, plain and positional files, as lines and
// as JSON; an unreadable file fails with one line.
#include "CliRun.h"

#include "patterns/Container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(CliProject, ShowsTheKeysOfEveryVariant) {
    const fs::path dir = fs::temp_directory_path() / ("tess_cli_project_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string plain = "TSF\r\nrs=0\r\ncoldet=5\r\nIC0:=./Images/a.jpg\r\nthmbtl=say \"hi\"\r\n";
    WriteAll((dir / "plain.mos").string(), plain);
    WriteAll((dir / "packed.mos").string(), tess::CompressText(plain, tess::DefaultLockKeys().Project));
    WriteAll((dir / "old.mos").string(), "/pics/source.jpg\r\n1\r\n");
    WriteAll((dir / "locked.mos").string(), tess::CompressText(plain, tess::DefaultLockKeys().Pattern));

    for (const char* name : {"plain.mos", "packed.mos"}) {
        const CliRun r = RunCli("project show '" + (dir / name).string() + "'");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "rs=0\ncoldet=5\nIC0:=./Images/a.jpg\nthmbtl=say \"hi\"\n") << name;
    }
    CliRun r = RunCli("project show --json '" + (dir / "packed.mos").string() + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"variant\": \"compressed\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[\"thmbtl\", \"say \\\"hi\\\"\"]"), std::string::npos) << r.out;

    r = RunCli("project show '" + (dir / "old.mos").string() + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "source=/pics/source.jpg\nrs=1\n");

    r = RunCli("project show '" + (dir / "locked.mos").string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot be expanded"), std::string::npos) << r.out;
    r = RunCli("project show '" + (dir / "missing.mos").string() + "'");
    EXPECT_EQ(r.status, 1);
    r = RunCli("project list '" + (dir / "plain.mos").string() + "'");
    EXPECT_EQ(r.status, 2);
    fs::remove_all(dir);
}
