// Windows for project file tests made from the key table itself: every key's control exists
// in a form of its window, with the kind its value form asks for, so a project can be written
// from and read into them without the real main window.
#pragma once

#include "patterns/FillingGrid.h"
#include "ui/Form.h"
#include "workspace/ProjectFile.h"
#include "windows/main/fm_SourceCorrect.h"

#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

namespace tess::test {

// Builds one TForm for each project window out of the key table, plus a few extra controls. It
// owns every control it makes and hands the forms, the filling grid and TfmSourceCorrect to
// project code through Host().
class ProjectWindows {
public:
    // With withWindows false, forms_ stays empty. Host() then gives only the work folder and
    // extras, and State() only the extras.
    explicit ProjectWindows(std::string workFolder, bool withWindows = true) : work_(std::move(workFolder)) {
        if (!withWindows) return;
        // Keys are added first. If a later Make asks for a name that a key already created, it
        // gets that control back, and a different kind throws std::bad_cast from the reference
        // dynamic_cast.
        for (const TProjectKey& key : ProjectKeys()) AddKey(key);
        // Controls the rules reach besides the keys' own.
        Make<TRadioButton>(TProjectWindow::Main, "rbLandscape", "orientation");
        Make<TRadioButton>(TProjectWindow::Main, "rgUseLocalDistance", "distance");
        Make<TTrackBar>(TProjectWindow::Main, "tbDistance");
        Make<TRadioButton>(TProjectWindow::Footer, "rbOwnFooter", "footer");
        auto& patterns = Make<TListBox>(TProjectWindow::Main, "listPatterns");
        patterns.SetItems({"HEXAGON.MPD", "RECTANGLE.MPD"});
        Make<TLabel>(TProjectWindow::Main, "lSourceCorrection");
        Make<TTrackBar>(TProjectWindow::Ascii, "tbFontSize");
        // Both combos start with an empty item followed by two named ones.
        for (const char* name : {"cbProcessing", "cbRenderingcolorPriority"}) {
            auto& c = Make<TComboBox>(TProjectWindow::Main, name);
            c.SetItems({"", "Clear", "Vivid"});
        }
    }

    // The host holds raw pointers to Extras, the forms, SourceCorrect and Grid. It is usable only
    // while this object lives. SourceCorrect and the grid are handed out only when at least one
    // form exists.
    TProjectHost Host() {
        TProjectHost host;
        host.WorkFolder = work_;
        host.Extras = &Extras;
        for (auto& [window, form] : forms_) host.Windows[window] = form.get();
        if (!forms_.empty()) {
            host.Windows[TProjectWindow::SourceCorrect] = &SourceCorrect;
            host.Grid = &Grid;
        }
        return host;
    }

    // Creates the form on first use, named by its window class. Any call, even one made only to
    // read, adds that window to Host() and State().
    TForm& Form(TProjectWindow window) {
        auto& f = forms_[window];
        if (!f) f = std::make_unique<TForm>(ProjectWindowClass(window));
        return *f;
    }
    template <class T>
    T& Get(TProjectWindow window, const std::string& name) {
        TControl* c = window == TProjectWindow::SourceCorrect ? SourceCorrect.FindControl(name)
                                                              : Form(window).FindControl(name);
        auto* t = dynamic_cast<T*>(c);
        if (!t) throw std::runtime_error("no control " + name);
        return *t;
    }

    // Every control's state as one text per window and control (for comparing two windows).
    std::map<std::string, std::string> State() {
        // Keys are "windowclass.controlname", then grid.*, sc.corrections and extra.* entries, so
        // two objects' maps can be compared entry by entry.
        std::map<std::string, std::string> out;
        auto dump = [&](const std::string& window, const TForm& form) {
            for (TControl* c : form.Controls()) out[window + "." + c->Name()] = StateOf(*c);
        };
        for (auto& [window, form] : forms_) dump(ProjectWindowClass(window), *form);
        if (!forms_.empty()) {
            dump("TfmSourceCorrect", SourceCorrect);
            out["grid.values"] = Grid.ValuesText();
            out["grid.sizes"] = Grid.SizesText();
            out["grid.groups"] = Grid.GroupListsText();
            out["grid.ready"] = Grid.GroupsDefined ? "1" : "0";
            out["sc.corrections"] = SourceCorrect.CorrectionsOn() ? "1" : "0";
        }
        for (auto& [name, value] : Extras.Values()) out["extra." + name] = value;
        return out;
    }

