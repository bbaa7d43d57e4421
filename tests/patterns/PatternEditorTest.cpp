/*
 * Tests for TPatternEditor, which owns a pattern Definition tree and a selected node. Its add,
 * delete, rename, use-as, drop, offset and image calls act relative to the selection under the
 * rules the tests check. Menu() reports which entries the selection enables, and a call for an
 * entry that is not enabled returns nullptr or false and leaves the tree alone. Save, Load and New
 * manage the save and result file names along with the tree, and a refused Load leaves the editor
 * as it was. Fixture builds one fixed tree through the editor's own add calls, so every test
 * starts from the same shape.
 */
#include "patterns/PatternEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tess;
namespace fs = std::filesystem;

namespace {

// One folder per process, removed by the static cleanup object below when the program exits.
fs::path TempDir() { return fs::temp_directory_path() / ("tess_pated_" + std::to_string(::getpid())); }

// Removes this program's scratch folder when the tests end.
struct TempDirCleanup {
    ~TempDirCleanup() {
        std::error_code ec;
        fs::remove_all(TempDir(), ec);
    }
} cleanup;

fs::path TempFile(const std::string& name) {
    fs::create_directories(TempDir());
    return TempDir() / name;
}

std::string Names(const std::vector<std::unique_ptr<TPatternNode>>& list) {
    std::string s;
    // Comma-joined child names, for example "A,B", so one string shows both order and membership.
    for (const auto& n : list) s += (s.empty() ? "" : ",") + n->Name();
    return s;
}

// LG "G1" { L "L1" { PG "A" { P "a1", P "a2" }, PG "B" { P "b1" } }, L "L2" }, LG "G2"
struct Fixture {
    TPatternEditor e;
    TPatternNode *g1, *l1, *pa, *a1, *a2, *pb, *b1, *l2, *g2;
    // Each add selects the new node, so the next add of a lower kind goes beneath it. With a node
    // selected, adding its own kind makes a sibling: with pa selected, AddPatternGroup puts B
    // under L1.
    Fixture() {
        g1 = e.AddLineGroup();
        e.Rename(*g1, "G1");
        l1 = e.AddLine();
        e.Rename(*l1, "L1");
        pa = e.AddPatternGroup();
        e.Rename(*pa, "A");
        a1 = e.AddPattern();
        e.Rename(*a1, "a1");
        a2 = e.AddPattern();
        e.Rename(*a2, "a2");
        e.Select(pa);
        pb = e.AddPatternGroup();
        e.Rename(*pb, "B");
        b1 = e.AddPattern();
        e.Rename(*b1, "b1");
        e.Select(l1);
        l2 = e.AddLine();
        e.Rename(*l2, "L2");
        e.Select(nullptr);
        g2 = e.AddLineGroup();
        e.Rename(*g2, "G2");
    }
};

TFastDIB OneBit(int w, int h) {
    TFastDIB img(w, h, 1);
    // Only the palette is set; the pixels keep whatever the constructor gave them.
    img.SetBWPalette();
    return img;
}

} // namespace

TEST(PatternEditor, AddBuildsTheTreeWhereTheMenuSays) {
    Fixture f;
    EXPECT_EQ(Names(f.e.Definition.Roots), "G1,G2");
    EXPECT_EQ(Names(f.g1->Children), "L1,L2");
    EXPECT_EQ(Names(f.l1->Children), "A,B");
    EXPECT_EQ(Names(f.pa->Children), "a1,a2");
    EXPECT_EQ(Names(f.pb->Children), "b1");
    EXPECT_EQ(f.a2->Parent, f.pa);
    EXPECT_EQ(f.l2->Parent, f.g1);
    EXPECT_EQ(f.e.Selected(), f.g2); // a new node is selected
}

