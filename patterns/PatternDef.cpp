/*
 * Holds the pattern definition tree and converts it to and from the flat record stream of the
 * file. Encoding walks the tree in pre-order and writes each node's record, plus an image block
 * for patterns, with the definition-wide multiplicators stored only in the first record. Decoding
 * reverses this, rebuilding parents from node kinds and checking each record before it is kept, so
 * a refused stream leaves the caller's definition untouched. The editor-facing helpers find
 * siblings, count nodes and turn stored pixel blocks into bitmaps.
 */
#include "patterns/PatternDef.h"

#include "base/AtomicFile.h"
#include "base/ReadFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tess {

namespace {

// Little-endian regardless of the host: the low byte goes first.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 24));
}

// The double's raw bits go out as two little-endian halves, low half first; GetDouble reassembles
// them in the same order.
void PutDouble(std::vector<std::uint8_t>& out, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    PutU32(out, std::uint32_t(bits));
    PutU32(out, std::uint32_t(bits >> 32));
}

std::uint32_t GetU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

double GetDouble(const std::uint8_t* p) {
    const std::uint64_t bits = std::uint64_t(GetU32(p)) | std::uint64_t(GetU32(p + 4)) << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

bool ValidBpp(std::uint32_t bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// Rows are padded to whole 4-byte words: 10 pixels at 1 bpp give (10 + 31) / 32 = 1 word, 4 bytes;
// 100 pixels at 24 bpp give 2431 / 32 = 75 words, 300 bytes.
std::int64_t StrideOf(std::int64_t width, std::int64_t bpp) { return ((width * bpp + 31) / 32) * 4; }

// Nodes own their children through unique_ptr, so copying means rebuilding each child and pointing
// its Parent at the new copy rather than the source node.
std::unique_ptr<TPatternNode> CloneNode(const TPatternNode& src, TPatternNode* parent) {
    auto n = std::make_unique<TPatternNode>();
    n->Record = src.Record;
    n->Image = src.Image;
    n->Parent = parent;
    for (const auto& c : src.Children) n->Children.push_back(CloneNode(*c, n.get()));
    return n;
}

void CollectPreOrder(const std::vector<std::unique_ptr<TPatternNode>>& list, std::vector<const TPatternNode*>& out) {
    for (const auto& n : list) {
        out.push_back(n.get());
        CollectPreOrder(n->Children, out);
    }
}

// Layout of the 71 bytes: format, kind, four-byte repeat count, use-as, random, name length, 50
// name bytes zero-padded, then multiplicators, bits per pixel and reserved at 59, 63 and 67.
void WriteRecord(std::vector<std::uint8_t>& out, const TPatternRecord& r, std::uint32_t multiplicators) {
    out.push_back(r.Format);
    out.push_back(r.Kind);
    PutU32(out, std::uint32_t(r.RepeatCount));
    out.push_back(r.UseAs);
    out.push_back(r.Random);
    const std::string name = CutPatternName(r.Name);
    out.push_back(std::uint8_t(name.size()));
    const std::size_t at = out.size();
    out.resize(at + kPatternNameMax, 0);
    std::memcpy(out.data() + at, name.data(), name.size());
    PutU32(out, multiplicators);
    PutU32(out, r.BitsPerPixel);
    PutU32(out, r.Reserved);
}

// The pixel area is always written at full size for the format; pixels beyond it are cut and a
// shorter image is zero-filled.
void WriteBlock(std::vector<std::uint8_t>& out, const TPatternImageBlock& b, std::uint8_t format) {
    PutU32(out, std::uint32_t(b.Width));
    PutU32(out, std::uint32_t(b.Height));
    PutDouble(out, b.OffsetX);
    PutDouble(out, b.OffsetY);
    PutDouble(out, b.OffsetXE);
    PutDouble(out, b.OffsetYE);
    PutU32(out, b.DataSize);
    const std::size_t area = format >= 2 ? kPatternAreaMulti : kPatternArea1Bit;
    const std::size_t at = out.size();
    out.resize(at + area, 0);
    if (!b.Pixels.empty()) std::memcpy(out.data() + at, b.Pixels.data(), std::min(area, b.Pixels.size()));
}

// Node numbers in the message are 1-based, in file order.
TPatternReadResult Refuse(std::size_t nodeNumber, const std::string& why) {
    TPatternReadResult r;
    r.Status = TPatternReadStatus::Refused;
    r.Message = "Not a valid pattern definition: node " + std::to_string(nodeNumber) + " " + why;
    return r;
}

} // namespace

// Settings and the whole tree are copied deeply; the copy shares no node with this definition.
TPatternDefinition TPatternDefinition::Clone() const {
    TPatternDefinition d;
    d.MultiX = MultiX;
    d.MultiY = MultiY;
    d.StretchCellImages = StretchCellImages;
    for (const auto& r : Roots) d.Roots.push_back(CloneNode(*r, nullptr));
    return d;
}

void TPatternDefinition::Clear() {
    Roots.clear();
    MultiX = 1;
    MultiY = 1;
    StretchCellImages = false;
}

const char* PatternKindCaption(int kind) {
    switch (kind) {
    case pkLineGroup: return "Line Group";
    case pkLine: return "Line";
    case pkPatternGroup: return "Pattern Group";
    case pkPattern: return "Pattern";
    default: return "";
    }
}

std::unique_ptr<TPatternNode> MakePatternNode(int kind) {
    auto n = std::make_unique<TPatternNode>();
    n->Record.Kind = std::uint8_t(kind);
    n->Record.Name = PatternKindCaption(kind);
    if (kind == pkPattern) n->Image.emplace();
    return n;
}

// Example: if byte 50 is the second byte of a two-byte character, n steps back to 49, so that
// character is left out whole and 49 bytes remain.
std::string CutPatternName(std::string_view name) {
    if (name.size() <= kPatternNameMax) return std::string(name);
    std::size_t n = kPatternNameMax;
    // Step back over continuation bytes so a multi-byte character is not split.
    while (n > 0 && (std::uint8_t(name[n]) & 0xC0) == 0x80) --n;
    return std::string(name.substr(0, n));
}

std::vector<std::unique_ptr<TPatternNode>>& SiblingsOf(TPatternDefinition& def, const TPatternNode& node) {
    return node.Parent ? node.Parent->Children : def.Roots;
}

int IndexAmongSiblings(TPatternDefinition& def, const TPatternNode& node) {
    const auto& list = SiblingsOf(def, node);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &node) return int(i);
    return -1;
}

