// The real main window in German: every page still fits a 1366 × 768 screen, no caption is cut
// off, the tabs, boxes and menus show the German texts and go back to English; a message box
// asks in German. With TESS_SHOT_DIR set, pictures of the pages and of the message box are
// saved there.
#include "ui/qt/QtDialogs.h"
#include "ui/qt/QtForm.h"

#include "windows/tools/fm_Avi.h"
#include "windows/tools/fm_BatchConvert.h"
#include "windows/tools/fm_Gallery.h"
#include "windows/tools/fm_HTMLAscii.h"
#include "windows/tools/fm_Movie.h"
#include "windows/tools/fm_WizardThumb.h"
#include "windows/tools/fm_Calculator.h"
#include "windows/tools/fm_Material.h"
#include "windows/tools/fm_Price.h"
#include "workspace/Language.h"
#include "workspace/MainMosaicFixture.h"
#include "windows/tools/fm_Ascii.h"
#include "windows/main/fm_AutoSizeRender.h"
#include "windows/editors/fm_CellGroups.h"
#include "windows/tools/fm_ColorMaskList.h"
#include "windows/editors/fm_DefMosaic.h"
#include "windows/tools/fm_Gradient.h"
#include "windows/editors/fm_Grid.h"
#include "windows/main/fm_Progress.h"
#include "windows/main/fm_SourceCorrect.h"
#include "windows/editors/fm_Test.h"
#include "windows/tools/fm_Text.h"
#include "windows/main/RenderCommand.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tess {
namespace {

// Gives an empty string both when TESS_SHOT_DIR is unset and when it is set to nothing, so callers
// only need isEmpty() to decide whether to save pictures.
QString ShotDir() {
    const char* dir = std::getenv("TESS_SHOT_DIR");
    return dir && *dir ? QString::fromUtf8(dir) : QString();
}

// Buttons, check boxes and labels narrower than their text need.
std::string ClippedIn(QWidget* page) {
    // Collects one line per offending widget; an empty result means nothing on the page is cut
    // off. isVisibleTo(page) judges visibility relative to the page, so the check works even when
    // the page is not on screen.
    std::string out;
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(page) || b->text().isEmpty()) continue;
        // A button is clipped when its width is below its sizeHint width, and the report shows
        // both numbers, e.g. "Start (60 < 74)".
        if (b->width() < b->sizeHint().width())
            out += b->text().toStdString() + " (" + std::to_string(b->width()) + " < " + std::to_string(b->sizeHint().width()) + ")\n";
    }
    for (QLabel* l : page->findChildren<QLabel*>()) {
        // Word-wrapped labels are skipped because they can reflow onto more lines. Other labels
        // are measured against minimumSizeHint rather than sizeHint.
        if (!l->isVisibleTo(page) || l->text().isEmpty() || l->wordWrap()) continue;
        if (l->width() < l->minimumSizeHint().width()) out += l->text().toStdString() + "\n";
    }
    for (QGroupBox* g : page->findChildren<QGroupBox*>()) {
        if (!g->isVisibleTo(page) || g->title().isEmpty()) continue;
        // Group boxes have no hint for their title, so the title's text width plus 16 pixels is
        // used instead; a title 120 pixels wide needs a box at least 136 wide.
        if (g->width() < g->fontMetrics().horizontalAdvance(g->title()) + 16) out += g->title().toStdString() + "\n";
    }
    return out;
}

