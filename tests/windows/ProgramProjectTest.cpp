// Every window's state is part of a project and of an undo step: each key of the project table
// reaches a control of a window the program made, and a value changed there comes back when the
// project is opened in a new program, and when an undo step is loaded.
#include "ProgramFixture.h"

#include "ui/ControlText.h"
#include "workspace/ProjectFile.h"
#include "workspace/ProjectKeys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tess {
namespace {

// A value the control does not start with, as SetControlText takes it (empty: none to give).
std::string OtherValue(const TControl& c, const std::string& key) {
    const std::string now = ControlText(c);
    switch (c.Kind()) {
    case TControlKind::CheckBox:
    case TControlKind::RadioButton: return now == "1" || now == "true" || now == "True" ? "0" : "1";
    case TControlKind::TrackBar:
    case TControlKind::SpinEdit: {
        const auto& r = static_cast<const TRangeControl&>(c);
        const int v = r.Position() < r.Max() ? r.Position() + 1 : r.Position() - 1;
        return v == r.Position() ? std::string() : std::to_string(v);
    }
    case TControlKind::ComboBox:
        if (static_cast<const TComboBox&>(c).Editable()) {
            const auto& items = static_cast<const TComboBox&>(c).Items();
            if (items.size() < 2) return {};
            return now == items[1] ? items[0] : items[1];
        }
        [[fallthrough]];
    case TControlKind::RadioGroup:
    case TControlKind::ListBox: {
        const auto& items = static_cast<const TItemsControl&>(c);
        if (items.Items().size() < 2) return {};
        return std::to_string(items.ItemIndex() == 1 ? 0 : 1);
    }
    case TControlKind::ColorPanel: return now == "#123456" ? "#654321" : "#123456";
    case TControlKind::Edit:
    case TControlKind::Memo: return key == "source" ? std::string() : "7" + now.substr(0, 3) + "1";
    default: return {};
    }
}

TControl* ControlOf(TProjectHost& host, const TProjectKey& key) {
    const auto it = host.Windows.find(key.Window);
    if (it == host.Windows.end()) return nullptr;
    return it->second->FindControl(key.Control);
}

// Keys whose control follows another key or a rule of the window rather than its own value.
bool TakesItsOwnValue(const TProjectKey& key) {
    if (!*key.Control || key.Rule == TReadRule::NotRead || key.Rule == TReadRule::Special) return false;
    if (key.Form == TValueForm::Special || key.Form == TValueForm::List || key.Form == TValueForm::Digit) return false;
    return true;
}

TEST(ProgramProject, EveryKeyReachesAControlOfAWindowTheProgramMade) {
    test::ProgramFixture fx;
    TProjectHost host = fx->Projects.Host();
    int keys = 0;
    for (const TProjectKey& key : ProjectKeys()) {
        if (!*key.Control) continue;
        if (std::string(key.Key).rfind("Filling", 0) == 0 || std::string(key.Key) == "GridGroupsReady") continue;
        ++keys;
        EXPECT_TRUE(host.Windows.count(key.Window))
            << key.Key << ": the window " << ProjectWindowClass(key.Window) << " is not registered";
        // A row of radio buttons (Control + n), or a value the load applies by hand.
        if (key.Form == TValueForm::Digit || key.Rule == TReadRule::Special) continue;
        EXPECT_NE(ControlOf(host, key), nullptr)
            << key.Key << ": " << ProjectWindowClass(key.Window) << " has no control " << key.Control;
    }
    EXPECT_GT(keys, 150);
}

TEST(ProgramProject, EveryWindowsValuesComeBackFromAProjectAndFromAnUndoStep) {
    std::map<std::string, std::string> changed; // key -> the value set
    const auto set = [&changed](test::ProgramFixture& fx) {
        TProjectHost host = fx->Projects.Host();
        for (const TProjectKey& key : ProjectKeys()) {
            if (!TakesItsOwnValue(key)) continue;
            TControl* c = ControlOf(host, key);
            if (!c) continue;
            const std::string value = OtherValue(*c, key.Key);
            // A font style the load only adds: a project cannot take it away.
            if (key.Rule == TReadRule::AddsOnly && value == "0") continue;
            if (value.empty() || SetControlText(*c, value)) continue;
            changed[key.Key] = {};
        }
        // Controls that follow each other (radio buttons, switches that clear others) are read
        // once every value is set.
        for (auto& [name, value] : changed) value = ControlText(*ControlOf(host, *FindProjectKey(name)));
    };
    const auto compare = [&changed](test::ProgramFixture& fx, const char* how) {
        TProjectHost host = fx->Projects.Host();
        for (const TProjectKey& key : ProjectKeys()) {
            const auto it = changed.find(key.Key);
            if (it == changed.end()) continue;
            TControl* c = ControlOf(host, key);
            ASSERT_NE(c, nullptr) << key.Key;
            EXPECT_EQ(ControlText(*c), it->second) << how << ": " << key.Key << " (" << ProjectWindowClass(key.Window)
                                                   << "." << key.Control << ")";
        }
    };
    std::string project;
    test::ProgramFixture first;
    project = first.home / "all.mos";
    set(first);
    // Every window, not only the main one, has values in the project.
    std::map<TProjectWindow, int> byWindow;
    for (const TProjectKey& key : ProjectKeys())
        if (changed.count(key.Key)) ++byWindow[key.Window];
    for (TProjectWindow w : {TProjectWindow::Text, TProjectWindow::HtmlAscii,
                             TProjectWindow::Gradient, TProjectWindow::Watermark, TProjectWindow::Borders,
                             TProjectWindow::Link})
        EXPECT_GT(byWindow[w], 0) << ProjectWindowClass(w) << " has no value in the project";
    // The values the load applies by hand: the ASCII ramp, the own footer, the comments.
    first->Ascii.eAsciiArt.SetText("@%#*+=-:. ");
    first->Footer.rbOwnFooter.SetChecked(true);
    first->Footer.mFooter.SetText("<p>our own footer</p>");
    const std::string cell = first.home / "cell.jpg";
    first.Main().mFileImages.SetItems({cell});
    first->Comment.SetComment(cell, "a comment");
    const auto compareSpecial = [&cell](test::ProgramFixture& fx, const char* how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(fx->Ascii.eAsciiArt.Text(), "@%#*+=-:. ");
        EXPECT_TRUE(fx->Footer.rbOwnFooter.Checked());
        EXPECT_EQ(fx->Footer.mFooter.Text(), "<p>our own footer</p>");
        EXPECT_EQ(fx->Comment.CommentOf(cell), "a comment");
    };
    ASSERT_TRUE(SaveProject(first->Projects.Host(), project, false));

    test::ProgramFixture second;
    ASSERT_TRUE(second->Projects.OpenFile(project, false));
    compare(second, "project");
    compareSpecial(second, "project");

    // An undo step records the same state and brings it back over a changed window.
    first->Undo.RecordSnapshot();
    first->Projects.New();
    first->Undo.RecordSnapshot();
    first->Undo.Step(-1);
    compare(first, "undo");
    compareSpecial(first, "undo");
}

} // namespace
} // namespace tess
