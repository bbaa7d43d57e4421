/*
 * Tests for pattern definition files. A tree of line groups, lines, pattern groups and patterns
 * (kinds 0 to 3) is encoded as a pre-order sequence of fixed-size records, and each pattern record
 * is followed by an image block whose size depends on the record's format. EncodePatternDefinition
 * and DecodePatternDefinition work on the plain sequence. SavePatternFile writes it compressed
 * behind a five-byte signature, and LoadPatternFile accepts either form. RichTree builds a tree
 * that uses every setting; the tests round-trip it, walk its bytes by block size, forge single
 * fields and cut the sequence, and they check that a refused read leaves the target untouched
 * while a truncated one keeps what came before the cut.
 */
#include "patterns/PatternDef.h"
#include "patterns/PatternEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <unistd.h>

using namespace tess;
namespace fs = std::filesystem;

namespace {

// One folder per process, shared by every test in this program and removed by the static cleanup
// object when the program exits.
fs::path TempDir() { return fs::temp_directory_path() / ("tess_patdef_" + std::to_string(::getpid())); }

// Removes this program's scratch folder when the tests end.
struct TempDirCleanup {
    ~TempDirCleanup() {
        // The error_code overload of remove_all is used so that a missing folder or a failed
        // removal does not throw during static destruction.
        std::error_code ec;
        fs::remove_all(TempDir(), ec);
    }
} cleanup;

fs::path TempFile(const std::string& name) {
    // The folder is created on every call, so whichever test needs a file first makes it.
    fs::create_directories(TempDir());
    return TempDir() / name;
}

std::vector<std::uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& p, const std::vector<std::uint8_t>& data) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

TPatternNode* Add(TPatternDefinition& d, TPatternNode* parent, int kind, const std::string& name) {
    // The new node is owned by its parent's Children, or by Roots when parent is null; the raw
    // pointer stays valid while that vector holds it. Add checks no kind rules, so tests can build
    // trees the editor would not allow.
    auto n = MakePatternNode(kind);
    n->Record.Name = name;
    n->Parent = parent;
    TPatternNode* raw = n.get();
    (parent ? parent->Children : d.Roots).push_back(std::move(n));
    return raw;
}

// A picture with a recognisable content at the given depth.
TFastDIB Picture(int w, int h, int bpp) {
    TFastDIB img(w, h, bpp);
    if (bpp == 1) img.SetBWPalette();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Indexes cycle through (x * 3 + y) mod 2^bpp, so every palette entry appears; for
            // example at 4 bits, x = 5 and y = 1 give 16 mod 16 = 0.
            if (bpp <= 8) img.SetIndex(y, x, (x * 3 + y) % (1 << bpp));
            else img.SetPixel(y, x, MakePixel(x * 5, y * 7, (x ^ y) & 255));
        }
    return img;
}

void SetImage(TPatternNode& n, const TFastDIB& img, double x, double y, double xe, double ye) {
    TPatternEditor e;
    // Reuse the editor's rules for filling a block from a picture.
    auto own = std::make_unique<TPatternNode>();
    // The editor only works on nodes inside its own Definition, so a copy goes in as its only root
    // and the results are copied back, leaving n's Parent and Children as they were.
    own->Record = n.Record;
    own->Image = n.Image;
    e.Definition.Roots.push_back(std::move(own));
    e.Select(e.Definition.Roots[0].get());
    e.SetOffset(TOffsetField::X, int(x));
    e.SetOffset(TOffsetField::Y, int(y));
    e.SetOffset(TOffsetField::XE, int(xe));
    e.SetOffset(TOffsetField::YE, int(ye));
    // A failing ASSERT here only returns from SetImage; the calling test goes on with the node
    // unchanged.
    ASSERT_TRUE(e.SetPatternImage(img).Ok);
    n.Record = e.Definition.Roots[0]->Record;
    n.Image = e.Definition.Roots[0]->Image;
}