TEST(QtLanguage, TheMainWindowInGermanFitsAndGoesBack) {
    // The test builds real widgets, so a QApplication must already exist when it starts.
    ASSERT_NE(QApplication::instance(), nullptr);
    {
        test::MainMosaicFixture main(2000000);
        TfmMainMosaic& form = *main;
        TSettingsStore& store = main.store;
        TQtDialogs qtDialogs;
        // The options form is created before the main form, in the same order the main window size
        // test uses.
        main.options->FormCreate();
        form.FormCreate();
        // Each speed button without a drop-down menu is given the one PopupMenuOf returns for it;
        // buttons that already have a menu keep it.
        for (TControl* c : form.Controls())
            if (c->Kind() == TControlKind::SpeedButton) {
                auto* button = static_cast<TSpeedButton*>(c);
                if (!button->DropDownMenu) button->DropDownMenu = form.PopupMenuOf(*button);
            }
        // The work folder is created before TLanguage is handed it.
        std::filesystem::create_directories(main.work);
        TLanguage language(main.work);
        // English is installed first, then the shipped files are added, and only then is the menu
        // filled, so the menu lists every language. FollowLanguage ties the form to later changes.
        language.Install();
        InstallShippedLanguages(language, std::string(TESS_SOURCE_DIR) + "/data/lang");
        FillLanguageMenu(form.miLanguage, form.EnglishLanguage, language, store);
        FollowLanguage(language, form);

        // 736 is the 768-pixel screen height less a 32-pixel panel. The window is then resized a
        // little smaller than that area.
        TQtMainWindow window(form, TQtMainWindow::LayoutForScreen(1366, 736));
        window.resize(1360, 700);
        form.Show();
        form.sbExpert.Click(); // every page shown
        auto* tabs = window.findChild<QTabWidget*>("PageControl");
        ASSERT_NE(tabs, nullptr);
        // The English tab texts and the first menu title are recorded now, before the switch, so
        // the last part of the test can compare against them.
        std::vector<QString> english;
        for (int i = 0; i < tabs->count(); ++i) english.push_back(tabs->tabText(i));
        const QString fileMenu = window.menuBar()->actions().at(0)->text();

        // Two entries are expected, English and German, with German at index 1.
        ASSERT_EQ(form.miLanguage.Items().size(), 2u);
        form.miLanguage.Items()[1]->Click(); // German
        ASSERT_FALSE(language.LanguageFile().empty());
        // Pending events are processed first, so the new texts reach the Qt widgets before they
        // are read.
        QApplication::processEvents();
        EXPECT_EQ(tabs->tabText(0).toStdString(), "Quellbild");
        EXPECT_EQ(form.lCellCount.Caption(), "0 Dateien"); // composed by the window, redone at once
        EXPECT_EQ(window.menuBar()->actions().at(0)->text().toStdString(), "&Datei");
        // Tabs keep the page's name for the logic that shows and hides them.
        EXPECT_EQ(tabs->tabBar()->tabData(0).toString().toStdString(), form.Pages().Pages()[0]);
        // When the tab bar's preferred width fits the tab widget, every tab shows at once without
        // scroll arrows.
        EXPECT_LE(tabs->tabBar()->sizeHint().width(), tabs->width()) << "the German tabs need more room than the window has";

        const QString shots = ShotDir();
        if (!shots.isEmpty()) QDir().mkpath(shots);
        for (int i = 0; i < tabs->count(); ++i) {
            // Each page is made current and its events are processed, so its layout is settled
            // before it is measured.
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            // Every page is wrapped in a QScrollArea. A page fits when its content's minimum size
            // fits inside the viewport and neither scroll bar is shown.
            auto* scroll = qobject_cast<QScrollArea*>(tabs->widget(i));
            ASSERT_NE(scroll, nullptr);
            const std::string name = tabs->tabText(i).toStdString();
            EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width()) << name;
            EXPECT_LE(scroll->widget()->minimumSizeHint().height(), scroll->viewport()->height()) << name;
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << name;
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << name;
            const std::string clipped = ClippedIn(scroll->widget());
            EXPECT_TRUE(clipped.empty()) << name << ":\n" << clipped;
            if (!shots.isEmpty())
                window.grab().save(QStringLiteral("%1/german-%2.png").arg(shots).arg(i, 2, 10, QChar('0')));
        }

        // A question of the render command, in German, with German buttons.
        QString asked, yes;
        // AskYesNo does not return until its box is closed, so the box is answered from a timer.
        // The timer runs inside the modal loop and checks every 50 ms for a visible QMessageBox.
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
            if (!box) return;
            // The timer stops itself as soon as it finds the box, so the box is read and answered
            // only once.
            poll.stop();
            asked = box->text();
            if (QAbstractButton* b = box->button(QMessageBox::Yes)) yes = b->text();
            if (!shots.isEmpty()) box->grab().save(shots + QStringLiteral("/german-message-box.png"));
            // Clicking No closes the box, which is why AskYesNo is expected to return false.
            box->button(QMessageBox::No)->click();
        });
        // The timer is started before AskYesNo, because nothing after that call runs until the box
        // has been answered.
        poll.start();
        qtDialogs.SetParent(&window);
        EXPECT_FALSE(qtDialogs.AskYesNo(kLimitedImagesQuestion));
        EXPECT_EQ(asked.toStdString(),
                  "Die Zahl der Zellbilder ist begrenzt. Teile des Mosaiks können leer bleiben.\r\nTrotzdem fortfahren?");
        // The ampersand marks the button's keyboard shortcut.
        EXPECT_EQ(yes.toStdString(), "&Ja");

        // And back: every tab and the menu as they were.
        form.EnglishLanguage.Click();
        QApplication::processEvents();
        for (int i = 0; i < tabs->count(); ++i) EXPECT_EQ(tabs->tabText(i), english[std::size_t(i)]);
        EXPECT_EQ(window.menuBar()->actions().at(0)->text(), fileMenu);
        EXPECT_EQ(form.lCellCount.Caption(), "0 files");
        form.Close();
    }
}

