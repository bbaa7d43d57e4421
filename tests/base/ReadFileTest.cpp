/*
 * Pins ReadWholeFile(path, bound). It returns a TFileText whose Ok, also given by its bool value,
 * TooLarge, Text and Error describe the outcome. Bytes come back unchanged, NUL and CR included,
 * and a file of exactly bound bytes is accepted. A longer file, a FIFO, a folder and a missing
 * path each give no text and a non-empty Error.
 */
#include "base/ReadFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

using namespace tess;

TEST(ReadWholeFile, ReadsARegularFileWithinItsBound) {
    test::TTempFolder dir;
    // The length argument keeps the embedded NUL, which a plain C string would end at.
    const std::string bytes("a\0b\r\n", 5);
    std::ofstream(dir / "five", std::ios::binary) << bytes;
    std::ofstream(dir / "empty", std::ios::binary);
    const std::string big(200000, 'x'); // more than one read's buffer
    std::ofstream(dir / "big", std::ios::binary) << big;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    struct Case {
        std::string path;
        std::size_t bound;
        bool ok, tooLarge;
        std::string text;
    };
    const Case cases[] = {
        {dir / "five", SIZE_MAX, true, false, bytes},
        {dir / "five", 5, true, false, bytes}, // exactly the bound
        {dir / "five", 4, false, true, ""},
        {dir / "empty", 0, true, false, ""},
        {dir / "big", SIZE_MAX, true, false, big},
        {dir / "big", 65536, false, true, ""},
        {dir / "pipe", SIZE_MAX, false, false, ""}, // refused, not waited for
        {dir.Path(), SIZE_MAX, false, false, ""},
        {dir / "none", SIZE_MAX, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.bound));
        const TFileText r = ReadWholeFile(c.path, c.bound);
        EXPECT_EQ(r.Ok, c.ok);
        EXPECT_EQ(bool(r), c.ok);
        EXPECT_EQ(r.TooLarge, c.tooLarge);
        EXPECT_EQ(r.Text, c.text);
        // Error is non-empty exactly when Ok is false, including the too-large cases.
        EXPECT_EQ(r.Error.empty(), c.ok);
    }
}

} // namespace
