// The undo history driven headless: renders record steps, Undo and Redo bring the main window
// back exactly, the hover preview shows the picture of the step a button would load, Clear
// deletes only the history's own files, and a damaged step is passed over with a message.
#include "MainMosaicFixture.h"
#include "TestPicture.h"

#include "base/WorkFolder.h"
#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"
#include "patterns/Container.h"
#include "windows/main/ProjectCommands.h"
#include "windows/main/UndoCommands.h"
#include "windows/main/fm_Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::MainMosaicFixture;

using test::Picture;

// A main window with its project commands, the preview window and the undo commands, ready
// for small renders.
struct UndoWindow {
    MainMosaicFixture fx;
    TfmMainMosaic& f = *fx;
    TProjectCommands projects{f, fx.dialogs, &fx.store, fx.options.get()};
    TfmImage preview;
    std::optional<TUndoEnvironment::TPoint> pointerOnUndo, pointerOnRedo;
    std::function<void()> duringLoad;
    std::unique_ptr<TUndoCommands> undo;
    std::string source = fx.home / "src.bmp";
    std::string target = fx.home / "out/target.png";

    UndoWindow() {
        TUndoEnvironment env;
        env.Dialogs = &fx.dialogs;
        env.Host = [this] { return projects.Host(); };
        env.ProcessMessages = [this] {
            if (duringLoad) duringLoad();
        };
        env.PointerOn = [this](const TControl& c) {
            return &c == &f.sbUndo ? pointerOnUndo : &c == &f.sbRedo ? pointerOnRedo : std::nullopt;
        };
        undo = std::make_unique<TUndoCommands>(f, *fx.options, preview, env);
        fx.options->FormCreate(); // "Enable Undo/Redo" is on by default
        f.FormCreate();
        projects.Attach();
        undo->Startup();
    }
    std::string Undo() const { return fx.work + "Undo/"; }

    void PrepareRender() {
        Picture(source, 80, 64, [](int x, int y) { return MakePixel(x * 3, y * 4, 128); });
        std::vector<std::string> cells;
        for (int i = 0; i < 6; ++i) {
            cells.push_back(fx.home / ("cells/c" + std::to_string(i) + ".bmp"));
            Picture(cells.back(), 16, 16, [i](int x, int) { return MakePixel(i * 40, 250 - i * 30, i * 17 + x); });
        }
        f.mFileImages.SetItems(cells);
        f.ChooseSource(source);
        f.eTarget.SetText(target);
        f.eCX.SetText("10");
        f.eCY.SetText("8");
        f.eCW.SetText("8");
        f.eCH.SetText("8");
    }
    TRenderResult Render() {
        TRenderEnvironment env;
        env.Dialogs = &fx.dialogs;
        env.Options = fx.options.get();
        env.History = undo.get();
        TRenderCommand command(f, env);
        EXPECT_TRUE(command.Start(1));
        return command.Wait();
    }
};