TEST(PatternEditor, NewNodesHaveTheirStartValues) {
    TPatternEditor e;
    const TPatternNode* g = e.AddLineGroup();
    const TPatternNode* l = e.AddLine();
    const TPatternNode* pg = e.AddPatternGroup();
    const TPatternNode* p = e.AddPattern();
    // Indexed by kind, 0 to 3.
    const char* captions[] = {"Line Group", "Line", "Pattern Group", "Pattern"};
    int kind = 0;
    for (const TPatternNode* n : {g, l, pg, p}) {
        EXPECT_EQ(n->Kind(), kind);
        EXPECT_EQ(n->Name(), captions[kind]);
        EXPECT_EQ(n->Record.RepeatCount, 1);
        EXPECT_EQ(n->Record.UseAs, uaMiddle);
        EXPECT_EQ(n->Record.Random, 0);
        EXPECT_EQ(n->Record.Format, 1);
        // Only patterns carry an image block.
        EXPECT_EQ(n->Image.has_value(), kind == pkPattern);
        ++kind;
    }
    // A new pattern has an image block but no image in it.
    EXPECT_FALSE(HasPatternImage(*p));
}

TEST(PatternEditor, MenuEntriesFollowTheSelection) {
    Fixture f;
    struct Case {
        TPatternNode* selected;
        TPatternMenu menu;
    };
    // Each selection enables adding its own kind and the next kind down, plus delete in the last
    // flag; with nothing selected only a line group can be added.
    const Case cases[] = {
        {nullptr, {true, false, false, false, false}},
        {f.g1, {true, true, false, false, true}},
        {f.l1, {false, true, true, false, true}},
        {f.pa, {false, false, true, true, true}},
        {f.a1, {false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        f.e.Select(c.selected);
        EXPECT_EQ(f.e.Menu(), c.menu) << (c.selected ? c.selected->Name() : "none");
    }
    // Entries that are not enabled do nothing.
    f.e.Select(f.a1);
    EXPECT_EQ(f.e.AddLine(), nullptr);
    EXPECT_EQ(f.e.AddLineGroup(), nullptr);
    f.e.Select(nullptr);
    EXPECT_EQ(f.e.AddPattern(), nullptr);
    EXPECT_FALSE(f.e.Delete());
    // All nine fixture nodes are still there.
    EXPECT_EQ(CountPatternNodes(f.e.Definition), 9u);
}

TEST(PatternEditor, AddPatternNextToAPatternClearsTheCurrentImage) {
    Fixture f;
    f.e.Select(f.a1);
    ASSERT_TRUE(f.e.SetPatternImage(OneBit(40, 30)).Ok);
    EXPECT_FALSE(f.e.CurrentImage().Empty());
    // With a pattern selected, AddPattern appends a sibling to the same group and selects it, so
    // the shown image becomes empty while the image panel stays visible.
    TPatternNode* a3 = f.e.AddPattern();
    EXPECT_EQ(a3->Parent, f.pa);
    EXPECT_EQ(f.pa->Children.back().get(), a3);
    EXPECT_TRUE(f.e.CurrentImage().Empty());
    EXPECT_TRUE(f.e.ImagePanelVisible());
}

TEST(PatternEditor, DeleteRemovesTheSubtree) {
    Fixture f;
    f.e.Select(f.l1);
    // Deleting L1 removes L1, A, a1, a2, B and b1, leaving G1, L2 and G2.
    EXPECT_TRUE(f.e.Delete());
    EXPECT_EQ(Names(f.g1->Children), "L2");
    EXPECT_EQ(CountPatternNodes(f.e.Definition), 3u);
    EXPECT_EQ(f.e.Selected(), nullptr);
    // PageKind is -1 when nothing is selected.
    EXPECT_EQ(f.e.PageKind(), -1);
    f.e.Select(f.g2);
    EXPECT_TRUE(f.e.Delete());
    EXPECT_EQ(Names(f.e.Definition.Roots), "G1");
}

TEST(PatternEditor, SelectingShowsThePageOfTheKind) {
    Fixture f;
    f.e.Select(f.g1);
    EXPECT_EQ(f.e.PageKind(), pkLineGroup);
    EXPECT_FALSE(f.e.ImagePanelVisible());
    f.e.Select(f.a1);
    f.e.SetOffset(TOffsetField::X, 30);
    f.e.SetOffset(TOffsetField::YE, 170);
    TFastDIB img(50, 40, 24);
    img.Fill(0x808080);
    ASSERT_TRUE(f.e.SetPatternImage(img).Ok);
    f.e.Select(f.a2);
    EXPECT_EQ(f.e.PageKind(), pkPattern);
    EXPECT_TRUE(f.e.CurrentImage().Empty());
    // a2 keeps the start values of a new pattern: X 80, Y 80, XE 120, YE 120, as a1's untouched
    // fields show below.
    EXPECT_EQ(f.e.Offset(TOffsetField::X), 80); // a new pattern's start values
    f.e.Select(f.a1);
    EXPECT_TRUE(f.e.ImagePanelVisible());
    EXPECT_EQ(f.e.PatternWidth(), 50);
    EXPECT_EQ(f.e.PatternHeight(), 40);
    EXPECT_EQ(f.e.Offset(TOffsetField::X), 30);
    EXPECT_EQ(f.e.Offset(TOffsetField::Y), 80);
    EXPECT_EQ(f.e.Offset(TOffsetField::XE), 120);
    EXPECT_EQ(f.e.Offset(TOffsetField::YE), 170);
    EXPECT_EQ(f.e.CurrentImage().GetPixel(3, 3), 0x808080u);
}

TEST(PatternEditor, RenameRepeatAndRandom) {
    Fixture f;
    f.e.Rename(*f.g1, std::string(60, 'r'));
    EXPECT_EQ(f.g1->Name(), std::string(50, 'r'));
    f.e.SetRepeatCount(*f.l1, TPatternEditor::RepeatCountFromText("12"));
    EXPECT_EQ(f.l1->Record.RepeatCount, 12);
    // Empty text gives a repeat count of 0.
    f.e.SetRepeatCount(*f.l1, TPatternEditor::RepeatCountFromText(""));
    EXPECT_EQ(f.l1->Record.RepeatCount, 0);
    EXPECT_TRUE(f.e.SetRandom(*f.pa, true));
    EXPECT_EQ(f.pa->Record.Random, 1);
    // Line groups and pattern groups accept Random, and it can be cleared again.
    EXPECT_TRUE(f.e.SetRandom(*f.g1, true));
    EXPECT_TRUE(f.e.SetRandom(*f.g1, false));
    EXPECT_EQ(f.g1->Record.Random, 0);
    EXPECT_FALSE(f.e.SetRandom(*f.l1, true)); // lines and patterns have no "Random"
    EXPECT_EQ(f.l1->Record.Random, 0);
}

TEST(PatternEditor, TextFieldRules) {
    struct Case {
        const char* text;
        int repeat, offset, multi;
    };
    // Only digits count ("1a2" reads 12) and leading zeros are ignored. Repeat counts saturate at
    // 2147483647, offsets cap at 200, and a multiplicator reads 1 for empty, non-numeric or
    // overflowing text but 0 for "0".
    const Case cases[] = {
        {"", 0, 0, 1},       {"0", 0, 0, 0},        {"7", 7, 7, 7},        {"007", 7, 7, 7},
        {"200", 200, 200, 200}, {"250", 250, 200, 250}, {"99999999999", 2147483647, 200, 1},
        {"abc", 0, 0, 1},    {"1a2", 12, 12, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TPatternEditor::RepeatCountFromText(c.text), c.repeat) << c.text;
        EXPECT_EQ(TPatternEditor::OffsetFromText(c.text), c.offset) << c.text;
        EXPECT_EQ(TPatternEditor::MultiplicatorFromText(c.text), c.multi) << c.text;
    }
}

TEST(PatternEditor, UseAsFirstAndLastMoveTheGroup) {
    Fixture f;
    f.e.Select(f.l1);
    // With L1 selected the new pattern group C goes to the end of L1's children.
    TPatternNode* pc = f.e.AddPatternGroup();
    f.e.Rename(*pc, "C");
    ASSERT_EQ(Names(f.l1->Children), "A,B,C");

    // The documented case: "Last" on a group with repeat 0 moves it to the end, repeat 1.
    f.e.SetRepeatCount(*f.pa, 0);
    EXPECT_TRUE(f.e.SetUseAs(*f.pa, uaLast));
    EXPECT_EQ(Names(f.l1->Children), "B,C,A");
    EXPECT_EQ(f.pa->Record.RepeatCount, 1);
    EXPECT_EQ(f.pa->Record.UseAs, uaLast);

    f.e.SetRepeatCount(*pc, 5);
    EXPECT_TRUE(f.e.SetUseAs(*pc, uaFirst));
    // First moves C to the front, and its repeat count of 5 is kept.
    EXPECT_EQ(Names(f.l1->Children), "C,B,A");
    EXPECT_EQ(pc->Record.RepeatCount, 5);

    // Middle leaves the order as it is.
    EXPECT_TRUE(f.e.SetUseAs(*f.pb, uaMiddle));
    EXPECT_EQ(Names(f.l1->Children), "C,B,A");

    // The rule also reorders line groups at the top level.
    EXPECT_TRUE(f.e.SetUseAs(*f.g2, uaFirst));
    EXPECT_EQ(Names(f.e.Definition.Roots), "G2,G1");
    EXPECT_FALSE(f.e.SetUseAs(*f.l1, uaFirst)); // only groups have "Use as"
    // A UseAs value of 3 is refused.
    EXPECT_FALSE(f.e.SetUseAs(*f.pa, 3));
}

TEST(PatternEditor, DropRules) {
    Fixture f;
    // Same kind: inserted before the target.
    EXPECT_TRUE(f.e.Drop(*f.a2, *f.a1));
    EXPECT_EQ(Names(f.pa->Children), "a2,a1");
    // One level up: the target's last child.
    EXPECT_TRUE(f.e.Drop(*f.a2, *f.pb));
    EXPECT_EQ(Names(f.pa->Children), "a1");
    EXPECT_EQ(Names(f.pb->Children), "b1,a2");
    EXPECT_EQ(f.a2->Parent, f.pb);
    // Across parents with the same kind.
    EXPECT_TRUE(f.e.Drop(*f.b1, *f.a1));
    EXPECT_EQ(Names(f.pa->Children), "b1,a1");
    EXPECT_EQ(f.b1->Parent, f.pa);
    // A pattern group moves with its patterns.
    EXPECT_TRUE(f.e.Drop(*f.pb, *f.l2));
    EXPECT_EQ(Names(f.l1->Children), "A");
    EXPECT_EQ(Names(f.l2->Children), "B");
    // a2 went along with B to L2.
    EXPECT_EQ(Names(f.pb->Children), "a2");
    // Top level reorder.
    EXPECT_TRUE(f.e.Drop(*f.g2, *f.g1));
    EXPECT_EQ(Names(f.e.Definition.Roots), "G2,G1");

    // Refused drops leave the tree alone.
    const std::vector<std::uint8_t> before = EncodePatternDefinition(f.e.Definition);
    EXPECT_FALSE(f.e.CanDrop(*f.a1, *f.l1));  // pattern on a line
    EXPECT_FALSE(f.e.Drop(*f.a1, *f.l1));
    EXPECT_FALSE(f.e.Drop(*f.a1, *f.g1));     // two levels up
    EXPECT_FALSE(f.e.Drop(*f.l1, *f.a1));     // onto a deeper node
    EXPECT_FALSE(f.e.Drop(*f.a1, *f.a1));     // onto itself
    EXPECT_EQ(EncodePatternDefinition(f.e.Definition), before);
}

TEST(PatternEditor, OffsetsAreCappedAndStored) {
    Fixture f;
    f.e.Select(f.a1);
    // X 250 is capped to 200 and Y -5 is raised to 0; the values go straight into a1's image
    // block.
    f.e.SetOffset(TOffsetField::X, 250);
    f.e.SetOffset(TOffsetField::Y, -5);
    f.e.SetOffset(TOffsetField::XE, 150);
    f.e.SetOffset(TOffsetField::YE, 199);
    EXPECT_EQ(f.e.Offset(TOffsetField::X), 200);
    EXPECT_EQ(f.e.Offset(TOffsetField::Y), 0);
    EXPECT_EQ(f.a1->Image->OffsetX, 200);
    EXPECT_EQ(f.a1->Image->OffsetY, 0);
    EXPECT_EQ(f.a1->Image->OffsetXE, 150);
    EXPECT_EQ(f.a1->Image->OffsetYE, 199);
    // With a group selected nothing is stored in any pattern.
    f.e.Select(f.pa);
    f.e.SetOffset(TOffsetField::X, 10);
    EXPECT_EQ(f.a1->Image->OffsetX, 200);
    // a2 still has the start value 80.
    EXPECT_EQ(f.a2->Image->OffsetX, 80);
}

TEST(PatternEditor, PatternImagesByDepth) {
    struct Case {
        int w, h, bpp;
        bool ok;
        int format;
        std::uint32_t bppField, dataSize;
    };
    // 1-bit images use format 1, with the data size equal to the padded bytes (600 px → 76-byte
    // rows × 600 = 45,600) and at most 46,000. Other depths use format 2, with the size equal to
    // the bytes plus the depth × 10,000,000 and at most 1,920,000 bytes, for example 64 x 10 at 8
    // bits gives 640 + 80,000,000. A 609-pixel row pads to 80 bytes, so 600 rows need 48,000 and
    // are refused.
    const Case cases[] = {
        {600, 600, 1, true, 1, 0, 45600},
        {100, 100, 24, true, 2, 24, 30000 + 240000000},
        {64, 10, 8, true, 2, 8, 640 + 80000000},
        {7, 3, 4, true, 2, 4, 12 + 40000000},
        {10, 10, 16, true, 2, 16, 200 + 160000000},
        {800, 600, 32, true, 2, 32, 1920000 + 320000000},
        {800, 601, 32, false, 0, 0, 0},  // above 1,920,000 bytes
        {1000, 700, 24, false, 0, 0, 0}, // above 1,920,000 bytes
        {800, 600, 1, false, 0, 0, 0},   // 60,000 bytes: does not fit the 1-bit block
        {640, 575, 1, true, 1, 0, 46000}, // fills the 1-bit block exactly
        {609, 600, 1, false, 0, 0, 0},   // 48,000 bytes
    };
    for (const Case& c : cases) {
        Fixture f;
        f.e.Select(f.a1);
        const TPatternRecord before = f.a1->Record;
        const TPatternImageBlock blockBefore = *f.a1->Image;
        TFastDIB img(c.w, c.h, c.bpp);
        const TPatternImageResult r = f.e.SetPatternImage(img);
        EXPECT_EQ(r.Ok, c.ok) << c.w << "x" << c.h << "x" << c.bpp;
        if (!c.ok) {
            EXPECT_EQ(r.Message, "Patterns image is to large !");
            EXPECT_TRUE(f.e.CurrentImage().Empty());
            // A refused image leaves the record and the block exactly as they were.
            EXPECT_EQ(f.a1->Record, before);
            EXPECT_EQ(*f.a1->Image, blockBefore);
            continue;
        }
        EXPECT_EQ(f.a1->Record.Format, c.format);
        EXPECT_EQ(f.a1->Record.BitsPerPixel, c.bppField);
        EXPECT_EQ(f.a1->Image->DataSize, c.dataSize);
        EXPECT_EQ(f.a1->Image->Width, c.w);
        EXPECT_EQ(f.a1->Image->Height, c.h);
        EXPECT_EQ(f.e.PatternWidth(), c.w);
    }
}

TEST(PatternEditor, OneBitImageWithWhiteFirstEntryGetsTheStandardPalette) {
    Fixture f;
    f.e.Select(f.a1);
    TFastDIB img(16, 4, 1);
    // The palette is reversed, white first.
    img.Palette[0] = 0xFFFFFF;
    img.Palette[1] = 0x000000;
    img.SetIndex(0, 0, 1);
    ASSERT_TRUE(f.e.SetPatternImage(img).Ok);
    EXPECT_EQ(f.e.CurrentImage().Palette[0], 0u);
    EXPECT_EQ(f.e.CurrentImage().Palette[1], 0xFFFFFFu);
    // Indexes are kept: index 0 (now black) is inside the shape.
    EXPECT_EQ(DecodePatternImage(*f.a1).GetIndex(0, 0), 1);
    EXPECT_EQ(DecodePatternImage(*f.a1).GetIndex(0, 1), 0);

    // The same replacement applies to an 8-bit image with white in entry 0: entry 0 becomes black,
    // entry 1 white, and entry 100 reads 0.
    TFastDIB grey(4, 4, 8);
    grey.Palette[0] = 0xFFFFFF;
    ASSERT_TRUE(f.e.SetPatternImage(grey).Ok);
    EXPECT_EQ(f.e.CurrentImage().Palette[0], 0u);
    EXPECT_EQ(f.e.CurrentImage().Palette[1], 0xFFFFFFu);
    EXPECT_EQ(f.e.CurrentImage().Palette[100], 0u);
}

TEST(PatternEditor, SaveLoadAndNew) {
    Fixture f;
    f.e.Definition.MultiX = 3;
    f.e.Definition.MultiY = 2;
    f.e.Definition.StretchCellImages = true;
    f.e.Select(f.b1);
    TFastDIB img = OneBit(32, 32);
    img.SetIndex(5, 5, 1);
    ASSERT_TRUE(f.e.SetPatternImage(img).Ok);
    EXPECT_FALSE(f.e.SaveToLastName()); // no name yet: the window asks

    const fs::path file = TempFile("editor.mpd");
    std::string error;
    ASSERT_TRUE(f.e.Save(file.string(), &error)) << error;
    EXPECT_EQ(f.e.SaveFileName(), file.string());
    // Save sets both the save name and the result name.
    EXPECT_EQ(f.e.ResultFileName(), file.string());
    const std::vector<std::uint8_t> saved = EncodePatternDefinition(f.e.Definition);

    // New clears the tree, resets the multiplicators to 1, turns stretch off and drops the
    // selection and the shown image.
    f.e.New();
    EXPECT_TRUE(f.e.Definition.Empty());
    EXPECT_EQ(f.e.Definition.MultiX, 1);
    EXPECT_EQ(f.e.Definition.MultiY, 1);
    EXPECT_FALSE(f.e.Definition.StretchCellImages);
    EXPECT_FALSE(f.e.ImagePanelVisible());
    EXPECT_TRUE(f.e.CurrentImage().Empty());
    EXPECT_EQ(f.e.Selected(), nullptr);

    TPatternEditor other;
    // The node added here must be replaced by the loaded tree.
    other.AddLineGroup();
    const TPatternReadResult r = other.Load(file.string());
    ASSERT_TRUE(r.Ok()) << r.Message;
    EXPECT_EQ(EncodePatternDefinition(other.Definition), saved);
    EXPECT_EQ(other.Definition.MultiX, 3);
    EXPECT_TRUE(other.Definition.StretchCellImages);
    // Load sets only the result name, so SaveToLastName has nothing to write to until the Save
    // below.
    EXPECT_TRUE(other.SaveFileName().empty());
    EXPECT_EQ(other.ResultFileName(), file.string());
    EXPECT_EQ(other.Selected(), nullptr);

    // "Save && Show result" after a Save goes to the same name.
    ASSERT_TRUE(other.Save(file.string()));
    other.Rename(*other.Definition.Roots[0], "changed");
    ASSERT_TRUE(other.SaveToLastName());
    TPatternDefinition back;
    ASSERT_TRUE(LoadPatternFile(file.string(), back).Ok());
    EXPECT_EQ(back.Roots[0]->Name(), "changed");
}

TEST(PatternEditor, RefusedLoadKeepsTheEditorAndTruncatedLoadSaysSo) {
    Fixture f;
    const fs::path file = TempFile("bad.mpd");
    { std::ofstream(file, std::ios::binary) << "SPIS\x1A this is not a pattern definition at all"; }
    const std::vector<std::uint8_t> before = EncodePatternDefinition(f.e.Definition);
    f.e.Select(f.a1);
    const TPatternReadResult r = f.e.Load(file.string());
    EXPECT_EQ(r.Status, TPatternReadStatus::Refused);
    EXPECT_EQ(EncodePatternDefinition(f.e.Definition), before);
    // The selection and the result name are untouched by the refused load.
    EXPECT_EQ(f.e.Selected(), f.a1);
    EXPECT_TRUE(f.e.ResultFileName().empty());

    // A plain sequence cut inside its last records keeps the nodes before the cut.
    std::vector<std::uint8_t> plain = before;
    // Dropping 100 bytes removes the last 71-byte record (G2) and the end of the record before it
    // (L2).
    plain.resize(plain.size() - 100);
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(plain.data()), std::streamsize(plain.size()));
    }
    const TPatternReadResult t = f.e.Load(file.string());
    EXPECT_EQ(t.Status, TPatternReadStatus::Truncated);
    EXPECT_FALSE(t.Message.empty());
    // Unlike a refused load, a truncated load replaces the editor's tree with the nodes read
    // before the cut.
    EXPECT_EQ(CountPatternNodes(f.e.Definition), t.NodesRead);
    EXPECT_GT(t.NodesRead, 0u);
}
