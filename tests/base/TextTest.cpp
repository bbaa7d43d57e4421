#include "base/FileStamp.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tess;
using Lines = std::vector<std::string>;

TEST(SplitLines, ReadsAsGetlineOrKeepsEveryPiece) {
    struct Case {
        const char* text;
        Lines asGetline;
        Lines everyPiece;
    };
    const Case cases[] = {
        {"", {}, {""}},
        {"a", {"a"}, {"a"}},
        {"a\n", {"a"}, {"a", ""}},
        {"a\r\nb\r\n", {"a", "b"}, {"a", "b", ""}},
        {"a\n\nb", {"a", "", "b"}, {"a", "", "b"}},
        {"\n", {""}, {"", ""}},
        {"a\rb\n", {"a\rb"}, {"a\rb", ""}}, // a lone CR inside a line stays
        {"x\r", {"x"}, {"x"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitLines(c.text), c.asGetline) << "\"" << c.text << "\"";
        EXPECT_EQ(SplitLines(c.text, true), c.everyPiece) << "\"" << c.text << "\"";
    }
}

TEST(FileStamp, ChangesWithTheContentAndMarksAMissingFile) {
    const std::string path = testing::TempDir() + "tess_stamp_" + std::to_string(getpid());
    std::ofstream(path) << "one";
    const std::string first = FileStamp(path);
    EXPECT_EQ(first.rfind("|3|", 0), 0u) << first;
    std::ofstream(path) << "three";
    EXPECT_NE(FileStamp(path), first);
    std::filesystem::remove(path);
    EXPECT_EQ(FileStamp(path), "|-1|0");
    EXPECT_EQ(FileStamp(""), "|-1|0");
}