// A tree with every node kind and every setting: groups used First, Middle and Last,
// random flags, repeat counts 0, 1, large and negative, names empty, 50 bytes and
// UTF-8, patterns without image, with a 1-bit image, and with 4/8/16/24/32-bit images.
TPatternDefinition RichTree() {
    TPatternDefinition d;
    d.MultiX = 3;
    d.MultiY = 2;
    d.StretchCellImages = true;
    TPatternNode* lg1 = Add(d, nullptr, pkLineGroup, "Top rows");
    lg1->Record.UseAs = uaFirst;
    lg1->Record.RepeatCount = 2;
    TPatternNode* l1 = Add(d, lg1, pkLine, "");
    TPatternNode* pg1 = Add(d, l1, pkPatternGroup, std::string(50, 'n'));
    pg1->Record.Random = 1;
    pg1->Record.UseAs = uaLast;
    pg1->Record.RepeatCount = 0;
    TPatternNode* p1 = Add(d, pg1, pkPattern, "no image");
    // A distinctive value shows that the Reserved field survives the round trip.
    p1->Record.Reserved = 0xDEADBEEF;
    TPatternNode* p2 = Add(d, pg1, pkPattern, "1 bit");
    SetImage(*p2, Picture(37, 21, 1), 10, 20, 190, 180);
    TPatternNode* lg2 = Add(d, nullptr, pkLineGroup, "Fläche");
    lg2->Record.Random = 1;
    lg2->Record.RepeatCount = -3;
    TPatternNode* l2 = Add(d, lg2, pkLine, "second line");
    l2->Record.RepeatCount = 1000000;
    Add(d, lg2, pkLine, "empty line");
    TPatternNode* pg2 = Add(d, l2, pkPatternGroup, "deep");
    pg2->Record.UseAs = uaFirst;
    int i = 0;
    // i runs from 0 to 4, giving pictures of 17x9, 21x10, 29x11, 37x12 and 45x13 with offsets that
    // differ per pattern.
    for (int bpp : {4, 8, 16, 24, 32}) {
        TPatternNode* p = Add(d, pg2, pkPattern, "depth " + std::to_string(bpp));
        SetImage(*p, Picture(13 + bpp, 9 + i, bpp), i, 2 * i, 200 - i, 199);
        ++i;
    }
    Add(d, nullptr, pkLineGroup, "Last rows")->Record.UseAs = uaLast;
    return d;
}

// Record fields are compared pair by pair, and each node of b must point to parentB, so decoding
// has to rebuild the Parent links at every depth.
void ExpectSameTree(const std::vector<std::unique_ptr<TPatternNode>>& a, const std::vector<std::unique_ptr<TPatternNode>>& b,
                    const TPatternNode* parentB) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->Record.Kind, b[i]->Record.Kind);
        EXPECT_EQ(a[i]->Record.Name, b[i]->Record.Name);
        EXPECT_EQ(a[i]->Record.Format, b[i]->Record.Format);
        EXPECT_EQ(a[i]->Record.RepeatCount, b[i]->Record.RepeatCount);
        EXPECT_EQ(a[i]->Record.UseAs, b[i]->Record.UseAs);
        EXPECT_EQ(a[i]->Record.Random, b[i]->Record.Random);
        EXPECT_EQ(a[i]->Record.BitsPerPixel, b[i]->Record.BitsPerPixel);
        EXPECT_EQ(a[i]->Record.Reserved, b[i]->Record.Reserved);
        // Image is compared as an optional: both empty or both holding equal blocks.
        EXPECT_EQ(a[i]->Image, b[i]->Image) << a[i]->Name();
        EXPECT_EQ(b[i]->Parent, parentB);
        ExpectSameTree(a[i]->Children, b[i]->Children, b[i].get());
    }
}

// Byte positions inside a plain sequence.
constexpr std::size_t kRec = kPatternRecordSize;

} // namespace