std::vector<const TPatternNode*> PatternNodesInFileOrder(const TPatternDefinition& def) {
    std::vector<const TPatternNode*> out;
    CollectPreOrder(def.Roots, out);
    return out;
}

std::size_t CountPatternNodes(const TPatternDefinition& def) { return PatternNodesInFileOrder(def).size(); }

int PatternImageBpp(const TPatternNode& node) {
    if (!HasPatternImage(node)) return 0;
    // Format 1 always means one bit per pixel; BitsPerPixel is only consulted for format 2.
    return node.Record.Format >= 2 ? int(node.Record.BitsPerPixel) : 1;
}

bool HasPatternImage(const TPatternNode& node) {
    return node.Record.Kind == pkPattern && node.Image && node.Image->Width > 0 && node.Image->Height > 0;
}

TFastDIB DecodePatternImage(const TPatternNode& node) {
    const int bpp = PatternImageBpp(node);
    if (bpp == 0 || !ValidBpp(std::uint32_t(bpp))) return {};
    const TPatternImageBlock& b = *node.Image;
    // The stored pixels must cover a full padded bitmap; a shorter vector gives an empty result
    // instead of reading past it.
    const std::int64_t need = StrideOf(b.Width, bpp) * b.Height;
    if (need > std::int64_t(b.Pixels.size())) return {};
    TFastDIB img(b.Width, b.Height, bpp);
    if (bpp == 1) img.SetBWPalette();
    std::memcpy(img.Bits(), b.Pixels.data(), img.Size());
    return img;
}

TFastDIB DecodePatternImage24(const TPatternNode& node) {
    TFastDIB src = DecodePatternImage(node);
    if (src.Empty() || src.Bpp() == 24) return src;
    TFastDIB out(src.Width(), src.Height(), 24);
    for (int row = 0; row < src.Height(); ++row)
        for (int col = 0; col < src.Width(); ++col) out.SetPixel(row, col, src.GetPixel(row, col));
    return out;
}

// Each factor is reduced modulo 255 into one byte: 50 columns, 40 rows and stretch give 50 * 256 +
// 40 + 0x20000 = 143912. A factor below 1 is raised to 1 first.
std::uint32_t EncodeMultiplicators(int multiX, int multiY, bool stretch) {
    const std::uint32_t x = std::uint32_t(std::max(1, multiX)) % 255u;
    const std::uint32_t y = std::uint32_t(std::max(1, multiY)) % 255u;
    return x * 256u + y + (stretch ? kPatternStretchFlag : 0u);
}

