// The material editor: its table, and what a real render does with it.
#include "windows/tools/fm_Material.h"
#include "tiles/PriceList.h"

#include "engine/EngineOptions.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "base/WorkFolder.h"

#include "engine/ImageLTestUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace tess {
namespace {

using test::Picture;
using test::Plain;
using test::ScopedEnv;
using test::ScratchFolder;
using test::WriteBmp;

// The host serves three cell images with /t/a.png listed twice, so the table is one header row
// plus three tile rows, which is why RowCount is 4.
class Material : public ::testing::Test {
protected:
    Material() {
        host_.Dialogs = &dialogs_;
        // The lambda reads files_ through this on every call, so a later change to files_ reaches
        // the table the next time it is rebuilt.
        host_.CellImages = [this] { return files_; };
    }
    TScriptedDialogs dialogs_;
    TTileHost host_;
    std::vector<std::string> files_ = {"/t/a.png", "/t/b.png", "/t/a.png"};
};

TEST_F(Material, FreshTableIsDefaultAndTheButtonsSetEveryRow) {
    TfmMaterial form(host_);
    form.Show();
    ASSERT_EQ(form.StringGrid.RowCount(), 4);
    EXPECT_TRUE(form.IsDefault());
    EXPECT_EQ(form.lSum.Caption(), "Used tiles: 3");
    EXPECT_EQ(form.PriorityOfRow(1), 100);

    // Once row 1 is unused, its priority reads 0 and the used count drops from 3 to 2.
    form.CellClick(1, 2); // toggles the use column
    EXPECT_FALSE(form.IsDefault());
    EXPECT_EQ(form.PriorityOfRow(1), 0);
    EXPECT_EQ(form.lSum.Caption(), "Used tiles: 2");
    EXPECT_EQ(form.StringGrid.Style(0, 2).Color, 0xC00000u);
    EXPECT_EQ(form.StringGrid.Style(1, 2).Mark, TCellMark::No);
    EXPECT_EQ(form.StringGrid.Style(3, 2).Bar, 0);

    form.ChoosePriority(1, "45");
    EXPECT_EQ(form.StringGrid.Style(3, 1).Bar, 45);
    form.StringGrid.Select(1, 1);
    // With row 1 selected, its chosen 45 is copied to the other rows, but PriorityOfRow still
    // gives 0 for row 1 because an unused row reports 0 whatever priority it holds.
    form.bAllAsActive.Click();
    EXPECT_EQ(form.PriorityOfRow(2), 45);
    EXPECT_EQ(form.PriorityOfRow(1), 0); // still not used
    // Marking row 1 used again brings back the 45 it kept while unused.
    form.bUseAll.Click();
    EXPECT_EQ(form.PriorityOfRow(1), 45);
    form.bAll100.Click();
    EXPECT_TRUE(form.IsDefault());
    form.bUnuseAll.Click();
    EXPECT_EQ(form.lSum.Caption(), "Used tiles: 0");
}

TEST_F(Material, FileNameLookupTakesTheLastRowAndSmallTablesSayNothing) {
    TfmMaterial form(host_);
    form.Show();
    form.ChoosePriority(1, "80");
    form.ChoosePriority(3, "30");
    // Rows 1 and 3 both hold /t/a.png with 80 and 30, and the lookup returns 30, the later row's
    // value.
    EXPECT_EQ(form.PriorityOfFile("/t/a.png"), 30);
    EXPECT_EQ(form.PriorityOfFile("/t/none.png"), 0);
    // Both copies of "50" in the list store the same text.
    const auto& items = TfmMaterial::PriorityItems();
    EXPECT_EQ(std::count(items.begin(), items.end(), "50"), 2);

    // MarkStale followed by Close and Show rebuilds the table from the new one-file list.
    files_ = {"/t/only.png"};
    form.MarkStale();
    form.Close();
    form.Show();
    form.SetUse(1, false);
    // With a single tile, switching it off still leaves the table counted as default, and the
    // header row 0 has no priority.
    EXPECT_TRUE(form.IsDefault());
    EXPECT_EQ(form.PriorityOfRow(0), 0);
}

// A real render: a grey ramp from black to white matched with black, grey and white tiles.
class MaterialRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateWorkFolders(WorkFolder()));
        source_ = WriteBmp(dir_ / "source.bmp", Picture(160, 20, [](int x, int) {
                               // The grey ramp runs from v = 0 at x = 0 through 80 * 255 / 159 =
                               // 128 at x = 80 to 255 at x = 159, so every tile colour has a
                               // matching stretch.
                               const int v = x * 255 / 159;
                               return MakePixel(v, v, v);
                           }));
        for (auto [name, v] : {std::pair{"black", 0}, {"grey", 128}, {"white", 255}})
            files_.push_back(WriteBmp(dir_ / (std::string(name) + ".bmp"), Plain(8, 8, MakePixel(v, v, v))));
        host_.CellImages = [this] { return files_; };
    }

    // The use count of every tile after a render with the material table as it stands.
    std::map<std::string, int> Render(TfmMaterial& form) {
        TMosaic m;
        m.SourceImageFileName = source_;
        m.CellImageFiles = files_;
        // 32 by 2 cells makes 64 cells, the total that the test's sums check.
        m.CellCountX = 32;
        m.CellCountY = 2;
        m.CellWidth = m.CellHeight = 4;
        // A distance of 0 lets the same tile repeat in neighbouring cells, so the counts follow
        // only colour and priority.
        m.MinCellDistance = 0;
        m.TargetImageFileName = dir_ / "target.bmp";
        m.Context().Options.MatrixFile = true;
        // ApplyTo must run before Execute so the render uses the table's use and priority
        // settings.
        form.ApplyTo(m);
        m.Execute();
        EXPECT_FALSE(m.StopRequested());
        auto used = ReadUsedTiles(WorkFolder() + "Img_Used.txt");
        std::map<std::string, int> counts;
        // If the used-tiles list is missing, the map stays empty and the size check in the test
        // fails.
        if (!used) return counts;
        // A count that does not parse is stored as -1 so it cannot pass as a real count.
        for (const TPriceRow& r : used->Rows) counts[r.Name] = int(ParseCount(r.UsedCount).value_or(-1));
        return counts;
    }

    ScratchFolder dir_;
    // dir_ is declared before these members, so the scratch path exists before TMPDIR and
    // TESSARION_HOME point into it.
    ScopedEnv tmp_{"TMPDIR", dir_.Path()};
    ScopedEnv home_{"TESSARION_HOME", dir_.Path() + "/home"};
    std::string source_;
    std::vector<std::string> files_;
    TScriptedDialogs dialogs_;
    TTileHost host_ = [this] {
        TTileHost h;
        h.Dialogs = &dialogs_;
        return h;
    }();
};

TEST_F(MaterialRender, UnusedTilesNeverAppearAndLowPriorityTilesAppearLess) {
    TfmMaterial form(host_);
    form.Show();
    const auto plain = Render(form);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain.at("black") + plain.at("grey") + plain.at("white"), 64);
    EXPECT_GT(plain.at("grey"), 10);

    // Row 2 is grey, the second of the three files written in SetUp.
    form.SetUse(2, false); // grey
    const auto noGrey = Render(form);
    EXPECT_EQ(noGrey.at("grey"), 0);
    EXPECT_EQ(noGrey.at("black") + noGrey.at("white"), 64);

    form.SetUse(2, true);
    form.ChoosePriority(2, "50");
    const auto halfGrey = Render(form);
    EXPECT_LT(halfGrey.at("grey"), plain.at("grey"));
    EXPECT_GT(halfGrey.at("grey"), 0);
    EXPECT_EQ(halfGrey.at("black") + halfGrey.at("grey") + halfGrey.at("white"), 64);

    form.ChoosePriority(1, "50"); // black as well: now black loses cells to grey
    const auto halfBlack = Render(form);
    EXPECT_LT(halfBlack.at("black"), halfGrey.at("black"));
}

} // namespace
} // namespace tess