// Everything the window shows: each control's value, caption, enabled and shown state (the
// tool bar's buttons follow the render and the history, not the mosaic), and the pages and
// boxes the modes show.
std::map<std::string, std::string> WindowState(TfmMainMosaic& f) {
    std::map<std::string, std::string> state;
    for (const TControl* c : f.Controls()) {
        std::string s = c->Caption() + "|" + (c->Placement.Page.empty() ? "" : std::string(c->Enabled() ? "E" : "e") +
                                                                                  (c->Visible() ? "V" : "v"));
        switch (c->Kind()) {
        case TControlKind::Edit: s += "|" + static_cast<const TEdit*>(c)->Text(); break;
        case TControlKind::CheckBox: s += static_cast<const TCheckBox*>(c)->Checked() ? "|on" : "|off"; break;
        case TControlKind::RadioButton: s += static_cast<const TRadioButton*>(c)->Checked() ? "|on" : "|off"; break;
        case TControlKind::ComboBox:
            s += "|" + static_cast<const TComboBox*>(c)->Text() + "#" +
                 std::to_string(static_cast<const TComboBox*>(c)->ItemIndex());
            break;
        case TControlKind::RadioGroup:
        case TControlKind::ListBox:
            s += "|" + std::to_string(static_cast<const TItemsControl*>(c)->ItemIndex());
            if (c == &f.mFileImages)
                for (const std::string& item : f.mFileImages.Items()) s += "|" + item;
            break;
        case TControlKind::TrackBar:
        case TControlKind::SpinEdit: s += "|" + std::to_string(static_cast<const TRangeControl*>(c)->Position()); break;
        case TControlKind::ColorPanel: s += "|" + std::to_string(static_cast<const TColorPanel*>(c)->Color()); break;
        case TControlKind::SpeedButton:
            if (c == &f.sbUndo || c == &f.sbUndod || c == &f.sbRedo || c == &f.sbRedoD) continue;
            s += static_cast<const TSpeedButton*>(c)->Down() ? "|down" : "|up";
            break;
        default: break;
        }
        state[c->Name()] = s;
    }
    for (const std::string& page : f.Pages().Pages()) state["page " + page] = f.PageVisible(page) ? "1" : "0";
    for (const char* g : {TfmMainMosaic::GroupCellProcessing, TfmMainMosaic::GroupColorPriority})
        state[std::string("group ") + g] = f.GroupVisible(g) ? "1" : "0";
    state["grid"] = std::to_string(f.FillingGrid.Columns()) + "x" + std::to_string(f.FillingGrid.Rows());
    return state;
}

// Names of the differing entries, for a readable failure.
std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::string out;
    for (const auto& [k, v] : a)
        if (auto it = b.find(k); it == b.end() || it->second != v)
            out += k + ": \"" + v + "\" vs \"" + (it == b.end() ? "(none)" : it->second) + "\"\n";
    return out;
}

double MeanDifference(const TFastDIB& a, const TFastDIB& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return 1e9;
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const PixelColour p = a.GetPixel(y, x), q = b.GetPixel(y, x);
            for (int s = 0; s < 24; s += 8) sum += std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF));
        }
    return sum / (3.0 * a.Width() * a.Height());
}

TFastDIB Read(const std::string& file) {
    TFastDIB picture;
    EXPECT_TRUE(TryReadImage(file, picture)) << file;
    return picture;
}