// The program itself writes its English language file (every window it creates, every message
// it lists); the shipped German file has an entry for each text in it and none for a text that
// is gone, so a new window or a renamed control cannot slip through untranslated.
TEST(QtLanguage, TheShippedGermanCoversEveryEnglishTextOfTheProgram) {
    const std::string program = std::string(TESS_BIN_DIR) + "/tessarion";
    // Builds without the desktop program skip this test rather than fail it.
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "no desktop program built";
    const test::TTempFolder folder("tess-english");
    const std::string home = folder.Path();
    const std::string english = home + "/English.lng";
    // HOME, XDG_CONFIG_HOME and TESSARION_HOME all point into the temporary folder, and the
    // offscreen platform needs no display. The program's output goes to out.txt in that folder
    // instead of the test log.
    const std::string command = "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/config' TESSARION_HOME='" + home +
                                "/work/' QT_QPA_PLATFORM=offscreen '" + program + "' --english-file '" + english +
                                "' >'" + home + "/out.txt' 2>&1";
    // std::system returns 0 only when the shell ran and the program exited with status 0; the
    // command is printed if it fails.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    TLanguageFile written, german;
    ASSERT_TRUE(written.Load(english));
    ASSERT_TRUE(german.Load(std::string(TESS_SOURCE_DIR) + "/data/lang/German.lng"));
    // More than 1000 keys shows that the texts of the other windows were written, not only the
    // main window's.
    EXPECT_GT(written.Keys("Translations").size(), 1000u); // every window, not just the main one
    std::string missing, stale;
    for (const char* section : {"Translations", "Messages"})
        for (const std::string& key : written.Keys(section)) {
            const std::string* text = written.Find(section, key);
            // Blank English texts need no translation, so only non-blank texts with no German
            // entry count as missing. Both the Translations and Messages sections are checked.
            if (text && !IsBlankLanguageText(*text) && !german.Find(section, key))
                missing += std::string(section) + ": " + key + "=" + *text + "\n";
        }
    // Stale entries are looked for only in the Translations section, so extra German entries under
    // Messages are not reported.
    for (const std::string& key : german.Keys("Translations"))
        if (!written.Find("Translations", key)) stale += key + "\n";
    EXPECT_TRUE(missing.empty()) << "German.lng has no entry for:\n" << missing;
    EXPECT_TRUE(stale.empty()) << "German.lng translates texts the program no longer has:\n" << stale;
}