TEST(PatternFile, RoundTripKeepsEveryNodeKindAndSetting) {
    const TPatternDefinition d = RichTree();
    const fs::path file = TempFile("rich.mpd");
    std::string error;
    ASSERT_TRUE(SavePatternFile(file.string(), d, &error)) << error;
    const std::vector<std::uint8_t> onDisk = ReadAll(file);
    ASSERT_GE(onDisk.size(), 5u);
    // The saved file begins with the signature, so it was written in compressed form.
    EXPECT_EQ(0, std::memcmp(onDisk.data(), "SPIS\x1A", 5));

    TPatternDefinition back;
    const TPatternReadResult r = LoadPatternFile(file.string(), back);
    ASSERT_TRUE(r.Ok()) << r.Message;
    EXPECT_EQ(r.NodesRead, CountPatternNodes(d));
    EXPECT_EQ(back.MultiX, 3);
    EXPECT_EQ(back.MultiY, 2);
    EXPECT_TRUE(back.StretchCellImages);
    ExpectSameTree(d.Roots, back.Roots, nullptr);
    // Re-encoding the loaded tree gives the same bytes, which also covers fields that
    // ExpectSameTree does not list.
    EXPECT_EQ(EncodePatternDefinition(back), EncodePatternDefinition(d));

    // Images come back pixel for pixel at their depth.
    const auto nodes = PatternNodesInFileOrder(back);
    int checked = 0;
    for (const TPatternNode* n : nodes) {
        if (!HasPatternImage(*n)) continue;
        const TFastDIB img = DecodePatternImage(*n);
        // Picture is deterministic, so regenerating it at the decoded size and depth gives the
        // expected pixels.
        const TFastDIB expect = Picture(img.Width(), img.Height(), img.Bpp());
        EXPECT_TRUE(std::equal(img.Bits(), img.Bits() + img.Size(), expect.Bits())) << n->Name();
        ++checked;
    }
    // Six patterns have images: the 1-bit one and the five depths; "no image" is skipped.
    EXPECT_EQ(checked, 6);
}

TEST(PatternFile, PlainSequenceIsAccepted) {
    const TPatternDefinition d = RichTree();
    const fs::path file = TempFile("plain.mpd");
    // The uncompressed sequence is written with no signature.
    WriteAll(file, EncodePatternDefinition(d));
    TPatternDefinition back;
    ASSERT_TRUE(LoadPatternFile(file.string(), back).Ok());
    EXPECT_EQ(EncodePatternDefinition(back), EncodePatternDefinition(d));
}

TEST(PatternFile, NodesAreWrittenInPreOrder) {
    const TPatternDefinition d = RichTree();
    std::string kinds, names;
    for (const TPatternNode* n : PatternNodesInFileOrder(d)) kinds += char('0' + n->Kind());
    // Pre-order: each group is followed by its whole subtree before the next sibling, with "empty
    // line" (1) after the five deep patterns and "Last rows" (0) at the end.
    EXPECT_EQ(kinds, "01233012333331" "0");
    const std::vector<std::uint8_t> bytes = EncodePatternDefinition(d);
    // The kind byte of the first records, walked with the block sizes.
    std::size_t pos = 0;
    std::string read;
    while (pos < bytes.size()) {
        // Byte 0 of a record is the format and byte 1 is the kind. Only patterns are followed by a
        // block, even without an image: format 2 uses the large block, every other format the
        // 1-bit block.
        read += char('0' + bytes[pos + 1]);
        const bool pattern = bytes[pos + 1] == 3;
        const bool multi = bytes[pos] == 2;
        pos += kRec + (pattern ? (multi ? kPatternBlockMulti : kPatternBlock1Bit) : 0);
    }
    // The walk ends exactly at the last byte, so there is no padding or trailer.
    EXPECT_EQ(pos, bytes.size());
    EXPECT_EQ(read, kinds);
}

TEST(PatternFile, FiveNodesWithTwoOneBitPatternsHaveTheDocumentedSize) {
    TPatternDefinition d;
    TPatternNode* pg = Add(d, Add(d, Add(d, nullptr, pkLineGroup, "LG"), pkLine, "L"), pkPatternGroup, "PG");
    SetImage(*Add(d, pg, pkPattern, "P1"), Picture(600, 600, 1), 80, 80, 120, 120);
    Add(d, pg, pkPattern, "P2");
    // Five records of 71 bytes plus two 1-bit blocks of 46,044 bytes (a 44-byte header and 46,000
    // data bytes) give 92,443. P2 has no image but still gets a block.
    EXPECT_EQ(EncodePatternDefinition(d).size(), 5 * 71 + 2 * 46044u);
}