TEST(UndoHistory, UndoAndRedoAcrossThreeRendersBringBackTheWindowAndThePictures) {
    UndoWindow w;
    TfmMainMosaic& f = w.f;
    w.PrepareRender();
    // Three renders that differ in controls the project keeps and in controls only the window
    // has (strips, presets, the mode with its pages, the colour scheme).
    const std::vector<std::function<void()>> settings = {
        [&] { f.chColorizeSingle.SetChecked(false); },
        [&] {
            f.sbTileMode.Click();
            f.eCW.SetText("16");
            f.eCH.SetText("16");
            f.cbFillPresets.SetItemIndex(2);
            f.cbColorScheme.SetItemIndex(3);
            f.pBackgound.SetColor(0x0000FF);
            f.tbDistance.SetPosition(7);
            f.cbFixImageSize.SetChecked(true);
        },
        [&] {
            f.sbExpert.Click();
            f.rgCellFillingType.SetItemIndex(1);
            f.CellFillingTypeClick();
            f.chColorizeSingle.SetChecked(true);
            f.tbColorIntSingle.SetPosition(80);
            f.seMulti.SetValue(1);
            f.cbIncludeSubDirs.SetChecked(false);
            f.eThumbTitle.SetText("third\tone");
        },
    };
    std::vector<std::map<std::string, std::string>> states;
    std::vector<TFastDIB> results;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        settings[i]();
        const TRenderResult r = w.Render();
        ASSERT_FALSE(r.Failed) << r.Error;
        ASSERT_EQ(r.Targets.size(), 1u);
        states.push_back(WindowState(f));
        results.push_back(Read(w.target));
        EXPECT_EQ(w.undo->History().Position(), int(i));
        EXPECT_TRUE(test::Exists(w.undo->History().SnapshotFile(int(i))));
        EXPECT_TRUE(test::Exists(w.undo->History().PictureFile(int(i))));
    }
    EXPECT_NE(Differences(states[0], states[1]), "");
    EXPECT_NE(Differences(states[1], states[2]), "");
    // The picture of each step is the result of rendering it (within the JPEG's loss).
    for (int i = 0; i < 3; ++i) EXPECT_LT(MeanDifference(Read(w.undo->History().PictureFile(i)), results[i]), 4.0) << i;
    EXPECT_GT(MeanDifference(results[0], results[2]), 4.0);

    // The user goes on changing things, then steps back and forth.
    f.eCX.SetText("33");
    f.cbShadows.SetChecked(true);
    f.sbThumbMode.Click();
    f.CellUsageKnown = true;
    struct Move {
        int direction;
        int position;
        bool undoShown, redoShown;
    };
    const Move moves[] = {{-1, 1, true, true}, {-1, 0, false, true}, {+1, 1, true, true}, {+1, 2, true, false}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.position);
        (m.direction < 0 ? f.sbUndo : f.sbRedo).Click();
        EXPECT_EQ(w.undo->History().Position(), m.position);
        const std::string diff = Differences(states[std::size_t(m.position)], WindowState(f));
        EXPECT_EQ(diff, "");
        EXPECT_EQ(f.sbUndo.Visible(), m.undoShown);
        EXPECT_EQ(f.sbRedo.Visible(), m.redoShown);
        EXPECT_FALSE(f.CellUsageKnown);
        EXPECT_FALSE(f.miPriceCalculation.Enabled());
        EXPECT_EQ(f.StatusBar.PanelText(0), "");
        // The preview of each button is the picture of the step it would load.
        w.pointerOnUndo = TUndoEnvironment::TPoint{200, 30};
        w.pointerOnRedo.reset();
        f.TimerUndoRedo.SetEnabled(true);
        f.TimerUndoRedo.Fire();
        if (m.position > 0) {
            ASSERT_TRUE(w.preview.Visible());
            EXPECT_EQ(MeanDifference(w.preview.Picture(), Read(w.undo->History().PictureFile(m.position - 1))), 0.0);
        }
        w.undo->Panel10MouseMove();
        EXPECT_FALSE(w.preview.Visible());
    }
    // A render after stepping back adds its step after the newest one.
    f.sbUndo.Click();
    ASSERT_EQ(w.undo->History().Position(), 1);
    ASSERT_FALSE(w.Render().Failed);
    EXPECT_EQ(w.undo->History().Position(), 3);
    EXPECT_TRUE(f.sbUndo.Visible());
    f.sbUndo.Click();
    EXPECT_EQ(w.undo->History().Position(), 2);
    EXPECT_EQ(Differences(states[2], WindowState(f)), "");
}