// Every window besides the main one in German: no caption of any of their pages is cut off.
// With TESS_SHOT_DIR set, each page is saved.
TEST(QtLanguage, SatelliteWindowsInGermanFit) {
    test::MainMosaicFixture fx;
    TfmMainMosaic& main = *fx;
    fx.options->FormCreate();
    main.FormCreate();
    main.eCX.SetText("40");
    main.eCY.SetText("30");
    std::filesystem::create_directories(fx.work);
    // A price list of a few tiles, as a render leaves it.
    {
        // The file is opened in binary mode so the \r\n line ends are written exactly as given.
        // The eight lines carry counts from 100 to 275 in steps of 25.
        std::ofstream used(fx.work + "Img_Used.txt", std::ios::binary);
        used << "List of used tiles\r\n\r\nTotal tiles count - 1200\r\n\r\n";
        for (int i = 0; i < 8; ++i) used << 100 + 25 * i << " - /tiles/glass-" << i << ".png\r\n";
    }
    TGridEnvironment gridEnv;
    gridEnv.Dialogs = &fx.dialogs;
    TfmGrid grid(main, gridEnv);
    TfmAutoSizeRender autoSize(main);
    grid.AttachAutoSize(autoSize);
    // The host's callbacks give fixed answers: the fixture's work folder, no cell images and a
    // grid size of 15.
    TTileHost host;
    host.Dialogs = &fx.dialogs;
    host.WorkFolder = [&fx] { return fx.work; };
    host.CellImages = [] { return std::vector<std::string>{}; };
    host.GridSize = [] { return 15; };
    TfmPrice price(host);
    TWizardThumbEnvironment wizardEnv;
    wizardEnv.WorkFolder = fx.work;
    wizardEnv.Templates = [] { return std::vector<std::string>{"Simple", "Dark frames", "Polaroid"}; };
    TfmWizardThumb wizard(main, wizardEnv);
    TfmCalculator calculator(fx.dialogs);
    TfmMaterial material(host);
    TfmProgress progress(main, TProgressEnvironment{});
    TfmText text(&fx.dialogs);
    TfmAscii ascii(text);
    TfmColorMaskList masks(main, &fx.dialogs);
    TfmSourceCorrect correct;
    TfmComment comments([] { return std::vector<std::string>{"/cells/a.jpg", "/cells/b.jpg"}; });
    TfmFooter footer(fx.work + "footer.txt");
    TfmLink link;
    TfmBorders borders;
    TfmWater water;
    TfmGradient gradient(fx.dialogs, fx.work + "gradient.bmp");
    TfmDefMosaic patterns(fx.dialogs, fx.work + "Pat/");
    TPatternTestEnvironment testEnv;
    testEnv.Dialogs = &fx.dialogs;
    testEnv.PatternFolder = fx.work + "Pat/";
    TfmTest patternTest(testEnv);
    THtmlAsciiEnvironment htmlEnv;
    htmlEnv.Dialogs = &fx.dialogs;
    TfmHTMLAscii htmlAscii(htmlEnv);
    TfmCellGroups groups(main);
    TfmBatchConvert batch;
    TfmAvi avi;
    TMovieHost movieHost;
    movieHost.CellImageCount = [] { return std::size_t(3); };
    TfmMovie movie(fx.dialogs, avi, movieHost);

    TLanguage language(fx.work);
    InstallShippedLanguages(language, std::string(TESS_SOURCE_DIR) + "/data/lang");
    // Choose fails when no German file was installed. Here German is chosen before Install is
    // called.
    ASSERT_TRUE(language.Choose("German"));
    language.Install();
    // The price window was built before the language was installed, yet its caption must already
    // be German.
    ASSERT_EQ(price.bRecalculate.Caption(), "Neu rechnen");

    const QString shots = ShotDir();
    if (!shots.isEmpty()) QDir().mkpath(shots);
    // Each entry pairs a form with the name used in failure messages and picture files, and a
    // starting size.
    struct Window {
        TForm& form;
        const char* name;
        QSize size;
    };
    // A 0 × 0 size is valid but empty, so the check below leaves such windows at their own size;
    // only the grid editor, price and material windows are resized.
    const QSize natural(0, 0);
    for (const Window& w :
         {Window{grid, "grid-editor", {1200, 720}}, Window{autoSize, "auto-size", natural},
          Window{price, "price", {1000, 640}}, Window{material, "material", {1000, 640}},
          Window{wizard, "thumbnail-wizard", natural}, Window{calculator, "calculator", natural},
          Window{progress, "progress", natural}, Window{text, "text", natural}, Window{ascii, "ascii", natural},
          Window{masks, "colour-masks", natural}, Window{correct, "source-correct", natural},
          Window{comments, "comments", natural}, Window{footer, "footer", natural}, Window{link, "link", natural},
          Window{borders, "borders", natural}, Window{water, "watermark", natural},
          Window{gradient, "gradient", natural}, Window{patterns, "pattern-editor", natural},
          Window{patternTest, "pattern-test", natural}, Window{htmlAscii, "html-ascii", natural},
          Window{groups, "cell-groups", natural}, Window{batch, "batch", natural}, Window{avi, "animation", natural},
          Window{movie, "movie", natural}, Window{*fx.options, "options", natural}}) {
        // Each form gets a new Qt window, which is destroyed at the end of its pass through the
        // loop.
        TQtFormWindow window(w.form);
        if (w.size.isValid() && !w.size.isEmpty()) window.resize(w.size);
        w.form.Show();
        QApplication::processEvents();
        const QList<QTabWidget*> tabs = window.findChildren<QTabWidget*>();
        // Only the first tab widget's pages are stepped through; a window without tabs counts as a
        // single page.
        const int pages = tabs.empty() ? 1 : tabs.front()->count();
        // Every tab shows at once: no tab hides behind scroll arrows.
        for (const QTabWidget* t : tabs)
            if (t->isVisibleTo(&window) && t->tabBar()->isVisibleTo(&window)) {
                EXPECT_LE(t->tabBar()->sizeHint().width(), t->width()) << w.name << ": the tabs overflow";
            }
        for (int i = 0; i < pages; ++i) {
            if (!tabs.empty()) tabs.front()->setCurrentIndex(i);
            QApplication::processEvents();
            const std::string page = std::string(w.name) + (tabs.empty() ? "" : " page " + std::to_string(i));
            // Here the whole window is checked for clipped texts, not only the current page.
            const std::string clipped = ClippedIn(&window);
            EXPECT_TRUE(clipped.empty()) << page << ":\n" << clipped;
            if (!shots.isEmpty())
                window.grab().save(tabs.empty() ? QStringLiteral("%1/german-%2.png").arg(shots, w.name)
                                                : QStringLiteral("%1/german-%2-%3.png").arg(shots, w.name).arg(i));
        }
        w.form.Close();
        // The close is processed before the Qt window is destroyed at the end of the pass.
        QApplication::processEvents();
    }
}

} // namespace
} // namespace tess