// Inverse of EncodeMultiplicators: 143912 gives (143912 >> 8) & 0xFF = 50 and 143912 & 0xFF = 40,
// with the stretch bit set. A zero byte reads back as 1.
void DecodeMultiplicators(std::uint32_t field, int& multiX, int& multiY, bool& stretch) {
    multiX = int((field >> 8) & 0xFF);
    multiY = int(field & 0xFF);
    if (multiX < 1) multiX = 1;
    if (multiY < 1) multiY = 1;
    stretch = (field & kPatternStretchFlag) != 0;
}

std::vector<std::uint8_t> EncodePatternDefinition(const TPatternDefinition& def) {
    std::vector<std::uint8_t> out;
    const std::vector<const TPatternNode*> nodes = PatternNodesInFileOrder(def);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TPatternNode& n = *nodes[i];
        // Only the first node in file order carries the definition-wide settings; every other
        // record stores 0 there.
        const std::uint32_t multi = i == 0 ? EncodeMultiplicators(def.MultiX, def.MultiY, def.StretchCellImages) : 0;
        WriteRecord(out, n.Record, multi);
        if (n.Record.Kind == pkPattern) {
            // A pattern without an image still needs a block in the stream, so a default block
            // (zero size, start offsets) is written.
            static const TPatternImageBlock kEmpty{};
            WriteBlock(out, n.Image ? *n.Image : kEmpty, n.Record.Format);
        }
    }
    return out;
}