TEST(UndoHistory, StepsFindTheirNumbersAcrossGapsAndAtTheEnds) {
    UndoWindow w;
    TUndoHistory& h = w.undo->History();
    auto record = [&](const std::string& cx) {
        w.f.eCX.SetText(cx);
        w.undo->RecordSnapshot();
    };
    // Nothing recorded: Undo does nothing, Redo finds nothing and hides its button.
    EXPECT_EQ(h.Position(), -1);
    w.f.sbUndo.Click();
    EXPECT_EQ(h.Position(), -1);
    EXPECT_TRUE(w.f.sbUndo.Visible());
    w.f.sbRedo.SetVisible(true);
    w.f.sbRedo.Click();
    EXPECT_EQ(h.Position(), -1);
    EXPECT_FALSE(w.f.sbRedo.Visible());

    for (int i = 0; i <= 5; ++i) record(std::to_string(10 + i));
    EXPECT_EQ(h.Position(), 5);
    for (int i = 0; i < 3; ++i) w.f.sbUndo.Click();
    EXPECT_EQ(h.Position(), 2);
    EXPECT_EQ(w.f.eCX.Text(), "12");
    record("99");
    EXPECT_EQ(h.Position(), 6);
    w.f.sbUndo.Click();
    EXPECT_EQ(w.f.eCX.Text(), "15");

    // Snapshot 3 deleted from outside: the position at start is 2 and the next step is 3.
    fs::remove(h.SnapshotFile(3));
    h.FindPosition();
    EXPECT_EQ(h.Position(), 2);
    EXPECT_EQ(h.FirstFreeNumber(), 3);
    // Stepping over the gap both ways; Redo stays shown while a step lies beyond the gap.
    h.SetPosition(4);
    w.f.sbUndo.Click();
    EXPECT_EQ(h.Position(), 2);
    EXPECT_TRUE(w.f.sbRedo.Visible());
    w.f.sbRedo.Click();
    EXPECT_EQ(h.Position(), 4);
    EXPECT_EQ(w.f.eCX.Text(), "14");
    // Step 0 is reached across a gap too; the uncovered "No Undo" then loads nothing.
    fs::remove(h.SnapshotFile(1));
    h.SetPosition(2);
    w.f.sbUndo.Click();
    EXPECT_EQ(h.Position(), 0);
    EXPECT_EQ(w.f.eCX.Text(), "10");
    EXPECT_FALSE(w.f.sbUndo.Visible());
    w.f.sbUndod.Click();
    EXPECT_EQ(h.Position(), 0);
    EXPECT_EQ(w.f.eCX.Text(), "10");

    // A second click while a step loads does nothing; nor does recording.
    int nested = 0;
    w.duringLoad = [&] {
        if (nested++ == 0) {
            w.f.sbRedo.Click();
            w.undo->RecordSnapshot();
        }
    };
    w.f.sbRedo.SetVisible(true);
    w.f.sbRedo.Click();
    EXPECT_EQ(h.Position(), 2);
    EXPECT_FALSE(test::Exists(h.SnapshotFile(1)));

    // Undo switched off in the options: the buttons hide and nothing is recorded or loaded.
    w.duringLoad = nullptr;
    w.fx.options->Show();
    w.fx.options->cbUndoRedo.SetChecked(false);
    w.fx.options->Close();
    EXPECT_FALSE(w.f.sbUndo.Visible());
    EXPECT_FALSE(w.f.sbRedo.Visible());
    w.f.sbUndod.Click();
    EXPECT_EQ(h.Position(), 2);
    const int free = h.FirstFreeNumber();
    w.undo->RenderStarting();
    EXPECT_EQ(h.FirstFreeNumber(), free);
}

TEST(UndoHistory, ClearDeletesEveryHistoryFileAndKeepsOthers) {
    UndoWindow w;
    const std::string u = w.Undo();
    const std::vector<std::string> ours = {"u_0.mos",     "u_0.mos.jpg", "u_0.mos_f.cmp", "u_1.mos",
                                           "u_3.mos",     "u_3.mos.jpg", "u_12.mos_f.cmp", "u_20001.mos",
                                           ".u_2.mos.4242.AbC9eF"};
    const std::vector<std::string> foreign = {"notes.txt",  "u_01.mos",   "u_3.mosx", "u_.mos", "x_1.mos",
                                              "u_1.mos.png", "U_1.MOS",   "u_99999.mos", ".u_2.mos.x.AbC9eF",
                                              "u_4.mos.jpg~"};
    for (const std::string& name : ours) test::WriteAll(u + name, "x");
    for (const std::string& name : foreign) test::WriteAll(u + name, "x");
    fs::create_directories(u + "u_5.mos");
    test::WriteAll(w.fx.home / "elsewhere.mos", "keep");
    fs::create_symlink(w.fx.home / "elsewhere.mos", u + "u_6.mos");
    for (const std::string& name : ours) EXPECT_TRUE(IsUndoHistoryFileName(name)) << name;
    for (const std::string& name : foreign) EXPECT_FALSE(IsUndoHistoryFileName(name)) << name;

    // "Clear now" in the options window.
    w.fx.options->bClearUndo.Click();
    for (const std::string& name : ours) EXPECT_FALSE(test::Exists(u + name)) << name;
    for (const std::string& name : foreign) EXPECT_TRUE(test::Exists(u + name)) << name;
    EXPECT_TRUE(fs::is_directory(u + "u_5.mos"));
    EXPECT_TRUE(test::Exists(u + "u_6.mos"));
    EXPECT_EQ(test::ReadAll(w.fx.home / "elsewhere.mos"), "keep");

    // "Reset on program start" clears at start; otherwise the history is found again.
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        w.undo->RecordSnapshot();
        w.undo->RecordSnapshot();
        w.fx.options->cbUndoRedoReset.SetChecked(reset);
        w.undo->Startup();
        EXPECT_EQ(w.undo->History().Position(), reset ? -1 : 1);
        EXPECT_EQ(test::Exists(u + "u_0.mos"), !reset);
        EXPECT_EQ(w.f.sbUndo.Visible(), !reset);
        EXPECT_FALSE(w.f.sbRedo.Visible());
        w.undo->ClearHistory();
    }
    // The window's last state is a step when it closes.
    w.fx.options->cbUndoRedoReset.SetChecked(false);
    w.f.Show();
    w.f.eCX.SetText("77");
    w.f.Close();
    EXPECT_TRUE(test::Exists(u + "u_0.mos"));
    w.f.eCX.SetText("12");
    w.undo->Startup();
    w.f.sbRedo.SetVisible(true);
    EXPECT_EQ(w.undo->History().Position(), 0);
}

