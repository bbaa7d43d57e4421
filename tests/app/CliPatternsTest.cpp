#include "patterns/PatternDef.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(CliPatterns, WritesTheShippedDefinitionsThatLoadBack) {
    const fs::path dir = fs::temp_directory_path() / ("tess_cli_pat_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string cli = std::string(TESS_BIN_DIR) + "/tessarion-cli";
    ASSERT_EQ(std::system((cli + " patterns '" + dir.string() + "' > /dev/null").c_str()), 0);
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        tess::TPatternDefinition def;
        const auto result = tess::LoadPatternFile(entry.path().string(), def);
        EXPECT_TRUE(result.Ok()) << entry.path() << ": " << result.Message;
        ++count;
    }
    EXPECT_EQ(count, 6);
    EXPECT_TRUE(fs::exists(dir / "RECTANGLE.MPD"));
    EXPECT_NE(std::system((cli + " patterns --bogus 2> /dev/null").c_str()), 0);
    fs::remove_all(dir);
}
