/*
 * Tests the byte and text containers from end to end: data packed with a key must expand back
 * exactly with the same key, and must be refused with any other key, any damage, any truncation or
 * an expansion cap too small. A refused expansion is always expected to give Ok false, a non-empty
 * Error and an emptied output, whatever the output held before. RoundTripCases supplies the shared
 * inputs, and their order matters because one test picks its input by index.
 */
#include "patterns/Container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace tess;

namespace {

// The view carries its own length, so embedded zero bytes are copied along with everything else.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A fixed seed gives the same bytes on every run, so a failure can be repeated; each byte is the
// low 8 bits of one 32-bit engine output.
std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = std::uint8_t(rng());
    return v;
}

struct RoundTripCase {
    const char* name;
    std::vector<std::uint8_t> data;
};

std::vector<RoundTripCase> RoundTripCases() {
    std::vector<std::uint8_t> zeros(1000, 0);
    // The explicit length 10 keeps the embedded zero bytes; the constructor that takes only a C
    // string would stop at the first zero.
    std::vector<std::uint8_t> mixed = Bytes(std::string("a\0b\0\0c\r\n\x1A\xff", 10));
    std::vector<std::uint8_t> large;
    // 300000 short, highly repetitive lines give a few megabytes that compress well, which
    // LargeTextCompresses relies on.
    for (int i = 0; i < 300000; ++i) {
        const std::string line = "Line " + std::to_string(i) + ";value=" + std::to_string(i * 7 % 13) + "\r\n";
        large.insert(large.end(), line.begin(), line.end());
    }
    // LargeTextCompresses reads cases[7], so "large text" must stay eighth. The last case begins
    // with the same five bytes the container header starts with.
    return {
        {"empty", {}},
        {"one byte", {0x42}},
        {"one zero byte", {0x00}},
        {"text", Bytes("CellCountX=80\r\nCellCountY=60\r\n")},
        {"binary with zeros", mixed},
        {"all zeros", zeros},
        {"random 200k", RandomBytes(200000, 7)},
        {"large text", large},
        {"starts like a container", Bytes("SPIS\x1A plain text that merely starts like compressed data")},
    };
}

} // namespace

// Each case is packed under both default keys, and each packing is checked for its header size,
// its leading signature bytes and IsCompressed before it is expanded.
TEST(Container, BytesRoundTripWithBothKeys) {
    const TLockKeys keys;
    for (const auto& c : RoundTripCases()) {
        for (std::uint32_t key : {keys.Project, keys.Pattern}) {
            const std::vector<std::uint8_t> packed = CompressBytes(c.data, key);
            ASSERT_GE(packed.size(), kContainerHeaderSize) << c.name;
            EXPECT_EQ(0, std::memcmp(packed.data(), "SPIS\x1A", 5)) << c.name;
            EXPECT_TRUE(IsCompressed(packed)) << c.name;
            // The output starts with junk, so the equality below also proves that ExpandBytes
            // replaces its output rather than appending to it.
            std::vector<std::uint8_t> back{9, 9};
            const TExpandResult r = ExpandBytes(packed, key, back);
            ASSERT_TRUE(r.Ok) << c.name << ": " << r.Error;
            EXPECT_EQ(back, c.data) << c.name;
        }
    }
}

TEST(Container, TextRoundTripIsExact) {
    for (const auto& c : RoundTripCases()) {
        const std::string text(c.data.begin(), c.data.end());
        const std::string packed = CompressText(text, DefaultLockKeys().Project);
        EXPECT_TRUE(IsCompressed(packed)) << c.name;
        // The string starts non-empty for the same reason: a correct result can't be left-over
        // text.
        std::string back = "old";
        ASSERT_TRUE(ExpandText(packed, DefaultLockKeys().Project, back)) << c.name;
        EXPECT_EQ(back, text) << c.name;
    }
}

TEST(Container, LargeTextCompresses) {
    const auto cases = RoundTripCases();
    const auto& large = cases[7].data;
    // Key 1 is arbitrary; the packed size must be under a quarter of the input's size.
    EXPECT_LT(CompressBytes(large, 1).size(), large.size() / 4);
}

TEST(Container, KeysAreDistinctDefaults) {
    EXPECT_NE(DefaultLockKeys().Project, DefaultLockKeys().Pattern);
    // The project key of the defaults must be the same as the one a default-constructed TLockKeys
    // holds.
    EXPECT_EQ(DefaultLockKeys().Project, TLockKeys{}.Project);
}

TEST(Container, DataLockedWithOneKeyDoesNotExpandWithTheOther) {
    const TLockKeys keys;
    const std::string project = "[Mosaic]\r\nCellCountX=80\r\n";
    const std::string asPattern = CompressText(project, keys.Pattern);
    std::string out = "unchanged?";
    // Data packed with the pattern key is expanded with the project key. The test expects a
    // refusal with a message, and the output string emptied from its old contents.
    const TExpandResult r = ExpandText(asPattern, keys.Project, out);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Error.empty());
    EXPECT_TRUE(out.empty());

    const std::string asProject = CompressText(project, keys.Project);
    // The same refusal is expected in the other direction.
    EXPECT_FALSE(ExpandText(asProject, keys.Pattern, out).Ok);
    // Neighbouring key values are told apart as well.
    EXPECT_FALSE(ExpandText(CompressText(project, 1000), 1001, out).Ok);
}

