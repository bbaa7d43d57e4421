// The desktop program's real windows, built as `tessarion` builds them: every entry of the main
// window's menu bar does something a user can see (a window opens, a dialog or message
// appears, the desktop is asked to show a file, or the window's state changes), and every menu
// entry the program gives is there.
#include "DesktopFixture.h"

#include "ui/ControlText.h"
#include "ui/qt/QtForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tess {
namespace {

// Everything a menu command may change that a user would notice.
struct Observed {
    std::size_t dialogs = 0, files = 0, folders = 0;
    std::set<const TForm*> shown;
    std::string main;
    bool mainShown = false;
};

std::string StateOf(const TForm& form) {
    std::string s = form.Caption();
    for (const TControl* c : form.Controls()) s += "|" + c->Name() + "=" + c->Caption() + ":" + ControlText(*c);
    return s;
}

Observed Observe(DesktopFixture& fx) {
    Observed o;
    o.dialogs = fx.dialogs.Log.size();
    o.files = fx.shell.Files.size();
    o.folders = fx.shell.Folders.size();
    for (TForm* f : fx.program->Windows().Satellites())
        if (f->Visible()) o.shown.insert(f);
    o.main = StateOf(fx.program->Windows().Main);
    o.mainShown = fx.program->Windows().Main.Visible();
    return o;
}

void Leaves(QMenu* menu, std::vector<QAction*>& out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (QMenu* sub = a->menu())
            Leaves(sub, out);
        else
            out.push_back(a);
    }
}

TEST(QtProgramMenus, EveryMenuEntryOpensItsWindowOrRunsItsCommand) {
    ASSERT_NE(QApplication::instance(), nullptr);
    DesktopFixture fx;
    TProgramWindows& w = fx.program->Windows();
    TQtMainWindow& window = fx.program->MainWindow();
    // Results to show: the target, the gallery's first page.
    test::WriteAll(w.Main.eTarget.Text(), "not really a picture");
    test::WriteAll(w.Main.eThumbDir.Text() + w.Main.cbThumbFileName.Text(), "<html></html>");
    w.Main.Show();
    QApplication::processEvents();

    std::vector<QAction*> actions;
    for (QAction* top : window.menuBar()->actions())
        if (QMenu* menu = top->menu()) Leaves(menu, actions);
    std::set<std::string> names;
    for (QAction* a : actions) names.insert(a->objectName().toStdString());
    // The entries the program gives, the later additions among them.
    EXPECT_GE(w.Main.miLanguage.Items().size(), 2u) << "the shipped languages are offered";
    for (const char* name : {"miNew", "miOpen", "miSave", "miSaveAs", "miSaveAsTemplate", "miLoadTemplate", "miExit",
                             "miFullSize", "miFastRender", "miHalfSize", "miQuarterSize", "miEighthSize",
                             "miSixteenthSize", "miViewMosaic", "miViewThumbnail", "miViewFolder", "miOptions",
                             "miGradient", "miGridEditor", "miPatternEditor", "miCalculator", "miMaterialEditor",
                             "miPriceCalculation", "miThumbWizard", "miTextOptions", "miAsciiOptions", "miHtmlAscii",
                             "miMovie", "miBatchConvert", "miCellGroups", "miColorMaskList", "miGalleryComments",
                             "miGalleryFooter", "miGalleryLink", "miGalleryBorders", "miGalleryWatermark",
                             "EnglishLanguage"})
        EXPECT_TRUE(names.count(name)) << name << " is not in the menu bar";

    for (QAction* a : actions) {
        const std::string name = a->objectName().toStdString();
        SCOPED_TRACE(name + " \"" + a->text().toStdString() + "\"");
        ASSERT_TRUE(a->isEnabled());
        // A state the New command visibly changes; English is chosen from another language.
        w.Main.eCX.SetText("77");
        if (name == "EnglishLanguage")
            for (auto& item : w.Main.miLanguage.Items())
                if (item.get() != &w.Main.EnglishLanguage) {
                    item->Click();

                    break;
                }
        const Observed before = Observe(fx);
        a->trigger();
        QApplication::processEvents();
        if (w.Progress.Rendering()) w.Render.Wait();
        const Observed after = Observe(fx);
        const bool something = after.dialogs > before.dialogs || after.files > before.files ||
                               after.folders > before.folders || after.shown != before.shown ||
                               after.main != before.main || after.mainShown != before.mainShown;
        EXPECT_TRUE(something) << "nothing happened";
        // Windows the command opened are closed again; the main window comes back.
        for (const TForm* f : after.shown)
            if (!before.shown.count(f)) const_cast<TForm*>(f)->Close();
        if (!w.Main.Visible()) w.Main.Show();
        if (name != "EnglishLanguage" && w.Language.LanguageFile().size()) w.Main.EnglishLanguage.Click();
        QApplication::processEvents();
    }
    w.Main.Close();
}

// A menu entry the composition adds after the Qt window exists appears in it.
TEST(QtProgramMenus, AnEntryAddedLaterAppears) {
    ASSERT_NE(QApplication::instance(), nullptr);
    DesktopFixture fx;
    TProgramWindows& w = fx.program->Windows();
    bool clicked = false;
    w.Main.miTools.Add("miLater", "Added later...").OnClick = [&clicked] { clicked = true; };
    auto* later = fx.program->MainWindow().findChild<QAction*>(QStringLiteral("miLater"));
    ASSERT_NE(later, nullptr);
    later->trigger();
    EXPECT_TRUE(clicked);
    // The entries already there still work.
    auto* options = fx.program->MainWindow().findChild<QAction*>(QStringLiteral("miOptions"));
    ASSERT_NE(options, nullptr);
    options->trigger();
    EXPECT_TRUE(w.Options.Visible());
    w.Options.Close();
}

} // namespace
} // namespace tess