TEST(PatternFile, TwentyFourBitImageUsesTheLargeBlock) {
    TPatternDefinition d;
    TPatternNode* pg = Add(d, Add(d, Add(d, nullptr, pkLineGroup, "LG"), pkLine, "L"), pkPatternGroup, "PG");
    TPatternNode* p = Add(d, pg, pkPattern, "P");
    SetImage(*p, Picture(100, 100, 24), 0, 0, 199, 199);
    // Any depth other than 1 bit selects format 2.
    EXPECT_EQ(p->Record.Format, 2);
    EXPECT_EQ(p->Record.BitsPerPixel, 24u);
    // The stored data size is the pixel bytes plus the depth times 10,000,000: 100 rows of 300
    // bytes give 30,000, plus 24 × 10,000,000.
    EXPECT_EQ(p->Image->DataSize, 30000u + 240000000u);
    const std::vector<std::uint8_t> bytes = EncodePatternDefinition(d);
    // Four 71-byte records plus one format-2 block of 44 + 1,920,000 bytes.
    EXPECT_EQ(bytes.size(), 4 * 71 + 1920044u);
    // Record field "bits per pixel" and the block's data size as stored.
    const std::size_t rec = 3 * kRec;
    EXPECT_EQ(bytes[rec], 2);
    EXPECT_EQ(bytes[rec + 63], 24);
    std::uint32_t size;
    // The data size sits at block offset 40, after width (0), height (4) and the four offset
    // doubles (8 to 39).
    std::memcpy(&size, &bytes[rec + kRec + 40], 4);
    EXPECT_EQ(size, 240030000u);
}

TEST(PatternFile, MultiplicatorsAndStretchLiveInTheFirstRecord) {
    TPatternDefinition d;
    Add(d, Add(d, nullptr, pkLineGroup, "LG"), pkLine, "L");
    d.MultiX = 3;
    d.MultiY = 2;
    d.StretchCellImages = true;
    const std::vector<std::uint8_t> bytes = EncodePatternDefinition(d);
    std::uint32_t first, second;
    // The multiplicator field starts at byte 59 of a record; only the first record carries it, and
    // the second reads 0.
    std::memcpy(&first, &bytes[59], 4);
    std::memcpy(&second, &bytes[kRec + 59], 4);
    // 3 × 256 + 2 + 0x20000 = 131,842: X in the second byte, Y in the low byte, stretch as bit 17.
    EXPECT_EQ(first, 3u * 256 + 2 + 0x20000);
    EXPECT_EQ(second, 0u);
    TPatternDefinition back;
    ASSERT_TRUE(DecodePatternDefinition(bytes, back).Ok());
    EXPECT_EQ(back.MultiX, 3);
    EXPECT_EQ(back.MultiY, 2);
    EXPECT_TRUE(back.StretchCellImages);
}

TEST(PatternFile, MultiplicatorFieldTable) {
    struct Case {
        std::uint32_t field;
        int x, y;
        bool stretch;
    };
    // A zero byte decodes as 1, so 0 and 0x0101 both give 1 x 1; 0x20500 gives X = 5, Y = 1 and
    // stretch on; 0xFEFE gives 254 x 254.
    for (const Case c : {Case{0, 1, 1, false}, Case{0x0101, 1, 1, false}, Case{0x20000 + 0x0500, 5, 1, true},
                         Case{0xFE00 + 0xFE, 254, 254, false}}) {
        int x, y;
        bool s;
        DecodeMultiplicators(c.field, x, y, s);
        EXPECT_EQ(x, c.x) << c.field;
        EXPECT_EQ(y, c.y) << c.field;
        EXPECT_EQ(s, c.stretch) << c.field;
    }
    // Stored modulo 255 in one byte each.
    EXPECT_EQ(EncodeMultiplicators(256, 3, false), 1u * 256 + 3);
    EXPECT_EQ(EncodeMultiplicators(255, 1, false), 0u * 256 + 1);
}

