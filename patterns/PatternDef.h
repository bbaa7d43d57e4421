// Pattern definitions: the tree of line groups, lines, pattern groups and patterns that
// describes non-rectangular cell shapes, and its ".mpd" file.
//
// File layout (little-endian, no padding): every node as a 71-byte record in pre-order,
// each pattern record followed by its image block (44-byte header and a pixel area of
// 46,000 bytes for format 1 or 1,920,000 bytes for format 2). The whole sequence is
// stored compressed with the pattern lock key; plain sequences are accepted on reading.
#pragma once

#include "imaging/FastDIB.h"
#include "patterns/Container.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

enum TPatternKind : std::uint8_t { pkLineGroup = 0, pkLine = 1, pkPatternGroup = 2, pkPattern = 3 };
enum TPatternUseAs : std::uint8_t { uaFirst = 0, uaMiddle = 1, uaLast = 2 };

constexpr std::size_t kPatternRecordSize = 71;
constexpr std::size_t kPatternBlockHeaderSize = 44;
constexpr std::size_t kPatternArea1Bit = 46000;      // pixel area of a format-1 block
constexpr std::size_t kPatternAreaMulti = 1920000;   // pixel area of a format-2 block
constexpr std::size_t kPatternBlock1Bit = kPatternBlockHeaderSize + kPatternArea1Bit;
constexpr std::size_t kPatternBlockMulti = kPatternBlockHeaderSize + kPatternAreaMulti;
constexpr std::uint32_t kPatternBppFactor = 10000000; // format-2 data size = bytes + bpp x this
constexpr std::size_t kPatternNameMax = 50;
constexpr std::size_t kMaxPatternNodes = 10000;
constexpr std::uint32_t kPatternStretchFlag = 0x20000;

// The 71-byte node record, field by field.
struct TPatternRecord {
    std::uint8_t Format = 1;        // 1: no image or a 1-bit image; 2: 2 or more bits per pixel
    std::uint8_t Kind = pkLineGroup;
    std::int32_t RepeatCount = 1;
    std::uint8_t UseAs = uaMiddle;
    std::uint8_t Random = 0;
    std::string Name;               // at most 50 bytes
    std::uint32_t Multiplicators = 0; // first node only: (cols mod 255) << 8 | (rows mod 255) | stretch flag
    std::uint32_t BitsPerPixel = 0;   // format 2 only
    std::uint32_t Reserved = 0;       // carried through unchanged
    bool operator==(const TPatternRecord&) const = default;
};

// The image block that follows every pattern record.
struct TPatternImageBlock {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // Placement on a 0..200 scale across the image; a new pattern starts with the
    // editor's start values.
    double OffsetX = 80, OffsetY = 80, OffsetXE = 120, OffsetYE = 120;
    std::uint32_t DataSize = 0; // as stored: for format 2 it includes bpp x 10,000,000
    std::vector<std::uint8_t> Pixels; // stride x height bytes, rows bottom-up
    bool operator==(const TPatternImageBlock&) const = default;
};

struct TPatternNode {
    TPatternRecord Record;
    std::optional<TPatternImageBlock> Image; // present for patterns (kind 3)
    TPatternNode* Parent = nullptr;
    std::vector<std::unique_ptr<TPatternNode>> Children;

    int Kind() const { return Record.Kind; }
    const std::string& Name() const { return Record.Name; }
};

// The whole definition: the tree plus the settings kept in the first record.
struct TPatternDefinition {
    std::vector<std::unique_ptr<TPatternNode>> Roots;
    int MultiX = 1;        // multiplicator for columns
    int MultiY = 1;        // multiplicator for rows
    bool StretchCellImages = false;

    TPatternDefinition() = default;
    TPatternDefinition(TPatternDefinition&&) noexcept = default;
    TPatternDefinition& operator=(TPatternDefinition&&) noexcept = default;
    TPatternDefinition Clone() const;
    void Clear();
    bool Empty() const { return Roots.empty(); }
};

// A new node with the start values of its kind (repeat 1, Middle, not random, format 1,
// named after its kind; a pattern gets an empty image block).
std::unique_ptr<TPatternNode> MakePatternNode(int kind);
const char* PatternKindCaption(int kind); // "Line Group", "Line", "Pattern Group", "Pattern"

// Cuts a name to 50 bytes without splitting a UTF-8 sequence.
std::string CutPatternName(std::string_view name);

// The siblings list a node lives in (its parent's children or the top level).
std::vector<std::unique_ptr<TPatternNode>>& SiblingsOf(TPatternDefinition& def, const TPatternNode& node);
int IndexAmongSiblings(TPatternDefinition& def, const TPatternNode& node);

// Every node in file order (pre-order), as the layout engine addresses them.
std::vector<const TPatternNode*> PatternNodesInFileOrder(const TPatternDefinition& def);
std::size_t CountPatternNodes(const TPatternDefinition& def);

// Image of a pattern node.
int PatternImageBpp(const TPatternNode& node); // 0 without a pattern image
bool HasPatternImage(const TPatternNode& node);
// The stored image as a bitmap of the stored depth (1-bit: entry 0 black, entry 1 white;
// 4 and 8-bit: grey ramp). Empty when the node has no image.
TFastDIB DecodePatternImage(const TPatternNode& node);
// The stored image at 24 bits per pixel (empty without an image).
TFastDIB DecodePatternImage24(const TPatternNode& node);

// Multiplicator field of the first record.
std::uint32_t EncodeMultiplicators(int multiX, int multiY, bool stretch);
void DecodeMultiplicators(std::uint32_t field, int& multiX, int& multiY, bool& stretch);

// Plain byte sequence of a definition, before compression.
std::vector<std::uint8_t> EncodePatternDefinition(const TPatternDefinition& def);

enum class TPatternReadStatus { Ok, Truncated, Refused };

struct TPatternReadResult {
    TPatternReadStatus Status = TPatternReadStatus::Refused;
    std::string Message;      // empty when Ok
    std::size_t NodesRead = 0;
    bool Ok() const { return Status == TPatternReadStatus::Ok; }
    // Ok or Truncated: the definition holds what was read.
    bool Usable() const { return Status != TPatternReadStatus::Refused; }
};

// Reads a plain sequence. On Ok or Truncated `out` receives the nodes read (a truncated
// sequence keeps every complete node before the cut); on Refused `out` is left as it was.
TPatternReadResult DecodePatternDefinition(std::span<const std::uint8_t> data, TPatternDefinition& out);

// File forms. Saving writes a temporary file next to the target and renames it, so a
// failed save leaves an existing file as it was. Loading never writes.
bool SavePatternFile(const std::string& path, const TPatternDefinition& def, std::string* error = nullptr,
                     std::uint32_t key = DefaultLockKeys().Pattern);
TPatternReadResult LoadPatternFile(const std::string& path, TPatternDefinition& out,
                                   std::uint32_t key = DefaultLockKeys().Pattern);

} // namespace tess
