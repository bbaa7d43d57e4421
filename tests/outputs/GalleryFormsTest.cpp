#include "outputs/GalleryImages.h"
#include "windows/tools/fm_Gallery.h"
#include "windows/tools/fm_WizardThumb.h"
#include "ui/Dialogs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

using namespace tess;
namespace fs = std::filesystem;

namespace {

TEST(GalleryForms, PictureMatricesForALimit) {
    struct Case {
        int a;
        std::vector<std::string> choices;
    };
    for (const Case& c : {Case{1, {"1 x 1"}}, Case{20, {"5 x 4", "6 x 4", "4 x 5"}},
                          Case{25, {"5 x 5", "6 x 5", "4 x 7"}}, Case{4, {"2 x 2", "3 x 2", "1 x 4", "4 x 1"}},
                          Case{12, {"4 x 3", "5 x 3", "3 x 4"}}, Case{30, {"6 x 5", "7 x 5", "5 x 6", "10 x 3", "3 x 10"}}})
        EXPECT_EQ(PictureMatrices(c.a), c.choices) << c.a;
    const int heights[] = {100, 76, 86, 130, 114};
    for (int aspect = 0; aspect < 5; ++aspect) EXPECT_EQ(WizardCellHeight(100, aspect), heights[aspect]);
}

TEST(GalleryForms, WindowsHandTheirValuesToTheGallery) {
    const std::string footer = (fs::temp_directory_path() / ("tess-footer-" + std::to_string(::getpid()))).string();
    fs::remove(footer);
    TfmComment comment([] { return std::vector<std::string>{"/p/a.jpg", "/p/b.jpg"}; });
    TfmFooter foot(footer);
    TfmLink link;
    TfmBorders borders;
    TfmWater water;
    comment.Show();
    comment.lbFiles.SetItemIndex(1);
    comment.eComment.SetText("second <b>");
    comment.rbPos3.SetChecked(true);
    foot.mFooter.SetText("<i>my footer</i>");
    EXPECT_TRUE(foot.rbOwnFooter.Checked()); // typing chooses the own footer
    foot.bOK.Click();
    link.eLink.SetText(" https://example.org/ ");
    link.cbLink.SetItemIndex(1);
    borders.pBorderColor.SetColor(0x0000FF);
    EXPECT_TRUE(borders.cbAddBorders.Checked()); // choosing a colour ticks the switch
    water.cbAddWatermark.SetChecked(true);
    water.eText.SetText("(c) me");

    TGallerySettings s;
    TGalleryWindows{&comment, &foot, &link, &borders, &water}.Apply(s);
    EXPECT_EQ(s.Comments.at("/p/b.jpg"), "second <b>");
    EXPECT_EQ(s.Comments.count("/p/a.jpg"), 0u);
    EXPECT_EQ(s.CommentPosition, 2);
    EXPECT_TRUE(s.OwnFooter);
    EXPECT_EQ(s.FooterText, "<i>my footer</i>");
    EXPECT_EQ(s.HomeLink, "https://example.org/");
    EXPECT_EQ(s.HomeTarget, "_blank");
    EXPECT_TRUE(s.Borders.AddBorders);
    EXPECT_EQ(s.Borders.BorderColor, 0x0000FFu);
    EXPECT_TRUE(s.Watermark.On);
    EXPECT_EQ(s.Watermark.Text, "(c) me");
    EXPECT_EQ(s.Watermark.Position, 5);
    std::ifstream in(footer);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(), "<i>my footer</i>");
    // A new footer window starts from the saved text; Cancel goes back to the default footer.
    TfmFooter again(footer);
    EXPECT_EQ(again.mFooter.Text(), "<i>my footer</i>");
    again.bCancel.Click();
    TGallerySettings t;
    again.Apply(t);
    EXPECT_FALSE(t.OwnFooter);
    comment.bFileNames.Click();
    comment.Apply(t);
    EXPECT_EQ(t.Comments.at("/p/a.jpg"), "a.jpg");
    fs::remove(footer);
}

// Pixels of a black picture the text watermark lit, and the rows holding any.
struct TStamp {
    int Lit = 0, Rows = 0;
};
TStamp StampOf(const TGalleryWatermark& w) {
    TFastDIB picture(240, 120, 24);
    picture.Fill(0x000000);
    Thumb_AddWaterText(picture, w);
    TStamp s;
    for (int y = 0; y < picture.Height(); ++y) {
        bool any = false;
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.GetPixel(y, x) != 0) {
                ++s.Lit;
                any = true;
            }
        s.Rows += any;
    }
    return s;
}

TEST(GalleryForms, WatermarkFontComesFromTheFontDialog) {
    TScriptedDialogs dialogs;
    TfmWater water({}, {}, &dialogs);
    water.cbAddWatermark.SetChecked(true);
    water.eText.SetText("Tessarion");
    water.rgPosition.SetItemIndex(3); // centred
    const TGalleryWatermark before = water.Watermark();

    TFontChoice serif;
    serif.Name = "DejaVu Serif";
    serif.Size = 28;
    serif.Italic = true;
    serif.Underline = true;
    dialogs.FontAnswers = {serif, std::nullopt};
    water.bFont.Click();
    // The dialog starts at the window's font: Verdana, 10 points, bold.
    ASSERT_EQ(dialogs.FontsOffered.size(), 1u);
    EXPECT_EQ(dialogs.FontsOffered[0].Name, "Verdana");
    EXPECT_EQ(dialogs.FontsOffered[0].Size, 10);
    EXPECT_TRUE(dialogs.FontsOffered[0].Bold);
    // The choice is kept in the window's own controls and handed to the gallery.
    EXPECT_EQ(water.eFontName.Text(), "DejaVu Serif");
    EXPECT_EQ(water.seFontSize.Value(), 28);
    EXPECT_FALSE(water.cbBold.Checked());
    EXPECT_TRUE(water.cbItalic.Checked());
    EXPECT_TRUE(water.cbUnderline.Checked());
    EXPECT_FALSE(water.cbStrikeOut.Checked());
    TGallerySettings s;
    water.Apply(s);
    EXPECT_EQ(s.Watermark.FontName, "DejaVu Serif");
    EXPECT_EQ(s.Watermark.FontSize, 28);
    EXPECT_FALSE(s.Watermark.Bold);
    EXPECT_TRUE(s.Watermark.Italic);
    EXPECT_TRUE(s.Watermark.Underline);
    EXPECT_FALSE(s.Watermark.StrikeOut);
    // A cancelled dialog changes nothing, and the next one starts at the chosen font.
    water.bFont.Click();
    ASSERT_EQ(dialogs.FontsOffered.size(), 2u);
    EXPECT_EQ(dialogs.FontsOffered[1], serif);
    EXPECT_EQ(water.Font(), serif);

    // The drawing takes it: the larger font covers more rows and pixels than the default.
    const TStamp small = StampOf(before);
    const TStamp large = StampOf(s.Watermark);
    EXPECT_GT(small.Lit, 0);
    EXPECT_GT(large.Rows, small.Rows + 10);
    EXPECT_GT(large.Lit, small.Lit * 3);

    // Without a font dialog the button does nothing and the font is typed in.
    TfmWater plain;
    EXPECT_FALSE(plain.bFont.Enabled());
    plain.bFont.Click();
    EXPECT_EQ(plain.Font().Name, "Verdana");
}

} // namespace