TEST(UndoHistory, ADamagedStepIsPassedOverWithAMessage) {
    UndoWindow w;
    TUndoHistory& h = w.undo->History();
    for (const char* cx : {"20", "21", "22", "23"}) {
        w.f.eCX.SetText(cx);
        w.undo->RecordSnapshot();
    }
    // Step 2: its compressed body cut short; step 1 a few stray bytes that claim to be compressed.
    const std::string two = test::ReadAll(h.SnapshotFile(2));
    test::WriteAll(h.SnapshotFile(2), two.substr(0, two.size() / 2));
    test::WriteAll(h.SnapshotFile(1), "SPIS\x1a\x04garbage");
    w.f.sbUndo.Click();
    EXPECT_EQ(h.Position(), 0);
    EXPECT_EQ(w.f.eCX.Text(), "20");
    const auto errors = w.fx.dialogs.Texts(TScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(TUndoCommands::kDamagedStep), std::string::npos);
    EXPECT_NE(errors[0].find("u_1.mos"), std::string::npos);
    EXPECT_NE(errors[0].find("u_2.mos"), std::string::npos);
    // Only damaged steps that way: the window stays as it is and the button hides.
    w.fx.dialogs.Log.clear();
    w.f.eCX.SetText("50");
    w.f.sbRedo.SetVisible(true);
    h.SetPosition(0);
    test::WriteAll(h.SnapshotFile(3), "TSF\r\neCX=");
    fs::remove(h.SnapshotFile(3));
    test::WriteAll(h.SnapshotFile(3), std::string("SPIS\x1a\x04", 6) + std::string(40, '\xff'));
    w.f.sbRedo.Click();
    EXPECT_EQ(h.Position(), 0);
    EXPECT_EQ(w.f.eCX.Text(), "50");
    EXPECT_FALSE(w.f.sbRedo.Visible());
    EXPECT_EQ(w.fx.dialogs.Texts(TScriptedDialogs::Kind::Error).size(), 1u);
}