TEST(PatternFile, NamesAreCutToFiftyBytes) {
    EXPECT_EQ(CutPatternName(std::string(60, 'a')), std::string(50, 'a'));
    EXPECT_EQ(CutPatternName("short"), "short");
    // A two-byte character straddling the limit is dropped whole.
    const std::string s = std::string(49, 'a') + "\xC3\xA4" + "bc";
    // 49 bytes plus the two-byte character would be 51, so the character is dropped along with the
    // "bc" after it.
    EXPECT_EQ(CutPatternName(s), std::string(49, 'a'));
    TPatternDefinition d;
    TPatternNode* n = Add(d, nullptr, pkLineGroup, std::string(60, 'x'));
    (void)n;
    TPatternDefinition back;
    // Encoding applies the same 50-byte cut, since the record holds a length byte and at most 50
    // name bytes.
    ASSERT_TRUE(DecodePatternDefinition(EncodePatternDefinition(d), back).Ok());
    EXPECT_EQ(back.Roots[0]->Name(), std::string(50, 'x'));
}

TEST(PatternFile, EmptyDefinitionIsAnEmptySequence) {
    TPatternDefinition d;
    // No roots means no records; decoding empty input succeeds and leaves the definition empty.
    EXPECT_TRUE(EncodePatternDefinition(d).empty());
    TPatternDefinition back;
    EXPECT_TRUE(DecodePatternDefinition({}, back).Ok());
    EXPECT_TRUE(back.Empty());
}

TEST(PatternFile, ForgedSequencesAreRefused) {
    const std::vector<std::uint8_t> good = EncodePatternDefinition(RichTree());
    // Offsets of the records in `good`: LG, L, PG, P(no image), P(1 bit), LG, L, PG, P4...
    const std::size_t lg = 0, line = kRec, pg = 2 * kRec, p1 = 3 * kRec;
    // P(no image) still has a 1-bit block, so P(1 bit) starts after that block.
    const std::size_t p2 = p1 + kRec + kPatternBlock1Bit;
    const std::size_t lg2 = p2 + kRec + kPatternBlock1Bit;
    // After lg2 come its line and pattern group, so the first deep pattern is three records
    // further on.
    const std::size_t p4 = lg2 + 3 * kRec; // the 4-bit pattern, format 2
    auto putU32 = [](std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) { std::memcpy(&d[at], &v, 4); };
    auto putD = [](std::vector<std::uint8_t>& d, std::size_t at, double v) { std::memcpy(&d[at], &v, 8); };
    struct Forgery {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> apply;
    };
    const std::vector<Forgery> forgeries = {
        {"kind 4", [&](auto& d) { d[line + 1] = 4; }},
        {"kind 255", [&](auto& d) { d[lg + 1] = 255; }},
        {"format 0", [&](auto& d) { d[pg] = 0; }},
        {"format 3", [&](auto& d) { d[lg] = 3; }},
        {"name length 51", [&](auto& d) { d[line + 8] = 51; }},
        {"line before any line group", [&](auto& d) { d[lg + 1] = 1; }},
        {"pattern directly under a line", [&](auto& d) { d[pg + 1] = 3; }},
        {"pattern group directly under a line group", [&](auto& d) { d[line + 1] = 2; }},
        {"1-bit image too large for its block", [&](auto& d) { putU32(d, p2 + kRec, 800); putU32(d, p2 + kRec + 4, 600); }},
        {"negative width", [&](auto& d) { putU32(d, p2 + kRec, 0xFFFFFFF0u); }},
        {"width without height", [&](auto& d) { putU32(d, p2 + kRec + 4, 0); }},
        {"huge height", [&](auto& d) { putU32(d, p2 + kRec + 4, 0x7FFFFFFF); }},
        {"offset NaN", [&](auto& d) { putD(d, p2 + kRec + 8, std::nan("")); }},
        {"offset infinite", [&](auto& d) { putD(d, p2 + kRec + 16, std::numeric_limits<double>::infinity()); }},
        {"offset 250", [&](auto& d) { putD(d, p2 + kRec + 24, 250); }},
        {"offset -1", [&](auto& d) { putD(d, p2 + kRec + 32, -1); }},
        {"format 1 with a format-2 size field", [&](auto& d) { putU32(d, p2 + kRec + 40, 10000000); }},
        {"format 2 with a 1-bit size field", [&](auto& d) { putU32(d, p4 + kRec + 40, 500); }},
        {"bits per pixel 7", [&](auto& d) { putU32(d, p4 + 63, 7); }},
        {"bits per pixel 0", [&](auto& d) { putU32(d, p4 + 63, 0); }},
        {"24-bit image larger than its block", [&](auto& d) {
             // At 32 bits a 1000 x 481 image needs 4,000 × 481 = 1,924,000 bytes, above the
             // 1,920,000 the large block holds.
             putU32(d, p4 + 63, 32);
             putU32(d, p4 + kRec, 1000);
             putU32(d, p4 + kRec + 4, 481);
         }},
    };
    for (const Forgery& f : forgeries) {
        // Each forgery changes its own copy of the good sequence, so exactly one field is wrong
        // per case.
        std::vector<std::uint8_t> bad = good;
        f.apply(bad);
        TPatternDefinition out;
        // The target already holds one node; a refusal must leave it as the only root, so decoding
        // may not replace the tree part way.
        Add(out, nullptr, pkLineGroup, "kept");
        const TPatternReadResult r = DecodePatternDefinition(bad, out);
        EXPECT_EQ(r.Status, TPatternReadStatus::Refused) << f.name;
        EXPECT_FALSE(r.Message.empty()) << f.name;
        ASSERT_EQ(out.Roots.size(), 1u) << f.name;
        EXPECT_EQ(out.Roots[0]->Name(), "kept") << f.name;
    }
}

