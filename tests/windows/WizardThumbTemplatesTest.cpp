// The thumbnail wizard offers the gallery templates of the work folder and loads the one chosen,
// whether its file name holds blanks or "_".
#include "ProgramFixture.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(WizardThumbTemplates, TheShippedGalleryTemplateIsOfferedAndLoads) {
    test::ProgramFixture fx;
    // A template of the user's, saved with "_" for its blanks.
    test::WriteAll(fx.work + "Data/Samples/Thumbnails/Black_frames.mot",
                   test::ReadAll(fx.work + "Data/Samples/Thumbnails/Thumbnail gallery.mot"));
    TfmWizardThumb& w = fx->WizardThumb;
    w.Show();
    EXPECT_EQ(w.lbTemplates.Items(), (std::vector<std::string>{"Black frames", "Thumbnail gallery"}));
    for (int i : {1, 0}) {
        fx.Main().eThumbTitle.SetText("");
        w.lbTemplates.SetItemIndex(i);
        w.lbTemplates.OnClick();
        EXPECT_EQ(fx.Main().eThumbTitle.Text(), "My pictures") << w.lbTemplates.Items()[i];
        EXPECT_TRUE(fx.dialogs.Texts(TScriptedDialogs::Kind::Error).empty()) << fx.dialogs.Texts(TScriptedDialogs::Kind::Error).front();
    }
    EXPECT_EQ(fx.Main().ProjectFileName(), "");
}

} // namespace
} // namespace tess

namespace tess {
namespace {

// The wizard's gallery is made of rectangles whatever pattern the last mosaic used, so the
// matrix chosen is the matrix made (a pattern's period would round 5 rows up to 6).
TEST(WizardThumbTemplates, TheGalleryUsesPlainRectangles) {
    test::ProgramFixture fx;
    ASSERT_TRUE(fx.Main().SelectPatternNamed("PUZZLE.MPD"));
    fx->WizardThumb.Show();
    const std::string pattern = fx.Main().lPatternName.Caption();
    EXPECT_EQ(pattern.substr(pattern.size() - 13), "RECTANGLE.MPD") << pattern;
}

} // namespace
} // namespace tess
