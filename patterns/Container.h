// The compressed container used by project, grid, undo and pattern files.
//
// Layout of compressed data (all numbers little-endian), 21 header bytes then the body:
//   0  4  "SPIS"
//   4  1  0x1A
//   5  1  method code (always 4: zlib deflate)
//   6  4  lock tag, derived from the lock key
//  10  4  size of the expanded data
//  14  4  CRC-32 of the expanded data
//  18  3  zero
//  21     zlib stream of the data
//
// The lock key does not encrypt anything; it keeps one kind of file from being read as
// another (a project cannot be opened as a pattern definition and the reverse).
// Expansion never trusts the stored size for an allocation and stops at a cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// The program's two lock keys, kept together as settings with fixed defaults.
struct TLockKeys {
    // Project files, grid files and undo cell-usage files.
    std::uint32_t Project = 0x51A7C3E5u;
    // Pattern definition files.
    std::uint32_t Pattern = 0x2D94B06Fu;
};

// The keys the program uses unless a setting replaces them.
const TLockKeys& DefaultLockKeys();

constexpr std::size_t kContainerHeaderSize = 21;
constexpr std::uint8_t kContainerMethod = 4;
// Largest expansion accepted by default: far above any real project or pattern file.
constexpr std::size_t kMaxExpandedBytes = std::size_t(512) * 1024 * 1024;

// True when the data starts with "SPIS" (how readers tell compressed from plain data).
bool IsCompressed(std::span<const std::uint8_t> data);
bool IsCompressed(std::string_view data);

// Compress a byte sequence. Throws std::runtime_error when the compressor fails
// (which only happens when memory runs out).
std::vector<std::uint8_t> CompressBytes(std::span<const std::uint8_t> data, std::uint32_t key);

// Compress a text; when compression fails the text itself is returned, so the caller
// stores plain text.
std::string CompressText(std::string_view text, std::uint32_t key);

// Outcome of an expansion: Ok, or a readable reason.
struct TExpandResult {
    bool Ok = false;
    std::string Error;
    explicit operator bool() const { return Ok; }
};

// Expand data made by CompressBytes/CompressText with the same key. Damaged data, data
// locked with another key, or data expanding beyond maxBytes give an error and leave
// `out` empty.
TExpandResult ExpandBytes(std::span<const std::uint8_t> data, std::uint32_t key, std::vector<std::uint8_t>& out,
                          std::size_t maxBytes = kMaxExpandedBytes);
TExpandResult ExpandText(std::string_view data, std::uint32_t key, std::string& out,
                         std::size_t maxBytes = kMaxExpandedBytes);

} // namespace tess