TEST(PatternFile, TooManyNodesAreRefused) {
    TPatternDefinition d;
    // One root more than kMaxPatternNodes is refused; after pop_back the count is exactly the
    // limit and is accepted.
    for (std::size_t i = 0; i < kMaxPatternNodes + 1; ++i) Add(d, nullptr, pkLineGroup, "g");
    TPatternDefinition out;
    EXPECT_EQ(DecodePatternDefinition(EncodePatternDefinition(d), out).Status, TPatternReadStatus::Refused);
    d.Roots.pop_back();
    EXPECT_TRUE(DecodePatternDefinition(EncodePatternDefinition(d), out).Ok());
}

TEST(PatternFile, TruncatedSequenceKeepsTheNodesBeforeTheCut) {
    const std::vector<std::uint8_t> good = EncodePatternDefinition(RichTree());
    const std::size_t p1 = 3 * kRec, p2 = p1 + kRec + kPatternBlock1Bit;
    struct Cut {
        std::size_t at;
        std::size_t nodes;
    };
    // Cuts inside the first record keep 0 nodes and a cut inside the second keeps 1. A cut after
    // P(no image)'s record but inside its block keeps 3, because a pattern counts only with its
    // whole block. A cut 5 bytes into the next record keeps 4, and a cut at the last byte keeps
    // all but the last node.
    for (const Cut c : {Cut{1, 0}, Cut{kRec - 1, 0}, Cut{kRec + 10, 1}, Cut{p1 + kRec, 3}, Cut{p1 + kRec + 100, 3},
                        Cut{p2 + 5, 4}, Cut{good.size() - 1, CountPatternNodes(RichTree()) - 1}}) {
        TPatternDefinition out;
        const TPatternReadResult r = DecodePatternDefinition(std::span(good.data(), c.at), out);
        EXPECT_EQ(r.Status, TPatternReadStatus::Truncated) << c.at;
        EXPECT_FALSE(r.Message.empty()) << c.at;
        EXPECT_EQ(r.NodesRead, c.nodes) << c.at;
        EXPECT_EQ(CountPatternNodes(out), c.nodes) << c.at;
    }
}