TEST(UndoHistory, HoverPreviewShowsNearThePointerAndHidesItself) {
    UndoWindow w;
    TUndoHistory& h = w.undo->History();
    w.undo->RecordSnapshot();
    TFastDIB first(40, 30, 24);
    first.Fill(MakePixel(200, 10, 10));
    w.undo->RenderPicture(first);
    w.undo->RecordSnapshot();
    TFastDIB second(20, 10, 24);
    second.Fill(MakePixel(10, 10, 200));
    w.undo->RenderPicture(second);
    EXPECT_EQ(h.LastPictureFile(), h.PictureFile(1));
    ASSERT_EQ(h.Position(), 1);

    // Moving onto Undo starts the timer; when it fires on Undo the picture of step 0 shows.
    w.undo->sbUndoMouseMove();
    EXPECT_TRUE(w.f.TimerUndoRedo.Running());
    w.pointerOnUndo = TUndoEnvironment::TPoint{300, 40};
    w.f.TimerUndoRedo.Fire();
    EXPECT_FALSE(w.f.TimerUndoRedo.Enabled());
    ASSERT_TRUE(w.preview.Visible());
    EXPECT_EQ(w.preview.Width(), 46);
    EXPECT_EQ(w.preview.Height(), 36);
    EXPECT_EQ(w.preview.Left(), 250);
    EXPECT_EQ(w.preview.Top(), 45);
    EXPECT_LT(MeanDifference(w.preview.Picture(), first), 4.0);
    const TPaintCanvas drawn = w.preview.Canvas();
    EXPECT_EQ(drawn.Pixel(0, 0), TfmImage::kFrameColour);
    EXPECT_EQ(drawn.Pixel(2, 20), TfmImage::kFrameColour);
    // Ten seconds later, or the pointer on it, or a click: it hides.
    w.preview.Timer1.Fire();
    EXPECT_FALSE(w.preview.Visible());
    w.f.TimerUndoRedo.SetEnabled(true);
    w.f.TimerUndoRedo.Fire();
    ASSERT_TRUE(w.preview.Visible());
    w.preview.Image1.OnMouseMove(3, 3);
    EXPECT_FALSE(w.preview.Visible());

    // A picture file of a few bytes is not read (the old picture stays); a missing one shows
    // nothing; with "Show preview" off nothing shows.
    test::WriteAll(h.PictureFile(0), "tiny");
    w.f.TimerUndoRedo.SetEnabled(true);
    w.f.TimerUndoRedo.Fire();
    EXPECT_TRUE(w.preview.Visible());
    EXPECT_LT(MeanDifference(w.preview.Picture(), first), 4.0);
    w.preview.Clicked();
    fs::remove(h.PictureFile(0));
    w.f.TimerUndoRedo.SetEnabled(true);
    w.f.TimerUndoRedo.Fire();
    EXPECT_FALSE(w.preview.Visible());
    test::WriteAll(h.PictureFile(0), "not a picture but longer than ten bytes");
    w.fx.options->cbUndoRedoPreview.SetChecked(false);
    w.f.TimerUndoRedo.SetEnabled(true);
    w.f.TimerUndoRedo.Fire();
    EXPECT_FALSE(w.preview.Visible());
    w.fx.options->cbUndoRedoPreview.SetChecked(true);
    w.f.TimerUndoRedo.SetEnabled(true);
    w.f.TimerUndoRedo.Fire();
    EXPECT_TRUE(w.preview.Visible()); // shown with the picture it held
    EXPECT_LT(MeanDifference(w.preview.Picture(), first), 4.0);
    // On Redo at the newest step there is nothing to show.
    w.preview.Close();
    w.pointerOnUndo.reset();
    w.pointerOnRedo = TUndoEnvironment::TPoint{10, 10};
    w.f.TimerUndoRedo.SetEnabled(true);
    w.f.TimerUndoRedo.Fire();
    EXPECT_FALSE(w.preview.Visible());
}

TEST(UndoHistory, CellUsageIsKeptCompressedWhenTheTileListIsOn) {
    UndoWindow w;
    TUndoHistory& h = w.undo->History();
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        w.undo->RecordSnapshot();
        w.f.CellUsageKnown = on;
        w.undo->RenderCellUsage("Used images\r\n3 - a.jpg\r\n");
        ASSERT_EQ(test::Exists(h.CellUsageFile(h.Position())), on);
        if (!on) continue;
        std::string text;
        ASSERT_TRUE(ExpandText(test::ReadAll(h.CellUsageFile(h.Position())), DefaultLockKeys().Project, text));
        EXPECT_EQ(text, "Used images\r\n3 - a.jpg\r\n");
    }
}

} // namespace
} // namespace tess