    // Turns one control into text by its kind. A combo gives index:text, such as "2:two". A list
    // or radio group gives the index followed by "|item" for each item, such as "1|A|B". Kinds not
    // listed give "", so they never differ between two windows.
    static std::string StateOf(const TControl& c) {
        switch (c.Kind()) {
        case TControlKind::CheckBox: return static_cast<const TCheckBox&>(c).Checked() ? "1" : "0";
        case TControlKind::RadioButton: return static_cast<const TRadioButton&>(c).Checked() ? "1" : "0";
        case TControlKind::TrackBar:
        case TControlKind::SpinEdit: return std::to_string(static_cast<const TRangeControl&>(c).Position());
        case TControlKind::ComboBox:
            return std::to_string(static_cast<const TComboBox&>(c).ItemIndex()) + ":" +
                   static_cast<const TComboBox&>(c).Text();
        case TControlKind::RadioGroup:
        case TControlKind::ListBox: {
            const auto& items = static_cast<const TItemsControl&>(c);
            std::string s = std::to_string(items.ItemIndex());
            for (const auto& i : items.Items()) s += "|" + i;
            return s;
        }
        case TControlKind::ColorPanel: return std::to_string(static_cast<const TColorPanel&>(c).Color());
        case TControlKind::Edit: return static_cast<const TEdit&>(c).Text();
        case TControlKind::Memo: return static_cast<const TMemo&>(c).Text();
        case TControlKind::Label: return c.Caption() + (c.Visible() ? "" : " (hidden)");
        default: return "";
        }
    }

    TProjectExtras Extras;
    // The grid starts at one by one cell.
    TFillingGrid Grid{1, 1};
    TfmSourceCorrect SourceCorrect;

private:
    template <class T>
    T& Make(TProjectWindow window, const std::string& name, const std::string& group = {}) {
        TForm& form = Form(window);
        if (TControl* c = form.FindControl(name)) return dynamic_cast<T&>(*c);
        auto control = std::make_unique<T>(name);
        T& ref = *control;
        // Radio buttons exclude only the buttons of their own group.
        form.Add(ref, {"", group.empty() ? name : group});
        owned_.push_back(std::move(control));
        return ref;
    }

    // Picks a control kind for each key from its value form, so that writing and reading the key
    // have something of the right kind to use. A control is made at most once per name.
    void AddKey(const TProjectKey& key) {
        if (key.Window == TProjectWindow::SourceCorrect) return; // the real window
        const std::string name = key.Key;
        const std::string control = key.Control;
        // rfind with position 0 is a prefix test, so "Filling" matches every key that starts with
        // it.
        if (name.rfind("Filling", 0) == 0 || name == "GridGroupsReady") return; // the grid
        switch (key.Form) {
        case TValueForm::Bool:
            // Four groups of radio buttons are chosen by key name or prefix. Every other Bool key
            // gets a check box.
            if (name == "portrait") Make<TRadioButton>(key.Window, control, "orientation");
            else if (name == "globaldist") Make<TRadioButton>(key.Window, control, "distance");
            else if (name.rfind("chars", 0) == 0) Make<TRadioButton>(key.Window, control, "charresize");
            else if (name.rfind("compos", 0) == 0) Make<TRadioButton>(key.Window, control, "commentpos");
            else Make<TCheckBox>(key.Window, control);
            break;
        case TValueForm::Int:
        case TValueForm::Trunc: {
            auto& t = Make<TTrackBar>(key.Window, control);
            // The wide range lets a project's number, from -1000 to 100000, be stored without
            // being clamped.
            t.SetRange(-1000, 100000);
            break;
        }
        case TValueForm::Index: {
            auto& c = Make<TComboBox>(key.Window, control);
            // Five items, so indices 0 to 4 can be read back exactly.
            c.SetItems({"zero", "one", "two", "three", "four"});
            break;
        }
        case TValueForm::Colour: Make<TColorPanel>(key.Window, control); break;
        case TValueForm::Text:
            if (name == "thfna") {
                Make<TComboBox>(key.Window, control).SetItems({"index.html", "gallery.htm", "start.htm"});
            } else if (name == "linkh2" || name == "thfsi" || name == "deva") {
                // Editable combos keep any typed text, not only one of their items.
                Make<TComboBox>(key.Window, control).SetEditable(true);
            } else {
                Make<TEdit>(key.Window, control);
            }
            break;
        case TValueForm::Path:
            if (name == "source") Make<TComboBox>(key.Window, control);
            else if (name == "patname") Make<TLabel>(key.Window, control);
            else Make<TEdit>(key.Window, control);
            break;
        case TValueForm::Digit:
            for (int n = key.Arg; n <= key.Arg2; ++n)
                Make<TRadioButton>(key.Window, control + std::to_string(n), control);
            break;
        case TValueForm::List: Make<TMemo>(key.Window, control); break;
        case TValueForm::Special:
            // Special keys not named here get no control.
            if (name == "repetition") Make<TTrackBar>(key.Window, control).SetRange(0, 20);
            else if (name == "deffooter") Make<TRadioButton>(key.Window, control, "footer");
            else if (name == "fotrtx" || name == "charstext") Make<TMemo>(key.Window, control);
            else if (name.rfind("rbColor", 0) == 0) Make<TRadioButton>(key.Window, control, "colormode");
            break;
        }
    }

    std::string work_;
    // Keyed by window, so each window has at most one form.
    std::map<TProjectWindow, std::unique_ptr<TForm>> forms_;
    std::vector<std::unique_ptr<TControl>> owned_;
};

} // namespace tess::test