TEST(PatternFile, DamagedOrForeignFilesAreRefusedAndLeftUnchanged) {
    const TPatternDefinition d = RichTree();
    const fs::path file = TempFile("damaged.mpd");
    ASSERT_TRUE(SavePatternFile(file.string(), d));
    std::vector<std::uint8_t> packed = ReadAll(file);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> flipped = packed;
    flipped[flipped.size() / 2] ^= 0x40;
    // The first third of the compressed file.
    std::vector<std::uint8_t> cut(packed.begin(), packed.begin() + std::ptrdiff_t(packed.size() / 3));
    const std::vector<std::uint8_t> plain = EncodePatternDefinition(d);
    // The correct plain sequence, but compressed with the project key, which LoadPatternFile
    // refuses.
    const std::vector<std::uint8_t> projectKey = CompressBytes(plain, DefaultLockKeys().Project);
    const std::vector<Case> cases = {{"body byte flipped", flipped},
                                     {"compressed data cut", cut},
                                     {"locked with the project key", projectKey},
                                     {"only a signature", {'S', 'P', 'I', 'S'}}};
    for (const Case& c : cases) {
        WriteAll(file, c.bytes);
        TPatternDefinition out;
        Add(out, nullptr, pkLineGroup, "kept");
        const TPatternReadResult r = LoadPatternFile(file.string(), out);
        EXPECT_EQ(r.Status, TPatternReadStatus::Refused) << c.name;
        EXPECT_FALSE(r.Message.empty()) << c.name;
        EXPECT_EQ(out.Roots.size(), 1u) << c.name;
        // Loading never writes to the file it reads.
        EXPECT_EQ(ReadAll(file), c.bytes) << c.name;
    }
    TPatternDefinition out;
    EXPECT_EQ(LoadPatternFile((file.parent_path() / "missing.mpd").string(), out).Status, TPatternReadStatus::Refused);
}

TEST(PatternFile, FailedSaveReportsAndLeavesNoFile) {
    std::string error;
    // A folder that does not exist; the failed save must not create it.
    const fs::path dir = TempFile("x").parent_path() / "no such folder";
    EXPECT_FALSE(SavePatternFile((dir / "a.mpd").string(), RichTree(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(dir));
}

TEST(PatternFile, SaveReplacesAnExistingFileWhole) {
    const fs::path file = TempFile("replace.mpd");
    // The old file is far larger than the new content, so a successful load shows that no old
    // bytes remain after the new ones.
    WriteAll(file, std::vector<std::uint8_t>(3000000, 7));
    ASSERT_TRUE(SavePatternFile(file.string(), RichTree()));
    TPatternDefinition back;
    EXPECT_TRUE(LoadPatternFile(file.string(), back).Ok());
    // No temporary files are left behind.
    int files = 0;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        if (e.path().filename().string().rfind("replace.mpd", 0) == 0) ++files;
    EXPECT_EQ(files, 1);
}

TEST(PatternImage, DecodingGivesTheStoredDepth) {
    TPatternDefinition d;
    TPatternNode* p = Add(d, nullptr, pkPattern, "p");
    EXPECT_FALSE(HasPatternImage(*p));
    // A pattern without an image decodes to an empty picture.
    EXPECT_TRUE(DecodePatternImage(*p).Empty());
    TFastDIB one = Picture(20, 10, 1);
    SetImage(*p, one, 0, 0, 199, 199);
    const TFastDIB back = DecodePatternImage(*p);
    EXPECT_EQ(back.Bpp(), 1);
    // The 1-bit decode always uses the standard palette: entry 0 black and entry 1 white.
    EXPECT_EQ(back.Palette[0], 0u);
    EXPECT_EQ(back.Palette[1], 0xFFFFFFu);
    const TFastDIB wide = DecodePatternImage24(*p);
    EXPECT_EQ(wide.Bpp(), 24);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(wide.GetPixel(y, x), one.GetIndex(y, x) ? 0xFFFFFFu : 0u);
}
