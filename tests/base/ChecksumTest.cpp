/*
 * Checks TChecksum as a streaming 32-bit hash. Update on consecutive pieces followed by Value must
 * equal Of over the whole buffer. Flipping any single bit, or dropping the last byte, must change
 * the result.
 */
#include "base/Checksum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using tess::TChecksum;

namespace {

std::vector<std::uint8_t> Bytes(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    std::uint32_t x = 12345;
    // Fixed pseudo-random bytes: each step is a linear congruential update, and the byte is the
    // top 8 bits of the 32-bit state, so every run hashes the same data.
    for (auto& v : b) v = std::uint8_t((x = x * 1103515245u + 12345u) >> 24);
    return b;
}

} // namespace

TEST(Checksum, PiecesGiveTheChecksumOfTheWhole) {
    // Sizes around the hash's internal block and stripe lengths, cut at awkward places.
    for (std::size_t n : {0u, 1u, 3u, 16u, 17u, 128u, 129u, 240u, 241u, 1024u, 1025u, 70000u}) {
        const auto b = Bytes(n);
        for (std::size_t cut : {std::size_t(0), n / 3, n / 2, n > 0 ? n - 1 : 0}) {
            TChecksum c;
            c.Update(b.data(), cut);
            // After the first piece of cut bytes, the rest arrives 7 bytes at a time. For n = 17
            // and cut = 5 that gives pieces of 5, 7 and 5.
            for (std::size_t i = cut; i < n; i += 7) c.Update(b.data() + i, std::min<std::size_t>(7, n - i));
            EXPECT_EQ(c.Value(), TChecksum::Of(b.data(), n)) << n << " cut at " << cut;
        }
    }
}

TEST(Checksum, AnyChangedBitChangesIt) {
    auto b = Bytes(5000);
    const std::uint32_t original = TChecksum::Of(b.data(), b.size());
    for (std::size_t at : {std::size_t(0), std::size_t(2499), b.size() - 1}) {
        for (int bit = 0; bit < 8; ++bit) {
            b[at] ^= std::uint8_t(1 << bit);
            EXPECT_NE(TChecksum::Of(b.data(), b.size()), original) << at << ":" << bit;
            // Flipping the bit back restores the buffer, so each check differs from the original
            // by one bit only.
            b[at] ^= std::uint8_t(1 << bit);
        }
    }
    EXPECT_NE(TChecksum::Of(b.data(), b.size() - 1), original);
}