TPatternReadResult DecodePatternDefinition(std::span<const std::uint8_t> data, TPatternDefinition& out) {
    TPatternDefinition def;
    // The open path: the last node read at each level since a node of a lower level.
    TPatternNode* open[4] = {nullptr, nullptr, nullptr, nullptr};
    std::size_t pos = 0;
    std::size_t count = 0;
    bool truncated = false;

    while (pos < data.size()) {
        const std::size_t number = count + 1;
        // A short remainder is not refused: reading stops and the complete nodes before it are
        // kept.
        if (data.size() - pos < kPatternRecordSize) {
            truncated = true;
            break;
        }
        const std::uint8_t* p = data.data() + pos;
        // The limit is checked only after the size test, so a stream cut inside node 10,001
        // reports Truncated rather than Refused.
        if (count >= kMaxPatternNodes)
            return Refuse(number, "is beyond the limit of " + std::to_string(kMaxPatternNodes) + " nodes");
        TPatternRecord r;
        r.Format = p[0];
        r.Kind = p[1];
        r.RepeatCount = std::int32_t(GetU32(p + 2));
        r.UseAs = p[6];
        r.Random = p[7];
        const std::size_t nameLen = p[8];
        r.Multiplicators = GetU32(p + 59);
        r.BitsPerPixel = GetU32(p + 63);
        r.Reserved = GetU32(p + 67);
        if (r.Format != 1 && r.Format != 2) return Refuse(number, "has the unknown format " + std::to_string(r.Format));
        if (r.Kind > pkPattern) return Refuse(number, "has the unknown kind " + std::to_string(r.Kind));
        if (nameLen > kPatternNameMax) return Refuse(number, "has a name longer than 50 characters");
        r.Name.assign(reinterpret_cast<const char*>(p + 9), nameLen);
        TPatternNode* parent = r.Kind == 0 ? nullptr : open[r.Kind - 1];
        if (r.Kind > 0 && !parent)
            return Refuse(number, std::string("is a ") + PatternKindCaption(r.Kind) + " outside a " +
                                      PatternKindCaption(r.Kind - 1));

        std::size_t next = pos + kPatternRecordSize;
        std::optional<TPatternImageBlock> block;
        if (r.Kind == pkPattern) {
            const std::size_t blockSize = r.Format == 2 ? kPatternBlockMulti : kPatternBlock1Bit;
            const std::size_t area = blockSize - kPatternBlockHeaderSize;
            if (data.size() - next < blockSize) {
                truncated = true;
                break;
            }
            const std::uint8_t* b = data.data() + next;
            TPatternImageBlock img;
            img.Width = std::int32_t(GetU32(b));
            img.Height = std::int32_t(GetU32(b + 4));
            img.OffsetX = GetDouble(b + 8);
            img.OffsetY = GetDouble(b + 16);
            img.OffsetXE = GetDouble(b + 24);
            img.OffsetYE = GetDouble(b + 32);
            img.DataSize = GetU32(b + 40);
            for (double o : {img.OffsetX, img.OffsetY, img.OffsetXE, img.OffsetYE})
                if (!std::isfinite(o) || o < 0 || o > 200) return Refuse(number, "has an offset outside 0 to 200");
            // A data size above 9,999,999 means bpp x 10,000,000 was added, which only format 2
            // does; e.g. 1,000 bytes at 8 bpp store 80,001,000.
            const bool multi = img.DataSize > kPatternBppFactor - 1;
            if (multi != (r.Format == 2))
                return Refuse(number, "has an image size field that does not match its format");
            // A zero width with a zero height means a pattern with no image; one zero side alone
            // is refused.
            if (img.Width < 0 || img.Height < 0 || (img.Width == 0) != (img.Height == 0))
                return Refuse(number, "has an impossible image size");
            if (img.Width > 0) {
                const std::uint32_t bpp = r.Format == 2 ? r.BitsPerPixel : 1;
                if (!ValidBpp(bpp)) return Refuse(number, "has an unsupported bits per pixel " + std::to_string(bpp));
                const std::int64_t bytes = StrideOf(img.Width, bpp) * std::int64_t(img.Height);
                // StrideOf works in 64 bits, so a large width times height cannot wrap before this
                // comparison.
                if (bytes > std::int64_t(area)) return Refuse(number, "has an image larger than its block");
                img.Pixels.assign(b + kPatternBlockHeaderSize, b + kPatternBlockHeaderSize + bytes);
            }
            block = std::move(img);
            next += blockSize;
        }

        auto node = std::make_unique<TPatternNode>();
        node->Record = std::move(r);
        node->Image = std::move(block);
        node->Parent = parent;
        TPatternNode* raw = node.get();
        (parent ? parent->Children : def.Roots).push_back(std::move(node));
        // Clearing deeper levels stops a later node attaching to one opened before a shallower
        // node: after line group, line, line group, a pattern group is refused because open[1] was
        // reset.
        open[raw->Record.Kind] = raw;
        for (int k = raw->Record.Kind + 1; k < 4; ++k) open[k] = nullptr;
        if (count == 0) DecodeMultiplicators(raw->Record.Multiplicators, def.MultiX, def.MultiY, def.StretchCellImages);
        ++count;
        pos = next;
    }

    TPatternReadResult result;
    result.NodesRead = count;
    if (truncated) {
        result.Status = TPatternReadStatus::Truncated;
        result.Message = "The pattern definition is incomplete: it ends inside node " + std::to_string(count + 1) +
                         "; the " + std::to_string(count) + " nodes before it were read";
    } else {
        result.Status = TPatternReadStatus::Ok;
    }
    // Reached only without refusal, so a refused stream never replaces out; a truncated one does.
    out = std::move(def);
    return result;
}

bool SavePatternFile(const std::string& path, const TPatternDefinition& def, std::string* error, std::uint32_t key) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::vector<std::uint8_t> bytes;
    try {
        // Compression errors come back as exceptions and are turned into the returned message.
        bytes = CompressBytes(EncodePatternDefinition(def), key);
    } catch (const std::exception& e) {
        return fail(std::string("cannot compress the pattern definition: ") + e.what());
    }
    std::string why;
    if (!WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &why))
        return fail("cannot write " + path + ": " + why);
    return true;
}

TPatternReadResult LoadPatternFile(const std::string& path, TPatternDefinition& out, std::uint32_t key) {
    TPatternReadResult r;
    r.Status = TPatternReadStatus::Refused;
    const TFileText file = ReadWholeFile(path, kMaxExpandedBytes);
    if (file.TooLarge) {
        r.Message = "The pattern definition " + path + " is too large";
        return r;
    }
    if (!file) {
        r.Message = "Cannot read the pattern definition " + path + ": " + file.Error;
        return r;
    }
    const std::vector<std::uint8_t> raw(file.Text.begin(), file.Text.end());
    // Plain streams are decoded as they are.
    if (!IsCompressed(raw)) return DecodePatternDefinition(raw, out);
    std::vector<std::uint8_t> plain;
    const TExpandResult x = ExpandBytes(raw, key, plain);
    if (!x) {
        r.Message = "Cannot expand the pattern definition " + path + ": " + x.Error;
        return r;
    }
    return DecodePatternDefinition(plain, out);
}

} // namespace tess