// An empty input or one shorter than the signature is not compressed, and plain text with no
// signature is refused by ExpandBytes.
TEST(Container, PlainDataIsNotCompressed) {
    EXPECT_FALSE(IsCompressed(std::string_view("")));
    EXPECT_FALSE(IsCompressed(std::string_view("SPI")));
    EXPECT_FALSE(IsCompressed(std::string_view("[Mosaic]\r\n")));
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(ExpandBytes(Bytes("[Mosaic]\r\n"), 1, out).Ok);
}

TEST(Container, DamagedDataIsRefusedCleanly) {
    const std::uint32_t key = 12345;
    std::vector<std::uint8_t> text;
    // 5000 bytes of a repeating 13-character phrase, which keeps the body short but non-trivial.
    for (int i = 0; i < 5000; ++i) text.push_back(std::uint8_t("mosaic tiles "[i % 13]));
    const std::vector<std::uint8_t> good = CompressBytes(text, key);

    struct Damage {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> apply;
    };
    // Writes v little-endian, low byte first, into d[at] to d[at + 3].
    auto setU32 = [](std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    // The case names give the header layout the test assumes: a marker byte at offset 4, a method
    // byte at 5, a 32-bit stated size at 10 and a checksum byte at 14. Each stated-size case
    // writes a value that differs from the real 5000, including the extremes 0 and 0xFFFFFFFF.
    const std::vector<Damage> damages = {
        {"only the signature", [](auto& d) { d.resize(5); }},
        {"header cut", [](auto& d) { d.resize(kContainerHeaderSize - 1); }},
        {"no body", [](auto& d) { d.resize(kContainerHeaderSize); }},
        {"body cut in half", [](auto& d) { d.resize(kContainerHeaderSize + (d.size() - kContainerHeaderSize) / 2); }},
        {"last byte missing", [](auto& d) { d.pop_back(); }},
        {"trailing garbage", [](auto& d) { d.push_back(0); }},
        {"method changed", [](auto& d) { d[5] = 3; }},
        {"marker byte changed", [](auto& d) { d[4] = 0x1B; }},
        {"body byte flipped", [](auto& d) { d[kContainerHeaderSize + 5] ^= 0x55; }},
        {"checksum changed", [](auto& d) { d[14] ^= 1; }},
        {"stated size one less", [&](auto& d) { setU32(d, 10, std::uint32_t(text.size() - 1)); }},
        {"stated size one more", [&](auto& d) { setU32(d, 10, std::uint32_t(text.size() + 1)); }},
        {"stated size 400 MB", [&](auto& d) { setU32(d, 10, 400u << 20); }},
        {"stated size 4 GB", [&](auto& d) { setU32(d, 10, 0xFFFFFFFFu); }},
        {"stated size zero", [&](auto& d) { setU32(d, 10, 0); }},
    };
    for (const Damage& dmg : damages) {
        // Each damage works on a fresh copy of the good data, so the cases don't add up.
        std::vector<std::uint8_t> bad = good;
        dmg.apply(bad);
        // The output starts non-empty so the test can check that a failure clears it.
        std::vector<std::uint8_t> out{1, 2, 3};
        const TExpandResult r = ExpandBytes(bad, key, out);
        EXPECT_FALSE(r.Ok) << dmg.name;
        EXPECT_FALSE(r.Error.empty()) << dmg.name;
        EXPECT_TRUE(out.empty()) << dmg.name;
    }
}

TEST(Container, EveryTruncationIsRefused) {
    const std::vector<std::uint8_t> data = RandomBytes(3000, 3);
    const std::vector<std::uint8_t> packed = CompressBytes(data, 77);
    // Every prefix from zero bytes up to one byte short of the whole is refused; n never reaches
    // packed.size().
    for (std::size_t n = 0; n < packed.size(); ++n) {
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(ExpandBytes(std::span(packed.data(), n), 77, out).Ok) << n;
    }
}

TEST(Container, ExpansionStopsAtTheCap) {
    const std::vector<std::uint8_t> zeros(1 << 20, 0); // compresses to about a kilobyte
    const std::vector<std::uint8_t> packed = CompressBytes(zeros, 5);
    std::vector<std::uint8_t> out;
    // With a cap of 1000 bytes the 1 MiB of zeros must not expand, and the output is left empty.
    EXPECT_FALSE(ExpandBytes(packed, 5, out, 1000).Ok);
    EXPECT_TRUE(out.empty());
    // A cap equal to the exact size is allowed, so the cap is inclusive.
    EXPECT_TRUE(ExpandBytes(packed, 5, out, 1 << 20).Ok);
    EXPECT_EQ(out.size(), zeros.size());
}
