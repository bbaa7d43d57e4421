/*
 * Table tests for the text helpers. SplitLines is checked in its getline-like mode and in its
 * keep-every-piece mode. ReadLines reads a stdio stream line by line, with a length bound for each
 * line and a byte order mark dropped only at the very start. FileStamp must change with the file's
 * content and mark a missing file, and Trim and TrimView must take off only characters of the
 * given set.
 */
#include "base/FileStamp.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <cstdio>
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
    // The getline mode drops one trailing empty piece and the CR of a CRLF or of a final CR, and
    // gives nothing for empty text. The every-piece mode keeps the empty piece after a final
    // break, and gives one empty piece for empty text.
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

// Lines of a stream, read without holding the stream: the same pieces SplitLines gives, a
// byte order mark left out of the first line, and every line bound to its limit.
TEST(ReadLines, GivesTheLinesOfAStreamEachWithinItsBound) {
    struct Case {
        std::string text;
        std::size_t bound;
        std::vector<std::string> lines;
        std::vector<bool> cut;
    };
    // big is longer than every bound used below, so any line made from it must come back cut.
    const std::string big(200000, 'x');
    // With bound 5, "12345" fits exactly and is not cut, "123456" comes back cut to "12345", and
    // the final "1234\r" loses its CR without counting as cut. The NUL case builds its string with
    // an explicit length so the zero byte stays inside the line.
    const Case cases[] = {
        {"a\nb\r\n\nc", 10, {"a", "b", "", "c"}, {false, false, false, false}},
        {"a\n", 10, {"a"}, {false}},
        {"", 10, {}, {}},
        {"\xEF\xBB\xBF/pics/a.jpg\r\n/pics/b.jpg\r\n", 100, {"/pics/a.jpg", "/pics/b.jpg"}, {false, false}},
        {"x\xEF\xBB\xBF\n", 10, {"x\xEF\xBB\xBF"}, {false}}, // only at the very start
        {"12345\r\n123456\n1234\r", 5, {"12345", "12345", "1234"}, {false, true, false}},
        {big + "\r\nnext\n", 1000, {big.substr(0, 1000), "next"}, {true, false}},
        {std::string("a\0b\nc", 5), 10, {std::string("a\0b", 3), "c"}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        // POSIX lets fmemopen fail for a zero size, so empty text is read from an empty temporary
        // file instead.
        std::FILE* in = fmemopen(const_cast<char*>(c.text.data()), c.text.size(), "rb");
        if (c.text.empty()) in = std::tmpfile();
        ASSERT_NE(in, nullptr);
        std::vector<std::string> lines;
        std::vector<bool> cut;
        // Returning true asks for the next line; wasCut says the line was longer than its bound.
        EXPECT_TRUE(ReadLines(in, c.bound, [&](std::string_view line, bool wasCut) {
            lines.emplace_back(line);
            cut.push_back(wasCut);
            return true;
        }));
        std::fclose(in);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(cut, c.cut);
    }
    // Each line's bound can follow its beginning; the reader stops when asked to.
    const std::string text = "short=" + big + "\nlong=" + big + "\nthird\n";
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    std::vector<std::size_t> sizes;
    // The bound callback sees the start of each line: 150000 for the "long=" line and 10 for the
    // others. The line callback returns false after the second line, so "third" is never
    // delivered.
    ReadLines(
        in, [](std::string_view start) { return start.rfind("long=", 0) == 0 ? std::size_t(150000) : std::size_t(10); },
        [&](std::string_view line, bool) {
            sizes.push_back(line.size());
            return sizes.size() < 2;
        });
    std::fclose(in);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 150000}));
}

TEST(FileStamp, ChangesWithTheContentAndMarksAMissingFile) {
    // The process id in the name keeps concurrent test runs from sharing the file.
    const std::string path = testing::TempDir() + "tess_stamp_" + std::to_string(getpid());
    std::ofstream(path) << "one";
    const std::string first = FileStamp(path);
    // The stamp of the 3-byte file begins with "|3|"; a missing file and an empty path both give
    // "|-1|0".
    EXPECT_EQ(first.rfind("|3|", 0), 0u) << first;
    std::ofstream(path) << "three";
    EXPECT_NE(FileStamp(path), first);
    std::filesystem::remove(path);
    EXPECT_EQ(FileStamp(path), "|-1|0");
    EXPECT_EQ(FileStamp(""), "|-1|0");
}

TEST(Trim, TakesOffTheCharactersOfItsSetAtBothEnds) {
    struct Case {
        const char* text;
        std::string_view chars;
        const char* trimmed;
    };
    // kWhiteSpace covers all six ASCII white space characters; kBlanks takes off only space and
    // tab, leaving line breaks.
    const Case cases[] = {
        {"", kWhiteSpace, ""},
        {" \t\r\n\v\f", kWhiteSpace, ""},
        {" \ta b\r\n", kWhiteSpace, "a b"},       // inner blanks stay
        {"\v5\f", kWhiteSpace, "5"},              // every ASCII white space
        {"x\xC2\xA0", kWhiteSpace, "x\xC2\xA0"},  // a no-break space is not ASCII white space
        {" \tkey = v\t ", kBlanks, "key = v"},
        {"\nline\r", kBlanks, "\nline\r"},        // line breaks are no blanks
        {"--a-b--", "-", "a-b"},
    };
    // Trim and TrimView must agree on every case.
    for (const Case& c : cases) {
        EXPECT_EQ(Trim(c.text, c.chars), c.trimmed) << "\"" << c.text << "\"";
        EXPECT_EQ(TrimView(c.text, c.chars), c.trimmed) << "\"" << c.text << "\"";
    }
    EXPECT_EQ(Trim("  a  "), "a"); // white space by default
}
